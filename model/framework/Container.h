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
  Container() = default;
  Container(WrappedWeakPtr<ContainerImpl> link, Disposable::WeakDisposer disposer)
      : link_(std::move(link)), disposer_(std::move(disposer)) {}
  virtual ~Container() = default;
  Container(const Container&) = default;
  Container& operator=(const Container&) = default;
  Container(Container&&) = default;
  Container& operator=(Container&&) = default;

  // Whether other names the same object through the same links.
  bool SameLinks(const Container& other) const {
    return link_.SameLink(other.link_) && disposer_.Same(other.disposer_);
  }

  // The manager of objects created under this container.
  virtual boost::shared_ptr<DisposalManager> GetDisposalManager() const { return GetThreadDisposalManager(); }

  const WrappedWeakPtr<ContainerImpl>& GetContainerLink() const { return link_; }
  const Disposable::WeakDisposer& GetWeakDisposer() const { return disposer_; }

 protected:
  void SetContainerLink(WrappedWeakPtr<ContainerImpl> link, Disposable::WeakDisposer disposer) {
    link_ = std::move(link);
    disposer_ = std::move(disposer);
  }

 private:
  WrappedWeakPtr<ContainerImpl> link_;
  Disposable::WeakDisposer disposer_;
};

}  // namespace kestrel::framework
