// Engine start-up, the per-thread block and shutdown.
#include <cstring>
#include <mutex>
#include <new>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/include/KestrelEntry.h"
#include "win/System.h"

namespace kestrel::engine {
namespace {

std::once_flag g_tlsOnce;
win::DWORD g_tlsIndex = win::TLS_OUT_OF_INDEXES;

// Each thread's block is plain thread-local storage: it needs no clean-up
// and stays readable until the thread is gone.
constexpr ASUns32 kThreadBlockSize = 1024;
alignas(16) thread_local unsigned char t_block[kThreadBlockSize];

}  // namespace

Hooks& GetHooks() { return Lasting<Hooks>(); }

namespace slots::KestrelLibrary {

// The thread's error frames end with its engine: a frame its host pushed
// before the shutdown is never popped.
void Shutdown() {
  Thread().started = false;
  Thread().depth = 0;
}

}  // namespace slots::KestrelLibrary

}  // namespace kestrel::engine

using namespace kestrel;
using namespace kestrel::engine;

// Nothing leaves an entry but its result: a failure inside (memory, a lock)
// is the entry's failure result.
ASErrorCode KestrelInit(const KestrelInitRecord* record) {
  try {
    {
      Hooks& hooks = GetHooks();
      std::lock_guard<std::mutex> lock(hooks.mutex);
      if (hooks.failInit != 0) return hooks.failInit;
      if (hooks.initOutOfMemory) throw std::bad_alloc();
    }
    if (record == nullptr || record->size != sizeof(KestrelInitRecord)) return kErrBadParameter;
    RecordStartup(*record);
    Thread().started = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  } catch (...) {
    return kErrGeneral;
  }
}

ASInt32 KestrelInitThreadLocalData(ASUns32* tlsIndex, ASUns32 blockSize) {
  try {
    {
      Hooks& hooks = GetHooks();
      std::lock_guard<std::mutex> lock(hooks.mutex);
      if (hooks.failThreadBlock) return 0;
    }
    if (tlsIndex == nullptr || blockSize == 0 || blockSize > kThreadBlockSize) return 0;
    std::call_once(g_tlsOnce, [] { g_tlsIndex = win::TlsAlloc(); });
    if (g_tlsIndex == win::TLS_OUT_OF_INDEXES) return 0;
    // The block outlives a shutdown; a later start on the thread reuses it.
    std::memset(t_block, 0, blockSize);
    if (!win::TlsSetValue(g_tlsIndex, t_block)) return 0;
    *tlsIndex = g_tlsIndex;
    return 1;
  } catch (...) {
    return 0;
  }
}
