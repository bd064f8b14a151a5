// Engine read streams: sources of bytes that the engine reads from, made
// over a client's read procedure (OrbiSupport NewProcReadStream) or over a
// stream object's data (Cos StreamOpen). The one who opens a read stream
// closes it with OrbiSupport ReadStreamClose.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

struct ASStmRec;
using ASStm = ASStmRec*;

// Called whenever the engine reads from the stream: stores at most count
// bytes in buffer and answers how many; 0 means the data has ended.
using EngineReadProc = ASInt32 (*)(char* buffer, ASInt32 count, void* clientData);
// Called once, when the stream is closed.
using EngineReleaseProc = void (*)(void* clientData);

struct EngineReadProcs {
  ASUns32 size = sizeof(EngineReadProcs);
  EngineReadProc read = nullptr;
  EngineReleaseProc release = nullptr;
  void* reserved[3] = {};
};

// Modes of Cos StreamOpen.
inline constexpr ASInt32 kStreamDecoded = 1;  // every filter undone
inline constexpr ASInt32 kStreamRaw = 2;      // the bytes as stored

}  // namespace kestrel
