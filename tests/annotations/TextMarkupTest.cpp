// Underline and highlight annotations through the exports: the quad list
// and "QuadPoints", the words under the quads on made pages and on a real
// one against pdftotext, the underline's width and the highlight's blend
// drawn by pdftoppm, the feature level and the objects' lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/testing/KestrelWordTestHooks.h"
#include "model/content/Content.h"
#include "model/content/Element.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Segment.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "tests/annotations/AnnotationSupport.h"
#include "tests/fonts/WordSupport.h"

namespace {

using namespace annottest;
using kestrel::CForm;
using kestrel::CHighlightAnnotation;
using kestrel::CPoint;
using kestrel::CQuad;
using kestrel::CTextMarkupAnnotation;
using kestrel::CUnderlineAnnotation;
using Quads = std::vector<CQuad>;

// The setter and both constructors must refuse an empty list with this same text, which is
// compared in full.
constexpr char kEmpty[] = "Cannot set the quad list to an empty list!";
constexpr char kLevel[] = "Specialized annotations (e.g., circle, square, line, etc.) cannot be set to a version below 1.3";

CQuad Box(double left, double bottom, double right, double top) {
  return CQuad(CPoint(left, top), CPoint(right, top), CPoint(left, bottom), CPoint(right, bottom));
}
// Grows the rectangle by the same amount on all four sides. The tests use this to keep a word's
// characters clearly inside its quad, and leave it at 0 where the exact bottom edge matters.
CQuad Box(const CRect& r, double grow = 0) { return Box(r.LLx - grow, r.LLy - grow, r.URx + grow, r.URy + grow); }

// The quads are taken by value because the export wants a pointer to a list that is not const;
// this way callers can pass constant or temporary lists.
std::unique_ptr<CUnderlineAnnotation> NewUnderline(CPage* page, Quads quads) {
  CSharp_new_UnderlineAnnotation__SWIG_0(page, &quads);
  return Take<CUnderlineAnnotation>(FactoryClass::UnderlineAnnotation);
}
std::unique_ptr<CHighlightAnnotation> NewHighlight(CPage* page, Quads quads) {
  CSharp_new_HighlightAnnotation__SWIG_0(page, &quads);
  return Take<CHighlightAnnotation>(FactoryClass::HighlightAnnotation);
}

// The getter gives the caller a vector to delete, so the list is copied out first. A null result
// reads as an empty list; a test that expects none must look at the pending exceptions as well.
Quads QuadsOf(CTextMarkupAnnotation* annot) {
  QuadVectorNative* got = CSharp_TextMarkupAnnotation_Quads_get(annot);
  if (got == nullptr) return {};
  Quads quads = *got;
  CSharp_delete_QuadVector(got);
  return quads;
}

// Lists the corners in the order of "QuadPoints", eight numbers a quad, so that lists can be
// compared with the file's array.
std::vector<double> Flat(const Quads& quads) {
  std::vector<double> out;
  for (const CQuad& q : quads) {
    for (const CPoint& p : {q.TopLeft, q.TopRight, q.BottomLeft, q.BottomRight}) {
      out.push_back(p.H);
      out.push_back(p.V);
    }
  }
  return out;
}

// The nearest multiple of 1/65536, the step in which the dictionary gives numbers back.
// 10.123456789 times 65536 is about 663450.86, which rounds to 663451 and comes back as about
// 10.1234589.
double Fixed(double x) { return std::round(x * 65536) / 65536; }

std::u16string Marked(CTextMarkupAnnotation* annot, bool lineBreaks) {
  return Text(CSharp_TextMarkupAnnotation_GetAnnotatedText(annot, lineBreaks ? 1 : 0));
}

// A page's words as the markup kinds find them: text, rectangle, and the
// rectangles of the characters.
struct Found {
  std::u16string text;
  CRect rect;
  std::vector<CRect> chars;
  // The tests use two bits: 0x800, set when a space follows the word, and 0x8000, set when the
  // word ends its line.
  int attributes;
};
// Uses the same word finder configuration as the markup annotations, so that differences in the
// tests come from the choice of words and not from how words are formed.
std::vector<Found> FindWords(kestrel::CDocument* doc, int page) {
  kestrel::WordFinderConfig config = kestrel::MakeTextMarkupWordFinderConfig();
  // Declared before the word list, so the list is destroyed first and the finder after it.
  wordtest::Finder finder = wordtest::MakeFinder(doc, &config);
  std::vector<Found> out;
  wordtest::Words words(CSharp_WordFinder_GetWordList(finder.get(), page));
  const int n = static_cast<int>(CSharp_WordVector_size(words.get()));
  for (int i = 0; i < n; ++i) {
    kestrel::CWord* word = CSharp_WordVector_getitem(words.get(), i);
    Found found{wordtest::TextOf(word), {}, {}, CSharp_Word_Attributes_get(word)};
    QuadVectorNative* quads = CSharp_Word_Quads_get(word);
    // Takes the word's first quad for the whole word, which holds for the level, unbroken words on
    // these pages. The vector is deleted only after the rectangle has been copied.
    found.rect = quads->front().ToRect();
    CSharp_delete_QuadVector(quads);
    QuadVectorNative* chars = CSharp_Word_CharQuads_get(word);
    for (const CQuad& q : *chars) found.chars.push_back(q.ToRect());
    CSharp_delete_QuadVector(chars);
    CSharp_delete_Word(word);
    out.push_back(found);
  }
  return out;
}
// Finds the nth word of this text, counting from 0 in the finder's order: Word(words, u"world", 2)
// passes over two and returns the third. The result refers into the given list, which has to
// outlive it.
const Found& Word(const std::vector<Found>& words, const std::u16string& text, int nth = 0) {
  for (const Found& w : words) {
    // The count goes down on matching words alone, because the right side is not evaluated when
    // the text differs.
    if (w.text == text && nth-- == 0) return w;
  }
  // A missing word is reported as a failure, but the caller still gets a valid, empty entry to
  // refer to. It is static so that the reference stays good after the return.
  static const Found none{};
  ADD_FAILURE() << "no word " << wordtest::Utf8(text);
  return none;
}

// Lines of Helvetica: two words joined by nothing, two with a gap, a word
// to mark in part, abc and def on lines of their own, and small text.
wordtest::Made TextPage() {
  // The -300 in the second line moves world 300/1000 of 12 points, or 3.6 points, to the right,
  // enough to be found as a space. The size 3 of the last line is there for the underline test,
  // where a tenth of the size falls under the least width.
  wordtest::Made made;
  made.fonts = {{"F1", wordtest::Standard("Helvetica")}};
  made.pages = {
      // world starts back inside Hello, so nothing stands between them.
      "BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 86.3 700 Td (world) Tj ET "
      "BT /F1 12 Tf 72 660 Td [(Hello) -300 (world)] TJ ET "
      "BT /F1 12 Tf 72 620 Td (world) Tj ET "
      "BT /F1 12 Tf 72 580 Td (abc) Tj ET BT /F1 12 Tf 72 540 Td (def) Tj ET "
      "BT /F1 3 Tf 72 500 Td (small) Tj ET"};
  return made;
}

class TextMarkupTest : public AnnotationTest {
 protected:
  // A failed ASSERT leaves just this helper, so the tests call it inside ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  void OpenMade(const wordtest::Made& made) {
    file = dir.File("text.pdf");
    made.Write(file);
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    page = Page(doc.get(), 0);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The page is released before its document, and both before the base class clears up.
    page.reset();
    doc.reset();
    AnnotationTest::TearDown();
  }
  std::string file;
  Document doc;
  std::unique_ptr<CPage> page;
};

