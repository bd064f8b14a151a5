// Applying redaction marks through the exports: what lay under the marks
// is gone from the saved file (its bytes, its text as pdftotext reads it,
// its pixels), everything else stays as it was, the other annotations over
// the areas go, and a failure leaves the document as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/annotations/DocumentRedactionExports.h"
#include "model/annotations/Redaction.h"
#include "tests/annotations/AnnotationSupport.h"
#include "tests/content/ContentFiles.h"

namespace {

using namespace annottest;
using kestrel::CPoint;
using kestrel::CQuad;
using kestrel::CRedaction;

CQuad Box(double x0, double y0, double x1, double y1) {
  return CQuad(CPoint(x0, y1), CPoint(x1, y1), CPoint(x0, y0), CPoint(x1, y0));
}

struct Quads {
  QuadVectorNative* vector = CSharp_new_QuadVector__SWIG_0();
  explicit Quads(std::initializer_list<CQuad> quads) {
    for (const CQuad& quad : quads) CSharp_QuadVector_Add(vector, const_cast<CQuad*>(&quad));
  }
  ~Quads() { CSharp_delete_QuadVector(vector); }
};

std::unique_ptr<CRedaction> Mark(CPage* page, std::initializer_list<CQuad> boxes) {
  Quads quads(boxes);
  CSharp_new_Redaction__SWIG_13(page, quads.vector);
  if (host::Proxies().empty() || host::Proxies().front().cls != FactoryClass::Redaction) return nullptr;
  return std::unique_ptr<CRedaction>(static_cast<CRedaction*>(host::TakeProxy().object));
}

// The words of the fixture, in a simple font so that their bytes show in
// the file as they are. Page 1 (300 x 300):
//   ALPHA (kept)        at y 250
//   SECRETWORD (gone)   at y 220, BRAVO (kept) on the same line
//   KEEP HIDDENTJ TAIL  at y 190 in one TJ with kerning; HIDDENTJ goes
//   SPLIT HALF          at y 160, one word over two operators, goes
//   INVISIBLE           at y 130 in render mode 3, goes
//   FORMWORD            at y 100 from a form that page 2 draws too; goes
//                       from page 1 only
//   a green bar across x 150..290 at y 40..60 and a blue line at y 66,
//   both cut at x 200..240
// Page 2 draws the form; page 3 is turned a quarter and shows ROTSECRET
// (gone), ROTKEEP and NOFONTSECRET in a font the page does not have, of
// which a mark covers only the middle (gone whole). Page 4 shows CIDSECRET
// (gone) and CIDKEEP in a composite font, for pdftotext's eyes only.
constexpr char kPage1[] =
    "BT /F1 12 Tf 20 250 Td (ALPHA) Tj ET\n"
    "BT /F1 12 Tf 20 220 Td (SECRETWORD) Tj ET\n"
    "BT /F1 12 Tf 200 220 Td (BRAVO) Tj ET\n"
    "BT /F1 12 Tf 20 190 Td [(KEEP) -300 (HIDDENTJ) -300 (TAIL)] TJ ET\n"
    "BT /F1 12 Tf 20 160 Td (SPLIT) Tj (HALF) Tj ET\n"
    "BT 3 Tr /F1 12 Tf 20 130 Td (INVISIBLE) Tj ET\n"
    "/Fm1 Do\n"
    "0 0.6 0 rg 150 40 140 20 re f\n"
    "0 0 1 RG 3 w 150 66 m 290 66 l S\n";
constexpr char kPage2[] = "/Fm1 Do\nBT /F1 12 Tf 20 250 Td (PAGETWO) Tj ET\n";
constexpr char kPage3[] =
    "BT /F1 12 Tf 20 250 Td (ROTSECRET) Tj ET\nBT /F1 12 Tf 20 200 Td (ROTKEEP) Tj ET\n"
    "BT /F9 12 Tf 20 150 Td (NOFONTSECRET) Tj ET\n";

void MakeWords(const std::string& file) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 20 100 Td (FORMWORD) Tj ET\n");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 300]"));
  QPDFObjectHandle formFonts = QPDFObjectHandle::newDictionary();
  formFonts.replaceKey("/F1", font);
  QPDFObjectHandle formResources = QPDFObjectHandle::newDictionary();
  formResources.replaceKey("/Font", formFonts);
  form.getDict().replaceKey("/Resources", formResources);
  QPDFPageDocumentHelper helper(pdf);
  int n = 0;
  // Page 4: a composite font, Identity-H, codes read through /ToUnicode.
  QPDFObjectHandle cmap = QPDFObjectHandle::newStream(
      &pdf,
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Kestrel def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <0020> <007E> <0020> endbfrange\nendcmap CMapName currentdict /CMap defineresource pop end end\n");
  QPDFObjectHandle composite = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [0 -200 "
      "1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> /DW 600 >>] >>"));
  composite.replaceKey("/ToUnicode", cmap);
  auto codes = [](const std::string& text) {
    std::string out = "<";
    for (unsigned char c : text) out += "00" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    return out + ">";
  };
  const std::string page4 = "BT /F2 12 Tf 20 250 Td " + codes("CIDSECRET") + " Tj ET\nBT /F2 12 Tf 20 200 Td " +
                            codes("CIDKEEP") + " Tj ET\n";
  for (const char* content : {kPage1, kPage2, kPage3, page4.c_str()}) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /Font << >> /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.getKey("/Resources").getKey("/Font").replaceKey("/F2", composite);
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Fm1", form);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    if (++n == 3) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    if (n == 1) {
      // A thumbnail would still show what was there.
      QPDFObjectHandle thumb = QPDFObjectHandle::newStream(&pdf, std::string(3 * 4 * 4, '\x7f'));
      thumb.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(4));
      thumb.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(4));
      thumb.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
      thumb.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      page.replaceKey("/Thumb", thumb);
      // A note over SECRETWORD with its popup, a field whose only widget
      // lies over it too, and a link elsewhere.
      QPDFObjectHandle note = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Text /Rect [60 215 80 235] /Contents (NOTESECRET) >>"));
      QPDFObjectHandle popup = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Popup /Rect [200 200 280 280] >>"));
      popup.replaceKey("/Parent", note);
      note.replaceKey("/Popup", popup);
      QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (FIELDSECRET) /Rect [100 215 140 232] >>"));
      QPDFObjectHandle link = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [20 270 80 290] /Border [0 0 0] >>"));
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({note, popup, field, link}));
      QPDFObjectHandle acroForm = QPDFObjectHandle::newDictionary();
      acroForm.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
      pdf.getRoot().replaceKey("/AcroForm", acroForm);
    }
    helper.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.write();
}

