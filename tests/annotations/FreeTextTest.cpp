// Free-text annotations through the exports: "DA" and the style it gives,
// wrapping that writes nothing, the layout of the Contents (with Courier,
// whose every glyph is 600 units wide), feature levels, and the appearance
// installed, saved, drawn by pdftoppm, read by pdftotext and pdffonts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <iterator>
#include <sstream>

#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Text.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CForm;
using kestrel::CFreeTextAnnotation;
using kestrel::CText;
using kestrel::CTextRun;

// Puts the extra entries in unchanged before the closing brackets, so they must be complete key
// and value pairs in PDF syntax. A string value such as "/DA (0 g /Helv 12 Tf)" brings its own
// parentheses.
std::string FreeText(const std::string& rect, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /FreeText /Rect " + rect + " " + extra + " >>";
}

// Wraps an annotation that is already on the page. Its style is then read from the appearance or
// from "DA", unlike that of NewFreeText, whose text color starts as black.
std::unique_ptr<CFreeTextAnnotation> FreeTextAt(CPage* page, int index) {
  CSharp_Page_GetAnnotation(page, index);
  return Take<CFreeTextAnnotation>(FactoryClass::FreeTextAnnotation);
}

// The rectangle is taken by value so that callers can pass a temporary and the export still gets
// an address that is valid for the whole call.
std::unique_ptr<CFreeTextAnnotation> NewFreeText(CPage* page, CRect rect, const std::u16string& appearance) {
  CSharp_new_FreeTextAnnotation__SWIG_0(page, &rect, host::Bstr(appearance));
  return Take<CFreeTextAnnotation>(FactoryClass::FreeTextAnnotation);
}

// Collects the color that the export called just before has handed over, so it must directly
// follow a color getter. The result {-1} stands for no color and equals none of the expected ones.
std::vector<double> ColorValues(FactoryClass cls = FactoryClass::Color) {
  std::unique_ptr<CColor> color = Take<CColor>(cls);
  return color != nullptr ? color->GetValue() : std::vector<double>{-1};
}

// Gives the form to the caller, or null when none was made. The form reflects the settings at this
// moment, so font, width, contents and opacity have to be set before the call.
std::unique_ptr<CForm> Generated(CFreeTextAnnotation* annot) {
  CSharp_FreeTextAnnotation_GenerateAppearance(annot);
  return Take<CForm>(FactoryClass::Form);
}

// A run of the appearance's text: its text and where it starts.
struct Placed {
  std::u16string text;
  double h, v;
  // Positions are compared with a tolerance, since they have passed through the content's limited
  // number precision. Comparing whole vectors of runs uses this operator too.
  bool operator==(const Placed& o) const {
    return text == o.text && std::fabs(h - o.h) < 1e-3 && std::fabs(v - o.v) < 1e-3;
  }
};
// GoogleTest prints a value through this operator, so a failed layout shows texts and positions
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "(\"" << kestrel::framework::ToNarrowString(p.text) << "\" " << p.h << " " << p.v << ")";
}

// Generates the appearance and reads the text back from its content, so the tests see what was
// really laid out. An empty result means no form or no text, and differs from the runs any case
// expects.
std::vector<Placed> Layout(CFreeTextAnnotation* annot) {
  std::vector<Placed> placed;
  std::unique_ptr<CForm> form = Generated(annot);
  if (form == nullptr) return placed;
  CSharp_Form_Content_get(form.get());
  std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
  const int n = CSharp_Content_NumElements_get(content.get());
  // The text is the last element, since the box and its border are painted before it and would
  // otherwise cover it.
  std::unique_ptr<CElement> element = ElementAt(content.get(), n - 1);
  // This points into the element, which therefore has to stay alive until the runs have been read.
  const auto* text = dynamic_cast<CText*>(element.get());
  if (text == nullptr) return placed;
  for (int i = 0; i < text->GetNumberOfRuns(); ++i) {
    // The run comes back as a raw pointer that the caller owns, so it is put into a smart pointer
    // at once.
    const std::unique_ptr<CTextRun> run(text->GetRun(i));
    // H and V are the translation of the run's matrix, that is, where its first glyph starts.
    const kestrel::CMatrix m = run->GetMatrix();
    placed.push_back({run->GetText(), m.H, m.V});
  }
  return placed;
}

