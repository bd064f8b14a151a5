// Encodings, glyph names, ToUnicode and CMaps, called directly: they are
// plain code inside the engine without engine state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/cos/CosInternal.h"
#include "engine/fonts/CMaps.h"
#include "engine/fonts/Encodings.h"
#include "engine/fonts/GlyphNames.h"
#include "engine/include/KestrelErrors.h"

namespace {

using namespace kestrel::engine::fonts;
using kestrel::engine::cos::CosError;

// The error code a call throws, 0 when it throws none.
template <class Fn>
int ErrorOf(Fn&& fn) {
  // A CosError is the one exception turned into a code; another type passes through and fails the
  // test. What the call returns is dropped.
  try {
    fn();
  } catch (const CosError& e) {
    return e.code;
  }
  return 0;
}

// A code without a glyph has a null entry, which becomes an empty string so that cases can compare
// text. The code must be an index of the table.
std::string Name(BaseEncoding base, int code) {
  const char* name = TableOf(base)[static_cast<std::size_t>(code)];
  return name == nullptr ? "" : name;
}

// The cases pick codes on which the encodings part: 0x27 is quotesingle in WinAnsi but quoteright
// in Standard, and 0xA0 is a space, the Euro or nothing depending on the base. An empty name
// stands for a code the table leaves open.
TEST(EncodingsTest, TablesGiveTheNamesOfEachCode) {
  struct Case {
    BaseEncoding base;
    int code;
    const char* name;
  } cases[] = {
      {BaseEncoding::WinAnsi, 65, "A"},           {BaseEncoding::WinAnsi, 129, ""},
      {BaseEncoding::WinAnsi, 0x80, "Euro"},      {BaseEncoding::WinAnsi, 0xA0, "space"},
      {BaseEncoding::WinAnsi, 0xAD, "hyphen"},    {BaseEncoding::WinAnsi, 0x27, "quotesingle"},
      {BaseEncoding::WinAnsi, 0x9E, "zcaron"},    {BaseEncoding::WinAnsi, 31, ""},
      {BaseEncoding::Standard, 0x27, "quoteright"}, {BaseEncoding::Standard, 0x60, "quoteleft"},
      {BaseEncoding::Standard, 0xAE, "fi"},       {BaseEncoding::Standard, 0xA0, ""},
      {BaseEncoding::MacRoman, 0xDB, "currency"}, {BaseEncoding::MacRoman, 0xF0, ""},
      {BaseEncoding::MacRoman, 0xAD, ""},         {BaseEncoding::MacRoman, 0xCA, "space"},
      {BaseEncoding::MacRoman, 0xDE, "fi"},       {BaseEncoding::MacRoman, 0x80, "Adieresis"},
      {BaseEncoding::PDFDoc, 0x18, "breve"},      {BaseEncoding::PDFDoc, 0x80, "bullet"},
      {BaseEncoding::PDFDoc, 0xA0, "Euro"},       {BaseEncoding::PDFDoc, 0x9F, ""},
      {BaseEncoding::PDFDoc, 0xAD, ""},           {BaseEncoding::PDFDoc, 0xE9, "eacute"},
      {BaseEncoding::MacExpert, 0x21, "exclamsmall"}, {BaseEncoding::MacExpert, 0x61, "Asmall"},
      {BaseEncoding::Symbol, 0x61, "alpha"},      {BaseEncoding::Symbol, 0xA5, "infinity"},
      {BaseEncoding::Symbol, 0x80, ""},           {BaseEncoding::ZapfDingbats, 0x21, "a1"},
      {BaseEncoding::ZapfDingbats, 0x80, "a89"},  {BaseEncoding::ZapfDingbats, 0xFE, "a191"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(c.base, c.code), c.name) << static_cast<int>(c.base) << " code " << c.code;
  }
}

// The indexes run from 0 to 4 in a fixed order, so a change of that order fails here. A CMap name
// is no simple encoding and gives -1, and so does "SymbolEncoding", although a Symbol table
// exists.
TEST(EncodingsTest, StandardNamesGiveTheEngineIndex) {
  EXPECT_EQ(EncodingIndexOf("MacRomanEncoding"), 0);
  EXPECT_EQ(EncodingIndexOf("MacExpertEncoding"), 1);
  EXPECT_EQ(EncodingIndexOf("WinAnsiEncoding"), 2);
  EXPECT_EQ(EncodingIndexOf("StandardEncoding"), 3);
  EXPECT_EQ(EncodingIndexOf("PDFDocEncoding"), 4);
  EXPECT_EQ(EncodingIndexOf("Identity-H"), -1);
  EXPECT_EQ(EncodingIndexOf("SymbolEncoding"), -1);
  EXPECT_EQ(EncodingByName("WinAnsiEncoding"), BaseEncoding::WinAnsi);
}

TEST(EncodingsTest, DifferencesApplyOverTheBase) {
  Encoding encoding(BaseEncoding::WinAnsi);
  // A number sets the current code; each name takes it and moves on by one. So 39 puts quoteright
  // at 39 and parenleft at 40. Names before the first number, after a negative one or past 255 are
  // dropped: 254 places y1 and y2, and "past255" would land on 256.
  encoding.ApplyDifferences({std::string("skipped"), 39LL, std::string("quoteright"), std::string("parenleft"),
                             -5LL, std::string("negative"), 254LL, std::string("y1"), std::string("y2"),
                             std::string("past255"), 300LL, std::string("w1"), 129LL, std::string("bullet")});
  EXPECT_EQ(encoding.NameOf(39), "quoteright");
  EXPECT_EQ(encoding.NameOf(40), "parenleft");
  EXPECT_EQ(encoding.NameOf(254), "y1");
  EXPECT_EQ(encoding.NameOf(255), "y2");
  EXPECT_EQ(encoding.NameOf(129), "bullet");
  EXPECT_EQ(encoding.NameOf(65), "A");  // untouched
  EXPECT_EQ(encoding.NameOf(0), "");
  // CodeOf searches the other way, from name to code, and gives no value for a name that was never
  // placed. This shows that the dropped names did not land on some other code.
  EXPECT_EQ(encoding.CodeOf("A"), 65);
  EXPECT_FALSE(encoding.CodeOf("skipped"));
  EXPECT_FALSE(encoding.CodeOf("negative"));
  EXPECT_FALSE(encoding.CodeOf("past255"));
  EXPECT_FALSE(encoding.CodeOf("w1"));
  // Without a base every code starts empty.
  Encoding bare;
  bare.ApplyDifferences({65LL, std::string("g1")});
  EXPECT_EQ(bare.NameOf(65), "g1");
  EXPECT_EQ(bare.NameOf(66), "");
}

// A name is looked up in the list or read as "uni" with groups of four upper-case digits or "u"
// with four to six. A suffix from the first dot is cut off and underscores part the pieces:
// "f_uni0069.alt" loses ".alt", then gives f and i. A name that yields no valid character gives
// empty text.
TEST(GlyphNamesTest, NamesGiveTheirUnicode) {
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"A", u"A"},
      {"Euro", u"\u20AC"},
      {"dalethatafpatah", u"\u05D3\u05B2"},  // two characters in the list
      {"uni20AC", u"\u20AC"},
      {"uni00410042", u"AB"},
      {"uni20ac", u""},      // the digits are upper case
      {"uniD800", u""},      // a surrogate is no character
      {"uni004", u""},
      {"u1F600", u"\U0001F600"},
      {"u10FFFF", u"\U0010FFFF"},
      {"u110000", u""},
      {"u0041", u"A"},
      {"A.swash", u"A"},
      {"f_f_i", u"ffi"},
      {"f_uni0069.alt", u"fi"},
      {".notdef", u""},
      {"nosuchglyph", u""},
      {"a1", u""},  // a dingbat only in the dingbats list
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeOfGlyphName(c.name), c.text) << c.name;
  // The flag adds the dingbats list to the general one, so "a1" is found and "A" still is.
  EXPECT_EQ(UnicodeOfGlyphName("a1", true), u"\u2701");
  EXPECT_EQ(UnicodeOfGlyphName("a89", true), u"\u2768");
  EXPECT_EQ(UnicodeOfGlyphName("A", true), u"A");
  EXPECT_EQ(GlyphNameOfUnicode(U'A'), "A");
  // Without a name in the list one is built from the number: four digits after "uni" up to U+FFFF,
  // and above it "u" with six digits here, a leading zero included.
  EXPECT_EQ(GlyphNameOfUnicode(0xE000), "uniE000");
  EXPECT_EQ(GlyphNameOfUnicode(0x1F600), "u01F600");
}

