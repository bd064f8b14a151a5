/*
 * Checks that building an exception writes one log record at level 400, while copying, saving and
 * rethrowing write none, and that a saved exception is thrown again with its own type.
 */
#include "model/framework/Exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

using namespace kestrel::framework;

TEST(FrameworkExceptions, ConstructionLogsOnceCopyAndRethrowDoNot) {
  kestrel::test::LogCapture log;
  InternalError error("something broke");
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].level, 400);
  EXPECT_EQ(log.Records()[0].message, u"Exception: something broke");

  InternalError copy(error);
  auto saved = copy.Save();
  try {
    saved->Rethrow();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "something broke");
  }
  EXPECT_EQ(log.Records().size(), 1u);
}

TEST(FrameworkExceptions, SavedExceptionsRethrowAsTheirOwnType) {
  kestrel::test::LogCapture log;
  auto range = PageIndexRangeError("page 7").Save();
  EXPECT_THROW(range->Rethrow(), std::range_error);
  EXPECT_THROW(range->Rethrow(), PageIndexRangeError);  // the holder keeps its copy
  auto bad = BadInput("bad").Save();
  EXPECT_THROW(bad->Rethrow(), std::runtime_error);
  try {
    PermissionError("denied").Save()->Rethrow();
  } catch (const ExceptionBase& e) {
    // ExceptionBase is the static type here, so what() is reached by a cast across to
    // std::exception; the reference cast would throw std::bad_cast if the object were not one.
    EXPECT_STREQ(dynamic_cast<const std::exception&>(e).what(), "denied");
  }
}

}  // namespace
