// Links from public handles to implementation objects. A link holds the
// object and a guard whose Prefix runs before, and whose Suffix runs after,
// every call made through the link's -> operator.
#pragma once

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <stdexcept>
#include <utility>

namespace kestrel::framework {

class Disposable;

inline constexpr char kObjectInvalidMessage[] = "Object is invalid (perhaps it was already disposed)";

template <class T>
class PrefixSuffixBase {
 public:
  virtual void Prefix(const boost::shared_ptr<T>& object) = 0;
  // Runs when the call is complete; must not throw.
  virtual void Suffix(const boost::shared_ptr<T>& object) = 0;
  // Whether Suffix does anything: a call through a guard without one needs
  // no share of the guard for its end.
  virtual bool HasSuffix() const { return true; }

 protected:
  ~PrefixSuffixBase() = default;
};

// The temporary through which one call is made: keeps the object alive for
// the call and runs the guard's Suffix when the call is complete.
template <class T>
class CallProxy {
 public:
  CallProxy(boost::shared_ptr<T> object, boost::shared_ptr<PrefixSuffixBase<T>> guard)
      : object_(std::move(object)), guard_(std::move(guard)) {}
  CallProxy(const CallProxy&) = delete;
  CallProxy& operator=(const CallProxy&) = delete;
  ~CallProxy() {
    if (guard_) guard_->Suffix(object_);
  }
  T* operator->() const { return object_.get(); }

 private:
  boost::shared_ptr<T> object_;
  boost::shared_ptr<PrefixSuffixBase<T>> guard_;
};

template <class Base, class Derived>
class PrefixSuffixAdapter final : public PrefixSuffixBase<Derived> {
 public:
  explicit PrefixSuffixAdapter(boost::shared_ptr<PrefixSuffixBase<Base>> base) : base_(std::move(base)) {}
  void Prefix(const boost::shared_ptr<Derived>& object) override { base_->Prefix(boost::shared_ptr<Base>(object)); }
  void Suffix(const boost::shared_ptr<Derived>& object) override { base_->Suffix(boost::shared_ptr<Base>(object)); }
  bool HasSuffix() const override { return base_->HasSuffix(); }

 private:
  boost::shared_ptr<PrefixSuffixBase<Base>> base_;
};

template <class T>
class WrappedSharedPtr {
 public:
  WrappedSharedPtr() = default;
  WrappedSharedPtr(boost::shared_ptr<T> object, boost::shared_ptr<PrefixSuffixBase<T>> guard)
      : object_(std::move(object)), guard_(std::move(guard)) {}
  // Takes ownership of the object (plain delete); no guard.
  explicit WrappedSharedPtr(T* object) : object_(object) {}
  // The link of a derived implementation class from the link of its base:
  // empty when the object is not a T.
  template <class Base>
  explicit WrappedSharedPtr(const WrappedSharedPtr<Base>& base)
      : object_(boost::dynamic_pointer_cast<T>(base.Get())) {
    if (object_ && base.GetGuard()) guard_ = boost::shared_ptr<PrefixSuffixBase<T>>(new PrefixSuffixAdapter<Base, T>(base.GetGuard()));
  }
  virtual ~WrappedSharedPtr() = default;
  WrappedSharedPtr(const WrappedSharedPtr&) = default;
  WrappedSharedPtr& operator=(const WrappedSharedPtr&) = default;
  // Moves hand the counts on without touching them.
  WrappedSharedPtr(WrappedSharedPtr&&) noexcept = default;
  WrappedSharedPtr& operator=(WrappedSharedPtr&&) noexcept = default;

  void swap(WrappedSharedPtr& other) noexcept {
    object_.swap(other.object_);
    guard_.swap(other.guard_);
  }

  // The same object seen as its Disposable part, without a guard.
  WrappedSharedPtr<Disposable> AsDisposable() const { return WrappedSharedPtr<Disposable>(object_, {}); }

  // Runs the guard's Prefix, then gives the object for one call.
  CallProxy<T> operator->() const {
    if (!object_) throw std::runtime_error(kObjectInvalidMessage);
    if (!guard_) return CallProxy<T>(object_, nullptr);
    guard_->Prefix(object_);
    return CallProxy<T>(object_, guard_->HasSuffix() ? guard_ : nullptr);
  }

