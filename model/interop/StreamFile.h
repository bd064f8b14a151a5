// .NET streams as engine files, and the nozzles through which .NET code
// hands bytes in or takes them out.
//
// A CDotNetStreamFile is a path name of the stream file system
// (GetStreamFileSystem, named "QMXFileSys"): the engine opens, reads,
// writes, positions, sizes and closes it through the record's procedures,
// which call the stream's operations (a .NET stream through its director).
// To hand one to the engine:
//   ASPathName path;  OrbiSupport::FileSysMakePathName(GetStreamFileSystem(), stream, nullptr, &path);
// or pass GetStreamFileSystem() with the stream pointer as the path name.
// The .NET side keeps the stream alive while the engine uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/include/KestrelFileSys.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel {

using ByteVector = std::vector<unsigned char>;

class CDotNetStreamFile {
 public:
  virtual ~CDotNetStreamFile() = default;
  virtual ByteVector read(std::int32_t) { return {}; }
  virtual void write(ByteVector) {}
  // The length of the stream.
  virtual std::int32_t endOfFile() { return 0; }
  virtual void seek(std::int32_t) {}
  virtual std::int32_t position() { return 0; }
  virtual void Call(int) {}
  // Truncates or extends the stream to length; the position stays where it
  // is. A stream that cannot change its length throws StreamLengthFixed.
  virtual void setEndOfFile(std::int32_t length);
};

// Thrown by a stream that cannot change its length.
class StreamLengthFixed : public std::runtime_error {
 public:
  StreamLengthFixed() : std::runtime_error("The stream cannot change its length.") {}
};

class SwigDirector_CDotNetStreamFile : public CDotNetStreamFile, public Swig::Director {
 public:
  // read answers a vector that .NET owns; the director copies it.
  using ReadDelegate = ByteVector* (*)(std::int32_t);
  // write's vector is valid during the call only.
  using WriteDelegate = void (*)(ByteVector*);
  using IntOutDelegate = std::int32_t (*)();
  using IntInDelegate = void (*)(std::int32_t);

  ByteVector read(std::int32_t count) override;
  void write(ByteVector data) override;
  std::int32_t endOfFile() override;
  void seek(std::int32_t position) override;
  std::int32_t position() override;
  void Call(int value) override;
  void setEndOfFile(std::int32_t length) override;

  void Connect(ReadDelegate read, WriteDelegate write, IntOutDelegate endOfFile, IntInDelegate seek,
               IntOutDelegate position, IntInDelegate call);
  void ConnectSetEndOfFile(IntInDelegate setEndOfFile) { setEndOfFile_ = setEndOfFile; }

 private:
  ReadDelegate read_ = nullptr;
  WriteDelegate write_ = nullptr;
  IntOutDelegate endOfFile_ = nullptr;
  IntInDelegate seek_ = nullptr;
  IntOutDelegate position_ = nullptr;
  IntInDelegate call_ = nullptr;
  IntInDelegate setEndOfFile_ = nullptr;
};

// The same operations without Call and without a director; nothing uses it
// beyond its exports.
class JavaStreamFile {
 public:
  virtual ~JavaStreamFile() = default;
  virtual ByteVector read(std::int32_t) { return {}; }
  virtual void write(ByteVector) {}
  virtual std::int32_t endOfFile() { return 0; }
  virtual void seek(std::int32_t) {}
  virtual std::int32_t position() { return 0; }
};

// Supplies the bytes of a new stream object: read answers the next bytes,
// as many as it likes (more than asked are kept for the next request); an
// empty answer ends the data, which is also what the default does.
class BaseInputNozzle {
 public:
  virtual ByteVector read(std::int32_t) { return {}; }
  virtual void close() {}
  virtual ~BaseInputNozzle() = default;
};

class BaseOutputNozzle {
 public:
  virtual void write(ByteVector&) {}
  virtual void close() {}
  virtual ~BaseOutputNozzle() = default;
};

class SwigDirector_BaseInputNozzle : public BaseInputNozzle, public Swig::Director {
 public:
  using ReadDelegate = ByteVector* (*)(std::int32_t);
  using CloseDelegate = void (*)();
  ByteVector read(std::int32_t count) override;
  void close() override;
  void Connect(ReadDelegate read, CloseDelegate close) {
    read_ = read;
    close_ = close;
  }

 private:
  ReadDelegate read_ = nullptr;
  CloseDelegate close_ = nullptr;
};

class SwigDirector_BaseOutputNozzle : public BaseOutputNozzle, public Swig::Director {
 public:
  using WriteDelegate = void (*)(ByteVector*);
  using CloseDelegate = void (*)();
  void write(ByteVector& data) override;
  void close() override;
  void Connect(WriteDelegate write, CloseDelegate close) {
    write_ = write;
    close_ = close;
  }

 private:
  WriteDelegate write_ = nullptr;
  CloseDelegate close_ = nullptr;
};

// Where a holder of a nozzle it does not own (a separation plate) finds it:
// cleared when the nozzle is deleted, so the holder never writes through a
// dangling pointer.
struct NozzleLink {
  BaseOutputNozzle* nozzle = nullptr;
};
// The nozzle's link; made on first use.
std::shared_ptr<NozzleLink> LinkOfNozzle(BaseOutputNozzle* nozzle);
// Called when a nozzle is deleted: holders see null from then on.
void ForgetNozzle(BaseOutputNozzle* nozzle) noexcept;

// The stream file system: one process-wide record, filled on first use.
ASFileSys GetStreamFileSystem();

}  // namespace kestrel