// The decoded normal appearance of a saved annotation.
std::string AppearanceText(QPDFAnnotationObjectHelper& annot) {
  QPDFObjectHandle n = annot.getObjectHandle().getKey("/AP").getKey("/N");
  // Without a stream under "N" a marker comes back, in which HasOp finds nothing and which the
  // failure messages print.
  if (!n.isStream()) return "<none>";
  std::shared_ptr<Buffer> data = n.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Whether a line of the stream is the operator with these operands.
bool HasOp(const std::string& stream, const std::string& op, const std::vector<double>& operands) {
  std::istringstream lines(stream);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(tokens), std::istream_iterator<std::string>()};
    // Brackets are not blanked here, so this suits operators with plain numeric operands. For "[2
    // 1] 0 d" the word "[2" would reach std::stod, which throws on it.
    if (words.empty() || words.back() != op || words.size() != operands.size() + 1) continue;
    bool same = true;
    for (std::size_t i = 0; i < operands.size() && same; ++i) same = std::fabs(std::stod(words[i]) - operands[i]) < 1e-3;
    if (same) return true;
  }
  return false;
}

class FreeTextTest : public AnnotationTest {
 protected:
  // Writes a file with one page of 300 by 300 and no annotations, and returns its path. The
  // catalog text lets a test add entries such as an "AcroForm" with fonts.
  std::string Blank(const std::string& name, const std::string& catalog = "") {
    const std::string file = dir.File(name);
    MakeFile(file, {{}}, catalog, "[0 0 300 300]");
    return file;
  }
};