// Checks the encoding tables against the glyph list, so that a misspelt name in a table shows up.
// Null entries are open codes and are passed over.
TEST(GlyphNamesTest, EveryNameOfTheStandardTablesHasUnicode) {
  for (BaseEncoding base : {BaseEncoding::Standard, BaseEncoding::MacRoman, BaseEncoding::WinAnsi,
                            BaseEncoding::PDFDoc, BaseEncoding::Symbol}) {
    for (const char* name : TableOf(base)) {
      if (name != nullptr) {
        EXPECT_FALSE(UnicodeOfGlyphName(name).empty()) << name;
      }
    }
  }
  // The dingbats have a loop of their own because their names need the flag that turns on their
  // list.
  for (const char* name : TableOf(BaseEncoding::ZapfDingbats)) {
    if (name != nullptr) {
      EXPECT_FALSE(UnicodeOfGlyphName(name, true).empty()) << name;
    }
  }
}

// Holds each form a ToUnicode entry can take in these tests: one character, several, a surrogate
// pair, a glyph name, a counting range and a range with an array. The last range starts at the end
// of a surrogate block, so counting has to carry into the high surrogate.
constexpr const char* kToUnicode = R"(/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def
/CMapName /Adobe-Identity-UCS def
/CMapType 2 def
1 begincodespacerange
<0000> <FFFF>
endcodespacerange
4 beginbfchar
<0003> <0020>
<0024> <00660066>
<0025> <D83DDE00>
<0026> /Euro
endbfchar
3 beginbfrange
<0010> <0019> <0030>
<0030> <0032> [<0041> <00410042> <D835DC00>]
<0040> <0042> <D83DDFFF>
endbfrange
endcmap
CMapName currentdict /CMap defineresource pop
end
end
)";

