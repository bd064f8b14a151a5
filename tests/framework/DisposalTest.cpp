#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/framework/Exceptions.h"
#include "model/framework/Global.h"
#include "model/framework/HasImplementation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestObjects.h"
#include "win/System.h"

namespace {

using namespace kestrel::framework;
using kestrel::test::Journal;
using kestrel::test::Node;
using kestrel::test::NodeImpl;
using kestrel::test::Root;

class Disposal : public ::testing::Test {
 protected:
  void SetUp() override { kestrel::test::g_journal = &journal; }
  void TearDown() override { GetThreadDisposalManager()->ProcessPending(true); }

  void ExpectThrows(const std::function<void()>& call, const char* message) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }

  Journal journal;
  Root root;
};

TEST_F(Disposal, CallsOnADisposedObjectAreRefused) {
  Node node(root, "n");
  node.SetValue(3);
  EXPECT_EQ(node.Value(), 3);
  node.DisposeChildren();
  EXPECT_TRUE(node.Raw().IsDisposed());
  ExpectThrows([&] { node.Value(); }, kNoLongerValidMessage);
  node.DisposeChildren();  // no further effect
  EXPECT_EQ(node.Raw().disposeCount, 1);
}

TEST_F(Disposal, InvalidObjectIsDisposedByTheCallThatFindsIt) {
  Node node(root, "n");
  node.Raw().valid = false;
  ExpectThrows([&] { node.Value(); }, kNoLongerValidMessage);
  EXPECT_EQ(node.Raw().disposeCount, 1);
  EXPECT_STREQ(node.Raw().GetReason(), "object Valid() returned false");
  ExpectThrows([&] { node.Value(); }, kNoLongerValidMessage);
  EXPECT_EQ(node.Raw().disposeCount, 1);
}

TEST_F(Disposal, ForeignThreadCallsAreRefusedButCopiesAreFine) {
  auto node = std::make_unique<Node>(root, "n");
  Node disposed(root, "d");
  disposed.DisposeChildren();
  std::thread([&] {
    ExpectThrows([&] { node->Value(); }, kForeignThreadMessage);
    ExpectThrows([&] { disposed.Value(); }, kForeignThreadMessage);  // thread first
    Node copy(*node);
    copy = *node;
  }).join();
  EXPECT_EQ(node->Value(), 0);
  EXPECT_FALSE(node->Raw().IsDisposed());
}

TEST_F(Disposal, ParentDisposesItsSubtreeDepthFirstInCreationOrder) {
  Node a(root, "a");
  Node a1(a, "a1");
  Node a2(a, "a2");
  Node a2x(a2, "a2x");
  Node b(root, "b");
  a.DisposeChildren();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"a1", "a2x", "a2", "a"}));
  EXPECT_STREQ(a2x.Raw().GetReason(), "parent disposed");
  ExpectThrows([&] { a2x.Value(); }, kNoLongerValidMessage);
  EXPECT_EQ(b.Value(), 0);

  root.DisposeAll();
  EXPECT_EQ(journal.disposed.back(), "b");
}

TEST_F(Disposal, ParentLivesWhileAChildIsUndisposed) {
  auto parent = std::make_unique<Node>(root, "parent");
  auto child = std::make_unique<Node>(*parent, "child");
  parent.reset();  // its last handle
  EXPECT_TRUE(journal.disposed.empty());
  child.reset();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"child", "parent"}));
  EXPECT_EQ(journal.deleted.size(), 2u);
}

TEST_F(Disposal, ChildrenThatDieOrOutliveTheirParentLeaveItsListSound) {
  auto parent = std::make_unique<Node>(root, "parent");
  auto first = std::make_unique<Node>(*parent, "first");
  auto gone = std::make_unique<Node>(*parent, "gone");
  auto last = std::make_unique<Node>(*parent, "last");
  gone.reset();  // disposed and deleted: it leaves the parent's list
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"gone"}));
  parent->DisposeChildren();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"gone", "first", "last", "parent"}));
  // The parent's implementation goes before its children's: they still
  // unlink themselves from its list when they die.
  parent.reset();
  EXPECT_EQ(journal.deleted.size(), 2u);
  first.reset();
  last.reset();
  EXPECT_EQ(journal.deleted.size(), 4u);
  Node again(root, "again");
  root.DisposeAll();
  EXPECT_EQ(journal.disposed.back(), "again");
}

