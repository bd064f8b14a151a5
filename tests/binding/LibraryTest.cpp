/*
 * Checks how CLibrary handles start, count and stop the engine for the thread they are made on,
 * and how the settings made through them reach it. The tests act through CLibrary and then look
 * behind it: the hooks in kestrel::test inject a failed start and show the settings, live
 * documents and thread state of the engine. Node objects made under a library write to the
 * Journal, which shows when a shutdown disposes of them and when they are deleted. Hooks, journal
 * pointer and the font variable are shared by the process, so the fixture sets them up and clears
 * them around each test.
 */
#include "model/binding/Library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/EngineTables.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "tests/support/TestObjects.h"

namespace kestrel {
namespace {

using test::Journal;
using test::Node;

// The hooks are reset on both sides, so neither a failed start nor changed settings carry over
// between tests. The journal is a member, so g_journal is pointed at the new one for every test.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::ResetHooks();
    test::g_journal = &journal;
  }
  void TearDown() override {
    kestrel::test::ResetHooks();
    // Done here as well as in the test that sets it, so that the variable is gone even when that
    // test stops early.
    unsetenv("QMX_ADDITIONAL_FONTS");
  }
  Journal journal;
};

// Passes only if the call throws a runtime_error, or a type derived from it, with exactly this
// text. An exception of another type goes through to the caller.
void ExpectRuntimeError(const std::function<void()>& call, const char* message) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST_F(Library, CountsPerThreadAndShutsDownWithTheLast) {
  EXPECT_FALSE(CLibrary::Initialized());
  auto first = std::make_unique<CLibrary>();
  CLibrary second;
  EXPECT_TRUE(CLibrary::Initialized());
  Node node(second, "under the library");
  const PDDoc scratch = CLibrary::GetScratchDocument();
  EXPECT_EQ(CLibrary::GetScratchDocument(), scratch);
  // Taken while the scratch document is open, so the count after the shutdown is expected to be
  // one lower.
  const long documents = kestrel::test::LiveDocuments();

  // Two handles count on this thread, so the first Terminate leaves one and the engine keeps
  // running. The repeated call must not take the count of the second handle.
  first->Terminate();
  first->Terminate();  // a second call does nothing
  EXPECT_TRUE(CLibrary::Initialized());
  EXPECT_TRUE(journal.disposed.empty());
  first.reset();  // a detached handle's destructor does nothing either
  EXPECT_TRUE(CLibrary::Initialized());

  second.Terminate();
  EXPECT_FALSE(CLibrary::Initialized());
  EXPECT_FALSE(EngineStarted());
  // The node object is still in scope here; the shutdown disposed of it, not its destructor.
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"under the library"}));
  EXPECT_EQ(kestrel::test::LiveDocuments(), documents - 1);  // the scratch document was closed
  EXPECT_NO_THROW(second.Terminate());  // detached: nothing happens
}

TEST_F(Library, TerminateOnAThreadWithoutLibraryThrows) {
  ExpectRuntimeError([] { CLibrary::CheckInitialized(); }, kNotInitializedMessage);
  CLibrary library;
  // The count belongs to the thread: the new one has none, though the handle it uses is live. The
  // refused Terminate must leave the count of the main thread as it was.
  std::thread([&] {
    ExpectRuntimeError([&] { library.Terminate(); }, kNotInitializedMessage);
    ExpectRuntimeError([] { CLibrary::GetLogParams(); }, kNotInitializedMessage);
    ExpectRuntimeError([] { CLibrary::GetCurrentLibrary(); }, kNotInitializedMessage);
  }).join();
  EXPECT_TRUE(CLibrary::Initialized());
}

TEST_F(Library, FailedStartLeavesTheThreadUninitialisedAndCanBeRetried) {
  kestrel::test::FailInit(0x40000005);
  try {
    CLibrary library;
    ADD_FAILURE() << "no exception";
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, 0x40000005);
    // The message gives the code in decimal: 0x40000005 is 1073741824 + 5 = 1073741829.
    EXPECT_STREQ(e.what(), "Kestrel Library Error: Error during initialization, Error number: 1073741829");
  }
  EXPECT_FALSE(CLibrary::Initialized());
  kestrel::test::FailInit(0);
  CLibrary library;
  EXPECT_TRUE(CLibrary::Initialized());
}

