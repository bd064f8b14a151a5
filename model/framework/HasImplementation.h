// The holders through which a public class owns its implementation, and the
// building of an implementation object under its parent.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/tss.hpp>
#include <type_traits>

#include "model/framework/Container.h"
#include "model/framework/Disposable.h"
#include "model/framework/WrappedPtr.h"

namespace kestrel::framework {

// The guard of objects under the global root, which any thread may call:
// the validity check under the object's call lock, held until the call ends.
template <class T>
class SerializedCheckValid final : public PrefixSuffixBase<T> {
 public:
  void Prefix(const boost::shared_ptr<T>& object) override {
    Disposable& d = *object;
    d.GetCallLock()->lock();
    try {
      d.CheckValid();
    } catch (...) {
      d.GetCallLock()->unlock();
      throw;
    }
  }
  void Suffix(const boost::shared_ptr<T>& object) override {
    static_cast<Disposable&>(*object).GetCallLock()->unlock();
  }
};

// Takes a new implementation object, made on the heap under its parent:
// owns it with the disposal deleter and joins it to its parent's disposal.
template <class T>
boost::shared_ptr<T> AdoptImplementation(T* object) {
  boost::shared_ptr<T> owned(object, Disposable::Deleter());
  owned->AcceptOwner(owned);
  owned->ConnectParentDisposal();
  return owned;
}

template <class T>
class HasImplementation {
 public:
  // Builds a new implementation object: make() returns it on the heap,
  // already constructed under its parent.
  template <class Make, class = std::enable_if_t<std::is_invocable_v<Make&>>>
  explicit HasImplementation(Make&& make) : impl_(GuardedLink(AdoptImplementation<T>(make()))) {
    disposer_ = impl_.Get()->CreateFirstHandleDisposer();
  }

  // A handle on an object with the share of its Disposer that it counts on.
  HasImplementation(const boost::shared_ptr<T>& object, Disposable::Disposer disposer)
      : impl_(GuardedLink(object)), disposer_(std::move(disposer)) {}

  // Another handle on an existing object; it counts on the object's live
  // Disposer, or on a new one when the object has none.
  explicit HasImplementation(const boost::shared_ptr<T>& object)
      : impl_(GuardedLink(object)), disposer_(object->GetDisposer()) {
    if (!disposer_) disposer_ = object->CreateHandleDisposer();
  }
  HasImplementation(const HasImplementation&) = default;
  // A handle's share of the users relies on its link to keep the object:
  // the share goes first, as in destruction (members in reverse order).
  HasImplementation& operator=(const HasImplementation& other) {
    HasImplementation copy(other);
    impl_.swap(copy.impl_);
    disposer_.swap(copy.disposer_);
    return *this;
  }

  // The guarded link: every call through it checks the object first.
  const WrappedSharedPtr<T>& Impl() const { return impl_; }
  // The object without a guard, for DisposeChildren; made on each call, as
  // few callers need it and every handle would otherwise count it twice.
  WrappedSharedPtr<Disposable> GetDisposable() const { return impl_.AsDisposable(); }

 protected:
  // The Container part of a container class built on this holder.
  Container ContainerPart() const {
    return Container(WrappedWeakPtr<ContainerImpl>(impl_), WeakDisposerOfHandle());
  }
  // The same as the base of the handle itself, naming the implementation
  // through this holder's link: for classes whose handles are made by the
  // hundred thousand. Only the Container base of this very object may be
  // built from it.
  Container::HeldLink HeldContainerPart() const {
    return Container::HeldLink{&impl_.Get(), &LockHeld, &SameOwnerAsHeld, WeakDisposerOfHandle()};
  }

 private:
  Disposable::WeakDisposer WeakDisposerOfHandle() const {
    return disposer_ ? impl_.Get()->WeakDisposerOf(disposer_) : impl_.Get()->GetWeakDisposer();
  }
  static boost::shared_ptr<ContainerImpl> LockHeld(const void* holder) {
    return *static_cast<const boost::shared_ptr<T>*>(holder);
  }
  static bool SameOwnerAsHeld(const void* holder, const boost::weak_ptr<ContainerImpl>& other) {
    const boost::shared_ptr<T>& held = *static_cast<const boost::shared_ptr<T>*>(holder);
    return !held.owner_before(other) && !other.owner_before(held);
  }
  static WrappedSharedPtr<T> GuardedLink(boost::shared_ptr<T> object) {
    if (object->GetCallLock() != nullptr) {
      return WrappedSharedPtr<T>(std::move(object), boost::shared_ptr<PrefixSuffixBase<T>>(new SerializedCheckValid<T>));
    }
    return WrappedSharedPtr<T>(std::move(object), CheckValidGuard());
  }
  // The validity check holds no state of its own: one guard serves every
  // link of the class. Never destroyed, as links may outlive static
  // destruction; so the links name it without a count (an aliasing
  // pointer with no owner), and copying one touches no counter shared by
  // every thread.
  static const boost::shared_ptr<PrefixSuffixBase<T>>& CheckValidGuard() {
    static const auto* guard = new boost::shared_ptr<PrefixSuffixBase<T>>(
        boost::shared_ptr<void>(), new typename WrappedSharedPtrPrefixOnly<T>::PrefixOnly(&Disposable::CheckValid));
    return *guard;
  }

  WrappedSharedPtr<T> impl_;
  Disposable::Disposer disposer_;
};

// The holder of a class whose implementation is one per thread.
template <class T>
class HasPerThreadImplementation {
 public:
  // The calling thread's implementation link; null when it has none.
  static WrappedSharedPtr<T>* ThreadLink() { return t_link; }
  static void SetThreadImplementation(boost::shared_ptr<T> object) {
    Slot().reset(new WrappedSharedPtr<T>(WrappedSharedPtrNoCalls<T>(std::move(object))));
    t_link = Slot().get();
  }

 private:
  // The slot owns the link and releases it when the thread ends; the plain
  // pointer beside it makes the frequent lookup cheap.
  static void Release(WrappedSharedPtr<T>* link) {
    t_link = nullptr;
    delete link;
  }
  // Never destroyed: destroying it at process exit would tear down the main
  // thread's implementation (its documents, through the engine) after the
  // engine's and qpdf's own statics are gone. What is left then is left to
  // the operating system; threads that end still release theirs.
  static boost::thread_specific_ptr<WrappedSharedPtr<T>>& Slot() {
    static auto* slot = new boost::thread_specific_ptr<WrappedSharedPtr<T>>(&Release);
    return *slot;
  }
  static inline thread_local WrappedSharedPtr<T>* t_link = nullptr;
};

// The holder of a class whose implementation is one per process.
template <class T>
class HasGlobalImplementation {
 public:
  const WrappedSharedPtr<T>& Impl() const { return impl_; }

 protected:
  WrappedSharedPtr<T> impl_;
};

}  // namespace kestrel::framework