// A child's copy of its parent container names the parent through the
// links of the handle it was made under, in every count of the parent's
// users, and serves the child for as long as it lives, also once the
// parent's handles are gone (siblings are made under it) and after many
// counts of users, when the parent stops keeping copies for its children.
TEST_F(Disposal, AChildsParentContainerNamesTheHandleItWasMadeUnder) {
  auto parent = std::make_unique<Node>(root, "parent");
  const boost::shared_ptr<NodeImpl> keep = parent->Impl().Get();
  auto child = std::make_unique<Node>(*parent, "child");
  EXPECT_TRUE(child->Raw().GetParentContainer().SameLinks(*parent));
  const Container made(*parent);
  parent.reset();
  {
    Node sibling(child->Raw().GetParentContainer(), "sibling");
    EXPECT_TRUE(sibling.Raw().GetParentContainer().SameLinks(made));
  }
  child.reset();  // the parent's last user: disposed
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"sibling", "child", "parent"}));

  for (int count = 0; count < 12; ++count) {
    Node handle(keep);  // a new count of users each time
    EXPECT_FALSE(made.SameLinks(handle));
    auto fresh = std::make_unique<Node>(handle, "c" + std::to_string(count));
    const Container& under = fresh->Raw().GetParentContainer();
    EXPECT_TRUE(under.SameLinks(handle)) << count;
    Node sibling(under, "s" + std::to_string(count));
    EXPECT_TRUE(sibling.Raw().GetParentContainer().SameLinks(handle)) << count;
    fresh.reset();
    EXPECT_EQ(journal.disposed.back(), "c" + std::to_string(count));
  }
  EXPECT_EQ(journal.disposed.size(), 3u + 2 * 12);
}

// A handle whose container part names its implementation through the
// handle's own link.
class HeldNode : public HasImplementation<NodeImpl>, public Container {
 public:
  HeldNode(const Container& parent, std::string name)
      : HasImplementation([&] { return new NodeImpl(parent, std::move(name)); }), Container(HeldContainerPart()) {}
  NodeImpl& Raw() const { return *Impl().Get(); }
};

TEST_F(Disposal, AHandleNamingItsImplementationThroughItsOwnLink) {
  auto held = std::make_unique<HeldNode>(root, "held");
  HeldNode other(root, "other");
  const Container copy(*held);
  EXPECT_TRUE(copy.SameLinks(*held));
  EXPECT_TRUE(held->SameLinks(copy));
  EXPECT_TRUE(held->SameLinks(*held));
  EXPECT_FALSE(held->SameLinks(other));
  EXPECT_FALSE(other.SameLinks(copy));
  EXPECT_EQ(held->LockContainerLink().get(), copy.LockContainerLink().get());

  // A copy of the handle, and an assigned one, name the object on their
  // own once the handle they came from is gone.
  auto twin = std::make_unique<HeldNode>(*held);
  HeldNode assigned(root, "assigned");
  assigned = *held;
  held.reset();
  Node child(*twin, "child");
  Node second(assigned, "second");
  EXPECT_TRUE(child.Raw().GetParentContainer().SameLinks(*twin));
  EXPECT_EQ(&twin->Raw(), &assigned.Raw());
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"assigned"}));
  twin->Raw().Dispose();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"assigned", "child", "second", "held"}));
}

TEST_F(Disposal, CopiesShareOneImplementation) {
  auto first = std::make_unique<Node>(root, "n");
  Node second(*first);
  second.SetValue(9);
  EXPECT_EQ(first->Value(), 9);
  second = second;  // self-assignment
  EXPECT_EQ(second.Value(), 9);
  first.reset();
  EXPECT_TRUE(journal.disposed.empty());
  EXPECT_EQ(second.Value(), 9);

  Node other(root, "other");
  second = other;  // the old implementation loses its last handle
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"n"}));
}