TEST_F(FreeTextTest, DefaultAppearanceGivesFontFaceAndSizeAndIsStoredAsGiven) {
  struct Case {
    std::u16string da;
    std::u16string face;
    double size;
  };
  // Arial MT at 12 is what a string gives that cannot be used. The fallback has the same size as
  // several of the strings, so the rows with 9.5 and 7 are the ones that prove the size is read.
  const Case cases[] = {
      {u"0 g /Helv 12 Tf", u"Helv", 12},
      {u"/Helv 12 Tf 0 g", u"Arial MT", 12},  // no operand before the name
      {u"1 0 0 rg /F1 9.5 Tf", u"F1", 9.5},
      {u"0 g\n/Cour\t7 Tf", u"Cour", 7},  // any white space separates
      {u"0 g /Helv", u"Arial MT", 12},
      {u"", u"Arial MT", 12},
      {u"1 0 12 Tf /F1", u"Arial MT", 12},  // the name after the size operand
      {u"0 g /Helv x Tf", u"Arial MT", 12},
  };
  const std::string file = Blank("da.pdf");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  for (const Case& c : cases) {
    const std::string label = kestrel::framework::ToNarrowString(c.da);
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(10, 10, 110, 60), c.da);
    ASSERT_NE(annot, nullptr) << label;
    EXPECT_EQ(Text(CSharp_FreeTextAnnotation_FontFace_get(annot.get())), c.face) << label;
    EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(annot.get()), c.size) << label;
    // The string is kept as given even when no font could be read from it.
    EXPECT_EQ(Text(CSharp_FreeTextAnnotation_DefaultAppearance_get(annot.get())), c.da) << label;
    CSharp_FreeTextAnnotation_Color_get(annot.get());
    // A new annotation starts with a yellow box, whatever color operator the string holds.
    EXPECT_EQ(ColorValues(), (std::vector<double>{1, 1, 0})) << label;
  }
  ASSERT_TRUE(host::NoPending());

  // A new annotation: black RGB text whatever "DA" says, "Q" read as 0
  // until set; "DA" set later leaves face and size.
  std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(10, 10, 110, 60), u"0 g /Helv 12 Tf");
  CSharp_FreeTextAnnotation_TextColor_get(annot.get());
  EXPECT_EQ(ColorValues(), (std::vector<double>{0, 0, 0}));
  std::unique_ptr<CFreeTextAnnotation> red = NewFreeText(page.get(), CRect(10, 10, 110, 60), u"1 0 0 rg /F1 9.5 Tf");
  CSharp_FreeTextAnnotation_TextColor_get(red.get());
  EXPECT_EQ(ColorValues(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(CSharp_FreeTextAnnotation_Quadding_get(annot.get()), 0);
  // The setter takes a value outside the three alignments and gives it back unchanged. What the
  // layout makes of a 7 is checked with the other alignments.
  CSharp_FreeTextAnnotation_Quadding_set(annot.get(), 7);
  EXPECT_EQ(CSharp_FreeTextAnnotation_Quadding_get(annot.get()), 7);
  CSharp_FreeTextAnnotation_DefaultAppearance_set(annot.get(), host::Bstr(u"0 g /Cour 20 Tf"));
  EXPECT_EQ(Text(CSharp_FreeTextAnnotation_DefaultAppearance_get(annot.get())), u"0 g /Cour 20 Tf");
  // Face and size were taken from the string when the object was made and are its own settings
  // from then on. The new string names Cour at 20, yet Helv at 12 remains.
  EXPECT_EQ(Text(CSharp_FreeTextAnnotation_FontFace_get(annot.get())), u"Helv");
  EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(annot.get()), 12.0);
  // The base's interior color is "C" here.
  CColor green(0.0, 1.0, 0.0);
  CSharp_Annotation_InteriorColor_set(CSharp_FreeTextAnnotationUpcast(annot.get()), &green);
  CSharp_FreeTextAnnotation_Color_get(annot.get());
  EXPECT_EQ(ColorValues(), (std::vector<double>{0, 1, 0}));
  ASSERT_TRUE(host::NoPending());

  // Null arguments, each with its own message.
  CRect rect(0, 0, 10, 10);
  CSharp_new_FreeTextAnnotation__SWIG_0(nullptr, &rect, host::Bstr(u""));
  host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
  CSharp_new_FreeTextAnnotation__SWIG_0(page.get(), nullptr, host::Bstr(u""));
  host::ExpectPending(Kind::ArgumentNull, "CRect const & type is null");
  CSharp_new_FreeTextAnnotation__SWIG_1(page.get(), &rect, nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_FreeTextAnnotation_GenerateAppearance(nullptr);
  // This message says "const *" and the next one does not. The texts are compared as they stand,
  // so the two must not be unified.
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFreeTextAnnotation const *");
  CSharp_FreeTextAnnotation_FontSize_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFreeTextAnnotation *");
  CSharp_FreeTextAnnotation_TextColor_set(annot.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColor");
  CSharp_FreeTextAnnotation_FontFace_set(annot.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

TEST_F(FreeTextTest, WrappingTakesTheStyleFromDAAndTheAppearanceAndWritesNothing) {
  const std::string file = dir.File("wrap.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    // Red is set for the filled rectangle and blue after it, inside the text object. A reader that
    // took the first color of the stream would report red for the text.
    QPDFObjectHandle ap = QPDFObjectHandle::newStream(
        &pdf, "1 0 0 rg 0 0 100 50 re f BT /F1 10 Tf 0 0 1 rg 5 5 Td (Hi) Tj ET");
    // The font resource is called F1 but its base font is Courier, which makes it visible which of
    // the two names is reported as the face.
    ap.replaceDict(QPDFObjectHandle::parse(
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << /Font << /F1 << /Type /Font "
        "/Subtype /Type1 /BaseFont /Courier >> >> >> >>"));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(pdf.makeIndirectObject(
        QPDFObjectHandle::parse(FreeText("[10 10 110 60]", "/C [1 0 0] /DA (0 0 1 rg /Helv 9.5 Tf)"))));
    QPDFObjectHandle withAp = QPDFObjectHandle::parse(FreeText("[10 70 110 120]", "/DA (0 g /Helv 12 Tf)"));
    // The parsed text cannot refer to the stream object, so "AP" is first added as an empty
    // dictionary and the stream is put into it afterwards. The handle from getKey shares the
    // stored dictionary, so the change lands in the annotation.
    withAp.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
    withAp.getKey("/AP").replaceKey("/N", ap);
    annots.appendItem(pdf.makeIndirectObject(withAp));
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CFreeTextAnnotation> plain = FreeTextAt(page.get(), 0), drawn = FreeTextAt(page.get(), 1);
  ASSERT_TRUE(plain && drawn);
  EXPECT_EQ(Text(CSharp_FreeTextAnnotation_FontFace_get(plain.get())), u"Helv");
  EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(plain.get()), 9.5);
  CSharp_FreeTextAnnotation_TextColor_get(plain.get());
  // When an existing annotation is wrapped, the color operator in "DA" does count: "0 0 1 rg"
  // gives blue.
  EXPECT_EQ(ColorValues(), (std::vector<double>{0, 0, 1}));
  // The appearance's text wins over "DA".
  EXPECT_EQ(Text(CSharp_FreeTextAnnotation_FontFace_get(drawn.get())), u"Courier");
  // The stream selects its font at 10 while "DA" says 12, so this value can come from the
  // appearance alone.
  EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(drawn.get()), 10.0);
  CSharp_FreeTextAnnotation_TextColor_get(drawn.get());
  EXPECT_EQ(ColorValues(), (std::vector<double>{0, 0, 1}));
  // Two objects over one annotation keep their own settings.
  std::unique_ptr<CFreeTextAnnotation> again = FreeTextAt(page.get(), 0);
  CSharp_FreeTextAnnotation_FontSize_set(again.get(), 30);
  // Size is held by the object and not by the dictionary; otherwise the 30 set through the second
  // object would show up here.
  EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(plain.get()), 9.5);
  CSharp_Page_RenderWarnings_get(page.get());
  ASSERT_TRUE(host::NoPending());
  // Wrapping, reading and even setting the font size must not mark the document as changed, since
  // opening a file to look at it would otherwise ask for a save.
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc.get()), 0u);
  CSharp_FreeTextAnnotation_Color_get(plain.get());
  EXPECT_EQ(ColorValues(), (std::vector<double>{1, 0, 0}));
  EXPECT_FALSE(ReadBack(file, 0).annots.at(1).getObjectHandle().hasKey("/C"));
  // The destructor is the last chance to write settings back, so the document is asked once more
  // after it has run.
  drawn.reset();
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc.get()), 0u);
}

