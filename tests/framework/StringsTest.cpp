/*
 * Checks string conversion and module-path lookup by comparing results with literal expected
 * values. The code-page tests cover length handling, empty input and unmappable characters. The
 * UTF tests run a table of closures whose outputs are widened to one common type, so a single loop
 * can compare all encodings and failure messages. The directory tests change process-wide settings
 * through hooks and rely on their fixture to put these back after each test.
 */
#include "model/framework/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "model/framework/Exceptions.h"
#include "win/TestHooks.h"

namespace {

using namespace kestrel::framework;

TEST(CodePageStrings, NarrowToWideKeepsEmbeddedNuls) {
  // The explicit length 4 is needed: built from the literal alone, the string would end at the
  // embedded NUL and lose 0x9F.
  const std::string bytes("\x80\x41\x00\x9F", 4);
  const std::u16string expected{0x20AC, u'A', 0x0000, 0x0178};
  EXPECT_EQ(ToWideString(bytes), expected);
  EXPECT_EQ(ToWideString(bytes.data(), bytes.size()), expected);
  EXPECT_EQ(ToWideString("\x80\x41"), (std::u16string{0x20AC, u'A'}));  // stops at the NUL
}

TEST(CodePageStrings, EmptyInputMakesNoConversionCall) {
  // The counter is compared with its own earlier reading, so conversions made by tests that ran
  // before do not matter.
  const long before = win::test::ConversionCallCount();
  EXPECT_EQ(ToWideString(std::string()), u"");
  EXPECT_EQ(ToWideString(""), u"");
  EXPECT_EQ(ToWideString(static_cast<const char*>(nullptr)), u"");
  // The length decides, not the text: a valid pointer with length 0 still counts as empty.
  EXPECT_EQ(ToWideString("abc", 0), u"");
  EXPECT_EQ(ToNarrowString(u""), "");
  EXPECT_EQ(win::test::ConversionCallCount(), before);
}

TEST(CodePageStrings, WideToNarrowUsesTheDefaultCharacter) {
  EXPECT_EQ(ToNarrowString(u"\u0100"), "?");
  EXPECT_EQ(ToNarrowString(u"\u20AC"), "\x80");
  EXPECT_EQ(ToNarrowString(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
  // One character gives one "?", although it takes two UTF-16 units here.
  EXPECT_EQ(ToNarrowString(u"\U0001F600"), "?");
  // Plain ASCII and ASCII mixed with other characters convert alike.
  EXPECT_EQ(ToNarrowString(u"Key\u007F"), "Key\x7F");
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the B
  // would be read as part of \x80.
  EXPECT_EQ(ToNarrowString(u"A\u20ACB\u0100"), "A\x80" "B?");
  EXPECT_EQ(ToNarrowNameString(u"Key"), "Key");
  // The name variant refuses what the plain one replaces: U+0100 raises an exception instead of
  // turning into "?".
  EXPECT_THROW(ToNarrowNameString(u"Key\u0100"), std::invalid_argument);
}

// UTF transcoding: each row names an operation, its input and either the
// output (as UTF-8 bytes of the expected result) or the failure message.
struct UtfCase {
  const char* what;
  std::function<std::u32string()> run;  // result as code units widened to 32 bits
  // Not looked at when error is set, so failing rows leave it empty.
  std::u32string expected;
  const char* error;  // null when the conversion must succeed
};

std::u32string Widen(const std::string& s) {
  std::u32string out;
  // Going through unsigned char avoids sign extension: where char is signed, 0xF0 would otherwise
  // widen to 0xFFFFFFF0.
  for (unsigned char c : s) out.push_back(c);
  return out;
}
// Copies unit by unit without joining surrogates, so U+1F600 stays the two values D83D and DE00.
std::u32string Widen(const std::u16string& s) { return std::u32string(s.begin(), s.end()); }

TEST(UtfTranscoders, TableOfCases) {
  // The directions treat bad input differently. UTF-16 to UTF-8 writes a lone surrogate as three
  // bytes (D800 gives ED A0 80), which the strict UTF-8 reader then rejects, but fails when the
  // input ends in a high surrogate. UTF-32 to UTF-16 puts in FFFD instead of failing. The lenient
  // reader gives one FFFD per bad byte, so the cut sequence E2 82 gives two.
  const UtfCase cases[] = {
      {"8to16 ascii", [] { return Widen(UTF8ToUTF16("abc")); }, U"abc", nullptr},
      {"8to16 four bytes", [] { return Widen(UTF8ToUTF16("\xF0\x9F\x98\x80")); }, {0xD83D, 0xDE00}, nullptr},
      {"8to32 three bytes", [] { return UTF8ToUTF32("\xE2\x82\xAC"); }, U"\u20AC", nullptr},
      {"8to16 cut three-byte sequence", [] { return Widen(UTF8ToUTF16("a\xE2\x82")); }, {},
       "Error converting UTF-8 to UTF-16"},
      {"8to16 encoded surrogate", [] { return Widen(UTF8ToUTF16("\xED\xA0\x80")); }, {},
       "Error converting UTF-8 to UTF-16"},
      {"8to16 overlong NUL", [] { return Widen(UTF8ToUTF16("\xC0\x80")); }, {}, "Error converting UTF-8 to UTF-16"},
      {"8to32 above U+10FFFF", [] { return UTF8ToUTF32("\xF4\x90\x80\x80"); }, {},
       "Error converting UTF-8 to UTF-32"},
      {"8to32 lone trailing byte", [] { return UTF8ToUTF32("\x80"); }, {}, "Error converting UTF-8 to UTF-32"},
      {"8to32 five-byte lead", [] { return UTF8ToUTF32("\xF8\x88\x80\x80\x80"); }, {},
       "Error converting UTF-8 to UTF-32"},
      {"8to32 bad trailing byte", [] { return UTF8ToUTF32("\xC3\x28"); }, {}, "Error converting UTF-8 to UTF-32"},
      {"8to32 E0 narrow range", [] { return UTF8ToUTF32("\xE0\x9F\xBF"); }, {}, "Error converting UTF-8 to UTF-32"},
      {"16to8 pair", [] { return Widen(UTF16ToUTF8(u"\U0001F600")); }, Widen("\xF0\x9F\x98\x80"), nullptr},
      {"16to8 lone low surrogate", [] { return Widen(UTF16ToUTF8(std::u16string{u'a', 0xDC00})); },
       Widen("a\xED\xB0\x80"), nullptr},
      {"16to8 high then other", [] { return Widen(UTF16ToUTF8(std::u16string{0xD800, u'b'})); },
       Widen("\xED\xA0\x80" "b"), nullptr},
      {"16to8 ends in high surrogate", [] { return Widen(UTF16ToUTF8(std::u16string{u'a', 0xD800})); }, {},
       "Error converting UTF-16 to UTF-8"},
      {"16to32 pair", [] { return UTF16ToUTF32(u"x\U00010400"); }, U"x\U00010400", nullptr},
      {"16to32 ends in high surrogate", [] { return UTF16ToUTF32(std::u16string{0xDBFF}); }, {},
       "Error converting UTF-16 to UTF-32"},
      {"32to16 surrogate value", [] { return Widen(UTF32ToUTF16(std::u32string{0xD800})); }, {0xFFFD}, nullptr},
      {"32to16 above range", [] { return Widen(UTF32ToUTF16(std::u32string{0x110000})); }, {0xFFFD}, nullptr},
      {"32to16 pair", [] { return Widen(UTF32ToUTF16(U"\U0010FFFF")); }, {0xDBFF, 0xDFFF}, nullptr},
      {"32to8 surrogate value", [] { return Widen(UTF32ToUTF8(std::u32string{0xD800})); }, Widen("\xED\xA0\x80"),
       nullptr},
      {"32to8 above range", [] { return Widen(UTF32ToUTF8(std::u32string{u'a', 0x110000})); }, {},
       "Error converting UTF-32 to UTF-8"},
      {"8to16 lenient: Latin-1 bytes and a cut sequence",
       [] { return Widen(UTF8ToUTF16Lenient("caf\xE9 \xE2\x82\xAC\xE2\x82")); },
       {u'c', u'a', u'f', 0xFFFD, u' ', 0x20AC, 0xFFFD, 0xFFFD}, nullptr},
      {"8to16 lenient: overlong NUL", [] { return Widen(UTF8ToUTF16Lenient("\xC0\x80x")); }, {0xFFFD, 0xFFFD, u'x'},
       nullptr},
      {"empty", [] { return UTF8ToUTF32(""); }, U"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error == nullptr) {
      // An exception here is not caught by the loop: it fails the test and skips the remaining
      // rows.
      EXPECT_EQ(c.run(), c.expected);
      continue;
    }
    try {
      c.run();
      // Records the failure without leaving the loop, so later rows still run.
      ADD_FAILURE() << "no exception";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(UtfTranscoders, RoundTripAllEncodingForms) {
  // Covers every UTF-8 length from one to four bytes; the last two characters also need surrogate
  // pairs in UTF-16.
  const std::u32string text = U"A\u00E9\u20AC\U0001F600\U0010FFFF";
  EXPECT_EQ(UTF8ToUTF32(UTF32ToUTF8(text)), text);
  EXPECT_EQ(UTF16ToUTF32(UTF32ToUTF16(text)), text);
  EXPECT_EQ(UTF8ToUTF16(UTF16ToUTF8(UTF32ToUTF16(text))), UTF32ToUTF16(text));
}

// Module name and layout outlive a single test, so they are reset even when one fails.
class ModuleDirectories : public ::testing::Test {
 protected:
  void TearDown() override {
    win::test::ClearModuleFileName();
    // Must equal the start-up value that RealModuleIsAnAbsoluteDirectory expects, or that test
    // would depend on the order of running.
    SetResourceLayout(1);
  }
};

// The directory is the module name up to and including its last slash or backslash; a bare file
// name gives "./", an empty name an empty directory. Layout 1 appends "../../Resources/" and
// layout 0 "Resources/", as plain text: the ".." parts are not resolved and backslashes stay.
TEST_F(ModuleDirectories, FollowTheModuleFileAndTheLayoutFlag) {
  struct Case {
    const char16_t* module;
    std::uint32_t layout;
    const char16_t* directory;
    const char16_t* resources;
  } cases[] = {
      {u"/opt/app/bin/libQM150KestrelPINVOKE.so", 1, u"/opt/app/bin/", u"/opt/app/bin/../../Resources/"},
      {u"/opt/app/bin/libQM150KestrelPINVOKE.so", 0, u"/opt/app/bin/", u"/opt/app/bin/Resources/"},
      {u"C:\\Program Files\\App\\bin\\QM150KestrelPINVOKE.dll", 1, u"C:\\Program Files\\App\\bin\\",
       u"C:\\Program Files\\App\\bin\\../../Resources/"},
      {u"libQM150KestrelPINVOKE.so", 1, u"./", u"./../../Resources/"},
      {u"libQM150KestrelPINVOKE.so", 0, u"./", u"./Resources/"},
      {u"", 1, u"", u"../../Resources/"},  // the module name cannot be had
      {u"", 0, u"", u"Resources/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToNarrowString(c.module)) + " layout " + std::to_string(c.layout));
    // Both settings are replaced before anything is read, so a directory kept from a row with
    // another module would show up as a mismatch.
    win::test::SetModuleFileName(c.module);
    SetResourceLayout(c.layout);
    EXPECT_EQ(GetResourceLayout(), c.layout);
    EXPECT_EQ(GetModuleDirectory(), c.directory);
    EXPECT_EQ(GetDefaultResourceDirectory(), c.resources);
    EXPECT_EQ(GetModuleDirectoryA(), ToNarrowString(c.directory));
    EXPECT_EQ(GetDefaultResourceDirectoryA(), ToNarrowString(c.resources));
  }
}

TEST_F(ModuleDirectories, RealModuleIsAnAbsoluteDirectory) {
  EXPECT_EQ(GetResourceLayout(), 1u);  // the start-up value
  // No module name is set here, so this reads the real one.
  const std::u16string dir = GetModuleDirectory();
  // Asserted rather than expected, because front() and back() on an empty string are undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), u'/');
  EXPECT_EQ(dir.back(), u'/');
}

}  // namespace