// The codes are looked up as two-byte ones, as the codespace has them. In the last range U+1F7FF
// is D83D DFFF and the next character D83E DC00; adding one to the last unit alone would give
// E000, which is no low surrogate.
TEST(ToUnicodeTest, EveryFormOfEntryGivesItsText) {
  const auto map = ParseCMap(kToUnicode);
  EXPECT_EQ(map->Registry(), "Adobe");
  EXPECT_EQ(map->Ordering(), "UCS");
  EXPECT_EQ(map->Name(), "Adobe-Identity-UCS");
  EXPECT_TRUE(map->HasUnicodeMappings());
  // A CMap can map to Unicode without mapping to CIDs, and the two are reported apart.
  EXPECT_FALSE(map->HasCidMappings());
  struct Case {
    std::uint32_t code;
    std::optional<std::u16string> text;
  } cases[] = {
      {0x03, u" "},
      {0x24, u"ff"},                            // several characters for one code
      {0x25, u"\U0001F600"},                    // a surrogate pair
      {0x26, u"\u20AC"},                        // a glyph name
      {0x10, u"0"},           {0x19, u"9"},     // a range counts on
      {0x30, u"A"},           {0x31, u"AB"},  {0x32, u"\U0001D400"},  // a range's array
      {0x40, u"\U0001F7FF"},  {0x41, u"\U0001F800"},  // counting crosses the pair's block
      {0x1A, std::nullopt},   {0x04, std::nullopt},
  };
  // Codes 0x1A, one past a range, and 0x04, one past a single entry, must give no value, which is
  // not the same as empty text.
  for (const Case& c : cases) EXPECT_EQ(map->UnicodeOf(c.code, 2), c.text) << c.code;
  // A glyph name that tells no character maps nothing, so that the font's
  // other sources are asked; in a range's array it leaves its code alone.
  const auto unknown = ParseCMap(
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> /no.such.glyph endbfchar "
      "1 beginbfrange <42> <43> [/no.such.glyph /C] endbfrange");
  EXPECT_EQ(unknown->UnicodeOf(0x41, 1), std::nullopt);
  EXPECT_EQ(unknown->UnicodeOf(0x42, 1), std::nullopt);
  // The failed first element still uses up its place in the array, so C stays with 0x43 and does
  // not slide down to 0x42.
  EXPECT_EQ(unknown->UnicodeOf(0x43, 1), u"C");
  // A simple font asks with one-byte codes; the CMap wrote two.
  EXPECT_EQ(map->UnicodeOf(0x10, 1), u"0");
  // Decoding splits by the codespace.
  const auto runs = map->Decode(std::string("\x00\x24\x00\x10", 4));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].code, 0x24u);
  EXPECT_EQ(runs[1].length, 2);
}

// Codes of one, two and four bytes in one CMap: the codespace holding the first byte decides how
// many bytes a code takes.
TEST(ToUnicodeTest, CodesOfOneToFourBytes) {
  const auto map = ParseCMap(R"(
3 begincodespacerange <00> <7F> <8000> <BFFF> <C0000000> <FFFFFFFF> endcodespacerange
3 beginbfchar <41> <0061> <8001> <0062> <C0000001> <0063> endbfchar
1 beginbfrange <C0000010> <C00000FF> <3041> endbfrange)");
  // The length is given because the bytes hold zeros, at which a plain literal would end. They
  // split as 41, 8001, C0000001, C0000012 and 7F, or 1 + 2 + 4 + 4 + 1 = 12.
  const std::string bytes("\x41\x80\x01\xC0\x00\x00\x01\xC0\x00\x00\x12\x7F", 12);
  const auto runs = map->Decode(bytes);
  ASSERT_EQ(runs.size(), 5u);
  const int lengths[] = {1, 2, 4, 4, 1};
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].length, lengths[i]) << i;
  EXPECT_EQ(map->UnicodeOf(runs[0].code, 1), u"a");
  EXPECT_EQ(map->UnicodeOf(runs[1].code, 2), u"b");
  EXPECT_EQ(map->UnicodeOf(runs[2].code, 4), u"c");
  // The code lies two past the start of its range, C0000010, so the text is U+3041 plus 2.
  EXPECT_EQ(map->UnicodeOf(runs[3].code, 4), u"\u3043");
  // 7F is in the codespace and is split off as a code, but no entry gives it a text.
  EXPECT_FALSE(map->UnicodeOf(runs[4].code, 1));
}

// The entries are laid out to meet: 8150 to 8152 lie inside the range before them, 7E follows
// directly after the one-byte range, and the notdef range covers the codes below 20. Tests below
// count on these numbers.
constexpr const char* kShiftCMap = R"(%!PS-Adobe-3.0 Resource-CMap
/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo 3 dict dup begin
  /Registry (Adobe) def
  /Ordering (Japan1) def
  /Supplement 2 def
end def
/CMapName /Test-V def
/WMode 1 def
2 begincodespacerange
<00> <80>
<8140> <9FFC>
endcodespacerange
1 beginnotdefrange
<00> <1f> 231
endnotdefrange
3 begincidrange
<20> <7d> 231
<8140> <817e> 633
<8150> <8152> 9000
endcidrange
1 begincidchar
<7e> 631
endcidchar
endcmap
)";

