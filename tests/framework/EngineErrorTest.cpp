/*
 * Checks how engine and Windows error objects build their text and when they log it. The
 * fixture-based tests plant a message for an error code and then read it back, either through an
 * error's what() or through the lookup function. The plain tests use no fixture: they look up
 * messages on a thread of their own and count the records that constructing, saving and rethrowing
 * an error leave in the log.
 */
#include <gtest/gtest.h>

#include <thread>

#include "model/framework/Exceptions.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LogCapture.h"
#include "win/CodePage.h"
#include "win/System.h"

namespace {

using kestrel::framework::KestrelLibraryError;
using kestrel::framework::WindowsError;

class EngineErrorText : public kestrel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Start();
  }
};

TEST_F(EngineErrorText, ComposedFromTitleMessageCodeAndInformation) {
  constexpr kestrel::ASErrorCode kCode = 0x7001;
  struct Case {
    const char* engineMessage;  // null: the engine has none
    std::int32_t code;
    const char16_t* title;
    const char16_t* info;
    const char16_t* fallback;
    // The expected what() is narrow text. In the last row the euro sign becomes byte 0x80, and
    // U+0100, which the code page lacks, becomes a question mark.
    const char* text;
  } cases[] = {
      {"Bad thing", kCode, u"", u"", u"", "Kestrel Library Error: Bad thing, Error number: 28673"},
      {"Bad thing.", kCode, u"", u"", u"", "Kestrel Library Error: Bad thing. Error number: 28673"},
      {"Bad thing,", kCode, u"", u"", u"", "Kestrel Library Error: Bad thing, Error number: 28673"},
      {"Bad thing;", kCode, u"", u"", u"", "Kestrel Library Error: Bad thing; Error number: 28673"},
      {"Bad thing:", kCode, u"", u"", u"", "Kestrel Library Error: Bad thing: Error number: 28673"},
      {"Bad thing!", kCode, u"Open", u"", u"", "Open: Bad thing!, Error number: 28673"},
      {"Bad", -5, u"", u"file.pdf", u"", "Kestrel Library Error: Bad, Error number: -5, Additional information: file.pdf"},
      {nullptr, kCode, u"", u"", u"Fallback", "Kestrel Library Error: Unknown, Error number: 28673"},
      {"", kCode, u"", u"", u"Fallback", "Kestrel Library Error: Fallback, Error number: 28673"},
      {"", kCode, u"", u"", u"", "Kestrel Library Error: <Unable to retrieve error message string>, Error number: 28673"},
      {"\x80 sign", kCode, u"\u20AC", u"\u0100", u"", "\x80: \x80 sign, Error number: 28673, Additional information: ?"},
  };
  // A message ending in a full stop, comma, semicolon or colon gets no further comma before the
  // error number, while one ending in an exclamation mark does. A null engine message gives
  // "Unknown" even when a fallback is set; an empty one gives the fallback, or the placeholder
  // text if that is empty too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kestrel::test::SetErrorMessage(c.code, c.engineMessage);
    const KestrelLibraryError e(c.code, c.title, c.info, c.fallback);
    EXPECT_STREQ(e.what(), c.text);
    EXPECT_EQ(e.errorCode, c.code);
    EXPECT_EQ(e.GetTitle(), c.title);
    EXPECT_EQ(e.GetAdditionalInformation(), c.info);
  }
}

TEST_F(EngineErrorText, LongMessagesAreReadWhole) {
  // The lengths lie on both sides of 255 and 256 and well beyond, so a lookup that cut the text at
  // a fixed buffer of that size would fail here.
  for (std::size_t length : {254u, 255u, 256u, 1500u}) {
    const std::string message(length, 'm');
    kestrel::test::SetErrorMessage(0x7002, message.c_str());
    EXPECT_EQ(kestrel::framework::GetEngineErrorMessage(0x7002), message);
  }
}

TEST(EngineErrorWithoutEngine, MessageLookupFailureUsesTheFallback) {
  std::thread([] {
    EXPECT_EQ(kestrel::framework::GetEngineErrorMessage(46), "");
    EXPECT_STREQ(KestrelLibraryError(46, u"", u"", u"").what(),
                 "Kestrel Library Error: <Unable to retrieve error message string>, Error number: 46");
    EXPECT_STREQ(KestrelLibraryError(46, u"", u"", u"Error during initialization").what(),
                 "Kestrel Library Error: Error during initialization, Error number: 46");
  }).join();
}

TEST(FrameworkExceptionLog, EngineAndWindowsErrorsLogTheirFinishedText) {
  kestrel::test::LogCapture log;
  std::thread([] { KestrelLibraryError copy = KestrelLibraryError(1, u"T", u"", u"m"); (void)copy; }).join();
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].level, 400);
  EXPECT_EQ(log.Records()[0].message, u"Exception: T: m, Error number: 1");

  log.Clear();
  // A failed Windows call, then WindowsError for "the last error".
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, 0, "x", 0, nullptr, 0), 0);
  // The constructor without arguments picks up the error left by the failed call above, so no
  // other Windows call may come between the two.
  const WindowsError error;
  EXPECT_EQ(error.errorCode, win::ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(error.what(), "The parameter is incorrect.\r\n");
  // A code without a system text is printed in decimal: 0xBADC0DE is 195936478. This temporary
  // logs as well, which makes the second of the two records counted next.
  EXPECT_STREQ(WindowsError(0xBADC0DE).what(), "Unknown Windows error 195936478");
  ASSERT_EQ(log.Records().size(), 2u);
  EXPECT_EQ(log.Records()[0].message, u"Exception: The parameter is incorrect.\r\n");

  auto saved = error.Save();
  try {
    saved->Rethrow();
  } catch (const WindowsError& e) {
    EXPECT_EQ(e.errorCode, win::ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(log.Records().size(), 2u);
}

}  // namespace
