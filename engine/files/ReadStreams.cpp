#include "engine/files/ReadStreams.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/files/FileSys.h"

namespace kestrel::engine {
namespace {

struct ReadStreamRec {
  // Over a procedure:
  EngineReadProcs procs;
  void* client = nullptr;
  bool ended = false;  // the procedure said the data ended
  // Over data:
  std::shared_ptr<const Chunks> data;
  // Over a write procedure (a stream the engine writes to):
  EngineWriteProc write = nullptr;
  std::size_t part = 0;    // the chunk being read
  std::size_t offset = 0;  // within it
  // A write stream's file (the stream does not own it).
  ASFile sink = nullptr;
  // Held for each read, so a close on another thread waits for it.
  // Recursive: a read procedure is the client's code.
  std::recursive_mutex mutex;
  bool closed = false;  // under the lock
};

HandleRegistry<ReadStreamRec, ASStm>& Streams() { return Lasting<HandleRegistry<ReadStreamRec, ASStm>>(); }

// A live stream, locked for one operation.
class Live {
 public:
  explicit Live(ASStm stm) : rec_(Streams().Find(stm)) {
    if (rec_ == nullptr) cos::Fail(kErrBadParameter);
    lock_ = std::unique_lock<std::recursive_mutex>(rec_->mutex);
    if (rec_->closed) cos::Fail(kErrBadParameter);
  }
  ReadStreamRec& operator*() const { return *rec_; }

 private:
  std::shared_ptr<ReadStreamRec> rec_;
  std::unique_lock<std::recursive_mutex> lock_;
};

std::size_t ReadData(ReadStreamRec& rec, unsigned char* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto& parts = rec.data->parts;
  while (done < count && rec.part < parts.size()) {
    const auto& chunk = parts[rec.part];
    const std::size_t n = std::min(count - done, chunk.size() - rec.offset);
    if (n > 0) std::memcpy(buffer + done, chunk.data() + rec.offset, n);
    done += n;
    rec.offset += n;
    if (rec.offset == chunk.size()) {
      ++rec.part;
      rec.offset = 0;
    }
  }
  return done;
}

std::size_t ReadProc(ReadStreamRec& rec, unsigned char* buffer, std::size_t count) {
  if (rec.procs.read == nullptr) cos::Fail(kErrBadParameter);  // a write stream
  std::size_t done = 0;
  while (done < count && !rec.ended) {
    const auto ask = static_cast<ASInt32>(std::min<std::size_t>(count - done, INT32_MAX));
    const ASInt32 got = rec.procs.read(reinterpret_cast<char*>(buffer + done), ask, rec.client);
    if (got < 0) cos::Fail(kErrFileRead);
    if (got == 0) {
      rec.ended = true;
      break;
    }
    // A procedure that stored more than asked has overrun the buffer; take
    // no more than was asked of it.
    done += static_cast<std::size_t>(std::min(got, ask));
  }
  return done;
}

}  // namespace

namespace streams {

ASStm NewDataStream(std::shared_ptr<const Chunks> data) {
  auto rec = std::make_shared<ReadStreamRec>();
  rec->data = std::move(data);
  return Streams().Add(std::move(rec));
}

std::size_t Read(ASStm stm, unsigned char* buffer, std::size_t count) {
  const Live live(stm);
  ReadStreamRec& rec = *live;
  if (rec.write != nullptr) cos::Fail(kErrBadParameter);
  return rec.data ? ReadData(rec, buffer, count) : ReadProc(rec, buffer, count);
}

void ReadInto(ASStm stm, ChunkSink& sink, long long limit) {
  for (;;) {
    std::size_t room = 0;
    unsigned char* space = sink.Space(room);
    if (limit >= 0) {
      const auto left = static_cast<unsigned long long>(limit) - sink.Size();
      if (left == 0) return;
      room = static_cast<std::size_t>(std::min<unsigned long long>(room, left));
    }
    const std::size_t got = Read(stm, space, room);
    sink.Commit(got);
    if (got < room) return;
  }
}

bool Write(ASStm stm, const unsigned char* data, std::size_t count) {
  const Live live(stm);
  ReadStreamRec& rec = *live;
  if (rec.sink != nullptr) {
    files::Write(rec.sink, reinterpret_cast<const char*>(data), count);
    return true;
  }
  if (rec.write == nullptr) cos::Fail(kErrBadParameter);
  std::size_t done = 0;
  while (done < count) {
    const auto give = static_cast<ASInt32>(std::min<std::size_t>(count - done, INT32_MAX));
    const ASInt32 took = rec.write(reinterpret_cast<const char*>(data + done), give, rec.client);
    if (took != give) return false;
    done += static_cast<std::size_t>(give);
  }
  return true;
}

void CheckLive(ASStm stm) { const Live live(stm); }

long LiveStreamCount() { return Streams().LiveCount(); }

}  // namespace streams

namespace slots::OrbiSupport {

ASStm NewProcReadStream(const EngineReadProcs* procs, void* clientData) {
  if (procs == nullptr || procs->size < sizeof(EngineReadProcs) || procs->read == nullptr) Raise(kErrBadParameter);
  auto rec = std::make_shared<ReadStreamRec>();
  rec->procs = *procs;
  rec->client = clientData;
  return Streams().Add(std::move(rec));
}

ASStm NewProcWriteStream(EngineWriteProc write, EngineReleaseProc release, void* clientData) {
  if (write == nullptr) Raise(kErrBadParameter);
  auto rec = std::make_shared<ReadStreamRec>();
  rec->write = write;
  rec->procs.release = release;
  rec->client = clientData;
  return Streams().Add(std::move(rec));
}

ASInt32 ReadStreamRead(char* buffer, ASInt32 itemSize, ASInt32 itemCount, ASStm stm) {
  return files::Guard([&] {
    if (itemSize <= 0 || itemCount < 0 || (buffer == nullptr && itemCount > 0)) cos::Fail(kErrBadParameter);
    const long long total = static_cast<long long>(itemSize) * itemCount;
    if (total > INT32_MAX) cos::Fail(kErrFileTooLarge);
    const std::size_t got = streams::Read(stm, reinterpret_cast<unsigned char*>(buffer), static_cast<std::size_t>(total));
    return static_cast<ASInt32>(got / static_cast<std::size_t>(itemSize));
  });
}

ASStm OpenFileWriteStream(ASFile file, ASInt32 flags) {
  if (file == nullptr || flags != 0) Raise(kErrBadParameter);
  auto rec = std::make_shared<ReadStreamRec>();
  rec->sink = file;
  return Streams().Add(std::move(rec));
}

void ReadStreamClose(ASStm stm) {
  std::shared_ptr<ReadStreamRec> rec = Streams().Remove(stm);
  if (!rec) Raise(kErrBadParameter);
  // Outside the registry's lock (the release procedure is the client's),
  // after a read in progress on another thread.
  std::lock_guard<std::recursive_mutex> lock(rec->mutex);
  rec->closed = true;
  if (!rec->data && rec->procs.release != nullptr) rec->procs.release(rec->client);
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
