// Text through the exports: text states as values, the runs and characters
// of texts read from pages (measured against pdftotext), runs and texts
// edited and built in .NET, written back and read again.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <regex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <qpdf/QPDF.hh>

#include "engine/include/KestrelSysFontTypes.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/content/GraphicStateExports.h"
#include "model/content/TextExports.h"
#include "model/content/TextStateExports.h"
#include "model/fonts/SysFontExports.h"
#include "model/interop/GeometryExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CFont;
using kestrel::CGraphicState;
using kestrel::CMatrix;
using kestrel::CPoint;
using kestrel::CRect;
using kestrel::CText;
using kestrel::CTextRun;
using kestrel::CTextState;

// Gives the double that a value becomes once it has been through the engine's fixed-point numbers.
// 0.1 comes back changed, so a test must compare against Fixed(0.1) and not 0.1; whole numbers
// such as -2, 3 and 150 come back exact.
double Fixed(double value) {
  return kestrel::binding::OrbiSupport::FixedToDouble(kestrel::binding::OrbiSupport::DoubleToFixed(value));
}

// Text from the library is compared as UTF-8, the form of the byte literals in the tests and of
// pdftotext's output.
std::string Utf8(const std::u16string& text) { return kestrel::framework::UTF16ToUTF8(text); }

// A one-page file whose page draws content with the fonts F1 (Helvetica,
// WinAnsi), F2 (Helvetica, MacRoman), F3 (Helvetica-Oblique) and F4
// (Helvetica, MacExpert).
std::string TextPdf(const std::string& content) {
  // The objects are numbered from 1 in the order listed: the content is object 4 and F1 to F4 are
  // objects 5 to 8. Moving or inserting an entry breaks the references written inside the others.
  // The fonts carry no widths or font program, so a reader has to know Helvetica's metrics itself.
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R "
      "/F4 8 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacExpertEncoding >>",
  });
}

// A word box as pdftotext -bbox gives it, in PDF space.
struct WordBox {
  std::string word;
  // Bottom is less than top here, since WordBoxes has already turned pdftotext's downward y axis
  // over.
  double left, bottom, right, top;
};

// Runs pdftotext on the first page and picks the words out of its HTML with regular expressions,
// in the order it lists them. No match gives an empty list, so the callers assert the number of
// words before indexing into it.
std::vector<WordBox> WordBoxes(const std::string& pdf, const std::string& out) {
  Run("pdftotext -f 1 -l 1 -bbox '" + pdf + "' '" + out + "'");
  const std::string html = Slurp(out);
  std::smatch page;
  // The height of TextPdf's MediaBox, kept if the output has no page line to read it from.
  double pageHeight = 792;
  if (std::regex_search(html, page, std::regex(R"re(<page width="[-0-9.]+" height="([-0-9.]+)">)re"))) {
    pageHeight = std::stod(page[1]);
  }
  std::vector<WordBox> words;
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    // pdftotext measures y down from the top of the page, so its yMax is the word's lower edge. On
    // a page 792 high, yMin 83 and yMax 95 become top 709 and bottom 697.
    words.push_back(WordBox{m[5], std::stod(m[1]), pageHeight - std::stod(m[4]), std::stod(m[3]),
                            pageHeight - std::stod(m[2])});
  }
  return words;
}

// Fixture for tests that call the exports as .NET would. An export that makes an object doesn't
// return it but leaves it as a proxy with the host; the helpers pair each such call with the Take
// that claims it, so that ownership ends in a unique_ptr and the count of live objects can be
// checked afterwards.
class Texts : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The system fonts are listed once a process, as content objects of
    // their own: listed before counting.
    FontNamed(u"Helvetica");
    // Taken after the base's SetUp and the font listing, so that what lives for the whole process
    // is part of the starting count. Listing the fonts later, inside a test, would look like a
    // leak.
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    // By now the test's own locals are destroyed, and the base's clean-up runs before the count. A
    // fixture member that holds a library object has to be reset before this call, as GlyphRuns
    // does with its state.
    LibraryTest::TearDown();
    // Every run, text and font the test made or was handed is given back.
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  testpdf::TempDir dir;
  long live = 0;

  // Writes a one-page PDF around the content into the test's folder and returns its path, ready
  // for Open or pdftotext.
  std::string Made(const std::string& name, const std::string& content) {
    const std::string file = dir.File(name);
    testpdf::Store(file, TextPdf(content));
    return file;
  }

  // The index counts the page's content elements, not its texts. In the files made here each BT
  // ... ET block gives one element, so index 1 is the second block.
  static std::unique_ptr<CText> TextAt(CContent* content, int index) {
    CSharp_Content_GetElement(content, index);
    return Take<CText>(FactoryClass::Text);
  }
  // The run handed back stays bound to its text: a change made through it is seen when the same
  // run is fetched again.
  static std::unique_ptr<CTextRun> RunOf(CText* text, int index) {
    CSharp_Text_GetRun(text, index);
    return Take<CTextRun>(FactoryClass::TextRun);
  }
  // A missing string reads as "<null>", which keeps it apart from an empty one in a failed
  // comparison.
  static std::string TextOf(CTextRun* run) {
    std::optional<std::u16string> text = host::TakeBstr(CSharp_TextRun_Text_get(run));
    return text ? Utf8(*text) : "<null>";
  }
  // Returns null when there is no such run. The run is held in a local so that it outlives the
  // call that reads its matrix; the matrix is a separate object and outlives the run.
  static std::unique_ptr<CMatrix> MatrixOfRun(CText* text, int index) {
    std::unique_ptr<CTextRun> run = RunOf(text, index);
    if (run == nullptr) return nullptr;
    CSharp_Element_Matrix_get(run.get());
    return Take<CMatrix>(FactoryClass::Matrix);
  }
  // The name's Bstr is a local, so its memory lasts through the call and is given back on return.
  static std::unique_ptr<CFont> FontNamed(const std::u16string& name) {
    const host::Bstr bstr(name);
    CSharp_new_Font__SWIG_0(bstr);
    return Take<CFont>(FactoryClass::Font);
  }
  // Sets the size alone; spacing, scale, rise and render mode stay at their defaults with their
  // flags unset.
  static std::unique_ptr<CTextState> StateOfSize(double size) {
    CSharp_new_TextState();
    std::unique_ptr<CTextState> state = Take<CTextState>(FactoryClass::TextState);
    CSharp_TextState_FontSize_set(state.get(), size);
    return state;
  }
  // Makes a run with a fresh graphic state and a text state that has just a size. Both handles are
  // dropped on return while the run lives on, so the run can't lean on the caller to keep them.
  // The matrix comes by value so that a temporary can be passed and its address still taken.
  static std::unique_ptr<CTextRun> NewRun(const std::u16string& text, CFont* font, double size, CMatrix matrix) {
    CSharp_new_GraphicState();
    std::unique_ptr<CGraphicState> state = Take<CGraphicState>(FactoryClass::GraphicState);
    std::unique_ptr<CTextState> textState = StateOfSize(size);
    const host::Bstr bstr(text);
    CSharp_new_TextRun(bstr, font, state.get(), textState.get(), &matrix);
    return Take<CTextRun>(FactoryClass::TextRun);
  }
  static std::unique_ptr<CText> NewText() {
    CSharp_new_Text();
    return Take<CText>(FactoryClass::Text);
  }
  // A new page at the end of doc holding text, written back.
  static void PlaceOnNewPage(CDocument* doc, CText* text) {
    // Works on page 0, so the document has to have a page already. UpdateContent is what writes
    // the added element back to the page; without it the save that follows would not contain the
    // text.
    std::unique_ptr<CPage> page = Page(doc, 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Content_AddElement__SWIG_0(content.get(), text);
    CSharp_Page_UpdateContent(page.get());
  }
  // Saves to a new name and leaves the opened file alone. The tests that save over the file they
  // opened pass 0 to Save in place of this 1.
  std::string SaveCopy(CDocument* doc, const std::string& name) {
    const std::string out = dir.File(name);
    Save(doc, 1, out);
    return out;
  }
};

