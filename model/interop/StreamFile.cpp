#include "model/interop/StreamFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/interop/Callbacks.h"

namespace kestrel {

namespace {

constexpr char kNullVector[] = "Unexpected null return for type std::vector<unsigned char >";

// A delegate's vector, copied. Null is the delegate's failure: it ends the
// call that asked, with the argument-null exception as its only one.
ByteVector CopyResult(const ByteVector* result) {
  if (result == nullptr) interop::FailDelegate(interop::ArgumentExceptionCode::ArgumentNull, kNullVector);
  return *result;
}

}  // namespace

// ---- CDotNetStreamFile and its director ----

void CDotNetStreamFile::setEndOfFile(std::int32_t) { throw StreamLengthFixed(); }

ByteVector SwigDirector_CDotNetStreamFile::read(std::int32_t count) {
  return read_ ? CopyResult(read_(count)) : CDotNetStreamFile::read(count);
}

void SwigDirector_CDotNetStreamFile::write(ByteVector data) {
  if (!write_) return CDotNetStreamFile::write(std::move(data));
  write_(&data);
}

std::int32_t SwigDirector_CDotNetStreamFile::endOfFile() {
  return endOfFile_ ? endOfFile_() : CDotNetStreamFile::endOfFile();
}

void SwigDirector_CDotNetStreamFile::seek(std::int32_t position) {
  if (!seek_) return CDotNetStreamFile::seek(position);
  seek_(position);
}

std::int32_t SwigDirector_CDotNetStreamFile::position() {
  return position_ ? position_() : CDotNetStreamFile::position();
}

void SwigDirector_CDotNetStreamFile::Call(int value) {
  if (!call_) return CDotNetStreamFile::Call(value);
  call_(value);
}

void SwigDirector_CDotNetStreamFile::setEndOfFile(std::int32_t length) {
  if (!setEndOfFile_) return CDotNetStreamFile::setEndOfFile(length);
  setEndOfFile_(length);
}

void SwigDirector_CDotNetStreamFile::Connect(ReadDelegate read, WriteDelegate write, IntOutDelegate endOfFile,
                                             IntInDelegate seek, IntOutDelegate position, IntInDelegate call) {
  read_ = read;
  write_ = write;
  endOfFile_ = endOfFile;
  seek_ = seek;
  position_ = position;
  call_ = call;
}

// ---- nozzle directors ----

ByteVector SwigDirector_BaseInputNozzle::read(std::int32_t count) {
  return read_ ? CopyResult(read_(count)) : BaseInputNozzle::read(count);
}

void SwigDirector_BaseInputNozzle::close() {
  if (!close_) return BaseInputNozzle::close();
  close_();
}

void SwigDirector_BaseOutputNozzle::write(ByteVector& data) {
  if (!write_) return BaseOutputNozzle::write(data);
  write_(&data);
}

void SwigDirector_BaseOutputNozzle::close() {
  if (!close_) return BaseOutputNozzle::close();
  close_();
}

// ---- the stream file system ----

namespace {

// One per open file. The engine reads in pieces of its own choosing; bytes
// a stream gave beyond a request wait here for the next one, and the
// stream's own position is then ahead of the file's by their count.
struct StreamFileHandle {
  CDotNetStreamFile* stream = nullptr;
  ByteVector ahead;
  std::size_t aheadUsed = 0;
  std::size_t Ahead() const { return ahead.size() - aheadUsed; }
  // Puts the stream back where the file is before it is moved or written.
  void DropAhead() {
    if (Ahead() == 0) return;
    const std::int32_t at = stream->position();
    stream->seek(at - static_cast<std::int32_t>(Ahead()));
    ahead.clear();
    aheadUsed = 0;
  }
};

StreamFileHandle* Handle(FileSysHandle file) { return static_cast<StreamFileHandle*>(file); }

// Runs a stream operation: a failure of the stream (a .NET stream's
// exception, too) becomes the given error code, never an exception inside
// the engine.
template <class F>
ASErrorCode Guarded(ASErrorCode failure, F&& f) noexcept {
  try {
    return f();
  } catch (const StreamLengthFixed&) {
    return kErrFileLength;
  } catch (...) {
    return failure;
  }
}

ASErrorCode Open(ASPathName path, ASInt32, FileSysHandle* result) {
  // A null path name names no stream: writing to it would lose the data.
  if (path == nullptr || result == nullptr) return kErrBadPathName;
  return Guarded(kErrNoMemory, [&] {
    auto* handle = new StreamFileHandle;
    handle->stream = reinterpret_cast<CDotNetStreamFile*>(path);
    *result = handle;
    return ASErrorCode{0};
  });
}

ASErrorCode Close(FileSysHandle file) {
  delete Handle(file);  // the stream is the .NET side's
  return 0;
}

ASErrorCode Flush(FileSysHandle) { return 0; }

ASErrorCode SetPosition(FileSysHandle file, ASInt64 position) {
  if (position < 0) return kErrBadParameter;
  if (position > INT32_MAX) return kErrFileTooLarge;
  return Guarded(kErrFileRead, [&] {
    StreamFileHandle& h = *Handle(file);
    h.ahead.clear();
    h.aheadUsed = 0;
    h.stream->seek(static_cast<std::int32_t>(position));
    return ASErrorCode{0};
  });
}

ASErrorCode GetPosition(FileSysHandle file, ASInt64* result) {
  return Guarded(kErrFileRead, [&] {
    StreamFileHandle& h = *Handle(file);
    const ASInt64 position = static_cast<ASInt64>(h.stream->position()) - static_cast<ASInt64>(h.Ahead());
    if (position < 0) return kErrFileRead;
    *result = position;
    return ASErrorCode{0};
  });
}

ASErrorCode SetEndOfFile(FileSysHandle file, ASInt64 length) {
  if (length < 0) return kErrBadParameter;
  if (length > INT32_MAX) return kErrFileTooLarge;
  return Guarded(kErrFileWrite, [&] {
    StreamFileHandle& h = *Handle(file);
    h.DropAhead();
    const auto wanted = static_cast<std::int32_t>(length);
    if (h.stream->endOfFile() != wanted) h.stream->setEndOfFile(wanted);
    if (h.stream->position() > wanted) h.stream->seek(wanted);
    return ASErrorCode{0};
  });
}

ASErrorCode GetEndOfFile(FileSysHandle file, ASInt64* result) {
  return Guarded(kErrFileRead, [&] {
    const std::int32_t length = Handle(file)->stream->endOfFile();
    if (length < 0) return kErrFileRead;
    *result = length;
    return ASErrorCode{0};
  });
}

// The byte count of a request; false when it does not fit in size_t.
bool RequestSize(ASSize itemSize, ASSize itemCount, std::size_t& n) {
  return !__builtin_mul_overflow(itemSize, itemCount, &n);
}

ASInt64 Read(void* buffer, ASSize itemSize, ASSize itemCount, FileSysHandle file) {
  std::size_t n = 0;
  if (!RequestSize(itemSize, itemCount, n)) return -static_cast<ASInt64>(kErrFileTooLarge);
  ASInt64 done = -1;
  const ASErrorCode code = Guarded(kErrFileRead, [&] {
    StreamFileHandle& h = *Handle(file);
    auto* out = static_cast<unsigned char*>(buffer);
    if (h.Ahead() == 0 && n > 0) {
      // A stream is asked for no more than 32 bits can count; the engine
      // asks again for the rest.
      h.ahead = h.stream->read(static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)));
      h.aheadUsed = 0;
    }
    const std::size_t copied = std::min(n, h.Ahead());
    if (copied > 0) std::memcpy(out, h.ahead.data() + h.aheadUsed, copied);
    h.aheadUsed += copied;
    if (h.Ahead() == 0) {
      h.ahead.clear();
      h.aheadUsed = 0;
    }
    done = static_cast<ASInt64>(copied);
    return ASErrorCode{0};
  });
  return code == 0 ? done : -static_cast<ASInt64>(code);
}