TEST(CMapTest, CodespacesSplitCodesAndRangesGiveCids) {
  const auto map = ParseCMap(kShiftCMap);
  EXPECT_EQ(map->Name(), "Test-V");
  EXPECT_EQ(map->WMode(), 1);
  EXPECT_EQ(map->Registry(), "Adobe");
  EXPECT_EQ(map->Ordering(), "Japan1");
  EXPECT_EQ(map->Supplement(), 2);
  // The eleven bytes end in the middle of a two-byte code, and A0 before it starts none.
  const auto runs = map->Decode(std::string("A\x81\x41\x81\x51\x05~\x81\x53\xA0\x81", 11));
  struct Expect {
    std::uint32_t code;
    int length;
    std::uint32_t cid;
  } expected[] = {
      {0x41, 1, 264},     {0x8141, 2, 634}, {0x8151, 2, 9001},  // the later range wins where they overlap
      {0x05, 1, 231},     {0x7E, 1, 631},   {0x8153, 2, 652},   // notdef; cidchar; past the overlap
      {0xA0, 1, 0},       {0x81, 1, 0},                         // no range holds it; cut off
  };
  // An assertion, since the loop below uses one index for both lists.
  ASSERT_EQ(runs.size(), std::size(expected));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].code, expected[i].code) << i;
    EXPECT_EQ(runs[i].length, expected[i].length) << i;
    EXPECT_EQ(runs[i].cid, expected[i].cid) << i;
  }
  // Length 0 marks the end of the data; bytes that fit no code still give length 1, as A0 does
  // above, so decoding always moves on.
  EXPECT_TRUE(map->Next(nullptr, 0).length == 0);
}

TEST(CMapTest, UseCMapTakesTheBaseBelowItsOwnEntries) {
  const auto base = ParseCMap(kShiftCMap);
  // This CMap has no codespace, writing mode or collection of its own, so what is checked below
  // for those comes from the base.
  const auto map = ParseCMap("1 begincidchar <41> 7 endcidchar", base);
  EXPECT_EQ(map->Base(), base);
  // The depth counts the CMap itself: 1 for the base and 2 for the one over it.
  EXPECT_EQ(map->Depth(), 2);
  EXPECT_EQ(map->WMode(), 1);
  EXPECT_EQ(map->Ordering(), "Japan1");
  // The two-byte split of 81 41 shows that the base's codespaces are used. "A" takes the CMap's
  // own 7 in place of 264, and "B" the base's 231 + 34 = 265.
  const auto runs = map->Decode("AB\x81\x41");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].cid, 7u);
  EXPECT_EQ(runs[1].cid, 265u);
  EXPECT_EQ(runs[2].cid, 634u);
  // By name, in the data.
  const auto byName = ParseCMap("/Identity-V usecmap 1 begincidchar <0041> 7 endcidchar");
  EXPECT_EQ(byName->WMode(), 1);
  EXPECT_EQ(byName->CidOf(0x41, 2), 7u);
  // Codes without an entry of their own still go through the identity.
  EXPECT_EQ(byName->CidOf(0x42, 2), 0x42u);
  // A writing mode the CMap defines is its own, before its usecmap or after.
  EXPECT_EQ(ParseCMap("/WMode 0 def /Identity-V usecmap")->WMode(), 0);
  // An explicit 0 must be told from no writing mode at all, or the 1 of the base would take its
  // place.
  EXPECT_EQ(ParseCMap("/Identity-V usecmap /WMode 0 def")->WMode(), 0);
  EXPECT_EQ(ParseCMap("/WMode 1 def /Identity-H usecmap")->WMode(), 1);
  EXPECT_EQ(ParseCMap("/WMode 0 def", PredefinedCMap("Identity-V"))->WMode(), 0);
}