// The file as qpdf writes it uncompressed, without object streams.
std::string Uncompressed(const std::string& pdf, const std::string& out) {
  Run("qpdf --qdf --object-streams=disable '" + pdf + "' '" + out + "'");
  return Slurp(out);
}

bool Has(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

class RedactionApplyTest : public AnnotationTest {
 protected:
  // Marks over every word to go on pages 1 and 3.
  void MarkAll(CDocument* doc) {
    std::unique_ptr<CPage> first = Page(doc, 0);
    marks.push_back(Mark(first.get(), {Box(15, 216, 150, 233), Box(54, 186, 116, 202)}));
    marks.push_back(Mark(first.get(), {Box(15, 156, 90, 172), Box(15, 126, 100, 142), Box(15, 96, 100, 112)}));
    marks.push_back(Mark(first.get(), {Box(200, 30, 240, 70)}));
    std::unique_ptr<CPage> third = Page(doc, 2);
    marks.push_back(Mark(third.get(), {Box(15, 246, 100, 262), Box(80, 146, 120, 162)}));
    std::unique_ptr<CPage> fourth = Page(doc, 3);
    marks.push_back(Mark(fourth.get(), {Box(15, 246, 90, 262)}));
    for (const auto& mark : marks) ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(host::NoPending());
  }
  std::vector<std::unique_ptr<CRedaction>> marks;
};

TEST_F(RedactionApplyTest, SavedFileHoldsNoneOfTheRedactedWordsAndEveryOther) {
  const std::string file = dir.File("words.pdf");
  MakeWords(file);
  Raster before = Render144(file, 0, dir.File("before"));
  for (int flags : {1, 0}) {
    SCOPED_TRACE(flags == 1 ? "full save" : "asked as an update");
    const std::string out = dir.File("out" + std::to_string(flags) + ".pdf");
    std::filesystem::copy_file(file, out, std::filesystem::copy_options::overwrite_existing);
    {
      Document doc = Open(out);
      MarkAll(doc.get());
      EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(doc.get()), 1u);
      ASSERT_TRUE(host::NoPending());
      marks.clear();
      // The update keeps no byte of the file as it was.
      Save(doc.get(), flags, out);
      ASSERT_TRUE(host::NoPending());
    }
    EXPECT_TRUE(QpdfCheck(out));
    const std::string bytes = Uncompressed(out, dir.File("qdf.pdf"));
    for (const char* word : {"SECRETWORD", "HIDDENTJ", "SPLIT", "HALF", "INVISIBLE", "ROTSECRET", "NOFONTSECRET", "NOTESECRET",
                             "FIELDSECRET"}) {
      EXPECT_FALSE(Has(bytes, word)) << word;
    }
    EXPECT_FALSE(Has(bytes, "/Subtype /Redact")) << "applied marks go";
    EXPECT_FALSE(Has(bytes, "/Thumb"));
    const std::string first = Text(out, 0, 0, dir.File("p1.txt"));
    for (const char* word : {"SECRETWORD", "HIDDENTJ", "SPLIT", "HALF", "INVISIBLE", "FORMWORD"}) {
      EXPECT_FALSE(Has(first, word)) << word;
    }
    for (const char* word : {"ALPHA", "BRAVO", "KEEP", "TAIL"}) EXPECT_TRUE(Has(first, word)) << word;
    const std::string second = Text(out, 1, 1, dir.File("p2.txt"));
    EXPECT_TRUE(Has(second, "FORMWORD"));
    EXPECT_TRUE(Has(second, "PAGETWO"));
    const std::string third = Text(out, 2, 2, dir.File("p3.txt"));
    EXPECT_FALSE(Has(third, "ROTSECRET"));
    EXPECT_TRUE(Has(third, "ROTKEEP"));
    const std::string fourth = Text(out, 3, 3, dir.File("p4.txt"));
    EXPECT_FALSE(Has(fourth, "CIDSECRET"));
    EXPECT_TRUE(Has(fourth, "CIDKEEP"));

    // The link away from the areas stays; the note, its popup and the
    // field's widget go, the field with them.
    Read read = ReadBack(out, 0);
    EXPECT_EQ(Subtypes(read), std::vector<std::string>{"/Link"});
    EXPECT_EQ(read.pdf->getRoot().getKey("/AcroForm").getKey("/Fields").getArrayNItems(), 0);

    // Inside the areas the interior color (black by default), outside
    // them the page as it was.
    Raster after = Render144(out, 0, dir.File("after"));
    ASSERT_EQ(after.width, before.width);
    for (auto [x, y] : std::vector<std::pair<double, double>>{{30, 224}, {80, 194}, {220, 50}, {18, 140}}) {
      const Color c = after.At(x, y);
      EXPECT_TRUE(c.r < 40 && c.g < 40 && c.b < 40) << x << "," << y << " " << c;
    }
    int differing = 0;
    for (int py = 0; py < after.height; ++py) {
      for (int px = 0; px < after.width; ++px) {
        const double x = px / 2.0, y = (after.height - 1 - py) / 2.0;
        // The note's icon, which goes with the note, counts as inside.
        const bool inside = (x >= 13 && x <= 152 && y >= 214 && y <= 235) || (x >= 58 && x <= 82 && y >= 213 && y <= 237) || (x >= 52 && x <= 118 && y >= 184 && y <= 204) ||
                            (x >= 13 && x <= 102 && y >= 94 && y <= 174) || (x >= 198 && x <= 242 && y >= 28 && y <= 72);
        if (inside) continue;
        const std::size_t at = (static_cast<std::size_t>(py) * after.width + px) * 3;
        for (int k = 0; k < 3; ++k) {
          if (std::abs(static_cast<unsigned char>(after.pixels[at + k]) - static_cast<unsigned char>(before.pixels[at + k])) > 60) {
            ++differing;
            break;
          }
        }
      }
    }
    EXPECT_LE(differing, 8);
    // The bar is cut, not removed: green on both sides of its area.
    EXPECT_TRUE(after.At(170, 50).Green()) << after.At(170, 50);
    EXPECT_TRUE(after.At(270, 50).Green()) << after.At(270, 50);
    EXPECT_TRUE(after.At(170, 66).Blue()) << after.At(170, 66);
    EXPECT_TRUE(after.At(270, 66).Blue()) << after.At(270, 66);
    EXPECT_TRUE(after.At(220, 66).r < 40 && after.At(220, 66).b < 40) << after.At(220, 66);
  }
}

