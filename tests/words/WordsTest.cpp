// Words through the exports, as .NET finds them: the configuration record,
// the lifetimes of finders, words and styles against the engine's counts,
// styles and their texts, enumeration with a .NET callback, the flags, and
// the words of made and real files against pdftotext.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <tuple>

#include "engine/testing/KestrelWordTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/interop/GeometryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/fonts/WordSupport.h"
#include "tests/host/Delegates.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CStyleTransition;
using kestrel::CWord;
using kestrel::CWordFinder;
using kestrel::WordFinderConfig;
using kestrel::interop::FactoryClass;
using wordtest::Made;
using wordtest::Standard;

constexpr char kInvalid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

std::string S(const std::u16string& text) { return wordtest::Utf8(text); }

class WordsTest : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_EQ(kestrel::test::LiveWordFinders(), 0);
    ASSERT_EQ(kestrel::test::LiveWordLists(), 0);
  }
  void TearDown() override {
    finder_.reset();
    doc_.reset();
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);
    EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
  }

  // Writes and opens a made document and makes a finder for it.
  void Open(const Made& made, WordFinderConfig* config = nullptr) { OpenAs(made, "words.pdf", config); }
  // The same under a name of its own, for a table's cases that pdftotext
  // reads too.
  void OpenAs(const Made& made, const std::string& name, WordFinderConfig* config = nullptr) {
    path_ = dir_.File(name);
    made.Write(path_);
    OpenFile(path_, config);
  }
  // Adds a page of content over resources to a document made with qpdf,
  // writes it under a name of its own and opens it.
  void OpenQpdfPage(QPDF& pdf, QPDFObjectHandle resources, const std::string& content, const std::string& name) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    path_ = dir_.File(name);
    QPDFWriter writer(pdf, path_.c_str());
    writer.setStaticID(true);
    writer.write();
    OpenFile(path_);
  }
  // The same over resources of one font.
  void OpenQpdfPage(QPDF& pdf, const std::string& key, QPDFObjectHandle font, const std::string& content,
                    const std::string& name) {
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey(key, font);
    OpenQpdfPage(pdf, resources, content, name);
  }
  void OpenFile(const std::string& path, WordFinderConfig* config = nullptr) {
    finder_.reset();
    doc_ = contenttest::Open(path);
    ASSERT_NE(doc_, nullptr);
    finder_ = wordtest::MakeFinder(doc_.get(), config);
    ASSERT_NE(finder_, nullptr);
  }
  std::vector<std::string> Texts(int page = 0) {
    std::vector<std::string> out;
    for (const auto& w : wordtest::PageWords(finder_.get(), page)) out.push_back(S(w));
    return out;
  }

  // pdftotext's words of the first page of path_, as written or in the
  // normal form the comparisons take; in its default or its raw order.
  std::vector<std::string> PdftotextTexts(bool normal = false, const std::string& options = "") const {
    auto words = wordtest::PdftotextWords(path_, 0, options);
    if (normal) words = wordtest::Normal(words);
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(S(w));
    return out;
  }

  testpdf::TempDir dir_;
  std::string path_;
  contenttest::Document doc_;
  wordtest::Finder finder_;
};

// ---- the configuration record ----

struct Flag {
  const char* name;
  unsigned (*get)(WordFinderConfig*);
  void (*set)(WordFinderConfig*, unsigned);
  std::size_t offset;
};

#define KESTREL_FLAG_ROW(Name, field)                                                    \
  Flag{#Name, &CSharp_WordFinderConfig_##Name##_get, &CSharp_WordFinderConfig_##Name##_set, \
       offsetof(WordFinderConfig, field)},
const Flag kFlags[] = {KESTREL_WORD_FINDER_FLAGS(KESTREL_FLAG_ROW)};
#undef KESTREL_FLAG_ROW

TEST_F(WordsTest, EachFlagSetterWritesOnlyItsTwoBytes) {
  ASSERT_EQ(std::size(kFlags), 18u);
  for (const Flag& flag : kFlags) {
    SCOPED_TRACE(flag.name);
    CSharp_new_WordFinderConfig();
    auto* config = host::Expect<WordFinderConfig>(FactoryClass::WordFinderConfig);
    unsigned char before[60];
    std::memcpy(before, config, 60);
    std::uint32_t size;
    std::memcpy(&size, before, 4);
    EXPECT_EQ(size, 60u);
    for (std::size_t i = 4; i < 60; ++i) EXPECT_EQ(before[i], 0) << i;
    for (const Flag& other : kFlags) EXPECT_EQ(other.get(config), 0u);

    flag.set(config, 7);
    EXPECT_EQ(flag.get(config), 1u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(config);
    for (std::size_t i = 0; i < 60; ++i) {
      if (i == flag.offset) EXPECT_EQ(bytes[i], 1);
      else if (i == flag.offset + 1) EXPECT_EQ(bytes[i], 0);
      else EXPECT_EQ(bytes[i], before[i]) << i;
    }
    flag.set(config, 0);
    EXPECT_EQ(flag.get(config), 0u);
    EXPECT_EQ(std::memcmp(before, config, 60), 0);
  }
  EXPECT_EQ(CSharp_WordFinderConfig_NoStyleInfo_get(nullptr), 0u);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null _t_PDWordFinderConfig *");
}

TEST_F(WordsTest, FinderKeepsItsCopyOfTheConfiguration) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (Hello) Tj ET"};
  CSharp_new_WordFinderConfig();
  auto* config = host::Expect<WordFinderConfig>(FactoryClass::WordFinderConfig);
  Open(made, config);
  CSharp_WordFinderConfig_NoStyleInfo_set(config, 1);

  wordtest::Words words(CSharp_WordFinder_GetWordList(finder_.get(), 0));
  ASSERT_EQ(CSharp_WordVector_size(words.get()), 1);
  CWord* word = CSharp_WordVector_getitem(words.get(), 0);
  StyleTransitionVectorNative* styles = CSharp_Word_StyleTransitions_get(word);
  EXPECT_EQ(CSharp_StyleTransitionVector_size(styles), 1);
  CSharp_delete_StyleTransitionVector(styles);
  CSharp_delete_Word(word);
}

// ---- lifetimes ----

TEST_F(WordsTest, WordsOutliveTheirVectorAndTheLastReleasesListAndFinder) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (one two three) Tj ET", ""};
  Open(made);

  WordVectorNative* words = CSharp_WordFinder_GetWordList(finder_.get(), 0);
  ASSERT_EQ(CSharp_WordVector_size(words), 3);
  CWord* first = CSharp_WordVector_getitem(words, 0);
  CWord* last = CSharp_WordVector_getitem(words, 2);
  CSharp_delete_WordVector(words);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 1);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 1);
  EXPECT_EQ(S(wordtest::TextOf(first)), "one");
  EXPECT_EQ(S(wordtest::TextOf(last)), "three");
  CSharp_delete_Word(first);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 1);
  CSharp_delete_Word(last);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);

  // An empty page lets both go before the call returns.
  WordVectorNative* none = CSharp_WordFinder_GetWordList(finder_.get(), 1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(CSharp_WordVector_size(none), 0);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
  CSharp_delete_WordVector(none);

  // A page out of range is the engine's error.
  EXPECT_EQ(CSharp_WordFinder_GetWordList(finder_.get(), 2), nullptr);
  EXPECT_EQ(host::ExpectPending(Kind::Library, "Kestrel Library Error: The page number is out of range. Error number: 1074135041").code, 0x40060001);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);

  // The version reaches the engine as its low 16 bits.
  wordtest::Finder versioned = wordtest::MakeFinder(doc_.get(), nullptr, 65537);
  CSharp_delete_WordVector(CSharp_WordFinder_GetWordList(versioned.get(), 1));
  EXPECT_EQ(kestrel::test::LastWordFinderVersion(), 1);
}

TEST_F(WordsTest, DefaultWordsAndStylesFailCleanly) {
  WordVectorNative* words = CSharp_new_WordVector__SWIG_0();
  CSharp_WordVector_resize(words, 1);
  CWord* word = CSharp_WordVector_getitem(words, 0);
  EXPECT_EQ(CSharp_Word_Text_get(word), nullptr);
  host::ExpectPending(Kind::Application, kInvalid);
  CSharp_delete_Word(word);
  CSharp_delete_WordVector(words);

  StyleTransitionVectorNative* styles = CSharp_new_StyleTransitionVector__SWIG_0();
  CSharp_StyleTransitionVector_resize(styles, 1);
  CStyleTransition* style = CSharp_StyleTransitionVector_getitem(styles, 0);
  EXPECT_EQ(CSharp_Style_FontSize_get(style), 0.0);
  host::ExpectPending(Kind::Application, kInvalid);
  EXPECT_EQ(CSharp_StyleTransition_CharIndex_get(style), 0);
  CSharp_delete_StyleTransition(style);
  CSharp_delete_StyleTransitionVector(styles);
}

TEST_F(WordsTest, StylesOfARunAndTheirTexts) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}, {"F2", Standard("Helvetica-Bold")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (Hel) Tj /F2 12 Tf (lo) Tj /F1 10.5 Tf ( you) Tj ET"};
  Open(made);
  WordVectorNative* words = CSharp_WordFinder_GetWordList(finder_.get(), 0);
  ASSERT_EQ(CSharp_WordVector_size(words), 2);
  CWord* hello = CSharp_WordVector_getitem(words, 0);
  CWord* you = CSharp_WordVector_getitem(words, 1);
  CSharp_delete_WordVector(words);
  EXPECT_EQ(S(wordtest::TextOf(hello)), "Hello");

  StyleTransitionVectorNative* runs = CSharp_Word_StyleTransitions_get(hello);
  ASSERT_EQ(CSharp_StyleTransitionVector_size(runs), 2);
  CStyleTransition* plain = CSharp_StyleTransitionVector_getitem(runs, 0);
  CStyleTransition* bold = CSharp_StyleTransitionVector_getitem(runs, 1);
  CSharp_delete_StyleTransitionVector(runs);
  EXPECT_EQ(CSharp_StyleTransition_CharIndex_get(plain), 0);
  EXPECT_EQ(CSharp_StyleTransition_CharIndex_get(bold), 3);
  const std::string text = S(host::TakeBstr(CSharp_StyleTransition_ToString(plain)).value());
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[charIndex=0, style=\[color=.+, fontsize=12, fontname=Helvetica\]\])")))
      << text;
  EXPECT_EQ(S(host::TakeBstr(CSharp_Style_FontName_get(bold)).value()), "Helvetica-Bold");

  StyleTransitionVectorNative* small = CSharp_Word_StyleTransitions_get(you);
  CStyleTransition* run = CSharp_StyleTransitionVector_getitem(small, 0);
  CSharp_delete_StyleTransitionVector(small);
  EXPECT_EQ(CSharp_Style_FontSize_get(run), 10.5);
  EXPECT_NE(S(host::TakeBstr(CSharp_Style_ToString(run)).value()).find("fontsize=10.5,"), std::string::npos);
  CSharp_Style_Color_get(run);
  host::Expect<kestrel::CColor>(FactoryClass::Color);

  // The style part is the transition itself, not owned by .NET.
  CSharp_StyleTransition_Style_get(run);
  EXPECT_EQ(host::ExpectProxy(FactoryClass::Style, 0), static_cast<kestrel::CStyle*>(run));

  // A style holds its word list: it outlives the words.
  CSharp_delete_Word(hello);
  CSharp_delete_Word(you);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 1);
  EXPECT_EQ(CSharp_Style_FontSize_get(bold), 12.0);
  // Disposing one style disposes the copies sharing it; the index stays.
  CSharp_Style_DisposeChildren(bold);
  EXPECT_EQ(CSharp_Style_FontSize_get(bold), 0.0);
  host::ExpectPending(Kind::Application, kInvalid);
  EXPECT_EQ(CSharp_StyleTransition_CharIndex_get(bold), 3);
  CSharp_delete_StyleTransition(plain);
  CSharp_delete_StyleTransition(bold);
  CSharp_delete_StyleTransition(run);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
}

TEST_F(WordsTest, LongWordsAreCutAt127Units) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 2 Tf 10 720 Td (" + std::string(300, 'x') + ") Tj ET"};
  Open(made);
  WordVectorNative* words = CSharp_WordFinder_GetWordList(finder_.get(), 0);
  ASSERT_EQ(CSharp_WordVector_size(words), 3);
  const std::size_t lengths[] = {127, 127, 46};
  for (int i = 0; i < 3; ++i) {
    CWord* word = CSharp_WordVector_getitem(words, i);
    EXPECT_EQ(wordtest::TextOf(word).size(), lengths[i]);
    QuadVectorNative* chars = CSharp_Word_CharQuads_get(word);
    EXPECT_EQ(CSharp_QuadVector_size(chars), static_cast<int>(lengths[i]));
    CSharp_delete_QuadVector(chars);
    EXPECT_EQ((CSharp_Word_Attributes_get(word) & 0x100) != 0, i < 2);
    CSharp_delete_Word(word);
  }
  CSharp_delete_WordVector(words);
}

