#include "win/EventLog.h"

#include <gtest/gtest.h>

#include "win/System.h"
#include "win/TestHooks.h"

namespace {

TEST(EventLog, ReportsGoToTheSourceTheHandleWasRegisteredUnder) {
  win::test::TakeEventRecords();
  const long open = win::test::OpenEventSourceCount();
  win::HANDLE first = win::RegisterEventSourceW(nullptr, u"First");
  win::HANDLE second = win::RegisterEventSourceW(u"", u"Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(win::test::OpenEventSourceCount(), open + 2);

  const win::WCHAR* two[] = {u"one", u"two"};
  EXPECT_TRUE(win::ReportEventW(second, win::EVENTLOG_WARNING_TYPE, 7, 0xAFFE0012, nullptr, 2, 0, two, nullptr));
  const win::WCHAR* one[] = {u"alone"};
  EXPECT_TRUE(win::ReportEventW(first, win::EVENTLOG_ERROR_TYPE, 0, 42, nullptr, 1, 0, one, nullptr));

  const auto records = win::test::TakeEventRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].source, u"Second");
  EXPECT_EQ(records[0].type, win::EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].category, 7);
  EXPECT_EQ(records[0].eventId, 0xAFFE0012u);
  EXPECT_EQ(records[0].text, u"one\ntwo");
  EXPECT_EQ(records[1].source, u"First");
  EXPECT_EQ(records[1].text, u"alone");
  EXPECT_TRUE(win::test::TakeEventRecords().empty());

  // A handle is dead once deregistered, and is not handed out again.
  EXPECT_TRUE(win::DeregisterEventSource(first));
  EXPECT_FALSE(win::ReportEventW(first, win::EVENTLOG_ERROR_TYPE, 0, 42, nullptr, 1, 0, one, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(win::DeregisterEventSource(first));
  win::HANDLE third = win::RegisterEventSourceW(nullptr, u"Third");
  EXPECT_NE(third, first);
  EXPECT_TRUE(win::DeregisterEventSource(third));
  EXPECT_TRUE(win::DeregisterEventSource(second));
  EXPECT_EQ(win::test::OpenEventSourceCount(), open);
  EXPECT_TRUE(win::test::TakeEventRecords().empty());
}

TEST(EventLog, RegistrationFailures) {
  const long calls = win::test::EventSourceRegistrationCount();
  EXPECT_EQ(win::RegisterEventSourceW(u"\\\\elsewhere", u"Source"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::RPC_S_SERVER_UNAVAILABLE);
  EXPECT_EQ(win::RegisterEventSourceW(nullptr, u""), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);

  win::test::FailEventSourceRegistration(true);
  EXPECT_EQ(win::RegisterEventSourceW(nullptr, u"Source"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::test::FailEventSourceRegistration(false);
  win::HANDLE handle = win::RegisterEventSourceW(nullptr, u"Source");
  EXPECT_NE(handle, nullptr);
  win::DeregisterEventSource(handle);
  EXPECT_EQ(win::test::EventSourceRegistrationCount(), calls + 4);
}

}  // namespace