// ---- text states ----

TEST_F(Texts, TextStateFieldsAndTheirFlags) {
  CSharp_new_TextState();
  std::unique_ptr<CTextState> state = Take<CTextState>(FactoryClass::TextState);
  ASSERT_NE(state, nullptr);
  // No field of a new state counts as set, though the getters already answer with defaults.
  EXPECT_EQ(state->GetSetFlags(), 0u);
  EXPECT_EQ(CSharp_TextState_FontSize_get(state.get()), 0);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), 0);
  CSharp_TextState_FontSize_set(state.get(), 12);
  // Set twice on purpose: the flag is switched on, not toggled, so the second call must leave 0x8
  // as it is.
  CSharp_TextState_FontSize_set(state.get(), 12);
  EXPECT_EQ(state->GetSetFlags(), 0x8u);
  EXPECT_EQ(CSharp_TextState_FontSize_get(state.get()), 12);
  CSharp_TextState_CharacterSpacing_set(state.get(), 0.1);
  CSharp_TextState_WordSpacing_set(state.get(), -2);
  CSharp_TextState_HScale_set(state.get(), 150);
  CSharp_TextState_TextRise_set(state.get(), 3);
  // 9 is outside PDF's render modes 0 to 7, and so is the -1 below. The setter stores both as
  // given and raises nothing.
  CSharp_TextState_RenderMode_set(state.get(), 9);
  // Six fields have been set by now and 0x3F has six bits, so each setter switched on a bit of its
  // own.
  EXPECT_EQ(state->GetSetFlags(), 0x3Fu);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), 9);
  CSharp_TextState_RenderMode_set(state.get(), -1);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), -1);
  // Shows that the spacing really is kept in fixed point; if it were kept as a double, the next
  // check could not tell the difference.
  EXPECT_NE(CSharp_TextState_CharacterSpacing_get(state.get()), 0.1);
  EXPECT_EQ(CSharp_TextState_CharacterSpacing_get(state.get()), Fixed(0.1));
  EXPECT_EQ(CSharp_TextState_WordSpacing_get(state.get()), -2);
  EXPECT_EQ(CSharp_TextState_HScale_get(state.get()), 150);
  EXPECT_EQ(CSharp_TextState_TextRise_get(state.get()), 3);
  CSharp_TextState_DisposeChildren(state.get());
  EXPECT_TRUE(host::NoPending());
  // The returned number means nothing here. The error is left pending with the host, as for a .NET
  // caller, and has to be taken or it would fail a later check for none.
  CSharp_TextState_FontSize_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CTextState *");
}

// ---- reading ----