TEST_F(RedactionApplyTest, OneNamedMarkIsAppliedAndTheOthersStay) {
  const std::string file = dir.File("words.pdf");
  MakeWords(file);
  Document doc = Open(file);
  MarkAll(doc.get());
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_0(doc.get(), marks[0].get()), 1u);
  ASSERT_TRUE(host::NoPending());
  marks.clear();
  Save(doc.get(), 1, dir.File("one.pdf"));
  const std::string text = Text(dir.File("one.pdf"), 0, 2, dir.File("one.txt"));
  EXPECT_FALSE(Has(text, "SECRETWORD"));
  EXPECT_FALSE(Has(text, "HIDDENTJ"));
  for (const char* word : {"SPLIT", "INVISIBLE", "FORMWORD", "ROTSECRET", "ALPHA"}) EXPECT_TRUE(Has(text, word)) << word;
  // The marks not applied are still there, on both pages.
  EXPECT_EQ(Subtypes(ReadBack(dir.File("one.pdf"), 0)), (std::vector<std::string>{"/Link", "/Redact", "/Redact"}));
  EXPECT_EQ(Subtypes(ReadBack(dir.File("one.pdf"), 2)), std::vector<std::string>{"/Redact"});
}

TEST_F(RedactionApplyTest, AFailureMidwayLeavesTheDocumentAsItWas) {
  const std::string file = dir.File("words.pdf");
  MakeWords(file);
  Document doc = Open(file);
  MarkAll(doc.get());
  // Page 1 is cut, page 3 fails.
  kestrel::test::FailRedactionAtPage(2);
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(doc.get()), 0u);
  std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, static_cast<std::int32_t>(kestrel::kErrGeneral));
  EXPECT_EQ(pending[0].title, u"Applying redactions generated an error.");
  marks.clear();
  Save(doc.get(), 1, dir.File("failed.pdf"));
  ASSERT_TRUE(host::NoPending());
  const std::string text = Text(dir.File("failed.pdf"), 0, 2, dir.File("failed.txt"));
  for (const char* word : {"SECRETWORD", "HIDDENTJ", "FORMWORD", "ROTSECRET"}) EXPECT_TRUE(Has(text, word)) << word;
  EXPECT_EQ(Subtypes(ReadBack(dir.File("failed.pdf"), 0)).size(), 3u + 4u);
  // And the apply succeeds once the failure is gone.
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(doc.get()), 1u);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(RedactionApplyTest, ANullDocumentOrAMarkOfAnotherDocumentIsRefused) {
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(nullptr), 0u);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  // A document without marks: nothing to apply, and nothing changes.
  const std::string file = dir.File("plain.pdf");
  MakeFile(file, {{"<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>"}});
  Document doc = Open(file);
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_0(doc.get(), nullptr), 1u);
  EXPECT_TRUE(host::NoPending());
  Save(doc.get(), 1, dir.File("plain-out.pdf"));
  EXPECT_EQ(Subtypes(ReadBack(dir.File("plain-out.pdf"), 0)), std::vector<std::string>{"/Square"});
  // A mark of another document names nothing of this one.
  const std::string words = dir.File("words.pdf");
  MakeWords(words);
  Document other = Open(words);
  std::unique_ptr<CPage> page = Page(other.get(), 0);
  std::unique_ptr<CRedaction> mark = Mark(page.get(), {Box(15, 216, 150, 233)});
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_0(doc.get(), mark.get()), 0u);
  std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, static_cast<std::int32_t>(kestrel::kErrBadParameter));
  EXPECT_EQ(pending[0].title, u"Applying redactions generated an error.");
}

}  // namespace