TEST_F(Disposal, AContainerNamesOnlyTheUsersOfItsTime) {
  auto node = std::make_unique<Node>(root, "n");
  const boost::shared_ptr<NodeImpl> keep = node->Impl().Get();
  const Container before(*node);
  EXPECT_TRUE(before.GetWeakDisposer().Lock(keep));
  node.reset();  // its users are gone: disposed
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"n"}));

  // A new handle starts a new count: the old container gives no share of
  // it, so nothing made under the old one keeps the object's new users.
  Node again(keep);
  const Container now(again);
  EXPECT_FALSE(before.GetWeakDisposer().Lock(keep));
  EXPECT_FALSE(before.SameLinks(now));
  {
    const Disposable::Disposer share = now.GetWeakDisposer().Lock(keep);
    EXPECT_TRUE(share);
    Node copy(again);
  }
  EXPECT_EQ(journal.disposed.size(), 1u);  // the new users are still there
}

TEST_F(Disposal, ForeignReleaseIsQueuedForTheOwningThread) {
  const win::DWORD owner = win::GetCurrentThreadId();
  auto manager = GetThreadDisposalManager();
  auto node = std::make_unique<Node>(root, "n");
  Node queued(root, "q");
  std::thread([&] {
    node.reset();               // last handle: its disposal is queued
    queued.DisposeChildren();   // queued, returns at once
  }).join();
  EXPECT_TRUE(journal.disposed.empty());
  EXPECT_EQ(manager->PendingCallCount(), 2u);

  Node trigger(root, "t");  // constructing any object runs the queue
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"n", "q"}));
  // The queued call held the last reference: deleted here, on its own thread.
  ASSERT_EQ(journal.deleted.size(), 1u);
  EXPECT_EQ(journal.deleted[0], std::make_pair(std::string("n"), owner));
}

TEST_F(Disposal, QueuedDeletionOfAnUndisposedObjectWaitsForTheCalls) {
  auto manager = GetThreadDisposalManager();
  manager->RequestDeletion(new NodeImpl(root, "raw"));
  manager->ProcessPending(false);
  EXPECT_EQ(manager->PendingDeletionCount(), 1u);
  EXPECT_TRUE(journal.deleted.empty());
  manager->ProcessPending(true);
  EXPECT_EQ(manager->PendingDeletionCount(), 0u);
  EXPECT_EQ(journal.deleted.size(), 1u);
}

TEST_F(Disposal, AQueuedDeletionIsStillReachedByItsParentsDisposal) {
  const win::DWORD owner = win::GetCurrentThreadId();
  auto manager = GetThreadDisposalManager();
  Node parent(root, "p");
  boost::shared_ptr<NodeImpl> child = AdoptImplementation(new NodeImpl(parent, "c"));
  // The last owner goes on another thread: the queue owns the child now.
  std::thread([&] { child.reset(); }).join();
  ASSERT_EQ(manager->PendingDeletionCount(), 1u);
  EXPECT_TRUE(journal.disposed.empty());

  parent.DisposeChildren();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"c", "p"}));
  // Disposed now, the child leaves the queue and dies on its own thread.
  EXPECT_EQ(manager->PendingDeletionCount(), 0u);
  ASSERT_EQ(journal.deleted.size(), 1u);
  EXPECT_EQ(journal.deleted[0], std::make_pair(std::string("c"), owner));
}

TEST_F(Disposal, FailedDisposeFromADestructorIsLoggedAndRetried) {
  kestrel::test::LogCapture log;
  auto node = std::make_unique<Node>(root, "n");
  Node child(*node, "child");
  const boost::shared_ptr<NodeImpl> keep = node->Impl().Get();  // outlives the failure
  NodeImpl& impl = *keep;
  impl.failDispose = true;
  node.reset();   // the parent's handle: still held by the child
  EXPECT_NO_THROW(child.DisposeChildren());  // releases the parent, whose OnDispose throws
  EXPECT_FALSE(impl.IsDisposed());
  EXPECT_EQ(impl.disposeCount, 1);
  ASSERT_FALSE(log.Records().empty());
  EXPECT_EQ(log.Records().back().message, u"Disposal failed: cannot let go of n");
  impl.failDispose = false;
  impl.Dispose();
  EXPECT_TRUE(impl.IsDisposed());
  EXPECT_EQ(impl.disposeCount, 2);
}