TEST_F(Texts, RunsAndCharactersOfAPage) {
  // The TJ moves back by a negative number, which pushes "ed" to the right. The second block holds
  // a zero byte as the escape \000, in the middle of its string.
  const std::string file =
      Made("read.pdf", "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -20 Td [(Kern)-500(ed)] TJ ET\n"
                       "BT /F1 10 Tf 2 Tc 72 600 Td (A\\000B) Tj ET");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CText> text = TextAt(content.get(), 0);
  ASSERT_NE(text, nullptr);
  // The Tj gives one run and the TJ one for each of its strings, so there are 3 runs with 11 + 4 +
  // 2 = 17 characters.
  EXPECT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 3);
  EXPECT_EQ(CSharp_Text_NumberOfCharacters_get(text.get()), 17);
  // Characters are counted through the whole text from 0: run 0 has 0 to 10, run 1 has 11 to 14
  // and run 2 has 15 and 16. So 12 is the "e" of "Kern" and 16 the last "d".
  EXPECT_EQ(CSharp_Text_FindTextRunIndexForCharacter(text.get(), 12), 1);
  EXPECT_EQ(CSharp_Text_FindTextRunIndexForCharacter(text.get(), 16), 2);

  std::unique_ptr<CTextRun> hello = RunOf(text.get(), 0);
  EXPECT_EQ(TextOf(hello.get()), "Hello World");
  // Helvetica's widths: H 722 e 556 l 222 l 222 o 556 space 278 W 944 o 556 r 333 l 222 d 556.
  const double helloWidth = (722 + 556 + 222 + 222 + 556 + 278 + 944 + 556 + 333 + 222 + 556) * 12 / 1000.0;
  // The widths add up to 5167 thousandths, which at size 12 is 62.004.
  EXPECT_NEAR(CSharp_TextRun_Advance_get(hello.get()), helloWidth, 1e-3);
  // Asked of the text, the advance is a vector on the page. With no spacing or scaling and an
  // upright matrix it equals the run's own advance and has no vertical part.
  CSharp_Text_GetAdvanceForTextRun(text.get(), 0);
  std::unique_ptr<CPoint> advance = Take<CPoint>(FactoryClass::Point);
  ASSERT_NE(advance, nullptr);
  EXPECT_NEAR(advance->H, helloWidth, 1e-3);
  EXPECT_NEAR(advance->V, 0, 1e-6);

  // The TJ's second string starts after the first and the kerning.
  CSharp_Text_GetTextMatrixForTextRun(text.get(), 2);
  std::unique_ptr<CMatrix> ed = Take<CMatrix>(FactoryClass::Matrix);
  ASSERT_NE(ed, nullptr);
  // "Kern" is 2112 thousandths wide, 25.344 at size 12, and the -500 adds 500 / 1000 x 12 = 6. The
  // run therefore starts at 72 + 25.344 + 6 = 103.344.
  EXPECT_NEAR(ed->H, 72 + (667 + 556 + 333 + 556) * 12 / 1000.0 + 6, 1e-3);
  // The second Td moves from 700 down by 20.
  EXPECT_NEAR(ed->V, 680, 1e-6);

  // Every code byte of a run, zero bytes too.
  std::unique_ptr<CText> second = TextAt(content.get(), 1);
  ASSERT_NE(second, nullptr);
  std::unique_ptr<CTextRun> zero = RunOf(second.get(), 0);
  std::unique_ptr<KestrelByteVector> raw(CSharp_TextRun_RawText_get(zero.get()));
  ASSERT_NE(raw, nullptr);
  // The bytes come back with their count, so the zero in the middle does not end them as it would
  // end a C string.
  EXPECT_EQ(*raw, (KestrelByteVector{0x41, 0x00, 0x42}));
  // The run's advance leaves out Tc; the character's takes it.
  EXPECT_NEAR(CSharp_TextRun_Advance_get(zero.get()), (667 + 0 + 667) * 10 / 1000.0, 1e-3);
  CSharp_Text_GetAdvanceForCharacter(second.get(), 0);
  std::unique_ptr<CPoint> a = Take<CPoint>(FactoryClass::Point);
  ASSERT_NE(a, nullptr);
  // The character's own step on the page is its width plus Tc: 6.67 + 2 = 8.67.
  EXPECT_NEAR(a->H, 6.67 + 2, 1e-3);
  std::unique_ptr<CTextState> state(nullptr);
  CSharp_TextRun_TextState_get(zero.get());
  state = Take<CTextState>(FactoryClass::TextState);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetFontSize(), 10);
  EXPECT_EQ(state->GetCharacterSpacing(), 2);
  // The content sets no Tz, so the scale reads as PDF's default of 100 percent.
  EXPECT_EQ(state->GetHScale(), 100);

  // Out of range: the engine's error, never a read past the end.
  CSharp_Text_GetRun(text.get(), 3);
  EXPECT_EQ(host::TakePending().size(), 1u);
  CSharp_Text_GetBoundingBoxForCharacter(text.get(), 17);
  EXPECT_EQ(host::TakePending().size(), 1u);
  CSharp_Text_GetAdvanceForCharacter(text.get(), -1);
  EXPECT_EQ(host::TakePending().size(), 1u);
  // The failed calls must not leave an object behind either; an unclaimed proxy would be picked up
  // by the next Take.
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(Texts, CharacterBoxesAgreeWithPdftotext) {
  // The second block mixes spacing, horizontal scale and an uneven matrix. Its origin (30, 50)
  // lands at 0.5 x 30 + 100 = 115 and 2 x 50 + 400 = 500, and its letters are 20 x 1.5 x 0.5 = 15
  // units wide to the em but 40 high.
  const std::string file = Made("boxes.pdf",
                                "BT /F1 12 Tf 72 700 Td (Hello World) Tj ET\n"
                                "BT /F1 20 Tf 1 Tc 150 Tz 0.5 0 0 2 100 400 cm 30 50 Td (Scaled words) Tj ET");
  const std::vector<WordBox> words = WordBoxes(file, dir.File("boxes.html"));
  ASSERT_EQ(words.size(), 4u);
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // Word by word: the union of its characters' boxes.
  struct Span {
    int element, first, count;
  };
  // Characters 5 of "Hello World" and 6 of "Scaled words" are the spaces, which belong to no word
  // of pdftotext's and are skipped. The spans stand in the same order as pdftotext's words, as the
  // two are matched by index.
  const Span spans[] = {{0, 0, 5}, {0, 6, 5}, {1, 0, 6}, {1, 7, 5}};
  for (std::size_t w = 0; w < 4; ++w) {
    std::unique_ptr<CText> text = TextAt(content.get(), spans[w].element);
    ASSERT_NE(text, nullptr);
    // The box starts inside out, so that the first character's box replaces all four sides.
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (int i = spans[w].first; i < spans[w].first + spans[w].count; ++i) {
      CSharp_Text_GetBoundingBoxForCharacter(text.get(), i);
      std::unique_ptr<CRect> box = Take<CRect>(FactoryClass::Rect);
      ASSERT_NE(box, nullptr);
      left = std::min(left, box->LLx);
      right = std::max(right, box->URx);
      bottom = std::min(bottom, box->LLy);
      top = std::max(top, box->URy);
    }
    SCOPED_TRACE(words[w].word);
    EXPECT_NEAR(left, words[w].left, 0.5);
    EXPECT_NEAR(right, words[w].right, 0.5);
    EXPECT_NEAR(bottom, words[w].bottom, 0.5);
    EXPECT_NEAR(top, words[w].top, 0.5);
  }
  std::unique_ptr<CText> first = TextAt(content.get(), 0);
  // The H runs from 72 to 72 + 8.664 = 80.664 above a baseline at 700, so (80, 705) is in its box
  // and (80, 600) far below it.
  CPoint inside(80, 705), outside(80, 600);
  EXPECT_TRUE(CSharp_Text_PointIntersectsCharacter(first.get(), &inside, 0));
  EXPECT_FALSE(CSharp_Text_PointIntersectsCharacter(first.get(), &outside, 0));
  EXPECT_TRUE(CSharp_Text_PointIntersectsTextRun(first.get(), &inside, 0));
  // The first rectangle merely straddles the H's left edge at 72: overlapping is enough, it need
  // not contain the box. The second starts at 300, well past the run's end at about 134.
  CRect over(70, 690, 75, 710), away(300, 690, 310, 710);
  EXPECT_TRUE(CSharp_Text_RectIntersectsCharacter(first.get(), &over, 0));
  EXPECT_FALSE(CSharp_Text_RectIntersectsTextRun(first.get(), &away, 0));
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Texts, ABoxLeansWithAnItalicFont) {
  // The same letter at the same place in an upright and an oblique font, so that the two boxes
  // differ by the lean alone.
  const std::string file = Made("italic.pdf", "BT /F1 12 Tf 72 700 Td (l) Tj ET BT /F3 12 Tf 72 700 Td (l) Tj ET");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CText> upright = TextAt(content.get(), 0), italic = TextAt(content.get(), 1);
  CSharp_Text_GetBoundingBoxForCharacter(upright.get(), 0);
  std::unique_ptr<CRect> plain = Take<CRect>(FactoryClass::Rect);
  CSharp_Text_GetBoundingBoxForCharacter(italic.get(), 0);
  std::unique_ptr<CRect> leaning = Take<CRect>(FactoryClass::Rect);
  ASSERT_TRUE(plain && leaning);
  // Angle 0: the glyph's box as the font measures it.
  EXPECT_NEAR(plain->LLx, 72, 1e-3);
  // The letter l is 222 thousandths wide, 2.664 at size 12.
  EXPECT_NEAR(plain->URx, 72 + 2.664, 1e-3);
  // Helvetica-Oblique leans -12 degrees about the glyph's origin: its
  // bottom corner moves left, its top corner right.
  const double slant = std::sin(12 * M_PI / 180);
  // The box has to reach both below and above the baseline; otherwise one of the two corner checks
  // that follow would prove nothing about the lean.
  EXPECT_LT(leaning->LLy, 700);
  EXPECT_GT(leaning->URy, 700);
  // The slant is about 0.208, so a bottom corner 2.5 below the baseline moves about 0.52 to the
  // left, and a top corner 9 above it about 1.9 to the right.
  EXPECT_NEAR(leaning->LLx, 72 + slant * (leaning->LLy - 700), 0.01);
  EXPECT_NEAR(leaning->URx, 72 + 2.664 + slant * (leaning->URy - 700), 0.01);
}

