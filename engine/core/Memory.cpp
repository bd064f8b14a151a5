// Memory the engine hands to its caller, who gives it back with Free.
#include <atomic>
#include <cstdlib>

#include "engine/EngineInternal.h"

namespace kestrel::engine {
namespace {
std::atomic<long> g_liveBlocks{0};
}  // namespace

long LiveMemoryBlockCount() { return g_liveBlocks.load(); }

namespace slots::OrbiSupport {

void* Malloc(ASSize size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) Raise(kErrNoMemory);
  g_liveBlocks.fetch_add(1);
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  std::free(block);
  g_liveBlocks.fetch_sub(1);
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