TEST_F(FreeTextTest, ContentsAreLaidOutInLinesThatFitTheBox) {
  struct Case {
    const char* name;
    CRect rect;
    std::u16string contents;
    // Passed to the setter when not negative: 0 is left, 1 centred, 2 right, and 7 shows that an
    // unknown value falls back to left.
    int quadding;  // -1: no "Q"
    // Set after the annotation is made, so it replaces the 10 from the appearance string. The size
    // also fixes the advances, at 0.6 of it per glyph.
    double size;
    // One run per word, with the blank that follows it. A word at the end of the text or before a
    // line break gets a blank as well, which counts in the width when a line is aligned.
    std::vector<Placed> runs;
  };
  // The first baseline lies 0.85 of the size below the top: 100 - 8.5 = 91.5 at size 10, and 100 -
  // 9.35 = 90.65 at size 11. Lines are 1.2 sizes apart, so the second is at 79.5.
  const CRect box(0, 0, 200, 100);
  // A glyph is 6 wide at size 10. "aa bb" with its added blank takes 36, which breaks in a box of
  // 36 and stays in one of 36.5, so a line must be narrower than the box. At size 11 "ab " is 19.8
  // wide and the next word starts at 19. "ab " centred starts at (200 - 18) / 2 = 91, aligned
  // right at 200 - 18 = 182.
  const Case cases[] = {
      {"two lines", box, u"ab cd\nef", -1, 10, {{u"ab ", 0, 91.5}, {u"cd ", 18, 91.5}, {u"ef ", 0, 79.5}}},
      {"CR LF gives an empty line", box, u"a\r\nb", -1, 10, {{u"a ", 0, 91.5}, {u"b ", 0, 67.5}}},
      {"advances truncated", box, u"ab cd", -1, 11, {{u"ab ", 0, 90.65}, {u"cd ", 19, 90.65}}},
      {"a line as wide as the box breaks", CRect(0, 0, 36, 100), u"aa bb", -1, 10,
       {{u"aa ", 0, 91.5}, {u"bb ", 0, 79.5}}},
      {"a line narrower stays", CRect(0, 0, 36.5, 100), u"aa bb", -1, 10, {{u"aa ", 0, 91.5}, {u"bb ", 18, 91.5}}},
      {"three blanks, trailing ones dropped", box, u" a   b   ", -1, 10,
       {{u" ", 0, 91.5}, {u"a ", 6, 91.5}, {u" ", 18, 91.5}, {u" ", 24, 91.5}, {u"b ", 30, 91.5}}},
      {"a wide word is cut", CRect(0, 0, 20, 100), u"abcdefg", -1, 10,
       {{u"abc", 0, 91.5}, {u"def", 0, 79.5}, {u"g ", 0, 67.5}}},
      {"one character a line", CRect(0, 0, 5, 100), u"abc", -1, 10,
       {{u"a", 0, 91.5}, {u"b", 0, 79.5}, {u"c", 0, 67.5}}},
      {"left", box, u"ab", 0, 10, {{u"ab ", 0, 91.5}}},
      {"centred", box, u"ab", 1, 10, {{u"ab ", 91, 91.5}}},
      {"right", box, u"ab", 2, 10, {{u"ab ", 182, 91.5}}},
      {"unknown quadding aligns left", CRect(50, 50, 250, 150), u"ab", 7, 10, {{u"ab ", 50, 141.5}}},
      {"centred in a moved box", CRect(50, 50, 250, 150), u"ab", 1, 10, {{u"ab ", 141, 141.5}}},
  };
  const std::string file = Blank("layout.pdf");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  for (const Case& c : cases) {
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), c.rect, u"0 g /Cour 10 Tf");
    ASSERT_NE(annot, nullptr) << c.name;
    CSharp_FreeTextAnnotation_FontSize_set(annot.get(), c.size);
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(annot.get()), host::Bstr(c.contents));
    // With -1 the key is never set, which must lay out the same way as an explicit 0.
    if (c.quadding >= 0) CSharp_FreeTextAnnotation_Quadding_set(annot.get(), c.quadding);
    EXPECT_EQ(Layout(annot.get()), c.runs) << c.name;
    ASSERT_TRUE(host::NoPending()) << c.name;
  }
  // A character beyond the basic plane is never split, however narrow the
  // box, and characters Courier lacks come from a face that has them.
  for (const std::u16string& middle : {std::u16string(u"\U0001D5A0"), std::u16string(u"中")}) {
    // At a width of 5 not even one glyph of 6 fits, which forces a cut after each character and so
    // tests the smallest piece possible.
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(0, 0, 5, 100), u"0 g /Cour 10 Tf");
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(annot.get()), host::Bstr(u"a" + middle + u"b"));
    // The character beyond the basic plane is two UTF-16 units and must come back as one run. The
    // baselines stay 12 apart although the middle line uses another face.
    EXPECT_EQ(Layout(annot.get()), (std::vector<Placed>{{u"a", 0, 91.5}, {middle, 0, 79.5}, {u"b", 0, 67.5}}));
  }
}