namespace {

using namespace annottest;

// One image of each kind, on a 300 x 300 page, each drawn with cells of
// 10 x 10 points: a Flate RGB image (red, 10 x 10 at 20..120), a DCT gray
// image (16 x 16 at 150..310 clipped by the page, mid gray), an inline
// gray image (4 x 4 at 20..60 above the first, light gray) and an image
// mask (8 x 8 at 150..230 across, 160..240 up, blue where it paints).
void MakeImages(const std::string& file, const std::string& jpeg) {
  QPDF pdf;
  pdf.emptyPDF();
  auto image = [&](const std::string& dict, const std::string& data) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle entries = QPDFObjectHandle::parse(dict);
    for (const std::string& key : entries.getKeys()) stream.getDict().replaceKey(key, entries.getKey(key));
    return stream;
  };
  std::string red;
  for (int i = 0; i < 100; ++i) red += std::string("\xff\x00\x00", 3);
  QPDFObjectHandle flate = image("<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8 >>",
                                 red);
  // Its soft mask, opaque throughout at half its resolution.
  flate.getDict().replaceKey("/SMask", image("<< /Type /XObject /Subtype /Image /Width 5 /Height 5 /ColorSpace "
                                             "/DeviceGray /BitsPerComponent 8 >>",
                                             std::string(25, '\xff')));
  QPDFObjectHandle dct = image("<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8 /Filter /DCTDecode >>",
                               jpeg);
  QPDFObjectHandle mask = image("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true "
                                "/BitsPerComponent 1 >>",
                                std::string(8, '\0'));
  const std::string content =
      "q 100 0 0 100 20 20 cm /Im1 Do Q\n"
      "q 160 0 0 160 150 -10 cm /Im2 Do Q\n"
      "q 40 0 0 40 20 150 cm BI /W 4 /H 4 /CS /G /BPC 8 ID " + std::string(16, '\xc8') + " EI Q\n"
      "q 0 0 1 rg 80 0 0 80 150 160 cm /Im3 Do Q\n";
  QPDFObjectHandle page = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << /XObject << >> >> >>"));
  QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
  xobjects.replaceKey("/Im1", flate);
  xobjects.replaceKey("/Im2", dct);
  xobjects.replaceKey("/Im3", mask);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// A PNM file as pdfimages writes it: its size, samples a pixel, and bytes.
struct Pnm {
  int width = 0, height = 0, channels = 1;
  bool bits = false;
  std::string data;
  int At(int row, int column, int channel = 0) const {
    if (bits) {
      const int rowBytes = (width + 7) / 8;
      return (static_cast<unsigned char>(data[row * rowBytes + column / 8]) >> (7 - column % 8)) & 1;
    }
    return static_cast<unsigned char>(data[(static_cast<std::size_t>(row) * width + column) * channels + channel]);
  }
};

Pnm ReadPnm(const std::string& file) {
  const std::string text = Slurp(file);
  std::istringstream header(text);
  std::string magic;
  Pnm pnm;
  header >> magic >> pnm.width >> pnm.height;
  int max = 1;
  if (magic != "P4") header >> max;
  pnm.bits = magic == "P4";
  pnm.channels = magic == "P6" ? 3 : 1;
  pnm.data = text.substr(static_cast<std::size_t>(header.tellg()) + 1);
  return pnm;
}

// The tests that mark areas of a file's first page, apply the marks and
// save the result (flags 1 full, 0 asked as an update).
class RedactingTest : public AnnotationTest {
 protected:
  void RedactFirstPage(const std::string& in, std::initializer_list<CQuad> boxes, std::int32_t flags,
                       const std::string& out) {
    Document doc = Open(in);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CRedaction> mark = Mark(page.get(), boxes);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(doc.get()), 1u);
    ASSERT_TRUE(host::NoPending());
    mark.reset();
    page.reset();
    Save(doc.get(), flags, out);
    ASSERT_TRUE(host::NoPending());
  }
};

class RedactionImageTest : public RedactingTest {};

