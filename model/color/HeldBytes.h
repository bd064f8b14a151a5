// An engine read stream over bytes the caller holds (and keeps alive until
// the stream is closed), so data already in memory is handed on as it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/include/KestrelStreamTypes.h"
#include "model/binding/EngineCalls.h"

namespace kestrel {

struct HeldBytes {
  std::string_view bytes;
  std::size_t used = 0;
};

inline ASInt32 HeldBytesRead(char* buffer, ASInt32 count, void* data) {
  auto* cell = static_cast<HeldBytes*>(data);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), cell->bytes.size() - cell->used);
  if (n > 0) std::memcpy(buffer, cell->bytes.data() + cell->used, n);
  cell->used += n;
  return static_cast<ASInt32>(n);
}

inline ASStm OpenHeldBytes(HeldBytes& cell) {
  EngineReadProcs procs;
  procs.read = &HeldBytesRead;
  return binding::OrbiSupport::NewProcReadStream(&procs, &cell);
}

}  // namespace kestrel
