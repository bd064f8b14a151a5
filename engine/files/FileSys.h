// The engine's open files, over the disk or a custom file system, for the
// engine's own use (documents opened from and saved to files).
//
// Reading a PDF from a file of any file system:
//   ASFile file = files::Open(fs, path, kFileRead);
//   files::Closer closer(file);
//   pdf->processInputSource(std::make_shared<FileInputSource>(file, "name"));   // FileSysQpdf.h
// and writing one:
//   ASFile file = files::Open(fs, path, kFileWrite | kFileCreate);
//   FilePipeline out(file);  QPDFWriter writer(*pdf);  writer.setOutputPipeline(&out);  writer.write();
//
// Every function here throws cos::CosError on failure, so inside cos::Run
// (or files::Guard) it becomes an engine error. A custom file system's
// procedures are the client's code: read its files outside cos::Run, for
// instance whole into a buffer first (ReadWholeFile), rather than letting
// qpdf call them under the layer's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <stdexcept>
#include <type_traits>

#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelFileSys.h"

namespace kestrel::engine::files {

// Opens a file; the mode is kFileRead, kFileWrite, kFileCreate combined.
ASFile Open(ASFileSys fs, ASPathName path, ASInt32 mode);
// Ends the handle, even when the file system reports a failure (thrown
// afterwards).
void Close(ASFile file);
// Completes a kFileReplace file (see KestrelFileSys.h) and ends the handle.
void Commit(ASFile file);
// Up to count bytes; fewer only at the end of the file.
std::size_t Read(ASFile file, char* buffer, std::size_t count);
// All count bytes, or throws.
void Write(ASFile file, const char* buffer, std::size_t count);
void SetPos(ASFile file, ASInt64 position);
ASInt64 GetPos(ASFile file);
void SetEOF(ASFile file, ASInt64 length);
ASInt64 GetEOF(ASFile file);
void Flush(ASFile file);

// What the disk knows of a disk file: its name (the last component of its
// path) and, where the file system keeps them, its modification and
// creation times (seconds since 1970). Nothing for a custom file system's
// file.
struct DiskFacts {
  std::string name;
  std::optional<std::int64_t> modified;
  std::optional<std::int64_t> created;
};
std::optional<DiskFacts> FactsOf(ASFile file);

long LiveFileCount();
void FailDiskWritesAfter(long long bytes);

// Closes a file when the scope ends, swallowing a failure of the close (the
// scope is ending for another reason already, or the caller closes itself
// to see the failure: Close() then Dismiss()).
class Closer {
 public:
  explicit Closer(ASFile file) : file_(file) {}
  ~Closer() {
    if (file_ == nullptr) return;
    try {
      files::Close(file_);
    } catch (...) {
      // Nothing can be reported from here.
    }
  }
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  // Closes now and reports a failure.
  void Close() {
    ASFile file = file_;
    file_ = nullptr;
    files::Close(file);
  }

 private:
  ASFile file_;
};

// Runs body and answers the engine error it failed with, or 0: a
// CosError's code (kErrGeneral for one without a code, so that a failure
// never reads as success), kErrNoMemory when memory ran out. Other
// exceptions pass on. For slots that answer an error code.
template <class Body>
ASErrorCode Attempt(Body&& body) {
  try {
    body();
    return 0;
  } catch (const cos::CosError& e) {
    return e.code != 0 ? e.code : kErrGeneral;
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
}

// Runs body and raises the engine error it failed with (see Attempt),
// without the layer's lock (the file system's procedures may be the
// client's code).
template <class Body>
auto Guard(Body&& body) -> decltype(body()) {
  using Result = decltype(body());
  if constexpr (std::is_void_v<Result>) {
    if (const ASErrorCode code = Attempt(body)) Raise(code);
  } else {
    std::optional<Result> result;
    if (const ASErrorCode code = Attempt([&] { result.emplace(body()); })) Raise(code);
    return std::move(*result);
  }
}

}  // namespace kestrel::engine::files
