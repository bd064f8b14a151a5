#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/include/KestrelEntry.h"
#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "tests/support/EngineFixture.h"

namespace kestrel {
namespace {

using test::EngineTest;

void ExpectNotInitialized() {
  try {
    GetEngineTables();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The Kestrel Library is not initialized on the current thread.");
  }
}

TEST_F(EngineTest, FreshThreadStartsCallsAndTerminates) {
  std::thread([] {
    ExpectNotInitialized();  // never started
    ASSERT_EQ(StartEngine(test::EmptyInitRecord()), 0);
    EXPECT_TRUE(EngineStarted());
    EXPECT_TRUE(kestrel::test::ThreadStarted());
    const ASAtom atom = binding::Core::AtomFromString("Hello");
    EXPECT_STREQ(binding::Core::AtomGetString(atom), "Hello");
    EXPECT_EQ(binding::Core::AtomFromString("Hello"), atom);
    EngineTables& tables = GetEngineTables();
    EXPECT_EQ(tables.Version(TableId::Core), 0x50000u);
    EXPECT_EQ(tables.Version(TableId::OrbiSupport), 0x80000u);
    EXPECT_EQ(tables.Version(TableId::PDSysFont), 0x40000u);
    EXPECT_EQ(tables.Version(TableId::QMExtras), 0x90001u);
    for (unsigned i = 0; i < kExtensionCount; ++i) EXPECT_EQ(tables.extensions[i], nullptr);

    TerminateEngine();
    EXPECT_FALSE(kestrel::test::ThreadStarted());
    ExpectNotInitialized();  // the thread block still exists
    ASSERT_EQ(StartEngine(test::EmptyInitRecord()), 0);  // a later start repeats it all
    TerminateEngine();
  }).join();
  EXPECT_EQ(win::test::TakeDebugOutput(), "");
}

TEST_F(EngineTest, MissingTableFailsStartWithOneDiagnosticLine) {
  kestrel::test::RemoveTable("QMExtras");
  EXPECT_EQ(StartEngine(test::EmptyInitRecord()), 1);
  EXPECT_FALSE(EngineStarted());
  EXPECT_EQ(win::test::TakeDebugOutput(), "failed on QMExtras version 90001\n");
  // The engine was stopped again, so a later start begins clean.
  EXPECT_FALSE(kestrel::test::ThreadStarted());
  kestrel::test::ResetHooks();
  Start();
}

TEST_F(EngineTest, OldSupportTableCannotStart) {
  kestrel::test::ForceTableVersion("OrbiSupport", 0x50000);
  EXPECT_EQ(StartEngine(test::EmptyInitRecord()), 1);
  EXPECT_FALSE(EngineStarted());
  EXPECT_EQ(win::test::TakeDebugOutput(), "failed on OrbiSupport version 80000\n");
}

TEST_F(EngineTest, TableOfUnknownVersionIsKeptAtTheFirstFallback) {
  kestrel::test::ForceTableVersion("Cos", kUnknownVersion);
  Start();
  EXPECT_NE(GetEngineTables().Table(TableId::Cos), nullptr);
  EXPECT_EQ(GetEngineTables().Version(TableId::Cos), 0x50001u);
  // A table of unknown version wanted below the first fallback is found by
  // walking the list.
  ASUns32 version = 0;
  EngineTable table = nullptr;
  EXPECT_TRUE(FetchEngineTable("Cos", 0x40000, version, table));
  EXPECT_EQ(version, 0x50001u);
  EXPECT_NE(table, nullptr);
}

TEST_F(EngineTest, FailedLookupsReportTheWantedVersion) {
  Start();
  struct Case {
    ASUns32 wanted;
    const char* line;
  } cases[] = {
      {0x80060000u, "failed on NoSuchTable version (beta)60000\n"},
      {0x60000u, "failed on NoSuchTable version 60000\n"},
      {0x20001u, "failed on NoSuchTable version 20001\n"},  // walks the whole list
  };
  for (const auto& c : cases) {
    ASUns32 version = 7;
    EngineTable table = KestrelGetCoreHFT();
    EXPECT_FALSE(FetchEngineTable("NoSuchTable", c.wanted, version, table));
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(win::test::TakeDebugOutput(), c.line);
  }
}

TEST_F(EngineTest, StartFailuresLeaveTheThreadStopped) {
  kestrel::test::FailInit(0x40000005);
  EXPECT_EQ(StartEngine(test::EmptyInitRecord()), 0x40000005);
  EXPECT_FALSE(EngineStarted());
  kestrel::test::FailInit(0);

  // Memory running out inside the engine's entry is its failure result, not
  // an exception out of it.
  kestrel::test::RunOutOfMemoryInInit(true);
  EXPECT_EQ(StartEngine(test::EmptyInitRecord()), kErrNoMemory);
  EXPECT_FALSE(EngineStarted());
  kestrel::test::RunOutOfMemoryInInit(false);

  kestrel::test::FailThreadBlock(true);
  EXPECT_EQ(StartEngine(test::EmptyInitRecord()), 1);
  EXPECT_FALSE(EngineStarted());
  EXPECT_FALSE(kestrel::test::ThreadStarted());
  kestrel::test::FailThreadBlock(false);

  Start();
  EXPECT_TRUE(EngineStarted());
}

TEST_F(EngineTest, ExtensionTablesAreFoundByNameUnlessHidden) {
  Start();
  EXPECT_NE(GetExtensionTable(ExtensionId::XPS2PDF), nullptr);
  kestrel::test::RemoveTable("VNTR:XPS2PDF");
  EXPECT_EQ(GetExtensionTable(ExtensionId::XPS2PDF), nullptr);
  EXPECT_NE(GetExtensionTable(ExtensionId::PDFProcessor), nullptr);
  kestrel::test::ResetHooks();
}

}  // namespace
}  // namespace kestrel