TEST_F(TextMarkupTest, QuadsAreWrittenAsQuadPointsWithARectHoldingEveryCorner) {
  // The three annotations take the indexes 0 to 2, so those added later start at 3.
  MakeFile(dir.File("quads.pdf"),
           {{"<< /Type /Annot /Subtype /Underline /Rect [0 0 1 1] /QuadPoints [1 2 3 4 5 6 7 8 9 10] /C [1 0 0] >>",
             "<< /Type /Annot /Subtype /Highlight /Rect [0 0 1 1] /QuadPoints 5 >>",
             "<< /Type /Annot /Subtype /Squiggly /Rect [0 0 1 1] >>"}});
  file = dir.File("quads.pdf");
  // Not a multiple of 1/65536, so it shows where a number has been rounded and where it has not.
  const double odd = 10.123456789;
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    // What the file holds: ten numbers are two quads, the second's missing
    // numbers 0; no array, no quads; a wrapped underline keeps its color.
    std::unique_ptr<CAnnotation> ten = Annot(p.get(), 0), none = Annot(p.get(), 1), other = Annot(p.get(), 2);
    // Checks the classes before the unchecked casts below rely on them.
    ASSERT_TRUE(dynamic_cast<CUnderlineAnnotation*>(ten.get()) && dynamic_cast<CHighlightAnnotation*>(none.get()));
    // The typeid of the object itself, which must be exactly the base class: a squiggly line has
    // no class of its own here, and a cast would also accept a derived one.
    EXPECT_EQ(typeid(*other), typeid(CAnnotation));
    auto* tenQuads = static_cast<CUnderlineAnnotation*>(ten.get());
    EXPECT_EQ(Flat(QuadsOf(tenQuads)), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(QuadsOf(static_cast<CHighlightAnnotation*>(none.get())).empty());
    CSharp_Annotation_Color_get(ten.get());
    const std::unique_ptr<CColor> kept = Take<CColor>(FactoryClass::Color);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetValue(), (std::vector<double>{1, 0, 0}));

    // One quad: exactly these numbers; then a list read back as given.
    std::unique_ptr<CUnderlineAnnotation> made = NewUnderline(p.get(), {Box(10, 8, 110, 20)});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 4);
    const Quads given = {Box(odd, 8, 110, 20),
                         // Turned by 30 degrees: its top-left reaches left of
                         // and above its bottom-left and top-right corners.
                         CQuad(CPoint(50, 100), CPoint(136.6, 150), CPoint(60, 82.68), CPoint(146.6, 132.68))};
    std::unique_ptr<CHighlightAnnotation> turned = NewHighlight(p.get(), given);
    ASSERT_NE(turned, nullptr);
    // The object that was given the list returns it unrounded; compare the second object below,
    // which reads the dictionary.
    EXPECT_EQ(Flat(QuadsOf(turned.get())), Flat(given));
    CSharp_Annotation_Rect_get(turned.get());
    const std::unique_ptr<CRect> rect = Take<CRect>(FactoryClass::Rect);
    // Left and bottom come from the first quad, right and top from the turned one: 146.6 is its
    // bottom right corner and 150 its top right. A rectangle made from two corners of one quad
    // would miss some of these.
    EXPECT_NEAR(rect->LLx, odd, 1e-4);
    EXPECT_NEAR(rect->LLy, 8, 1e-4);
    EXPECT_NEAR(rect->URx, 146.6, 1e-4);
    EXPECT_NEAR(rect->URy, 150, 1e-4);
    std::unique_ptr<CAnnotation> again = Annot(p.get(), 4);
    std::vector<double> fixed = Flat(given);
    for (double& x : fixed) x = Fixed(x);
    EXPECT_EQ(Flat(QuadsOf(static_cast<CHighlightAnnotation*>(again.get()))), fixed);

    // An empty list changes nothing, and a constructor given one adds nothing.
    Quads empty;
    CSharp_TextMarkupAnnotation_Quads_set(made.get(), &empty);
    host::ExpectPending(Kind::Application, kEmpty);
    EXPECT_EQ(Flat(QuadsOf(made.get())), Flat({Box(10, 8, 110, 20)}));
    CSharp_new_UnderlineAnnotation__SWIG_0(p.get(), &empty);
    host::ExpectPending(Kind::Application, kEmpty);
    CSharp_new_HighlightAnnotation__SWIG_1(p.get(), 0, &empty);
    host::ExpectPending(Kind::Application, kEmpty);
    // Still five: three from the file and the two made above.
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 5);
    EXPECT_TRUE(host::Proxies().empty());

    // The position passes unchanged: a new highlight first on the page.
    Quads one = {Box(1, 1, 2, 2)};
    // At position 0 this pushes all the others up by one, which is why the saved file is read at
    // 1, 4 and 5 below.
    CSharp_new_HighlightAnnotation__SWIG_1(p.get(), 0, &one);
    ASSERT_NE(Take<CHighlightAnnotation>(FactoryClass::HighlightAnnotation), nullptr);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 6);

    // The feature level: at least 1.3; 1.2 refused, removing nothing.
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(ten.get()), 1.3);
    // Opacity needs level 1.4, so setting it raises the level the annotation reports.
    CSharp_Annotation_Opacity_set(made.get(), 0.5);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(made.get()), 1.4);
    CSharp_Annotation_AnnotationFeatureLevel_set(made.get(), 1.2);
    host::ExpectPending(Kind::Application, kLevel);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(made.get()), 1.4);
    // Going down to 1.3 is allowed, but takes away what needs 1.4; the saved dictionary has no
    // "/CA" as a result.
    CSharp_Annotation_AnnotationFeatureLevel_set(made.get(), 1.3);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(made.get()), 1.3);
    ASSERT_TRUE(host::NoPending());
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  Read read = ReadBack(file, 0);
  ASSERT_EQ(read.annots.size(), 6u);
  // The underline made at index 3, moved to 4 by the highlight put in front.
  QPDFObjectHandle first = read.annots.at(4).getObjectHandle();
  EXPECT_EQ(Numbers(first.getKey("/QuadPoints")), (std::vector<double>{10, 20, 110, 20, 10, 8, 110, 8}));
  EXPECT_EQ(Numbers(first.getKey("/Rect")), (std::vector<double>{10, 8, 110, 20}));
  EXPECT_EQ(first.getKey("/Subtype").getName(), "/Underline");
  // No color was set by the test, so green is the underline's own default, as yellow is the
  // highlight's below.
  EXPECT_EQ(Numbers(first.getKey("/C")), (std::vector<double>{0, 1, 0}));
  EXPECT_FALSE(first.hasKey("/CA"));
  QPDFObjectHandle second = read.annots.at(5).getObjectHandle();
  EXPECT_EQ(second.getKey("/Subtype").getName(), "/Highlight");
  EXPECT_EQ(Numbers(second.getKey("/C")), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(Numbers(second.getKey("/QuadPoints")).size(), 16u);
  // The wrapped underline from the file, formerly index 0, must not have had its red replaced by
  // the default.
  EXPECT_EQ(Numbers(read.annots.at(1).getObjectHandle().getKey("/C")), (std::vector<double>{1, 0, 0}));
}

