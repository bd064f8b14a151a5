#include <gtest/gtest.h>

#include <thread>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LogCapture.h"

namespace kestrel {
namespace {

using kestrel::framework::KestrelLibraryError;

struct InnerError {
  ASErrorCode code;
};
int g_innerCalls = 0;
[[noreturn]] void InnerHandler() {
  ++g_innerCalls;
  throw InnerError{binding::Core::GetErrorCode()};
}

class EngineFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::ResetHooks();
    g_innerCalls = 0;
  }
  void TearDown() override { kestrel::test::ResetHooks(); }
  CLibrary library;
};

TEST_F(EngineFrames, ErrorReachesOnlyTheInnermostFrame) {
  const int depth = kestrel::test::FrameDepth();
  try {
    EngineExceptionFrame outer;
    binding::Core::PushExceptionFrame(0, &InnerHandler);
    EXPECT_EQ(kestrel::test::FrameDepth(), depth + 2);
    try {
      binding::Core::RaiseError(kErrBadParameter);
    } catch (const InnerError& e) {
      binding::Core::PopExceptionFrame();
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
    binding::Core::RaiseError(kErrNoMemory);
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
    binding::Core::PushExceptionFrame(0, &InnerHandler);
    try {
      binding::Core::RaiseError(kErrGeneral);
    } catch (const InnerError&) {
      binding::Core::PopExceptionFrame();
      binding::Core::RaiseError(binding::Core::GetErrorCode());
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
    binding::Core::AtomFromString("x");
    ADD_FAILURE() << "no error";
  } catch (const KestrelLibraryError& e) {
    EXPECT_EQ(e.errorCode, kErrBadPathName);
  }
  EXPECT_NO_THROW(binding::Core::AtomFromString("x"));
}

TEST_F(EngineFrames, ErrorOutsideAnyFrameIsAPlainRuntimeError) {
  EXPECT_THROW(binding::Core::RaiseError(kErrGeneral), std::runtime_error);
  try {
    binding::Core::RaiseError(kErrGeneral);
  } catch (const kestrel::framework::ExceptionBase&) {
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
      EngineExceptionFrame frame;
      EXPECT_EQ(kestrel::test::FrameDepth(), 0);
    }
    TerminateEngine();
  }).join();
}

}  // namespace
}  // namespace kestrel