// Every word pdftotext finds on a real page starts at a character box and
// ends at one, within half a point (TeX's composite CFF fonts, kerned TJ);
// the runs' advances add up to the characters'.
TEST_F(Texts, CharacterBoxesOfARealFileAgreeWithPdftotext) {
  const std::string file = "/usr/share/doc/texlive-doc/latex/beamerswitch/beamerswitch-example-article.pdf";
  const std::vector<WordBox> words = WordBoxes(file, dir.File("real.html"));
  // Stops the test if the file is absent or reads as nearly empty; with no words the loop below
  // would pass without checking anything.
  ASSERT_GT(words.size(), 20u);
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::vector<CRect> boxes;
  std::vector<double> advances;
  double runAdvances = 0;
  const int count = CSharp_Content_NumElements_get(content.get());
  for (int e = 0; e < count; ++e) {
    CSharp_Content_GetElement(content.get(), e);
    if (host::Proxies().empty()) continue;
    // The class is looked at before the object is claimed, because Take has to be told what it
    // takes. An element that isn't a text must still be claimed and dropped, or it would stay in
    // the queue for the next Take and count as live at the end.
    if (host::Proxies().front().cls != FactoryClass::Text) {
      TakeElement();
      continue;
    }
    std::unique_ptr<CText> text = Take<CText>(FactoryClass::Text);
    const int chars = CSharp_Text_NumberOfCharacters_get(text.get());
    for (int i = 0; i < chars; ++i) {
      CSharp_Text_GetBoundingBoxForCharacter(text.get(), i);
      // The rectangle is copied out; the object that was handed over is freed at the end of the
      // statement.
      boxes.push_back(*Take<CRect>(FactoryClass::Rect));
      CSharp_Text_GetAdvanceForCharacter(text.get(), i);
      advances.push_back(Take<CPoint>(FactoryClass::Point)->H);
    }
    for (int r = 0; r < CSharp_Text_NumberOfRuns_get(text.get()); ++r) {
      CSharp_Text_GetAdvanceForTextRun(text.get(), r);
      runAdvances += Take<CPoint>(FactoryClass::Point)->H;
    }
  }
  EXPECT_TRUE(host::NoPending());
  double charAdvances = 0;
  for (double a : advances) charAdvances += a;
  // Two separate paths through the engine must agree: the advances asked run by run and those
  // asked character by character.
  EXPECT_NEAR(runAdvances, charAdvances, 0.01);
  auto near = [](double x, double y) { return std::fabs(x - y) <= 0.5; };
  int starts = 0, ends = 0;
  for (const WordBox& word : words) {
    bool start = false, end = false;
    for (const CRect& box : boxes) {
      // Within the word's lines (a word may mix baselines, as TeX's logo).
      const bool line = box.LLy >= word.bottom - 0.5 && box.URy <= word.top + 0.5 &&
                        (near(box.LLy, word.bottom) || near(box.URy, word.top));
      // The start and the end may come from different boxes, as they do for a word of more than
      // one letter. It is enough that some box on the word's line begins at its left edge and some
      // box ends at its right edge.
      start = start || (line && near(box.LLx, word.left));
      end = end || (line && near(box.URx, word.right));
    }
    starts += start;
    ends += end;
    EXPECT_TRUE(start && end) << word.word << " " << word.left << " " << word.bottom << " " << word.right << " " << word.top;
  }
  EXPECT_EQ(starts, static_cast<int>(words.size()));
  EXPECT_EQ(ends, static_cast<int>(words.size()));

  // Its fonts are embedded: no run takes one, and that is checked first
  // (a multibyte run's refusal comes after it).
  std::unique_ptr<CText> first = TextAt(content.get(), 0);
  ASSERT_NE(first, nullptr);
  // The run is a temporary and is gone after this statement; the font it handed out is claimed
  // afterwards and has to stand by itself.
  CSharp_TextRun_Font_get(RunOf(first.get(), 0).get());
  std::unique_ptr<CFont> embedded = Take<CFont>(FactoryClass::Font);
  ASSERT_NE(embedded, nullptr);
  std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
  // This run would be refused for two reasons, its multibyte font and the embedded font offered.
  // The message tells which check came first.
  std::unique_ptr<CTextRun> greek = NewRun(u"\u03B1", helvetica.get(), 12, CMatrix());
  CSharp_TextRun_Font_set(greek.get(), embedded.get());
  host::ExpectPending(Kind::Application, "Cannot use a font which is already embedded.");
}

// Texts of real files written again from their runs (each run moved and
// moved back): the pages read as the same text.
TEST_F(Texts, TextsOfRealFilesWrittenFromTheirRunsReadTheSame) {
  for (const std::string& file : {std::string("/usr/share/doc/texlive-doc/latex/base/ltnews08.pdf"),
                                 std::string("/usr/share/doc/texlive-doc/latex/beamerswitch/beamerswitch-example-article.pdf")}) {
    SCOPED_TRACE(file);
    // The expected words come from pdftotext on the untouched file, so the comparison doesn't
    // depend on the library reading its own output.
    const std::string before = Text(file, 0, 0, dir.File("before.txt"));
    ASSERT_FALSE(before.empty());
    Document doc = Open(file);
    {
      // The block ends before the save, so the page and content handles are released by then.
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      const int count = CSharp_Content_NumElements_get(content.get());
      int runs = 0;
      for (int e = 0; e < count; ++e) {
        CSharp_Content_GetElement(content.get(), e);
        if (host::Proxies().empty()) continue;
        if (host::Proxies().front().cls != FactoryClass::Text) {
          TakeElement();
          continue;
        }
        std::unique_ptr<CText> text = Take<CText>(FactoryClass::Text);
        for (int r = 0; r < CSharp_Text_NumberOfRuns_get(text.get()); ++r, ++runs) {
          std::unique_ptr<CTextRun> run = RunOf(text.get(), r);
          // The two moves cancel out, so any change in the page's text comes from the rewriting
          // and not from the position.
          CSharp_Element_Translate(run.get(), 5, 0);
          CSharp_Element_Translate(run.get(), -5, 0);
        }
      }
      // Guards against a pass in which hardly any run was found and so nothing was rewritten.
      EXPECT_GT(runs, 10);
      CSharp_Page_UpdateContent(page.get());
      EXPECT_TRUE(host::NoPending());
    }
    const std::string saved = SaveCopy(doc.get(), "rewritten.pdf");
    EXPECT_TRUE(QpdfCheck(saved));
    EXPECT_EQ(Text(saved, 0, 0, dir.File("after.txt")), before);
  }
}

// ---- editing ----

