// Starts the engine on the test's thread, with every engine test hook reset.
#pragma once

#include <gtest/gtest.h>

#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineTables.h"
#include "win/TestHooks.h"

namespace kestrel::test {

// A start-up record with no directories.
inline KestrelInitRecord EmptyInitRecord() { return KestrelInitRecord{}; }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHooks();
    win::test::CaptureDebugOutput(true);
  }
  void TearDown() override {
    if (EngineStarted()) TerminateEngine();
    ResetHooks();
    win::test::CaptureDebugOutput(false);
  }
  void Start() { ASSERT_EQ(StartEngine(EmptyInitRecord()), 0); }
};

}  // namespace kestrel::test
