// Disposal: every implementation object gives up its engine resources once,
// on the thread that made it, when its last user goes, its parent is
// disposed, .NET asks, or it finds itself no longer valid.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/weak_ptr.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kestrel::framework {

class Container;
class ContainerImpl;
class Disposable;
class DisposalChildren;

inline constexpr char kForeignThreadMessage[] = "Attempt to operate on an object in a thread other than where it was created";
inline constexpr char kNoLongerValidMessage[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// The queue of work for the objects of one thread.
class DisposalManager {
 public:
  DisposalManager();
  virtual ~DisposalManager();
  DisposalManager(bool anyThread) : DisposalManager() { anyThread_ = anyThread; }
  DisposalManager(const DisposalManager&) = delete;
  DisposalManager& operator=(const DisposalManager&) = delete;

  // Queue a call, or an object to delete, for the owning thread.
  virtual void RequestCall(boost::function<void()> call);
  virtual void RequestDeletion(Disposable* object);
  virtual bool IsCurrentThread() const;
  // Whether this is the process-wide manager that treats every thread as its own.
  virtual bool IsGlobal() const { return false; }

  std::int32_t NewObjectId();

  // Runs the queued calls (when runCalls) and deletes the queued objects;
  // with runCalls false, objects not yet disposed stay queued.
  void ProcessPending(bool runCalls);

  // The owning thread is ending: its queue is carried out now, and work
  // requested afterwards is released at once instead of queued for ever.
  void ThreadEnded();

  std::size_t PendingCallCount();
  std::size_t PendingDeletionCount();

 private:
  // Under the lock, after every change of the queues: lets the frequent
  // look with nothing queued skip the lock.
  void NotePending() { pending_.store(pendingCalls_.size() + pendingDeletions_.size(), std::memory_order_release); }

  std::atomic<std::size_t> pending_{0};
  std::vector<boost::shared_ptr<Disposable>> pendingDeletions_;
  std::deque<boost::function<void()>> pendingCalls_;
  boost::recursive_mutex lock_;
  std::int32_t processing_ = 0;
  std::atomic<std::int32_t> nextObjectId_{0};
  std::uint32_t owningThread_;
  // Unlike a thread id, never reused by a later thread.
  std::uint64_t owningThreadSerial_;
  std::atomic<bool> ended_{false};
  // Whether objects are made under this manager on any thread.
  bool anyThread_ = false;
};

// Treats every thread as its own and never queues.
class GlobalDisposalManager final : public DisposalManager {
 public:
  GlobalDisposalManager() : DisposalManager(true) {}
  void RequestCall(boost::function<void()> call) override;
  void RequestDeletion(Disposable* object) override;
  bool IsCurrentThread() const override { return true; }
  bool IsGlobal() const override { return true; }
};

// The calling thread's manager, made on first use.
boost::shared_ptr<DisposalManager> GetThreadDisposalManager();
// The process-wide manager of objects that belong to no thread.
boost::shared_ptr<DisposalManager> GetGlobalDisposalManager();

class Disposable {
 public:
  // A share of the count of an object's users: its public handles and its
  // undisposed children. When the last share goes the object is disposed
  // on its own thread. The count lives in the object itself, so a share is
  // made without an allocation of its own; copies of a share count as one
  // user more each. A share keeps the object alive, unless it is a
  // handle's, whose link to the object does that.
  class Disposer {
   public:
    Disposer() = default;
    Disposer(const Disposer& other) : object_(other.object_), keep_(other.keep_) {
      if (object_ != nullptr) object_->users_.fetch_add(1, std::memory_order_relaxed);
    }
    Disposer(Disposer&& other) noexcept : object_(other.object_), keep_(std::move(other.keep_)) {
      other.object_ = nullptr;
    }
    Disposer& operator=(const Disposer& other) {
      Disposer copy(other);  // the new user is counted before the old goes
      swap(copy);
      return *this;
    }
    Disposer& operator=(Disposer&& other) noexcept {
      Disposer taken(std::move(other));
      swap(taken);
      return *this;
    }
    ~Disposer() { Release(); }

    explicit operator bool() const { return object_ != nullptr; }
    void reset() noexcept {
      Disposer gone;
      swap(gone);
    }
    void swap(Disposer& other) noexcept {
      std::swap(object_, other.object_);
      keep_.swap(other.keep_);
    }

   private:
    friend class Disposable;
    // Takes over a user the object has already counted.
    Disposer(Disposable* object, boost::shared_ptr<void> keep) noexcept : object_(object), keep_(std::move(keep)) {}
    void Release() noexcept;

    Disposable* object_ = nullptr;
    boost::shared_ptr<void> keep_;
  };

  // Names the users of an object without counting one or keeping the
  // object: it is read only with the object held (a container reads it
  // with its own link to the object locked). Once those users are gone it
  // gives no share, even when the object later gains users anew.
  class WeakDisposer {
   public:
    WeakDisposer() = default;
    bool Same(const WeakDisposer& other) const { return object_ == other.object_ && generation_ == other.generation_; }
    // A share of the users it names, kept alive by keep (a hold on the
    // object); empty when they are gone.
    Disposer Lock(boost::shared_ptr<void> keep) const;
    // The same, taking keep over only when a share is had: the hold then
    // serves the share without a count of its own.
    Disposer LockTaking(boost::shared_ptr<ContainerImpl>& keep) const;

   private:
    friend class Disposable;
    // Counts one user more while the users it names are there.
    bool CountOne() const;
    WeakDisposer(Disposable* object, std::uint32_t generation) : object_(object), generation_(generation) {}

    Disposable* object_ = nullptr;
    std::uint32_t generation_ = 0;
  };

  // The deleter of every shared pointer that owns an implementation object:
  // deletes on the owning thread, or queues the deletion there.
  struct Deleter {
    void operator()(Disposable* object) const;
  };

  explicit Disposable(const Container& parent);
  // An object without a parent, bound to the calling thread.
  explicit Disposable(std::int32_t objectId);
  virtual ~Disposable();
  Disposable(const Disposable&) = delete;
  Disposable& operator=(const Disposable&) = delete;

  // The class's own release of engine resources; run at most once.
  virtual void OnDispose() = 0;
  // Whether the engine object behind this one is still usable.
  virtual bool Valid() { return true; }

  // The object held by its owners' count; throws boost::bad_weak_ptr when
  // it has no owner (yet, or any longer).
  boost::shared_ptr<Disposable> shared_from_this() { return boost::shared_ptr<Disposable>(self_); }
  boost::weak_ptr<Disposable> weak_from_this() const { return self_; }
  // Names the shared pointer that has just taken ownership of this object,
  // unless an earlier owner still holds it. Every owner of an
  // implementation object names itself here (only the implementation's
  // adoption and the disposal queue take ownership): a link set up by hand
  // costs one count, where the shared pointer's own hook took three.
  template <class X>
  void AcceptOwner(const boost::shared_ptr<X>& owner) noexcept {
    if (self_.expired()) self_ = owner;
  }

  // Joins the parent's list of children; called once the object is owned.
  void ConnectParentDisposal();
  void OnParentDisposed();

  // A share of the object's users; the first of a new count when it has
  // none (then earlier weak references stay empty).
  Disposer CreateDisposer();
  // The same for a public handle, whose link keeps the object alive for
  // as long as the share lasts.
  Disposer CreateHandleDisposer();
  // The same for the first handle of an object just made, which no other
  // thread can reach yet.
  Disposer CreateFirstHandleDisposer();
  // A share of the users the object has now; empty when it has none.
  Disposer GetDisposer();
  WeakDisposer GetWeakDisposer();
  // The same when a share of the users is at hand: no look at the count.
  WeakDisposer WeakDisposerOf(const Disposer& share);

  void Dispose();
  // Disposes now on the owning thread, or queues the disposal there.
  void DisposeChildren();
  void RunOnOwningThread(boost::function<void()> call);

  void CheckThread() const;
  // The guard of every call through a public handle.
  void CheckValid();

  bool IsDisposed() const { return disposed_.load(std::memory_order_relaxed); }
  bool IsDisposing() const { return disposing_; }
  const char* GetReason() const { return reason_; }
  std::int32_t GetObjectId() const { return objectId_; }
  const boost::shared_ptr<DisposalManager>& GetOwningManager() const { return manager_; }
  // The copy of the container this object was made under.
  const Container& GetParentContainer() const;

  // Objects under the global root may be called from any thread; their calls
  // and disposal are serialised by this lock. Null for thread-bound objects.
  boost::recursive_mutex* GetCallLock() const { return callLock_.get(); }

 private:
  void DisposeLocked();
  // Leaves the parent's list of children for good.
  void LeaveParentList() noexcept;

  friend class DisposalChildren;

  boost::weak_ptr<Disposable> self_;
  boost::shared_ptr<DisposalManager> manager_;
  std::int32_t objectId_;
  std::atomic<bool> disposed_{false};
  bool disposing_ = false;
  std::atomic<const char*> reason_{"unknown"};
  // The copy of the parent container: borrowed from the parent's
  // implementation while this object holds it (through the share of its
  // users below), else owned here.
  const Container* parent_ = nullptr;
  boost::shared_ptr<Container> ownedParent_;
  // The users: the number of their shares in the low half, in the high
  // half the number of times the count started afresh from none (what
  // tells a weak reference that the users it named are gone).
  std::atomic<std::uint64_t> users_{0};
  Disposer parentDisposer_;
  // The parent's implementation, from construction until this object joins
  // its list of children: held here, or by the share of the parent's users
  // above when there is one.
  boost::shared_ptr<ContainerImpl> connectTo_;
  ContainerImpl* connectToHeld_ = nullptr;
  std::unique_ptr<boost::recursive_mutex> callLock_;
  // This object as a link of its parent's list of children: the list is
  // set once, when the object connects; the links and the flag are read
  // and written only under the list's lock.
  DisposalChildren* parentChildren_ = nullptr;
  Disposable* previousChild_ = nullptr;
  Disposable* nextChild_ = nullptr;
  bool linked_ = false;
  // Whether this object counts its parent's list (set once, when it joins).
  bool countsParentList_ = false;
};

// Writes a failure that a destructor or queued work cannot pass on.
void LogDisposalFailure(const char* what);

}  // namespace kestrel::framework