TEST_F(Texts, SetTextEncodesByTheRunsFontAndSetFontChecksInOrder) {
  // Three blocks in three encodings: MacRoman (F2), MacExpert (F4) and WinAnsi (F1), giving the
  // text elements 0, 1 and 2.
  const std::string file =
      Made("edit.pdf", "BT /F2 12 Tf 72 700 Td (cafe) Tj ET BT /F4 12 Tf 72 650 Td (x) Tj ET BT /F1 12 Tf 72 600 Td (y) Tj ET");
  Document doc = Open(file);
  {
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CText> mac = TextAt(content.get(), 0), expert = TextAt(content.get(), 1);
    std::unique_ptr<CTextRun> run = RunOf(mac.get(), 0);
    const host::Bstr cafe(u"caf\u00E9");
    // The string has to be turned into codes of the run's own font. The same letter is 0xE9 in
    // WinAnsi, so the byte read below shows which table was used.
    CSharp_TextRun_Text_set(run.get(), cafe);
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(TextOf(run.get()), "caf\xC3\xA9");
    std::unique_ptr<KestrelByteVector> raw(CSharp_TextRun_RawText_get(run.get()));
    EXPECT_EQ(raw->back(), 0x8E);  // MacRoman's code of e acute

    // A font of another encoding is refused and leaves the run as it was.
    std::unique_ptr<CTextRun> expertRun = RunOf(expert.get(), 0);
    CSharp_TextRun_Font_get(expertRun.get());
    std::unique_ptr<CFont> expertFont = Take<CFont>(FactoryClass::Font);
    ASSERT_NE(expertFont, nullptr);
    CSharp_TextRun_Font_set(run.get(), expertFont.get());
    host::ExpectPending(Kind::Application, "Font is of an unsupported encoding.");
    // The refusal must come before anything is changed: a run left with the new font and the old
    // codes would read as other characters.
    EXPECT_EQ(TextOf(run.get()), "caf\xC3\xA9");
    CSharp_TextRun_Font_set(run.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFont");

    // A font of no encoding entry is taken, the same codes kept.
    std::unique_ptr<CText> third = TextAt(content.get(), 2);
    std::unique_ptr<CTextRun> plain = RunOf(third.get(), 0);
    std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
    CSharp_TextRun_Font_set(plain.get(), helvetica.get());
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(TextOf(plain.get()), "y");
    // One update writes the changed runs of both edited texts, as they belong to the same page
    // content.
    CSharp_Page_UpdateContent(page.get());
  }
  const std::string saved = SaveCopy(doc.get(), "edited.pdf");
  EXPECT_TRUE(QpdfCheck(saved));
  const std::string words = Text(saved, 0, 0, dir.File("edited.txt"));
  EXPECT_NE(words.find("caf\xC3\xA9"), std::string::npos) << words;
  EXPECT_NE(words.find("y"), std::string::npos) << words;
}

TEST_F(Texts, MultibyteRunsRefuseFontAndTextChanges) {
  std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
  ASSERT_NE(helvetica, nullptr);
  // Greek is not in Helvetica's WinAnsi codes: the run takes its Unicode font.
  std::unique_ptr<CTextRun> greek = NewRun(u"\u03B1\u03B2\u03B3", helvetica.get(), 12, CMatrix(1, 0, 0, 1, 72, 700));
  ASSERT_NE(greek, nullptr);
  CSharp_TextRun_Font_get(greek.get());
  std::unique_ptr<CFont> font = Take<CFont>(FactoryClass::Font);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Utf8(font->GetType()), "Type0");
  EXPECT_EQ(TextOf(greek.get()), "\xCE\xB1\xCE\xB2\xCE\xB3");
  std::unique_ptr<KestrelByteVector> raw(CSharp_TextRun_RawText_get(greek.get()));
  // Three characters at two bytes each.
  EXPECT_EQ(raw->size(), 6u);
  // Refused even for a valid font and, below, for text as plain as "x": the rule goes by the run's
  // present font, not by what is offered.
  CSharp_TextRun_Font_set(greek.get(), helvetica.get());
  host::ExpectPending(Kind::Application, "Can't change the font of a text item that uses a multibyte font");
  const host::Bstr other(u"x");
  CSharp_TextRun_Text_set(greek.get(), other);
  host::ExpectPending(Kind::Application, "Can't change the text of a text item that uses a multibyte font");
  EXPECT_EQ(TextOf(greek.get()), "\xCE\xB1\xCE\xB2\xCE\xB3");
  // ASCII keeps Helvetica; a multibyte font stays whatever the text.
  std::unique_ptr<CTextRun> ascii = NewRun(u"Hello", helvetica.get(), 12, CMatrix());
  CSharp_TextRun_Font_get(ascii.get());
  std::unique_ptr<CFont> kept = Take<CFont>(FactoryClass::Font);
  EXPECT_EQ(Utf8(kept->GetName()), "Helvetica");
  // Here the composite font taken from the Greek run is passed in directly, so that ASCII text
  // alone doesn't bring a run back to single-byte codes.
  std::unique_ptr<CTextRun> stays = NewRun(u"Hello", font.get(), 12, CMatrix());
  CSharp_TextRun_Font_get(stays.get());
  std::unique_ptr<CFont> composite = Take<CFont>(FactoryClass::Font);
  EXPECT_EQ(Utf8(composite->GetType()), "Type0");
  // The advance: the widths at the font size, whatever Tc, Tz or the matrix.
  CSharp_TextRun_GraphicState_get(ascii.get());
  EXPECT_NE(Take<CGraphicState>(FactoryClass::GraphicState), nullptr);
  // "Hello" is 2278 thousandths wide, so 27.336 at size 12.
  EXPECT_NEAR(CSharp_TextRun_Advance_get(ascii.get()), (722 + 556 + 222 + 222 + 556) * 12 / 1000.0, 1e-3);
  CSharp_TextRun_GraphicState_set(ascii.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null GraphicState");
  // A run belongs to a text and is built with NewRun's steps, not copied; the general clone call
  // on elements reports an error for it.
  CSharp_Element_Clone__SWIG_0(ascii.get());
  host::ExpectPending(Kind::Application, "TextRun objects may not be cloned.");
}

TEST_F(Texts, TheAdvanceOfARunLeavesOutSpacingScaleAndMatrix) {
  // "AM" in Helvetica is 667 + 833 = 1500 wide: at size 12, 18, whatever
  // Tc, Tz or the matrix.
  const std::string file = Made("advance.pdf", "BT /F1 12 Tf 3 Tc 200 Tz 2 0 0 2 50 50 Tm (AM) Tj ET");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CText> text = TextAt(content.get(), 0);
  std::unique_ptr<CTextRun> run = RunOf(text.get(), 0);
  EXPECT_DOUBLE_EQ(CSharp_TextRun_Advance_get(run.get()), 18);
  // The character's advance takes them all: (8.004 + 3) x 2 x 2.
  CSharp_Text_GetAdvanceForCharacter(text.get(), 0);
  std::unique_ptr<CPoint> a = Take<CPoint>(FactoryClass::Point);
  // (8.004 + 3) x 2 x 2 = 44.016, where one 2 is the scale of 200 percent and the other the
  // matrix. The spacing is added before both.
  EXPECT_NEAR(a->H, (667 * 12 / 1000.0 + 3) * 2 * 2, 1e-3);
}

TEST_F(Texts, RunListsAddRemoveAndSplit) {
  std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
  std::unique_ptr<CText> text = NewText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 0);
  EXPECT_EQ(CSharp_Text_NumberOfCharacters_get(text.get()), 0);
  // A text without runs has no matrix to change; turning and moving it must be accepted and do
  // nothing.
  CSharp_Element_Rotate(text.get(), 30);
  CSharp_Element_Translate(text.get(), 5, 5);
  EXPECT_TRUE(host::NoPending());
  std::unique_ptr<CTextRun> second = NewRun(u"second", helvetica.get(), 10, CMatrix(1, 0, 0, 1, 10, 30));
  std::unique_ptr<CTextRun> first = NewRun(u"first", helvetica.get(), 10, CMatrix(1, 0, 0, 1, 10, 50));
  std::unique_ptr<CTextRun> last = NewRun(u"Hello World", helvetica.get(), 10, CMatrix(1, 0, 0, 1, 10, 10));
  CSharp_Text_AddRun__SWIG_0(text.get(), second.get());
  // "second" is already in the list when "first" is put in at index 0, so this shows insertion,
  // while the call without an index adds at the end.
  CSharp_Text_AddRun__SWIG_1(text.get(), first.get(), 0);
  CSharp_Text_AddRun__SWIG_0(text.get(), last.get());
  EXPECT_TRUE(host::NoPending());
  ASSERT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 3);
  const char* const order[] = {"first", "second", "Hello World"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TextOf(RunOf(text.get(), i).get()), order[i]);
  // A refused run is not added: the split below still starts from three runs.
  CSharp_Text_AddRun__SWIG_1(text.get(), first.get(), -1);
  host::ExpectPending(Kind::Application, "Index must be positive number");
  CSharp_Text_AddRun__SWIG_0(text.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CTextRun");

  // A split run's halves join to its old text.
  CSharp_Text_SplitTextRunAtCharacter(text.get(), 5 + 6 + 6);  // "World" of the third run
  ASSERT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 4);
  EXPECT_EQ(TextOf(RunOf(text.get(), 2).get()) + TextOf(RunOf(text.get(), 3).get()), "Hello World");
  EXPECT_EQ(TextOf(RunOf(text.get(), 3).get()), "World");
  // The run handed out stays the text's: a change through it is the text's.
  std::unique_ptr<CTextRun> bound = RunOf(text.get(), 2);
  const host::Bstr howdy(u"Howdy ");
  CSharp_TextRun_Text_set(bound.get(), howdy);
  EXPECT_EQ(TextOf(RunOf(text.get(), 2).get()), "Howdy ");
  CSharp_Text_GetTextMatrixForTextRun(text.get(), 3);
  std::unique_ptr<CMatrix> world = Take<CMatrix>(FactoryClass::Matrix);
  // "World" starts where "Hello " ended, at 10 + 2556 x 10 / 1000 = 35.56. Giving the run before
  // it another text has not moved it: runs keep their own positions and don't flow.
  EXPECT_NEAR(world->H, 10 + (722 + 556 + 222 + 222 + 556 + 278) * 10 / 1000.0, 1e-3);

  struct Case {
    int index, count;
    const char* message;
  } const refused[] = {{-1, -1, "Index must be positive number"}, {0, -1, "Count must be positive number"}};
  // With both numbers negative it is the index that is reported, so it is checked before the
  // count.
  for (const Case& c : refused) {
    CSharp_Text_RemoveRuns(text.get(), c.index, c.count);
    host::ExpectPending(Kind::Application, c.message);
  }
  // Removing nothing is allowed and raises no error.
  CSharp_Text_RemoveRuns(text.get(), 0, 0);
  CSharp_Text_RemoveRuns(text.get(), 2, 0);
  EXPECT_TRUE(host::NoPending());
  // Four runs are left and index 3 plus 2 goes one beyond them. The call fails as a whole: the
  // next removal of a single run leaves 3, so the run at index 3 was not taken out by this one.
  CSharp_Text_RemoveRuns(text.get(), 3, 2);
  EXPECT_EQ(host::TakePending().size(), 1u);  // beyond the runs: the engine's error
  CSharp_Text_RemoveRuns(text.get(), 0, 1);
  EXPECT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 3);
  EXPECT_EQ(TextOf(RunOf(text.get(), 0).get()), "second");
  // A run removed from its text is still there for its holders.
  EXPECT_EQ(TextOf(first.get()), "first");
}