TEST_F(TextMarkupTest, AnnotatedTextIsTheWordsAndCharactersUnderTheQuads) {
  ASSERT_NO_FATAL_FAILURE(OpenMade(TextPage()));
  const std::vector<Found> words = FindWords(doc.get(), 0);
  // Equal words are told apart by their place in the list: the pair at height 700 comes first,
  // then the pair at 660, then the single world at 620.
  const Found &joinedHello = Word(words, u"Hello", 0), &joinedWorld = Word(words, u"world", 0);
  const Found &gapHello = Word(words, u"Hello", 1), &gapWorld = Word(words, u"world", 1);
  const Found &part = Word(words, u"world", 2), &abc = Word(words, u"abc"), &def = Word(words, u"def");
  // 0x8800 is both bits together: the joined Hello is neither followed by a space nor last on its
  // line.
  EXPECT_EQ(joinedHello.attributes & 0x8800, 0);
  EXPECT_EQ(gapHello.attributes & 0x800, 0x800);
  EXPECT_EQ(abc.attributes & 0x8000, 0x8000);
  ASSERT_EQ(part.chars.size(), 5u);

  // Up to a share of the third character of "world", at the characters' heights.
  double low = part.chars[0].LLy, high = part.chars[0].URy;
  for (const CRect& c : part.chars) low = std::min(low, c.LLy), high = std::max(high, c.URy);
  // A quad from just before the word to the given share of its third character, r. Height and left
  // edge leave room, so the right edge alone decides whether r is taken.
  const auto upTo = [&](double share) {
    const CRect& third = part.chars[2];
    return Quads{Box(part.chars[0].LLx - 0.5, low, third.LLx + share * third.GetWidth(), high)};
  };
  struct Case {
    const char* name;
    Quads quads;
    bool lineBreaks;
    std::u16string want;
  };
  // A character counts from nine tenths of its width on; the tiny amount added to 0.9 keeps
  // rounding from dropping it below the limit. Within a quad the page decides between nothing and
  // a space, even with line breaks asked for. Between quads the flag chooses a space or CR LF, and
  // a quad without words adds no separator, so the last case gives "def" with nothing before it.
  const Case cases[] = {
      {"no space between", {Box(joinedHello.rect.Union(joinedWorld.rect), 0.5)}, false, u"Helloworld"},
      {"a space follows", {Box(gapHello.rect.Union(gapWorld.rect), 0.5)}, true, u"Hello world"},
      {"a character 95 per cent inside", upTo(0.95), false, u"wor"},
      {"90 per cent", upTo(0.9 + 1e-6), false, u"wor"},
      {"89 per cent", upTo(0.89), false, u"wo"},
      {"two quads with spaces", {Box(abc.rect, 0.5), Box(def.rect, 0.5)}, false, u"abc def"},
      {"two quads with line breaks", {Box(abc.rect, 0.5), Box(def.rect, 0.5)}, true, u"abc\r\ndef"},
      {"no words", {Box(300, 300, 400, 310)}, true, u""},
      {"an empty quad first", {Box(300, 300, 400, 310), Box(def.rect, 0.5)}, true, u"def"},
  };
  for (const Case& c : cases) {
    // The underlines pile up on the page, yet each reads the page's text under its own quads
    // alone.
    std::unique_ptr<CUnderlineAnnotation> annot = NewUnderline(page.get(), c.quads);
    ASSERT_NE(annot, nullptr) << c.name;
    // Compared as UTF-8 so that a failure prints readable text.
    EXPECT_EQ(wordtest::Utf8(Marked(annot.get(), c.lineBreaks)), wordtest::Utf8(c.want)) << c.name;
  }
  ASSERT_TRUE(host::NoPending());
  // Each call's finder (version 0) and word list are gone when it returns.
  EXPECT_EQ(kestrel::test::LastWordFinderVersion(), 0);
  EXPECT_EQ(kestrel::test::LiveWordFinders(), 0);
  EXPECT_EQ(kestrel::test::LiveWordLists(), 0);
}