// A ToUnicode's texts of two-byte codes: its own entries first, then its
// base's, at codes below, at and past its highest one alike.
TEST(ToUnicodeTest, OwnEntriesThenTheBasesAtEveryCode) {
  const auto base = ParseCMap(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 3 beginbfchar <0005> <0042> <0030> <0043> "
      "<2000> <0044> endbfchar");
  // The range gives 0005 the text b, which hides the base's B. Its highest own code is 0010, so
  // 0030 and 2000 have to be answered by the base.
  const auto map = ParseCMap("1 beginbfrange <0004> <0006> <0061> endbfrange 1 beginbfchar <0010> <00660066> endbfchar", base);
  struct Case {
    std::uint32_t code;
    std::optional<std::u16string> text;
  } cases[] = {
      {0x0004, u"a"}, {0x0005, u"b"}, {0x0006, u"c"},  // own, over the base's
      {0x0010, u"ff"},                                 // own, more than one unit
      {0x0030, u"C"}, {0x2000, u"D"},                  // the base's, past the highest own code
      {0x0003, std::nullopt}, {0x0011, std::nullopt}, {0x2001, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(map->UnicodeOf(c.code, 2), c.text) << c.code;
}

TEST(CMapTest, UseCMapChainsAreLimited) {
  std::shared_ptr<const CMap> map = ParseCMap(kShiftCMap);
  int error = 0;
  // Each successful round puts one more CMap on the chain. The round that throws assigns nothing,
  // so the map keeps the longest chain that was accepted. The 20 rounds are enough as long as the
  // limit is not above 20.
  for (int i = 0; i < 20 && error == 0; ++i) error = ErrorOf([&] { map = ParseCMap("", map); });
  // A chain that is too long gives the same error as a loop.
  EXPECT_EQ(error, kestrel::kErrCMapLoop);
  EXPECT_EQ(map->Depth(), kestrel::engine::limits::kMaxCMapDepth);
}

TEST(CMapTest, DamagedDataGivesWhatItCanOrAnError) {
  // A range of 2^24 codes, too many entries: errors.
  EXPECT_EQ(ErrorOf([] { ParseCMap("1 begincidrange <000000> <FFFFFF> 0 endcidrange"); }), kestrel::kErrBadCMap);
  EXPECT_EQ(ErrorOf([] { ParseCMap("1 beginbfrange <000000> <FFFFFF> <0041> endbfrange"); }), kestrel::kErrBadCMap);
  // A base named in the data that cannot be found is an error, not an empty base.
  EXPECT_EQ(ErrorOf([] { ParseCMap("/NoSuchCMap-H usecmap"); }), kestrel::kErrUnknownCMap);
  std::string many = "beginbfchar ";
  // The comparison with <= writes one entry more than the limit allows. They all repeat the same
  // code, so it is the entries that count and not the distinct codes.
  for (std::size_t i = 0; i <= kestrel::engine::limits::kMaxCMapEntries; ++i) many += "<01> <41> ";
  EXPECT_EQ(ErrorOf([&] { ParseCMap(many); }), kestrel::kErrBadCMap);

  // Cut off in a section: what came before the cut stays.
  std::string whole(kShiftCMap);
  // The cut falls inside the hex string of the last range, leaving "<81". The entries of the same
  // section that were complete before it must still answer.
  const auto cut = ParseCMap(whole.substr(0, whole.find("<8150>") + 3));
  EXPECT_EQ(cut->CidOf(0x41, 1), 264u);
  EXPECT_EQ(cut->CidOf(0x8141, 2), 634u);
  // Any prefix parses without a crash.
  for (std::size_t n = 0; n < whole.size(); n += 7) ParseCMap(whole.substr(0, n));

  // Entries that make no sense are skipped; the rest stands.
  const auto odd = ParseCMap(R"(
1 begincodespacerange <00> endcodespacerange
beginbfchar <0102030405> <41> <42> (x) <43> <0044> <44> endbfchar
beginbfrange <50> <40> <0041> <60> <61> [<0041> /B] <70> <71> <0048> endbfrange
begincidrange <20> <7E> -1 <20> <7E> 99999999999 <41> <42> 5 endcidrange
<< /WMode (x) /Registry 5 >> def
)");
  EXPECT_EQ(odd->UnicodeOf(0x43, 1), u"D");
  EXPECT_FALSE(odd->UnicodeOf(0x44, 1));  // a code without its text
  EXPECT_FALSE(odd->UnicodeOf(0x40, 1));
  EXPECT_EQ(odd->UnicodeOf(0x60, 1), u"A");
  EXPECT_EQ(odd->UnicodeOf(0x61, 1), u"B");
  // The range 70 to 71 starts at H, so 71 is I; it comes after the backwards range and shows that
  // reading went on.
  EXPECT_EQ(odd->UnicodeOf(0x71, 1), u"I");
  EXPECT_FALSE(odd->UnicodeOf(0x42, 1));
  EXPECT_EQ(odd->CidOf(0x42, 1), 6u);
  // The two ranges over 20 to 7E have the CIDs -1 and 99999999999. Both are dropped, so the code
  // is unmapped and gives 0.
  EXPECT_EQ(odd->CidOf(0x20, 1), 0u);
  // A /WMode that is a string is ignored and the default stays.
  EXPECT_EQ(odd->WMode(), 0);
}

// CMaps of CJK fonts hold thousands of entries and are looked up through
// tables made once; they must answer as the entries say.
TEST(CMapTest, LargeCMapsAnswerAsTheirEntriesSay) {
  std::string cids = "1 begincodespacerange <8140> <9FFC> endcodespacerange\n1 begincodespacerange <00> <7F> endcodespacerange\n";
  std::string text = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  // One range for each lead byte from 81 to 9F. Its 63 codes start at the CID lead * 100, so no
  // two ranges share a CID and a wrong table row shows in the result.
  for (int lead = 0x81; lead <= 0x9F; ++lead) {
    char line[96];
    std::snprintf(line, sizeof line, "1 begincidrange <%02X40> <%02X7E> %d endcidrange\n", lead, lead, lead * 100);
    cids += line;
    // The text equals the code, so 810F must give U+810F.
    std::snprintf(line, sizeof line, "1 beginbfrange <%02X00> <%02X0F> <%02X00> endbfrange\n", lead, lead, lead);
    text += line;
  }
  // 1100 single entries map 4000 and up to 4E00 and up, far more than the other tests have. They
  // reach 444B, so they cover the two codes replaced below.
  for (int code = 0; code < 1100; ++code) {
    char line[64];
    std::snprintf(line, sizeof line, "1 beginbfchar <%04X> <%04X> endbfchar\n", 0x4000 + code, 0x4E00 + code);
    text += line;
  }
  // Both codes already have a text from the loop above; the later entry must win, also where its
  // text is not one unit long.
  text += "1 beginbfchar <4100> <D83DDE00> endbfchar 1 beginbfchar <4101> <00660069> endbfchar\n";
  cids += "1 begincidchar <41> 7 endcidchar\n1 beginnotdefrange <9F80> <9FFC> 1 endnotdefrange\n";
  const auto cidMap = ParseCMap(cids);
  EXPECT_EQ(cidMap->CidOf(0x8141, 2), 0x81u * 100 + 1);
  // 7E is 62 past 40, the last code of the range: 159 * 100 + 62 = 15962.
  EXPECT_EQ(cidMap->CidOf(0x9F7E, 2), 0x9Fu * 100 + 0x3E);
  EXPECT_EQ(cidMap->CidOf(0x9F90, 2), 1u);  // notdef
  // 8180 is a valid two-byte code past the end of the range for lead byte 81, so it gives 0.
  EXPECT_EQ(cidMap->CidOf(0x8180, 2), 0u);
  EXPECT_EQ(cidMap->CidOf(0x41, 1), 7u);
  // The literal is in pieces because a hex escape takes all hex digits that follow: "\x41A" would
  // be read as one number.
  const auto runs = cidMap->Decode("\x81\x41" "A" "\x9F\x90" "\x81\x7F" "\x81");
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].cid, 0x81u * 100 + 1);
  EXPECT_EQ(runs[1].cid, 7u);
  EXPECT_EQ(runs[2].cid, 1u);
  EXPECT_EQ(runs[3].cid, 0u);  // in the codespace, mapped by no range
  // A lead byte at the end of the data stands alone as a code of one byte.
  EXPECT_EQ(runs[4].length, 1);

  // Over a base with large tables of its own, the CMap's entries still come first.
  const auto over = ParseCMap("1 begincidchar <8141> 5 endcidchar", cidMap);
  EXPECT_EQ(over->CidOf(0x8141, 2), 5u);
  // Taken from the second code, 8142, which the upper CMap lacks: the base gives 12900 + 2.
  EXPECT_EQ(over->Decode("\x81\x41\x81\x42")[1].cid, 0x81u * 100 + 2);

  const auto unicode = ParseCMap(text);
  EXPECT_EQ(unicode->UnicodeOf(0x4000, 2), u"\u4E00");
  // The last of the single entries, so an end that is off by one would show.
  EXPECT_EQ(unicode->UnicodeOf(0x4000 + 1099, 2), std::u16string(1, static_cast<char16_t>(0x4E00 + 1099)));
  EXPECT_EQ(unicode->UnicodeOf(0x810F, 2), std::u16string(1, static_cast<char16_t>(0x810F)));
  EXPECT_EQ(unicode->UnicodeOf(0x4100, 2), u"\U0001F600");
  EXPECT_EQ(unicode->UnicodeOf(0x4101, 2), u"fi");
  // One past the range that ends at 810F.
  EXPECT_FALSE(unicode->UnicodeOf(0x8110, 2));
  std::u16string appended = u">";
  // The text is added behind what the string holds. When a code has none the call returns false
  // and leaves the string alone, as the last check shows.
  EXPECT_TRUE(unicode->AppendUnicodeOf(0x4001, 2, appended));
  EXPECT_FALSE(unicode->AppendUnicodeOf(0x3FFF, 2, appended));
  EXPECT_EQ(appended, u">\u4E01");
}