TEST_F(Texts, RunMatricesHoldAfterASave) {
  std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
  testpdf::Write(dir.File("blank.pdf"));
  Document doc = Open(dir.File("blank.pdf"));
  // Builds a text of runs reading "ab" at the given origins. Each run's handle is dropped after it
  // has been added, so the text has to keep the run itself.
  auto textOf = [&](std::initializer_list<std::pair<double, double>> origins, double scale) {
    std::unique_ptr<CText> text = NewText();
    for (auto [x, y] : origins) {
      std::unique_ptr<CTextRun> run = NewRun(u"ab", helvetica.get(), 10, CMatrix(scale, 0, 0, scale, x, y));
      CSharp_Text_AddRun__SWIG_0(text.get(), run.get());
    }
    return text;
  };
  std::unique_ptr<CText> moved = textOf({{10, 10}, {50, 10}, {10, 30}}, 1);
  CMatrix target(2, 0, 0, 2, 100, 100);
  // The first run gets exactly the target matrix and the others take its scale and turn but keep
  // their distance to the first unscaled: 40 to the right and 20 up give (140, 100) and (100,
  // 120), not (180, 100) and (100, 140).
  CSharp_Element_Matrix_set(moved.get(), &target);
  std::unique_ptr<CText> turned = textOf({{100, 100}, {150, 100}}, 1);
  // The text turns about its first run's origin, which stays at (100, 100). The second run, 50 to
  // its right, ends up 50 above it at (100, 150).
  CSharp_Element_Rotate(turned.get(), 90);
  std::unique_ptr<CText> shifted = textOf({{20, 20}, {60, 20}}, 2);
  // The move is measured in the runs' own scaled space: 10 at scale 2 is 20 on the page, so 20
  // becomes 40 and 60 becomes 80.
  CSharp_Element_Translate(shifted.get(), 10, 0);
  EXPECT_TRUE(host::NoPending());
  {
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    for (CText* text : {moved.get(), turned.get(), shifted.get()}) CSharp_Content_AddElement__SWIG_0(content.get(), text);
    CSharp_Page_UpdateContent(page.get());
  }
  const std::string saved = SaveCopy(doc.get(), "matrices.pdf");
  EXPECT_TRUE(QpdfCheck(saved));
  // The matrices are read from the saved file by a second document, so they have gone through the
  // written content and not just the objects in memory.
  Document reopened = Open(saved);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  struct Expected {
    int element, run;
    CMatrix matrix;
  } const expected[] = {
      {0, 0, CMatrix(2, 0, 0, 2, 100, 100)}, {0, 1, CMatrix(2, 0, 0, 2, 140, 100)},
      {0, 2, CMatrix(2, 0, 0, 2, 100, 120)}, {1, 0, CMatrix(0, 1, -1, 0, 100, 100)},
      {1, 1, CMatrix(0, 1, -1, 0, 100, 150)}, {2, 0, CMatrix(2, 0, 0, 2, 40, 20)},
      {2, 1, CMatrix(2, 0, 0, 2, 80, 20)},
  };
  for (const Expected& e : expected) {
    std::unique_ptr<CText> text = TextAt(content.get(), e.element);
    ASSERT_NE(text, nullptr);
    std::unique_ptr<CMatrix> m = MatrixOfRun(text.get(), e.run);
    ASSERT_NE(m, nullptr);
    SCOPED_TRACE(std::to_string(e.element) + "/" + std::to_string(e.run));
    EXPECT_NEAR(m->A, e.matrix.A, 1e-4);
    EXPECT_NEAR(m->B, e.matrix.B, 1e-4);
    EXPECT_NEAR(m->C, e.matrix.C, 1e-4);
    EXPECT_NEAR(m->D, e.matrix.D, 1e-4);
    EXPECT_NEAR(m->H, e.matrix.H, 1e-3);
    EXPECT_NEAR(m->V, e.matrix.V, 1e-3);
  }
}

TEST_F(Texts, NewRunsInAnyScriptReadBackThroughPdftotext) {
  std::unique_ptr<CFont> helvetica = FontNamed(u"Helvetica");
  const std::string saved = dir.File("scripts.pdf");
  testpdf::Write(saved);
  Document doc = Open(saved);
  {
    std::unique_ptr<CText> text = NewText();
    std::unique_ptr<CTextRun> latin = NewRun(u"Plain words", helvetica.get(), 12, CMatrix(1, 0, 0, 1, 72, 700));
    // The run is asked for in Helvetica but holds Greek, so the file ends up with a plain font and
    // a composite one in the same text.
    std::unique_ptr<CTextRun> greek =
        NewRun(u"\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", helvetica.get(), 12, CMatrix(1, 0, 0, 1, 72, 650));
    CSharp_Text_AddRun__SWIG_0(text.get(), latin.get());
    CSharp_Text_AddRun__SWIG_0(text.get(), greek.get());
    PlaceOnNewPage(doc.get(), text.get());
    EXPECT_TRUE(host::NoPending());
  }
  // An update: the page, the fonts and what they hold are written.
  Save(doc.get(), 0, saved);
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(QpdfCheck(saved));
  const std::string words = Text(saved, 0, 0, dir.File("scripts.txt"));
  EXPECT_NE(words.find("Plain words"), std::string::npos) << words;
  EXPECT_NE(words.find("\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"), std::string::npos) << words;
  // Each word where the runs put it.
  Document reopened = Open(saved);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CText> text = TextAt(content.get(), 0);
  ASSERT_NE(text, nullptr);
  const std::vector<WordBox> boxes = WordBoxes(saved, dir.File("scripts.html"));
  // "Plain words" counts as two words and the Greek as one.
  ASSERT_EQ(boxes.size(), 3u);
  // Characters of the first run are 0 to 10 with the space at 5, so "words" starts at 6, and the
  // Greek run's eight letters start at 11.
  const int firsts[] = {0, 6, 11}, counts[] = {5, 5, 8};
  for (int w = 0; w < 3; ++w) {
    double left = 1e9, right = -1e9;
    for (int i = firsts[w]; i < firsts[w] + counts[w]; ++i) {
      CSharp_Text_GetBoundingBoxForCharacter(text.get(), i);
      std::unique_ptr<CRect> box = Take<CRect>(FactoryClass::Rect);
      ASSERT_NE(box, nullptr);
      left = std::min(left, box->LLx);
      right = std::max(right, box->URx);
    }
    SCOPED_TRACE(boxes[static_cast<std::size_t>(w)].word);
    EXPECT_NEAR(left, boxes[static_cast<std::size_t>(w)].left, 0.5);
    EXPECT_NEAR(right, boxes[static_cast<std::size_t>(w)].right, 0.5);
  }
}