// ---- enumeration ----

TEST_F(WordsTest, EnumWordsDisposesEarlierWordsAndWhatDotNetGot) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (alpha beta gamma) Tj ET"};
  Open(made);
  WordVectorNative* earlier = CSharp_WordFinder_GetWordList(finder_.get(), 0);
  CWord* kept = CSharp_WordVector_getitem(earlier, 0);
  CSharp_delete_WordVector(earlier);

  std::vector<CWord*> given;
  std::vector<std::string> texts;
  bool go = false;
  host::Delegate<std::uint32_t(void*, void*, std::int32_t)> call([&](void* finder, void* word, std::int32_t page) {
    EXPECT_EQ(page, 0);
    given.push_back(static_cast<CWord*>(word));
    texts.push_back(S(wordtest::TextOf(static_cast<CWord*>(word))));
    CSharp_delete_WordFinder(static_cast<CWordFinder*>(finder));
    return go || texts.size() < 2 ? 1u : 0u;  // stop after the second word
  });
  CSharp_new_WordProc();
  auto* proc = host::Expect<kestrel::CWordProc>(FactoryClass::WordProc);
  CSharp_WordProc_director_connect(proc, call);
  CSharp_WordFinder_EnumWords(finder_.get(), 0, proc);
  EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
  EXPECT_EQ(CSharp_Word_Text_get(kept), nullptr);
  host::ExpectPending(Kind::Application, kInvalid);
  for (CWord* word : given) {
    EXPECT_EQ(CSharp_Word_Attributes_get(word), 0);
    host::ExpectPending(Kind::Application, kInvalid);
    CSharp_delete_Word(word);
  }
  given.clear();
  CSharp_delete_Word(kept);
  go = true;

  // The explicit base call says 0 whatever the delegate would.
  wordtest::Words words(CSharp_WordFinder_GetWordList(finder_.get(), 0));
  CWord* word = CSharp_WordVector_getitem(words.get(), 0);
  EXPECT_EQ(CSharp_WordProc_CallSwigExplicitWordProc(proc, finder_.get(), word, 0), 0);
  EXPECT_EQ(CSharp_WordProc_Call(proc, finder_.get(), word, 0), 1);
  ASSERT_EQ(given.size(), 1u);
  CSharp_delete_Word(given[0]);
  CSharp_delete_Word(static_cast<CWord*>(nullptr));
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CWord *");
  CSharp_delete_Word(word);
  CSharp_WordFinder_EnumWords(finder_.get(), 0, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CWordProc & type is null");
}

// A callback that throws: the walk stops and the caller gets it once,
// after the engine is done.
class Throwing : public kestrel::CWordProc {
 public:
  std::uint16_t Call(const CWordFinder&, const CWord&, int) override {
    ++calls;
    throw std::overflow_error("from the callback");
  }
  int calls = 0;
};

TEST_F(WordsTest, AnExceptionFromTheCallbackStopsTheWalkAndReachesTheCaller) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (alpha beta gamma) Tj ET"};
  Open(made);
  Throwing proc;
  EXPECT_EQ(CSharp_WordFinder_EnumWords(finder_.get(), 0, &proc), 0);
  host::ExpectPending(Kind::Overflow, "from the callback");
  EXPECT_EQ(proc.calls, 1);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
}

TEST_F(WordsTest, DisposingTheDocumentDisposesTheFinder) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 720 Td (alpha) Tj ET"};
  Open(made);
  WordVectorNative* words = CSharp_WordFinder_GetWordList(finder_.get(), 0);
  CSharp_Document_DisposeChildren(doc_.get());
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
  CWord* word = CSharp_WordVector_getitem(words, 0);
  EXPECT_EQ(CSharp_Word_Text_get(word), nullptr);
  host::ExpectPending(Kind::Application, kInvalid);
  CSharp_delete_Word(word);
  CSharp_delete_WordVector(words);
  EXPECT_EQ(CSharp_WordFinder_GetWordList(finder_.get(), 0), nullptr);
  host::ExpectPending(Kind::Application, kInvalid);
}

// ---- what the words hold ----

TEST_F(WordsTest, QuadsAttributesAndRegions) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  // Two columns of two lines each, 15 ems wide, the right one drawn
  // first.
  made.pages = {"BT /F1 10 Tf 320 700 Td (right) Tj 130 0 Td (top) Tj -130 -12 Td (right) Tj 130 0 Td (end) Tj ET "
                "BT /F1 10 Tf 72 700 Td (left) Tj 130 0 Td (top) Tj -130 -12 Td (left) Tj 130 0 Td (end) Tj ET "
                "BT /F1 10 Tf 0 1 -1 0 500 100 Tm (turned) Tj ET"};
  Open(made);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"left", "top", "left", "end", "right", "top", "right", "end", "turned"}));
  wordtest::Words words(CSharp_WordFinder_GetWordList(finder_.get(), 0));
  struct Expected {
    int index;
    int attributes;
    bool last;
  } rows[] = {{0, 0x800, false}, {1, 0x8000, false}, {3, 0x8000 | 0x2000, true}, {7, 0x8000 | 0x2000, true}};
  for (const Expected& row : rows) {
    CWord* word = CSharp_WordVector_getitem(words.get(), row.index);
    EXPECT_EQ(CSharp_Word_Attributes_get(word), row.attributes) << row.index;
    EXPECT_EQ(CSharp_Word_IsLastWordInRegion_get(word), row.last ? 1u : 0u) << row.index;
    CSharp_delete_Word(word);
  }
  // "left" at 72: Helvetica's l e f t widths 222 556 278 278 at 10 points.
  CWord* left = CSharp_WordVector_getitem(words.get(), 0);
  QuadVectorNative* quads = CSharp_Word_Quads_get(left);
  ASSERT_EQ(CSharp_QuadVector_size(quads), 1);
  kestrel::CQuad* quad = CSharp_QuadVector_getitem(quads, 0);
  EXPECT_NEAR(quad->BottomLeft.H, 72, 0.01);
  EXPECT_NEAR(quad->BottomRight.H, 72 + 13.34, 0.01);
  EXPECT_LT(quad->BottomLeft.V, 700);
  EXPECT_GT(quad->TopLeft.V, 706);
  CSharp_delete_Quad(quad);
  CSharp_delete_QuadVector(quads);
  CSharp_delete_Word(left);
  // The turned word runs up the page.
  CWord* turned = CSharp_WordVector_getitem(words.get(), 8);
  QuadVectorNative* up = CSharp_Word_Quads_get(turned);
  kestrel::CQuad* upQuad = CSharp_QuadVector_getitem(up, 0);
  EXPECT_NEAR(upQuad->BottomLeft.V, 100, 0.01);
  EXPECT_GT(upQuad->BottomRight.V, 120);
  EXPECT_NEAR(upQuad->BottomRight.H, upQuad->BottomLeft.H, 0.01);
  CSharp_delete_Quad(upQuad);
  CSharp_delete_QuadVector(up);
  CSharp_delete_Word(turned);
}

// The flags with their effect on one page each: (flag, content, words
// without it, words with it).
struct FlagCase {
  const char* name;
  void (*set)(WordFinderConfig*, unsigned);
  std::string content;
  std::vector<std::string> without, with;
};

TEST_F(WordsTest, FlagsDoWhatTheySay) {
  const std::string twice = "BT /F1 10 Tf 72 700 Td (bold) Tj ET BT /F1 10 Tf 72.2 700 Td (bold) Tj ET";
  const FlagCase cases[] = {
      {"NoXYSort", &CSharp_WordFinderConfig_NoXYSort_set,
       "BT /F1 10 Tf 72 660 Td (low) Tj 130 0 Td (lower) Tj ET BT /F1 10 Tf 72 648 Td (low) Tj 130 0 Td (end) Tj ET "
       "BT /F1 10 Tf 72 700 Td (high) Tj 130 0 Td (higher) Tj ET BT /F1 10 Tf 72 688 Td (high) Tj 130 0 Td (end) Tj ET",
       {"high", "higher", "high", "end", "low", "lower", "low", "end"},
       {"low", "lower", "low", "end", "high", "higher", "high", "end"}},
      {"PreserveRedundantChars", &CSharp_WordFinderConfig_PreserveRedundantChars_set, twice, {"bold"}, {"bold", "bold"}},
      {"NoTextRenderMode3", &CSharp_WordFinderConfig_NoTextRenderMode3_set,
       "BT /F1 10 Tf 72 700 Td (seen) Tj 3 Tr ( hidden) Tj ET", {"seen", "hidden"}, {"seen"}},
      {"IgnoreCharGaps", &CSharp_WordFinderConfig_IgnoreCharGaps_set,
       "BT /F1 10 Tf 72 700 Td [(ga) -400 (p)] TJ ET", {"ga", "p"}, {"gap"}},
      {"NoLigatureExp", &CSharp_WordFinderConfig_NoLigatureExp_set,
       "BT /F2 10 Tf 72 700 Td <01> Tj ET", {"fi"}, {"\xEF\xAC\x81"}},
      {"TrustNBSpace", &CSharp_WordFinderConfig_TrustNBSpace_set,
       "BT /F2 10 Tf 72 700 Td (a\\002b) Tj ET", {"a", "b"}, {"a\xC2\xA0" "b"}},
      {"PreserveSpaces", &CSharp_WordFinderConfig_PreserveSpaces_set,
       "BT /F1 10 Tf 72 700 Td (a b) Tj ET", {"a", "b"}, {"a ", "b"}},
      {"NoAnnots", &CSharp_WordFinderConfig_NoAnnots_set, "BT /F1 10 Tf 72 700 Td (page) Tj ET", {"page", "note"}, {"page"}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F1", Standard("Helvetica")},
                  {"F2", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [1 /fi /uni00A0] >> >>"}};
    made.pages = {c.content};
    Open(made);
    if (std::string(c.name) == "NoAnnots") {
      // An annotation whose appearance shows a word, written with qpdf.
      QPDF pdf;
      pdf.processFile(path_.c_str());
      QPDFObjectHandle page = pdf.getAllPages().at(0);
      QPDFObjectHandle ap = QPDFObjectHandle::newStream(&pdf, "BT /F1 10 Tf 2 2 Td (note) Tj ET");
      ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 20]"));
      ap.getDict().replaceKey("/Resources", page.getKey("/Resources"));
      QPDFObjectHandle annot = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /FreeText /Rect [72 500 172 520] >>"));
      annot.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
      annot.getKey("/AP").replaceKey("/N", ap);
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
      const std::string annotated = dir_.File("annotated.pdf");
      QPDFWriter writer(pdf, annotated.c_str());
      writer.write();
      OpenFile(annotated);
    }
    EXPECT_EQ(Texts(), c.without);
    CSharp_new_WordFinderConfig();
    auto* config = host::Expect<WordFinderConfig>(FactoryClass::WordFinderConfig);
    c.set(config, 1);
    wordtest::Finder flagged = wordtest::MakeFinder(doc_.get(), config);
    std::vector<std::string> with;
    for (const auto& w : wordtest::PageWords(flagged.get(), 0)) with.push_back(S(w));
    EXPECT_EQ(with, c.with);
  }
}

// Right-to-left text drawn in visual order reads in logical order, and in
// glyph order with reordering off.
TEST_F(WordsTest, RightToLeftTextInLogicalOrder) {
  // Codes 1 to 4: alef, bet, gimel, dalet through ToUnicode; 5 a qamats
  // (a vowel mark) and 6 a letter of a right-to-left script past the basic
  // plane (Cypriot).
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.extraResources = "";
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
      "1 begincodespacerange <00> <FF> endcodespacerange 6 beginbfchar <01> <05D0> <02> <05D1> <03> <05D2> "
      "<04> <05D3> <05> <05B8> <06> <D802DC00> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  made.pages = {"BT /F2 12 Tf 72 700 Td <0201> Tj ( ) Tj <0403> Tj 0 -20 Td <010205> Tj ( ) Tj <0601> Tj ET"};
  // The visual line reads "בא דג": logically "גד אב" ... right to left.
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle toUnicode = QPDFObjectHandle::newStream(&pdf, cmap);
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /LastChar 32 /Widths [" +
      [] {
        std::string w;
        for (int i = 1; i <= 32; ++i) w += " 500";
        return w;
      }() + "] >>"));
  font.replaceKey("/ToUnicode", toUnicode);
  OpenQpdfPage(pdf, "/F2", font, made.pages[0], "rtl.pdf");
  // Logical order: the rightmost word first, each read right to left; a
  // mark drawn after its letter stays after it, and a character of two
  // units stays whole.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"\u05D2\u05D3", "\u05D0\u05D1", "\u05D0\U00010800",
                                               "\u05D1\u05B8\u05D0"}));
  CSharp_new_WordFinderConfig();
  auto* config = host::Expect<WordFinderConfig>(FactoryClass::WordFinderConfig);
  CSharp_WordFinderConfig_DisableCharReordering_set(config, 1);
  wordtest::Finder glyphOrder = wordtest::MakeFinder(doc_.get(), config);
  std::vector<std::string> visual;
  for (const auto& w : wordtest::PageWords(glyphOrder.get(), 0)) visual.push_back(S(w));
  EXPECT_EQ(visual, (std::vector<std::string>{"\u05D1\u05D0", "\u05D3\u05D2", "\u05D0\u05D1\u05B8",
                                              "\U00010800\u05D0"}));
}

