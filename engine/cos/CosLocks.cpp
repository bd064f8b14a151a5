// Document locks and the calling thread's lock scope (see CosInternal.h).
#include <algorithm>
#include <chrono>
#include <thread>
#include <stdexcept>
#include <type_traits>

#include "engine/cos/CosInternal.h"
#include "engine/testing/KestrelCosTestHooks.h"

namespace kestrel::engine::cos {

// What one thread holds, and the document it found last. Plain data, with
// nothing to construct or destroy, so that reaching it costs one lookup of
// the thread's storage and no check that it was set up; the one lock
// reference of the document found last is given back by LastFoundRelease
// when the thread ends, after which the record remembers nothing more (the
// library may close documents in the thread's other clean-up).
struct ThreadLocks {
  static constexpr int kMaxHeld = 32;
  int depth = 0;  // open scopes
  int count = 0;
  DocumentLock* held[kMaxHeld] = {};
  // Whether the entry holds a reference of its own: the lock of the
  // document found last is kept by the reference below instead.
  bool counted[kMaxHeld] = {};

  // Calls come in runs on one document, and ids are never reused, so its
  // id and its lock name it without the registry's lock or a count of the
  // document. The lock says, under itself, which Cos document it still
  // serves: once that is no longer this id, the document was closed (and
  // may be gone) and is looked up again.
  ASUns32 lastId = 0;
  DocumentLock* lastLock = nullptr;  // counted
  CosDocument* lastDocument = nullptr;
  bool ended = false;

  void ForgetLast() noexcept {
    DocumentLock* lock = lastLock;
    lastId = 0;
    lastLock = nullptr;
    lastDocument = nullptr;
    if (lock == nullptr) return;
    // Held uncounted in an open scope: the entry takes the reference over.
    for (int i = 0; i < count; ++i) {
      if (held[i] == lock && !counted[i]) {
        counted[i] = true;
        return;
      }
    }
    intrusive_ptr_release(lock);
  }
};
static_assert(std::is_trivially_destructible_v<ThreadLocks>);

namespace {

constinit thread_local ThreadLocks t_locks;

// Made on a thread the first time it remembers a document, to give that
// reference back when the thread ends.
struct LastFoundRelease {
  ~LastFoundRelease() {
    t_locks.ended = true;
    t_locks.ForgetLast();
  }
};
thread_local LastFoundRelease t_lastFoundRelease;

// Long enough for another thread's operation on the document to end, short
// enough that a lock taken against the order cannot hang its thread.
constexpr std::chrono::seconds kOutOfOrderWait{5};

std::atomic<std::uint64_t> g_nextOrder{1};
std::atomic<long> g_outOfOrder{0};

// Given the record rather than finding it again: each look at the thread's
// storage is a call, and the compiler would otherwise make a copy of this
// that looks it up anew after every call it makes.
[[gnu::noipa]] void HoldIn(ThreadLocks& t, DocumentLock& lock) {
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
  const bool counted = &lock != t.lastLock;
  if (counted) intrusive_ptr_add_ref(&lock);
  t.held[t.count] = &lock;
  t.counted[t.count] = counted;
  ++t.count;
}

}  // namespace

void DocumentMutex::LockTaken(int seen) {
  // Marked waited before sleeping, so that the holder wakes a sleeper when
  // it gives the lock back; taken when the mark finds it free.
  if (seen != kWaited) seen = state_.exchange(kWaited, std::memory_order_acquire);
  while (seen != kFree) {
    state_.wait(kWaited, std::memory_order_relaxed);
    seen = state_.exchange(kWaited, std::memory_order_acquire);
  }
}

bool DocumentMutex::try_lock_for(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (std::chrono::microseconds pause{50};; pause = std::min(pause * 2, std::chrono::microseconds{5000})) {
    if (try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
}

DocumentLock::DocumentLock() : order_(g_nextOrder.fetch_add(1, std::memory_order_relaxed)) {}

Scope::Scope() noexcept : locks_(&t_locks) { ++locks_->depth; }

Scope::~Scope() {
  ThreadLocks& t = *locks_;
  if (--t.depth > 0) return;
  // Taken in order, given back in reverse; a lock's last reference may be
  // the one held here, so it is released after it is unlocked.
  while (t.count > 0) {
    --t.count;
    DocumentLock* lock = t.held[t.count];
    lock->Mutex().unlock();
    if (t.counted[t.count]) intrusive_ptr_release(lock);
  }
}

void Hold(DocumentLock& lock) { HoldIn(t_locks, lock); }

void HoldBoth(const LockRef& x, const LockRef& y) {
  DocumentLock* first = x.get();
  DocumentLock* second = y.get();
  if (first != nullptr && second != nullptr && second->Order() < first->Order()) std::swap(first, second);
  if (first != nullptr) Hold(*first);
  if (second != nullptr) Hold(*second);
}

CosDocument* HoldLastFound(ASUns32 id) {
  ThreadLocks& t = t_locks;
  // The look before the lock only spares the lock of a document closed
  // long ago; the answer is the one read under the lock.
  if (id == 0 || id != t.lastId || t.lastLock->ServedCosDocument() != id) return nullptr;
  HoldIn(t, *t.lastLock);
  return t.lastLock->ServedCosDocument() == id ? t.lastDocument : nullptr;
}

void RememberFound(ASUns32 id, DocumentLock& lock, CosDocument* document) {
  ThreadLocks& t = t_locks;
  if (t.ended || t.lastLock == &lock) {
    if (!t.ended) {
      t.lastId = id;
      t.lastDocument = document;
    }
    return;
  }
  t.ForgetLast();
  // Touched so that it is made, and runs at the thread's end; a no-op
  // after the first time on a thread.
  (void)&t_lastFoundRelease;
  intrusive_ptr_add_ref(&lock);
  t.lastLock = &lock;
  t.lastId = id;
  t.lastDocument = document;
}

}  // namespace kestrel::engine::cos

namespace kestrel::test {

long OutOfOrderLocks() { return engine::cos::g_outOfOrder.load(std::memory_order_relaxed); }

}  // namespace kestrel::test
