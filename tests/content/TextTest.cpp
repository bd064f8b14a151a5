// Text through the exports: text states as values, the runs and characters
// of texts read from pages (measured against pdftotext), runs and texts
// edited and built in .NET, written back and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "KestrelTestHooks.h"
#include "content/GraphicStateExports.h"
#include "content/TextExports.h"
#include "content/TextStateExports.h"
#include "engine/EngineCalls.h"
#include "fonts/SysFontExports.h"
#include "interop/GeometryExports.h"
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

double Fixed(double value) {
  return kestrel::engine::OrbiSupport::FixedToDouble(kestrel::engine::OrbiSupport::DoubleToFixed(value));
}

std::string Utf8(const std::u16string& text) { return QM::Framework::UTF16ToUTF8(text); }

// A one-page file whose page draws content with the fonts F1 (Helvetica,
// WinAnsi), F2 (Helvetica, MacRoman), F3 (Helvetica-Oblique) and F4
// (Helvetica, MacExpert).
std::string TextPdf(const std::string& content) {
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
  double left, bottom, right, top;
};

std::vector<WordBox> WordBoxes(const std::string& pdf, const std::string& out, double pageHeight = 792) {
  Run("pdftotext -bbox '" + pdf + "' '" + out + "'");
  const std::string html = Slurp(out);
  std::vector<WordBox> words;
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back(WordBox{m[5], std::stod(m[1]), pageHeight - std::stod(m[4]), std::stod(m[3]),
                            pageHeight - std::stod(m[2])});
  }
  return words;
}

class Texts : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;

  std::string Made(const std::string& name, const std::string& content) {
    const std::string file = dir.File(name);
    testpdf::Store(file, TextPdf(content));
    return file;
  }

  static std::unique_ptr<CText> TextAt(CContent* content, int index) {
    CSharp_Content_GetElement(content, index);
    return Take<CText>(FactoryClass::Text);
  }
  static std::unique_ptr<CTextRun> RunOf(CText* text, int index) {
    CSharp_Text_GetRun(text, index);
    return Take<CTextRun>(FactoryClass::TextRun);
  }
  static std::string TextOf(CTextRun* run) {
    std::optional<std::u16string> text = host::TakeBstr(CSharp_TextRun_Text_get(run));
    return text ? Utf8(*text) : "<null>";
  }
  static std::unique_ptr<CMatrix> MatrixOfRun(CText* text, int index) {
    std::unique_ptr<CTextRun> run = RunOf(text, index);
    if (run == nullptr) return nullptr;
    CSharp_Element_Matrix_get(run.get());
    return Take<CMatrix>(FactoryClass::Matrix);
  }
  static std::unique_ptr<CFont> FontNamed(const std::u16string& name) {
    const host::Bstr bstr(name);
    CSharp_new_Font__SWIG_0(bstr);
    return Take<CFont>(FactoryClass::Font);
  }
  static std::unique_ptr<CTextState> StateOfSize(double size) {
    CSharp_new_TextState();
    std::unique_ptr<CTextState> state = Take<CTextState>(FactoryClass::TextState);
    CSharp_TextState_FontSize_set(state.get(), size);
    return state;
  }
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
    std::unique_ptr<CPage> page = Page(doc, 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Content_AddElement__SWIG_0(content.get(), text);
    CSharp_Page_UpdateContent(page.get());
  }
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
  EXPECT_EQ(state->GetSetFlags(), 0u);
  EXPECT_EQ(CSharp_TextState_FontSize_get(state.get()), 0);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), 0);
  CSharp_TextState_FontSize_set(state.get(), 12);
  CSharp_TextState_FontSize_set(state.get(), 12);
  EXPECT_EQ(state->GetSetFlags(), 0x8u);
  EXPECT_EQ(CSharp_TextState_FontSize_get(state.get()), 12);
  CSharp_TextState_CharacterSpacing_set(state.get(), 0.1);
  CSharp_TextState_WordSpacing_set(state.get(), -2);
  CSharp_TextState_HScale_set(state.get(), 150);
  CSharp_TextState_TextRise_set(state.get(), 3);
  CSharp_TextState_RenderMode_set(state.get(), 9);
  EXPECT_EQ(state->GetSetFlags(), 0x3Fu);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), 9);
  CSharp_TextState_RenderMode_set(state.get(), -1);
  EXPECT_EQ(CSharp_TextState_RenderMode_get(state.get()), -1);
  EXPECT_NE(CSharp_TextState_CharacterSpacing_get(state.get()), 0.1);
  EXPECT_EQ(CSharp_TextState_CharacterSpacing_get(state.get()), Fixed(0.1));
  EXPECT_EQ(CSharp_TextState_WordSpacing_get(state.get()), -2);
  EXPECT_EQ(CSharp_TextState_HScale_get(state.get()), 150);
  EXPECT_EQ(CSharp_TextState_TextRise_get(state.get()), 3);
  CSharp_TextState_DisposeChildren(state.get());
  EXPECT_TRUE(host::NoPending());
  CSharp_TextState_FontSize_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CTextState *");
}

// ---- reading ----