TEST_F(Disposal, WorkForAnEndedThreadIsCarriedOutOrReleased) {
  std::unique_ptr<Node> orphan;
  std::unique_ptr<Node> late;
  std::thread([&] {
    Root threadRoot;
    orphan = std::make_unique<Node>(threadRoot, "orphan");
    late = std::make_unique<Node>(threadRoot, "late");
    Node* raw = orphan.get();
    std::thread([raw] { raw->DisposeChildren(); }).join();  // queued on this thread
  }).join();
  // The thread's queue ran as it ended.
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"orphan"}));
  // Releasing an object of the ended thread does not queue for ever.
  late.reset();
  orphan.reset();
  EXPECT_EQ(journal.deleted.size(), 2u);
}

TEST_F(Disposal, WorkQueuedAsItsThreadEndsIsNeverLeftBehind) {
  // Another thread asks for a disposal while the owner ends: the owner
  // carries it out, or the request is released; it never stays queued.
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    std::unique_ptr<Node> node;
    boost::shared_ptr<kestrel::framework::DisposalManager> manager;
    std::atomic<bool> made{false};
    std::thread owner([&] {
      Root threadRoot;
      node = std::make_unique<Node>(threadRoot, "n");
      manager = node->Raw().GetOwningManager();
      made = true;
    });
    while (!made) std::this_thread::yield();
    node->DisposeChildren();  // races with the owner's end
    owner.join();
    EXPECT_EQ(manager->PendingCallCount(), 0u) << round;
    node.reset();
    manager.reset();
  }
  EXPECT_EQ(journal.deleted.size(), static_cast<std::size_t>(kRounds));
}

TEST_F(Disposal, ObjectIdsCountPerThread) {
  Node a(root, "a");
  Node b(root, "b");
  EXPECT_EQ(b.Raw().GetObjectId(), a.Raw().GetObjectId() + 1);
  std::thread([&] {
    Root threadRoot;
    Node first(threadRoot, "first");
    EXPECT_EQ(first.Raw().GetObjectId(), 0);
  }).join();
}

TEST_F(Disposal, GlobalRootIsSharedAndThreadFree) {
  CGlobal one;
  CGlobal two;
  EXPECT_EQ(one.Impl().Get(), two.Impl().Get());
  EXPECT_EQ(one.GetDisposalManager(), GetGlobalDisposalManager());
  EXPECT_NE(root.GetDisposalManager(), GetGlobalDisposalManager());

  auto node = std::make_unique<Node>(CGlobal(), "global");
  node->SetValue(5);
  std::thread([&] {
    EXPECT_EQ(GetGlobalDisposalManager(), one.GetDisposalManager());
    EXPECT_TRUE(GetGlobalDisposalManager()->IsCurrentThread());
    EXPECT_EQ(node->Value(), 5);  // usable here
    node->DisposeChildren();      // disposed at once on this thread
    EXPECT_TRUE(node->Raw().IsDisposed());
    node.reset();                 // and deleted here
  }).join();
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"global"}));
  EXPECT_EQ(journal.deleted.size(), 1u);

  auto global = GetGlobalDisposalManager();
  EXPECT_THROW(global->RequestCall([] {}), InternalError);
  try {
    global->RequestDeletion(new NodeImpl(root, "refused"));
    ADD_FAILURE() << "no exception";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "RequestDeletion on a Global");
  }
}

TEST_F(Disposal, GlobalObjectCallsFromManyThreadsAreSerialised) {
  Node node(CGlobal(), "shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) node.Exclusive();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(node.Raw().overlaps.load(), 0);
}

}  // namespace
