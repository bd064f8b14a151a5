// What full saves and optimised copies share on their way out: the file
// written beside a disk target and renamed over it, the monitor and cancel
// procedure of the save record, and the bytes collected from qpdf's writer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/files/FileSys.h"
#include "engine/include/KestrelDocumentTypes.h"

namespace kestrel::engine::saves {

using cos::Fail;

// A new file beside the target, renamed over it by Commit; removed when
// the save does not get that far.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target) : target_(target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
      if (S_ISDIR(existing.st_mode)) Fail(kErrFileOpen);
      // Renaming would replace a file its owner made read-only.
      if (::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) Fail(kErrFileReadOnly);
      mode_ = existing.st_mode & 07777;
      // A link stays a link: the file it names is the one replaced, and the
      // new file is made beside that one, on its file system.
      if (char* real = ::realpath(target.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
    }
    // A new target gets the mode the umask leaves of 0666, from open itself:
    // reading the umask means setting it, which races with other threads.
    const mode_t create = mode_ != 0 ? 0600 : 0666;
    std::random_device random;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".kestrel-%06x", static_cast<unsigned>(random() & 0xFFFFFF));
      temp_ = target_ + suffix;
      fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) Fail(errno == ENOENT || errno == ENOTDIR ? kErrFileNotFound : kErrFileOpen);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(temp_.c_str());
      Fail(kErrFileOpen);
    }
  }
  ~ReplacementFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(const char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) Fail(kErrFileWrite);
  }

  void Commit() {
    std::FILE* file = file_;
    file_ = nullptr;
    const bool written = std::fflush(file) == 0 && (mode_ == 0 || ::fchmod(::fileno(file), mode_) == 0) &&
                         ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written) Fail(kErrFileWrite);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(kErrFileWrite);
    committed_ = true;
  }

 private:
  std::string target_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  mode_t mode_ = 0;  // the existing target's, to be kept; 0 for a new one
  bool committed_ = false;
};

// The document's own file, which an update is appended to in place: the
// new section goes after the old bytes, which stay untouched, and is
// synced by Commit; when the save does not get that far, the file is cut
// back to its old length.
class AppendFile {
 public:
  // size: the length the update was planned for; a file of another length
  // changed under the document.
  AppendFile(const std::string& target, long long size) : size_(size) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) Fail(errno == ENOENT ? kErrFileNotFound : kErrFileOpen);
    if (!S_ISREG(existing.st_mode)) Fail(kErrFileOpen);
    if (::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) Fail(kErrFileReadOnly);
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno == EACCES || errno == EROFS ? kErrFileReadOnly : kErrFileOpen);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || opened.st_size != size_) {
      ::close(fd_);
      fd_ = -1;
      Fail(kErrFileRead);
    }
    failAfter_ = Thread().appendFailAfter;
    Thread().appendFailAfter = -1;
  }
  ~AppendFile() {
    if (fd_ < 0) return;
    if (!committed_) {
      // Nothing more can be reported from here; the old bytes were never
      // touched, so cutting the new ones off gives the file back.
      if (::ftruncate(fd_, size_) == 0) ::fsync(fd_);
    }
    ::close(fd_);
  }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Write(const char* data, std::size_t n) {
    if (failAfter_ >= 0 && written_ + static_cast<long long>(n) > failAfter_) {
      n = static_cast<std::size_t>(failAfter_ - written_);
      failAfter_ = -2;  // fails once the bytes before it are written
    }
    while (n > 0) {
      const ssize_t done = ::pwrite(fd_, data, n, size_ + written_);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) Fail(kErrFileWrite);
      data += done;
      n -= static_cast<std::size_t>(done);
      written_ += done;
    }
    if (failAfter_ == -2) Fail(kErrFileWrite);
  }

  void Commit() {
    if (::fsync(fd_) != 0) Fail(kErrFileWrite);
    committed_ = true;
  }

 private:
  int fd_ = -1;
  long long size_ = 0;
  long long written_ = 0;
  long long failAfter_ = -1;
  bool committed_ = false;
};

// Reports to the client's monitor and asks its cancel procedure as the
// bytes of the save are written. Both run the client's code, so they are
// called only outside the layer's lock.
class Progress final {
 public:
  explicit Progress(const PDSaveRecord& record) : record_(record) {}
  // Fails with kErrSaveCancelled when the cancel procedure asks for it.
  void Report(int percent) const {
    if (record_.monitor != nullptr && record_.monitor->setCurrentValue != nullptr) {
      record_.monitor->setCurrentValue(percent, record_.monitorData);
    }
    if (record_.cancel != nullptr && record_.cancel(record_.cancelData) != 0) Fail(kErrSaveCancelled);
  }

 private:
  const PDSaveRecord& record_;
};

// Writes the bytes of a save in pieces, reporting after each: from the
// percentage given (what came before the writing) to 100.
template <class WritePiece>
void WriteReporting(const std::string& bytes, const Progress& progress, WritePiece write, int from = 0) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const std::size_t rest = static_cast<std::size_t>(100 - from);
  std::size_t done = 0;
  do {
    const std::size_t n = std::min(kPiece, bytes.size() - done);
    write(bytes.data() + done, n);
    done += n;
    progress.Report(from + static_cast<int>(bytes.empty() ? rest : done * rest / bytes.size()));
  } while (done < bytes.size());
}

inline void Begin(const PDSaveRecord& record) {
  if (record.monitor == nullptr) return;
  if (record.monitor->setDuration != nullptr) record.monitor->setDuration(100, record.monitorData);
  if (record.monitor->begin != nullptr) record.monitor->begin(record.monitorData);
}

inline void End(const PDSaveRecord& record) {
  if (record.monitor != nullptr && record.monitor->end != nullptr) record.monitor->end(record.monitorData);
}

// Ends the monitor's operation also when the work fails; a failure of the
// client's code there cannot be reported over the work's own.
struct Ending {
  const PDSaveRecord& record;
  bool ended = false;
  ~Ending() {
    if (ended) return;
    try {
      End(record);
    } catch (...) {
    }
  }
  void Now() {
    ended = true;
    End(record);
  }
};

// Collects what is written; the bytes go to their file once the layer's
// lock is released.
class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("save", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override {
    out_.append(reinterpret_cast<const char*>(data), length);
  }
  void finish() override {}

 private:
  std::string& out_;
};

// Writes bytes as the whole of a custom file system's file: from its start,
// ended at the last byte (cut first, so a file that cannot be cut fails
// before any write). Outside the layer's lock, inside files::Guard.
inline void WriteWhole(ASFileSys fs, void* target, const std::string& bytes) {
  ASFile out = files::Open(fs, static_cast<ASPathName>(target), kFileWrite | kFileCreate);
  files::Closer closer(out);
  if (files::GetEOF(out) > static_cast<ASInt64>(bytes.size())) {
    files::SetEOF(out, static_cast<ASInt64>(bytes.size()));
  }
  files::SetPos(out, 0);
  files::Write(out, bytes.data(), bytes.size());
  files::Flush(out);
  closer.Close();
}

}  // namespace kestrel::engine::saves
