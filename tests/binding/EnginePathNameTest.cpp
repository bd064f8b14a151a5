#include "model/binding/EnginePathName.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/framework/Exceptions.h"
#include "tests/support/EngineFixture.h"

namespace kestrel {
namespace {

class PathNames : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Start();
  }
};

TEST_F(PathNames, EmptyNameIsRefusedWithoutTheEngine) {
  try {
    EnginePathName path(u"");
    ADD_FAILURE() << "no exception";
  } catch (const kestrel::framework::ExceptionBase&) {
    ADD_FAILURE() << "a framework exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "empty file name");
  }
}

TEST_F(PathNames, RoundTripAndRelease) {
  const long before = kestrel::test::LivePathNames();
  struct Case {
    const char16_t* name;
    const char16_t* back;
  } cases[] = {
      {u"/tmp/doc.pdf", u"/tmp/doc.pdf"},
      {u"/tmp/\u00FCber/\u4E2D\U0001F600.pdf", u"/tmp/\u00FCber/\u4E2D\U0001F600.pdf"},
      {u"dir\\sub\\file.pdf", u"dir/sub/file.pdf"},  // either separator
      // A lone surrogate, inside or last, becomes U+FFFD, as in log file names.
      {u"/tmp/a\xD800" u"b.pdf", u"/tmp/a\uFFFDb.pdf"},
      {u"/tmp/end\xDC00", u"/tmp/end\uFFFD"},
      {u"/tmp/end\xD800", u"/tmp/end\uFFFD"},
  };
  for (const auto& c : cases) {
    EnginePathName path(c.name);
    ASSERT_NE(path.Get(), nullptr);
    EXPECT_EQ(PathNameToWideString(path.Get()), c.back);
  }
  EXPECT_EQ(kestrel::test::LivePathNames(), before);

  ASPathName narrow = MakeCStringPathName("/tmp/caf\xE9.pdf");
  EXPECT_EQ(PathNameToWideString(narrow), u"/tmp/caf\u00E9.pdf");
  binding::OrbiSupport::ReleasePathName(nullptr, narrow);
  EXPECT_EQ(kestrel::test::LivePathNames(), before);
}

TEST_F(PathNames, DeadPathNameCannotBeConverted) {
  ASPathName path = MakeCStringPathName("/tmp/x");
  binding::OrbiSupport::ReleasePathName(nullptr, path);
  try {
    PathNameToWideString(path);
    ADD_FAILURE() << "no exception";
  } catch (const kestrel::framework::InternalError& e) {
    EXPECT_STREQ(e.what(), "can't make file system representation");
  }
}

}  // namespace
}  // namespace kestrel
