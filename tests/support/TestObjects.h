// Small public classes built on the disposal framework, standing in for the
// object model's own in tests of the framework and the library.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/framework/HasImplementation.h"
#include "win/System.h"

namespace kestrel::test {

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;
using kestrel::framework::WrappedWeakPtr;

// What the test objects report: disposals in order, and where they died.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> disposed;
  std::vector<std::pair<std::string, win::DWORD>> deleted;
  void Disposed(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    disposed.push_back(name);
  }
  void Deleted(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    deleted.emplace_back(name, win::GetCurrentThreadId());
  }
};
inline Journal* g_journal = nullptr;

class NodeImpl : public ContainerImpl, public Disposable {
 public:
  NodeImpl(const Container& parent, std::string name) : Disposable(parent), name_(std::move(name)) {}
  ~NodeImpl() override { g_journal->Deleted(name_); }
  void OnDispose() override {
    DisposeConnectedChildren();
    ++disposeCount;
    if (failDispose) throw std::runtime_error("cannot let go of " + name_);
    g_journal->Disposed(name_);
  }
  bool Valid() override { return valid; }
  const std::string& Name() const { return name_; }
  // Counts calls that found another call still inside.
  void Exclusive() {
    if (inside.fetch_add(1) != 0) ++overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    inside.fetch_sub(1);
  }

  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};

  int value = 0;
  int disposeCount = 0;
  bool valid = true;
  bool failDispose = false;

 private:
  std::string name_;
};

class Node : public HasImplementation<NodeImpl>, public Container {
 public:
  Node(const Container& parent, std::string name)
      : HasImplementation([&] { return new NodeImpl(parent, std::move(name)); }), Container(ContainerPart()) {}
  // Another handle on an existing implementation.
  explicit Node(const boost::shared_ptr<NodeImpl>& impl) : HasImplementation(impl), Container(ContainerPart()) {}
  int Value() const { return Impl()->value; }
  void SetValue(int v) const { Impl()->value = v; }
  void DisposeChildren() const { GetDisposable().Get()->DisposeChildren(); }
  void Exclusive() const { Impl()->Exclusive(); }
  NodeImpl& Raw() const { return *Impl().Get(); }
};

// A root like the library's: its implementation is a container but not
// a Disposable.
class RootImpl : public ContainerImpl {
 public:
  void DisposeAll() { DisposeConnectedChildren(); }
};

class Root : public Container {
 public:
  Root() : impl_(new RootImpl) { SetContainerLink(WrappedWeakPtr<ContainerImpl>(boost::weak_ptr<ContainerImpl>(impl_)), {}); }
  void DisposeAll() { impl_->DisposeAll(); }

 private:
  boost::shared_ptr<RootImpl> impl_;
};

}  // namespace kestrel::test