TEST_F(RedactionImageTest, CoveredCellsAreOverwrittenAndTheRestIsAsBefore) {
  const std::string jpeg = dir.File("gray.jpg");
  ASSERT_EQ(contenttest::Run("convert -size 16x16 xc:'gray(128)' -quality 95 '" + jpeg + "'"), 0);
  const std::string file = dir.File("images.pdf");
  MakeImages(file, Slurp(jpeg));
  // The top left 3 x 3 cells of the first image, the mask's rows 1 to 3 of
  // its first 3 columns, the top left 2 x 2 of the inline image, the top
  // left 2 x 2 of the DCT image's part on the page (its rows 1 and 2, as
  // row 0 lies off it).
  RedactFirstPage(file, {Box(21, 91, 49, 119), Box(151, 201, 179, 229), Box(21, 171, 39, 189), Box(151, 121, 169, 139)},
                  1, dir.File("out.pdf"));
  EXPECT_TRUE(QpdfCheck(dir.File("out.pdf")));
  ASSERT_EQ(contenttest::Run("pdfimages '" + dir.File("out.pdf") + "' '" + dir.File("img") + "'"), 0);
  const Pnm flate = ReadPnm(dir.File("img-000.ppm"));
  ASSERT_EQ(flate.width, 10);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const bool covered = r < 3 && c < 3;
      EXPECT_EQ(flate.At(r, c, 0), covered ? 0 : 255) << r << "," << c;
    }
  }
  // The soft mask's cells under the area (its top left 2 x 2, of 5 x 5)
  // are transparent.
  const Pnm smask = ReadPnm(dir.File("img-001.ppm"));
  ASSERT_EQ(smask.width, 5);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) EXPECT_EQ(smask.At(r, c), r < 2 && c < 2 ? 0 : 255) << r << "," << c;
  }
  const Pnm dct = ReadPnm(dir.File("img-002.ppm"));
  ASSERT_EQ(dct.width, 16);
  double error = 0;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const bool covered = r >= 1 && r <= 2 && c < 2;
      const int want = covered ? 0 : 128;
      if (covered) {
        EXPECT_EQ(dct.At(r, c), 0) << r << "," << c;
      } else {
        error += (dct.At(r, c) - want) * (dct.At(r, c) - want);
      }
    }
  }
  // Outside the area the DCT image is as it decoded: well above 40 dB.
  const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(error / 252, 1e-9));
  EXPECT_GT(psnr, 40);
  const Pnm inlined = ReadPnm(dir.File("img-003.ppm"));
  ASSERT_EQ(inlined.width, 4);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(inlined.At(r, c), r < 2 && c < 2 ? 0 : 0xc8) << r << "," << c;
  }
  const Pnm mask = ReadPnm(dir.File("img-004.pbm"));
  ASSERT_EQ(mask.width, 8);
  const int painting = mask.At(7, 7);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) EXPECT_EQ(mask.At(r, c) != painting, r >= 1 && r <= 3 && c < 3) << r << "," << c;
  }
}

}  // namespace

namespace {

using namespace annottest;

// A shading painted over the whole page and a mark without an interior
// color: the shading is clipped out of the area, which shows the paper.
TEST_F(RedactionImageTest, AShadingIsClippedOutOfTheArea) {
  const std::string file = dir.File("shading.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /Shading << /Sh1 << /ShadingType 2 /ColorSpace "
        "/DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 "
        ">> >> >> >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "/Sh1 sh\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    Quads quads{Box(50, 50, 150, 100)};
    CColor black(0.0);
    CSharp_new_Redaction__SWIG_11(page.get(), quads.vector, &black, 0);
    ASSERT_FALSE(host::Proxies().empty());
    std::unique_ptr<CAnnotation> mark(static_cast<CAnnotation*>(host::TakeProxy().object));
    EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(doc.get()), 1u);
    ASSERT_TRUE(host::NoPending());
    mark.reset();
    page.reset();
    Save(doc.get(), 1, dir.File("out.pdf"));
  }
  const Raster after = Render144(dir.File("out.pdf"), 0, dir.File("after"));
  EXPECT_TRUE(after.At(100, 75).White()) << after.At(100, 75);
  EXPECT_TRUE(after.At(100, 150).Red()) << after.At(100, 150);
  EXPECT_TRUE(after.At(20, 75).Red()) << after.At(20, 75);
}

}  // namespace

namespace {

using namespace annottest;

// What can hold a page's content under an area outside the page's own
// stream, on one 300 x 300 page whose lower half (y 0..150) a mark covers:
// an image used only here (gray samples spelling IMGSECRT) with an explicit
// stencil mask (bytes MASKSECR), a form used only here that shows FORMONLY,
// a PostScript XObject holding PSSECRET, and a bar across both halves
// filled with a tiling pattern whose cells show TILESECRET. Marked content
// LOW in the lower half has a structure element whose replacement text is
// STRUCTSECRET; ABOVE stays in the upper half with its own, ABOVETEXT. A
// square annotation in the upper half stays; its appearance shows APKEPT
// and holds APSECRET beyond its box, over the lower half.
void MakeHidden(const std::string& file) {
  QPDF pdf;
  pdf.emptyPDF();
  auto stream = [&](const std::string& dict, const std::string& data) {
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, data);
    QPDFObjectHandle entries = QPDFObjectHandle::parse(dict);
    for (const std::string& key : entries.getKeys()) s.getDict().replaceKey(key, entries.getKey(key));
    return s;
  };
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle image = stream("<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8 >>",
                                  "IMGSECRT");
  image.getDict().replaceKey("/Mask", stream("<< /Type /XObject /Subtype /Image /Width 64 /Height 1 /ImageMask true "
                                             "/BitsPerComponent 1 >>",
                                             "MASKSECR"));
  QPDFObjectHandle form = stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] >>",
                                 "BT /F1 12 Tf 20 60 Td (FORMONLY) Tj ET\n");
  form.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
  form.getDict().getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
  QPDFObjectHandle ps = stream("<< /Type /XObject /Subtype /PS >>", "(PSSECRET) show\n");
  QPDFObjectHandle tiles = stream("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 20] "
                                  "/XStep 100 /YStep 20 >>",
                                  "BT /F1 10 Tf 0 5 Td (TILESECRET) Tj ET\n");
  tiles.getDict().replaceKey("/Resources", form.getDict().getKey("/Resources"));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /Font << >> /XObject << >> >> >>"));
  page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
  QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
  xobjects.replaceKey("/Im1", image);
  xobjects.replaceKey("/Fm1", form);
  xobjects.replaceKey("/Ps1", ps);
  page.getKey("/Resources").replaceKey("/Pattern", QPDFObjectHandle::newDictionary());
  page.getKey("/Resources").getKey("/Pattern").replaceKey("/P1", tiles);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                   &pdf, "/Span << /MCID 1 >> BDC BT /F1 12 Tf 20 250 Td (ABOVE) Tj ET EMC\n"
                                   "/Span << /MCID 0 >> BDC BT /F1 12 Tf 20 80 Td (LOW) Tj ET EMC\nq 200 0 0 20 20 20 cm /Im1 Do Q\n/Fm1 Do\n/Ps1 Do\n"
                                   "/Pattern cs /P1 scn 20 100 260 100 re f\n"));
  page.replaceKey("/StructParents", QPDFObjectHandle::newInteger(0));
  QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructTreeRoot >>"));
  auto element = [&](int mcid, const char* text) {
    QPDFObjectHandle e = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructElem /S /Span >>"));
    e.replaceKey("/P", root);
    e.replaceKey("/Pg", page);
    e.replaceKey("/K", QPDFObjectHandle::newInteger(mcid));
    e.replaceKey("/ActualText", QPDFObjectHandle::newString(text));
    return e;
  };
  QPDFObjectHandle low = element(0, "STRUCTSECRET"), high = element(1, "ABOVETEXT");
  root.replaceKey("/K", QPDFObjectHandle::newArray({low, high}));
  root.replaceKey("/ParentTree", QPDFObjectHandle::newDictionary());
  root.getKey("/ParentTree").replaceKey("/Nums", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                                              QPDFObjectHandle::newArray({low, high})}));
  pdf.getRoot().replaceKey("/StructTreeRoot", root);
  QPDFObjectHandle appearance = stream("<< /Type /XObject /Subtype /Form /BBox [0 0 60 40] >>",
                                       "BT /F1 10 Tf 5 15 Td (APKEPT) Tj 0 -200 Td (APSECRET) Tj ET\n");
  appearance.getDict().replaceKey("/Resources", form.getDict().getKey("/Resources"));
  QPDFObjectHandle square = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [200 250 260 290] >>"));
  square.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", appearance}}));
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({square}));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