TEST_F(Library, StartUpRecordListsTheResourceDirectories) {
  setenv("QMX_ADDITIONAL_FONTS", "/fonts/a;/fonts/b", 1);
  const std::u16string resources = kestrel::framework::GetDefaultResourceDirectory();
  {
    CLibrary library({u"/mine/one", u"/mine/two"}, u"", u"/unicode", 8 | 3);
    const auto startup = kestrel::test::Settings().startup;
    EXPECT_EQ(startup.flags, 3u);  // the bit of value 8 is cleared
    // The order is part of the check: built-in Font and CMap, then the variable, then the caller's
    // own. The variable's value stays one entry, its semicolon not split.
    EXPECT_EQ(startup.resourceDirs, (std::vector<std::u16string>{resources + u"Font", resources + u"CMap",
                                                                 u"/fonts/a;/fonts/b", u"/mine/one", u"/mine/two"}));
    EXPECT_EQ(startup.cmapDir, resources + u"CMap");
    EXPECT_EQ(startup.unicodeDir, u"/unicode");
    EXPECT_EQ(startup.moduleDirs, std::vector<std::u16string>{kestrel::framework::GetModuleDirectory()});
    EXPECT_EQ(startup.colorProfileDirs, std::vector<std::u16string>{resources + u"Color/Profiles"});
    EXPECT_FALSE(CLibrary::GetAllowRelaxedSyntax());  // the start turns it off
  }
  unsetenv("QMX_ADDITIONAL_FONTS");
  CLibrary library({}, u"/cmap", u"", u"/profiles", 0);
  const auto startup = kestrel::test::Settings().startup;
  // A CMap directory given by the caller takes the place of the built-in one, and the unset
  // variable adds no entry.
  EXPECT_EQ(startup.resourceDirs, (std::vector<std::u16string>{resources + u"Font", u"/cmap"}));
  EXPECT_EQ(startup.colorProfileDirs, std::vector<std::u16string>{u"/profiles"});
}

TEST_F(Library, TemporaryStorageBelongsToTheHandle) {
  CLibrary library;
  // A refused type or limit changes nothing: the handle still reports type 1 here, and further
  // down the limit stays 1000 after -1 is refused.
  ExpectRuntimeError([&] { library.SetDefaultTempStore(3); }, "Unsupported temporary storage type");
  EXPECT_EQ(library.GetDefaultTempStore(), 1);
  ExpectRuntimeError([&] { library.SetDefaultTempStoreMemLimit(5); },
                     "You can't change memory amount for Disk storage type");
  library.SetDefaultTempStore(2);
  EXPECT_TRUE(kestrel::test::Settings().tempFileSysIsRam);
  library.SetDefaultTempStoreMemLimit(1000);
  EXPECT_EQ(library.GetDefaultTempStoreMemLimit(), 1000);
  EXPECT_EQ(kestrel::test::Settings().ramLimit, 1000);
  ExpectRuntimeError([&] { library.SetDefaultTempStoreMemLimit(-1); }, "Memory limit can't be less than 0");
  EXPECT_EQ(library.GetDefaultTempStoreMemLimit(), 1000);

  CLibrary other;  // reports its own values, whatever the engine holds
  EXPECT_EQ(other.GetDefaultTempStore(), 1);
  EXPECT_EQ(other.GetDefaultTempStoreMemLimit(), 0);

  // Going back to type 1 also drops the limit, from 1000 to 0.
  library.SetDefaultTempStore(1);
  EXPECT_EQ(library.GetDefaultTempStoreMemLimit(), 0);
  EXPECT_FALSE(kestrel::test::Settings().tempFileSysIsRam);
}