TEST(PredefinedCMapTest, IdentityIsBuiltIn) {
  const auto h = PredefinedCMap("Identity-H");
  const auto v = PredefinedCMap("Identity-V");
  EXPECT_TRUE(h->IsIdentity());
  EXPECT_EQ(h->WMode(), 0);
  EXPECT_EQ(v->WMode(), 1);
  EXPECT_EQ(h->Ordering(), "Identity");
  // Each pair of bytes is its own CID. The odd byte at the end makes no pair and gives a code of
  // length 1 with CID 0.
  const auto runs = h->Decode(std::string("\x12\x34\xFF\xFF\x01", 5));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].cid, 0x1234u);
  EXPECT_EQ(runs[1].cid, 0xFFFFu);
  EXPECT_EQ(runs[2].length, 1);
  EXPECT_EQ(runs[2].cid, 0u);
}

TEST(PredefinedCMapTest, SystemCMapsDecodeAndGiveTheCollectionsUnicode) {
  const auto sjis = PredefinedCMap("90ms-RKSJ-H");
  // Equal pointers show that the second call gets the same object and does not load another.
  EXPECT_EQ(sjis.get(), PredefinedCMap("90ms-RKSJ-H").get());  // loaded once
  EXPECT_EQ(sjis->Ordering(), "Japan1");
  // "A", then the two-byte codes of the two characters of "Japan".
  const auto runs = sjis->Decode("A\x93\xfa\x96\x7b");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].length, 1);
  EXPECT_EQ(runs[0].cid, 264u);
  EXPECT_EQ(runs[1].length, 2);
  const auto unicode = CollectionUnicodeOf("Adobe", "Japan1");
  ASSERT_NE(unicode, nullptr);
  // The collection's table is shared in the same way.
  EXPECT_EQ(unicode.get(), CollectionUnicodeOf("Adobe", "Japan1").get());
  EXPECT_EQ(unicode->UnicodeOf(runs[1].cid), u"\u65E5");
  EXPECT_EQ(unicode->UnicodeOf(runs[2].cid), u"\u672C");
  EXPECT_EQ(unicode->UnicodeOf(runs[0].cid), u"A");
  // CID 0 and a CID far beyond the table give empty text, so callers need not check the range
  // first.
  EXPECT_EQ(unicode->UnicodeOf(0), u"");
  EXPECT_EQ(unicode->UnicodeOf(1u << 30), u"");
  // The vertical CMap uses the horizontal one.
  const auto vertical = PredefinedCMap("90ms-RKSJ-V");
  EXPECT_EQ(vertical->WMode(), 1);
  EXPECT_EQ(vertical->CidOf(0x93fa, 2), runs[1].cid);

  // Without a known character collection there is no table: Identity names none, and the registry
  // has to fit as well as the ordering.
  EXPECT_EQ(CollectionUnicodeOf("Adobe", "Identity"), nullptr);
  EXPECT_EQ(CollectionUnicodeOf("Other", "Japan1"), nullptr);
  EXPECT_NE(CollectionUnicodeOf("Adobe", "GB1"), nullptr);
}

