// Containers: the public classes that can be parents, and the disposal
// signal of their implementations, to which their children connect.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>

#include "model/framework/Disposable.h"
#include "model/framework/WrappedPtr.h"

namespace kestrel::framework {

class ContainerImpl {
 public:
  boost::signals2::signal<void()> disposalSignal;

 protected:
  // Disposes every connected child, in the order they connected, then
  // forgets them. Called first thing by OnDispose of a container.
  void DisposeConnectedChildren() {
    disposalSignal();
    disposalSignal.disconnect_all_slots();
  }
};

class Container {
 public:
  Container() = default;
  Container(WrappedWeakPtr<ContainerImpl> link, boost::weak_ptr<Disposable::Disposer> disposer)
      : link_(std::move(link)), disposer_(std::move(disposer)) {}
  virtual ~Container() = default;
  Container(const Container&) = default;
  Container& operator=(const Container&) = default;

  // The manager of objects created under this container.
  virtual boost::shared_ptr<DisposalManager> GetDisposalManager() const { return GetThreadDisposalManager(); }

  const WrappedWeakPtr<ContainerImpl>& GetContainerLink() const { return link_; }
  const boost::weak_ptr<Disposable::Disposer>& GetWeakDisposer() const { return disposer_; }

 protected:
  void SetContainerLink(WrappedWeakPtr<ContainerImpl> link, boost::weak_ptr<Disposable::Disposer> disposer) {
    link_ = std::move(link);
    disposer_ = std::move(disposer);
  }

 private:
  WrappedWeakPtr<ContainerImpl> link_;
  boost::weak_ptr<Disposable::Disposer> disposer_;
};

}  // namespace kestrel::framework
