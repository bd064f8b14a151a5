#include "win/OleStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "win/TestHooks.h"

namespace {

TEST(OleStrings, LayoutIsByteLengthUnitsAndNul) {
  const long before = win::test::LiveBstrCount();
  const char16_t text[] = {u'a', 0, u'b'};
  win::BSTR s = win::SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(win::test::LiveBstrCount(), before + 1);
  EXPECT_EQ(win::SysStringLen(s), 3u);  // the embedded NUL counts
  EXPECT_EQ(win::SysStringByteLen(s), 6u);
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], u'b');
  EXPECT_EQ(s[3], 0);
  win::SysFreeString(s);
  EXPECT_EQ(win::test::LiveBstrCount(), before);
}

TEST(OleStrings, NullAndEmptyStrings) {
  const long before = win::test::LiveBstrCount();
  EXPECT_EQ(win::SysStringLen(nullptr), 0u);
  win::SysFreeString(nullptr);
  EXPECT_EQ(win::SysAllocString(nullptr), nullptr);

  win::BSTR empty = win::SysAllocStringLen(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(win::SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  win::BSTR zeroed = win::SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(std::u16string(zeroed, 4), std::u16string(4, u'\0'));
  win::BSTR copy = win::SysAllocString(u"copy");
  EXPECT_EQ(win::SysStringLen(copy), 4u);
  for (win::BSTR s : {empty, zeroed, copy}) win::SysFreeString(s);
  EXPECT_EQ(win::test::LiveBstrCount(), before);
}

TEST(OleStrings, LengthBeyondTheByteCountFails) {
  EXPECT_EQ(win::SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

}  // namespace