// ---- hidden text and /ActualText ----

// A one-page file in Helvetica (F1) and a font (F2) whose codes 1 to 3 are
// alef, beh and teh and 4 to 6 the digits 1 to 3, with layers L1 (off by
// default) and L2 (on), a form drawn under L1 (Fm) and a named span (P1)
// with /ActualText.
void WriteLayered(const std::string& path, const std::string& content) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle l1 = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Draft) >>"));
  QPDFObjectHandle l2 = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Final) >>"));
  QPDFObjectHandle properties = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle catalogOC = QPDFObjectHandle::parse("<< /OCGs [] /D << /OFF [] /ON [] >> >>");
  catalogOC.getKey("/OCGs").appendItem(l1);
  catalogOC.getKey("/OCGs").appendItem(l2);
  catalogOC.getKey("/D").getKey("/OFF").appendItem(l1);
  catalogOC.getKey("/D").getKey("/ON").appendItem(l2);
  pdf.getRoot().replaceKey("/OCProperties", catalogOC);
  properties.replaceKey("/L1", l1);
  properties.replaceKey("/L2", l2);
  properties.replaceKey("/P1", QPDFObjectHandle::parse("<< /ActualText (named) >>"));
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(wordtest::Standard("Helvetica")));
  QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  QPDFObjectHandle arabic = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /LastChar 6 /Widths [500 500 500 556 556 "
      "556] >>"));
  arabic.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(
                                      &pdf, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /A def "
                                            "1 begincodespacerange <00> <FF> endcodespacerange 6 beginbfchar <01> <0627> "
                                            "<02> <0628> <03> <062A> <04> <0031> <05> <0032> <06> <0033> endbfchar "
                                            "endcmap CMapName currentdict /CMap defineresource pop end end"));
  resources.getKey("/Font").replaceKey("/F2", arabic);
  resources.replaceKey("/Properties", properties);
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 300 500 Td (inform) Tj ET");
  form.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>"));
  form.getDict().replaceKey("/OC", l1);
  form.getDict().replaceKey("/Resources", resources.shallowCopy());
  resources.getKey("/XObject").replaceKey("/Fm", form);
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  QPDFWriter writer(pdf, path.c_str());
  writer.setStaticID(true);
  writer.write();
}

TEST_F(WordsTest, HiddenLayersAndActualTextReadAsPdftotextReadsThem) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    bool asPdftotext = true;  // pdftotext reads /ActualText only from inline property lists
  };
  std::vector<Case> cases = {
      {"a layer that is off hides its text, one that is on shows it",
       "BT /F1 12 Tf 72 700 Td (shown) Tj ET /OC /L1 BDC BT /F1 12 Tf 72 680 Td (kerning) Tj ET EMC "
       "/OC /L2 BDC BT /F1 12 Tf 72 660 Td (final) Tj ET EMC",
       {"shown", "final"}},
      {"hidden glyphs still move the pen: the words after them keep their place",
       "BT /F1 12 Tf 72 700 Td (left) Tj /OC /L1 BDC ( hidden ) Tj EMC (right) Tj ET", {"left", "right"}},
      {"a form under a hidden layer is not read; nesting under it stays hidden",
       "/Fm Do /OC /L1 BDC /Span BMC /OC /L2 BDC BT /F1 12 Tf 72 700 Td (deep) Tj ET EMC EMC EMC "
       "BT /F1 12 Tf 72 650 Td (after) Tj ET",
       {"after"}},
      {"an unbalanced EMC closes nothing it did not open",
       "EMC /OC /L1 BDC EMC EMC BT /F1 12 Tf 72 700 Td (kept) Tj ET", {"kept"}},
      {"ActualText stands for the glyphs it covers, across text objects",
       "/Span << /ActualText (TeX) >> BDC BT /F1 12 Tf 72 700 Td (T) Tj 7 -3 Td (E) Tj ET BT /F1 12 Tf 86 700 Td (X) "
       "Tj ET EMC BT /F1 12 Tf 72 680 Td (next) Tj ET",
       {"TeX", "next"}},
      {"UTF-16 ActualText with a space gives two words; a named span reads too",
       "/Span << /ActualText <FEFF00FC00620065007200200061006C006C00650073> >> BDC BT /F1 12 Tf 72 700 Td (xxxxxxxxx) Tj "
       "ET EMC /Span /P1 BDC BT /F1 12 Tf 72 680 Td (zz) Tj ET EMC",
       {"\u00FCber", "alles", "named"},
       false},
      {"a span over no glyphs adds nothing; hidden glyphs under ActualText give none",
       "/Span << /ActualText (ghost) >> BDC EMC /Span << /ActualText (gone) >> BDC /OC /L1 BDC BT /F1 12 Tf 72 700 Td "
       "(x) Tj ET EMC EMC BT /F1 12 Tf 72 680 Td (real) Tj ET",
       {"real"}},
  };
  {
    // A long property list reads as the content tree reads it.
    std::string longList = "/Span << /ActualText (long) /Pad [";
    for (int i = 0; i < 20000; ++i) longList += "(padding) ";
    cases.push_back({"a long property list", longList + "] >> BDC BT /F1 12 Tf 72 700 Td (text) Tj ET EMC", {"long"},
                     false});
  }
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    path_ = dir_.File("layered" + std::to_string(k++) + ".pdf");
    WriteLayered(path_, c.content);
    OpenFile(path_);
    EXPECT_EQ(Texts(), c.words);
    if (!c.asPdftotext) continue;
    EXPECT_EQ(PdftotextTexts(), c.words) << "pdftotext";
  }
}

// A form without resources of its own names those of where it is drawn:
// the page's, or those of the form that draws it.
TEST_F(WordsTest, FormsWithoutResourcesReadThoseOfWhereTheyAreDrawn) {
  QPDF pdf;
  pdf.emptyPDF();
  auto form = [&](const std::string& data) {
    QPDFObjectHandle f = QPDFObjectHandle::newStream(&pdf, data);
    f.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>"));
    return f;
  };
  QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
  resources.getKey("/Font").replaceKey("/F1", pdf.makeIndirectObject(QPDFObjectHandle::parse(Standard("Helvetica"))));
  QPDFObjectHandle inner = form("BT /F1 12 Tf 72 680 Td (inner) Tj ET");
  QPDFObjectHandle outer = form("BT /F1 12 Tf 72 700 Td (outer) Tj ET /Fi Do");
  // A form with resources of its own, whose form without any reads them.
  QPDFObjectHandle own = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
  own.getKey("/Font").replaceKey("/F2", pdf.makeIndirectObject(QPDFObjectHandle::parse(Standard("Times-Roman"))));
  QPDFObjectHandle deep = form("BT /F2 12 Tf 72 640 Td (deep) Tj ET");
  own.getKey("/XObject").replaceKey("/Fd", deep);
  QPDFObjectHandle holding = form("BT /F2 12 Tf 72 660 Td (holding) Tj ET /Fd Do");
  holding.getDict().replaceKey("/Resources", own);
  resources.getKey("/XObject").replaceKey("/Fm", outer);
  resources.getKey("/XObject").replaceKey("/Fi", inner);
  resources.getKey("/XObject").replaceKey("/Fh", holding);
  OpenQpdfPage(pdf, resources, "/Fm Do /Fh Do", "form-resources.pdf");
  const std::vector<std::string> words = {"outer", "inner", "holding", "deep"};
  EXPECT_EQ(Texts(), words);
  EXPECT_EQ(PdftotextTexts(), words) << "pdftotext";
}

// A glyph whose text would be a control character tells no character: a
// Type 3 font's freely named glyph at a control's code (a ligature of a
// bitmap font) reads as unknown, as a glyph nothing names does. At a
// printable code (here 0x41 and 0xD5) the code reads as the Latin-1
// character of that number, as pdftotext guesses it.
TEST_F(WordsTest, GlyphsReadAsControlsReadAsUnknown) {
  std::string widths;
  for (int code = 28; code <= 213; ++code) widths += "500 ";
  Made made;
  made.fonts = {{"F3", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                       "/CharProcs << >> /Encoding << /Type /Encoding "
                       "/Differences [28 /a28 65 /a65 100 /d /e 110 /n 115 /s 213 /a213] >> /FirstChar 28 /LastChar 213 "
                       "/Widths [" +
                           widths + "] >>"}};
  made.pages = {"BT /F3 12 Tf 72 700 Td (de\\034nes A\\325) Tj ET"};
  Open(made);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"de\xEF\xBF\xBDnes", "A\xC3\x95"}));
  // pdftotext writes the code itself.
  EXPECT_EQ(PdftotextTexts(), (std::vector<std::string>{"de\x1Cnes", "A\xC3\x95"}));

  // Code 0 under a name that tells nothing (where makers put a font's
  // blank, g0003) reads as a blank: pdftotext leaves it out, its advance
  // a gap between words.
  std::string blankWidths = "250 ";
  for (int code = 1; code <= 64; ++code) blankWidths += "0 ";
  made.fonts = {{"F3", "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Plain /FirstChar 0 /LastChar 66 /Widths [" +
                           blankWidths + "500 500] /Encoding << /Differences [0 /g0003 65 /g0024 /g0025] >> >>"}};
  made.pages = {"BT /F3 12 Tf 72 700 Td <41420041> Tj ET"};
  OpenAs(made, "blank.pdf");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"AB", "A"}));
  EXPECT_EQ(PdftotextTexts(), (std::vector<std::string>{"AB", "A"}));

  // A Type 3 font's glyphs at the codes of the white space controls
  // (tab to carriage return, a bitmap font's a9 to a13) are blanks
  // between words: pdftotext writes them as spaces.
  std::string controlWidths;
  for (int code = 9; code <= 66; ++code) controlWidths += "500 ";
  made.fonts = {{"F3", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                       "/CharProcs << >> /Encoding << /Type /Encoding "
                       "/Differences [9 /a9 /a10 /a11 /a12 /a13 65 /a65 /a66] >> /FirstChar 9 /LastChar 66 /Widths [" +
                           controlWidths + "] >>"}};
  made.pages = {"BT /F3 12 Tf 72 700 Td <4109420A410B420C410D4142> Tj ET"};
  OpenAs(made, "controls.pdf");
  const std::vector<std::string> apart{"A", "B", "A", "B", "A", "AB"};
  EXPECT_EQ(Texts(), apart);
  EXPECT_EQ(PdftotextTexts(false, "-raw"), apart);

  // A map's noncharacter (U+FFFF, which some makers give the missing
  // glyph) tells no character either, nor half a surrogate pair alone
  // (font manuals map a code to <D800>): pdftotext writes U+FFFD for them,
  // and the word's text stays valid UTF-16.
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /LastChar 2 /Widths [500 500] >>"));
  font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(
                                    &pdf, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /N def "
                                          "1 begincodespacerange <00> <FF> endcodespacerange 4 beginbfchar <01> <FFFF> "
                                          "<02> <0061> <03> <D800> <04> <DC000062> endbfchar endcmap CMapName currentdict /CMap defineresource pop "
                                          "end end"));
  OpenQpdfPage(pdf, "/F2", font, "BT /F2 12 Tf 72 700 Td <020102> Tj 40 0 Td <020302> Tj 40 0 Td <0204> Tj ET",
               "noncharacter.pdf");
  const std::vector<std::string> expected{"a\xEF\xBF\xBD" "a", "a\xEF\xBF\xBD" "a", "a\xEF\xBF\xBD" "b"};
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(PdftotextTexts(), expected);

  // Where such an entry's code has a name in the encoding (a symbol
  // font's angle brackets at the codes of # and $), the name tells the
  // character; pdftotext writes U+FFFD. A code whose name tells nothing
  // either (B here, or a name the glyph list lacks) is unknown, not the
  // character of its code.
  QPDF symbols;
  symbols.emptyPDF();
  std::string symbolWidths;
  for (int code = 35; code <= 97; ++code) symbolWidths += "500 ";
  QPDFObjectHandle symbol = symbols.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 35 /LastChar 97 /Widths [" + symbolWidths +
      "] /Encoding << /Differences [35 /angleleft /angleright 66 /g0042] >> >>"));
  symbol.replaceKey("/ToUnicode",
                    QPDFObjectHandle::newStream(
                        &symbols, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /S def "
                                  "1 begincodespacerange <00> <FF> endcodespacerange 4 beginbfchar <23> <FFFF> "
                                  "<24> <FFFF> <42> <FFFF> <61> <0061> endbfchar endcmap CMapName currentdict /CMap "
                                  "defineresource pop end end"));
  OpenQpdfPage(symbols, "/F2", symbol, "BT /F2 12 Tf 72 700 Td (#a$) Tj 40 0 Td (aBa) Tj ET", "named-noncharacter.pdf");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"\u2329a\u232A", "a\xEF\xBF\xBD" "a"}));
  EXPECT_EQ(PdftotextTexts(), (std::vector<std::string>{"\xEF\xBF\xBD" "a\xEF\xBF\xBD", "a\xEF\xBF\xBD" "a"}));
}

