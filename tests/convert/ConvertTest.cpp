/*
 * Converts PDF files to PDF/A and PDF/X, flattens transparency and opens XPS packages through the
 * exported functions, then judges the saved files with qpdf, the poppler tools and rendered pages.
 * In the usual path Page writes a source, Open wraps it, ToPdfa or ToPdfx clones it and saves the
 * copy with its own flags, and the test reads the file back. Errors arrive as pending host
 * exceptions, which a test takes before its next call. Faults, delays and call counts come from
 * test hooks shared by the program's threads; TearDown resets them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <atomic>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelConvertTestHooks.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/output/ConvertParamsExports.h"
#include "model/output/DocumentConvertExports.h"
#include "tests/render/RenderSupport.h"
#include "tests/support/LoadedLibrary.h"

namespace {

// Before any test: OpenJPEG is loaded by the first JPEG 2000 image written
// and libxml2 by the first metadata stream parsed, not with the library
// (this program links neither).
const bool g_openJpegAtStart = testsupport::Loaded("libopenjp2.so.7");
// Read during static initialisation, because a check inside a test would depend on which tests had
// already run and loaded the library.
const bool g_libxml2AtStart = testsupport::Loaded("libxml2.so.2");

using host::Kind;
using kestrel::CDocument;
using kestrel::CFlattenTransparencyParams;
using kestrel::CPDFAConvertParams;
using kestrel::CPDFXConvertParams;
using kestrel::CXPSConvertParams;
using kestrel::interop::FactoryClass;
using kestrel::test::ExtensionFault;
using rendertest::Compare;
using rendertest::Pdftoppm;

// Keys by which the test hooks find an extension, either to inject a fault or to read its call
// counts. They have to equal the names the library uses.
constexpr char kProcessor[] = "VNTR:PDFProcessor";
constexpr char kFlattener[] = "VNTR:DIZavuderir";
constexpr char kXps[] = "VNTR:XPS2PDF";

// Widens byte by byte without decoding UTF-8, so it is right for ASCII text such as the paths
// built here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// What an independent program prints.
std::string Output(const std::string& command) {
  // Error output is merged into the result, so a tool's complaint appears in the failure message.
  // In a command with a pipe the redirection covers the last stage. The exit status is dropped,
  // and a pipe that cannot be opened yields an empty string.
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) ::pclose(pipe);
  return out;
}

// Helvetica, never embedded, and an RGB image.
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// Four pixels in hex: red, green, blue and yellow. That is 12 bytes, so 24 digits plus the closing
// '>' make the stated length of 25.
const std::string kImage =
    "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
    "/Filter /ASCIIHexDecode /Length 25 >>\nstream\nFF000000FF000000FFFFFF00>\nendstream";
// Half opacity for fills (ca) and strokes (CA). Content that selects this state is what the
// flattening tests expect to see replaced.
const std::string kHalf = "<< /Type /ExtGState /ca 0.5 /CA 0.5 >>";

class Convert : public kestrel::test::LibraryTest {
 protected:
  // The hooks are reset here as well as in the tests, because a failed ASSERT leaves a test early
  // and its fault would otherwise reach the next one.
  void TearDown() override {
    kestrel::test::ResetHooks();
    LibraryTest::TearDown();
  }
  CDocument* Open(const std::string& path) {
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(path)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // Returns void because ASSERT macros need it. A failure ends this helper but not the calling
  // test, which then goes on with a file that may be absent.
  static void Save(CDocument* doc, int flags, const std::string& path) {
    CSharp_Document_Save__SWIG_0(doc, flags, host::Bstr(Wide(path)));
    ASSERT_TRUE(host::NoPending());
  }
  static CPDFAConvertParams* PdfaParams() {
    CSharp_new_PDFAConvertParams__SWIG_0();
    return host::Expect<CPDFAConvertParams>(FactoryClass::PDFAConvertParams);
  }
  static CPDFXConvertParams* PdfxParams() {
    CSharp_new_PDFXConvertParams__SWIG_0();
    return host::Expect<CPDFXConvertParams>(FactoryClass::PDFXConvertParams);
  }
  // The PDF/A copy, saved as its save flags say.
  CDocument* ToPdfa(CDocument* source, int type, const std::string& out) {
    // Uses a new record of default parameters for each call. The save flags have to be asked of
    // the copy, since the source answers 0, and asked before saving, since they decide how the
    // file is written.
    CSharp_Document_CloneAsPDFADocumentInternal(source, type, PdfaParams());
    auto* copy = host::Expect<CDocument>(FactoryClass::Document);
    Save(copy, CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(copy), out);
    return copy;
  }
  CDocument* ToPdfx(CDocument* source, int type, const std::string& out) {
    // Same path as ToPdfa, but the flags come from the PDF/X getter; the PDF/A getter answers 0
    // for such a copy.
    CSharp_Document_CloneAsPDFXDocumentInternal(source, type, PdfxParams());
    auto* copy = host::Expect<CDocument>(FactoryClass::Document);
    Save(copy, CSharp_Document_RetrieveCloneAsPDFXDocumentSaveFlags(copy), out);
    return copy;
  }
  // A one-page file of 200 by 200 points.
  std::string Page(const std::string& name, const std::string& content, const std::string& resources,
                   const std::vector<std::string>& extra = {}, const std::string& pageExtra = "",
                   const std::string& catalogExtra = "") {
    // The first entry of extra becomes object 5, the next one object 6, and so on; the page itself
    // is object 3. Resource strings name these numbers, so putting an entry in front of others
    // means renumbering the references.
    return rendertest::PageFile(dir, name, content, resources, extra, 200, pageExtra, catalogExtra);
  }
  static void ExpectLooksAlike(const std::string& a, const std::string& b) {
    // At 72 dots an inch one pixel is one point, so a page from Page renders as 200 by 200 pixels.
    const auto agreement = Compare(Pdftoppm(a, 72), Pdftoppm(b, 72));
    EXPECT_TRUE(agreement.Holds()) << a << " against " << b << ": " << agreement;
  }
  testpdf::TempDir dir;
};

TEST_F(Convert, PdfA2bOfAnEncryptedFileWithScriptAndUnembeddedFont) {
  // Object 5 is the font, 6 the image, 7 a script action and 8 a name tree. The script can be
  // reached in two ways, through /OpenAction and through the /JavaScript names, and the copy has
  // to lose both.
  const std::string plain = Page(
      "plain.pdf", "q 0.9 0.2 0.2 rg 20 20 80 60 re f Q q 60 0 0 60 120 120 cm /Im0 Do Q BT /F1 24 Tf 20 150 Td (Hello) Tj ET",
      "<< /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> >>",
      {kFont, kImage, "<< /S /JavaScript /JS (app.alert\\(1\\);) >>", "<< /Names [(a) 7 0 R] >>"}, "",
      "/OpenAction 7 0 R /Names << /JavaScript 8 0 R >>");
  const std::string encrypted = dir.File("encrypted.pdf");
  // The user password is empty, so the file is encrypted and yet opens without a password.
  ASSERT_EQ(rendertest::Run("qpdf --encrypt '' owner 256 -- '" + plain + "' '" + encrypted + "'"), 0);
  CDocument* source = Open(encrypted);
  const std::string out = dir.File("a2b.pdf");
  CDocument* copy = ToPdfa(source, kestrel::kPDFA2b, out);
  // Only the copy carries save flags, and only its PDF/A ones.
  EXPECT_EQ(CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(source), 0);
  EXPECT_EQ(CSharp_Document_RetrieveCloneAsPDFXDocumentSaveFlags(copy), 0);
  EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, kestrel::kPDFA2b), "");

  EXPECT_TRUE(rendertest::QpdfCheck(out)) << Output("qpdf --check " + out);
  const std::string fonts = Output("pdffonts " + out);
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  // The emb column, fifth from the end of each font's line, says yes.
  std::istringstream lines(fonts);
  std::string line;
  int listed = 0;
  // Counts columns from the end because the type column may hold a space. A row such as
  // "ABCDEF+Helvetica Type 1C WinAnsi yes yes no 12 0" has 9 words: the last two are the object
  // number, 9 - 5 = 4 gives emb and 9 - 3 = 6 gives uni. The heading, the dashes and short lines
  // are passed over.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    if (words.size() < 6 || words[0] == "name" || words[0].rfind("---", 0) == 0) continue;
    ++listed;
    EXPECT_EQ(words[words.size() - 5], "yes") << line;
  }
  // Without this count, output in which no row was recognised would pass the loop unchecked.
  EXPECT_EQ(listed, 1) << fonts;
  QPDF pdf;
  pdf.processFile(out.c_str());
  EXPECT_FALSE(pdf.isEncrypted());
  EXPECT_EQ(pdf.getPDFVersion(), "1.7");
  QPDFObjectHandle root = pdf.getRoot();
  EXPECT_FALSE(root.getKey("/Names").hasKey("/JavaScript"));
  EXPECT_FALSE(root.hasKey("/OpenAction"));
  QPDFObjectHandle intent = root.getKey("/OutputIntents").getArrayItem(0);
  EXPECT_TRUE(intent.getKey("/S").isNameAndEquals("/GTS_PDFA1"));
  // Three components: the output intent of this copy is an RGB profile. The PDF/X copies further
  // down carry one with four.
  EXPECT_EQ(intent.getKey("/DestOutputProfile").getDict().getKey("/N").getIntValue(), 3);
  const auto xmp = root.getKey("/Metadata").getStreamData();
  const std::string packet(reinterpret_cast<const char*>(xmp->getBuffer()), xmp->getSize());
  EXPECT_NE(packet.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
  EXPECT_NE(packet.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  // The comparison uses the unencrypted file, which has the same page as the source that was
  // converted.
  ExpectLooksAlike(plain, out);

  // The "u" level maps the font's codes to text.
  const std::string u = dir.File("a2u.pdf");
  CDocument* unicode = ToPdfa(source, kestrel::kPDFA2u, u);
  EXPECT_EQ(kestrel::test::ConformanceFindings(unicode->GetPDDoc(), false, kestrel::kPDFA2u), "");
  // Checks the 2b copy against the stricter 2u level. It must be found wanting, which shows that
  // the empty findings for the 2u copy are a real result and not a checker that sees nothing.
  EXPECT_NE(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, kestrel::kPDFA2u)
                .find("font without ToUnicode: "),
            std::string::npos);
  const std::string uniFonts = Output("pdffonts " + u + " | tail -1");
  std::istringstream uniFields(uniFonts);
  std::vector<std::string> uniWords{std::istream_iterator<std::string>(uniFields), {}};
  // Guards the index below, since size() - 3 would wrap around for a row with fewer than three
  // words.
  ASSERT_GE(uniWords.size(), 6u) << uniFonts;
  EXPECT_EQ(uniWords[uniWords.size() - 3], "yes") << uniFonts;
  EXPECT_NE(Output("pdftotext " + u + " -").find("Hello"), std::string::npos);
}

TEST_F(Convert, PdfA2uMapsFontsThatRelyOnTheirProgramsEncodings) {
  // TeX's math and text fonts name no encoding: their programs' glyph
  // names are their text, as pdftotext reads them.
  const std::string real = "/usr/share/doc/texlive-doc/latex/neuralnetwork/examples/xor.pdf";
  // The file comes with the system's TeX documentation, so the test is skipped where that is not
  // installed.
  if (!std::ifstream(real)) GTEST_SKIP() << real << " is not installed";
  CDocument* source = Open(real);
  const std::string out = dir.File("xor-a2u.pdf");
  CDocument* copy = ToPdfa(source, kestrel::kPDFA2u, out);
  EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, kestrel::kPDFA2u), "");
  std::istringstream lines(Output("pdffonts " + out));
  int listed = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    if (words.size() < 6 || words[0] == "name" || words[0].rfind("---", 0) == 0) continue;
    ++listed;
    EXPECT_EQ(words[words.size() - 3], "yes") << line;  // the uni column
  }
  // A lower bound on the rows checked, so the loop cannot pass on an empty font list.
  EXPECT_GE(listed, 3);
  // Identical output from both files shows that the added mappings give the same text that
  // pdftotext already derived from the glyph names.
  EXPECT_EQ(Output("pdftotext " + out + " -"), Output("pdftotext " + real + " -"));
}

TEST_F(Convert, CopiesClaimOnlyTheLevelsTheyMeet) {
  // A font no system font stands in for, met only inside a form: a copy
  // made past it claims no level, and a conversion told to stop names it
  // and its page.
  const std::string form = "BT /F9 12 Tf 10 10 Td (Lost) Tj ET";
  // F9 stands directly in the form's own resources and not in the page's. A search of page
  // resources alone would miss it, and so the expected message also proves that forms are searched
  // and traced back to page 1.
  const std::string plain = Page("unmendable.pdf", "BT /F1 12 Tf 20 150 Td (Kept) Tj ET /X0 Do",
                                 "<< /Font << /F1 5 0 R >> /XObject << /X0 6 0 R >> >>",
                                 {kFont, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font "
                                         "<< /F9 << /Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAnywhere >> >> >> "
                                         "/Length " + std::to_string(form.size()) + " >>\nstream\n" + form +
                                         "\nendstream"});
  CDocument* source = Open(plain);
  struct Case {
    int type;
    bool ignoreFontErrors, noValidationErrors;
    std::int32_t error;  // 0: a copy without a claim
  };
  // The first four rows go on past the font and yield a copy without a claim. In the fifth the
  // font error itself stops the conversion. In the last the font is passed over, but a copy with
  // findings is not accepted, so the error is the one for findings.
  const Case cases[] = {
      {kestrel::kPDFA1b, true, false, 0},
      {kestrel::kPDFA2b, true, false, 0},
      {kestrel::kPDFA2u, true, false, 0},
      {kestrel::kPDFA3b, true, false, 0},
      {kestrel::kPDFA2b, false, false, kestrel::kErrConvertFontNotEmbedded},
      {kestrel::kPDFA2b, true, true, kestrel::kErrConvertFindings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.ignoreFontErrors ? " going on" : " stopping") +
                 (c.noValidationErrors ? " without findings" : ""));
    CPDFAConvertParams* params = PdfaParams();
    params->SetIgnoreFontErrors(c.ignoreFontErrors);
    params->SetNoValidationErrors(c.noValidationErrors);
    CSharp_Document_CloneAsPDFADocumentInternal(source, c.type, params);
    if (c.error != 0) {
      const auto pending = host::TakePending();
      ASSERT_EQ(pending.size(), 1u);
      EXPECT_EQ(pending[0].code, c.error);
      // Info is a wide string, so it is narrowed unit by unit for the search; the expected text is
      // plain ASCII.
      EXPECT_NE(std::string(pending[0].info.begin(), pending[0].info.end()).find("NoSuchFontAnywhere on page 1"),
                std::string::npos);
      // A stopped conversion hands over no document, so there is no copy to take or save.
      continue;
    }
    auto* copy = host::Expect<CDocument>(FactoryClass::Document);
    const std::string out = dir.File("unclaimed" + std::to_string(c.type) + ".pdf");
    Save(copy, CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(copy), out);
    EXPECT_NE(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, c.type)
                  .find("font not embedded: NoSuchFontAnywhere on page 1\n"),
              std::string::npos);
    QPDF pdf;
    pdf.processFile(out.c_str());
    const auto xmp = pdf.getRoot().getKey("/Metadata").getStreamData();
    const std::string packet(reinterpret_cast<const char*>(xmp->getBuffer()), xmp->getSize());
    // The metadata must not mention the PDF/A schema at all, neither part nor conformance.
    EXPECT_EQ(packet.find("pdfaid"), std::string::npos) << packet;
    EXPECT_NE(Output("pdftotext " + out + " -").find("Kept"), std::string::npos);
  }
  // A PDF/X copy needs every font: it stops.
  CSharp_Document_CloneAsPDFXDocumentInternal(source, kestrel::kPDFX4, PdfxParams());
  EXPECT_FALSE(host::TakePending().empty());
  // The failed PDF/X call must not have left a document with the host either.
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(Convert, PdfX1aReachesNoRgbFromAnyPage) {
  // RGB in a form, a shading pattern, a tiling pattern's cell, an
  // annotation's appearance and a Type 3 glyph.
  const std::string form = "0 1 0 rg 0 0 50 50 re f";
  const std::string cell = "1 0 1 rg 0 0 5 5 re f";
  const std::string appearance = "0 0 1 rg 0 0 40 20 re f";
  // The glyph starts with d0, which gives just a width and lets the glyph set its own colour.
  // After d1 colour operators would be ignored, and there would be no RGB to find.
  const std::string glyph = "1000 0 d0 0.5 0.5 0 rg 0 0 800 800 re f";
  // Computes /Length from the data, so the drawing strings above can be edited without recounting.
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // The extras become object 5 for the form, 6 for the shading pattern, 7 for the tiling pattern,
  // 8 for the annotation's appearance, 9 for the Type 3 font and 10 for its glyph. The references
  // in the resources, the font and the annotation rely on that order.
  const std::string plain = Page(
      "rgb-everywhere.pdf",
      "/X0 Do /Pattern cs /P0 scn 60 0 40 40 re f /P1 scn 110 0 40 40 re f BT /T3 20 Tf 10 120 Td (a) Tj ET",
      "<< /XObject << /X0 5 0 R >> /Pattern << /P0 6 0 R /P1 7 0 R >> /Font << /T3 9 0 R >> >>",
      {stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", form),
       "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 100 0] /Function << "
       "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>",
       stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>",
              cell),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 40 20]", appearance),
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a "
       "10 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] "
       "/Resources << >> >>",
       stream("", glyph)},
      "/Annots [<< /Type /Annot /Subtype /Square /Rect [150 150 190 170] /F 4 /AP << /N 8 0 R >> >>]");
  CDocument* source = Open(plain);
  const std::string out = dir.File("x1a-everywhere.pdf");
  CDocument* copy = ToPdfx(source, kestrel::kPDFX1a, out);
  EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), true, kestrel::kPDFX1a), "");
  EXPECT_TRUE(rendertest::QpdfCheck(out));
  // The source, checked alike, shows each place.
  const std::string found = kestrel::test::ConformanceFindings(source->GetPDDoc(), true, kestrel::kPDFX1a);
  for (const char* place : {"RGB color in form /X0", "RGB shading in pattern /P0", "RGB color in pattern /P1",
                            "RGB color in an appearance of a Square annotation", "RGB color in a glyph of Type 3"}) {
    // Gives meaning to the empty findings of the copy: the same check does recognise RGB in these
    // five places when it is there.
    EXPECT_NE(found.find(place), std::string::npos) << place << " in\n" << found;
  }
}

TEST_F(Convert, RealFilesMeetTheLevelTheyClaimOrClaimNone) {
  // A beamer talk (shadings, forms, transparency) and a TeX manual (Type 1
  // fonts relying on their own encodings), at every level.
  const std::string root = "/usr/share/doc/texlive-doc/";
  for (const std::string file : {"latex/beamerswitch/beamerswitch-example.pdf", "latex/tikz-relay/BeamerAnimation.pdf",
                                 "latex/neuralnetwork/examples/xor.pdf"}) {
    // A skip returns from the whole test, so one missing file also ends the checks of the files
    // after it.
    if (!std::ifstream(root + file)) GTEST_SKIP() << file << " is not installed";
    CDocument* source = Open(root + file);
    struct Level {
      bool pdfx;
      int type;
      const char* claim;  // what the XMP or the information dictionary says of it
    };
    // The claims are fragments to search for. PDF/A-2b is recognised by its part number and 2u by
    // its conformance letter, because both have part 2. "PDF/X-1" also matches the longer
    // "PDF/X-1a:2001".
    for (const Level& level : {Level{false, kestrel::kPDFA1b, "<pdfaid:part>1<"}, Level{false, kestrel::kPDFA2b, "<pdfaid:part>2<"},
                               Level{false, kestrel::kPDFA2u, "<pdfaid:conformance>U<"},
                               Level{true, kestrel::kPDFX1a, "PDF/X-1"}, Level{true, kestrel::kPDFX3, "PDF/X-3"},
                               Level{true, kestrel::kPDFX4, "PDF/X-4"}}) {
      SCOPED_TRACE(file + " at " + level.claim);
      const std::string out = dir.File("level.pdf");
      CDocument* copy = level.pdfx ? ToPdfx(source, level.type, out) : ToPdfa(source, level.type, out);
      const std::string findings = kestrel::test::ConformanceFindings(copy->GetPDDoc(), level.pdfx, level.type);
      // Rewrites the file with its streams expanded and without object streams, so the metadata
      // and the information dictionary can be searched as plain text.
      const std::string said = Output("qpdf --qdf --object-streams=disable " + out + " -");
      const bool claims = said.find(level.claim) != std::string::npos;
      // By itself this would let a copy with findings pass as long as it made no claim. With the
      // next check, a copy has to claim its level and have no findings.
      EXPECT_TRUE(findings.empty() || !claims) << findings;
      EXPECT_TRUE(claims) << "the copy does not meet its level: " << findings;
      EXPECT_TRUE(rendertest::QpdfCheck(out));
      // The levels write to the same level.pdf, so this copy is closed before the next one is
      // saved there.
      CSharp_Document_Close(copy);
    }
    CSharp_Document_Close(source);
  }
}

TEST_F(Convert, PdfA1bFlattensAPageGroup) {
  // The translucent blue rectangle covers x 10 to 160 and y 130 to 180, and so lies over the word
  // at 20, 150. The page is also declared a transparency group, which has to go too.
  const std::string plain =
      Page("group.pdf", "BT /F1 24 Tf 20 150 Td (Under) Tj ET q /G0 gs 0 0 1 rg 10 130 150 50 re f Q",
           "<< /Font << /F1 5 0 R >> /ExtGState << /G0 6 0 R >> >>", {kFont, kHalf},
           "/Group << /S /Transparency /CS /DeviceRGB >>");
  CDocument* source = Open(plain);
  const std::string out = dir.File("a1b.pdf");
  CDocument* copy = ToPdfa(source, kestrel::kPDFA1b, out);
  EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, kestrel::kPDFA1b), "");
  EXPECT_TRUE(rendertest::QpdfCheck(out));
  QPDF pdf;
  pdf.processFile(out.c_str());
  EXPECT_EQ(pdf.getPDFVersion(), "1.4");
  QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  EXPECT_FALSE(page.hasKey("/Group"));
  ExpectLooksAlike(plain, out);
  // The text must still be extractable: flattening the overlap may not turn the word into a
  // picture.
  EXPECT_NE(Output("pdftotext " + out + " -").find("Under"), std::string::npos);
}

// An annotation drawn with transparency draws without it where the target
// forbids transparency.
TEST_F(Convert, AnnotationAppearancesLoseTransparencyWhereForbidden) {
  const std::string plain = Page(
      "annot.pdf", "0 0 1 rg 10 10 50 50 re f", "<< >>",
      {kHalf,
       "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency >> "
       "/Resources << /ExtGState << /G0 5 0 R >> >> /Length 26 >>\nstream\n/G0 gs 1 0 0 rg 0 0 40 40 re f\nendstream",
       "<< /Type /Annot /Subtype /Square /Rect [100 100 140 140] /F 4 /AP << /N 6 0 R >> >>"},
      "/Annots [7 0 R]");
  CDocument* source = Open(plain);
  // The field keeps says whether the target level permits transparency, and so whether the
  // half-opaque state and the group should survive in the appearance.
  struct Case {
    bool pdfx;
    int type;
    bool keeps;
  };
  int made = 0;
  // PDF/A-1 and PDF/X-1a forbid transparency. The PDF/A-2 row is the counterpart: there the
  // appearance has to stay as it was, so removing transparency everywhere would fail.
  for (const Case& c : {Case{false, kestrel::kPDFA1b, false}, Case{true, kestrel::kPDFX1a, false},
                        Case{false, kestrel::kPDFA2b, true}}) {
    SCOPED_TRACE(c.type);
    const std::string out = dir.File("annot" + std::to_string(++made) + ".pdf");
    if (c.pdfx) {
      ToPdfx(source, c.type, out);
    } else {
      ToPdfa(source, c.type, out);
    }
    QPDF pdf;
    pdf.processFile(out.c_str());
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
    QPDFObjectHandle form = page.getKey("/Annots").getArrayItem(0).getKey("/AP").getKey("/N");
    ASSERT_TRUE(form.isStream());
    QPDFObjectHandle state = form.getDict().getKey("/Resources").getKey("/ExtGState").getKey("/G0");
    // The state may have been removed or may remain with full opacity; both count as not
    // translucent. The type tests come first so that a missing state or number is not read as a
    // value.
    const bool translucent = state.isDictionary() && state.getKey("/ca").isNumber() &&
                             state.getKey("/ca").getNumericValue() < 1;
    EXPECT_EQ(translucent, c.keeps);
    EXPECT_EQ(form.getDict().hasKey("/Group"), c.keeps);
  }
}

TEST_F(Convert, PdfXCarriesIntentVersionAndTrimBox) {
  const std::string plain = Page("rgb.pdf", "1 0 0 rg 20 20 100 100 re f BT 0 0 1 rg /F1 24 Tf 20 150 Td (Ink) Tj ET",
                                 "<< /Font << /F1 5 0 R >> >>", {kFont});
  CDocument* source = Open(plain);
  struct Case {
    int type;
    const char* version;
    const char* pdfVersion;
  };
  // Expected pairs of conformance text and file version. The version of the saved file follows the
  // target standard: 1.6 for PDF/X-4 and 1.3 for PDF/X-1a.
  for (const Case& c : {Case{kestrel::kPDFX4, "PDF/X-4", "1.6"}, Case{kestrel::kPDFX1a, "PDF/X-1a:2001", "1.3"}}) {
    SCOPED_TRACE(c.version);
    const std::string out = dir.File(std::string("x") + std::to_string(c.type) + ".pdf");
    CDocument* copy = ToPdfx(source, c.type, out);
    EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), true, c.type), "");
    EXPECT_EQ(CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(copy), 0);
    EXPECT_TRUE(rendertest::QpdfCheck(out));
    QPDF pdf;
    pdf.processFile(out.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), c.pdfVersion);
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/GTS_PDFXVersion").getUTF8Value(), c.version);
    EXPECT_TRUE(info.getKey("/Trapped").isName());
    QPDFObjectHandle intent = pdf.getRoot().getKey("/OutputIntents").getArrayItem(0);
    EXPECT_TRUE(intent.getKey("/S").isNameAndEquals("/GTS_PDFX"));
    // Four components: the output intent is a CMYK profile, also for PDF/X-4.
    EXPECT_EQ(intent.getKey("/DestOutputProfile").getDict().getKey("/N").getIntValue(), 4);
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
    EXPECT_TRUE(page.getKey("/TrimBox").isRectangle());
    const std::string text = Output("pdftotext " + out + " -");
    EXPECT_NE(text.find("Ink"), std::string::npos);
    // Limited to PDF/X-1a, which does not admit RGB; PDF/X-4 can keep it.
    if (c.type == kestrel::kPDFX1a) {
      // No RGB left: the red square is a CMYK red.
      const std::string content = Output("qpdf --qdf --object-streams=disable " + out + " - | grep -a ' rg$\\| RG$'");
      EXPECT_EQ(content, "");
    }
  }
}

// Scripts reached from bookmarks and form fields leave the copy; the
// source keeps them. The second bookmark links back to the first.
TEST_F(Convert, CopiesLoseScriptsOfBookmarksAndFields) {
  // Object 5 is the script, 6 the outline root, 7 and 8 the bookmarks, 9 the parent field and 10
  // its kid. Since bookmark 8 names 7 as its next, a walk that simply followed /Next would go
  // round for ever; the conversion has to notice items it has already seen.
  const std::string plain = Page(
      "scripts.pdf", "0 0 1 rg 10 10 50 50 re f", "<< >>",
      {"<< /S /JavaScript /JS (app.alert\\(1\\);) >>",
       "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>",
       "<< /Title (one) /Parent 6 0 R /A 5 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
       "<< /Title (two) /Parent 6 0 R /Prev 7 0 R /Next 7 0 R /Dest [3 0 R /Fit] "
       "/A << /S /GoTo /D [3 0 R /Fit] /Next 5 0 R >> >>",
       "<< /FT /Tx /T (parent) /AA << /K 5 0 R /F 5 0 R >> /Kids [10 0 R] >>",
       "<< /T (kid) /Parent 9 0 R /A 5 0 R >>"},
      "", "/Outlines 6 0 R /AcroForm << /Fields [9 0 R] >>");
  CDocument* source = Open(plain);
  for (bool pdfx : {false, true}) {
    SCOPED_TRACE(pdfx ? "PDF/X-4" : "PDF/A-2b");
    const std::string out = dir.File(pdfx ? "scripts-x.pdf" : "scripts-a.pdf");
    if (pdfx) {
      ToPdfx(source, kestrel::kPDFX4, out);
    } else {
      ToPdfa(source, kestrel::kPDFA2b, out);
    }
    QPDF pdf;
    pdf.processFile(out.c_str());
    QPDFObjectHandle one = pdf.getRoot().getKey("/Outlines").getKey("/First");
    QPDFObjectHandle two = one.getKey("/Next");
    EXPECT_EQ(one.getKey("/Title").getUTF8Value(), "one");
    // The first bookmark's action is the script itself, so /A goes as a whole while its
    // destination stays.
    EXPECT_FALSE(one.hasKey("/A"));
    EXPECT_TRUE(one.getKey("/Dest").isArray());
    // The second bookmark's own action is a harmless jump and stays; what goes is the script
    // chained to it through /Next.
    EXPECT_TRUE(two.getKey("/A").getKey("/S").isNameAndEquals("/GoTo"));
    EXPECT_FALSE(two.getKey("/A").hasKey("/Next"));
    QPDFObjectHandle parent = pdf.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayItem(0);
    EXPECT_FALSE(parent.hasKey("/AA"));
    // The kid is checked apart from its parent, because removing scripts from the top-level fields
    // alone would leave this one.
    EXPECT_FALSE(parent.getKey("/Kids").getArrayItem(0).hasKey("/A"));
  }
  const std::string kept = dir.File("source.pdf");
  // Saved after both conversions, so a clone that shared objects with its source and stripped them
  // there would be noticed here.
  Save(source, 1, kept);
  QPDF again;
  again.processFile(kept.c_str());
  EXPECT_TRUE(again.getRoot().getKey("/Outlines").getKey("/First").hasKey("/A"));
  EXPECT_TRUE(again.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayItem(0).hasKey("/AA"));
}

// LZW of literal codes only: a clear code, each byte as its own 9-bit
// code, the end code (short data never widens the codes).
std::string Lzw(const std::string& data) {
  // 256 is the clear code and 257 the end code; byte values stand for themselves.
  std::vector<int> codes = {256};
  for (unsigned char c : data) codes.push_back(c);
  codes.push_back(257);
  std::string out;
  unsigned long bits = 0;
  int held = 0;
  for (int code : codes) {
    // Codes are packed with the high bit first. At most 7 bits are waiting before a code is added,
    // so at most 16 are held, and older bits pushed upwards are masked off. For "A" the codes 256,
    // 65 and 257 give 27 bits, written as 80 10 60 and, with the last 3 bits padded, 20 in hex.
    bits = (bits << 9) | static_cast<unsigned>(code);
    held += 9;
    while (held >= 8) {
      out += static_cast<char>((bits >> (held - 8)) & 0xff);
      held -= 8;
    }
  }
  // Moves the remaining bits to the top of a final byte and fills it with zeros.
  if (held > 0) out += static_cast<char>((bits << (8 - held)) & 0xff);
  return out;
}

std::string Hex(const std::string& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte of 0x80 or more would otherwise give a negative index into
  // digits. The letter "A", 65, becomes "41", and the final '>' is the end mark of ASCIIHexDecode.
  for (unsigned char c : data) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

// Content compressed with LZW, alone or after another filter, is Flate in
// the copy and draws the same.
TEST_F(Convert, LzwContentIsRecompressed) {
  const std::string content = "BT /F1 24 Tf 20 150 Td (Packed) Tj ET 0 0 1 rg 20 20 60 60 re f";
  struct Case {
    const char* filter;
    std::string data;
  };
  int made = 0;
  for (const Case& c : {Case{"/LZWDecode", Lzw(content)}, Case{"[/ASCIIHexDecode /LZWDecode]", Hex(Lzw(content))}}) {
    SCOPED_TRACE(c.filter);
    const std::string plain = dir.File("lzw" + std::to_string(++made) + ".pdf");
    // Assembled by hand because Page takes no filter for its content. The objects are numbered in
    // order, which makes the content object 4 and the font object 5.
    testpdf::Store(plain, testpdf::Assemble({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(c.data.size()) + " /Filter " + c.filter + " >>\nstream\n" + c.data +
            "\nendstream",
        kFont}));
    // Proves that the hand-packed LZW data can be read at all. Without it, a mistake in Lzw or Hex
    // would look like a failure of the conversion.
    ASSERT_NE(Output("pdftotext " + plain + " -").find("Packed"), std::string::npos);
    CDocument* source = Open(plain);
    const std::string out = dir.File("lzw-a" + std::to_string(made) + ".pdf");
    CDocument* copy = ToPdfa(source, kestrel::kPDFA2b, out);
    EXPECT_EQ(kestrel::test::ConformanceFindings(copy->GetPDDoc(), false, kestrel::kPDFA2b), "");
    // Here grep prints a count, so the expected text is a zero with its line break; -a makes it
    // treat the binary file as text.
    EXPECT_EQ(Output("qpdf --qdf --object-streams=disable " + out + " - | grep -ac LZWDecode"), "0\n");
    EXPECT_NE(Output("pdftotext " + out + " -").find("Packed"), std::string::npos);
    ExpectLooksAlike(plain, out);
  }
}

TEST_F(Convert, ConversionOutcomesOfTheExtensions) {
  const std::string plain = Page("one.pdf", "0 0 1 rg 10 10 50 50 re f", "<< >>");
  CDocument* source = Open(plain);
  // Taken after the source is open, so a stable count afterwards means the failed conversions left
  // no document behind.
  const long documents = kestrel::test::LiveDocuments();
  struct Case {
    ExtensionFault fault;
    Kind kind;
    std::string pdfa, pdfx;  // empty: no exception, no document
  };
  // A failed start or table check gives the general message for the format. An engine error
  // arrives as a library exception with its own code and title. An answer of zero gives neither an
  // exception nor a document.
  const Case cases[] = {
      {ExtensionFault::kInitializeFails, Kind::Application, "Could not convert the document to PDF/A.",
       "Could not convert the document to PDF/X."},
      {ExtensionFault::kTableCheckFails, Kind::Application, "Could not convert the document to PDF/A.",
       "Could not convert the document to PDF/X."},
      {ExtensionFault::kEngineError, Kind::Library, "", ""},
      {ExtensionFault::kAnswerZero, Kind::Application, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    kestrel::test::SetExtensionFault(kProcessor, c.fault);
    for (bool pdfx : {false, true}) {
      if (pdfx) {
        CSharp_Document_CloneAsPDFXDocumentInternal(source, kestrel::kPDFX4, PdfxParams());
      } else {
        CSharp_Document_CloneAsPDFADocumentInternal(source, kestrel::kPDFA2b, PdfaParams());
      }
      // Tested before the empty-text case, because the engine error's row has empty texts too and
      // would otherwise be taken for an outcome without an exception.
      if (c.fault == ExtensionFault::kEngineError) {
        const host::Pending p = host::TakePending().at(0);
        EXPECT_EQ(p.kind, Kind::Library);
        EXPECT_EQ(p.code, kestrel::kErrConvertFindings);
        EXPECT_EQ(p.title, pdfx ? u"Document.CloneAsPDFXDocument failed." : u"Document.CloneAsPDFADocument failed.");
      } else if (!(pdfx ? c.pdfx : c.pdfa).empty()) {
        host::ExpectPending(c.kind, pdfx ? c.pdfx : c.pdfa);
      } else {
        EXPECT_TRUE(host::NoPending());
      }
      EXPECT_TRUE(host::Proxies().empty());
      EXPECT_EQ(kestrel::test::LiveDocuments(), documents);  // the new engine document was closed
    }
    const auto calls = kestrel::test::ExtensionCallCounts(kProcessor);
    // Starts and ends have to balance for both formats together, whichever fault was set.
    EXPECT_EQ(calls.initialized, calls.terminated);
  }
  // A missing extension is a failed start.
  kestrel::test::ResetHooks();
  kestrel::test::RemoveTable(kProcessor);
  CSharp_Document_CloneAsPDFADocumentInternal(source, kestrel::kPDFA2b, PdfaParams());
  host::ExpectPending(Kind::Application, "Could not convert the document to PDF/A.");
  kestrel::test::ResetHooks();

  // The low half of the save flags is not sign-extended.
  kestrel::test::ForceConversionSaveFlags(0x8001, 0x2);
  CSharp_Document_CloneAsPDFADocumentInternal(source, kestrel::kPDFA2b, PdfaParams());
  auto* copy = host::Expect<CDocument>(FactoryClass::Document);
  // The expected value joins 0x2 as the upper half with 0x8001 as the lower one: 0x20000 + 0x8001
  // = 0x28001. Sign extension would turn 0x8001 into 0xFFFF8001, and the upper half would be lost
  // in the set bits. The comparison is made unsigned for the same reason.
  EXPECT_EQ(static_cast<unsigned>(CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(copy)), 0x28001u);

  CSharp_Document_CloneAsPDFADocumentInternal(source, 2, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFAConvertParams");
  CSharp_Document_RetrieveCloneAsPDFXDocumentSaveFlags(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument const *");
}

TEST_F(Convert, PdfAConversionsOnTwoThreadsNeverOverlap) {
  const std::string plain = Page("t.pdf", "0 0 1 rg 10 10 50 50 re f", "<< >>");
  // Holds each conversion long enough that two running together would overlap and be counted.
  kestrel::test::SetConversionDelay(150);
  std::atomic<int> made{0};
  // Works on the C++ classes directly and not through the exports, so the host's records are not
  // shared between the threads. The library object is declared before the document and is
  // therefore destroyed after it.
  auto convert = [&] {
    kestrel::CLibrary library;
    CDocument doc(Wide(plain));
    if (doc.CloneAsPDFADocument(kestrel::kPDFA2b, CPDFAConvertParams()) != nullptr) ++made;
  };
  std::thread one(convert), two(convert);
  one.join();
  two.join();
  EXPECT_EQ(made.load(), 2);
  // Both conversions succeeded, yet the highest number in progress at once was one, so they were
  // run one after the other.
  EXPECT_EQ(kestrel::test::MostConversionsAtOnce(), 1);
}

TEST_F(Convert, FlatteningKeepsTextAndLook) {
  // "Beside" sits at height 20, clear of the translucent rectangle that spans 130 to 180, while
  // "Under" at 150 lies beneath it. Both words must remain text after flattening.
  const std::string plain = Page(
      "flat.pdf",
      "BT /F1 20 Tf 10 20 Td (Beside) Tj ET BT /F1 20 Tf 20 150 Td (Under) Tj ET q /G0 gs 0 0.5 0 rg 10 130 170 50 re f Q",
      "<< /Font << /F1 5 0 R >> /ExtGState << /G0 6 0 R >> >>", {kFont, kHalf});
  CDocument* doc = Open(plain);
  EXPECT_EQ(CSharp_Document_FlattenTransparency__SWIG_0(doc), 1);
  const auto call = kestrel::test::LastFlattenCall();
  // Page indexes start at 0 and the last one is included, so the overload without a range asks for
  // 0 to 0 on a one-page document.
  EXPECT_EQ(call.first, 0);
  EXPECT_EQ(call.last, 0);
  // No parameters were passed, and 300 is the default ExternalDPI of the parameter record.
  EXPECT_EQ(call.settings.externalDPI, 300.0f);
  const std::string out = dir.File("flat-out.pdf");
  Save(doc, 1, out);
  EXPECT_TRUE(rendertest::QpdfCheck(out));
  const std::string text = Output("pdftotext " + out + " -");
  EXPECT_NE(text.find("Beside"), std::string::npos) << text;
  EXPECT_NE(text.find("Under"), std::string::npos) << text;
  ExpectLooksAlike(plain, out);
  QPDF pdf;
  pdf.processFile(out.c_str());
  QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  QPDFObjectHandle states = page.getKey("/Resources").getKey("/ExtGState");
  // Either the page has no graphics states left or the half-opaque one is no longer among them.
  EXPECT_TRUE(!states.isDictionary() || !states.hasKey("/G0"));

  // An update of the flattened page reopens with it.
  const std::string copy = dir.File("flat-copy.pdf");
  // The next save writes over the file it was opened from, so it works on a copy and plain stays
  // as the reference for the comparison.
  ASSERT_EQ(rendertest::Run("cp '" + plain + "' '" + copy + "'"), 0);
  CDocument* again = Open(copy);
  EXPECT_EQ(CSharp_Document_FlattenTransparency__SWIG_0(again), 1);
  Save(again, 0, copy);
  EXPECT_TRUE(rendertest::QpdfCheck(copy));
  QPDF updated;
  updated.processFile(copy.c_str());
  QPDFObjectHandle updatedPage = QPDFPageDocumentHelper(updated).getAllPages().at(0).getObjectHandle();
  QPDFObjectHandle updatedStates = updatedPage.getKey("/Resources").getKey("/ExtGState");
  EXPECT_TRUE(!updatedStates.isDictionary() || !updatedStates.hasKey("/G0"));
  ExpectLooksAlike(plain, copy);
}

TEST_F(Convert, FlatteningRangesQualityAndDescription) {
  EXPECT_FALSE(g_openJpegAtStart);
  EXPECT_FALSE(g_libxml2AtStart);  // the metadata tests read and write through it
  // The three pages have the same content, so one text search and one look at the images speak for
  // the whole file.
  std::vector<std::string> contents(3, "q /G0 gs 1 0 0 rg 10 10 100 100 re f Q BT /F1 20 Tf 20 150 Td (Kept) Tj ET");
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
  // Page i becomes object 3 + 2i and its content object 4 + 2i: for i = 2 these are 7 and 8. The
  // font and the graphics state that follow are then 9 and 10, as the resources say.
  for (int i = 0; i < 3; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 9 0 R >> "
                      "/ExtGState << /G0 10 0 R >> >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                      "\nendstream");
  }
  objects.push_back(kFont);
  objects.push_back(kHalf);
  const std::string plain = dir.File("three.pdf");
  testpdf::Store(plain, testpdf::Assemble(objects));
  CDocument* doc = Open(plain);
  CSharp_new_FlattenTransparencyParams__SWIG_0();
  auto* params = host::Expect<CFlattenTransparencyParams>(FactoryClass::FlattenTransparencyParams);

  // 3 to 1 reaches the flattener as it is, and flattens nothing.
  EXPECT_EQ(CSharp_Document_FlattenTransparency__SWIG_2(doc, params, 3, 1), 0);
  // The call record shows that the reversed range was neither swapped nor clipped to the
  // document's three pages.
  EXPECT_EQ(kestrel::test::LastFlattenCall().first, 3);
  EXPECT_EQ(kestrel::test::LastFlattenCall().last, 1);
  // The description in the parameters is still the empty default, and then none is handed to the
  // flattener.
  EXPECT_FALSE(kestrel::test::LastFlattenCall().hadDescription);

  // Quality 0 draws the page whole: its text goes with it.
  CSharp_FlattenTransparencyParams_Quality_set(params, 0);
  CSharp_FlattenTransparencyParams_ColorCompressionScheme_set(params, 2);  // JPEG 2000
  CSharp_FlattenTransparencyParams_ProfileDescription_set(params, host::Bstr(u"Proof"));
  // The result counts flattened pages. Without a range that is 3, and the last index passed on is
  // 2.
  EXPECT_EQ(CSharp_Document_FlattenTransparency__SWIG_1(doc, params), 3);
  // Written as a JPEG 2000 image is made, this is the counterpart of the check at the start of the
  // test: the library is present now.
  EXPECT_TRUE(testsupport::Loaded("libopenjp2.so.7"));
  EXPECT_EQ(kestrel::test::LastFlattenCall().last, 2);
  EXPECT_EQ(kestrel::test::LastFlattenCall().description, u"Proof");
  const std::string out = dir.File("whole.pdf");
  Save(doc, 1, out);
  EXPECT_TRUE(rendertest::QpdfCheck(out));
  EXPECT_EQ(Output("pdftotext " + out + " -").find("Kept"), std::string::npos);
  EXPECT_NE(Output("pdfimages -list " + out).find("jpx"), std::string::npos);
  ExpectLooksAlike(plain, out);

  // A start that fails destroys the description it made.
  const long texts = kestrel::test::LiveTextObjects();
  kestrel::test::SetExtensionFault(kFlattener, ExtensionFault::kInitializeFails);
  CSharp_Document_FlattenTransparency__SWIG_1(doc, params);
  host::ExpectPending(Kind::Application, "Error initializing PDF flattener.");
  // The parameters still carry "Proof", so this call does make a text object; the count must be
  // back where it was although the flattener never started.
  EXPECT_EQ(kestrel::test::LiveTextObjects(), texts);
  const auto calls = kestrel::test::ExtensionCallCounts(kFlattener);
  EXPECT_EQ(calls.initialized, calls.terminated);

  CSharp_Document_FlattenTransparency__SWIG_1(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFlattenTransparencyParams");
}

TEST_F(Convert, FlattenedShadesUseTheGradientResolution) {
  const std::string plain =
      Page("shade.pdf", "q /G0 gs 50 50 100 100 re W n /Sh0 sh Q",
           "<< /ExtGState << /G0 5 0 R >> /Shading << /Sh0 6 0 R >> >>",
           {kHalf, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 150 0] /Function << /FunctionType 2 "
                   "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"});
  CDocument* doc = Open(plain);
  // The two resolutions differ on purpose, 72 and 300, so the one found in the output tells which
  // of them was used for the gradient.
  CSharp_new_FlattenTransparencyParams__SWIG_1(1, 1, 1, 72, 300, 1, 100);
  auto* params = host::Expect<CFlattenTransparencyParams>(FactoryClass::FlattenTransparencyParams);
  CSharp_FlattenTransparencyParams_ColorCompressionScheme_set(params, 1);
  EXPECT_EQ(CSharp_Document_FlattenTransparency__SWIG_1(doc, params), 1);
  const std::string out = dir.File("shade-out.pdf");
  Save(doc, 1, out);
  // Drawn at 72 pixels an inch, not 300.
  const std::string images = Output("pdfimages -list " + out + " | tail -1");
  std::istringstream fields(images);
  std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
  // The row of pdfimages has the object number as two words, at 10 and 11, which puts x-ppi at 12.
  // Fourteen words guarantee that this index exists.
  ASSERT_GE(words.size(), 14u) << images;
  EXPECT_EQ(words[12], "72") << images;  // x-ppi
  ExpectLooksAlike(plain, out);
}

// An XPS package of one 360 by 270 point page: a red path, an image and a
// line of TrueType text.
std::string MakeXps(const testpdf::TempDir& dir) {
  const std::string root = dir.File("xps");
  const std::string pages = root + "/Documents/1/Pages";
  // The directories must exist before the parts are written into them by the helper below.
  rendertest::Run("mkdir -p '" + pages + "' '" + root + "/_rels' '" + root + "/Resources'");
  auto write = [&](const std::string& name, const std::string& text) { testpdf::Store(root + "/" + name, text); };
  write("[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
        "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
        "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
        "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
  write("_rels/.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
        "Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\"/></Relationships>");
  write("FixedDocumentSequence.fdseq",
        "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
        "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>");
  write("Documents/1/FixedDocument.fdoc",
        "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">"
        "<PageContent Source=\"/Documents/1/Pages/1.fpage\"/></FixedDocument>");
  // XPS units are 1/96 inch, so 480 by 360 units are 360 by 270 points. The red path from 20 to
  // 120 units lies at 15 to 90 points, and the image from 200 to 300 units at 150 to 225 points
  // across.
  write("Documents/1/Pages/1.fpage",
        "<FixedPage Width=\"480\" Height=\"360\" xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"en-US\">"
        "<Path Fill=\"#FFFF0000\" Data=\"M 20,20 L 120,20 120,120 20,120 Z\"/>"
        "<Path Data=\"M 200,20 L 300,20 300,120 200,120 Z\"><Path.Fill>"
        "<ImageBrush ImageSource=\"/Resources/blue.png\" Viewbox=\"0,0,4,4\" ViewboxUnits=\"Absolute\" "
        "Viewport=\"200,20,100,100\" ViewportUnits=\"Absolute\"/></Path.Fill></Path>"
        "<Glyphs Fill=\"#FF000000\" FontUri=\"/Resources/font.ttf\" FontRenderingEmSize=\"32\" OriginX=\"20\" "
        "OriginY=\"250\" UnicodeString=\"Hello XPS\"/></FixedPage>");
  rendertest::Run("cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + root + "/Resources/font.ttf'");
  rendertest::Run("convert -size 4x4 xc:blue '" + root + "/Resources/blue.png'");
  const std::string file = dir.File("page.xps");
  // Zipping from inside the root makes the entry names relative to the package, as the part names
  // above require. The quotes stop the shell from reading the brackets as a pattern, and the
  // archive itself lies outside the zipped tree.
  rendertest::Run("cd '" + root + "' && zip -q -X -r '" + file + "' '[Content_Types].xml' _rels FixedDocumentSequence.fdseq "
                  "Documents Resources");
  return file;
}

TEST_F(Convert, XpsPackageOpensAsADocument) {
  const std::string xps = MakeXps(dir);
  // Even with a valid package, a null parameter record is refused before a document is made.
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(xps)), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CXPSConvertParams");
  CSharp_new_XPSConvertParams__SWIG_0();
  auto* params = host::Expect<CXPSConvertParams>(FactoryClass::XPSConvertParams);
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(xps)), params);
  auto* doc = host::Expect<CDocument>(FactoryClass::Document);
  EXPECT_EQ(host::TakeBstr(CSharp_Document_FileName_get(doc)), Wide(xps));
  // The XPS file is never written over.
  CSharp_Document_Save__SWIG_2(doc, 1);
  // The document reports the XPS path as its file name but does not take it as a place to save to,
  // so a save without a path is refused.
  host::ExpectPending(Kind::Application, "Document does not have a saved filename");
  const std::string out = dir.File("from-xps.pdf");
  Save(doc, 1, out);
  EXPECT_TRUE(rendertest::QpdfCheck(out));
  EXPECT_NE(Output("pdfinfo " + out).find(" 360 x 270 pts"), std::string::npos)
      << Output("pdfinfo " + out + " | grep 'Page size'");
  EXPECT_NE(Output("pdftotext " + out + " -").find("Hello XPS"), std::string::npos);
  const auto page = Pdftoppm(out, 72);
  // Stops the test on another width, because the lookup below depends on it for its offsets.
  ASSERT_EQ(page.width, 360);
  // Reads one colour byte from rows of three-byte pixels, counted from the top left. For x 190, y
  // 50 and blue, the offset is (50 * 360 + 190) * 3 + 2 = 54572. At 72 dots an inch the
  // coordinates are points: 190 falls within the image's 150 to 225, and 50 within the path's 15
  // to 90.
  auto at = [&](int x, int y, int c) { return page.data[(static_cast<std::size_t>(y) * page.width + x) * 3 + c]; };
  EXPECT_GT(at(50, 50, 0), 200);   // the red path
  EXPECT_LT(at(50, 50, 2), 60);
  EXPECT_GT(at(190, 50, 2), 200);  // the blue image
  EXPECT_LT(at(190, 50, 0), 60);
}

TEST_F(Convert, XpsFailures) {
  const std::string xps = MakeXps(dir);
  const auto before = kestrel::test::ExtensionCallCounts(kXps);
  // Building the record with a missing file succeeds; the refusal comes when a document is opened
  // with it.
  CSharp_new_XPSConvertParams__SWIG_1(host::Bstr(Wide(dir.File("none.joboptions"))));
  auto* missing = host::Expect<CXPSConvertParams>(FactoryClass::XPSConvertParams);
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(xps)), missing);
  host::ExpectPending(Kind::Application, "The specified .joboptions file does not exist!");
  // The settings file is checked first: the converter was not even started, so there is nothing to
  // end.
  EXPECT_EQ(kestrel::test::ExtensionCallCounts(kXps).initialized, before.initialized);

  CSharp_new_XPSConvertParams__SWIG_0();
  auto* params = host::Expect<CXPSConvertParams>(FactoryClass::XPSConvertParams);
  CSharp_new_Document__SWIG_3(nullptr, params);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  kestrel::test::SetExtensionFault(kXps, ExtensionFault::kInitializeFails);
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(xps)), params);
  host::ExpectPending(Kind::Application, "Error initializing XPS converter.");
  // Here an answer of zero becomes an exception, whereas the PDF/A and PDF/X clones report neither
  // an error nor a document for it.
  kestrel::test::SetExtensionFault(kXps, ExtensionFault::kAnswerZero);
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(xps)), params);
  host::ExpectPending(Kind::Application, "XPS to PDF conversion failed. No document was created.");
  kestrel::test::ResetHooks();
  const std::string junk = dir.File("junk.xps");
  testpdf::Store(junk, "not a package");
  CSharp_new_Document__SWIG_3(host::Bstr(Wide(junk)), params);
  // With the faults reset, the engine itself rejects the file, and its own error code comes
  // through in place of a general message.
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrXPSFile);
  EXPECT_TRUE(host::Proxies().empty());
  const auto after = kestrel::test::ExtensionCallCounts(kXps);
  // Covers the injected faults and the rejected package together: starts and ends must balance
  // after the last failure too.
  EXPECT_EQ(after.initialized, after.terminated);
  EXPECT_EQ(kestrel::test::LiveCabinets(), 0);
}

}  // namespace