TEST(PredefinedCMapTest, NamesThatAreNoCMapAreUnknown) {
  // Names with path parts, and one that names a collection's folder instead of a CMap, must find
  // nothing.
  for (const char* name : {"NoSuch-H", "../Adobe-Japan1/90ms-RKSJ-H", "/etc/passwd", "", ".", "Adobe-Japan1"}) {
    EXPECT_EQ(FindPredefinedCMap(name), nullptr) << name;
    // The two calls differ in how they say so: FindPredefinedCMap returns null, PredefinedCMap
    // throws.
    EXPECT_EQ(ErrorOf([&] { PredefinedCMap(name); }), kestrel::kErrUnknownCMap) << name;
  }
}

// CMap folders of a test's own: restored when it ends.
class OwnFolder : public ::testing::Test {
 protected:
  // The files go one level down, into a collection's folder, as the search expects. The test's
  // name is part of the path, which keeps tests of this fixture apart.
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
              ("cmaps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_ / "Test-Collection");
  }
  void TearDown() override {
    // An empty list brings back the default folders. This runs before the files go, so the search
    // no longer points at a deleted folder.
    SetCMapFolders({});
    std::filesystem::remove_all(folder_);
  }
  void Write(const std::string& name, const std::string& data) {
    // The stream is a temporary, closed at the end of the statement, so the data is on disk before
    // a CMap is looked up. An existing file of that name is replaced.
    std::ofstream(folder_ / "Test-Collection" / name, std::ios::binary) << data;
  }
  std::filesystem::path folder_;
};

TEST_F(OwnFolder, UseCMapLoopsAreRefused) {
  Write("Loop-A", "/Loop-B usecmap");
  Write("Loop-B", "/Loop-A usecmap");
  Write("Self", "/Self usecmap");
  Write("Fine", "/Identity-H usecmap 1 begincidchar <0041> 5 endcidchar");
  SetCMapFolders({folder_.string()});
  EXPECT_EQ(ErrorOf([] { FindPredefinedCMap("Loop-A"); }), kestrel::kErrCMapLoop);
  EXPECT_EQ(ErrorOf([] { FindPredefinedCMap("Self"); }), kestrel::kErrCMapLoop);
  // The loop is also found when it is entered from data parsed directly, which has no name of its
  // own.
  EXPECT_EQ(ErrorOf([] { ParseCMap("/Loop-B usecmap"); }), kestrel::kErrCMapLoop);
  // A failed load leaves nothing behind that would break the next.
  const auto fine = PredefinedCMap("Fine");
  // The entry of the CMap comes first and the identity answers the rest, as for one that was never
  // near a failed load.
  EXPECT_EQ(fine->CidOf(0x41, 2), 5u);
  EXPECT_EQ(fine->CidOf(0x42, 2), 0x42u);
  // The system's CMaps are not searched while the folders are replaced.
  EXPECT_EQ(FindPredefinedCMap("90ms-RKSJ-H"), nullptr);
}

// A collection's Unicode read straight from a plain file, or by the general
// reader where the file is not plain, is what inverting its CMap gives.
TEST_F(OwnFolder, TheCollectionsUnicodeIsThatOfItsCMapWhateverItsForm) {
  Write("Base-H", "1 begincidchar <0042> 7 endcidchar");
  const char* const cases[] = {
      // plain: ranges, characters, a surrogate pair, other sections and a header
      "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (GB1) def end def\n"
      "1 begincodespacerange <0000> <ffff> endcodespacerange\n1 beginnotdefrange <0000> <001f> 1 endnotdefrange\n"
      "2 begincidrange <0041> <0043> 10 <00e9> <00e9> 20 endcidrange\n"
      "2 begincidchar <d840dc0b> 30 <2f00> 10 endcidchar endcmap",
      // later entries win over earlier ones they overlap
      "2 begincidrange <0041> <0045> 10 <0043> <0043> 40 endcidrange",
      "2 begincidchar <0045> 5 <0041> 6 endcidchar 1 begincidrange <0041> <0041> 9 endcidrange",
      // a base, and a base not found
      "/Base-H usecmap 1 begincidchar <0041> 8 endcidchar",
      "/NoSuch-H usecmap 1 begincidchar <0041> 8 endcidchar",
      // what only the general reader reads
      "1 begincidchar <00 41> 9 <0042> endcidchar % begincidrange\n(begincidchar) <0043> 3",
      "2 begincidchar <0041> 9 <004> 2 <0043> endcidchar 1 begincidrange <0044> <0045> +3 endcidrange",
      "1 begincidchar <0041> 9 begincidrange <0042> <0043> 5 endcidrange",
      "1 begincidrange <0041> <0042> 99999999999 endcidrange 1 begincidchar <0043> 4",
  };
  // The same file name is written anew for each case, as it is the CMap from which this
  // collection's Unicode is made.
  for (const char* text : cases) {
    Write("UniGB-UTF16-H", text);
    // Setting the folders again drops what was loaded from them; without it the case before would
    // still answer.
    SetCMapFolders({folder_.string()});
    std::shared_ptr<const CMap> map;
    const int error = ErrorOf([&] { map = PredefinedCMap("UniGB-UTF16-H"); });
    // Dropped once more, so that CollectionUnicodeOf starts from the file and not from the CMap
    // just loaded.
    SetCMapFolders({folder_.string()});
    std::shared_ptr<const CollectionUnicode> got;
    // Both ways must fail alike, with the same code, as in the case whose base is not found. There
    // is then no CMap to invert and the comparison is skipped.
    EXPECT_EQ(ErrorOf([&] { got = CollectionUnicodeOf("Adobe", "GB1"); }), error) << text;
    if (error != 0) continue;
    const auto expected = InvertUnicodeCMap(*map);
    ASSERT_NE(got, nullptr) << text;
    // The sizes come first because the loop asks both tables for the same CIDs.
    ASSERT_EQ(got->Size(), expected->Size()) << text;
    for (std::uint32_t cid = 0; cid < got->Size(); ++cid) EXPECT_EQ(got->ScalarOf(cid), expected->ScalarOf(cid)) << text;
  }
  Write("UniGB-UTF16-H", "2 begincidrange <0041> <0045> 10 <0043> <0043> 40 endcidrange");
  SetCMapFolders({folder_.string()});
  const auto overlapped = CollectionUnicodeOf("Adobe", "GB1");
  ASSERT_NE(overlapped, nullptr);
  // The first range gives 41 to 45 the CIDs 10 to 14, then 43 alone is moved to 40. So CID 40 is
  // C, CID 12 has lost its character and 14 is still E.
  EXPECT_EQ(overlapped->ScalarOf(40), U'C');
  EXPECT_EQ(overlapped->ScalarOf(12), 0u);
  EXPECT_EQ(overlapped->ScalarOf(14), U'E');
}

