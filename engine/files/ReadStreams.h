// The engine's read streams: over a client's read procedure, or over data
// the engine holds (a stream object's, copied when it was opened).
#pragma once

#include <cstddef>
#include <memory>

#include "engine/EngineInternal.h"
#include "engine/files/Chunks.h"
#include "engine/include/KestrelStreamTypes.h"

namespace kestrel::engine::streams {

// A read stream over data; the stream shares it.
ASStm NewDataStream(std::shared_ptr<const Chunks> data);
// Up to count bytes into buffer, fewer only at the end of the data; a
// client's procedure is called as often as it takes. Throws cos::CosError.
// Must not run under the layer's lock: a procedure is the client's code.
std::size_t Read(ASStm stm, unsigned char* buffer, std::size_t count);
// Reads to the end (or limit bytes, when limit is not -1) into sink.
void ReadInto(ASStm stm, ChunkSink& sink, long long limit);
// Hands count bytes to a write stream's procedure, or writes them all to
// its file (OpenFileWriteStream); false when a procedure took fewer.
// Throws cos::CosError for a handle that is no write stream. Must not run
// under the layer's lock.
bool Write(ASStm stm, const unsigned char* data, std::size_t count);
// Throws cos::CosError for a handle that is not live.
void CheckLive(ASStm stm);

long LiveStreamCount();

}  // namespace kestrel::engine::streams
