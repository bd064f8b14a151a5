// Document locks and the calling thread's lock scope (see CosInternal.h).
#include <chrono>
#include <stdexcept>

#include "engine/cos/CosInternal.h"
#include "engine/testing/KestrelCosTestHooks.h"

namespace kestrel::engine::cos {
namespace {

// Long enough for another thread's operation on the document to end, short
// enough that a lock taken against the order cannot hang its thread.
constexpr std::chrono::seconds kOutOfOrderWait{5};

// What one thread holds. Plain data, so it stays usable while the thread's
// other clean-up runs at its end (the library may close documents there).
struct ThreadLocks {
  static constexpr int kMaxHeld = 32;
  int depth = 0;  // open scopes
  int count = 0;
  DocumentLock* held[kMaxHeld];
};
thread_local ThreadLocks t_locks;

std::atomic<std::uint64_t> g_nextOrder{1};
std::atomic<long> g_outOfOrder{0};

}  // namespace

DocumentLock::DocumentLock() : order_(g_nextOrder.fetch_add(1, std::memory_order_relaxed)) {}

Scope::Scope() noexcept { ++t_locks.depth; }

Scope::~Scope() {
  ThreadLocks& t = t_locks;
  if (--t.depth > 0) return;
  // Taken in order, given back in reverse; a lock's last reference may be
  // the one held here, so it is released after it is unlocked.
  while (t.count > 0) {
    DocumentLock* lock = t.held[--t.count];
    lock->Mutex().unlock();
    intrusive_ptr_release(lock);
  }
}

void Hold(DocumentLock& lock) {
  ThreadLocks& t = t_locks;
  if (t.depth == 0) throw std::logic_error("an engine document was used outside a lock scope");
  bool inOrder = true;
  for (int i = 0; i < t.count; ++i) {
    if (t.held[i] == &lock) return;
    if (t.held[i]->Order() > lock.Order()) inOrder = false;
  }
  if (t.count == ThreadLocks::kMaxHeld) Fail(kErrTooManyDocuments);
  if (inOrder) {
    lock.Mutex().lock();
  } else {
    g_outOfOrder.fetch_add(1, std::memory_order_relaxed);
    if (!lock.Mutex().try_lock_for(kOutOfOrderWait)) Fail(kErrDocumentBusy);
  }
  intrusive_ptr_add_ref(&lock);
  t.held[t.count++] = &lock;
}

void HoldBoth(const LockRef& x, const LockRef& y) {
  DocumentLock* first = x.get();
  DocumentLock* second = y.get();
  if (first != nullptr && second != nullptr && second->Order() < first->Order()) std::swap(first, second);
  if (first != nullptr) Hold(*first);
  if (second != nullptr) Hold(*second);
}

}  // namespace kestrel::engine::cos

namespace kestrel::test {

long OutOfOrderLocks() { return engine::cos::g_outOfOrder.load(std::memory_order_relaxed); }

}  // namespace kestrel::test