class RedactionHiddenTest : public RedactingTest {};

TEST_F(RedactionHiddenTest, NothingDrawnUnderTheAreaIsLeftInTheFile) {
  const std::string file = dir.File("hidden.pdf");
  MakeHidden(file);
  for (int flags : {1, 0}) {
    SCOPED_TRACE(flags == 1 ? "full save" : "asked as an update");
    const std::string out = dir.File("out" + std::to_string(flags) + ".pdf");
    std::filesystem::copy_file(file, out, std::filesystem::copy_options::overwrite_existing);
    RedactFirstPage(out, {Box(0, 0, 300, 150)}, flags, out);
    EXPECT_TRUE(QpdfCheck(out));
    const std::string bytes = Uncompressed(out, dir.File("qdf.pdf"));
    for (const char* secret : {"IMGSECRT", "MASKSECR", "FORMONLY", "PSSECRET", "TILESECRET", "STRUCTSECRET", "APSECRET"}) {
      EXPECT_FALSE(Has(bytes, secret)) << secret;
    }
    EXPECT_TRUE(Has(bytes, "ABOVE"));
    EXPECT_TRUE(Has(bytes, "APKEPT"));
    EXPECT_TRUE(Has(bytes, "ABOVETEXT"));
    const std::string text = Text(out, 0, 0, dir.File("hidden.txt"));
    EXPECT_FALSE(Has(text, "FORMONLY"));
    EXPECT_TRUE(Has(text, "ABOVE"));
  }
}

// Resources the pages inherit from the page tree: the image drawn under
// the area (samples INHSECRT) leaves the file, while another page that
// inherits the same resources keeps drawing what it draws (an image of its
// own, KEPTIMGE).
TEST_F(RedactionHiddenTest, OriginalsInheritedFromThePageTreeLeaveTheFile) {
  const std::string file = dir.File("inherited.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    auto image = [&](const std::string& samples) {
      QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, samples);
      QPDFObjectHandle entries = QPDFObjectHandle::parse(
          "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>");
      for (const std::string& key : entries.getKeys()) s.getDict().replaceKey(key, entries.getKey(key));
      return s;
    };
    for (const char* data : {"q 200 0 0 20 20 20 cm /Im1 Do Q\n", "q 200 0 0 20 20 220 cm /Im2 Do Q\n"}) {
      QPDFObjectHandle page =
          pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] >>"));
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, data));
      QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im1", image("INHSECRT")}, {"/Im2", image("KEPTIMGE")}}));
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    root.replaceKey("/Resources", resources);
    for (QPDFObjectHandle kid : root.getKey("/Kids").aitems()) kid.removeKey("/Resources");
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  ASSERT_TRUE(Has(Uncompressed(file, dir.File("before.pdf")), "INHSECRT"));
  const std::string out = dir.File("inherited-out.pdf");
  RedactFirstPage(file, {Box(0, 0, 300, 150)}, 1, out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string bytes = Uncompressed(out, dir.File("after.pdf"));
  EXPECT_FALSE(Has(bytes, "INHSECRT"));
  EXPECT_TRUE(Has(bytes, "KEPTIMGE"));
  QPDF saved;
  saved.processFile(out.c_str());
  QPDFObjectHandle second = QPDFPageDocumentHelper(saved).getAllPages().at(1).getObjectHandle();
  EXPECT_TRUE(second.getKey("/Resources").getKey("/XObject").getKey("/Im2").isStream());
}