// Letters spaced out a little (a title's letterspacing, a monospaced
// font squeezed across) stay one word up to a gap of 0.15 of the size, as
// pdftotext's raw order writes them; a wider gap splits them (its default
// order joins letters spaced evenly wider still).
TEST_F(WordsTest, LettersSpacedOutStayOneWord) {
  const struct {
    const char* name;
    const char* show;
    std::vector<std::string> words;
  } cases[] = {
      {"kerned apart", "[(E)-125(D)-125(W)-406(R)-125(.)] TJ", {"EDW", "R."}},
      {"character spacing", "2.8 Tc (SPACED) Tj 0 -30 Td 3.4 Tc (APART) Tj", {"SPACED", "A", "P", "A", "R", "T"}},
      {"squeezed across", "80 Tz [(C)-128(z)-128(e)] TJ", {"Cze"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F1", Standard("Helvetica")}};
    made.pages = {std::string("BT /F1 20 Tf 72 700 Td ") + c.show + " ET"};
    Open(made);
    EXPECT_EQ(Texts(), c.words);
    EXPECT_EQ(PdftotextTexts(false, "-raw"), c.words) << "pdftotext -raw";
  }
}

// A TrueType font without an encoding (symbolic, its glyphs named after
// another order) whose ToUnicode leaves some codes out: those codes read
// as WinAnsiEncoding names them, as pdftotext reads them (a Greek font's
// code 0x99, the trademark sign, and 0x88, the circumflex).
TEST_F(WordsTest, CodesAToUnicodeLeavesOutReadAsWinAnsi) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Greekish /FirstChar 32 /LastChar 255 "
      "/FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Greekish /Flags 4 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 500 >> >>"));
  font.replaceKey("/ToUnicode",
                  QPDFObjectHandle::newStream(
                      &pdf, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /G def "
                            "1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfrange <61> <62> <03B1> "
                            "<20> <20> <0020> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end"));
  OpenQpdfPage(pdf, "/F1", font, "BT /F1 12 Tf 72 700 Td (\\231ab b\\210a) Tj ET", "winansi-rest.pdf");
  const std::vector<std::string> expected{"\u2122\u03B1\u03B2", "\u03B2\u02C6\u03B1"};
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(PdftotextTexts(), expected) << "pdftotext";
}

// A Type 3 font's glyph space tells nothing of its em: its words split
// at gaps measured against the em pdftotext guesses from the width of an
// m (else of a letter, else of any glyph), so that a font drawn at 1 Tf
// with glyphs fifty units wide reads as words, not a glyph a word; a glyph
// drawn back over more than a fifth of that em (the dots of a plot) ends
// the word, as pdftotext's raw order splits it.
TEST_F(WordsTest, Type3WordGapsAgainstTheGuessedEm) {
  struct Case {
    const char* name;
    const char* matrix;
    const char* differences;
    const char* widths;  // from code 97
    const char* show;
    std::vector<std::string> words;
    const char* options;  // pdftotext's
  };
  const Case cases[] = {
      // Letters 50 units wide at 1 Tf: an em of 100, words split past 10.
      {"letters", "[1 0 0 1 0 0]", "97 /a /b /c", "50 50 50", "[(a)-8000(b)-20000(c)-4000(a)] TJ", {"ab", "ca"}, ""},
      // An m of 60 units gives the same em; the letters' widths do not.
      {"m", "[1 0 0 1 0 0]", "97 /a /b /c 109 /m", "20 20 20 0 0 0 0 0 0 0 0 0 60", "[(a)-8000(b)-20000(c)] TJ",
       {"ab", "c"}, ""},
      // Names that tell nothing: the first glyph with a width.
      {"unnamed", "[1 0 0 1 0 0]", "97 /g1 /g2 /g3", "0 50 50", "[(b)-8000(c)-20000(b)] TJ", {"bc", "b"}, ""},
      // A glyph space drawn upside down at 1/100: the same em.
      {"flipped", "[0.01 0 0 -0.01 0 0]", "97 /a /b /c", "5000 5000 5000", "[(a)-8000(b)-20000(c)] TJ",
       {"ab", "c"}, ""},
      // Dots 17 units wide (an em of 34), each 4 units on: each its own.
      {"dots", "[1 0 0 1 0 0]", "97 /period", "17", "(a) Tj 4 0.3 Td (a) Tj 4 0.3 Td (a) Tj", {".", ".", "."}, "-raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F3", std::string("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix ") + c.matrix +
                             " /CharProcs << >> /Encoding << /Type /Encoding /Differences [" + c.differences +
                             "] >> /FirstChar 97 /LastChar 109 /Widths [" + c.widths + "] >>"}};
    made.pages = {std::string("BT /F3 1 Tf 72 700 Td ") + c.show + " ET"};
    Open(made);
    EXPECT_EQ(Texts(), c.words);
    std::vector<std::string> theirs;
    for (const auto& w : wordtest::PdftotextWords(path_, 0, c.options)) theirs.push_back(S(w));
    EXPECT_EQ(theirs, c.words) << "pdftotext";
  }
}

// Text drawn wholly off the page (its media box) never shows, and is not
// read, as pdftotext leaves it out: words set below the page's edge, left
// of it and past its right side. A word across the edge keeps the glyphs
// that begin on the page, a word set on the bottom edge (a page number)
// is read, and a crop box hides nothing from the words.
TEST_F(WordsTest, TextOffThePageIsNotRead) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.mediaBox = "[0 0 400 792] /CropBox [0 0 200 792]";
  made.pages = {"BT /F1 10 Tf 72 700 Td (shown) Tj ET BT /F1 10 Tf 72 -30 Td (below) Tj ET "
                "BT /F1 10 Tf 450 600 Td (beyond) Tj ET BT /F1 10 Tf -60 600 Td (left) Tj ET "
                "BT /F1 10 Tf 390 500 Td (edge) Tj ET BT /F1 10 Tf 300 400 Td (cropped) Tj ET "
                "BT /F1 10 Tf 72 0 Td (foot) Tj ET"};
  Open(made);
  const std::vector<std::string> expected{"shown", "ed", "cropped", "foot"};
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(PdftotextTexts(), expected) << "pdftotext";
}

// The dingbats' glyph names read as their characters whatever the maker
// calls the font (pdftotext reads them so only for ZapfDingbats).
TEST_F(WordsTest, DingbatsNamesReadAsTheirCharacters) {
  for (const char* base : {"ZapfDingbats", "ABCDEF+Dingbats", "D050000L"}) {
    SCOPED_TRACE(base);
    Made made;
    made.fonts = {{"F", std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base +
                            " /Encoding << /Differences [33 /a1 /a20 /a120] >> >>"}};
    made.pages = {"BT /F 12 Tf 72 700 Td (!\"#) Tj ET"};
    Open(made);
    EXPECT_EQ(Texts(), std::vector<std::string>{"\xE2\x9C\x81\xE2\x9C\x94\xE2\x91\xA0"});
  }
}

// Accents typeset as glyphs of their own read as the marks of the letters
// they sit on, drawn before the letter or after it, as pdftotext reads them.
TEST_F(WordsTest, AccentsDrawnApartReadAsTheirLetters) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    bool asPdftotext = true;
  };
  // Times-Roman: acute and dieresis 333 wide, e 444, u 500.
  const Case cases[] = {
      {"an acute drawn before its letter, the pen moved back over it", "[(B\\264) 388.5 (ezier)] TJ",
       {"B\xC3\xA9zier"}},
      {"a dieresis drawn after its letter", "[(u) 416.5 (\\250) -83.5 (ber)] TJ", {"\xC3\xBC" "ber"}},
      {"a mark that does not move the pen sits on the glyph before it, composed or not",
       "(x) Tj /F2 12 Tf <01> Tj /F1 12 Tf (y) Tj (e) Tj /F2 12 Tf <01> Tj", {"x\xCC\x82y\xC3\xAA"}},
      {"an accent beside letters, or alone, stays as it is", "(\\140ab) Tj 0 -20 Td (\\264) Tj", {"`ab", "\xC2\xB4"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F1", Standard("Times-Roman")},
                  {"F2", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 1 /LastChar 1 /Widths [0] "
                         "/Encoding << /Differences [1 /uni0302] >> >>"}};
    made.pages = {"BT /F1 12 Tf 72 700 Td " + c.content + " ET"};
    OpenAs(made, "accents" + std::to_string(k++) + ".pdf");
    EXPECT_EQ(Texts(), c.words);
    if (!c.asPdftotext) continue;
    std::vector<std::string> theirs = PdftotextTexts(true);
    std::vector<std::string> ours;
    for (const auto& w : wordtest::Normal(wordtest::PageWords(finder_.get(), 0))) ours.push_back(S(w));
    EXPECT_EQ(theirs, ours) << "pdftotext";
  }
}