  // Runs the guard's Prefix, then f on the object, for a call that only
  // reads it: with a guard that has no Suffix the object is kept for the
  // call by this link's own share, so none is taken.
  template <class F>
  auto Read(F&& f) const {
    if (!object_) throw std::runtime_error(kObjectInvalidMessage);
    if (guard_) {
      if (guard_->HasSuffix()) {
        const CallProxy<T> call = operator->();
        return f(*object_);
      }
      guard_->Prefix(object_);
    }
    return f(*object_);
  }

  // The object without any guard.
  const boost::shared_ptr<T>& Get() const { return object_; }
  const boost::shared_ptr<PrefixSuffixBase<T>>& GetGuard() const { return guard_; }
  explicit operator bool() const { return static_cast<bool>(object_); }

 protected:
  boost::shared_ptr<T> object_;
  boost::shared_ptr<PrefixSuffixBase<T>> guard_;
};

// A link whose guard calls one member function of Disposable (the
// validity check) before each call.
template <class T, class F = void (Disposable::*)()>
class WrappedSharedPtrPrefixOnly : public WrappedSharedPtr<T> {
 public:
  class PrefixOnly final : public PrefixSuffixBase<T> {
   public:
    explicit PrefixOnly(F function) : function_(function) {}
    void Prefix(const boost::shared_ptr<T>& object) override { (static_cast<Disposable&>(*object).*function_)(); }
    void Suffix(const boost::shared_ptr<T>&) override {}
    bool HasSuffix() const override { return false; }

   private:
    F function_;
  };

  WrappedSharedPtrPrefixOnly(boost::shared_ptr<T> object, F function)
      : WrappedSharedPtr<T>(std::move(object), boost::shared_ptr<PrefixSuffixBase<T>>(new PrefixOnly(function))) {}
};

// A link without a guard.
template <class T>
class WrappedSharedPtrNoCalls : public WrappedSharedPtr<T> {
 public:
  WrappedSharedPtrNoCalls() = default;
  explicit WrappedSharedPtrNoCalls(T* object) : WrappedSharedPtr<T>(object) {}
  explicit WrappedSharedPtrNoCalls(boost::shared_ptr<T> object) : WrappedSharedPtr<T>(std::move(object), nullptr) {}
};

template <class T>
class WrappedWeakPtr {
 public:
  WrappedWeakPtr() = default;
  // A weak link to the same object as a shared link, sharing its count.
  template <class U>
  explicit WrappedWeakPtr(const WrappedSharedPtr<U>& link) : object_(link.Get()) {}
  explicit WrappedWeakPtr(boost::weak_ptr<T> object, boost::shared_ptr<PrefixSuffixBase<T>> guard = {})
      : object_(std::move(object)), guard_(std::move(guard)) {}
  virtual ~WrappedWeakPtr() = default;
  WrappedWeakPtr(const WrappedWeakPtr&) = default;
  WrappedWeakPtr& operator=(const WrappedWeakPtr&) = default;
  WrappedWeakPtr(WrappedWeakPtr&&) = default;
  WrappedWeakPtr& operator=(WrappedWeakPtr&&) = default;

  // Whether other links the same object with the same guard.
  bool SameLink(const WrappedWeakPtr& other) const {
    return guard_ == other.guard_ && !object_.owner_before(other.object_) && !other.object_.owner_before(object_);
  }

  // Throws boost::bad_weak_ptr when the object is gone.
  CallProxy<T> operator->() const {
    boost::shared_ptr<T> object(object_);
    if (!guard_) return CallProxy<T>(std::move(object), nullptr);
    guard_->Prefix(object);
    return CallProxy<T>(std::move(object), guard_->HasSuffix() ? guard_ : nullptr);
  }

  boost::shared_ptr<T> Lock() const { return object_.lock(); }
  bool Expired() const { return object_.expired(); }
  const boost::weak_ptr<T>& Weak() const { return object_; }
  bool Unguarded() const { return !guard_; }

 private:
  boost::weak_ptr<T> object_;
  boost::shared_ptr<PrefixSuffixBase<T>> guard_;
};

}  // namespace kestrel::framework