TEST_F(Library, TemporaryPathDropsItsLastComponent) {
  CLibrary library;
  const std::u16string folder = u"/tmp/kestrel-test";
  CLibrary::SetDefaultTempPath(&folder);
  // The engine is given the folder with a last component added, which GetDefaultTempPath takes off
  // again.
  EXPECT_EQ(PathNameToWideString(binding::KestrelLibrary::GetTempPath(nullptr)), u"/tmp/kestrel-test/filename");
  EXPECT_EQ(*CLibrary::GetDefaultTempPath(), folder);

  const std::u16string slashed = u"/tmp/other/";
  CLibrary::SetDefaultTempPath(&slashed);
  EXPECT_EQ(*CLibrary::GetDefaultTempPath(), u"/tmp/other");

  const std::u16string empty;
  ExpectRuntimeError([&] { CLibrary::SetDefaultTempPath(&empty); }, "Can't set temporary path to an empty file name");
  CLibrary::SetDefaultTempPath(nullptr);  // back to the engine's own
  const auto path = CLibrary::GetDefaultTempPath();
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->empty());
  EXPECT_NE(*path, u"/tmp/other");
}

TEST_F(Library, SettingsAndVersions) {
  EXPECT_EQ(CLibrary::GetKestrelVersion(), "15.0.4P3d");  // no library needed
  EXPECT_EQ(CLibrary::GetQMXVersion(), u"15.7.41");
  CLibrary library;
  CLibrary::SetAllowRelaxedSyntax(true);
  EXPECT_TRUE(CLibrary::GetAllowRelaxedSyntax());
  CLibrary::SetAllowOpeningXFA(false);
  EXPECT_FALSE(CLibrary::GetAllowOpeningXFA());
  CLibrary::SetAllowOpeningXFA(true);
  EXPECT_EQ(CLibrary::GetInstallLocation(), kestrel::framework::GetModuleDirectory());
  EXPECT_EQ(CLibrary::GetResourceDirectory(), kestrel::framework::GetModuleDirectory() + u"../../Resources/");
  CLibrary::UseLocalResourceDirectory();
  EXPECT_EQ(CLibrary::GetResourceDirectory(), kestrel::framework::GetModuleDirectory() + u"Resources/");
  // UseLocalResourceDirectory changed what GetResourceDirectory answers, so the layout is set
  // again before the test ends.
  kestrel::framework::SetResourceLayout(1);

  CLogParams params;
  params.SetLogOutputFlags(0);
  params.SetLogFormat(u"%m");
  CLibrary::SetLogParams(params);
  EXPECT_EQ(CLibrary::GetLogParams().GetLogFormat(), u"%m");
  EXPECT_EQ(CLibrary::GetLogParams().GetLogOutputFlags(), 0);
}

TEST_F(Library, CurrentLibraryIsOneMoreCount) {
  CLibrary library;
  {
    // Holds a count of its own, so the engine outlives library.Terminate. At the end of the block
    // the node goes first and then this handle, whose count is the last.
    CLibrary current = CLibrary::GetCurrentLibrary();
    Node node(current, "n");
    library.Terminate();
    EXPECT_TRUE(CLibrary::Initialized());
  }
  EXPECT_FALSE(CLibrary::Initialized());
}

TEST_F(Library, ThreadEndShutsItsLibraryDown) {
  std::unique_ptr<CLibrary> library;
  std::unique_ptr<Node> node;
  std::thread([&] {
    // Neither is released on its thread: the thread's end cleans up after them.
    library = std::make_unique<CLibrary>();
    node = std::make_unique<Node>(*library, "left behind");
    EXPECT_TRUE(kestrel::test::ThreadStarted());
  }).join();
  // join returns after the thread's own cleanup has run, so the journal can be read here without a
  // lock.
  EXPECT_EQ(journal.disposed, (std::vector<std::string>{"left behind"}));
  // Releasing them afterwards, elsewhere, neither throws nor queues for ever.
  node.reset();
  library.reset();
  EXPECT_EQ(journal.deleted.size(), 1u);
}

}  // namespace
}  // namespace kestrel
