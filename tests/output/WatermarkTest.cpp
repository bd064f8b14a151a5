/*
 * Drives the exported CSharp_ functions for watermarks and for flattening optional content, then
 * judges the PDFs they produce. An exported constructor or getter hands its object to the host
 * side, where host::Expect picks it up as the class asked for; an error stays pending there until
 * a test takes it. Most tests follow one path: build a small PDF from object text, open it, make
 * the call, check for pending errors, save, then inspect the saved file. That inspection uses
 * pdftoppm, pdftotext, pdffonts and the qpdf program and library, so the engine is not checked
 * with its own reader. Files live in the fixture's temporary directory, and the flattening tests
 * reuse the watermark fixture's helpers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sstream>
#include <string>

#include "engine/testing/KestrelTestHooks.h"
#include "model/color/ColorExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/fonts/DocumentFontsExports.h"
#include "model/fonts/FontExports.h"
#include "model/fonts/SysFontExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "model/output/WatermarkExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CColor;
using kestrel::CDocument;
using kestrel::CFont;
using kestrel::COptionalContentContext;
using kestrel::COptionalContentGroup;
using kestrel::CPage;
using kestrel::CWatermarkParams;
using kestrel::CWatermarkTextParams;
using kestrel::PDPageRange;
using kestrel::interop::FactoryClass;

// Reads in binary, so PDF bytes pass through unchanged. A file that is empty or cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What an independent program prints, and whether it succeeded.
std::string Shell(const std::string& command, bool* ok = nullptr) {
  // Error output is merged into the result, so a failed check can print the tool's complaint.
  // Success means exit status 0 exactly; a pipe that could not be opened counts as -1, and so as
  // failure.
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  if (ok != nullptr) *ok = status == 0;
  return out;
}

// The grey level pdftoppm draws at a point of a page (72 dpi, from the
// top left), 0 to 255.
int GrayAt(const std::string& pdf, int page, int x, int y) {
  // The page number goes into the output name and -singlefile stops pdftoppm adding a suffix of
  // its own, so page 0 of a.pdf is read from a.pdf-0.pgm. Pages are counted from 0 here and from 1
  // by pdftoppm, hence the + 1.
  const std::string out = pdf + "-" + std::to_string(page);
  Shell("pdftoppm -gray -r 72 -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) +
      " -singlefile " + pdf + " " + out);
  std::ifstream in(out + ".pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // a pixel whose value happens to be a whitespace code.
  in.get();
  // One byte per pixel, rows from the top: point (x, y) is at y * width + x. On a 612-wide page,
  // (306, 396) is byte 242658.
  std::string data(static_cast<std::size_t>(width) * height, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  std::remove((out + ".pgm").c_str());
  // A missing or short file leaves the stream failed, so it ends here as well. The failure is
  // recorded at once because the returned -1 would satisfy a caller's EXPECT_LT.
  if (!in || x >= width || y >= height) {
    ADD_FAILURE() << "pdftoppm drew nothing at " << x << "," << y << " of page " << page << " of " << pdf;
    return -1;
  }
  return static_cast<unsigned char>(data[static_cast<std::size_t>(y) * width + x]);
}

// Wraps the exported calls so that each helper makes one call and collects the object it hands
// over. Tests of flattening derive from this class for the same helpers and directory.
class Watermark : public kestrel::test::LibraryTest {
 protected:
  // The path is widened byte by byte to UTF-16, which is right for ASCII paths. Save does the
  // same.
  static CDocument* Open(const std::string& path) {
    CSharp_new_Document__SWIG_1(host::Bstr(std::u16string(path.begin(), path.end())));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  static CPage* Page(CDocument* document, int index) {
    CSharp_new_Page__SWIG_0(document, index);
    return host::Expect<CPage>(FactoryClass::Page);
  }
  // The tests pass flags 0 when they write an update back over the file the document was opened
  // from, and keep the default 1 when they save to a new path. The ASSERT leaves this helper only,
  // so the calling test goes on after a failed save.
  static void Save(CDocument* document, const std::string& path, int flags = 1) {
    CSharp_Document_Save__SWIG_0(document, flags, host::Bstr(std::u16string(path.begin(), path.end())));
    ASSERT_TRUE(host::NoPending());
  }
  static CWatermarkParams* NewParams() {
    CSharp_new_WatermarkParams();
    return host::Expect<CWatermarkParams>(FactoryClass::WatermarkParams);
  }
  static CWatermarkTextParams* NewTextParams() {
    CSharp_new_WatermarkTextParams();
    return host::Expect<CWatermarkTextParams>(FactoryClass::WatermarkTextParams);
  }
  // The range shares storage with params: a value set through it shows in params->targetRange, and
  // the other way round. Other tests therefore write to params->targetRange directly.
  static PDPageRange* Range(CWatermarkParams* params) {
    CSharp_WatermarkParams_TargetRange_get(params);
    return host::Expect<PDPageRange>(FactoryClass::PageRange, 0);
  }
  // A file of `pages` letter pages; page i's content, when given.
  std::string Make(const std::string& name, const std::vector<std::string>& contents,
                   const std::string& mediaBox = "0 0 612 792", int rotate = 0) {
    // Objects are numbered by their place in this list, from 1: the catalog is 1, the page tree 2,
    // page i is 3 + 2i and its content 4 + 2i. Three pages give the kids 3, 5 and 7 with contents
    // 4, 6 and 8. Adding an object before the pages would shift every reference.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    for (std::size_t i = 0; i < contents.size(); ++i) {
      objects.push_back("<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(rotate) + " /MediaBox [" + mediaBox + "] /Resources << >> /Contents " +
                        std::to_string(4 + 2 * i) + " 0 R >>");
      // The length counts the content alone, not the newline before endstream. An empty string
      // gives a page with a zero-length stream, which renders white.
      objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                        "\nendstream");
    }
    const std::string path = dir.File(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. A name used twice overwrites the earlier file.
    std::ofstream(path, std::ios::binary) << testpdf::Assemble(objects);
    return path;
  }
  testpdf::TempDir dir;
};

TEST_F(Watermark, RecordsReadBackTheirDefaults) {
  CWatermarkParams* params = NewParams();
  // The default range runs from page 0 to the largest int, so it covers a document of whatever
  // length, and PageSpec -3 picks odd and even pages alike. The selectors -4 and -5 are exercised
  // in the alignment test.
  PDPageRange* range = Range(params);
  EXPECT_EQ(CSharp_PageRange_StartPage_get(range), 0);
  EXPECT_EQ(CSharp_PageRange_EndPage_get(range), 0x7FFFFFFF);
  EXPECT_EQ(CSharp_PageRange_PageSpec_get(range), -3);
  EXPECT_EQ(CSharp_PageRange_PagePaperSource_get(range), 0);
  struct Flag {
    unsigned int (*get)(CWatermarkParams*);
    unsigned int value;
  };
  // The getters share one signature, so a table of function pointers checks them all. Flags travel
  // as unsigned int, 0 or 1.
  for (const Flag& flag : {Flag{CSharp_WatermarkParams_FixedPrint_get, 0}, Flag{CSharp_WatermarkParams_ZOrderTop_get, 1},
                           Flag{CSharp_WatermarkParams_ShowOnScreen_get, 1},
                           Flag{CSharp_WatermarkParams_ShowOnPrint_get, 1},
                           Flag{CSharp_WatermarkParams_PercentageVals_get, 0}}) {
    EXPECT_EQ(flag.get(params), flag.value);
  }
  // Alignment 1 is the centre on both axes; 0 is left or top and 2 is right or bottom, as the
  // alignment cases show.
  EXPECT_EQ(CSharp_WatermarkParams_HorizAlign_get(params), 1);
  EXPECT_EQ(CSharp_WatermarkParams_VertAlign_get(params), 1);
  EXPECT_EQ(CSharp_WatermarkParams_HorizValue_get(params), 0.0f);
  EXPECT_EQ(CSharp_WatermarkParams_VertValue_get(params), 0.0f);
  EXPECT_EQ(CSharp_WatermarkParams_Rotation_get(params), 0.0f);
  EXPECT_EQ(CSharp_WatermarkParams_Scale_get(params), 0.5f);
  EXPECT_EQ(CSharp_WatermarkParams_Opacity_get(params), 1.0f);
  // The range object edits the record in place; setters store any value.
  CSharp_PageRange_EndPage_set(range, 1);
  // A flag is reduced to 0 or 1 when set: 7 goes in and 1 is what the record holds.
  CSharp_WatermarkParams_ShowOnPrint_set(params, 7);
  EXPECT_EQ(params->targetRange.EndPage, 1);
  EXPECT_EQ(params->showOnPrint, 1);

  CWatermarkTextParams* text = NewTextParams();
  EXPECT_EQ(host::TakeBstr(CSharp_WatermarkTextParams_Text_get(text)), u"");
  EXPECT_EQ(CSharp_WatermarkTextParams_TextAlign_get(text), 0);
  EXPECT_EQ(CSharp_WatermarkTextParams_FontSize_get(text), 24.0f);
  CSharp_WatermarkTextParams_Font_get(text);
  CFont* font = host::Expect<CFont>(FactoryClass::Font);
  EXPECT_EQ(host::TakeBstr(CSharp_Font_Name_get(font)), u"TypewriterMono");
  CSharp_WatermarkTextParams_Color_get(text);
  CColor* color = host::Expect<CColor>(FactoryClass::Color);
  // The getter returns a vector on the heap that the caller must free, hence the unique_ptr. The
  // default colour has a single component, 0.0, which is black in grey.
  std::unique_ptr<std::vector<double>> values(CSharp_Color_Value_get(color));
  EXPECT_EQ(*values, std::vector<double>{0.0});

  // The arguments are start page, end page, page selection and paper source, in that order. Four
  // different values make a swapped pair show up.
  CSharp_new_PageRange__SWIG_2(1, 4, -5, 3);
  PDPageRange* made = host::Expect<PDPageRange>(FactoryClass::PageRange);
  EXPECT_EQ(made->StartPage, 1);
  EXPECT_EQ(made->EndPage, 4);
  EXPECT_EQ(made->PageSpec, -5);
  EXPECT_EQ(made->PagePaperSource, 3);
  EXPECT_EQ(made->reserved, 0);

  // A null argument does not throw through the call; it leaves an error pending. Each one is taken
  // before the next call, so every message is matched to the call that raised it.
  CSharp_WatermarkParams_Scale_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CWatermarkParams *");
  CSharp_PageRange_StartPage_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null PDPageRange *");
  CSharp_WatermarkTextParams_Font_set(text, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFont");
  CSharp_WatermarkTextParams_Text_set(text, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

TEST_F(Watermark, TextColorAndDisposal) {
  CWatermarkTextParams* text = NewTextParams();
  // Counted after the record exists, so the difference is down to the texts set below. Two sets
  // must leave one more live object, not two: the second set has to release the first text.
  const long before = kestrel::test::LiveTextObjects();
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u"first"));
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u"Entwurf \u00e9"));
  EXPECT_EQ(kestrel::test::LiveTextObjects(), before + 1);
  EXPECT_EQ(host::TakeBstr(CSharp_WatermarkTextParams_Text_get(text)), u"Entwurf \u00e9");
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u""));
  EXPECT_EQ(host::TakeBstr(CSharp_WatermarkTextParams_Text_get(text)), u"");

  CSharp_new_Color__SWIG_1(0.25, 0.5, 0.3);
  CColor* rgb = host::Expect<CColor>(FactoryClass::Color);
  CSharp_WatermarkTextParams_Color_set(text, rgb);
  // A null colour is ignored without an error, unlike a null font or a null text, which raise
  // ArgumentNull.
  CSharp_WatermarkTextParams_Color_set(text, nullptr);  // changes nothing
  CSharp_WatermarkTextParams_Color_get(text);
  CColor* back = host::Expect<CColor>(FactoryClass::Color);
  std::unique_ptr<std::vector<double>> values(CSharp_Color_Value_get(back));
  ASSERT_EQ(values->size(), 3u);
  // The tolerance allows for storage in steps of 1/65536. 0.25 and 0.5 fall exactly on a step, but
  // 0.3 is 19660.8 steps and cannot come back exactly.
  EXPECT_NEAR((*values)[0], 0.25, 1.0 / 65536);
  EXPECT_NEAR((*values)[1], 0.5, 1.0 / 65536);
  EXPECT_NEAR((*values)[2], 0.3, 1.0 / 65536);
  EXPECT_EQ(text->color.space, kestrel::kPDDeviceRGB);

  // A text is set again first, so that disposal has something to release and the live count has to
  // fall back to its starting value.
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u"kept"));
  CSharp_WatermarkTextParams_DisposeChildren(text);
  EXPECT_EQ(text->text, nullptr);
  EXPECT_EQ(kestrel::test::LiveTextObjects(), before);
  // Reading the text after disposal must raise an error and not hand back an empty string, so the
  // returned value is dropped and the pending error is what counts.
  host::TakeBstr(CSharp_WatermarkTextParams_Text_get(text));
  host::ExpectPending(Kind::Application,
                      "Object is no longer valid (perhaps a parent object was already destroyed)");
}

// Setting a font stores it and gives the record its engine font.
TEST_F(Watermark, SetFontStoresTheFontAndItsEngineFont) {
  CWatermarkTextParams* text = NewTextParams();
  // A new record already has an engine font, so the check below proves a replacement and not
  // merely a first assignment.
  const kestrel::PDEFont before = text->font;
  ASSERT_NE(before, nullptr);
  CSharp_new_Font__SWIG_0(host::Bstr(u"DejaVuSans"));
  CFont* font = host::Expect<CFont>(FactoryClass::Font);
  CSharp_WatermarkTextParams_Font_set(text, font);
  EXPECT_NE(text->font, before);
  // The font passed in is still usable by the caller after the record has taken it.
  EXPECT_EQ(host::TakeBstr(CSharp_Font_Name_get(font)), u"DejaVuSans");
}

// A font without a system font (a Type 3 one) is refused before anything
// changes.
TEST_F(Watermark, AFontWithoutASystemFontChangesNothing) {
  // Builds a page whose one font is a Type 3 font, drawn by procedures in the file itself, so
  // there is no installed font to match it.
  const std::string path = dir.File("font.pdf");
  std::ofstream(path, std::ios::binary) << testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R "
      ">>",
      "<< /Length 28 >>\nstream\nBT /F1 12 Tf (Hello) Tj ET\n\nendstream",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> "
      "/Encoding << /Type /Encoding /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [0] /Resources << >> >>",
  });
  CDocument* document = Open(path);
  // The vector owns its fonts, so the pointer into it passed below is good only while the vector
  // lives.
  std::unique_ptr<std::vector<CFont>> fonts(CSharp_Document_GetFonts(document, 0, 0));
  ASSERT_EQ(fonts->size(), 1u);
  CWatermarkTextParams* text = NewTextParams();
  const kestrel::PDEFont before = text->font;
  CSharp_WatermarkTextParams_Font_set(text, &(*fonts)[0]);
  host::ExpectPending(Kind::Application, "could not find a system font to use");
  // Both halves of the setting are checked after the refusal: the engine font in the record here,
  // and the font the getter returns below. Updating one before the other was validated would leave
  // them out of step.
  EXPECT_EQ(text->font, before);
  CSharp_WatermarkTextParams_Font_get(text);
  CFont* kept = host::Expect<CFont>(FactoryClass::Font);
  EXPECT_EQ(host::TakeBstr(CSharp_Font_Name_get(kept)), u"TypewriterMono");
}

TEST_F(Watermark, PageFromAnotherDocumentAtHalfStrengthOnTwoPages) {
  // A fully black page makes the expected grey simple: black at opacity 0.5 over white is 255 *
  // 0.5, about 128, and the tolerance of 3 covers rounding.
  const std::string source = Make("source.pdf", {"0 g 0 0 612 792 re f"});
  const std::string target = Make("target.pdf", {"", "", ""});
  CDocument* from = Open(source);
  CDocument* to = Open(target);
  CPage* page = Page(from, 0);
  CWatermarkParams* params = NewParams();
  // Page numbers in the range count from 0 and the end is included, so 0 to 1 marks the first two
  // of three pages and the third must stay pure white.
  params->targetRange.EndPage = 1;
  params->opacity = 0.5f;
  params->rotation = 45.0f;
  CSharp_Document_Watermark__SWIG_0(to, page, params);
  ASSERT_TRUE(host::NoPending());
  const std::string full = dir.File("full.pdf");
  Save(to, full);
  bool ok = false;
  const std::string check = Shell("qpdf --check " + full, &ok);
  EXPECT_TRUE(ok) << check;
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(GrayAt(full, i, 306, 396), 128, 3) << "page " << i;
  EXPECT_EQ(GrayAt(full, 2, 306, 396), 255);
  // A corner lies outside the rotated, half-size watermark.
  EXPECT_EQ(GrayAt(full, 0, 5, 5), 255);

  // Behind the page's content, an opaque rectangle hides it; an update
  // keeps the edit.
  const std::string covered = Make("covered.pdf", {"1 g 0 0 612 792 re f"});
  CDocument* cover = Open(covered);
  // The same page and parameters are used again with the order reversed. Opacity is still 0.5, so
  // a mark wrongly placed on top would show as mid grey instead of 255.
  params->zOrderTop = 0;
  params->targetRange.EndPage = 0;
  CSharp_Document_Watermark__SWIG_0(cover, page, params);
  // Written over the file it was opened from, so the checks below read the page back through the
  // update.
  Save(cover, covered, 0);
  EXPECT_EQ(GrayAt(covered, 0, 306, 396), 255);
  QPDF updated;
  updated.processFile(covered.c_str());
  QPDFObjectHandle contents = QPDFPageDocumentHelper(updated).getAllPages()[0].getObjectHandle().getKey("/Contents");
  ASSERT_TRUE(contents.isArray());
  EXPECT_EQ(contents.getArrayNItems(), 2);  // the watermark's stream, then the page's own

  CSharp_Document_Watermark__SWIG_0(to, nullptr, params);
  host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
  // Start page 5 lies beyond the end page 0 and beyond the document's last index, 2. The engine
  // refuses it, so the error is of kind Library, unlike the null page above, which is refused as
  // an argument.
  params->targetRange.StartPage = 5;
  CSharp_Document_Watermark__SWIG_0(to, page, params);
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
}

// Where a black square page lands on a letter page, by the pixel it
// darkens (72 dpi, from the top left) and one it leaves white.
TEST_F(Watermark, AlignmentOffsetsScaleAndPageSelection) {
  const std::string source = Make("square.pdf", {"0 g 0 0 100 100 re f"}, "0 0 100 100");
  CDocument* from = Open(source);
  CPage* square = Page(from, 0);
  struct Case {
    short horiz, vert;
    float h, v, scale;
    bool percent;
    int darkX, darkY, whiteX, whiteY;
  } cases[] = {
      {0, 0, 0, 0, 1, false, 20, 20, 150, 150},        // left, top
      {2, 2, 0, 0, 1, false, 592, 772, 450, 600},      // right, bottom
      {1, 1, 100, -100, 1, false, 406, 496, 306, 396}, // centre, moved right and down
      {0, 2, 10, 10, 1, true, 111, 663, 20, 772},      // percent of the page
      {1, 1, 0, 0, 0, false, 5, 396, 306, 60},         // 0 fits the page's width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.horiz) + "/" + std::to_string(c.vert));
    // Each case starts from a fresh blank page and fresh parameters, so no mark or setting carries
    // over from the case before. The square's page is shared by them all.
    const std::string target = Make("t.pdf", {""});
    CDocument* document = Open(target);
    CWatermarkParams* params = NewParams();
    params->horizAlign = c.horiz;
    params->vertAlign = c.vert;
    params->horizValue = c.h;
    params->vertValue = c.v;
    params->scale = c.scale;
    params->percentageVals = c.percent ? 1 : 0;
    CSharp_Document_Watermark__SWIG_0(document, square, params);
    ASSERT_TRUE(host::NoPending());
    const std::string out = dir.File("aligned.pdf");
    Save(document, out);
    // Black may be slightly lightened in drawing, so anything under 32 counts as dark; the point
    // outside the square has to be exactly white.
    EXPECT_LT(GrayAt(out, 0, c.darkX, c.darkY), 32);
    EXPECT_EQ(GrayAt(out, 0, c.whiteX, c.whiteY), 255);
  }

  // On a page shown turned a quarter, the watermark stands upright in the
  // corner the alignment names, as the page is shown.
  {
    // The band is 100 by 50, not square, so its direction can be told. Upright in the top left
    // corner it covers (90, 10) but not (10, 90); drawn in the page's unturned coordinates it
    // would cover the second and miss the first.
    const std::string wide = Make("wide.pdf", {"0 g 0 0 100 50 re f"}, "0 0 100 50");
    CPage* band = Page(Open(wide), 0);
    const std::string turned = Make("turned.pdf", {""}, "0 0 612 792", 90);
    CDocument* document = Open(turned);
    CWatermarkParams* params = NewParams();
    params->horizAlign = 0;
    params->vertAlign = 0;
    params->scale = 1;
    CSharp_Document_Watermark__SWIG_0(document, band, params);
    const std::string out = dir.File("turned-out.pdf");
    Save(document, out);
    EXPECT_LT(GrayAt(out, 0, 90, 10), 32);
    EXPECT_EQ(GrayAt(out, 0, 10, 90), 255);
  }

  // Odd and even pages of a range, counted from 1; a fixed-print
  // watermark is an annotation that draws it.
  const std::string three = Make("three.pdf", {"", "", ""});
  CDocument* document = Open(three);
  CWatermarkParams* params = NewParams();
  // Selection -4 takes the odd pages, which are indexes 0 and 2, and -5 below takes the even one,
  // index 1. The two calls together mark each page once, so the annotation found later can be
  // traced to the second call.
  params->targetRange.PageSpec = -4;
  params->scale = 1;
  CSharp_Document_Watermark__SWIG_0(document, square, params);
  params->targetRange.PageSpec = -5;
  params->fixedPrint = 1;
  CSharp_Document_Watermark__SWIG_0(document, square, params);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("odd.pdf");
  Save(document, out);
  // Rendering shows the mark in the middle of all three pages, whether it is page content or an
  // annotation. The structure checks that follow tell the two forms apart.
  for (int i = 0; i < 3; ++i) EXPECT_LT(GrayAt(out, i, 306, 396), 32) << "page " << i;
  QPDF pdf;
  pdf.processFile(out.c_str());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  EXPECT_FALSE(pages[0].getObjectHandle().hasKey("/Annots"));
  QPDFObjectHandle annotation = pages[1].getObjectHandle().getKey("/Annots").getArrayItem(0);
  EXPECT_EQ(annotation.getKey("/Subtype").getName(), "/Watermark");
  EXPECT_EQ(annotation.getKey("/FixedPrint").getKey("/Type").getName(), "/FixedPrint");
  EXPECT_FALSE(pages[2].getObjectHandle().hasKey("/Annots"));
  // An unsupported selection must raise exactly one error.
  params->targetRange.PageSpec = 7;
  CSharp_Document_Watermark__SWIG_0(document, square, params);
  EXPECT_EQ(host::TakePending().size(), 1u);
}

TEST_F(Watermark, TextWatermarksAreFoundByAReader) {
  const std::string target = Make("text.pdf", {"", "", ""});
  CDocument* document = Open(target);
  CWatermarkParams* params = NewParams();
  params->targetRange.EndPage = 1;
  params->scale = 1.0f;
  CWatermarkTextParams* text = NewTextParams();
  // The line break splits the text into two lines of clearly different width, which the centring
  // check below depends on.
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u"CONFIDENTIAL\nDraft"));
  CSharp_WatermarkTextParams_TextAlign_set(text, 1);  // lines centred
  CSharp_Document_Watermark__SWIG_1(document, text, params);
  ASSERT_TRUE(host::NoPending());
  // The caller's font comes back, the word after it cleared, also when
  // the engine refuses the call.
  const kestrel::PDEFont font0 = text->font;
  EXPECT_NE(font0, nullptr);
  EXPECT_EQ(text->sysFontWord, 0u);
  // Start 9 is past the end page 1, so this call fails. The font is compared with the one recorded
  // after the successful call, which shows that the failing path restores the record too.
  params->targetRange.StartPage = 9;
  CSharp_Document_Watermark__SWIG_1(document, text, params);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_EQ(text->font, font0);
  EXPECT_EQ(text->sysFontWord, 0u);
  params->targetRange.StartPage = 0;

  CSharp_new_Font__SWIG_0(host::Bstr(u"DejaVuSans"));
  CFont* font = host::Expect<CFont>(FactoryClass::Font);
  CSharp_WatermarkTextParams_Font_set(text, font);
  // Eight Cyrillic letters, outside the reach of a single-byte Latin encoding, force the composite
  // font looked for at the end. The same word is searched for below as UTF-8: U+0427 becomes the
  // bytes D0 A7.
  CSharp_WatermarkTextParams_Text_set(text, host::Bstr(u"\u0427\u0435\u0440\u043d\u043e\u0432\u0438\u043a"));
  params->targetRange.StartPage = 2;
  params->targetRange.EndPage = 2;
  // Start and end are both 2, so this mark goes on the third page alone. Hiding it in print while
  // it stays visible on screen is what calls for an optional content group.
  params->showOnPrint = 0;
  CSharp_Document_Watermark__SWIG_1(document, text, params);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("text-out.pdf");
  Save(document, out);
  bool ok = false;
  const std::string check = Shell("qpdf --check " + out, &ok);
  EXPECT_TRUE(ok) << check;
  // pdftotext counts pages from 1, so 1 and 2 are the indexes 0 and 1 of the first watermark's
  // range.
  for (int i = 1; i <= 2; ++i) {
    const std::string words = Shell("pdftotext -f " + std::to_string(i) + " -l " + std::to_string(i) + " " + out + " -");
    EXPECT_NE(words.find("CONFIDENTIAL"), std::string::npos) << words;
    EXPECT_NE(words.find("Draft"), std::string::npos) << words;
  }
  // Centred lines: the short one starts further right, and both have
  // the same middle.
  auto box = [&](const std::string& word, const char* side) {
    // Each word is printed as a tag holding its coordinates, then the word. The search finds the
    // word, steps back to the start of its tag, then forward to the wanted side, skipping the name
    // plus the two characters =" to reach the number; stod stops at the closing quote. A missing
    // word gives -1.
    const std::string boxes = Shell("pdftotext -bbox -f 1 -l 1 " + out + " -");
    const std::size_t at = boxes.find(">" + word + "<");
    const std::size_t tag = boxes.rfind("<word", at);
    const std::size_t value = boxes.find(std::string(side) + "=\"", tag) + std::strlen(side) + 2;
    return at == std::string::npos ? -1.0 : std::stod(boxes.substr(value));
  };
  const double wideMid = (box("CONFIDENTIAL", "xMin") + box("CONFIDENTIAL", "xMax")) / 2;
  const double shortMid = (box("Draft", "xMin") + box("Draft", "xMax")) / 2;
  // Left-aligned lines would share one xMin, so the gap of 20 points rules that out, and the equal
  // midpoints rule out right alignment.
  EXPECT_GT(box("Draft", "xMin"), box("CONFIDENTIAL", "xMin") + 20);
  EXPECT_NEAR(wideMid, shortMid, 2.0);
  EXPECT_NEAR(wideMid, 306, 2.0);  // and the watermark the page's
  const std::string third = Shell("pdftotext -f 3 -l 3 " + out + " -");
  EXPECT_NE(third.find("\xD0\xA7\xD0\xB5\xD1\x80\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB8\xD0\xBA"), std::string::npos) << third;

  QPDF pdf;
  pdf.processFile(out.c_str());
  QPDFObjectHandle groups = pdf.getRoot().getKey("/OCProperties").getKey("/OCGs");
  // One group, though two watermarks were added: the first is shown both on screen and in print
  // and needs none.
  ASSERT_EQ(groups.getArrayNItems(), 1);
  QPDFObjectHandle usage = groups.getArrayItem(0).getKey("/Usage");
  EXPECT_EQ(usage.getKey("/Print").getKey("/PrintState").getName(), "/OFF");
  EXPECT_EQ(usage.getKey("/View").getKey("/ViewState").getName(), "/ON");
  // The composite font is embedded as a subset.
  const std::string bytes = Shell("pdffonts " + out);
  EXPECT_NE(bytes.find("CID TrueType"), std::string::npos) << bytes;
  // The three words are pdffonts' columns for embedded, subset and Unicode map.
  EXPECT_NE(bytes.find("yes yes yes"), std::string::npos) << bytes;
}

}  // namespace

namespace {

// Two groups, One on and Two off, and a membership dictionary shown when
// One is on and Two is not. Page 0 draws a square of each (blue under One,
// red under Two, green under the dictionary), a form hidden with Two, a
// form of its own with a part under Two (which page 1 draws too), and an
// annotation under Two; page 1 draws that form and a square under Two.
std::string LayeredPdf() {
  // Computes the length from the data, so a content string can be edited without counting bytes.
  // The dict argument holds the entries that come before the length and may be empty.
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // References depend on the order of this list, counted from 1: pages 3 and 4, groups 5 and 6,
  // the dictionary 7, forms 8 and 9, contents 10 and 11, the annotation 12 and its appearance 13.
  // A new object belongs at the end. The shapes stand side by side between y 50 and 150, so one
  // row of samples meets them all.
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] /OFF [6 0 R] "
      ">> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Resources << /Properties << /L1 5 0 R /L2 6 0 R /M 7 "
      "0 R >> /XObject << /Fm 8 0 R /Fm2 9 0 R >> >> /Contents 10 0 R /Annots [12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Resources << /Properties << /L2 6 0 R >> /XObject << "
      "/Fm2 9 0 R >> >> /Contents 11 0 R >>",
      "<< /Type /OCG /Name (One) >>",
      "<< /Type /OCG /Name (Two) >>",
      "<< /Type /OCMD /OCGs [5 0 R 6 0 R] /VE [/And 5 0 R [/Not 6 0 R]] >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 600 200] /OC 6 0 R", "0 0 0 rg 300 50 100 100 re f"),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 600 200] /Resources << /Properties << /L2 6 0 R >> >>",
             "0.5 g 400 50 50 100 re f /OC /L2 BDC 1 0 0 rg 450 50 50 100 re f EMC"),
      stream("", "/OC /L1 BDC 0 0 1 rg 0 50 100 100 re f EMC /OC /L2 BDC 1 0 0 rg 100 50 100 100 re f EMC "
                 "/OC /M BDC 0 1 0 rg 200 50 100 100 re f EMC /Fm Do /Fm2 Do"),
      stream("", "/Fm2 Do /OC /L2 BDC 1 0 0 rg 0 50 100 100 re f EMC"),
      "<< /Type /Annot /Subtype /Square /Rect [500 50 600 150] /OC 6 0 R /C [1 0 0] /P 3 0 R /AP << /N 13 0 R >> "
      ">>",
      stream("/Type /XObject /Subtype /Form /BBox [500 50 600 150]", "1 0 0 rg 500 50 100 100 re f"),
  });
}

// The grey levels of the squares of a page, left to right: the three
// squares, the form, the two halves of the other form, the annotation.
std::vector<int> Squares(const std::string& pdf, int page) {
  std::vector<int> levels;
  // Samples the middle of each shape at half the page's height of 200. The indexes are used by the
  // tests: 0 to 2 are the squares, 3 the form, 4 and 5 the halves of the shared form, 6 the
  // annotation.
  for (int x : {50, 150, 250, 350, 425, 475, 550}) levels.push_back(GrayAt(pdf, page, x, 100));
  return levels;
}

// Where a file still names optional content (streams uncompressed): the
// text around the first mention, or nothing.
std::string OptionalContentLeft(const std::string& pdf) {
  const std::string qdf = pdf + ".qdf";
  // Content streams are normally compressed, and object streams can hide dictionaries, so both are
  // expanded before the text search.
  Shell("qpdf --qdf --object-streams=disable " + pdf + " " + qdf);
  const std::string bytes = ReadFile(qdf);
  std::remove(qdf.c_str());
  // This prefix covers the group, membership and catalog names as well as the tag used in content,
  // since all of them begin with it.
  const std::size_t at = bytes.find("/OC");
  // Gives up to 200 bytes of context before the match, 300 in all, and starts at 0 when the match
  // is nearer the beginning. A match at 1000 returns bytes 800 to 1099.
  return at == std::string::npos ? std::string() : bytes.substr(at > 200 ? at - 200 : 0, 300);
}

class Flatten : public Watermark {
 protected:
  // Writes the file afresh on each call, under one fixed name in the test's directory.
  std::string Layered() {
    const std::string path = dir.File("layered.pdf");
    std::ofstream(path, std::ios::binary) << LayeredPdf();
    return path;
  }
};

TEST_F(Flatten, DocumentUnderItsDefaultContextDrawsAsBefore) {
  const std::string path = Layered();
  // The reference levels come from the untouched file, drawn by pdftoppm under the file's default
  // settings. The two asserts after it confirm that the renderer honours the groups; without that,
  // equal pictures would prove nothing.
  const std::vector<int> before0 = Squares(path, 0), before1 = Squares(path, 1);
  ASSERT_EQ(before0[1], 255);  // what Two hides is not drawn
  ASSERT_LT(before0[2], 255);  // the dictionary shows
  CDocument* document = Open(path);
  // Returns 1 when something was flattened and 0 when there was nothing to do, as the second call
  // on the same document shows below.
  EXPECT_EQ(CSharp_Document_FlattenOptionalContent__SWIG_0(document), 1u);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("flat.pdf");
  Save(document, out);
  EXPECT_EQ(Squares(out, 0), before0);
  EXPECT_EQ(Squares(out, 1), before1);
  EXPECT_EQ(OptionalContentLeft(out), "");
  bool ok = false;
  const std::string check = Shell("qpdf --check " + out, &ok);
  EXPECT_TRUE(ok) << check;
  QPDF pdf;
  pdf.processFile(out.c_str());
  // The page's one annotation belongs to the hidden group, so flattening removes it outright
  // instead of leaving it invisible.
  EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Annots").getArrayNItems(), 0);

  // Nothing is left to flatten; an update of the edit reopens with it.
  EXPECT_EQ(CSharp_Document_FlattenOptionalContent__SWIG_0(document), 0u);
  // The first result was saved under another name, so this path still holds the layered file. It
  // is flattened again and saved over itself to cover the update route.
  CDocument* again = Open(path);
  CSharp_Document_FlattenOptionalContent__SWIG_0(again);
  Save(again, path, 0);
  QPDF updated;
  updated.processFile(path.c_str());
  EXPECT_FALSE(updated.getRoot().hasKey("/OCProperties"));
  EXPECT_EQ(Squares(path, 0), before0);
}

TEST_F(Flatten, ContentAContextShowsStays) {
  const std::string path = Layered();
  CDocument* document = Open(path);
  CSharp_new_OptionalContentContext(document);
  COptionalContentContext* context = host::Expect<COptionalContentContext>(FactoryClass::OptionalContentContext);
  std::unique_ptr<std::vector<COptionalContentGroup>> groups(CSharp_Document_OptionalContentGroups_get(document));
  ASSERT_EQ(groups->size(), 2u);
  // Index 1 is the group Two, which is off by default, and state 1 turns it on in this context.
  // That reverses the default picture: Two's content must stay and the dictionary's square must
  // go.
  CSharp_OptionalContentContext_SetStateOfOCG(context, &(*groups)[1], 1);
  EXPECT_EQ(CSharp_Document_FlattenOptionalContent__SWIG_1(document, context), 1u);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("two.pdf");
  Save(document, out);
  const std::vector<int> squares = Squares(out, 0);
  // Red drawn as grey comes out at about 76, well below 128, while a square that was removed would
  // read 255.
  EXPECT_LT(squares[1], 128);   // red, shown with Two
  EXPECT_EQ(squares[2], 255);   // the dictionary hides with Two on
  EXPECT_LT(squares[3], 16);    // the form under Two, black
  EXPECT_EQ(OptionalContentLeft(out), "");

  // A null context is an error, not a request for the default one; the overload without a context
  // serves that.
  CSharp_Document_FlattenOptionalContent__SWIG_1(document, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null COptionalContentContext");
}

// A form that draws itself, and forms drawn many times over, are walked
// once each.
TEST_F(Flatten, FormsThatRepeatAreWalkedOnce) {
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R] /D << /OFF [4 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /A 5 0 R >> >> /Contents 6 0 R "
      ">>",
      "<< /Type /OCG /Name (Off) >>",
  };
  // Each of 40 forms draws the next one ten times; the last draws itself
  // and a part under the group.
  const int count = 40;
  std::string draws;
  for (int i = 0; i < 10; ++i) draws += "/N Do ";
  // Form i is object 5 + 2i; the object after it is the page's content
  // for the first, a filler for the others.
  for (int i = 0; i < count; ++i) {
    // Form 0 is object 5, form 1 is 7 and form 39 is 83. The last has no successor and names
    // itself.
    const int self = 5 + 2 * i, next = i + 1 < count ? self + 2 : self;
    // The only hidden part sits in the deepest form, so a result of 1 and an output without
    // optional content show that the walk got through all 40 levels.
    const std::string data = i + 1 < count ? draws : "/N Do /OC /G BDC 0 g 0 0 10 10 re f EMC";
    objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /N " +
                                 std::to_string(next) + " 0 R >> /Properties << /G 4 0 R >> >>",
                             data));
    // The filler keeps the step of 2 between forms, so that the numbers computed above stay right.
    objects.push_back(i == 0 ? stream("", "/A Do") : "<< >>");
  }
  const std::string path = dir.File("repeat.pdf");
  std::ofstream(path, std::ios::binary) << testpdf::Assemble(objects);
  CDocument* document = Open(path);
  EXPECT_EQ(CSharp_Document_FlattenOptionalContent__SWIG_0(document), 1u);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("repeat-out.pdf");
  Save(document, out);
  // The result is checked as text and not drawn, because rendering it would raise the same
  // question of repeated forms.
  EXPECT_EQ(OptionalContentLeft(out), "");
}

TEST_F(Flatten, OnePageChangesOnlyThatPage) {
  const std::string path = Layered();
  const std::vector<int> before0 = Squares(path, 0), before1 = Squares(path, 1);
  CDocument* document = Open(path);
  CPage* page = Page(document, 0);
  // Page 0 shares form Fm2 with page 1, so flattening it cannot edit the form in place without
  // changing the other page.
  EXPECT_EQ(CSharp_Page_FlattenOptionalContent__SWIG_0(page), 1u);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("page.pdf");
  Save(document, out);
  EXPECT_EQ(Squares(out, 0), before0);
  EXPECT_EQ(Squares(out, 1), before1);
  QPDF pdf;
  pdf.processFile(out.c_str());
  // The catalog has to keep its groups: page 1 still refers to Two, and without the default
  // settings its hidden square would appear.
  EXPECT_TRUE(pdf.getRoot().hasKey("/OCProperties"));
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  // Page 1 keeps its content and the shared form as they were; page 0
  // draws a copy of the form without what Two hides.
  QPDFObjectHandle shared = pages[1].getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Fm2");
  EXPECT_NE(shared.getRawStreamData()->getSize(), 0u);
  // Decodes the stream, since the marks being searched for would not be readable in compressed
  // data. The page contents below are decoded for the same reason.
  std::shared_ptr<Buffer> data = shared.getStreamData();
  EXPECT_NE(std::string(reinterpret_cast<char*>(data->getBuffer()), data->getSize()).find("/OC"), std::string::npos);
  // Prints the page's own dictionary, with references to other objects left as references. The
  // content streams are therefore searched separately below.
  const std::string first = pages[0].getObjectHandle().unparseResolved();
  EXPECT_EQ(first.find("/OC"), std::string::npos) << first;
  std::string content;
  for (auto& stream : pages[0].getPageContents()) {
    std::shared_ptr<Buffer> bytes = stream.getStreamData();
    content += std::string(reinterpret_cast<char*>(bytes->getBuffer()), bytes->getSize());
  }
  EXPECT_EQ(content.find("/OC"), std::string::npos) << content;
}

// An annotation of no group whose appearance draws a blue square and,
// under the hidden group, a red one: flattening keeps the appearance as it
// was drawn, its box included, with no optional content left in it.
TEST_F(Flatten, AppearancesOfAnnotationsAreFlattenedToo) {
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string path = dir.File("appearance.pdf");
  // The catalog is object 1, the page 3, the group 4, the annotation 5, its appearance 6 and the
  // empty page content 7. A viewer fits the appearance's box to the annotation's rectangle; both
  // are 200 by 100 here, so the drawing is only moved up by 50. If flattening shrank the box to
  // the blue square, that square would be stretched over the whole rectangle and the point at x
  // 150 would turn dark.
  std::ofstream(path, std::ios::binary) << testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R] /D << /OFF [4 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R /Annots [5 0 R] >>",
      "<< /Type /OCG /Name (Two) >>",
      "<< /Type /Annot /Subtype /Square /Rect [0 50 200 150] /P 3 0 R /AP << /N 6 0 R >> >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Properties << /L2 4 0 R >> >>",
             "0 0 1 rg 0 0 100 100 re f /OC /L2 BDC 1 0 0 rg 100 0 100 100 re f EMC"),
      stream("", ""),
  });
  const std::vector<int> before{GrayAt(path, 0, 50, 100), GrayAt(path, 0, 150, 100)};
  // Blue must show and red must be hidden before flattening, or the comparison below would have
  // nothing to tell apart.
  ASSERT_LT(before[0], 255);
  ASSERT_EQ(before[1], 255);
  // Runs page flattening first, then document flattening. Each pass opens the original file again,
  // which stays unchanged because the results are saved under other names.
  for (bool whole : {false, true}) {
    CDocument* document = Open(path);
    EXPECT_EQ(whole ? CSharp_Document_FlattenOptionalContent__SWIG_0(document)
                    : CSharp_Page_FlattenOptionalContent__SWIG_0(Page(document, 0)),
              1u);
    ASSERT_TRUE(host::NoPending());
    const std::string out = dir.File(whole ? "appearance-doc.pdf" : "appearance-page.pdf");
    Save(document, out);
    EXPECT_EQ(GrayAt(out, 0, 50, 100), before[0]) << whole;
    EXPECT_EQ(GrayAt(out, 0, 150, 100), before[1]) << whole;
    // Page flattening leaves the groups in the catalog, as the one-page test shows, so a search of
    // the whole file makes sense only after the document call.
    if (whole) {
      EXPECT_EQ(OptionalContentLeft(out), "");
    }
  }
}

}  // namespace