// Contents come from files: a word of tens of thousands of characters, or
// a hundred thousand characters of text, is laid out in time about linear
// in its length (a quadratic cut took minutes), in the pieces of a short one.
TEST_F(FreeTextTest, HugeContentsAreLaidOutInTimeAboutLinearInTheirLength) {
  // A few seconds in the plain build; the sanitizer build runs about sixteen
  // times slower, and more on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
  constexpr double kLimitSeconds = 180;
#else
  constexpr double kLimitSeconds = 60;
#endif
  const std::string file = Blank("huge.pdf");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  struct Case {
    const char* name;
    double width;
    std::u16string contents;
    // Zero marks the case made of ordinary words, which is checked by its number of runs instead.
    std::size_t piece;  // the characters of each full line
  };
  // A line must stay narrower than the box. In 200 points 33 glyphs take 198 and fit; in 30000
  // points 5000 glyphs would take exactly the whole width, so 4999 is the most.
  const Case cases[] = {
      {"a huge word in a narrow box", 200, std::u16string(50000, u'a'), 33},
      {"a huge word in a wide box", 30000, std::u16string(50000, u'a'), 4999},
      {"a hundred thousand characters of words", 200, [] {
         std::u16string text;
         for (int i = 0; i < 20000; ++i) text += u"abcd ";
         return text;
       }(), 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(0, 0, c.width, 100), u"0 g /Cour 10 Tf");
    ASSERT_NE(annot, nullptr);
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(annot.get()), host::Bstr(c.contents));
    const auto start = std::chrono::steady_clock::now();
    // The time measured covers generating the form and reading its runs back, so a slow step in
    // either one counts against the limit.
    const std::vector<Placed> runs = Layout(annot.get());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << c.name << ": " << seconds << " s, " << runs.size() << " runs\n";
    EXPECT_LT(seconds, kLimitSeconds) << c.name;
    ASSERT_TRUE(host::NoPending()) << c.name;
    std::u16string joined;
    for (const Placed& run : runs) joined += run.text;
    if (c.piece == 0) {
      EXPECT_EQ(runs.size(), 20000u) << c.name;
      // These contents already end in a blank, so none is added, and the 20000 runs join to
      // exactly the text given.
      EXPECT_EQ(joined, c.contents) << c.name;
      continue;
    }
    // A cut word must lose and repeat nothing. The one difference is the blank added after its
    // last piece.
    EXPECT_EQ(joined, c.contents + u" ") << c.name;
    // The last run holds the remainder and is left out: 50000 characters in pieces of 33 leave 5
    // and the blank. Writing i + 1 on the left keeps the unsigned size from wrapping when there
    // are no runs, and ASSERT stops at the first wrong piece instead of reporting thousands.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) ASSERT_EQ(runs[i].text.size(), c.piece) << c.name << " " << i;
  }
}