// Raised glyphs stay in the word they follow (an exponent, a logo's
// letter), but what follows an exponent back on the baseline, further
// than half the exponent's size below it, begins a word; a word of only
// smaller raised glyphs ends where the text it marks begins, as a
// footnote's number before its note; glyphs drawn over one another stand
// apart.
TEST_F(WordsTest, RaisedMarksBeforeAWordStandApart) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    bool asPdftotext = false;  // as pdftotext splits them in the content's order (-raw)
  };
  // A word along an arc, each glyph turned four degrees more than the one
  // before and set where that one's advance ends.
  std::string curve;
  {
    const std::pair<char, double> glyphs[] = {{'c', 5}, {'u', 5.56}, {'r', 3.33}, {'v', 5}, {'e', 5.56}};
    double x = 100, y = 600, angle = 30;
    for (const auto& [c, advance] : glyphs) {
      const double r = angle * 3.14159265358979 / 180;
      char line[128];
      std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.3f %.3f Tm (%c) Tj ", std::cos(r), std::sin(r),
                    -std::sin(r), std::cos(r), x, y, c);
      curve += line;
      x += advance * std::cos(r), y += advance * std::sin(r), angle += 4;
    }
  }
  const Case cases[] = {
      {"a footnote's number before its note", "/F1 7 Tf 4 Ts (1) Tj /F1 10 Tf 0 Ts (The note) Tj", {"1", "The", "note"},
       true},
      {"a mark of two glyphs", "/F1 7 Tf 4 Ts (12) Tj /F1 10 Tf 0 Ts (Note) Tj", {"12", "Note"}, true},
      {"an exponent after its letter", "(x) Tj /F1 7 Tf 3 Ts (2) Tj /F1 10 Tf 0 Ts (y) Tj", {"x2y"}, true},
      {"a letter back on the baseline past half the exponent's size", "(x) Tj /F1 7 Tf 4 Ts (2) Tj /F1 10 Tf 0 Ts (y) Tj",
       {"x2", "y"}, true},
      {"a logo's raised letter", "(L) Tj /F1 7 Tf 2 Ts (A) Tj /F1 10 Tf 0 Ts (TEX) Tj", {"LATEX"}},
      {"raised glyphs of the text's size", "4 Ts (a) Tj 0 Ts (b) Tj", {"ab"}},
      {"superscripts of superscripts, each raised from the one before",
       "(A) Tj /F1 7 Tf 4.4 Ts (B) Tj /F1 5 Tf 7.2 Ts (C) Tj 9.5 Ts (D) Tj", {"ABCD"}, true},
      // Glyphs overlapping by more than a fifth of the size are drawn
      // over one another, not set as letters: each stands apart, as in
      // pdftotext's raw order. A tight kern stays in its word.
      {"a kern tucking a letter under the one before", "[(A) 150 (V)] TJ", {"AV"}, true},
      {"a sign struck through by a glyph drawn over it", "[(=) 450 (/)] TJ", {"=", "/"}},
      {"a plot's marks drawn closer than they are wide", "(o) Tj 3 0 Td (o) Tj 3 0 Td (o) Tj", {"o", "o", "o"}},
      // A glyph drawn again over one before it is read once, but the glyph
      // after it follows it on the page: a mark drawn back over it begins
      // a word, where after the first it would have stayed in its word; a
      // letter after a fake bold one still goes on in the word.
      {"a plot's mark drawn back over one read once", "(o) Tj 0.9 0 Td (o) Tj 3.1 0 Td (o) Tj", {"o", "o"}},
      {"a letter after one drawn again over itself", "(a) Tj 0.3 0 Td (a) Tj 5.26 0 Td (b) Tj", {"ab"}},
      // Text at a slant goes on along its own baseline, not cut where it
      // steps across the page's lines.
      {"words set at a slant", "0.866 0.5 -0.5 0.866 100 600 Tm (Slanted words) Tj", {"Slanted", "words"}},
      {"a word set along a curve", curve, {"curve"}},
      {"slanted glyphs apart along their baseline", "0.866 0.5 -0.5 0.866 100 600 Tm [(a) -300 (b)] TJ", {"a", "b"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F1", Standard("Helvetica")}};
    made.pages = {"BT /F1 10 Tf 72 700 Td " + c.content + " ET"};
    OpenAs(made, "raised" + std::to_string(k++) + ".pdf");
    EXPECT_EQ(Texts(), c.words);
    if (!c.asPdftotext) continue;
    EXPECT_EQ(PdftotextTexts(true, "-raw"), c.words) << "pdftotext -raw";
  }
}

// A gap of 0.15 of the size ends a word, and so does a glyph drawn back
// over the whole of the one before (a subscript set under a superscript),
// as pdftotext splits them in the content's order; a glyph drawn back
// over a part of the one before (a logo's letters kerned together) or
// after glyphs that do not move the pen stays in the word.
TEST_F(WordsTest, GapsAndGlyphsDrawnBackEndWords) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    bool asPdftotext = false;  // as pdftotext -raw splits them
  };
  const Case cases[] = {
      {"a gap of 0.14 of the size", "[(A) -140 (V)] TJ", {"AV"}, true},
      {"a gap of 0.16 of the size", "[(A) -160 (V)] TJ", {"A", "V"}, true},
      {"a subscript set under a superscript", "(B) Tj /F1 7 Tf 4 Ts (0) Tj -2 Ts [556] TJ (d) Tj", {"B0", "d"}, true},
      {"a glyph drawn back over a part of the one before",
       "(L) Tj /F1 7 Tf 2 Ts [360 (A) 150] TJ /F1 10 Tf 0 Ts (TEX) Tj", {"LATEX"}},
      {"glyphs that do not move the pen", "/F2 10 Tf (ab) Tj", {"ab"}},
      {"a gap of just 0.15 of the size (a logo's kern before its 2e)", "[(X) -150 (2)] TJ", {"X2"}, true},
      {"a smaller glyph set back under a larger one (a table's code under its glyph)",
       "/F1 20 Tf (W) Tj /F1 5 Tf -10 Ts [1500 (0057)] TJ", {"W", "0057"}, true},
      {"a larger glyph drawn back over a smaller one off its baseline",
       "(o) Tj /F1 30 Tf 2 Ts [140 (a)] TJ", {"o", "a"}, true},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made made;
    made.fonts = {{"F1", Standard("Helvetica")},
                  {"F2", "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Plain /FirstChar 97 /LastChar 98 "
                         "/Widths [0 0] /Encoding /WinAnsiEncoding >>"}};
    made.pages = {"BT /F1 10 Tf 72 700 Td " + c.content + " ET"};
    OpenAs(made, "gaps" + std::to_string(k++) + ".pdf");
    EXPECT_EQ(Texts(), c.words);
    if (!c.asPdftotext) continue;
    EXPECT_EQ(PdftotextTexts(true, "-raw"), c.words) << "pdftotext -raw";
  }
}

// The texts a page's content tree holds, its containers' too, without
// their spaces.
void TreeText(kestrel::CContent* content, std::string& out, int depth = 0) {
  ASSERT_LT(depth, 8);
  const int count = CSharp_Content_NumElements_get(content);
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<kestrel::CElement> element = contenttest::ElementAt(content, i);
    ASSERT_NE(element, nullptr);
    if (auto* text = dynamic_cast<kestrel::CText*>(element.get())) {
      const int runs = CSharp_Text_NumberOfRuns_get(text);
      for (int r = 0; r < runs; ++r) {
        CSharp_Text_GetRun(text, r);
        std::unique_ptr<kestrel::CTextRun> run = contenttest::Take<kestrel::CTextRun>(FactoryClass::TextRun);
        ASSERT_NE(run, nullptr);
        std::optional<std::u16string> chars = host::TakeBstr(CSharp_TextRun_Text_get(run.get()));
        ASSERT_TRUE(chars.has_value());
        for (char16_t c : *chars)
          if (c != u' ') out += static_cast<char>(c);
      }
    } else if (auto* container = dynamic_cast<kestrel::CContainer*>(element.get())) {
      CSharp_Container_Content_get(container);
      std::unique_ptr<kestrel::CContent> inner = contenttest::Take<kestrel::CContent>(FactoryClass::Content);
      ASSERT_NE(inner, nullptr);
      TreeText(inner.get(), out, depth + 1);
    }
  }
}

// Damaged content gives the word finder the glyphs the content tree holds
// (and the renderer draws from it): the same repairs and the same limits.
TEST_F(WordsTest, DamagedContentGivesTheWordsTheContentTreeHolds) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "q ";
  std::string deepSpans;
  for (int i = 0; i < 300; ++i) deepSpans += "/Span << /ActualText (x) >> BDC ";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;  // none with refused: the page cannot be read
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {"an extra ET, Q and EMC are ignored",
       "BT /F1 12 Tf 72 700 Td (one) Tj ET ET Q EMC BT /F1 12 Tf 72 680 Td (two) Tj ET", {"one", "two"}},
      {"a show outside a text object shows nothing",
       "/F1 12 Tf (stray) Tj BT /F1 12 Tf 72 700 Td (inside) Tj ET", {"inside"}},
      {"a show with bad operands is dropped with them",
       "BT /F1 12 Tf 72 700 Td (a) (b) Tj 0 -20 Td (kept) Tj ET", {"kept"}},
      {"an array with an operator inside is dropped",
       "BT /F1 12 Tf 72 700 Td [(bro) foo (ken)] TJ 0 -20 Td [(wh) -10 (ole)] TJ ET", {"whole"}},
      {"an array holding other items than strings and shifts shows its strings",
       "BT /F1 12 Tf 72 700 Td [(sp) /N -20 (ill)] TJ 0 -20 Td [(bro) true (ken)] TJ ET", {"spill", "broken"}},
      {"an inline image's data ends where its size says, EI among its bytes or not",
       "BT /F1 12 Tf 72 700 Td (before) Tj ET BI /W 20 /H 1 /BPC 8 /CS /G ID  EI BT (ghost) Tj ET EI "
       "BT /F1 12 Tf 72 680 Td (after) Tj ET",
       {"before", "after"}},
      {"a stream that ends inside an inline image keeps what came before",
       "BT /F1 12 Tf 72 700 Td (kept) Tj ET BI /W 4 /H 4 /BPC 8 /CS /G /F /AHx ID 00ff BT (lost) Tj ET", {"kept"}},
      {"marked content inside a text with a number for its tag hides nothing",
       "BT /F1 12 Tf 72 700 Td 1 /L1 BDC (odd) Tj EMC ET", {"odd"}},
      {"q nested past the limit", deep + "BT /F1 12 Tf 72 700 Td (deep) Tj ET", {}, true},
      {"marked content nested past the limit", deepSpans + "BT /F1 12 Tf 72 700 Td (deep) Tj ET", {}, true},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("damaged" + std::to_string(k++) + ".pdf");
    WriteLayered(path, c.content);
    OpenFile(path);
    std::unique_ptr<kestrel::CPage> page = contenttest::Page(doc_.get(), 0);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<kestrel::CContent> content = contenttest::ContentOf(page.get());
    ASSERT_NE(content, nullptr);
    std::string tree;
    TreeText(content.get(), tree);
    // The tree refuses a page it cannot read, and so does the finder.
    const std::vector<host::Pending> treeErrors = host::TakePending();
    wordtest::Words list(CSharp_WordFinder_GetWordList(finder_.get(), 0));
    const std::vector<host::Pending> wordErrors = host::TakePending();
    EXPECT_EQ(treeErrors.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(wordErrors.size(), c.refused ? 1u : 0u);
    EXPECT_EQ(list == nullptr, c.refused);
    if (c.refused) {
      ASSERT_EQ(treeErrors.size(), wordErrors.size());
      EXPECT_EQ(treeErrors.front().code, wordErrors.front().code);
      continue;
    }
    list.reset();
    const std::vector<std::string> words = Texts();
    EXPECT_EQ(words, c.words);
    std::string joined;
    for (const std::string& w : words) joined += w;
    EXPECT_EQ(joined, tree);
  }
}

// ---- reading order ----

double BestAgreement(const std::vector<std::u16string>& ours, const std::string& file, int page);

// Lines of n words "<tag>1 .. <tag>n" at x, from y down by 12 (a gap of
// 24 after every fourth line when paragraphs).
std::string Lines(const std::string& tag, int x, int y, int lines, bool paragraphs, std::vector<std::string>& words) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    std::string text;
    for (int w = 0; w < 4; ++w) {
      const std::string word = tag + std::to_string(i) + static_cast<char>('a' + w);
      text += (w ? " " : "") + word;
      words.push_back(word);
    }
    out += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
    y -= (paragraphs && i % 4 == 3) ? 24 : 12;
  }
  return out;
}

