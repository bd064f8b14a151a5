#include "win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "win/System.h"

namespace {

std::u16string AnsiToWide(const std::string& bytes) {
  const int n = win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()),
                           out.data(), n);
  return out;
}

std::string WideTo(win::UINT cp, const std::u16string& text, win::BOOL* usedDefault = nullptr) {
  const int n = win::WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         usedDefault);
  std::string out(static_cast<std::size_t>(n), '\0');
  win::WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                           usedDefault);
  return out;
}

TEST(CodePage, AnsiBytesMapByWindows1252) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{0x41, u'A'},      {0x00, 0x0000},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178},
               {0x81, 0x0081},    {0x8D, 0x008D},   {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
               {0xA0, 0x00A0},    {0xE9, 0x00E9},   {0xFF, 0x00FF}, {0x96, 0x2013}, {0x99, 0x2122}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(AnsiToWide(std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.unit));
    // Every defined character goes back to its byte.
    EXPECT_EQ(WideTo(win::CP_ACP, std::u16string(1, c.unit)), std::string(1, static_cast<char>(c.byte)));
  }
}

TEST(CodePage, UnmappableCharactersBecomeTheDefaultCharacter) {
  win::BOOL usedDefault = 0;
  // A surrogate pair is one character and gives one '?'; so does a lone surrogate.
  EXPECT_EQ(WideTo(win::CP_ACP, u"a\u0100b\U0001F600c", &usedDefault), "a?b?c");
  EXPECT_EQ(usedDefault, 1);
  EXPECT_EQ(WideTo(win::CP_ACP, std::u16string{u'x', 0xD800, u'y', 0xDC00}), "x?y?");
  EXPECT_EQ(WideTo(win::CP_ACP, u"\u0080\u009F"), "??");
  EXPECT_EQ(WideTo(win::CP_ACP, u"plain", &usedDefault), "plain");
  EXPECT_EQ(usedDefault, 0);

  const char16_t text[] = u"\u0100";
  const char star = '*';
  char out[4] = {};
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_ACP, 0, text, 1, out, 4, &star, nullptr), 1);
  EXPECT_EQ(out[0], '*');
}

TEST(CodePage, Utf8CodePageRoundTrips) {
  const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001F600";
  const std::string utf8 = WideTo(win::CP_UTF8, text);
  EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  const int n = win::MultiByteToWideChar(win::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string back(static_cast<std::size_t>(n), u'\0');
  win::MultiByteToWideChar(win::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), back.data(), n);
  EXPECT_EQ(back, text);

  const char bad[] = "a\xC0\x80";
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_UTF8, win::MB_ERR_INVALID_CHARS, bad, 3, nullptr, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NO_UNICODE_TRANSLATION);
  char16_t replaced[4] = {};
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_UTF8, 0, bad, 3, replaced, 4), 3);
  EXPECT_EQ(replaced[1], 0xFFFD);
}

TEST(CodePage, NulTerminatedInputCountsTheNul) {
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
}

TEST(CodePage, FailuresReturnZeroAndSetTheLastError) {
  char16_t small[2];
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, 0, "abc", 3, small, 2), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, 0, "abc", 0, nullptr, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win::MultiByteToWideChar(932, 0, "abc", 3, nullptr, 0), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_ACP, 0, nullptr, 3, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  const char dflt = '?';
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, 0, u"a", 1, nullptr, 0, &dflt, nullptr), 0);
}

}  // namespace