TEST_F(FreeTextTest, FontsComeFromTheSystemOrTheFormsResources) {
  const std::string file =
      Blank("fonts.pdf", "<< /AcroForm << /DR << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
                         ">> >> >> >>");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  // Sets the face after construction, so the Helv of the appearance string supplies the size of 10
  // but not the font. The start of "b " then shows which font's widths were used, cut to a whole
  // number.
  const auto layout = [&](const std::u16string& face) {
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(0, 0, 200, 100), u"0 g /Helv 10 Tf");
    CSharp_FreeTextAnnotation_FontFace_set(annot.get(), host::Bstr(face));
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(annot.get()), host::Bstr(u"a b"));
    return Layout(annot.get());
  };
  // The resource F1 is Courier: "a " is 12 wide at size 10.
  EXPECT_EQ(layout(u"F1"), (std::vector<Placed>{{u"a ", 0, 91.5}, {u"b ", 12, 91.5}}));
  // The default face is metric-compatible with Liberation Sans: 5.56 + 2.78.
  EXPECT_EQ(layout(u"Arial MT"), (std::vector<Placed>{{u"a ", 0, 91.5}, {u"b ", 8, 91.5}}));
  ASSERT_TRUE(host::NoPending());

  for (const auto& [face, message] : {std::pair<std::u16string, std::string>{u"", "A font name must be specified"},
                                      {u"NoSuchFontAnywhere", "The specified font could not be found."}}) {
    // An empty or unknown face is an error and is not replaced by the default face, even though an
    // empty appearance string had given that default.
    std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(0, 0, 200, 100), u"");
    CSharp_FreeTextAnnotation_FontFace_set(annot.get(), host::Bstr(face));
    CSharp_FreeTextAnnotation_GenerateAppearance(annot.get());
    host::ExpectPending(Kind::Application, message);
    // A failed generation must hand no form to the host, or a half-made one could be installed.
    EXPECT_TRUE(host::Proxies().empty());
  }
}

TEST_F(FreeTextTest, FeatureLevelsFollowTheKeysAndLoweringRemovesThem) {
  // The eight keys besides "Q" ask for more than 1.4. Two annotations carry the whole set: one is
  // lowered and the other keeps it for comparison.
  const std::string all = "/Q 1 /DS (x) /RC (y) /LE /None /BS << /W 1 >> /RD [0 0 0 0] /BE << >> /IT /FreeText /CL [0 0 1 1]";
  const std::string file = dir.File("levels.pdf");
  MakeFile(file, {{FreeText("[0 0 10 10]", "/Q 1"), FreeText("[0 0 10 10]", "/DS (x)"),
                   FreeText("[0 0 10 10]", "/CL [0 0 1 1]"), FreeText("[0 0 10 10]", "/Q 0 /OC << >>"),
                   FreeText("[0 0 10 10]"), FreeText("[0 0 10 10]", all), FreeText("[0 0 10 10]", all)}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  // The levels belong to the first five annotations in order: "Q" 1.4, "DS" 1.5, "CL" 1.6, "OC"
  // 1.5 over the 1.4 of "Q", and 1.3 with no such key.
  const double levels[] = {1.4, 1.5, 1.6, 1.5, 1.3};
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(page.get(), i);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(annot.get()), levels[i]) << i;
  }
  std::unique_ptr<CAnnotation> lowered = Annot(page.get(), 5), refused = Annot(page.get(), 6);
  CSharp_Annotation_AnnotationFeatureLevel_set(lowered.get(), 1.4);
  // 1.29 lies just under the bound of 1.3, so a check that rounded to one decimal would let it
  // through.
  CSharp_Annotation_AnnotationFeatureLevel_set(refused.get(), 1.29);
  host::ExpectPending(Kind::Application,
                      "Specialized annotations (e.g., circle, square, line, etc.) cannot be set to a version below 1.3");
  Save(doc.get(), 1, file);
  ASSERT_TRUE(host::NoPending());
  Read read = ReadBack(file, 0);
  std::set<std::string> keys = read.annots.at(5).getObjectHandle().getKeys();
  // "LE" is removed here at 1.4, although a line annotation keeps its own "LE" at that level: the
  // bound depends on the kind of annotation.
  for (const char* key : {"/LE", "/BS", "/RD", "/BE", "/IT", "/CL", "/DS", "/RC"}) EXPECT_EQ(keys.count(key), 0u) << key;
  EXPECT_EQ(keys.count("/Q"), 1u);
  // Counting against the lowered annotation cancels out the entries they share. The refused one
  // must still have the eight keys the other lost.
  EXPECT_EQ(read.annots.at(6).getObjectHandle().getKeys().size(), keys.size() + 8);
}