TEST_F(WordsTest, ReadingOrderOfColumnsNumberedLinesContentsAndRightToLeftLines) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    bool asPdftotext = true;  // pdftotext's default or -raw order agrees
  };
  std::vector<Case> cases;
  {
    // A title across the page, then two columns of paragraphs at the same
    // heights, each drawn whole: the left column is read whole first.
    Case c{"two columns", "BT /F1 16 Tf 150 740 Td (Title across) Tj ET\n", {"Title", "across"}};
    c.content += Lines("L", 72, 700, 12, true, c.words);
    c.content += Lines("R", 320, 700, 10, true, c.words);
    cases.push_back(c);
  }
  {
    // Two columns 15 ems wide, the right one set a little higher, and a
    // footnote across the page just below it: the footnote ends the right
    // column's region, which stays after the left column.
    Case c{"two columns and a footnote across", "", {}};
    for (const auto& [tag, x, y] : {std::tuple{"L", 72, 700}, std::tuple{"R", 320, 702}}) {
      for (int i = 0; i < 4; ++i) {
        const std::string a = tag + std::to_string(i) + "a", b = tag + std::to_string(i) + "b";
        c.content += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y - 12 * i) + " Td (" + a +
                     ") Tj 130 0 Td (" + b + ") Tj ET\n";
        c.words.push_back(a);
        c.words.push_back(b);
      }
    }
    c.content += "BT /F1 10 Tf 72 654 Td (a footnote across the page, wider than either of the columns above it) Tj ET\n";
    for (const char* w : {"a", "footnote", "across", "the", "page,", "wider", "than", "either", "of", "the", "columns",
                          "above", "it"})
      c.words.push_back(w);
    cases.push_back(c);
  }
  for (const bool before : {true, false}) {
    // Line numbers in a small size in the margin: drawn before each line,
    // read with it; drawn after the text, read apart from it, after it.
    Case c{before ? "line numbers drawn with their lines" : "line numbers drawn after the text", "", {}};
    std::vector<std::string> text, numbers;
    std::string numbersContent;
    for (int i = 0; i < 5; ++i) {
      const int y = 700 - 12 * i;
      const std::string number = "BT /F1 6 Tf 40 " + std::to_string(y) + " Td (" + std::to_string(i + 1) + ") Tj ET\n";
      (before ? c.content : numbersContent) += number;
      if (before) c.words.push_back(std::to_string(i + 1));
      numbers.push_back(std::to_string(i + 1));
      c.content += Lines("T" + std::to_string(i), 72, y, 1, false, before ? c.words : text);
    }
    c.content += numbersContent;
    if (!before) {
      c.words = text;
      c.words.insert(c.words.end(), numbers.begin(), numbers.end());
    }
    cases.push_back(c);
  }
  {
    // A table of contents: each entry with its page number far to the
    // right, read line by line.
    Case c{"contents", "", {}};
    const char* titles[] = {"Introduction", "A much longer second title", "Third", "Fourth entry here"};
    for (int i = 0; i < 4; ++i) {
      const std::string y = std::to_string(700 - 14 * i);
      c.content += "BT /F1 10 Tf 72 " + y + " Td (" + std::to_string(i + 1) + ") Tj 15 0 Td (" + titles[i] + ") Tj ET\n";
      c.content += "BT /F1 10 Tf 520 " + y + " Td (" + std::to_string(3 + 7 * i) + ") Tj ET\n";
      c.words.push_back(std::to_string(i + 1));
      std::istringstream in(titles[i]);
      for (std::string w; in >> w;) c.words.push_back(w);
      c.words.push_back(std::to_string(3 + 7 * i));
    }
    cases.push_back(c);
  }
  // Lines of n words "<tag>a", "<tag>b" ... in 8 points at x, y.
  auto row = [](Case& c, const std::string& tag, int x, int y, int n) {
    std::string text;
    for (int w = 0; w < n; ++w) {
      const std::string word = tag + static_cast<char>('a' + w);
      text += (w ? " " : "") + word;
      c.words.push_back(word);
    }
    c.content += "BT /F1 8 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
  };
  {
    // An index in two columns, each drawn whole in two regions; a long
    // entry of the left column's lower region runs a little into the
    // gutter, under the right column's regions: the columns stay side by
    // side, read in the content's order.
    Case c{"a column's line running into the gutter", "", {}};
    for (int i = 0; i < 3; ++i) row(c, "A" + std::to_string(i), 72, 700 - 10 * i, 7);
    for (int i = 0; i < 3; ++i) row(c, "B" + std::to_string(i), 72, 600 - 10 * i, i == 1 ? 12 : 7);
    for (int i = 0; i < 3; ++i) row(c, "C" + std::to_string(i), 240, 700 - 10 * i, 7);
    for (int i = 0; i < 3; ++i) row(c, "D" + std::to_string(i), 240, 640 - 10 * i, 7);
    cases.push_back(c);
  }
  {
    // An index in two columns whose long lines run on far into the next
    // column, each column drawn whole in two regions: the columns stand
    // out on either side of each other, so the right column's upper
    // region is not read before the left one's lower region.
    Case c{"columns whose lines run on into the next", "", {}};
    for (const auto& [tag, x] : {std::pair{"A", 72}, std::pair{"B", 180}})
      for (const int top : {700, 640})
        for (int i = 0; i < 3; ++i) row(c, tag + std::to_string(top / 10 + i), x, top - 10 * i, 17);
    cases.push_back(c);
  }
  {
    // A page's foot of two lines, drawn before the paragraph far above it
    // in the same stretch: read where the content draws it, not moved
    // down after the paragraph.
    Case c{"a page's foot drawn first", "", {}};
    row(c, "Foot0", 72, 60, 9);
    row(c, "Foot1", 72, 50, 9);
    for (int i = 0; i < 3; ++i) row(c, "Text" + std::to_string(i), 72, 700 - 10 * i, 9);
    cases.push_back(c);
  }
  {
    // Two columns, each a heading over two paragraphs, the right one drawn
    // first, its last line a signature set to the right: the left column
    // is read whole, then the right one whole, not the two interleaved by
    // height with the right one's heading and signature read first.
    Case left{"", "", {}}, right{"", "", {}};
    for (auto [col, x, y] : {std::tuple{&left, 72, 700}, std::tuple{&right, 320, 693}}) {
      const std::string tag = col == &left ? "L" : "R";
      row(*col, tag + "h", x, y, 2);
      for (int i = 0; i < 8; ++i) row(*col, tag + "1" + std::to_string(i), x, y - 20 - 10 * i, 10);
      for (int i = 0; i < 8; ++i) row(*col, tag + "2" + std::to_string(i), x, y - 120 - 10 * i, 10);
    }
    row(right, "Rs", 420, 473, 2);
    Case c{"a right column drawn first", right.content + left.content, left.words};
    c.words.insert(c.words.end(), right.words.begin(), right.words.end());
    cases.push_back(c);
    // The same with a title across the page drawn just before the right
    // column, over it: the title is not of the right column, it comes
    // first.
    Case title{"", "BT /F1 16 Tf 72 730 Td (Title across the page over both of the columns) Tj ET\n",
               {"Title", "across", "the", "page", "over", "both", "of", "the", "columns"}};
    Case t{"a title across drawn with the right column", title.content + c.content, title.words};
    t.words.insert(t.words.end(), c.words.begin(), c.words.end());
    cases.push_back(t);
  }
  {
    // A grid of boxes of samples, two a row with their tops and feet in
    // line, the right column drawn first: read row by row, as a table.
    Case left{"", "", {}}, right{"", "", {}};
    Case c{"a grid of boxes drawn right column first", "", {}};
    for (int r = 0; r < 3; ++r) {
      Case cell[2];
      for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i)
          row(cell[side], std::string(side ? "R" : "L") + std::to_string(r) + std::to_string(i), side ? 320 : 72,
              700 - 60 * r - 10 * i, 10);
      left.content += cell[0].content, right.content += cell[1].content;
      for (const Case& x : cell) c.words.insert(c.words.end(), x.words.begin(), x.words.end());
    }
    c.content = right.content + left.content;
    cases.push_back(c);
  }
  {
    // Two columns, the left one drawn in pieces around the right one: its
    // middle heading and paragraph first, then the right column whole,
    // then the left one's top and foot, each a heading over a paragraph:
    // the left column is read whole, each heading over its paragraph,
    // then the right one.
    Case left{"", "", {}}, right{"", "", {}}, middle{"", "", {}}, foot{"", "", {}};
    row(left, "Lh", 72, 700, 2);
    for (int i = 0; i < 8; ++i) row(left, "L1" + std::to_string(i), 72, 680 - 10 * i, 10);
    row(middle, "Mh", 72, 590, 2);
    for (int i = 0; i < 6; ++i) row(middle, "M1" + std::to_string(i), 72, 570 - 10 * i, 10);
    row(foot, "Fh", 72, 470, 2);
    for (int i = 0; i < 3; ++i) row(foot, "F1" + std::to_string(i), 72, 450 - 10 * i, 10);
    row(right, "Rh", 320, 693, 2);
    for (int i = 0; i < 12; ++i) row(right, "R1" + std::to_string(i), 320, 673 - 10 * i, 10);
    for (int i = 0; i < 10; ++i) row(right, "R2" + std::to_string(i), 320, 543 - 10 * i, 10);
    Case c{"a left column drawn in pieces", middle.content + right.content + left.content + foot.content, left.words};
    for (const Case* x : {&middle, &foot, &right}) c.words.insert(c.words.end(), x->words.begin(), x->words.end());
    cases.push_back(c);
  }
  {
    // An index in columns whose long lines run on into the next: the
    // second column's short entries lie beside the first column's upper
    // region, within its stretch, far above its lower region. The first
    // region beside them fills no band between them: the second column
    // is not read before the first one's lower region.
    Case c{"an index's short entries beside a column running on", "", {}};
    for (int i = 0; i < 9; ++i) row(c, "A" + std::to_string(i), 72, 700 - 10 * i, i < 3 ? 7 : 17);
    for (int i = 0; i < 3; ++i) row(c, "C" + std::to_string(i), 72, 600 - 10 * i, 17);
    for (int i = 0; i < 3; ++i) row(c, "B" + std::to_string(i), 240, 700 - 10 * i, 7);
    cases.push_back(c);
  }
  {
    // Two paragraphs of one column more than six lines apart, a heading
    // between them, the lower one drawn first: neighbours still, read
    // down the column (pdftotext puts the heading between them).
    Case c{"paragraphs apart with a heading between", "", {}};
    row(c, "H", 72, 600, 2);
    Case lower{"", "", {}};
    for (int i = 0; i < 3; ++i) row(lower, "P2" + std::to_string(i), 72, 560 - 10 * i, 10);
    for (int i = 0; i < 3; ++i) row(c, "P1" + std::to_string(i), 72, 660 - 10 * i, 10);
    c.content = "BT /F1 8 Tf 72 600 Td (Ha Hb) Tj ET\n" + lower.content + c.content.substr(c.content.find('\n') + 1);
    c.words.insert(c.words.end(), lower.words.begin(), lower.words.end());
    c.asPdftotext = false;
    cases.push_back(c);
  }
  {
    // Boxes of a tree: two wide ones in a column, far apart, a narrow box
    // of a few lines between them, the lower one drawn first. A box is no
    // heading between paragraphs: the wide ones are not neighbours, and
    // all keep the content's order.
    Case c{"boxes of a tree with a narrow one between", "", {}};
    for (int i = 0; i < 4; ++i) row(c, "P2" + std::to_string(i), 72, 610 - 10 * i, 10);
    for (int i = 0; i < 4; ++i) row(c, "N" + std::to_string(i), 72, 670 - 10 * i, 2);
    for (int i = 0; i < 4; ++i) row(c, "P1" + std::to_string(i), 72, 720 - 10 * i, 10);
    cases.push_back(c);
  }
  for (const bool rightFirst : {true, false}) {
    // Two columns of one width: the right one drawn first, then the left
    // one's middle and its foot, below the right column's end, then its
    // top. The left column is read whole, its foot too, before the right
    // one. Drawn left column first, then the right one, the text drawn
    // after them under the left one is the page's next part: it stays
    // after them.
    Case top{"", "", {}}, middle{"", "", {}}, foot{"", "", {}}, right{"", "", {}};
    for (int i = 0; i < 4; ++i) row(top, "T" + std::to_string(i), 72, 700 - 10 * i, 10);
    for (int i = 0; i < 4; ++i) row(middle, "M" + std::to_string(i), 72, 640 - 10 * i, 10);
    for (int i = 0; i < 3; ++i) row(foot, "F" + std::to_string(i), 72, 580 - 10 * i, 10);
    for (int i = 0; i < 5; ++i) row(right, "R" + std::to_string(i), 320, 694 - 10 * i, 10);
    for (int i = 0; i < 4; ++i) row(right, "S" + std::to_string(i), 320, 630 - 10 * i, 10);
    Case c{rightFirst ? "a left column's foot drawn after the right column" : "text under columns drawn left first",
           rightFirst ? right.content + middle.content + foot.content + top.content
                      : top.content + middle.content + right.content + foot.content,
           top.words};
    for (const Case* x : rightFirst ? std::vector<const Case*>{&middle, &foot, &right}
                                    : std::vector<const Case*>{&middle, &right, &foot})
      c.words.insert(c.words.end(), x->words.begin(), x->words.end());
    cases.push_back(c);
  }
  // Boxes of centered lines, their starts ragged, as a family tree draws
  // its people: words of four digits (each 556 units wide in Helvetica),
  // so that each line's middle is where it is asked for.
  int number = 1000;
  auto centred = [&number](Case& c, double middle, int y, const std::vector<int>& lines) {
    for (const int n : lines) {
      std::string text;
      for (int w = 0; w < n; ++w) {
        const std::string word = std::to_string(++number);
        text += (w ? " " : "") + word;
        c.words.push_back(word);
      }
      const double width = 8 * (n * 4 * 0.556 + (n - 1) * 0.278);
      c.content += "BT /F1 8 Tf " + std::to_string(middle - width / 2) + " " + std::to_string(y) + " Td (" + text +
                   ") Tj ET\n";
      y -= 10;
    }
  };
  const std::vector<int> box{5, 3, 5, 2};
  {
    // Two such boxes one over the other, a few lines apart, the lower one
    // drawn first: a tree's boxes keep the content's order.
    Case c{"boxes of centered lines one over another", "", {}};
    centred(c, 150, 630, box);
    centred(c, 150, 700, box);
    cases.push_back(c);
  }
  {
    // A box at the top right drawn before a paragraph at the top left:
    // the box is no column, the content's order holds.
    Case c{"a box of centered lines beside a paragraph", "", {}};
    centred(c, 400, 700, box);
    for (int i = 0; i < 4; ++i) row(c, "P" + std::to_string(i), 72, 700 - 10 * i, 10);
    cases.push_back(c);
  }
  {
    // A centered verse just under a paragraph, drawn before it, is still
    // read under it.
    Case verse{"", "", {}};
    centred(verse, 150, 650, box);
    Case c{"a centered verse under a paragraph", "", {}};
    for (int i = 0; i < 4; ++i) row(c, "P" + std::to_string(i), 72, 700 - 10 * i, 10);
    c.content = verse.content + c.content;
    c.words.insert(c.words.end(), verse.words.begin(), verse.words.end());
    cases.push_back(c);
  }
  {
    // An index's groups, each a centered letter over entries filled out
    // to the width, are no boxes: the lower one drawn first, the upper one
    // is still read first.
    Case upper{"", "", {}};
    centred(upper, 150, 700, {1, 5, 5, 5});
    Case c{"an index's groups under centered letters", "", {}};
    centred(c, 150, 640, {1, 5, 5, 5});
    c.content += upper.content;
    c.words.insert(c.words.begin(), upper.words.begin(), upper.words.end());
    cases.push_back(c);
  }
  // A note in the margin just left of a line, drawn after it on its
  // baseline, is read where the content draws it, not put before the
  // line's first word.
  cases.push_back({"a margin note drawn after its line",
                   "BT /F1 10 Tf 100 700 Td (first line of text) Tj ET BT /F1 8 Tf 80 700 Td (note) Tj ET "
                   "BT /F1 10 Tf 100 688 Td (second line here) Tj ET",
                   {"first", "line", "of", "text", "note", "second", "line", "here"}});
  // A label turned a quarter inside a drawing is read where the content
  // draws it, not after all the upright text of the page.
  cases.push_back({"a turned label between upright lines",
                   "BT /F1 10 Tf 72 700 Td (above the drawing) Tj ET BT /F1 8 Tf 0 1 -1 0 150 600 Tm (turned label) Tj ET "
                   "BT /F1 10 Tf 72 500 Td (below the drawing) Tj ET",
                   {"above", "the", "drawing", "turned", "label", "below", "the", "drawing"}});
  // Labels over a drawing, one line each, keep the content's order even
  // when drawn from the bottom up.
  cases.push_back({"labels of a drawing",
                   "BT /F1 8 Tf 100 500 Td (lower left) Tj ET BT /F1 8 Tf 300 620 Td (upper right) Tj ET "
                   "BT /F1 8 Tf 120 600 Td (upper left) Tj ET",
                   {"lower", "left", "upper", "right", "upper", "left"}});
  // Arabic drawn left to right as shown: its words read right to left,
  // numbers in place, as the bidirectional algorithm orders them.
  const std::string abt = "\u0627\u0628\u062A", tba = "\u062A\u0628\u0627";
  // pdftotext reads these words in this order but writes the number
  // against the next word, closing its embedding with no space.
  cases.push_back({"an Arabic line with a number between words",
                   "BT /F2 10 Tf 72 700 Td <010203> Tj 20 0 Td <040506> Tj 22 0 Td <030201> Tj ET",
                   {abt, "123", tba},
                   false});
  // pdftotext keeps "2 1" as shown, in an embedding of its own; the
  // algorithm reads two numbers after a word right to left.
  cases.push_back({"an Arabic word followed by two numbers",
                   "BT /F2 10 Tf 72 700 Td <05> Tj 12 0 Td <04> Tj 12 0 Td <030201> Tj ET",
                   {abt, "1", "2"},
                   false});
  // In a line mostly left to right, a run of Arabic words reads right to
  // left in its place.
  cases.push_back({"Arabic words inside an English line",
                   "BT /F1 10 Tf 72 700 Td (Say) Tj /F2 10 Tf 25 0 Td <010203> Tj 20 0 Td <030201> Tj "
                   "/F1 10 Tf 20 0 Td (now) Tj ( and then) Tj ET",
                   {"Say", abt, tba, "now", "and", "then"}});
  cases.push_back({"digits inside an Arabic word",
                   "BT /F2 10 Tf 72 700 Td <040502> Tj ET", {"\u062812"}});
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("order" + std::to_string(k++) + ".pdf");
    WriteLayered(path, c.content);
    OpenFile(path);
    EXPECT_EQ(Texts(), c.words);
    if (!c.asPdftotext) continue;
    std::vector<std::u16string> expected;
    for (const std::string& w : c.words) expected.push_back(kestrel::framework::UTF8ToUTF16(w));
    EXPECT_EQ(BestAgreement(expected, path, 0), 1.0) << "pdftotext";
  }
}