ASInt64 Write(const void* buffer, ASSize itemSize, ASSize itemCount, FileSysHandle file) {
  std::size_t n = 0;
  if (!RequestSize(itemSize, itemCount, n)) return -static_cast<ASInt64>(kErrFileTooLarge);
  const ASErrorCode code = Guarded(kErrFileWrite, [&] {
    StreamFileHandle& h = *Handle(file);
    h.DropAhead();
    // The stream counts its positions in 32 bits: nothing is written that
    // would end beyond them.
    const ASInt64 end = static_cast<ASInt64>(h.stream->position()) + static_cast<ASInt64>(n);
    if (n > static_cast<std::size_t>(INT32_MAX) || end > INT32_MAX) return kErrFileTooLarge;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    h.stream->write(ByteVector(bytes, bytes + n));
    return ASErrorCode{0};
  });
  return code == 0 ? static_cast<ASInt64>(n) : -static_cast<ASInt64>(code);
}

ASBool IsSameFile(ASPathName, ASPathName) { return 0; }

ASPathName CopyPathName(ASPathName path) { return path; }

void DisposePathName(ASPathName) {}

ASAtom FileSysName() { return binding::Core::AtomFromString("QMXFileSys"); }

ASInt64 FreeSpace(ASPathName) { return -1; }