// Text filled with a tiling pattern: the glyphs under the area go, and so
// does what the pattern's cell holds there (CELLSECRET); the rest of the
// cell stays (CELLKEPT).
TEST_F(RedactionHiddenTest, ATilingPatternThatOnlyTextPaintsWithIsCutToo) {
  const std::string file = dir.File("textiles.pdf");
  contenttest::WritePdf(file, {{{"BT /Pattern cs /P1 scn /F1 40 Tf 20 50 Td (WORD) Tj 0 150 Td (UP) Tj ET"}, [](QPDF& pdf) {
                                  QPDFObjectHandle font = QPDFObjectHandle::parse(
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
                                  QPDFObjectHandle cell = QPDFObjectHandle::newStream(
                                      &pdf, "0 0 1 rg 0 0 300 300 re f 1 g BT /F1 8 Tf 20 60 Td (CELLSECRET) Tj "
                                            "0 150 Td (CELLKEPT) Tj ET");
                                  QPDFObjectHandle entries = QPDFObjectHandle::parse(
                                      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 300 300] /XStep 300 /YStep 300 >>");
                                  for (const std::string& key : entries.getKeys()) cell.getDict().replaceKey(key, entries.getKey(key));
                                  cell.getDict().replaceKey("/Resources", QPDFObjectHandle::newDictionary(
                                                                              {{"/Font", QPDFObjectHandle::newDictionary({{"/F1", font}})}}));
                                  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                                  resources.replaceKey("/Pattern", QPDFObjectHandle::newDictionary({{"/P1", cell}}));
                                  resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", font}}));
                                  return resources;
                                }}});
  const std::string out = dir.File("textiles-out.pdf");
  RedactFirstPage(file, {Box(0, 0, 300, 150)}, 1, out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string bytes = Uncompressed(out, dir.File("textiles-qdf.pdf"));
  EXPECT_FALSE(Has(bytes, "CELLSECRET"));
  EXPECT_TRUE(Has(bytes, "CELLKEPT"));
  EXPECT_FALSE(Has(bytes, "WORD"));
  EXPECT_TRUE(Has(bytes, "UP"));
}

// A Type 3 font whose glyph a shows only under the area: its procedure
// (which carries AGLYPHSECRET) leaves the file with the glyph, while b's,
// shown above, stays (BGLYPHKEPT).
TEST_F(RedactionHiddenTest, TheProceduresOfRemovedType3GlyphsLeaveTheFile) {
  const std::string file = dir.File("type3.pdf");
  contenttest::WritePdf(file, {{{"BT /T3 20 Tf 20 50 Td (a) Tj 0 200 Td (b) Tj ET"}, [](QPDF& pdf) {
                                  auto proc = [&](const char* data) { return QPDFObjectHandle::newStream(&pdf, data); };
                                  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] "
                                      "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 97 /LastChar 98 /Widths [800 800] "
                                      "/Encoding << /Type /Encoding /Differences [97 /a /b] >> >>"));
                                  font.replaceKey("/CharProcs", QPDFObjectHandle::newDictionary(
                                                                    {{"/a", proc("800 0 0 0 750 750 d1 0 0 750 750 re f\n% AGLYPHSECRET\n")},
                                                                     {"/b", proc("800 0 0 0 750 750 d1 0 0 375 750 re f\n% BGLYPHKEPT\n")}}));
                                  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                                  resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/T3", font}}));
                                  return resources;
                                }}});
  ASSERT_TRUE(Has(Uncompressed(file, dir.File("type3-before.pdf")), "AGLYPHSECRET"));
  const std::string out = dir.File("type3-out.pdf");
  RedactFirstPage(file, {Box(0, 0, 300, 150)}, 1, out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string bytes = Uncompressed(out, dir.File("type3-qdf.pdf"));
  EXPECT_FALSE(Has(bytes, "AGLYPHSECRET"));
  EXPECT_TRUE(Has(bytes, "BGLYPHKEPT"));
  Raster after = Render144(out, 0, dir.File("type3-after"));
  const Color glyph = after.At(25, 255);  // b, drawn above the area
  EXPECT_TRUE(glyph.r < 80 && glyph.g < 80 && glyph.b < 80) << glyph;
}

// A path filled with a tiling pattern whose one tile covers the page: the
// cell is cut where the area lies (its red square and TILEUNDER go), the
// rest of its paint stays outside the area (the blue square, TILEABOVE).
TEST_F(RedactionHiddenTest, ATilingPatternKeepsItsPaintOutsideTheArea) {
  const std::string file = dir.File("tiles.pdf");
  contenttest::WritePdf(file, {{{"/Pattern cs /P1 scn 0 0 300 300 re f"}, [](QPDF& pdf) {
                     QPDFObjectHandle resources = QPDFObjectHandle::parse(
                         "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
                     QPDFObjectHandle cell = QPDFObjectHandle::newStream(
                         &pdf, "1 0 0 rg 20 20 100 100 re f BT /F1 10 Tf 20 130 Td (TILEUNDER) Tj ET "
                               "0 0 1 rg 20 200 100 60 re f BT /F1 10 Tf 150 220 Td (TILEABOVE) Tj ET");
                     QPDFObjectHandle entries = QPDFObjectHandle::parse(
                         "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 300 300] /XStep 300 /YStep 300 >>");
                     for (const std::string& key : entries.getKeys()) cell.getDict().replaceKey(key, entries.getKey(key));
                     cell.getDict().replaceKey("/Resources", resources);
                     QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
                     own.replaceKey("/Pattern", QPDFObjectHandle::newDictionary({{"/P1", cell}}));
                     return own;
                   }}});
  const std::string out = dir.File("tiles-out.pdf");
  RedactFirstPage(file, {Box(0, 0, 300, 150)}, 1, out);
  EXPECT_TRUE(QpdfCheck(out));
  const std::string bytes = Uncompressed(out, dir.File("tiles-qdf.pdf"));
  EXPECT_FALSE(Has(bytes, "TILEUNDER"));
  EXPECT_TRUE(Has(bytes, "TILEABOVE"));
  Raster after = Render144(out, 0, dir.File("tiles-after"));
  EXPECT_TRUE(after.At(70, 230).Blue()) << after.At(70, 230);
  const Color under = after.At(70, 70);
  EXPECT_TRUE(under.r < 40 && under.g < 40 && under.b < 40) << under;  // the mark's interior, black
}

}  // namespace