TEST_F(Texts, CjkTextComesBackFromTheWrittenSubset) {
  // Embedded as a subset when completed.
  const host::Bstr name(u"DroidSansFallback");
  // With embedding and subsetting asked for, the file must carry the glyphs itself; the checks on
  // pdffonts' list below look for just that.
  CSharp_new_Font__SWIG_1(name, kestrel::kCreateEmbed | kestrel::kCreateSubset);
  std::unique_ptr<CFont> cjk = Take<CFont>(FactoryClass::Font);
  ASSERT_NE(cjk, nullptr);
  testpdf::Write(dir.File("blank.pdf"));
  Document doc = Open(dir.File("blank.pdf"));
  {
    std::unique_ptr<CText> text = NewText();
    std::unique_ptr<CTextRun> run = NewRun(u"\u65E5\u672C\u8A9E", cjk.get(), 20, CMatrix(1, 0, 0, 1, 72, 700));
    CSharp_Text_AddRun__SWIG_0(text.get(), run.get());
    // The text and run handles are released at the end of this block, before the save, so the
    // document has to hold on to the run's font until it is written.
    PlaceOnNewPage(doc.get(), text.get());
  }
  const std::string saved = SaveCopy(doc.get(), "cjk.pdf");
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(QpdfCheck(saved));
  const std::string words = Text(saved, 0, 0, dir.File("cjk.txt"));
  // These bytes are the three characters in UTF-8. Finding them shows that the subset still maps
  // its codes to Unicode.
  EXPECT_NE(words.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos) << words;
  contenttest::Run("sh -c \"pdffonts '" + saved + "' > '" + dir.File("cjk.fonts") + "'\"");
  const std::string fonts = Slurp(dir.File("cjk.fonts"));
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes yes"), std::string::npos) << fonts;  // embedded, subset
}

// ---- glyph runs ----

struct Shaped {
  // Parallel lists in the form AddGlyphs takes: glyph i and its character both lie at bytes 2i and
  // 2i + 1.
  std::vector<unsigned char> glyphs, unicode;
  std::u16string visual;  // the characters in the order of their glyphs
};

// Shapes text with HarfBuzz in a font file: each glyph's identifier and
// the character of its cluster, two bytes each, high first.
Shaped Shape(const std::string& fontFile, const std::u16string& text) {
  hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  // The code units are passed as they are, so the clusters HarfBuzz reports are indices into this
  // same string.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  // Script and direction are guessed from the characters. For Hebrew this gives right to left, and
  // the glyphs then come out in visual order, the last letter first.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  Shaped shaped;
  for (unsigned i = 0; i < count; ++i) {
    // One UTF-16 unit is taken for each glyph, the one at which its cluster starts. A ligature
    // would keep just one of its letters and a surrogate pair half of itself, so the test strings
    // avoid both.
    const char16_t c = text[infos[i].cluster];
    // After shaping, codepoint holds the glyph's index in the font and no longer a character.
    // Index 0x012C is stored as 0x01, 0x2C.
    shaped.glyphs.push_back(static_cast<unsigned char>(infos[i].codepoint >> 8));
    shaped.glyphs.push_back(static_cast<unsigned char>(infos[i].codepoint & 0xFF));
    shaped.unicode.push_back(static_cast<unsigned char>(c >> 8));
    shaped.unicode.push_back(static_cast<unsigned char>(c & 0xFF));
    shaped.visual += c;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return shaped;
}

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Adds to Texts a graphic state shared by the glyph calls and the helpers that add glyphs and
// measure where they went.
class GlyphRuns : public Texts {
 protected:
  void SetUp() override {
    Texts::SetUp();
    CSharp_new_GraphicState();
    state = Take<CGraphicState>(FactoryClass::GraphicState);
  }
  void TearDown() override {
    // Released before the base counts the live objects; as a member it would otherwise still be
    // alive then and show up as a leak.
    state.reset();
    Texts::TearDown();
  }
  // The lists come by value so that literals can be passed and the export gets writable arrays.
  // Their sizes are given in bytes, not glyphs.
  void AddGlyphs(CText* text, std::vector<unsigned char> glyphs, std::vector<unsigned char> unicode, CFont* font,
                 CTextState* textState, CMatrix* matrix, int position = 0) {
    CSharp_Text_AddGlyphs__SWIG_1(text, glyphs.data(), static_cast<int>(glyphs.size()), unicode.data(),
                                  static_cast<int>(unicode.size()), font, state.get(), textState, matrix, 0, position);
  }
  // Gives each character's x on the page, or -1 where no matrix came back. It also checks that the
  // line sits at y = 200, so the text has to be placed there.
  std::vector<double> Origins(CText* text) {
    std::vector<double> xs;
    const int count = CSharp_Text_NumberOfCharacters_get(text);
    for (int i = 0; i < count; ++i) {
      CSharp_Text_GetTextMatrixForCharacter(text, i);
      std::unique_ptr<CMatrix> m = Take<CMatrix>(FactoryClass::Matrix);
      xs.push_back(m ? m->H : -1);
      if (m) {
        EXPECT_NEAR(m->V, 200, 1e-6);
      }
    }
    return xs;
  }
  std::unique_ptr<CGraphicState> state;
};

TEST_F(GlyphRuns, ChecksComeInOrder) {
  std::unique_ptr<CFont> dejavu = FontNamed(u"DejaVuSans");
  std::unique_ptr<CText> text = NewText();
  std::unique_ptr<CTextState> size = StateOfSize(10);
  CMatrix matrix;
  struct Case {
    std::vector<unsigned char> glyphs, unicode;
    const char* message;
  } const cases[] = {
      {{}, {}, "glyphIDs can not be an empty list"},
      {{0, 1}, {}, "uniText can not be an empty list"},
      {{0, 1, 0, 2}, {0, 65, 0, 66, 0, 67}, "glyphIDs and uniText lists must be the same size"},
  };
  for (const Case& c : cases) {
    AddGlyphs(text.get(), c.glyphs, c.unicode, dejavu.get(), size.get(), &matrix);
    host::ExpectPending(Kind::Application, c.message);
  }
  // The lists are empty here as well, yet the message is about the font: the null checks come
  // before those on the lists.
  CSharp_Text_AddGlyphs__SWIG_0(text.get(), nullptr, 0, nullptr, 0, nullptr, state.get(), size.get(), &matrix, 0);
  host::ExpectPending(Kind::ArgumentNull, "CFont & type is null");
  CSharp_Text_AddGlyphs__SWIG_0(text.get(), nullptr, 0, nullptr, 0, dejavu.get(), state.get(), nullptr, &matrix, 0);
  host::ExpectPending(Kind::ArgumentNull, "CTextState const & type is null");
  // A CFF face makes a CIDFontType0 font.
  std::unique_ptr<CFont> cff = FontNamed(u"NimbusSansNarrow-Regular");
  // The lists are valid, so that nothing but the kind of font can be the reason for the refusal.
  AddGlyphs(text.get(), {0, 36}, {0, 65}, cff.get(), size.get(), &matrix);
  host::ExpectPending(Kind::Application, "Only Type0 and Subtype CIDType2 fonts are supported.");
  // None of the refused calls may leave a run behind, not even an empty one.
  EXPECT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 0);
  // Three bytes make one glyph: the last byte of each list is left out.
  AddGlyphs(text.get(), {0x01, 0x2C, 7}, {0x00, 0x41, 9}, dejavu.get(), size.get(), &matrix);
  EXPECT_TRUE(host::NoPending());
  std::unique_ptr<CTextRun> run = RunOf(text.get(), 0);
  std::unique_ptr<KestrelByteVector> raw(CSharp_TextRun_RawText_get(run.get()));
  // The glyph's index is written as the character code unchanged, which is what an identity
  // mapping of two-byte codes gives.
  EXPECT_EQ(*raw, (KestrelByteVector{0x01, 0x2C}));
  // The text comes from the list of characters passed in, whatever glyph 0x012C draws.
  EXPECT_EQ(TextOf(run.get()), "A");
}