ASFileSysRec g_streamFileSystem;
std::once_flag g_streamFileSystemOnce;

void FillStreamFileSystem() {
  g_streamFileSystem = ASFileSysRec{};
  g_streamFileSystem.open = &Open;
  g_streamFileSystem.close = &Close;
  g_streamFileSystem.flush = &Flush;
  g_streamFileSystem.setPosition = &SetPosition;
  g_streamFileSystem.getPosition = &GetPosition;
  g_streamFileSystem.setEndOfFile = &SetEndOfFile;
  g_streamFileSystem.getEndOfFile = &GetEndOfFile;
  g_streamFileSystem.read = &Read;
  g_streamFileSystem.write = &Write;
  g_streamFileSystem.isSameFile = &IsSameFile;
  g_streamFileSystem.copyPathName = &CopyPathName;
  g_streamFileSystem.disposePathName = &DisposePathName;
  g_streamFileSystem.getFileSysName = &FileSysName;
  g_streamFileSystem.getFreeSpace = &FreeSpace;
}

}  // namespace

ASFileSys GetStreamFileSystem() {
  std::call_once(g_streamFileSystemOnce, &FillStreamFileSystem);
  return &g_streamFileSystem;
}

// ---- nozzle links ----

namespace {

std::mutex& LinksLock() {
  static std::mutex lock;
  return lock;
}

std::map<BaseOutputNozzle*, std::weak_ptr<NozzleLink>>& Links() {
  static auto* links = new std::map<BaseOutputNozzle*, std::weak_ptr<NozzleLink>>();
  return *links;
}

}  // namespace

std::shared_ptr<NozzleLink> LinkOfNozzle(BaseOutputNozzle* nozzle) {
  if (nozzle == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(LinksLock());
  auto& links = Links();
  // Links no plate holds any more are dropped as new ones come.
  for (auto it = links.begin(); it != links.end();) it = it->second.expired() ? links.erase(it) : std::next(it);
  std::shared_ptr<NozzleLink> link = links[nozzle].lock();
  if (!link) {
    link = std::make_shared<NozzleLink>();
    link->nozzle = nozzle;
    links[nozzle] = link;
  }
  return link;
}

void ForgetNozzle(BaseOutputNozzle* nozzle) noexcept {
  std::lock_guard<std::mutex> hold(LinksLock());
  auto& links = Links();
  const auto found = links.find(nozzle);
  if (found == links.end()) return;
  if (std::shared_ptr<NozzleLink> link = found->second.lock()) link->nozzle = nullptr;
  links.erase(found);
}

}  // namespace kestrel