TEST_F(FreeTextTest, BorderWidthSetsTheInsetOfBoxAndBlackBorder) {
  const std::string file = Blank("border.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    // The annotations are added in this order, so widths 0, 1 and 2 are found at the indexes 0, 1
    // and 2 after the save.
    for (double width : {0.0, 1.0, 2.0}) {
      std::unique_ptr<CFreeTextAnnotation> annot = NewFreeText(page.get(), CRect(0, 0, 200, 100), u"0 g /Cour 10 Tf");
      CColor red(1.0, 0.0, 0.0);
      CSharp_FreeTextAnnotation_Color_set(annot.get(), &red);
      // Width 1 is left unset on purpose of the check: the expected inset of 1 then also proves
      // that the default width is 1.
      if (width != 1.0) CSharp_FreeTextAnnotation_Width_set(annot.get(), width);
      std::unique_ptr<CForm> form = Generated(annot.get());
      ASSERT_NE(form, nullptr);
      CSharp_Annotation_NormalAppearance_set(CSharp_FreeTextAnnotationUpcast(annot.get()), form.get());
    }
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  const std::string none = AppearanceText(read.annots.at(0)), one = AppearanceText(read.annots.at(1)),
                    two = AppearanceText(read.annots.at(2));
  // The box is inset by the full border width, so without a border it fills the Rect.
  EXPECT_TRUE(HasOp(none, "re", {0, 0, 200, 100})) << none;
  EXPECT_EQ(none.find(" S"), std::string::npos) << none;
  EXPECT_TRUE(HasOp(one, "re", {1, 1, 198, 98})) << one;
  EXPECT_TRUE(HasOp(two, "re", {2, 2, 196, 96})) << two;
  // The border's path is inset by w/2 + 0.5 and the box by w: for width 2 these are 1.5 and 2,
  // hence 197 by 97 for the path and 196 by 96 for the box.
  EXPECT_TRUE(HasOp(two, "re", {1.5, 1.5, 197, 97})) << two;
  EXPECT_TRUE(HasOp(two, "w", {2})) << two;
  // The annotation's color fills the box; the border stays black whatever that color is.
  EXPECT_TRUE(HasOp(two, "RG", {0, 0, 0})) << two;
  EXPECT_TRUE(HasOp(two, "rg", {1, 0, 0})) << two;
}

TEST_F(FreeTextTest, InstalledAppearancesDrawTheBoxAndTheTextWhichExtractorsRead) {
  const std::string file = Blank("drawn.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CFreeTextAnnotation> first = NewFreeText(page.get(), CRect(20, 180, 280, 280), u"0 g /Helv 12 Tf");
    std::unique_ptr<CFreeTextAnnotation> second = NewFreeText(page.get(), CRect(20, 20, 280, 120), u"0 g /Cour 20 Tf");
    ASSERT_TRUE(first && second);
    CSharp_FreeTextAnnotation_FontFace_set(first.get(), host::Bstr(u"Arial MT"));
    CColor green(0.0, 1.0, 0.0), red(1.0, 0.0, 0.0);
    CSharp_FreeTextAnnotation_Color_set(first.get(), &green);
    CSharp_FreeTextAnnotation_Width_set(first.get(), 2);
    // Latin, Greek, Cyrillic and Chinese in one text, so that characters missing from the chosen
    // face have to come from others and still be extracted as the right text.
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(first.get()),
                                   host::Bstr(u"Hello world\nΚαλημέρα κόσμε\nПривет мир 中文"));
    CSharp_FreeTextAnnotation_Color_set(second.get(), &red);
    CSharp_FreeTextAnnotation_Width_set(second.get(), 0);
    CSharp_FreeTextAnnotation_Quadding_set(second.get(), 2);
    CSharp_Annotation_Opacity_set(CSharp_FreeTextAnnotationUpcast(second.get()), 0.5);
    CSharp_Annotation_Contents_set(CSharp_FreeTextAnnotationUpcast(second.get()), host::Bstr(u"Right side"));
    // The forms are generated once both annotations are fully set up, since later changes would
    // not reach a form already made.
    for (CFreeTextAnnotation* annot : {first.get(), second.get()}) {
      std::unique_ptr<CForm> form = Generated(annot);
      ASSERT_NE(form, nullptr);
      CSharp_Annotation_NormalAppearance_set(CSharp_FreeTextAnnotationUpcast(annot), form.get());
    }
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  {
    // The update reopens with the annotations and their appearances.
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CFreeTextAnnotation> first = FreeTextAt(page.get(), 0);
    ASSERT_NE(first, nullptr);
    // Setting the face to Arial MT did not rewrite the string, which still names Helv.
    EXPECT_EQ(Text(CSharp_FreeTextAnnotation_DefaultAppearance_get(first.get())), u"0 g /Helv 12 Tf");
    EXPECT_EQ(CSharp_FreeTextAnnotation_FontSize_get(first.get()), 12.0);
    // The face read back from the appearance names the font again.
    EXPECT_EQ(Text(CSharp_FreeTextAnnotation_FontFace_get(first.get())), u"LiberationSans");
    // The name read back from the appearance has to be usable as a face, so that a reopened
    // annotation can be generated again without setting a font first.
    std::unique_ptr<CForm> again = Generated(first.get());
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(page.get()), 2);
  }
  Read read = ReadBack(file, 0);
  QPDFObjectHandle states =
      read.annots.at(1).getObjectHandle().getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/ExtGState");
  ASSERT_TRUE(states.isDictionary());
  // The state's resource name is not assumed; the first entry is taken. The temporary set of keys
  // lives until the end of this statement, long enough for the pointer into it.
  QPDFObjectHandle state = states.getKey(states.getKeys().begin()->c_str());
  // Both the stroking "CA" and the filling "ca" must carry the opacity. 0.5 is exact in binary, so
  // it can be compared without a tolerance.
  EXPECT_EQ(state.getKey("/CA").getNumericValue(), 0.5);
  EXPECT_EQ(state.getKey("/ca").getNumericValue(), 0.5);
  EXPECT_TRUE(state.getKey("/AIS").isBool() && !state.getKey("/AIS").getBoolValue());

  // Extraction runs on the saved file, so it tests the mapping from glyphs back to Unicode and not
  // just the drawing.
  const std::string text = contenttest::Text(file, 0, 0, dir.File("drawn.txt"));
  for (const char* line : {"Hello world", "Καλημέρα κόσμε", "Привет мир 中文", "Right side"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  }
  const std::string fonts = dir.File("fonts.txt");
  ASSERT_EQ(std::system(("pdffonts '" + file + "' > '" + fonts + "' 2>&1").c_str()), 0);
  std::istringstream lines(Slurp(fonts));
  std::string row;
  int listed = 0;
  for (int n = 0; std::getline(lines, row); ++n) {
    if (n < 2) continue;  // the header
    ++listed;
    // At least one of the yes/no columns of pdffonts has to say yes for the font in this row.
    EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  }
  EXPECT_GE(listed, 2);

  const Raster raster = Render144(file, 0, dir.File("drawn"));
  ASSERT_GT(raster.width, 0);
  EXPECT_TRUE(raster.At(270, 190).Green()) << raster.At(270, 190);
  // The border's path runs at 20 + 1.5 = 21.5 and is 2 wide, so this probe sits in the middle of
  // the line. The bound of 80 leaves room for smoothing at the edges.
  const Color border = raster.At(21.5, 230);
  EXPECT_TRUE(border.r < 80 && border.g < 80 && border.b < 80) << border;
  // Counts dark samples half a point apart in a rectangle given in page coordinates. Tests ask for
  // more than 20 or for none, so they don't depend on exact glyph shapes.
  const auto ink = [&](double x0, double x1, double y0, double y1) {
    int dark = 0;
    for (double x = x0; x < x1; x += 0.5)
      for (double y = y0; y < y1; y += 0.5) {
        // Pure pink is about 255, 128, 128 and fails the bound of 100. Black at half opacity over
        // it is about 128, 64, 64 and passes. The green box fails by its green part.
        const Color c = raster.At(x, y);
        // Black text, also at half opacity over the pink box.
        dark += c.r < 170 && c.g < 100 && c.b < 100;
      }
    return dark;
  };
  EXPECT_GT(ink(24, 90, 268, 276), 20);  // "Hello world" from the left
  // Covers the height of the three lines, whose baselines are near 269.8, 255.4 and 241, and stops
  // short of the border on the right.
  EXPECT_EQ(ink(200, 276, 240, 276), 0);
  const Color pink = raster.At(30, 30);  // red at half opacity over white
  EXPECT_TRUE(pink.r > 200 && pink.g > 90 && pink.g < 170 && pink.b > 90 && pink.b < 170) << pink;
  // Ten characters and the added blank at size 20 take 11 * 12 = 132, so the line starts at 280 -
  // 132 = 148. Nothing may be drawn left of 140, and the glyphs end at 268, where the blank
  // begins.
  EXPECT_EQ(ink(22, 140, 100, 118), 0);  // "Right side" ends at the right
  EXPECT_GT(ink(150, 268, 100, 118), 20);
}

}  // namespace