// A glyph whose text is a character beyond the basic plane (two UTF-16
// units, each with half the glyph's quad) is taken whole or not at all.
TEST_F(TextMarkupTest, ACharacterOfTwoUnitsIsNeverTakenByHalf) {
  wordtest::Made made;
  made.fonts = {{"F1", wordtest::Standard("Helvetica")}};
  made.pages = {"BT /F1 12 Tf 72 700 Td (abc) Tj ET"};
  const std::string plain = dir.File("plain.pdf");
  // The plain file is written first and then given a "/ToUnicode" map through qpdf. Only the
  // meaning of the code for b changes; the glyphs and their widths stay.
  made.Write(plain);
  file = dir.File("math.pdf");
  {
    QPDF pdf;
    pdf.processFile(plain.c_str());
    QPDFObjectHandle font =
        QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Font").getKey("/F1");
    // b reads as U+1D465, a mathematical italic x.
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(
                                      &pdf, "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /M def "
                                            "1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar "
                                            "<61> <0061> <62> <D835DC65> <63> <0063> endbfchar endcmap "
                                            "CMapName currentdict /CMap defineresource pop end end"));
    // Written to a second file, because qpdf still reads objects from the first while writing.
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  // Opened after the block above has ended, when the writer and the source are closed.
  doc = Open(file);
  ASSERT_NE(doc, nullptr);
  page = Page(doc.get(), 0);
  const std::vector<Found> words = FindWords(doc.get(), 0);
  ASSERT_EQ(words.size(), 1u);
  const Found& word = words[0];
  ASSERT_EQ(word.text, u"a\U0001D465c");
  // Three glyphs but four quads, one for each UTF-16 unit: chars[1] and chars[2] are the left and
  // right halves of the middle glyph.
  ASSERT_EQ(word.chars.size(), 4u);
  const double left = word.rect.LLx - 1, low = word.rect.LLy - 1, high = word.rect.URy + 1;
  // The first half alone is wholly inside in the first case, so a rule applied unit by unit would
  // take it and return half a surrogate pair. The pair has to be measured as one: half of it plus
  // 0.75 of the other half is 0.875, under the limit of 0.9, while 0.5 + 0.85 / 2 = 0.925 is over
  // it.
  const struct {
    const char* name;
    double right;
    std::u16string want;
  } cases[] = {
      {"the first half inside", word.chars[1].URx, u"a"},
      // Shares of the pair: 87.5 and 92.5 per cent.
      {"under nine tenths of the pair", word.chars[1].URx + 0.75 * word.chars[2].GetWidth(), u"a"},
      {"over nine tenths of the pair", word.chars[1].URx + 0.85 * word.chars[2].GetWidth(), u"a\U0001D465"},
      {"the whole pair", word.chars[2].URx, u"a\U0001D465"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CHighlightAnnotation> annot = NewHighlight(page.get(), {Box(left, low, c.right, high)});
    ASSERT_NE(annot, nullptr) << c.name;
    EXPECT_EQ(wordtest::Utf8(Marked(annot.get(), false)), wordtest::Utf8(c.want)) << c.name;
  }
  ASSERT_TRUE(host::NoPending());
}

// The text without its white space: the two place spaces apart around
// raised and lowered letters (a space before the period after "2ε").
std::string Normalised(const std::string& text) {
  std::string out;
  for (char c : text) {
    // isspace is defined for values of unsigned char, and the bytes of UTF-8 text beyond ASCII may
    // be negative as plain char.
    if (std::isspace(static_cast<unsigned char>(c)) == 0) out += c;
  }
  return out;
}

TEST_F(TextMarkupTest, AnnotatedTextOfARealPageIsWhatPdftotextReadsInTheSameRegions) {
  // A document of the system's TeX installation; the test fails where it is not installed.
  const std::string real = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
  doc = Open(real);
  ASSERT_NE(doc, nullptr);
  // Counted from 0 here, while pdftotext counts pages from 1, hence the + 1 in the command.
  const int pageIndex = 1;
  page = Page(doc.get(), pageIndex);
  CSharp_Page_MediaBox_get(page.get());
  const std::unique_ptr<CRect> media = Take<CRect>(FactoryClass::Rect);
  ASSERT_NE(media, nullptr);
  // One quad around each line, from the words' own quads.
  Quads lines;
  // True while a line has been begun. The first word of a line replaces the rectangle; the
  // following ones widen it.
  bool open = false;
  CRect line;
  for (const Found& w : FindWords(doc.get(), pageIndex)) {
    line = open ? line.Union(w.rect) : w.rect;
    open = true;
    // The word ends its line: the quad is stored and the next word starts afresh. Words after the
    // last such mark are not used.
    if ((w.attributes & 0x8000) != 0) {
      lines.push_back(Box(line, 0.01));
      open = false;
    }
  }
  // Checked before the list is cut to 20, since resizing a shorter one would fill it up with
  // default quads.
  ASSERT_GT(lines.size(), 20u);
  lines.resize(20);
  std::unique_ptr<CHighlightAnnotation> annot = NewHighlight(page.get(), lines);
  ASSERT_NE(annot, nullptr);
  const std::string ours = wordtest::Utf8(Marked(annot.get(), true));
  std::string theirs;
  for (const CQuad& q : lines) {
    const CRect r = q.ToRect();
    // pdftotext takes whole points from the top left, and the characters
    // whose centres lie inside.
    const int x = static_cast<int>(std::floor(r.LLx - media->LLx)), y = static_cast<int>(std::floor(media->URy - r.URy));
    // The region is widened to whole points: a left edge at 72.4 gives x = 72, and a right edge at
    // 99.2 is rounded up to 100, so the width is 28. Height works the same way, measured down from
    // the top of the media box.
    const int w = static_cast<int>(std::ceil(r.URx - media->LLx)) - x, h = static_cast<int>(std::ceil(media->URy - r.LLy)) - y;
    std::ostringstream command;
    command << "pdftotext -q -enc UTF-8 -nopgbrk -f " << pageIndex + 1 << " -l " << pageIndex + 1 << " -x " << x
            << " -y " << y << " -W " << w << " -H " << h << " '" << real << "' -";
    // One run for each quad. The line break added here plays no part in the comparison, which
    // drops white space.
    theirs += wordtest::Run(command.str()) + "\n";
  }
  // NFKC replaces compatibility characters by their plain forms, so a ligature on one side equals
  // its separate letters on the other.
  EXPECT_EQ(wordtest::Utf8(wordtest::Nfkc(kestrel::framework::UTF8ToUTF16(Normalised(ours)))),
            wordtest::Utf8(wordtest::Nfkc(kestrel::framework::UTF8ToUTF16(Normalised(theirs)))));
  ASSERT_TRUE(host::NoPending());
}

// Pure yellow is 255, 255, 0; the margins allow for smoothed edges and color conversion.
bool Yellow(const Color& c) { return c.r > 200 && c.g > 200 && c.b < 80; }

// The stroked segments of an underline's form: width and the two points.
struct Stroke {
  double width;
  CPoint from, to;
};
// Collects the stroked lines of a form in drawing order. The getters used here give the caller
// objects to own, hence the smart pointers.
std::vector<Stroke> Strokes(CForm& form) {
  std::vector<Stroke> out;
  const std::unique_ptr<kestrel::CContent> content(form.GetContent());
  for (int i = 0; i < content->GetNumElements(); ++i) {
    const std::unique_ptr<kestrel::CElement> element(content->GetElement(i));
    auto* path = dynamic_cast<kestrel::CPath*>(element.get());
    // Paint operation 1 is a stroke; the highlight's filled path has 2 and would be passed over,
    // as are elements that are no paths.
    if (path == nullptr || path->GetPaintOp() != 1) continue;
    const std::unique_ptr<kestrel::CGraphicState> state(path->GetGraphicState());
    Stroke stroke{state->GetWidth(), {}, {}};
    const auto segments = path->GetSegments();
    // A line needs a move and a line segment. Anything after these two is not looked at.
    if (segments.size() < 2) continue;
    if (auto* move = dynamic_cast<kestrel::CMoveTo*>(segments[0].get())) stroke.from = move->Point;
    if (auto* to = dynamic_cast<kestrel::CLineTo*>(segments[1].get())) stroke.to = to->Point;
    out.push_back(stroke);
  }
  return out;
}

TEST_F(TextMarkupTest, UnderlinesAreATenthOfTheFontSizeWideRaisedByTheirWidth) {
  ASSERT_NO_FATAL_FAILURE(OpenMade(TextPage()));
  const std::vector<Found> words = FindWords(doc.get(), 0);
  // Copies, not references, so they do not depend on the list.
  const CRect big = Word(words, u"abc").rect, small = Word(words, u"small").rect;
  std::unique_ptr<CUnderlineAnnotation> annot =
      NewUnderline(page.get(), {Box(big, 0.5), Box(small, 0.5), Box(300, 300, 400, 310)});
  ASSERT_NE(annot, nullptr);
  CSharp_UnderlineAnnotation_GenerateAppearance(annot.get());
  std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
  ASSERT_NE(form, nullptr);
  // The width of a new graphic state, expected where a quad has no words to take a font size from.
  const double plain = kestrel::CGraphicState().GetWidth();
  const std::vector<Stroke> strokes = Strokes(*form);
  ASSERT_EQ(strokes.size(), 3u);
  // A tenth of 12 is 1.2. A tenth of 3 would be 0.3, but the width does not go under 0.5. The
  // bottoms are those of the quads, which were grown by 0.5 around the words.
  const struct {
    double width, bottom;
  } want[] = {{1.2, big.LLy - 0.5}, {0.5, small.LLy - 0.5}, {plain, 300}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(strokes[i].width, want[i].width, 1e-4) << i;
    // The line's centre lies its own width above the quad's bottom: for the third quad at 300 plus
    // the default width. Both ends have the same height, so the line is level.
    EXPECT_NEAR(strokes[i].from.V, want[i].bottom + want[i].width, 1e-4) << i;
    EXPECT_NEAR(strokes[i].to.V, want[i].bottom + want[i].width, 1e-4) << i;
  }
  // The dictionary is left as it was.
  CSharp_Annotation_NormalAppearance_get(annot.get());
  // Generating an appearance returns a form without attaching it, so the annotation still has none
  // to hand out.
  EXPECT_TRUE(host::Proxies().empty());
  ASSERT_TRUE(host::NoPending());
}

TEST_F(TextMarkupTest, AppearancesDrawAGreenLineUnderTheWordsAndAYellowMultipliedHighlight) {
  wordtest::Made made;
  made.fonts = {{"F1", wordtest::Standard("Helvetica-Bold")}};
  made.mediaBox = "[0 0 200 200]";
  made.pages = {"BT /F1 24 Tf 20 140 Td (Under) Tj ET BT /F1 24 Tf 20 60 Td (Light) Tj ET"};
  ASSERT_NO_FATAL_FAILURE(OpenMade(made));
  const std::vector<Found> words = FindWords(doc.get(), 0);
  const CRect under = Word(words, u"Under").rect, light = Word(words, u"Light").rect;
  {
    // The underline's quad is not grown, so its line can be worked out from the word's rectangle.
    // The highlight's is grown by 2, which leaves a margin without glyphs to sample below.
    std::unique_ptr<CUnderlineAnnotation> line = NewUnderline(page.get(), {Box(under)});
    std::unique_ptr<CHighlightAnnotation> mark = NewHighlight(page.get(), {Box(light, 2)});
    ASSERT_TRUE(line && mark);
    CSharp_HighlightAnnotation_GenerateAppearance(mark.get());
    std::unique_ptr<CForm> highlight = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(highlight, nullptr);
    const std::unique_ptr<kestrel::CContent> content(highlight->GetContent());
    ASSERT_EQ(content->GetNumElements(), 1);
    const std::unique_ptr<kestrel::CElement> element(content->GetElement(0));
    auto* path = dynamic_cast<kestrel::CPath*>(element.get());
    ASSERT_NE(path, nullptr);
    // 2 is a fill, where the underline's path has 1.
    EXPECT_EQ(path->GetPaintOp(), 2u);
    const std::unique_ptr<kestrel::CGraphicState> state(path->GetGraphicState());
    const std::unique_ptr<kestrel::CExtendedGraphicState> blend(state->GetExtendedGraphicState());
    ASSERT_NE(blend, nullptr);
    // The multiplying blend mode: yellow times white paper gives yellow, yellow times black glyphs
    // stays black. Drawn normally at full opacity, the highlight would cover the word.
    EXPECT_EQ(blend->GetBlendMode(), 2);
    EXPECT_EQ(blend->GetOpacityForOtherThanStroking(), 1.0);
    // The generated forms have to be attached by hand, or the saved file would not contain them.
    CSharp_Annotation_NormalAppearance_set(mark.get(), highlight.get());
    CSharp_UnderlineAnnotation_GenerateAppearance(line.get());
    std::unique_ptr<CForm> underline = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(underline, nullptr);
    CSharp_Annotation_NormalAppearance_set(line.get(), underline.get());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  // The document is let go before qpdf and pdftoppm read the file.
  page.reset();
  doc.reset();
  EXPECT_TRUE(QpdfCheck(file));
  const Raster drawn = Render144(file, 0, dir.File("drawn"));
  ASSERT_FALSE(drawn.pixels.empty());
  // The line: 2.4 wide, centred 2.4 above the quad's bottom.
  const double lineY = under.LLy + 2.4, middle = (under.LLx + under.URx) / 2;
  for (double x : {under.LLx + 2, middle, under.URx - 2}) {
    EXPECT_TRUE(drawn.At(x, lineY).Green()) << x << ": " << drawn.At(x, lineY);
  }
  // Points beyond both ends, below the line, above it (5.4 over the quad's bottom, past its upper
  // edge at 3.6) and under the other word must not be green.
  for (const auto& [x, y] : {std::pair{under.LLx - 3, lineY}, {under.URx + 3, lineY}, {middle, under.LLy - 2},
                             {middle, lineY + 3}, {middle, light.LLy - 6}}) {
    EXPECT_FALSE(drawn.At(x, y).Green()) << x << ", " << y;
  }
  // The highlight: yellow paper, glyphs still dark; white outside.
  int yellow = 0, dark = 0, samples = 0;
  // Half a point is one pixel at 144 dots per inch, so the word's rectangle is sampled pixel by
  // pixel.
  for (double x = light.LLx; x < light.URx; x += 0.5) {
    for (double y = light.LLy; y < light.URy; y += 0.5) {
      const Color c = drawn.At(x, y);
      ++samples;
      if (Yellow(c)) ++yellow;
      if (c.r < 80 && c.g < 80 && c.b < 80) ++dark;
    }
  }
  // The shares are low on purpose of smoothing: pixels on the glyphs' edges count as neither
  // yellow nor dark.
  EXPECT_GT(yellow, samples / 4) << yellow << " of " << samples;
  EXPECT_GT(dark, samples / 10) << dark << " of " << samples;
  // 1 outside the word is still inside the quad grown by 2; 4 outside is beyond it.
  EXPECT_TRUE(Yellow(drawn.At(light.LLx - 1, light.LLy - 1)));
  EXPECT_TRUE(drawn.At(light.LLx - 4, light.LLy - 4).White());
  EXPECT_TRUE(drawn.At(light.URx + 4, light.URy + 4).White());
}

TEST_F(TextMarkupTest, KindsReachDotNetAsTheirClassesAndGoInAnyOrderWithTheirPage) {
  ASSERT_NO_FATAL_FAILURE(OpenMade(TextPage()));
  // Encloses abc, which stands at 72, 580 in size 12 and is about 19 points wide.
  const Quads one = {Box(72, 575, 100, 595)};
  // Nulls, each with its own message, in the order they are checked.
  const std::pair<std::function<void()>, std::string> nulls[] = {
      {[&] { CSharp_new_UnderlineAnnotation__SWIG_0(nullptr, nullptr); }, "CPage & type is null"},
      {[&] { CSharp_new_HighlightAnnotation__SWIG_1(page.get(), 0, nullptr); }, "std::vector<CQuad > const & type is null"},
      {[&] { CSharp_TextMarkupAnnotation_Quads_get(nullptr); }, "Attempt to dereference null CTextMarkupAnnotation *"},
      {[&] { CSharp_TextMarkupAnnotation_GetAnnotatedText(nullptr, 0); },
       "Attempt to dereference null CTextMarkupAnnotation *"},
      {[&] { CSharp_UnderlineAnnotation_GenerateAppearance(nullptr); },
       "Attempt to dereference null CUnderlineAnnotation const *"},
      {[&] { CSharp_HighlightAnnotation_GenerateAppearance(nullptr); },
       "Attempt to dereference null CHighlightAnnotation const *"},
      {[&] { CSharp_HighlightAnnotation_DisposeChildren(nullptr); }, "Attempt to dereference null CHighlightAnnotation *"},
  };
  // Every call is followed by its check, so an exception left by one cannot be taken for that of
  // the next. In the first pair both arguments are null and the page is the one reported.
  for (const auto& [call, message] : nulls) {
    call();
    host::ExpectPending(Kind::ArgumentNull, message);
  }
  std::unique_ptr<CUnderlineAnnotation> under = NewUnderline(page.get(), one);
  std::unique_ptr<CHighlightAnnotation> high = NewHighlight(page.get(), one);
  ASSERT_TRUE(under && high);
  CSharp_TextMarkupAnnotation_Quads_set(under.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CQuad >");
  // Upcasts give the same object.
  CTextMarkupAnnotation* base = CSharp_UnderlineAnnotationUpcast(under.get());
  // The same address, so a pointer held for the derived class can be given to the exports of the
  // base.
  EXPECT_EQ(static_cast<void*>(base), static_cast<void*>(under.get()));
  EXPECT_EQ(static_cast<void*>(CSharp_TextMarkupAnnotationUpcast(CSharp_HighlightAnnotationUpcast(high.get()))),
            static_cast<void*>(high.get()));
  EXPECT_EQ(Marked(base, false), u"abc");
  // The page's list hands both out as their own classes.
  CSharp_Page_GetAnnotation(page.get(), 0);
  // A second object for each annotation: from here on two objects share the underline and two the
  // highlight.
  std::unique_ptr<CUnderlineAnnotation> listedUnder = Take<CUnderlineAnnotation>(FactoryClass::UnderlineAnnotation);
  CSharp_Page_GetAnnotation(page.get(), 1);
  std::unique_ptr<CHighlightAnnotation> listedHigh = Take<CHighlightAnnotation>(FactoryClass::HighlightAnnotation);
  ASSERT_TRUE(listedUnder && listedHigh);
  EXPECT_EQ(Marked(listedHigh.get(), true), u"abc");
  // Disposal: one kind before the page, the base export on another, then
  // the page; deletes after it.
  CSharp_UnderlineAnnotation_DisposeChildren(listedUnder.get());
  CSharp_TextMarkupAnnotation_DisposeChildren(listedHigh.get());
  ASSERT_TRUE(host::NoPending());
  // Disposing the page's children ends the objects that are still in use, under and high, as well
  // as those disposed before.
  CSharp_Page_DisposeChildren(page.get());
  const std::string gone = "Object is no longer valid (perhaps a parent object was already destroyed)";
  // The text is not wanted here; the call is made for the exception it leaves.
  Marked(under.get(), false);
  host::ExpectPending(Kind::Application, gone);
  CSharp_HighlightAnnotation_GenerateAppearance(high.get());
  host::ExpectPending(Kind::Application, gone);
  // release gives up ownership, since the export does the deleting and the smart pointer must not
  // do it again.
  CSharp_delete_UnderlineAnnotation(under.release());
  CSharp_delete_TextMarkupAnnotation(listedHigh.release());
  // Disposing once more after the page has done so must be harmless; the last check finds no
  // exception pending.
  CSharp_HighlightAnnotation_DisposeChildren(high.get());
  CSharp_delete_HighlightAnnotation(high.release());
  CSharp_delete_UnderlineAnnotation(listedUnder.release());
  page.reset();
  ASSERT_TRUE(host::NoPending());
}

}  // namespace
