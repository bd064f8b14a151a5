// Global memory blocks. Every block is known to the layer, so a handle it
// did not make, or one already freed, is refused instead of being read.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "win/Printing.h"
#include "win/System.h"
#include "win/TestHooks.h"

namespace win {
namespace {

struct Block {
  void* data = nullptr;
  std::size_t size = 0;
  long locks = 0;
};

struct Registry {
  std::mutex mutex;
  // Moveable handles count up from here in steps of 8; they stay below 2^31
  // for the life of any process that frees what it allocates.
  std::uintptr_t nextHandle = 0x10000;
  std::map<std::uintptr_t, Block> blocks;  // by handle (a fixed block's handle is its address)
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

std::uintptr_t Key(HGLOBAL memory) { return reinterpret_cast<std::uintptr_t>(memory); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Windows hands out a block even for zero bytes.
  void* data = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::uintptr_t handle;
  if (flags & GMEM_MOVEABLE) {
    handle = registry.nextHandle;
    registry.nextHandle += 8;
  } else {
    handle = reinterpret_cast<std::uintptr_t>(data);
  }
  registry.blocks[handle] = Block{data, bytes, 0};
  return reinterpret_cast<HGLOBAL>(handle);
}

void* GlobalLock(HGLOBAL memory) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.blocks.find(Key(memory));
  if (memory == nullptr || found == registry.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++found->second.locks;
  return found->second.data;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.blocks.find(Key(memory));
  if (memory == nullptr || found == registry.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (found->second.locks > 0) --found->second.locks;
  SetLastError(ERROR_SUCCESS);
  return found->second.locks > 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  Registry& registry = TheRegistry();
  void* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.blocks.find(Key(memory));
    if (memory == nullptr || found == registry.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
    data = found->second.data;
    registry.blocks.erase(found);
  }
  std::free(data);
  return nullptr;
}

std::size_t GlobalSize(HGLOBAL memory) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.blocks.find(Key(memory));
  if (memory == nullptr || found == registry.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->second.size;
}

namespace test {

long LiveGlobalBlocks() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return static_cast<long>(registry.blocks.size());
}

}  // namespace test
}  // namespace win