// ---- hostile pages ----

TEST_F(WordsTest, HostilePagesGiveWordsOrAnError) {
  std::string huge = "BT /F1 10 Tf 72 700 Td [";
  for (int i = 0; i < 200000; ++i) huge += "(a) -1 ";
  huge += "] TJ ET";
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.extraResources = "/XObject << >>";
  made.pages = {huge, "BT /F1 10 Tf 100000000000000000000 Tr 72 650 Td (mode) Tj ET "
                "BT /F1 0 Tf 72 700 Td (zero) Tj ET BT /F1 100000000000000000000 Tf 100000000000000000000 0 0 100000000000000000000 0 0 Tm (big) Tj ET",
                "BT /F1 10 Tf 72 700 Td (drawn) Tj ET /Me Do", "BT /F1 10 Tf 72 700 Td (top) Tj ET /A0 Do"};
  path_ = dir_.File("hostile.pdf");
  made.Write(path_);
  // The third page's form draws itself.
  QPDF pdf;
  pdf.processFile(path_.c_str());
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "BT /F1 10 Tf 1 0 0 1 0 -12 cm 72 600 Td (again) Tj ET /Me Do");
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 612 792]"));
  QPDFObjectHandle third = pdf.getAllPages().at(2);
  QPDFObjectHandle resources = third.getKey("/Resources");
  resources.getKey("/XObject").replaceKey("/Me", form);
  form.getDict().replaceKey("/Resources", resources);
  // The fourth page's forms each draw the next twenty times, ten deep.
  QPDFObjectHandle fourth = pdf.getAllPages().at(3);
  QPDFObjectHandle fanned = QPDFObjectHandle::parse("<< /XObject << >> >>");
  for (int level = 0; level < 10; ++level) {
    std::string drawn;
    for (int i = 0; i < 20; ++i) drawn += "/A" + std::to_string(level + 1) + " Do ";
    QPDFObjectHandle next = QPDFObjectHandle::newStream(&pdf, level == 9 ? std::string("0 0 m") : drawn);
    next.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    next.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 612 792]"));
    next.getDict().replaceKey("/Resources", fanned);
    fanned.getKey("/XObject").replaceKey("/A" + std::to_string(level), next);
  }
  fanned.replaceKey("/Font", fourth.getKey("/Resources").getKey("/Font"));
  fourth.replaceKey("/Resources", fanned);
  const std::string hostile = dir_.File("hostile2.pdf");
  QPDFWriter writer(pdf, hostile.c_str());
  writer.write();
  OpenFile(hostile);
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    wordtest::Words words(CSharp_WordFinder_GetWordList(finder_.get(), page));
    if (words == nullptr) {
      host::TakePending();
      continue;
    }
    if (page != 1) {
      EXPECT_GE(CSharp_WordVector_size(words.get()), 1);
    }
  }
  const std::vector<std::string> drawn = Texts(2);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), "drawn");
  EXPECT_LE(drawn.size(), 20u);
  EXPECT_EQ(Texts(3), std::vector<std::string>{"top"});
}

// The engine's content order holds each listed word once, a word broken
// at a line's hyphen included, and a page is acquired again while held,
// with or without words.
TEST_F(WordsTest, ContentOrderListsEachWordOnceAndHeldListsAreSharedAgain) {
  using kestrel::ASInt32;
  using kestrel::PDWord;
  namespace binding = kestrel::binding;
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}};
  made.pages = {"BT /F1 10 Tf 72 700 Td (first exam-) Tj 0 -12 Td (ple last) Tj ET", ""};
  Open(made);
  ASSERT_EQ(Texts(), (std::vector<std::string>{"first", "example", "last"}));
  const kestrel::PDWordFinder finder = binding::PDModel::WordFinderCreate(doc_->GetPDDoc(), 0, 1, nullptr);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    PDWord* content = nullptr;
    PDWord* reading = nullptr;
    ASInt32 count = -1;
    binding::PDModel::WordFinderAcquireWordList(finder, page, &content, &reading, nullptr, &count);
    ASSERT_EQ(count, page == 0 ? 3 : 0);
    std::vector<PDWord> inContent(content, content + count), inReading(reading, reading + count);
    std::sort(inContent.begin(), inContent.end());
    std::sort(inReading.begin(), inReading.end());
    EXPECT_EQ(inContent, inReading);
    PDWord* again = nullptr;
    ASInt32 againCount = -1;
    binding::PDModel::WordFinderAcquireWordList(finder, page, nullptr, &again, nullptr, &againCount);
    EXPECT_EQ(againCount, count);
    EXPECT_EQ(again, reading);
    binding::PDModel::WordFinderReleaseWordList(finder, page);
    binding::PDModel::WordFinderReleaseWordList(finder, page);
  }
  binding::PDModel::WordFinderDestroy(finder);
}

// ---- against pdftotext ----

std::string Joined(const std::vector<std::u16string>& words) {
  std::string out;
  for (const auto& w : words) out += S(w) + " ";
  return out;
}

double Agreement(const std::vector<std::u16string>& ours, const std::vector<std::u16string>& theirs) {
  const auto a = wordtest::Normal(ours);
  const auto b = wordtest::Normal(theirs);
  if (b.empty()) return a.empty() ? 1.0 : 0.0;
  return static_cast<double>(wordtest::Lcs(a, b)) / static_cast<double>(b.size());
}

// Against the better of pdftotext's two orders: its reading order and
// the content's (-raw), as a column drawn whole is read whole.
double BestAgreement(const std::vector<std::u16string>& ours, const std::string& file, int page) {
  return std::max(Agreement(ours, wordtest::PdftotextWords(file, page)),
                  Agreement(ours, wordtest::PdftotextWords(file, page, "-raw")));
}

TEST_F(WordsTest, MadeFilesAgreeWithPdftotext) {
  Made made;
  made.fonts = {{"F1", Standard("Helvetica")}, {"F2", Standard("Times-Roman")}, {"F3", Standard("Courier")}};
  const char* text[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "while", "seven",
                        "wizards", "quietly", "hex", "jovial", "frogs", "amid", "bright", "vexing", "waltz"};
  std::string columns = "BT /F1 16 Tf 72 740 Td (A Title Across The Page) Tj ET\n";
  int k = 0;
  for (int col = 0; col < 2; ++col) {
    for (int line = 0; line < 30; ++line) {
      std::string words;
      for (int w = 0; w < 5; ++w) words += std::string(w ? " " : "") + text[(k++) % 19];
      const std::string font = line % 3 == 0 ? "/F2" : line % 3 == 1 ? "/F1" : "/F3";
      columns += "BT " + font + " 9 Tf " + std::to_string(72 + col * 260) + " " + std::to_string(700 - line * 12) +
                 " Td (" + words + ") Tj ET\n";
    }
  }
  std::string kerned = "BT /F2 11 Tf 72 700 Td ";
  for (int line = 0; line < 20; ++line)
    kerned += "[(W) 80 (a) 20 (v) 50 (e) -250 (T) 70 (o) 15 (y) -333 (A) 40 (V) 60 (A) -333 (Ty) 50 (pe)] TJ 0 -14 Td ";
  kerned += "ET";
  made.pages = {columns, kerned};
  Open(made);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const auto ours = wordtest::PageWords(finder_.get(), page);
    const auto theirs = wordtest::PdftotextWords(path_, page);
    EXPECT_GE(BestAgreement(ours, path_, page), 0.99) << ours.size() << " against " << theirs.size();
  }
}

TEST_F(WordsTest, RealFilesAgreeWithPdftotext) {
  const std::pair<const char*, std::vector<int>> files[] = {
      {"/usr/share/doc/texlive-doc/latex/base/clsguide.pdf", {0, 1, 5, 12}},
      {"/usr/share/doc/texlive-doc/latex/base/fntguide.pdf", {0, 3, 10}},
      {"/usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf", {0, 20, 100}},
  };
  for (const auto& [file, pages] : files) {
    if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not installed";
    OpenFile(file);
    for (int page : pages) {
      SCOPED_TRACE(std::string(file) + " page " + std::to_string(page));
      const auto ours = wordtest::PageWords(finder_.get(), page);
      const auto theirs = wordtest::PdftotextWords(file, page);
      EXPECT_GE(BestAgreement(ours, file, page), 0.95) << ours.size() << " against " << theirs.size() << "\n"
                                               << Joined(ours) << "\n" << Joined(theirs);
    }
  }
}

}  // namespace