namespace {

using namespace annottest;

class RedactionShapeTest : public RedactingTest {};

// Fills whose outline crosses itself, or has no area, are still cut:
// what they paint under the area goes and the rest stays.
TEST_F(RedactionShapeTest, SelfCrossingAndDegenerateFillsAreCut) {
  const std::string file = dir.File("shapes.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    // A bow tie across the page, a fill of a single line and one of a
    // single point, all red.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "1 0 0 rg 10 10 m 190 190 l 190 10 l 10 190 l h f\n"
                                                                   "20 100 m 180 100 l h f\n100 100 m h f\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  RedactFirstPage(file, {Box(80, 60, 120, 140)}, 1, dir.File("out.pdf"));
  EXPECT_TRUE(QpdfCheck(dir.File("out.pdf")));
  const Raster after = Render144(dir.File("out.pdf"), 0, dir.File("after"));
  // The crossing lies under the area: not red there (black or the paper).
  EXPECT_FALSE(after.At(100, 100).Red()) << after.At(100, 100);
  EXPECT_FALSE(after.At(100, 80).Red()) << after.At(100, 80);
  // Both triangles, left and right of the area, still red; above and
  // below them the paper.
  EXPECT_TRUE(after.At(40, 100).Red()) << after.At(40, 100);
  EXPECT_TRUE(after.At(160, 100).Red()) << after.At(160, 100);
  EXPECT_TRUE(after.At(100, 170).White()) << after.At(100, 170);
  EXPECT_TRUE(after.At(40, 170).White()) << after.At(40, 170);
}

}  // namespace

namespace {

using namespace annottest;

// A JPEG 2000 image whose codestream carries its opacity (/SMaskInData),
// 40 x 32 samples drawn 200 x 160 (cells of 5 points): redacted, its samples
// are written anew in the depth and space its codestream gave, and its
// opacity becomes a soft mask whose cells under the area are transparent.
TEST_F(RedactionImageTest, AJpeg2000ImagesOpacityBecomesASoftMask) {
  const std::string data = std::string(KESTREL_TEST_DATA) + "/jpx/";
  const std::string pam = Slurp(data + "rgba.pam");
  const std::string samples = pam.substr(pam.find("ENDHDR\n") + 7);
  ASSERT_EQ(samples.size(), 40u * 32u * 4u);
  const std::string file = dir.File("jpx.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, Slurp(data + "rgba.jp2"));
    QPDFObjectHandle entries = QPDFObjectHandle::parse(
        "<< /Type /XObject /Subtype /Image /Width 40 /Height 32 /ColorSpace /DeviceRGB /SMaskInData 1 >>");
    for (const std::string& key : entries.getKeys()) image.getDict().replaceKey(key, entries.getKey(key));
    image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/JPXDecode"));
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 200 0 0 160 0 0 cm /Im1 Do Q"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
  }
  // Columns 0 to 4 of rows 0 to 3 (from the top).
  RedactFirstPage(file, {Box(1, 141, 24, 159)}, 1, dir.File("out.pdf"));
  EXPECT_TRUE(QpdfCheck(dir.File("out.pdf")));
  QPDF out;
  out.processFile(dir.File("out.pdf").c_str());
  QPDFObjectHandle xobjects =
      QPDFPageDocumentHelper(out).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/XObject");
  QPDFObjectHandle redacted;  // beside the mark's overlay
  for (const std::string& key : xobjects.getKeys()) {
    if (xobjects.getKey(key).getDict().getKey("/Subtype").isNameAndEquals("/Image")) redacted = xobjects.getKey(key);
  }
  ASSERT_TRUE(redacted.isStream());
  QPDFObjectHandle dict = redacted.getDict();
  EXPECT_FALSE(dict.hasKey("/SMaskInData"));
  EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), 8);
  EXPECT_EQ(dict.getKey("/ColorSpace").getName(), "/DeviceRGB");
  ASSERT_TRUE(dict.getKey("/SMask").isStream());
  const auto colors = redacted.getStreamData(qpdf_dl_all);
  const auto opacity = dict.getKey("/SMask").getStreamData(qpdf_dl_all);
  ASSERT_EQ(colors->getSize(), 40u * 32u * 3u);
  ASSERT_EQ(opacity->getSize(), 40u * 32u);
  int wrong = 0;
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 40; ++c) {
      const bool covered = r < 4 && c < 5;
      const std::size_t pixel = static_cast<std::size_t>(r) * 40 + c;
      const int alpha = covered ? 0 : static_cast<unsigned char>(samples[pixel * 4 + 3]);
      if (opacity->getBuffer()[pixel] != alpha) ++wrong;
      for (int k = 0; k < 3 && !covered; ++k) {
        if (colors->getBuffer()[pixel * 3 + k] != static_cast<unsigned char>(samples[pixel * 4 + k])) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