TEST_F(Texts, RunsAndCharactersOfAPage) {
  const std::string file =
      Made("read.pdf", "BT /F1 12 Tf 72 700 Td (Hello World) Tj 0 -20 Td [(Kern)-500(ed)] TJ ET\n"
                       "BT /F1 10 Tf 2 Tc 72 600 Td (A\\000B) Tj ET");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CText> text = TextAt(content.get(), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(CSharp_Text_NumberOfRuns_get(text.get()), 3);
  EXPECT_EQ(CSharp_Text_NumberOfCharacters_get(text.get()), 17);
  EXPECT_EQ(CSharp_Text_FindTextRunIndexForCharacter(text.get(), 12), 1);
  EXPECT_EQ(CSharp_Text_FindTextRunIndexForCharacter(text.get(), 16), 2);

  std::unique_ptr<CTextRun> hello = RunOf(text.get(), 0);
  EXPECT_EQ(TextOf(hello.get()), "Hello World");
  // Helvetica's widths: H 722 e 556 l 222 l 222 o 556 space 278 W 944 o 556 r 333 l 222 d 556.
  const double helloWidth = (722 + 556 + 222 + 222 + 556 + 278 + 944 + 556 + 333 + 222 + 556) * 12 / 1000.0;
  EXPECT_NEAR(CSharp_TextRun_Advance_get(hello.get()), helloWidth, 1e-3);
  CSharp_Text_GetAdvanceForTextRun(text.get(), 0);
  std::unique_ptr<CPoint> advance = Take<CPoint>(FactoryClass::Point);
  ASSERT_NE(advance, nullptr);
  EXPECT_NEAR(advance->H, helloWidth, 1e-3);
  EXPECT_NEAR(advance->V, 0, 1e-6);

  // The TJ's second string starts after the first and the kerning.
  CSharp_Text_GetTextMatrixForTextRun(text.get(), 2);
  std::unique_ptr<CMatrix> ed = Take<CMatrix>(FactoryClass::Matrix);
  ASSERT_NE(ed, nullptr);
  EXPECT_NEAR(ed->H, 72 + (667 + 556 + 333 + 556) * 12 / 1000.0 + 6, 1e-3);
  EXPECT_NEAR(ed->V, 680, 1e-6);

  // Every code byte of a run, zero bytes too.
  std::unique_ptr<CText> second = TextAt(content.get(), 1);
  ASSERT_NE(second, nullptr);
  std::unique_ptr<CTextRun> zero = RunOf(second.get(), 0);
  std::unique_ptr<KestrelByteVector> raw(CSharp_TextRun_RawText_get(zero.get()));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(*raw, (KestrelByteVector{0x41, 0x00, 0x42}));
  // The run's advance leaves out Tc; the character's takes it.
  EXPECT_NEAR(CSharp_TextRun_Advance_get(zero.get()), (667 + 0 + 667) * 10 / 1000.0, 1e-3);
  CSharp_Text_GetAdvanceForCharacter(second.get(), 0);
  std::unique_ptr<CPoint> a = Take<CPoint>(FactoryClass::Point);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->H, 6.67 + 2, 1e-3);
  std::unique_ptr<CTextState> state(nullptr);
  CSharp_TextRun_TextState_get(zero.get());
  state = Take<CTextState>(FactoryClass::TextState);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetFontSize(), 10);
  EXPECT_EQ(state->GetCharacterSpacing(), 2);
  EXPECT_EQ(state->GetHScale(), 100);

  // Out of range: the engine's error, never a read past the end.
  CSharp_Text_GetRun(text.get(), 3);
  EXPECT_EQ(host::TakePending().size(), 1u);
  CSharp_Text_GetBoundingBoxForCharacter(text.get(), 17);
  EXPECT_EQ(host::TakePending().size(), 1u);
  CSharp_Text_GetAdvanceForCharacter(text.get(), -1);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(Texts, CharacterBoxesAgreeWithPdftotext) {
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
  const Span spans[] = {{0, 0, 5}, {0, 6, 5}, {1, 0, 6}, {1, 7, 5}};
  for (std::size_t w = 0; w < 4; ++w) {
    std::unique_ptr<CText> text = TextAt(content.get(), spans[w].element);
    ASSERT_NE(text, nullptr);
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
  CPoint inside(80, 705), outside(80, 600);
  EXPECT_TRUE(CSharp_Text_PointIntersectsCharacter(first.get(), &inside, 0));
  EXPECT_FALSE(CSharp_Text_PointIntersectsCharacter(first.get(), &outside, 0));
  EXPECT_TRUE(CSharp_Text_PointIntersectsTextRun(first.get(), &inside, 0));
  CRect over(70, 690, 75, 710), away(300, 690, 310, 710);
  EXPECT_TRUE(CSharp_Text_RectIntersectsCharacter(first.get(), &over, 0));
  EXPECT_FALSE(CSharp_Text_RectIntersectsTextRun(first.get(), &away, 0));
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Texts, ABoxLeansWithAnItalicFont) {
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
  EXPECT_NEAR(plain->URx, 72 + 2.664, 1e-3);
  // Helvetica-Oblique leans -12 degrees about the glyph's origin: its
  // bottom corner moves left, its top corner right.
  const double slant = std::sin(12 * M_PI / 180);
  EXPECT_LT(leaning->LLy, 700);
  EXPECT_GT(leaning->URy, 700);
  EXPECT_NEAR(leaning->LLx, 72 + slant * (leaning->LLy - 700), 0.01);
  EXPECT_NEAR(leaning->URx, 72 + 2.664 + slant * (leaning->URy - 700), 0.01);
}

}  // namespace
