/*
 * Checks how engine errors travel through nested exception frames. Raising an error runs the
 * handler of the innermost frame, which turns it into a C++ exception; EngineExceptionFrame yields
 * KestrelLibraryError, while a frame pushed by hand here yields InnerError. Most tests note the
 * frame depth first and compare it at the end, so a frame left behind or popped twice shows up.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KestrelErrors.h"
#include "Source/Support/Framework/Exceptions.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LogCapture.h"

namespace kestrel {
namespace {

using QM::Framework::KestrelLibraryError;

struct InnerError {
  ASErrorCode code;
};
int g_innerCalls = 0;
[[noreturn]] void InnerHandler() {
  ++g_innerCalls;
  // Throws a type of its own, so a catch clause tells which frame handled the error.
  throw InnerError{engine::Core::GetErrorCode()};
}

class EngineFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::ResetHooks();
    g_innerCalls = 0;
  }
  void TearDown() override { kestrel::test::ResetHooks(); }
  // Constructed before SetUp and destroyed after TearDown, so the library exists throughout each
  // test body; without one, EngineExceptionFrame pushes nothing.
  CLibrary library;
};

TEST_F(EngineFrames, ErrorReachesOnlyTheInnermostFrame) {
  const int depth = kestrel::test::FrameDepth();
  try {
    EngineExceptionFrame outer;
    engine::Core::PushExceptionFrame(0, &InnerHandler);
    EXPECT_EQ(kestrel::test::FrameDepth(), depth + 2);
    try {
      engine::Core::RaiseError(kErrBadParameter);
    } catch (const InnerError& e) {
      // No guard owns this frame and the throw leaves it in place, so the catch must pop it before
      // outer ends.
      engine::Core::PopExceptionFrame();
      EXPECT_EQ(e.code, kErrBadParameter);
    }
  } catch (const KestrelLibraryError&) {
    ADD_FAILURE() << "the outer frame saw the error";
  }
  EXPECT_EQ(g_innerCalls, 1);
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);
}

TEST_F(EngineFrames, DepthIsRestoredOnEveryPath) {
  const int depth = kestrel::test::FrameDepth();
  {
    EngineExceptionFrame frame;  // normal path
    EXPECT_EQ(kestrel::test::FrameDepth(), depth + 1);
  }
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);

  try {  // thrown path: the engine error unwinds through the guard
    EngineExceptionFrame frame;
    engine::Core::RaiseError(kErrNoMemory);
    ADD_FAILURE() << "the handler returned";
  } catch (const KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kErrNoMemory);
    EXPECT_STREQ(e.what(), "Kestrel Library Error: Out of memory. Error number: 1073741826");
    EXPECT_EQ(e.GetTitle(), u"Kestrel Library Error");
    EXPECT_EQ(e.GetAdditionalInformation(), u"");
  }
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);

  try {  // re-raised from an inner frame's catch to the outer frame
    EngineExceptionFrame frame;
    engine::Core::PushExceptionFrame(0, &InnerHandler);
    try {
      engine::Core::RaiseError(kErrGeneral);
    } catch (const InnerError&) {
      // Pop first: with the inner frame still on top, the second raise would run InnerHandler
      // again and never reach the outer frame. The error code is still readable after the pop.
      engine::Core::PopExceptionFrame();
      engine::Core::RaiseError(engine::Core::GetErrorCode());
    }
  } catch (const KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kErrGeneral);
  }
  EXPECT_EQ(kestrel::test::FrameDepth(), depth);
}

TEST_F(EngineFrames, InjectedFaultFailsTheNextCallOfThatSlotOnly) {
  kestrel::test::RaiseAtNextCall("Core", 0x14, kErrBadPathName);
  try {
    EngineExceptionFrame frame;
    engine::Core::AtomFromString("x");
    ADD_FAILURE() << "no error";
  } catch (const KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kErrBadPathName);
  }
  // The injected fault is spent by the first call, so the same call now succeeds, even with no
  // frame open.
  EXPECT_NO_THROW(engine::Core::AtomFromString("x"));
}

TEST_F(EngineFrames, ErrorOutsideAnyFrameIsAPlainRuntimeError) {
  EXPECT_THROW(engine::Core::RaiseError(kErrGeneral), std::runtime_error);
  // EXPECT_THROW also accepts derived types, so a second raise checks that no framework exception
  // arrives.
  try {
    engine::Core::RaiseError(kErrGeneral);
  } catch (const QM::Framework::ExceptionBase&) {
    ADD_FAILURE() << "a framework exception outside a frame";
  } catch (const std::runtime_error&) {
  }
}

TEST(EngineFrameWithoutLibrary, OpensNoFrame) {
  std::thread([] {
    EngineExceptionFrame frame;  // not initialised: nothing pushed, nothing to pop
    EXPECT_EQ(kestrel::test::FrameDepth(), 0);
  }).join();
  std::thread([] {
    // The engine alone, without a library, is not enough either.
    ASSERT_EQ(StartEngine(test::EmptyInitRecord()), 0);
    {
      // The inner block ends the frame before TerminateEngine runs.
      EngineExceptionFrame frame;
      EXPECT_EQ(kestrel::test::FrameDepth(), 0);
    }
    TerminateEngine();
  }).join();
}

}  // namespace
}  // namespace kestrel
