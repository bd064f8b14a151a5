// Containers: the public classes that can be parents, and the disposal
// list of their implementations, to which their children connect.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <mutex>
#include <thread>

#include "model/framework/Disposable.h"
#include "model/framework/WrappedPtr.h"

namespace kestrel::framework {

// The lock of a list of children: held for a few pointer writes, mostly by
// the one thread of a thread-bound container, so taking it is one atomic
// exchange and giving it back a plain store.
class ChildListLock {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

// The children connected to one container, in the order they connected.
// Each child is its own link (no allocation per child) and is unlinked when
// it is disposed or dies, so a dead child expires by itself. The list is
// counted by its container and by every child in it that does not hold the
// container's implementation (through a share of its users) until it
// leaves: such a child may outlive the container's implementation, and
// unlinks itself from the list all the same. The lock makes the list safe
// for children of the global root, which connect and die on any thread.
class DisposalChildren {
 public:
  // counted: the child counts the list until it leaves.
  void Append(Disposable& child, bool counted);
  void Unlink(Disposable& child) noexcept;
  // Disposes each child still alive, in order, outside the lock (a child's
  // disposal may end a sibling); then disconnects every child. A failure
  // leaves them connected, as they were.
  void DisposeAll();

 private:
  friend void Retain(DisposalChildren* list) noexcept { list->refs_.fetch_add(1, std::memory_order_relaxed); }
  friend void Release(DisposalChildren* list) noexcept {
    if (list->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete list;
  }
  void DisconnectAllLocked() noexcept;

  ChildListLock lock_;
  Disposable* first_ = nullptr;
  Disposable* last_ = nullptr;
  std::atomic<long> refs_{1};
};

class ContainerImpl {
 public:
  ContainerImpl() = default;
  ~ContainerImpl();
  ContainerImpl(const ContainerImpl&) = delete;
  ContainerImpl& operator=(const ContainerImpl&) = delete;

  // Connects a child at the back (the list is made on the first); a child
  // that does not hold this object counts the list.
  void ConnectChild(Disposable& child, bool counted);
  // A copy of parent (a handle of this object) that a child may use
  // without owning it, for as long as it holds this object: one for the
  // children made under the same handle's links, kept until this object
  // dies. Null when the calling thread does not keep the copies, or too
  // many were made; the child then makes its own.
  const Container* BorrowChildrenParent(const Container& parent);

 protected:
  // Disposes every connected child, in the order they connected, then
  // forgets them. Called first thing by OnDispose of a container.
  void DisposeConnectedChildren() {
    if (DisposalChildren* children = children_.load(std::memory_order_acquire)) children->DisposeAll();
  }

 private:
  std::atomic<DisposalChildren*> children_{nullptr};
  // The thread that keeps the copies below, read and added to by it alone
  // without a lock; the first to make a child claims it. Children made on
  // other threads (those of the global root) get copies of their own. A
  // copy is never dropped before this object, as children may still use it
  // (the last one is the one handed out now).
  std::atomic<std::uint64_t> childrenParentThread_{0};
  std::vector<std::unique_ptr<Container>> childrenParents_;
};

class Container {
 public:
  // The container part of a handle that names the implementation its own
  // holder links: no count of its own while it stays in that handle. A
  // copy, or an assignment, makes a weak link of its own.
  struct HeldLink {
    // The holder's link (a boost::shared_ptr of the implementation class).
    const void* holder;
    boost::shared_ptr<ContainerImpl> (*lock)(const void* holder);
    bool (*sameOwner)(const void* holder, const boost::weak_ptr<ContainerImpl>& other);
    Disposable::WeakDisposer disposer;
  };

  Container() = default;
  Container(WrappedWeakPtr<ContainerImpl> link, Disposable::WeakDisposer disposer)
      : link_(std::move(link)), disposer_(std::move(disposer)) {}
  explicit Container(const HeldLink& held)
      : held_(held.holder), heldLock_(held.lock), heldSameOwner_(held.sameOwner), disposer_(held.disposer) {}
  virtual ~Container() = default;
  Container(const Container& other) : link_(other.GetContainerLink()), disposer_(other.disposer_) {}
  Container& operator=(const Container& other) {
    if (this != &other) {
      link_ = other.GetContainerLink();
      disposer_ = other.disposer_;
      held_ = nullptr;
    }
    return *this;
  }
  // A held link moves as a copy, as it names its own handle's holder.
  Container(Container&& other) noexcept
      : link_(other.held_ == nullptr ? std::move(other.link_) : other.GetContainerLink()),
        disposer_(other.disposer_) {}
  Container& operator=(Container&& other) noexcept {
    if (this != &other) {
      link_ = other.held_ == nullptr ? std::move(other.link_) : other.GetContainerLink();
      disposer_ = other.disposer_;
      held_ = nullptr;
    }
    return *this;
  }

  // Whether other names the same object through the same links.
  bool SameLinks(const Container& other) const {
    if (!disposer_.Same(other.disposer_)) return false;
    if (held_ == nullptr && other.held_ == nullptr) return link_.SameLink(other.link_);
    if (held_ != nullptr && other.held_ == nullptr) return other.link_.Unguarded() && heldSameOwner_(held_, other.link_.Weak());
    if (held_ == nullptr) return link_.Unguarded() && other.heldSameOwner_(other.held_, link_.Weak());
    return other.heldSameOwner_(other.held_, boost::weak_ptr<ContainerImpl>(heldLock_(held_)));
  }

  // The manager of objects created under this container.
  virtual boost::shared_ptr<DisposalManager> GetDisposalManager() const { return GetThreadDisposalManager(); }

  WrappedWeakPtr<ContainerImpl> GetContainerLink() const {
    if (held_ == nullptr) return link_;
    return WrappedWeakPtr<ContainerImpl>(boost::weak_ptr<ContainerImpl>(heldLock_(held_)));
  }
  // The object, held; empty when it is gone.
  boost::shared_ptr<ContainerImpl> LockContainerLink() const {
    return held_ == nullptr ? link_.Lock() : heldLock_(held_);
  }
  const Disposable::WeakDisposer& GetWeakDisposer() const { return disposer_; }

 protected:
  void SetContainerLink(WrappedWeakPtr<ContainerImpl> link, Disposable::WeakDisposer disposer) {
    link_ = std::move(link);
    disposer_ = std::move(disposer);
    held_ = nullptr;
  }

 private:
  WrappedWeakPtr<ContainerImpl> link_;
  const void* held_ = nullptr;
  boost::shared_ptr<ContainerImpl> (*heldLock_)(const void*) = nullptr;
  bool (*heldSameOwner_)(const void*, const boost::weak_ptr<ContainerImpl>&) = nullptr;
  Disposable::WeakDisposer disposer_;
};

}  // namespace kestrel::framework