namespace {

// The characters of a page, white space aside.
std::u16string Characters(const std::vector<std::u16string>& words) {
  std::u16string out;
  for (const auto& w : wordtest::Normal(words))
    for (char16_t c : w)
      if (c != u' ') out += c;
  return out;
}

double CharacterAgreement(const std::u16string& ours, const std::u16string& theirs) {
  if (theirs.empty()) return ours.empty() ? 1.0 : 0.0;
  const std::vector<char16_t> a(ours.begin(), ours.end()), b(theirs.begin(), theirs.end());
  return static_cast<double>(wordtest::Lcs(a, b)) / static_cast<double>(b.size());
}

double BestCharacterAgreement(const std::u16string& ours, const std::string& file, int page) {
  return std::max(CharacterAgreement(ours, Characters(wordtest::PdftotextWords(file, page))),
                  CharacterAgreement(ours, Characters(wordtest::PdftotextWords(file, page, "-raw"))));
}

TEST_F(WordsTest, JapaneseInType0FontsAgreesWithPdftotext) {
  const std::u16string text = u"日本語のテキストを抽出します。縦横の文字列";
  // Identity-H with a ToUnicode map: CID i + 1 is character i.
  std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /J def "
                    "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
                    std::to_string(text.size()) + " beginbfchar ";
  std::string identity;
  char hex[32];
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%04zX", i + 1);
    map += std::string("<") + hex + "> <";
    identity += hex;
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(text[i]));
    map += std::string(hex) + "> ";
  }
  map += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  QPDF pdf;
  pdf.emptyPDF();
  auto type0 = [&](const std::string& encoding, const std::string& ordering) {
    QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /DW 1000 "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering + ") /Supplement 2 >> "
        "/FontDescriptor << /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -120 1000 880] "
        "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>"));
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /" + encoding + " >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    return font;
  };
  QPDFObjectHandle identityFont = type0("Identity-H", "Identity");
  identityFont.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, map));
  QPDFObjectHandle predefined = type0("90ms-RKSJ-H", "Japan1");
  const std::string sjis =
      "93fa967b8cea82cc8365834c8358836782f0928a8f6f82b582dc82b781428f6389a182cc95b68e9a97f1";
  QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
  resources.getKey("/Font").replaceKey("/J1", identityFont);
  resources.getKey("/Font").replaceKey("/J2", predefined);
  QPDFPageDocumentHelper helper(pdf);
  for (const std::string& content : {"BT /J1 14 Tf 72 700 Td <" + identity + "> Tj 0 -20 Td <" + identity + "> Tj ET",
                                     "BT /J2 14 Tf 72 700 Td <" + sjis + "> Tj 0 -20 Td <" + sjis + "> Tj ET"}) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    helper.addPage(page, false);
  }
  path_ = dir_.File("japanese.pdf");
  QPDFWriter writer(pdf, path_.c_str());
  writer.write();
  OpenFile(path_);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const std::u16string ours = Characters(wordtest::PageWords(finder_.get(), page));
    const std::u16string theirs = Characters(wordtest::PdftotextWords(path_, page));
    EXPECT_GE(BestCharacterAgreement(ours, path_, page), 0.98) << S(ours) << "\n" << S(theirs);
    EXPECT_NE(ours.find(text), std::u16string::npos) << S(ours);
  }
}

// A ToUnicode that leaves codes out: they read through the font's CID
// collection, the ones it lists through it.
TEST_F(WordsTest, CodesAToUnicodeLeavesOutReadThroughTheCollection) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular /DW 1000 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
      "/FontDescriptor << /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -120 1000 880] "
      "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>"));
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /90ms-RKSJ-H >>"));
  font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
  // The first of the three codes (Japanese "nihongo") only, as an X.
  font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(
                                    &pdf, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /P def "
                                          "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                          "1 beginbfchar <93FA> <0058> endbfchar "
                                          "endcmap CMapName currentdict /CMap defineresource pop end end"));
  OpenQpdfPage(pdf, "/J", font, "BT /J 14 Tf 72 700 Td <93fa967b8cea> Tj ET", "partial-to-unicode.pdf");
  EXPECT_EQ(Characters(wordtest::PageWords(finder_.get(), 0)), u"X本語");
}

}  // namespace

namespace {

TEST_F(WordsTest, KeptJapaneseFileAgreesWithPdftotext) {
  const std::string file = std::string(KESTREL_TEST_DATA) + "/words/japanese.pdf";
  OpenFile(file);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const std::u16string ours = Characters(wordtest::PageWords(finder_.get(), page));
    const std::u16string theirs = Characters(wordtest::PdftotextWords(file, page));
    EXPECT_GE(BestCharacterAgreement(ours, file, page), 0.98) << S(ours) << "\n" << S(theirs);
  }
}

// Two columns in three of fontconfig's families, set by cairo.
TEST_F(WordsTest, CairoFileAgreesWithPdftotext) {
  path_ = dir_.File("cairo.pdf");
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  std::vector<FT_Face> faces;
  std::vector<cairo_font_face_t*> fonts;
  for (const char* file : files) {
    FT_Face face;
    ASSERT_EQ(FT_New_Face(ft, file, 0, &face), 0) << file;
    faces.push_back(face);
    fonts.push_back(cairo_ft_font_face_create_for_ft_face(face, 0));
  }
  cairo_surface_t* surface = cairo_pdf_surface_create(path_.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  const char* text[] = {"pack", "my", "box", "with", "five", "dozen", "liquor", "jugs", "sphinx", "of", "black",
                        "quartz", "judge", "vow", "crazy", "fredericks", "bought", "many", "very", "exquisite"};
  int k = 0;
  for (int col = 0; col < 2; ++col)
    for (int line = 0; line < 40; ++line) {
      cairo_set_font_face(cr, fonts[line % 4 == 0 ? 3 : line % 3]);
      cairo_set_font_size(cr, 9);
      std::string words;
      for (int w = 0; w < 4; ++w) words += std::string(w ? " " : "") + text[(k++) % 20];
      cairo_move_to(cr, 60 + col * 280, 60 + line * 14);
      cairo_show_text(cr, words.c_str());
    }
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  for (cairo_font_face_t* font : fonts) cairo_font_face_destroy(font);
  for (FT_Face face : faces) FT_Done_Face(face);
  FT_Done_FreeType(ft);
  OpenFile(path_);
  const auto ours = wordtest::PageWords(finder_.get(), 0);
  const auto theirs = wordtest::PdftotextWords(path_, 0);
  EXPECT_GE(BestAgreement(ours, path_, 0), 0.99) << Joined(ours) << "\n" << Joined(theirs);
}

// Matched words lie where pdftotext puts them.
TEST_F(WordsTest, WordBoxesLieWithinAPointOfPdftotext) {
  const std::string file = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not installed";
  OpenFile(file);
  const std::string html = wordtest::Run("pdftotext -q -bbox -f 2 -l 2 '" + file + "' -");
  std::regex wordTag(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  std::map<std::string, std::vector<std::pair<double, double>>> theirs;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), wordTag); it != std::sregex_iterator(); ++it)
    theirs[(*it)[3]].emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  wordtest::Words words(CSharp_WordFinder_GetWordList(finder_.get(), 1));
  const int n = CSharp_WordVector_size(words.get());
  int compared = 0, near = 0;
  for (int i = 0; i < n; ++i) {
    CWord* word = CSharp_WordVector_getitem(words.get(), i);
    const std::string text = S(wordtest::TextOf(word));
    QuadVectorNative* quads = CSharp_Word_Quads_get(word);
    auto found = theirs.find(text);
    if (found != theirs.end() && found->second.size() == 1 && CSharp_QuadVector_size(quads) == 1) {
      kestrel::CQuad* quad = CSharp_QuadVector_getitem(quads, 0);
      ++compared;
      if (std::fabs(quad->BottomLeft.H - found->second[0].first) <= 1 &&
          std::fabs(quad->BottomRight.H - found->second[0].second) <= 1)
        ++near;
      CSharp_delete_Quad(quad);
    }
    CSharp_delete_QuadVector(quads);
    CSharp_delete_Word(word);
  }
  EXPECT_GT(compared, 50);
  EXPECT_GE(near, compared * 99 / 100) << near << " of " << compared;
}

}  // namespace

namespace {

// A font program's bytes, or (table given) one of its tables.
std::string ProgramBytes(FT_Face face, const char* file, FT_ULong table) {
  if (table == 0) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, table, 0, nullptr, &length) != 0) return {};
  std::string bytes(length, '\0');
  FT_Load_Sfnt_Table(face, table, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length);
  return bytes;
}

// A TrueType program without glyph names: its post table made version 3.
void DropGlyphNames(std::string& ttf) {
  auto u16 = [&](std::size_t at) { return (static_cast<unsigned char>(ttf[at]) << 8) | static_cast<unsigned char>(ttf[at + 1]); };
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    if (ttf.compare(entry, 4, "post") != 0) continue;
    const std::size_t at = (static_cast<std::size_t>(u16(entry + 8)) << 16) | u16(entry + 10);
    ttf.replace(at, 4, std::string("\0\3\0\0", 4));
  }
}

// Composite fonts without ToUnicode, whose text only their programs tell:
// TrueType programs under Identity-H with and without glyph names (then
// their cmap tells), with the CIDs as the characters (pdftotext reads the
// Identity collection's CIDs so) or as the glyphs, and a CFF program's
// glyph names; and a symbolic TrueType font without an encoding.
TEST_F(WordsTest, FontsWithoutToUnicodeReadThroughTheirPrograms) {
  const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const char* otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  const std::u16string lines[] = {u"Sphinx of black quartz, judge my vow:", u"1234 crazy fredericks bought",
                                  u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u03BB\u03CC\u03B3\u03BF\u03C2 many very"};
  // Compared after NFKC: a glyph named "Omega" is the ohm sign in the
  // glyph list and the letter to pdftotext.
  auto normal = [](const std::vector<std::u16string>& words) { return Joined(wordtest::Normal(words)); };
  std::vector<std::u16string> shown;
  for (const std::u16string& line : lines) shown.push_back(line);
  const std::string drawn = normal(shown);
  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  struct Case {
    const char* file;
    bool trueType;
    bool cidIsUnicode;  // else the CID is the glyph
    bool names;
  };
  const Case cases[] = {{ttf, true, true, true}, {ttf, true, true, false}, {ttf, true, false, false},
                        {otf, false, false, true}};
  for (const Case& c : cases) {
    FT_Face face;
    ASSERT_EQ(FT_New_Face(ft, c.file, 0, &face), 0) << c.file;
    std::string program = ProgramBytes(face, c.file, c.trueType ? 0 : FT_MAKE_TAG('C', 'F', 'F', ' '));
    ASSERT_FALSE(program.empty());
    if (!c.names) DropGlyphNames(program);
    std::map<unsigned, FT_UInt> glyphOfCid;
    std::string content = "BT /F 14 Tf 72 700 Td 18 TL ";
    char hex[8];
    for (const std::u16string& line : lines) {
      content += "<";
      for (char16_t ch : line) {
        const FT_UInt glyph = FT_Get_Char_Index(face, ch);
        ASSERT_NE(glyph, 0u) << static_cast<unsigned>(ch);
        const unsigned code = c.cidIsUnicode ? ch : glyph;
        glyphOfCid[code] = glyph;
        std::snprintf(hex, sizeof hex, "%04X", code);
        content += hex;
      }
      content += "> Tj T* ";
    }
    content += "ET";
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, program);
    if (!c.trueType) stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0C"));
    QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        std::string("<< /Type /Font /Subtype ") + (c.trueType ? "/CIDFontType2" : "/CIDFontType0") +
        " /BaseFont /F /DW 600 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
        "/FontDescriptor << /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> >>"));
    cid.getKey("/FontDescriptor").replaceKey(c.trueType ? "/FontFile2" : "/FontFile3", stream);
    if (c.cidIsUnicode) {
      std::string map(2 * (glyphOfCid.rbegin()->first + 1), '\0');
      for (const auto& [code, glyph] : glyphOfCid) {
        map[2 * code] = static_cast<char>(glyph >> 8);
        map[2 * code + 1] = static_cast<char>(glyph & 0xFF);
      }
      cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newStream(&pdf, map));
    }
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F", font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    helper.addPage(page, false);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
  {
    // A symbolic TrueType font without an encoding: its codes reach glyphs
    // through the program's Mac cmap, and pdftotext reads them as the
    // characters of the codes, not as the glyphs' names.
    std::ifstream in(ttf, std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), {});
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /S /FirstChar 0 /LastChar 255 "
        "/FontDescriptor << /Type /FontDescriptor /FontName /S /Flags 4 /FontBBox [0 -200 1000 900] "
        "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> >>"));
    font.getKey("/FontDescriptor").replaceKey("/FontFile2", QPDFObjectHandle::newStream(&pdf, program));
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (int i = 0; i < 256; ++i) widths.appendItem(QPDFObjectHandle::newInteger(600));
    font.replaceKey("/Widths", widths);
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/S", font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                     &pdf, "BT /S 14 Tf 72 700 Td (Caf\351 D\351j\340 vu) Tj 0 -20 Td (\010D \010F) Tj ET"));
    helper.addPage(page, false);
  }
  path_ = dir_.File("programs.pdf");
  QPDFWriter writer(pdf, path_.c_str());
  writer.write();
  OpenFile(path_);
  for (std::size_t page = 0; page < std::size(cases); ++page) {
    SCOPED_TRACE(page);
    const auto ours = wordtest::PageWords(finder_.get(), static_cast<int>(page));
    EXPECT_EQ(normal(ours), drawn);
    // Where the CIDs are the characters pdftotext reads them as we do;
    // where they are glyphs it reads them as characters all the same.
    if (cases[page].cidIsUnicode) {
      EXPECT_EQ(normal(ours), normal(wordtest::PdftotextWords(path_, static_cast<int>(page))));
    }
  }
  const int symbolic = static_cast<int>(std::size(cases));
  EXPECT_EQ(Joined(wordtest::PageWords(finder_.get(), symbolic)), Joined(wordtest::PdftotextWords(path_, symbolic)));
}

}  // namespace