TEST_F(GlyphRuns, GlyphsSitAtTheirWidthsAtTheRealSize) {
  std::unique_ptr<CFont> dejavu = FontNamed(u"DejaVuSans");
  // Glyph widths of DejaVu Sans: find three glyphs and their widths.
  const Shaped shaped = Shape(kDejaVu, u"abc");
  std::vector<double> widths;
  for (std::size_t i = 0; i < 3; ++i) {
    // The next call goes straight to the engine and not through an export, so the test needs an
    // exception frame of its own around it.
    kestrel::EngineExceptionFrame frame;
    widths.push_back(kestrel::binding::PDFEditRead::FontGetStringWidth(
        dejavu->GetUnicodePDEFont(), reinterpret_cast<const char*>(&shaped.glyphs[2 * i]), 2));
  }
  // The half point matters: if the size were cut to a whole number on the way, a glyph 600 wide
  // would advance by 6 and not by 6.3.
  for (double size : {10.0, 10.5}) {
    std::unique_ptr<CText> text = NewText();
    std::unique_ptr<CTextState> textState = StateOfSize(size);
    CMatrix matrix(1, 0, 0, 1, 100, 200);
    AddGlyphs(text.get(), shaped.glyphs, shaped.unicode, dejavu.get(), textState.get(), &matrix);
    EXPECT_TRUE(host::NoPending());
    const std::vector<double> xs = Origins(text.get());
    ASSERT_EQ(xs.size(), 3u);
    SCOPED_TRACE(size);
    EXPECT_NEAR(xs[0], 100, 1e-3);
    EXPECT_NEAR(xs[1], 100 + widths[0] * size / 1000, 1e-3);
    EXPECT_NEAR(xs[2], 100 + (widths[0] + widths[1]) * size / 1000, 1e-3);
    EXPECT_EQ(TextOf(RunOf(text.get(), 0).get()), "abc");
  }
  // Positions before the first run or after the last are refused, the
  // smallest too.
  for (int position : {std::numeric_limits<int>::min(), -1, 2, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(position);
    std::unique_ptr<CText> text = NewText();
    std::unique_ptr<CTextState> textState = StateOfSize(10);
    CMatrix matrix(1, 0, 0, 1, 100, 200);
    AddGlyphs(text.get(), shaped.glyphs, shaped.unicode, dejavu.get(), textState.get(), &matrix, position);
    EXPECT_EQ(host::TakePending().size(), 1u);
    // A refused position leaves the text empty.
    EXPECT_EQ(CSharp_Text_NumberOfCharacters_get(text.get()), 0);
  }
}

TEST_F(GlyphRuns, ShapedGreekAndHebrewKeepTheirUnicode) {
  std::unique_ptr<CFont> dejavu = FontNamed(u"DejaVuSans");
  const std::string saved = dir.File("shaped.pdf");
  testpdf::Write(saved);
  Document doc = Open(saved);
  const std::u16string greek = u"\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1";
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";
  const Shaped shapedGreek = Shape(kDejaVu, greek), shapedHebrew = Shape(kDejaVu, hebrew);
  // Confirms that the shaper laid the Hebrew out from right to left; the checks on the second run
  // below rest on this order.
  EXPECT_EQ(shapedHebrew.visual, (std::u16string{hebrew.rbegin(), hebrew.rend()}));
  {
    std::unique_ptr<CText> text = NewText();
    std::unique_ptr<CTextState> textState = StateOfSize(14);
    CMatrix first(1, 0, 0, 1, 72, 700), second(1, 0, 0, 1, 72, 650);
    AddGlyphs(text.get(), shapedGreek.glyphs, shapedGreek.unicode, dejavu.get(), textState.get(), &first);
    // Position 2 is accepted now that the text has a run, and puts the Hebrew after the Greek. On
    // an empty text the same position is refused.
    AddGlyphs(text.get(), shapedHebrew.glyphs, shapedHebrew.unicode, dejavu.get(), textState.get(), &second, 2);
    EXPECT_TRUE(host::NoPending());
    ASSERT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 2);
    EXPECT_EQ(TextOf(RunOf(text.get(), 0).get()), Utf8(greek));
    // The run reads in the order of its glyphs, so the Hebrew comes back as it was passed in,
    // reversed, and isn't put back into reading order.
    EXPECT_EQ(TextOf(RunOf(text.get(), 1).get()), Utf8(shapedHebrew.visual));
    PlaceOnNewPage(doc.get(), text.get());
  }
  Save(doc.get(), 0, saved);
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(QpdfCheck(saved));
  // The Greek alone is looked for in pdftotext's output; the Hebrew is checked through the runs of
  // the reopened file.
  EXPECT_NE(Text(saved, 0, 0, dir.File("shaped.txt")).find(Utf8(greek)), std::string::npos);
  {
    Document reopened = Open(saved);
    std::unique_ptr<CPage> page = Page(reopened.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CText> text = TextAt(content.get(), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(RunOf(text.get(), 0).get()), Utf8(greek));
    EXPECT_EQ(TextOf(RunOf(text.get(), 1).get()), Utf8(shapedHebrew.visual));
  }
  // FreeType loads the subset the font step wrote.
  QPDF pdf;
  pdf.processFile(saved.c_str());
  int programs = 0;
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    // Font descriptors hold an embedded TrueType program under this key. For a dictionary without
    // it the lookup gives a null object, which is no stream.
    if (!object.isDictionary() || !object.getKey("/FontFile2").isStream()) continue;
    // FreeType reads from this memory without copying it, so the buffer has to stay alive until
    // the face is done.
    std::shared_ptr<Buffer> data = object.getKey("/FontFile2").getStreamData();
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    EXPECT_EQ(FT_New_Memory_Face(library, data->getBuffer(), static_cast<FT_Long>(data->getSize()), 0, &face), 0);
    if (face != nullptr) {
      // A subset that held just the glyph for missing characters would load too, but have a count
      // of 1.
      EXPECT_GT(face->num_glyphs, 1);
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    ++programs;
  }
  // Both runs use the same font, so its program must be in the file once, holding the Greek and
  // the Hebrew glyphs together.
  EXPECT_EQ(programs, 1);
}

}  // namespace