TEST_F(OwnFolder, TheFirstFolderWins) {
  Write("Both-H", "1 begincidchar <41> 1 endcidchar");
  // The second folder lies inside the first, but its CMaps are in C, one level deeper than the
  // first folder's own.
  const std::filesystem::path second = folder_ / "second";
  std::filesystem::create_directories(second / "C");
  std::ofstream(second / "C" / "Both-H") << "1 begincidchar <41> 2 endcidchar";
  std::ofstream(second / "C" / "Only-H") << "1 begincidchar <41> 3 endcidchar";
  SetCMapFolders({folder_.string(), second.string()});
  // Both folders have Both-H with different CIDs, so the number tells which file was read. Only-H
  // shows that the search goes on to the second folder when the first has no such name.
  EXPECT_EQ(PredefinedCMap("Both-H")->CidOf(0x41, 1), 1u);
  EXPECT_EQ(PredefinedCMap("Only-H")->CidOf(0x41, 1), 3u);
}

TEST(PredefinedCMapTest, TheEnginesOwnFolderComesFirst) {
  const std::vector<std::string> folders = CMapFolders();
  // An assertion, as the two entries are used by index below.
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(std::filesystem::path(folders[0]).filename(), "CMap");
  EXPECT_EQ(std::filesystem::path(folders[0]).parent_path().filename(), "Resources");
  EXPECT_EQ(folders[1], "/usr/share/poppler/cMap");
  // A CMap there is found; the name is this process's own, as other test
  // processes read the same folder.
  const std::string name = "Test-" + std::to_string(::getpid()) + "-V";
  const std::filesystem::path own = std::filesystem::path(folders[0]) / ("Test-" + name) / name;
  // The folder must be there already: create_directories would otherwise make it and hide that it
  // was missing.
  ASSERT_TRUE(std::filesystem::is_directory(folders[0]));
  std::filesystem::create_directories(own.parent_path());
  std::ofstream(own) << "/WMode 1 def";
  // Keeps the default folders but starts the search anew, so that the file just written is seen.
  SetCMapFolders({});
  const auto found = FindPredefinedCMap(name);
  // Removed before the assertions, because a failing one leaves the test at once and the file
  // would stay in the engine's folder.
  std::filesystem::remove_all(own.parent_path());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->WMode(), 1);
}

TEST(PredefinedCMapTest, ThreadsLoadAndShareThemAtOnce) {
  std::vector<std::thread> threads;
  // One slot for each thread, so the threads write without a lock.
  std::vector<std::uint32_t> cids(8);
  for (std::size_t i = 0; i < cids.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and lives until the threads are joined.
    threads.emplace_back([&, i] {
      // The threads load two different CMaps of one collection, so loads of the same and of
      // different data run side by side.
      const auto map = PredefinedCMap(i % 2 == 0 ? "UniGB-UCS2-H" : "GBK-EUC-H");
      const auto unicode = CollectionUnicodeOf("Adobe", "GB1");
      cids[i] = unicode ? static_cast<std::uint32_t>(unicode->Size()) : 0;
      // A wrong result is marked with 0 in the thread's slot and judged after the join.
      if (map->Ordering() != "GB1") cids[i] = 0;
    });
  }
  // The slots may be read once all threads have ended, and a thread must be joined before it is
  // destroyed.
  for (std::thread& thread : threads) thread.join();
  for (std::uint32_t value : cids) EXPECT_EQ(value, cids[0]);
  // Equal values alone would also hold if every thread had failed with 0; the lower bound rules
  // that out.
  EXPECT_GT(cids[0], 20000u);
}

}  // namespace
