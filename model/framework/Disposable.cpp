#include "model/framework/Disposable.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/tss.hpp>
#include <mutex>
#include <stdexcept>

#include "model/framework/Container.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Log.h"
#include "model/framework/Strings.h"
#include "win/System.h"

namespace kestrel::framework {

void LogDisposalFailure(const char* what) {
  try {
    GetFrameworkLog().Write(kLogError, u"Disposal failed: " + ToWideString(what));
  } catch (...) {
    // Nothing further can be done from a destructor.
  }
}

namespace {

// Runs a call that must not let an exception escape (destructors, queued
// work); a failure is logged instead.
template <class Call>
void RunLogged(Call&& call) noexcept {
  try {
    call();
  } catch (const std::exception& e) {
    LogDisposalFailure(e.what());
  } catch (...) {
    LogDisposalFailure("unknown exception");
  }
}

}  // namespace

// ---- DisposalManager ----

namespace {

constinit std::atomic<std::uint64_t> nextThreadSerial{1};
// Zero until the thread first asks: a plain thread-local, read without a
// guard of its initialisation.
constinit thread_local std::uint64_t t_threadSerial = 0;

std::uint64_t CurrentThreadSerial() {
  if (t_threadSerial == 0) t_threadSerial = nextThreadSerial.fetch_add(1, std::memory_order_relaxed);
  return t_threadSerial;
}

}  // namespace

DisposalManager::DisposalManager()
    : owningThread_(win::GetCurrentThreadId()), owningThreadSerial_(CurrentThreadSerial()) {}

DisposalManager::~DisposalManager() = default;

// Whether the thread has ended is decided under the lock, as ThreadEnded
// marks it under the lock: work is either queued before the thread's last
// look at its queues or refused after it, never left behind.
void DisposalManager::RequestCall(boost::function<void()> call) {
  {
    std::lock_guard<boost::recursive_mutex> lock(lock_);
    if (!ended_.load()) {
      pendingCalls_.push_back(std::move(call));
      NotePending();
      return;
    }
  }
  // Nobody will ever run work on the ended thread: release it now.
  LogDisposalFailure("work queued for a thread that has ended was released");
}

void DisposalManager::RequestDeletion(Disposable* object) {
  boost::shared_ptr<Disposable> owned(object);
  // The queue is the owner now: a parent disposed meanwhile still reaches
  // the object through its list.
  owned->AcceptOwner(owned);
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  if (!ended_.load()) {
    pendingDeletions_.push_back(std::move(owned));
    NotePending();
  }
  // Otherwise it is deleted here and now (after the lock), as the owner is gone.
}

bool DisposalManager::IsCurrentThread() const { return CurrentThreadSerial() == owningThreadSerial_; }

std::int32_t DisposalManager::NewObjectId() {
  // A thread's own objects are made on that thread alone: no exchange needed.
  if (!anyThread_) {
    const std::int32_t id = nextObjectId_.load(std::memory_order_relaxed);
    nextObjectId_.store(id + 1, std::memory_order_relaxed);
    return id;
  }
  return nextObjectId_.fetch_add(1, std::memory_order_relaxed);
}

void DisposalManager::ProcessPending(bool runCalls) {
  // Work queued by another thread just after this look is found by the
  // next one, as it would be had it come just after the lock was released.
  if (pending_.load(std::memory_order_acquire) == 0) return;
  if (runCalls) {
    std::lock_guard<boost::recursive_mutex> lock(lock_);
    while (!pendingCalls_.empty()) {
      boost::function<void()> call = pendingCalls_.front();
      pendingCalls_.pop_front();
      NotePending();
      RunLogged([&] { call(); });
    }
  }
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  if (pendingDeletions_.empty() || processing_ != 0) return;
  processing_ = 1;
  struct Done {
    std::int32_t& count;
    ~Done() { --count; }
  } done{processing_};
  std::vector<boost::shared_ptr<Disposable>> released;
  if (!runCalls) {
    for (const auto& object : pendingDeletions_) {
      if (!object->IsDisposed()) released.push_back(object);
    }
  }
  released.swap(pendingDeletions_);
  NotePending();
  released.clear();  // deletes what only the queue held
}

void DisposalManager::ThreadEnded() {
  // The thread is still running its clean-up: it stays the owner, but no
  // other thread may queue work for it from now on.
  {
    std::lock_guard<boost::recursive_mutex> lock(lock_);
    ended_.store(true);
  }
  ProcessPending(true);
  // Whatever is still queued now would wait for ever.
  std::vector<boost::shared_ptr<Disposable>> deletions;
  std::deque<boost::function<void()>> calls;
  {
    std::lock_guard<boost::recursive_mutex> lock(lock_);
    deletions.swap(pendingDeletions_);
    calls.swap(pendingCalls_);
    NotePending();
  }
}

std::size_t DisposalManager::PendingCallCount() {
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  return pendingCalls_.size();
}

std::size_t DisposalManager::PendingDeletionCount() {
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  return pendingDeletions_.size();
}

void GlobalDisposalManager::RequestCall(boost::function<void()>) { throw InternalError("RequestCall on a Global"); }

void GlobalDisposalManager::RequestDeletion(Disposable* object) {
  delete object;  // this manager takes ownership even when it refuses
  throw InternalError("RequestDeletion on a Global");
}

namespace {

// The calling thread's entry of the slot below, found without the slot's
// look-up (every implementation object asks for it when it is made). A
// plain pointer, so it stays readable through the thread's clean-up.
thread_local boost::shared_ptr<DisposalManager>* t_manager = nullptr;

void EndThreadManager(boost::shared_ptr<DisposalManager>* slot) {
  if (slot == nullptr) return;
  RunLogged([&] { (*slot)->ThreadEnded(); });
  if (t_manager == slot) t_manager = nullptr;
  delete slot;
}

}  // namespace

boost::shared_ptr<DisposalManager> GetThreadDisposalManager() {
  if (t_manager != nullptr) return *t_manager;
  // Never destroyed: at process exit the queues of the main thread are left
  // to the operating system, not run after the engine's statics are gone.
  static auto* slot = new boost::thread_specific_ptr<boost::shared_ptr<DisposalManager>>(&EndThreadManager);
  if (slot->get() == nullptr) slot->reset(new boost::shared_ptr<DisposalManager>(new DisposalManager));
  t_manager = slot->get();
  return **slot;
}

boost::shared_ptr<DisposalManager> GetGlobalDisposalManager() {
  // A static the compiler guards (ThreadSanitizer follows it); never
  // destroyed, as above.
  static auto* manager = new boost::shared_ptr<DisposalManager>(new GlobalDisposalManager);
  return *manager;
}

// ---- Disposable ----

namespace {

// The low half of an object's count of users; the high half counts how
// often the count started afresh.
constexpr std::uint64_t kUserCountMask = 0xffffffffu;

}  // namespace

void Disposable::Disposer::Release() noexcept {
  if (object_ == nullptr) return;
  Disposable* object = object_;
  object_ = nullptr;
  // Held until the disposal has run, when this share is the one that keeps
  // the object.
  const boost::shared_ptr<void> keep = std::move(keep_);
  const std::uint64_t before = object->users_.fetch_sub(1, std::memory_order_acq_rel);
  if ((before & kUserCountMask) != 1) return;
  // The last user is gone.
  if (!object->IsDisposed()) object->reason_.store("reference count (Disposer) went to zero", std::memory_order_relaxed);
  // On the owning thread the disposal is run here, without building a call.
  if (object->manager_->IsCurrentThread()) {
    RunLogged([&] { object->Dispose(); });
    return;
  }
  RunLogged([&] { object->RunOnOwningThread(boost::bind(&Disposable::Dispose, object->shared_from_this())); });
}

bool Disposable::WeakDisposer::CountOne() const {
  if (object_ == nullptr) return false;
  std::uint64_t users = object_->users_.load(std::memory_order_relaxed);
  for (;;) {
    if ((users & kUserCountMask) == 0 || static_cast<std::uint32_t>(users >> 32) != generation_) return false;
    if (object_->users_.compare_exchange_weak(users, users + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
      return true;
    }
  }
}

Disposable::Disposer Disposable::WeakDisposer::Lock(boost::shared_ptr<void> keep) const {
  if (!keep || !CountOne()) return Disposer();
  return Disposer(object_, std::move(keep));
}

Disposable::Disposer Disposable::WeakDisposer::LockTaking(boost::shared_ptr<ContainerImpl>& keep) const {
  if (!keep || !CountOne()) return Disposer();
  return Disposer(object_, std::move(keep));
}

void Disposable::Deleter::operator()(Disposable* object) const {
  // On the owning thread the manager is used only before the object (which
  // holds it) is deleted: no share of it is needed.
  DisposalManager& owner = *object->manager_;
  if (owner.IsCurrentThread()) {
    owner.ProcessPending(false);
    delete object;
    return;
  }
  // The queue may delete the object at once: the manager is held meanwhile.
  const boost::shared_ptr<DisposalManager> manager = object->manager_;
  RunLogged([&] { manager->RequestDeletion(object); });
}

Disposable::Disposable(const Container& parent)
    : manager_(parent.GetDisposalManager()),
      objectId_(manager_->NewObjectId()),
      connectTo_(parent.LockContainerLink()) {
  // The parent's implementation, held here, keeps it alive for the share
  // of its users taken below, and is what the object joins once owned.
  connectToHeld_ = connectTo_.get();
  parentDisposer_ = parent.GetWeakDisposer().LockTaking(connectTo_);
  // Held through that share, the parent keeps the copy this object uses.
  if (parentDisposer_ && connectToHeld_ != nullptr) parent_ = connectToHeld_->BorrowChildrenParent(parent);
  if (parent_ == nullptr) {
    ownedParent_ = boost::make_shared<Container>(parent);
    parent_ = ownedParent_.get();
  }
  if (manager_->IsGlobal()) callLock_ = std::make_unique<boost::recursive_mutex>();
  manager_->ProcessPending(true);
}

Disposable::Disposable(std::int32_t objectId) : manager_(GetThreadDisposalManager()), objectId_(objectId) {
  manager_->ProcessPending(true);
}

Disposable::~Disposable() {
  // A child not yet disposed still holds its parent when it has a share of
  // its users, and with it the list; else it counts the list.
  LeaveParentList();
  if (manager_) RunLogged([&] { manager_->ProcessPending(false); });
}

const Container& Disposable::GetParentContainer() const {
  if (parent_ == nullptr) throw std::runtime_error(kObjectInvalidMessage);
  return *parent_;
}

void Disposable::ConnectParentDisposal() {
  ContainerImpl* const held = connectToHeld_;
  connectToHeld_ = nullptr;
  boost::shared_ptr<ContainerImpl> parent = std::move(connectTo_);
  // A share of the parent's users holds the parent (the one taken at
  // construction, from this very link) until this object is disposed, and
  // it leaves the list first: no count of the list is needed.
  const bool holdsParent = static_cast<bool>(parentDisposer_);
  if (!parent && held != nullptr && holdsParent) {
    held->ConnectChild(*this, false);
    return;
  }
  if (!parent && parent_) parent = parent_->LockContainerLink();
  if (!parent) throw boost::bad_weak_ptr();
  parent->ConnectChild(*this, !holdsParent);
}

// ---- the lists of children ----

void DisposalChildren::Append(Disposable& child, bool counted) {
  if (counted) Retain(this);
  std::lock_guard<ChildListLock> lock(lock_);
  child.parentChildren_ = this;
  child.countsParentList_ = counted;
  child.previousChild_ = last_;
  child.nextChild_ = nullptr;
  child.linked_ = true;
  if (last_ != nullptr) {
    last_->nextChild_ = &child;
  } else {
    first_ = &child;
  }
  last_ = &child;
}

void DisposalChildren::Unlink(Disposable& child) noexcept {
  std::lock_guard<ChildListLock> lock(lock_);
  if (!child.linked_) return;
  (child.previousChild_ != nullptr ? child.previousChild_->nextChild_ : first_) = child.nextChild_;
  (child.nextChild_ != nullptr ? child.nextChild_->previousChild_ : last_) = child.previousChild_;
  child.previousChild_ = child.nextChild_ = nullptr;
  child.linked_ = false;
}

void DisposalChildren::DisconnectAllLocked() noexcept {
  for (Disposable* child = first_; child != nullptr;) {
    Disposable* next = child->nextChild_;
    child->previousChild_ = child->nextChild_ = nullptr;
    child->linked_ = false;
    child = next;
  }
  first_ = last_ = nullptr;
}

void DisposalChildren::DisposeAll() {
  // The children connected now; one that connects while they are disposed
  // is not disposed, only disconnected. Each is held only while it is
  // disposed, so one that dies meanwhile is passed over.
  std::vector<boost::weak_ptr<Disposable>> children;
  {
    std::lock_guard<ChildListLock> lock(lock_);
    if (first_ == nullptr) return;
    for (Disposable* child = first_; child != nullptr; child = child->nextChild_) {
      children.push_back(child->weak_from_this());
    }
  }
  for (const boost::weak_ptr<Disposable>& weak : children) {
    if (boost::shared_ptr<Disposable> child = weak.lock()) child->OnParentDisposed();
  }
  std::lock_guard<ChildListLock> lock(lock_);
  DisconnectAllLocked();
}

ContainerImpl::~ContainerImpl() {
  if (DisposalChildren* children = children_.load(std::memory_order_acquire)) Release(children);
}

void ContainerImpl::ConnectChild(Disposable& child, bool counted) {
  DisposalChildren* children = children_.load(std::memory_order_acquire);
  if (children == nullptr) {
    // Children of the global root may connect from two threads at once.
    auto* made = new DisposalChildren;
    if (children_.compare_exchange_strong(children, made, std::memory_order_acq_rel)) {
      children = made;
    } else {
      Release(made);
    }
  }
  children->Append(child, counted);
}

const Container* ContainerImpl::BorrowChildrenParent(const Container& parent) {
  const std::uint64_t self = CurrentThreadSerial();
  std::uint64_t keeper = childrenParentThread_.load(std::memory_order_relaxed);
  if (keeper == 0 && childrenParentThread_.compare_exchange_strong(keeper, self, std::memory_order_relaxed)) {
    keeper = self;
  }
  if (keeper != self) return nullptr;
  // A plain copy, as every child keeps: what a child asks of its parent
  // container is its links. Handles of one object share their links while
  // it has users, so a few copies serve an object's whole life; past that
  // bound the children own theirs rather than letting the list grow.
  constexpr std::size_t kMostCopies = 8;
  if (childrenParents_.empty() || !childrenParents_.back()->SameLinks(parent)) {
    if (childrenParents_.size() == kMostCopies) return nullptr;
    childrenParents_.push_back(std::make_unique<Container>(parent));
  }
  return childrenParents_.back().get();
}

void Disposable::OnParentDisposed() {
  reason_.store("parent disposed", std::memory_order_relaxed);
  Dispose();
}

namespace {

// Counts one user more; from none, a new count, so that weak references to
// the users before stay empty.
void AddFirstOrNextUser(std::atomic<std::uint64_t>& users) {
  std::uint64_t now = users.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t next = (now & kUserCountMask) == 0 ? ((now >> 32) + 1) << 32 | 1 : now + 1;
    if (users.compare_exchange_weak(now, next, std::memory_order_acq_rel, std::memory_order_relaxed)) return;
  }
}

}  // namespace

Disposable::Disposer Disposable::CreateDisposer() {
  boost::shared_ptr<Disposable> self = shared_from_this();
  AddFirstOrNextUser(users_);
  return Disposer(this, std::move(self));
}

Disposable::Disposer Disposable::CreateHandleDisposer() {
  AddFirstOrNextUser(users_);
  return Disposer(this, nullptr);
}

Disposable::Disposer Disposable::CreateFirstHandleDisposer() {
  // With no users, no other thread changes the count: a share from a weak
  // reference needs users there, and a first share needs the object, which
  // only this thread has yet.
  const std::uint64_t now = users_.load(std::memory_order_relaxed);
  if ((now & kUserCountMask) != 0) return CreateHandleDisposer();
  users_.store(((now >> 32) + 1) << 32 | 1, std::memory_order_relaxed);
  return Disposer(this, nullptr);
}

Disposable::Disposer Disposable::GetDisposer() {
  std::uint64_t users = users_.load(std::memory_order_relaxed);
  for (;;) {
    if ((users & kUserCountMask) == 0) return Disposer();
    if (users_.compare_exchange_weak(users, users + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) break;
  }
  return Disposer(this, shared_from_this());
}

Disposable::WeakDisposer Disposable::GetWeakDisposer() {
  const std::uint64_t users = users_.load(std::memory_order_acquire);
  if ((users & kUserCountMask) == 0) return WeakDisposer();
  return WeakDisposer(this, static_cast<std::uint32_t>(users >> 32));
}

Disposable::WeakDisposer Disposable::WeakDisposerOf(const Disposer& share) {
  // While the share lives the count cannot start afresh.
  if (share.object_ != this) return GetWeakDisposer();
  return WeakDisposer(this, static_cast<std::uint32_t>(users_.load(std::memory_order_relaxed) >> 32));
}

void Disposable::Dispose() {
  if (callLock_) {
    std::lock_guard<boost::recursive_mutex> lock(*callLock_);
    DisposeLocked();
  } else {
    DisposeLocked();
  }
}

void Disposable::DisposeLocked() {
  if (disposed_.load(std::memory_order_acquire) || disposing_) return;
  disposing_ = true;
  try {
    OnDispose();
  } catch (...) {
    disposing_ = false;
    throw;
  }
  disposed_.store(true, std::memory_order_release);
  disposing_ = false;
  // While the share below still holds the parent, and with it the list.
  LeaveParentList();
  parentDisposer_.reset();
  // A borrowed copy may go with the parent now; nothing asks for it once
  // this object is disposed.
  if (!ownedParent_) parent_ = nullptr;
  manager_->ProcessPending(false);
}

void Disposable::LeaveParentList() noexcept {
  DisposalChildren* const list = parentChildren_;
  if (list == nullptr) return;
  parentChildren_ = nullptr;
  list->Unlink(*this);
  if (countsParentList_) Release(list);
}

void Disposable::DisposeChildren() {
  if (manager_->IsCurrentThread()) {
    manager_->ProcessPending(false);
    Dispose();
  } else {
    RunOnOwningThread(boost::bind(&Disposable::Dispose, shared_from_this()));
  }
}

void Disposable::RunOnOwningThread(boost::function<void()> call) {
  if (manager_->IsCurrentThread()) {
    call();
  } else {
    manager_->RequestCall(call);
  }
}

void Disposable::CheckThread() const {
  if (!manager_) throw std::runtime_error(kObjectInvalidMessage);
  if (!manager_->IsCurrentThread()) throw std::runtime_error(kForeignThreadMessage);
}

void Disposable::CheckValid() {
  CheckThread();
  if (!IsDisposed() && !Valid()) {
    reason_.store("object Valid() returned false", std::memory_order_relaxed);
    Dispose();
  }
  if (IsDisposed()) throw std::runtime_error(kNoLongerValidMessage);
}

}  // namespace kestrel::framework
