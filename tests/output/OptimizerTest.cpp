/*
 * Builds small PDFs, some with qpdf's library and some as hand-numbered objects, runs them through
 * the optimizer's exported C functions and judges the copies with separate programs: qpdf,
 * pdftotext, pdftoppm and pdfimages. The exports report failure through the host's pending errors
 * rather than a return value, so a test takes or checks the pending errors after a call before it
 * trusts the output file. Most tests share a fixture that holds a temporary folder and the paths
 * of a source file and a reference save; the copy is measured against that reference. The fixture
 * opens documents and makes optimizers by calling an export and then collecting the new object
 * from the host. The lifetime test stands outside the fixture because it creates and deletes the
 * library itself.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelOptimizerTypes.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/LibraryExports.h"
#include "model/output/PDFOptimizerExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/QpdfRewrite.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPDFOptimizer;
using kestrel::interop::FactoryClass;

constexpr int kColor = kestrel::kOptimizeColorImages;
constexpr int kGray = kestrel::kOptimizeGrayImages;
constexpr int kMono = kestrel::kOptimizeMonochromeImages;

// Widens one char to one UTF-16 unit with no UTF-8 decoding, so it suits ASCII paths and passwords
// only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// What an independent program prints, and whether it succeeded.
std::string Shell(const std::string& command, bool* ok = nullptr) {
  // The output is collected as C strings, so it is meant for text: a NUL byte in a line would cut
  // the rest of that line. Rendered pages go through a file instead.
  std::string out;
  // Standard error is folded into the output, so a tool's complaints show up in the failure
  // message of the test that ran it.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  // Only exit status 0 counts as success. qpdf exits with 3 for mere warnings, so a check through
  // here demands a file without warnings as well as without errors. A pipe that could not be
  // opened gives -1 and so also reports failure.
  if (ok != nullptr) *ok = status == 0;
  return out;
}

// Packs data as a zlib stream, the form /FlateDecode expects. The level is zlib's, from 0 (stored)
// to 9 (smallest).
std::string Deflate(const std::string& data, int level) {
  // compressBound gives the worst case for this length, so the buffer is large enough at whatever
  // level; compress2 then overwrites size with the length really used, and the string is cut to
  // it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

QPDFObjectHandle Image(QPDF& pdf, int width, int height, const std::string& space, int bits,
                       const std::string& samples) {
  // Each call makes a new indirect object, even for samples already used. The duplicate pictures
  // in the rich file depend on this to be two objects with equal bytes.
  QPDFObjectHandle image = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf));
  // Level 1 is zlib's fastest and weakest compression, which leaves a lossless rewrite room to
  // make the stream smaller. The samples must already be packed in rows of whole bytes at the
  // given bit depth; nothing here checks their length against the width and height.
  image.replaceStreamData(Deflate(samples, 1), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
  return image;
}

// A smooth photograph-like picture with a little grain.
std::string Photo(int size, int components) {
  std::string s(static_cast<std::size_t>(size) * size * components, '\0');
  // The seed is a constant and unsigned arithmetic wraps by definition, so the same size and
  // component count give the same bytes on every run.
  unsigned seed = 7;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      seed = seed * 1103515245 + 12345;
      // The remainder is 0 to 6, so the grain is -3 to 3. It is shared by all components of a
      // pixel, which varies the brightness and not the hue.
      const int grain = static_cast<int>((seed >> 16) % 7) - 3;
      for (int c = 0; c < components; ++c) {
        // Each component is a sine wave running in its own direction: for component 0 the phase is
        // x + 3y, for component 2 it is 3x + y. Values stay within 27 to 227, so with the grain
        // they run from 24 to 230, and the clamp is a guard that does not change them.
        const double v = 127 + 100 * std::sin((x * (c + 1) + y * (3 - c)) / 90.0);
        s[(static_cast<std::size_t>(y) * size + x) * components + c] =
            static_cast<char>(std::clamp(static_cast<int>(v) + grain, 0, 255));
      }
    }
  }
  return s;
}

// A black disc on white, one bit a pixel.
std::string Disc(int size) {
  // PDF image rows start on a byte boundary, so the row is rounded up: 600 pixels take 75 bytes,
  // 601 would take 76.
  const int rowBytes = (size + 7) / 8;
  std::string s(static_cast<std::size_t>(rowBytes) * size, '\xFF');
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - size / 2.0, dy = y - size / 2.0;
      // The disc's radius is a third of the size: for 600 the limit is 360000 / 9 = 40000, which
      // is 200 squared. The leftmost pixel is the high bit, so x = 10 clears 0x20 in the row's
      // second byte. A cleared bit is black in /DeviceGray.
      if (dx * dx + dy * dy < size * size / 9.0) s[y * rowBytes + x / 8] &= static_cast<char>(~(0x80 >> (x % 8)));
    }
  }
  return s;
}

QPDFObjectHandle Content(QPDF& pdf, const std::string& text) {
  // The text is stored without a filter. Callers also turn the result into a form by adding
  // /Subtype, /BBox and /Resources to its dictionary.
  return pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, text));
}

// A file of one page that draws the image as /Im1 on an inch square.
void WriteImagePage(QPDF& pdf, QPDFObjectHandle image, const std::string& file) {
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 144 144] /Resources << /XObject << >> >> >>"));
  // The image is an indirect object, so it is put in as a handle after parsing; it must belong to
  // the same QPDF as the page.
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
  // The matrix stretches the image over 72 by 72 points, one inch, so its width in samples is also
  // its resolution: 600 samples are 600 ppi.
  page.replaceKey("/Contents", Content(pdf, "q 72 0 0 72 36 36 cm /Im1 Do Q\n"));
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// The first page's /Im1 of a file read by qpdf's library (kept open by the
// caller's QPDF).
QPDFObjectHandle FirstPageImage(QPDF& copy, const std::string& file) {
  copy.processFile(file.c_str());
  return QPDFPageDocumentHelper(copy).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey(
      "/XObject").getKey("/Im1");
}

// Four letter pages, written with qpdf with their content unfiltered: text
// on each; page 1 a 600-ppi color photo in a form, a square annotation
// whose appearance holds a 400-ppi gray picture, a thumbnail and fonts and
// an image it never uses; pages 2 and 3 the same gray picture stored twice
// (150 ppi); page 3 a 600-ppi one-bit disc; page 4 (deleted by the tests)
// a large photo of its own.
std::string MakeRich(const std::string& file, testpdf::Security security = testpdf::Security::kNone) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  const std::string font = "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const std::string gray = Photo(300, 1);
  QPDFObjectHandle photo = Image(pdf, 600, 600, "/DeviceRGB", 8, Photo(600, 3));
  // The page draws this form with no matrix of its own, so the photo's 600 samples cover 72 points
  // and the resolution is 600 ppi. Finding that needs a walk from the page into the form.
  QPDFObjectHandle form = Content(pdf, "q 72 0 0 72 100 500 cm /Im1 Do Q\n");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 612 792]"));
  form.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
  // getKey returns handles that share the underlying dictionary, so this replaceKey changes the
  // form itself.
  form.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/Im1", photo);
  // The picture is drawn 100 units wide in a 100-unit /BBox, and the annotation's 72-point /Rect
  // shrinks that to one inch, hence 400 ppi. Reading the matrix alone would give 400 * 72 / 100 =
  // 288 ppi, which falls under the 300 limit the image test sets, so the picture would wrongly be
  // left alone there.
  QPDFObjectHandle appearance = Content(pdf, "q 100 0 0 100 0 0 cm /Im3 Do Q\n");
  appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  appearance.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
  appearance.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
  appearance.getDict().getKey("/Resources").getKey("/XObject").replaceKey(
      "/Im3", Image(pdf, 400, 400, "/DeviceGray", 8, Photo(400, 1)));
  QPDFObjectHandle annot = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [300 300 372 372] /F 4 /AP << >> >>"));
  annot.getKey("/AP").replaceKey("/N", appearance);

  // Resolution is samples * 72 / points. On pages 2 and 3 the picture is 300 * 72 / 144 = 150 ppi,
  // the disc on page 3 is 600 * 72 / 72 = 600, and the photo on page 4 is 800 * 72 / 288 = 200.
  const std::string contents[4] = {
      "BT /F1 24 Tf 72 720 Td (First page words) Tj ET\n/Fm1 Do\n",
      "BT /F1 24 Tf 72 720 Td (Second page words) Tj ET\nq 144 0 0 144 100 400 cm /Im2 Do Q\n",
      "BT /F1 24 Tf 72 720 Td (Third page words) Tj ET\nq 144 0 0 144 100 400 cm /Im2 Do Q\n"
      "q 72 0 0 72 300 200 cm /Im4 Do Q\n",
      "BT /F1 24 Tf 72 720 Td (Fourth page words) Tj ET\nq 288 0 0 288 100 100 cm /Im5 Do Q\n"};
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font " + font + " /XObject << >> >> >>"));
    page.replaceKey("/Contents", Content(pdf, contents[i]));
    QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
    switch (i) {
      case 0:
        xobjects.replaceKey("/Fm1", form);
        xobjects.replaceKey("/Unused", Image(pdf, 200, 200, "/DeviceRGB", 8, Photo(200, 3)));
        // The page's content selects only /F1, so /F9, like /Unused above, is a resource the
        // optimizer can drop without changing the drawing.
        page.getKey("/Resources").getKey("/Font").replaceKey(
            "/F9", QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"));
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
        page.replaceKey("/Thumb", Image(pdf, 60, 80, "/DeviceRGB", 8, std::string(60 * 80 * 3, '\x80')));
        break;
      case 1:
      case 2:
        // Twins: two objects of the same bytes.
        xobjects.replaceKey("/Im2", Image(pdf, 300, 300, "/DeviceGray", 8, gray));
        if (i == 2) xobjects.replaceKey("/Im4", Image(pdf, 600, 600, "/DeviceGray", 1, Disc(600)));
        break;
      default:
        // No other page refers to this photo. Once page 4 is deleted it is reachable from nowhere,
        // and a copy that still carried it would fail the size limits.
        xobjects.replaceKey("/Im5", Image(pdf, 800, 800, "/DeviceRGB", 8, Photo(800, 3)));
    }
    pages.addPage(page, false);
  }
  QPDFWriter writer(pdf, file.c_str());
  // With compression off and no decoding, qpdf writes the streams as they were given: the page
  // content stays plain text and the images keep their weak level 1 compression. This is what the
  // optimizer has to gain from.
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  // A static file ID keeps one random part out of the output.
  writer.setStaticID(true);
  // Only this security value encrypts. The passwords are \"user\" and \"owner\", and the fixture
  // opens the file with the first, so the two places must change together.
  if (security == testpdf::Security::kAES_256) {
    writer.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  }
  writer.write();
  return file;
}

// A page drawn by pdftoppm in gray at 36 pixels per inch.
std::string Drawn(const std::string& pdf, int page, const std::string& password = {}) {
  const std::string out = testpdf::ScratchStem();
  // With -singlefile pdftoppm adds only the extension to the output name, with no page number, so
  // the picture is found at the stem plus .pgm. At 36 pixels per inch a letter page comes out 306
  // by 396 pixels. A password, when given, is passed as the user password.
  Shell("pdftoppm -gray -r 36 " + (password.empty() ? "" : "-upw " + password + " ") + "-f " +
        std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf + "' '" + out + "'");
  std::string bytes = testpdf::Read(out + ".pgm");
  std::remove((out + ".pgm").c_str());
  return bytes;
}

// Average distance between two rendered pages on the 0 to 255 scale. It runs over the whole file,
// but pages of the same size have equal headers, which add nothing to the sum.
double MeanDifference(const std::string& a, const std::string& b) {
  // Pictures of different sizes, or with nothing in them, count as the greatest possible
  // difference, so they fail whatever threshold the caller uses.
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter where char is signed: 0xFF against 0x00 must count as 255, not as 1.
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  }
  return sum / static_cast<double>(a.size());
}

int PageCount(const std::string& file, const std::string& password = {}) {
  QPDF pdf;
  // qpdf throws when the password does not open the file, which fails the calling test. Either the
  // user or the owner password will do.
  pdf.processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
  return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// pdfimages -list's rows: page, width, height, encoding, object, x-ppi, y-ppi.
struct Listed {
  int page, width, height;
  std::string encoding;
  int object, xppi, yppi;
};
// Gives one row for each listed use of an image, in pdfimages' order, not one for each object: an
// image shared by two pages appears twice with the same object number.
std::vector<Listed> Images(const std::string& file) {
  std::istringstream lines(Shell("pdfimages -list '" + file + "'"));
  std::string line;
  std::vector<Listed> rows;
  int n = 0;
  while (std::getline(lines, line)) {
    // The first two lines are the column titles and a rule.
    if (++n <= 2) continue;
    std::istringstream f(line);
    Listed row{};
    std::string type, color, comp, bpc, interp, generation;
    // The second column, the image's running number, is read into n merely to get past it.
    f >> row.page >> n >> type >> row.width >> row.height >> color >> comp >> bpc >> row.encoding >> interp >>
        row.object >> generation >> row.xppi >> row.yppi;
    // Puts the line counter back past the heading. Without this, a row whose running number is 0
    // would leave n at 0 and the next row would be skipped as a heading.
    n = 3;
    // A line that does not fit these columns leaves the stream in a failed state and is dropped.
    if (f) rows.push_back(row);
  }
  return rows;
}

// The helpers hide how objects come back: a constructor export hands its object to the host, and
// host::Expect collects it, so that call has to follow the constructor at once.
class Optimizer : public kestrel::test::LibraryTest {
 protected:
  static CDocument* Open(const std::string& path, const char* password = nullptr) {
    if (password == nullptr) {
      CSharp_new_Document__SWIG_1(host::Bstr(Wide(path)));
    } else {
      CSharp_new_Document__SWIG_2(host::Bstr(Wide(path)), host::Bstr(Wide(password)), 0, 0);
    }
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  static CPDFOptimizer* New() {
    CSharp_new_PDFOptimizer();
    return host::Expect<CPDFOptimizer>(FactoryClass::PDFOptimizer);
  }
  static void Optimize(CPDFOptimizer* optimizer, CDocument* doc, const std::string& path) {
    CSharp_PDFOptimizer_Optimize__SWIG_1(optimizer, doc, host::Bstr(Wide(path)));
  }
  // The file's color images optimized to at most max ppi, resampled to
  // to; the optimized file's path.
  std::string Resampled(const std::string& file, int max = 300, int to = 150) {
    // The result goes to out.pdf in the fixture's folder, so a second call in one test replaces
    // the first copy. Only color images are given settings; gray and one-bit ones keep the
    // defaults, which leave them alone.
    CDocument* doc = Open(file);
    CPDFOptimizer* o = New();
    CSharp_PDFOptimizer_SetMaxResolution(o, kColor, max);
    CSharp_PDFOptimizer_SetResampleToResolution(o, kColor, to);
    const std::string out = dir.File("out.pdf");
    Optimize(o, doc, out);
    EXPECT_TRUE(host::NoPending());
    return out;
  }
  // The rich file with its fourth page deleted by the library: that
  // page's objects stay in the document, unreferenced.
  CDocument* OpenRich(const std::string& name, testpdf::Security security = testpdf::Security::kNone) {
    // Sets source and reference, which stay empty in tests that do not come through here. Tests
    // read them only after this call.
    source = MakeRich(dir.File(name), security);
    CDocument* doc = Open(source, security == testpdf::Security::kNone ? nullptr : "user");
    // The page range is zero-based and includes both ends, so 3, 3 is the fourth page alone.
    CSharp_Document_DeletePages(doc, 3, 3);
    EXPECT_TRUE(host::NoPending());
    // What the optimised copy is compared with: the document as it stands.
    reference = dir.File(name + "-saved.pdf");
    // Saved after the deletion, so the reference has the same three pages as the copy. An
    // encrypted document gives an encrypted reference, which is why that test passes the password
    // for both files.
    CSharp_Document_Save__SWIG_0(doc, 0x3, host::Bstr(Wide(reference)));
    EXPECT_TRUE(host::NoPending());
    return doc;
  }
  testpdf::TempDir dir;
  std::string source;
  std::string reference;
};

TEST_F(Optimizer, SettingsKeepWhatTheyDoNotChange) {
  CPDFOptimizer* o = New();
  for (int option = 0; option < kestrel::kOptimizerOptionCount; ++option) {
    // A new optimizer has all its options on except linearizing.
    EXPECT_EQ(CSharp_PDFOptimizer_GetOption(o, option), option == kestrel::kOptimizeLinearize ? 0 : 1);
  }
  for (int kind : {kColor, kGray, kMono}) {  // images are left alone
    EXPECT_EQ(CSharp_PDFOptimizer_GetMaxResolution(o, kind), 0);
    EXPECT_EQ(CSharp_PDFOptimizer_GetRecompressionType(o, kind), 0);
  }
  CSharp_PDFOptimizer_SetResampleToResolution(o, kGray, 150);
  CSharp_PDFOptimizer_SetRecompressionType(o, kGray, 6);
  CSharp_PDFOptimizer_SetCompressionQuality(o, kGray, 40);
  CSharp_PDFOptimizer_SetMaxResolution(o, kGray, 300);
  // The setter accepts this value and the getter gives it back wrapped: 40000 - 65536 = -25536.
  // Out-of-range resolutions are therefore not errors, unlike the bad types and qualities below.
  CSharp_PDFOptimizer_SetMaxResolution(o, kMono, 40000);  // 16 bits, signed
  CSharp_PDFOptimizer_SetResampleToResolution(o, kMono, -2);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(CSharp_PDFOptimizer_GetMaxResolution(o, kGray), 300);
  EXPECT_EQ(CSharp_PDFOptimizer_GetResampleToResolution(o, kGray), 150);
  EXPECT_EQ(CSharp_PDFOptimizer_GetRecompressionType(o, kGray), 6);
  EXPECT_EQ(CSharp_PDFOptimizer_GetCompressionQuality(o, kGray), 40);
  EXPECT_EQ(CSharp_PDFOptimizer_GetMaxResolution(o, kMono), 40000 - 65536);
  EXPECT_EQ(CSharp_PDFOptimizer_GetResampleToResolution(o, kMono), -2);
  EXPECT_EQ(CSharp_PDFOptimizer_GetRecompressionType(o, kMono), 0);
  // Setting one-bit resolutions leaves that kind's type and quality at their defaults, 0 and 75,
  // and the color kind, never set, still reads 0.
  EXPECT_EQ(CSharp_PDFOptimizer_GetCompressionQuality(o, kMono), 75);
  EXPECT_EQ(CSharp_PDFOptimizer_GetMaxResolution(o, kColor), 0);
  EXPECT_EQ(CSharp_PDFOptimizer_GetResampleToResolution(o, kColor), 0);

  CSharp_PDFOptimizer_SetOption(o, kestrel::kOptimizeDropThumbnails, false);
  CSharp_PDFOptimizer_SetOption(o, kestrel::kOptimizeLinearize, true);
  EXPECT_EQ(CSharp_PDFOptimizer_GetOption(o, kestrel::kOptimizeDropThumbnails), 0);
  EXPECT_EQ(CSharp_PDFOptimizer_GetOption(o, kestrel::kOptimizeLinearize), 1);

  // What the engine has no setting for is its error, and changes nothing.
  struct Bad {
    std::function<void()> call;
  };
  for (const Bad& bad : {Bad{[&] { CSharp_PDFOptimizer_GetOption(o, 7); }},
                         Bad{[&] { CSharp_PDFOptimizer_SetOption(o, -1, true); }},
                         Bad{[&] { CSharp_PDFOptimizer_GetMaxResolution(o, 3); }},
                         Bad{[&] { CSharp_PDFOptimizer_SetRecompressionType(o, kGray, 7); }},
                         Bad{[&] { CSharp_PDFOptimizer_SetCompressionQuality(o, kGray, 101); }}}) {
    bad.call();
    // Taking the errors empties the queue, so the size check in each round counts just the call
    // made in that round.
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, kestrel::kErrBadParameter);
  }
  // The refused type 7 and quality 101 must not have replaced the values set earlier.
  EXPECT_EQ(CSharp_PDFOptimizer_GetRecompressionType(o, kGray), 6);
  EXPECT_EQ(CSharp_PDFOptimizer_GetCompressionQuality(o, kGray), 40);

  // A null optimizer is caught before the engine is reached and gives a different kind of error
  // from a bad setting.
  CSharp_PDFOptimizer_GetOption(nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFOptimizer *");
}

// Without image settings nothing drawn changes: the copy is smaller, reads
// clean and draws every page as the document does.
TEST_F(Optimizer, TheCopyIsSmallerAndDrawsTheSame) {
  CDocument* doc = OpenRich("rich.pdf");
  // Taken before optimizing, with the source's bytes below, so that the end of the test can show
  // the run changed neither the document's state nor its file.
  const unsigned needsSave = CSharp_Document_NeedsSave_get(doc);
  const std::string sourceBytes = testpdf::Read(source);
  CPDFOptimizer* o = New();
  const std::string out = dir.File("out.pdf");
  Optimize(o, doc, out);
  ASSERT_TRUE(host::NoPending());

  bool ok = false;
  const std::string check = Shell("qpdf --check '" + out + "'", &ok);
  EXPECT_TRUE(ok) << check;
  // Object streams pack small objects together to be compressed. Their dictionaries are themselves
  // in plain text, so a search of the raw bytes finds the type name.
  EXPECT_NE(testpdf::Read(out).find("/ObjStm"), std::string::npos);
  EXPECT_LT(std::filesystem::file_size(out), std::filesystem::file_size(reference));
  EXPECT_LT(std::filesystem::file_size(out), std::filesystem::file_size(source) / 2);
  EXPECT_EQ(PageCount(out), 3);
  EXPECT_EQ(Shell("pdftotext '" + out + "' -"), Shell("pdftotext '" + reference + "' -"));
  // With no image settings the pictures may be recompressed only without loss, so the rendered
  // pages are compared for equality rather than closeness.
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(Drawn(out, page), Drawn(reference, page)) << "page " << page;

  // The twins are one image now; unused resources and the thumbnail are gone.
  const std::vector<Listed> images = Images(out);
  // The five uses are the photo in the form, the annotation's picture, the gray picture on page 2,
  // the same on page 3, and the disc. Rows 2 and 3 must name one object, which shows that the
  // duplicates were merged.
  ASSERT_EQ(images.size(), 5u) << Shell("pdfimages -list '" + out + "'");
  EXPECT_EQ(images[2].object, images[3].object);
  QPDF pdf;
  pdf.processFile(out.c_str());
  QPDFObjectHandle first = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  EXPECT_FALSE(first.hasKey("/Thumb"));
  EXPECT_FALSE(first.getKey("/Resources").getKey("/XObject").hasKey("/Unused"));
  EXPECT_FALSE(first.getKey("/Resources").getKey("/Font").hasKey("/F9"));

  // The document is as it was: its pages, its flags, its unsaved edit.
  EXPECT_EQ(CSharp_Document_NumPages_get(doc), 3);
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), needsSave);
  EXPECT_EQ(testpdf::Read(source), sourceBytes);
  // Saves over the source only now, after its bytes were compared. The pending deletion has to
  // survive the optimizing, so the file goes from four pages to three.
  CSharp_Document_Save__SWIG_0(doc, 0, host::Bstr(Wide(source)));  // an update of the deletion
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(PageCount(source), 3);

  // Linearized, with the other options off, the copy still reads clean.
  for (int option = 0; option < kestrel::kOptimizerOptionCount; ++option) {
    // The reverse of the defaults: linearizing on and all the rest off. The same optimizer and
    // output path are used again, so this also replaces an existing file.
    CSharp_PDFOptimizer_SetOption(o, option, option == kestrel::kOptimizeLinearize);
  }
  Optimize(o, doc, out);
  ASSERT_TRUE(host::NoPending());
  EXPECT_NE(Shell("qpdf --check '" + out + "'", &ok).find("is linearized"), std::string::npos);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Drawn(out, 1), Drawn(reference, 1));
}

TEST_F(Optimizer, RealFilesComeOutNoLargerThanTheirInputOrQpdfsRewrite) {
  // Files where the rewrite gains little or nothing (qpdf's makes two of
  // them larger than they were): old writers' streams, fonts, object
  // streams already; an image just over 64 KiB that zlib compresses
  // better than libdeflate, and a file whose object streams decide.
  const std::string root = "/usr/share/doc/texlive-doc/";
  // These documents come from an installed TeX distribution and are read in place; the copies go
  // to the temporary folder.
  for (const std::string file : {"latex/sciposter/sciposterexample/blocksopen3vx.pdf",
                                 "fonts/librebaskerville/librebaskerville-samples.pdf",
                                 "fonts/newcomputermodern/newcomputermodern-sample.pdf", "latex/natbib/natbib.pdf",
                                 "latex/sciposter/sciposterexample/blocks3op.pdf", "latex/pinlabel/src/screen.pdf"}) {
    SCOPED_TRACE(file);
    // GTEST_SKIP returns from the test body, so the first absent file ends the whole test and the
    // names after it are not tried.
    if (!std::filesystem::exists(root + file)) GTEST_SKIP() << file << " is not installed";
    const std::string theirs = dir.File("qpdf.pdf");
    testpdf::QpdfRewrite(root + file, theirs);
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(root + file)));
    auto* doc = host::Expect<CDocument>(FactoryClass::Document);
    const std::string out = dir.File("ours.pdf");
    Optimize(New(), doc, out);
    ASSERT_TRUE(host::NoPending());
    // Closed in each round, so the documents do not pile up while the two output names are used
    // again.
    CSharp_Document_Close(doc);
    EXPECT_LE(std::filesystem::file_size(out), std::filesystem::file_size(root + file));
    // The copy has to beat or equal both limits. Where qpdf's rewrite is larger than the input,
    // the input is the stricter one.
    EXPECT_LE(std::filesystem::file_size(out), std::filesystem::file_size(theirs));
    bool ok = false;
    Shell("qpdf --check '" + out + "'", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Drawn(out, 1), Drawn(root + file, 1));
  }
}

TEST_F(Optimizer, ImagesAreResampledAndRecompressedByKind) {
  CDocument* doc = OpenRich("rich.pdf");
  CPDFOptimizer* o = New();
  struct Setting {
    int kind, max, to, type, quality;
  };
  // The fields are kind, highest resolution allowed, resolution to resample to, recompression type
  // and quality. The results below tie type 6 to JPEG and type 5 to CCITT, while type 0 keeps the
  // encoding lossless.
  for (const Setting& s : {Setting{kColor, 300, 150, 6, 80}, Setting{kGray, 300, 150, 0, 75},
                           Setting{kMono, 300, 200, 5, 75}}) {
    CSharp_PDFOptimizer_SetMaxResolution(o, s.kind, s.max);
    CSharp_PDFOptimizer_SetResampleToResolution(o, s.kind, s.to);
    CSharp_PDFOptimizer_SetRecompressionType(o, s.kind, s.type);
    CSharp_PDFOptimizer_SetCompressionQuality(o, s.kind, s.quality);
  }
  const std::string out = dir.File("out.pdf");
  Optimize(o, doc, out);
  ASSERT_TRUE(host::NoPending());
  bool ok = false;
  const std::string check = Shell("qpdf --check '" + out + "'", &ok);
  EXPECT_TRUE(ok) << check;
  EXPECT_LT(std::filesystem::file_size(out), std::filesystem::file_size(reference) / 4);
  EXPECT_EQ(Shell("pdftotext '" + out + "' -"), Shell("pdftotext '" + reference + "' -"));

  const std::vector<Listed> images = Images(out);
  ASSERT_EQ(images.size(), 5u) << Shell("pdfimages -list '" + out + "'");
  // The photo, at 600 ppi, now 150 and DCT; the annotation's picture, at
  // 400, now 150; the twins, at 150, as they were; the disc, at 600, now
  // 200 and CCITT.
  struct Expected {
    int width, ppi;
    const char* encoding;
  };
  // The new width is the old one times the target over the old resolution: the photo gives 600 *
  // 150 / 600 = 150, the annotation's picture 400 * 150 / 400 = 150, the disc 600 * 200 / 600 =
  // 200. The duplicates, at 150 ppi, are under the limit of 300 and keep their 300 samples.
  // \"image\" is what pdfimages prints for streams that are not in an image format of their own.
  const Expected expected[5] = {{150, 150, "jpeg"}, {150, 150, "image"}, {300, 150, "image"}, {300, 150, "image"},
                                {200, 200, "ccitt"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(images[i].width, expected[i].width) << i;
    // The pictures are square, so the expected width serves for the height too.
    EXPECT_EQ(images[i].height, expected[i].width) << i;
    EXPECT_EQ(images[i].xppi, expected[i].ppi) << i;
    EXPECT_EQ(images[i].yppi, expected[i].ppi) << i;
    EXPECT_EQ(images[i].encoding, expected[i].encoding) << i;
  }
  for (int page = 1; page <= 3; ++page) {
    // Resampling and JPEG alter the pixels, so pages need only be close: less than 3 levels of 255
    // on average.
    EXPECT_LT(MeanDifference(Drawn(out, page), Drawn(reference, page)), 3.0) << "page " << page;
  }
  EXPECT_EQ(Drawn(out, 2), Drawn(reference, 2));  // nothing of it changed
}

// Content that draws a form which draws itself, twice over, ends its walk
// at once; the images it places are still found.
TEST_F(Optimizer, AFormThatDrawsItselfEndsTheWalk) {
  const std::string photo = Photo(300, 3);
  const std::string file = dir.File("loop.pdf");
  // Writes a stream object by hand. /Length is taken from the data, which may hold any bytes, so
  // it has to be exact.
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // Objects are numbered from 1 in the order listed, and the references count on it: 4 is the
  // page's content, 5 the shared resources, 6 the image and 7 the form. Inserting an object means
  // renumbering. The form uses resources 5, which name the form itself, and draws itself twice, so
  // a walk without a guard would double its work at each level.
  testpdf::Store(file, testpdf::Assemble(
                           {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R >>",
                            stream("", "/Fm0 Do"), "<< /XObject << /Im0 6 0 R /Fm0 7 0 R >> >>",
                            stream("/Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8"
                                   " /ColorSpace /DeviceRGB", photo),
                            stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources 5 0 R",
                                   "q 72 0 0 72 0 0 cm /Im0 Do Q /Fm0 Do /Fm0 Do")},
                           " /Size {size} /Root 1 0 R"));
  // The form draws 300 samples over 72 points, which is 300 ppi and above the limit of 200, so the
  // width must become 300 * 100 / 300 = 100.
  const std::string out = Resampled(file, 200, 100);
  ASSERT_TRUE(host::NoPending());
  const std::vector<Listed> images = Images(out);
  ASSERT_FALSE(images.empty()) << Shell("pdfimages -list '" + out + "'");
  EXPECT_EQ(images[0].width, 100);
}

// An image also placed by forms nested deeper than the walk goes may be
// drawn there at any size: it is not resampled.
TEST_F(Optimizer, AnImageBeyondTheNestingOfFormsStaysAsItIs) {
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // The page draws the image at 300 ppi and form 7; each form draws the
  // next, and the last draws the image across the whole page (72 ppi).
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R >>",
      stream("", "q 72 0 0 72 0 0 cm /Im0 Do Q /Fm7 Do"), "<< /XObject << /Im0 6 0 R /Fm7 7 0 R >> >>",
      stream("/Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
             Photo(300, 3))};
  // The forms are objects 7 to 46, each drawing the next. The count must stay above the depth the
  // optimizer follows, or the last placement would be seen and the test would no longer cover the
  // cut-off.
  constexpr int kForms = 40;
  for (int i = 0; i < kForms; ++i) {
    const int self = 7 + i;
    // Form 7 draws /Fm8 and so on up to form 46, which draws the image over 300 points: 300 * 72 /
    // 300 = 72 ppi.
    const std::string content =
        i + 1 < kForms ? "/Fm" + std::to_string(self + 1) + " Do" : "q 300 0 0 300 0 0 cm /Im0 Do Q";
    objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Im0 6 0 R"
                             " /Fm" + std::to_string(self + 1) + " " + std::to_string(self + 1) + " 0 R >> >>",
                             content));
  }
  const std::string file = dir.File("deep.pdf");
  testpdf::Store(file, testpdf::Assemble(objects, " /Size {size} /Root 1 0 R"));
  // The page's own placement, at 300 ppi, would by itself bring the image down to 100 samples, as
  // in the test above. Stretched over 300 points by the last form, those would be only 24 ppi.
  const std::string out = Resampled(file, 200, 100);
  ASSERT_TRUE(host::NoPending());
  const std::vector<Listed> images = Images(out);
  ASSERT_FALSE(images.empty()) << Shell("pdfimages -list '" + out + "'");
  EXPECT_EQ(images[0].width, 300);
}

// Placements a reader draws too: an annotation's down appearance and a
// soft mask's group. An image drawn large there is not resampled for its
// small placement elsewhere.
TEST_F(Optimizer, EveryAppearanceAndSoftMaskPlacesImages) {
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources 5 0 R";
  // With 300 samples, the small placement is 300 * 72 / 30 = 720 ppi, well over the limit of 200,
  // and the large one is 72 ppi, under it. The lowest resolution has to decide, so missing the
  // large placement would shrink the image.
  const std::string small = "q 30 0 0 30 0 0 cm /Im0 Do Q", large = "q 300 0 0 300 0 0 cm /Im0 Do Q";
  struct Case {
    const char* name;
    std::string page, resources, appearances;
  };
  // In each case exactly one large placement can be reached. The first has it in the annotation's
  // /D entry, object 10, and no soft mask; the second has it in the mask's group, object 7, and no
  // /D.
  for (const Case& c :
       {Case{"down appearance", small, "<< /XObject << /Im0 6 0 R >> >>", "/N 8 0 R /D 10 0 R"},
        Case{"soft mask", small + " /GS0 gs 0 0 300 300 re f",
             "<< /XObject << /Im0 6 0 R >> /ExtGState << /GS0 << /SMask << /S /Luminosity /G 7 0 R >> >> >> >>",
             "/N 8 0 R"}}) {
    const std::string file = dir.File("placed.pdf");
    // The numbering follows the list: 5 resources, 6 image, 7 large form with a group, 8 small
    // form, 9 annotation, 10 large form. The strings in the cases above refer to these numbers.
    testpdf::Store(file, testpdf::Assemble(
                             {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R"
                              " /Annots [9 0 R] >>",
                              stream("", c.page), c.resources,
                              stream("/Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8"
                                     " /ColorSpace /DeviceRGB",
                                     Photo(300, 3)),
                              stream(form + " /Group << /S /Transparency /CS /DeviceGray >>", large),
                              stream(form, small),
                              "<< /Type /Annot /Subtype /Widget /Rect [0 0 300 300] /AP << " + c.appearances + " >> >>",
                              stream(form, large)},
                             " /Size {size} /Root 1 0 R"));
    CDocument* doc = Open(file);
    CPDFOptimizer* o = New();
    CSharp_PDFOptimizer_SetMaxResolution(o, kColor, 200);
    CSharp_PDFOptimizer_SetResampleToResolution(o, kColor, 100);
    const std::string out = dir.File("out.pdf");
    Optimize(o, doc, out);
    ASSERT_TRUE(host::NoPending()) << c.name;
    const std::vector<Listed> images = Images(out);
    ASSERT_FALSE(images.empty()) << c.name << Shell("pdfimages -list '" + out + "'");
    EXPECT_EQ(images[0].width, 300) << c.name;
  }
}

TEST_F(Optimizer, AnEncryptedDocumentKeepsItsEncryption) {
  CDocument* doc = OpenRich("secret.pdf", testpdf::Security::kAES_256);
  CPDFOptimizer* o = New();
  CSharp_PDFOptimizer_SetMaxResolution(o, kColor, 300);
  CSharp_PDFOptimizer_SetResampleToResolution(o, kColor, 150);
  const std::string out = dir.File("out.pdf");
  Optimize(o, doc, out);
  ASSERT_TRUE(host::NoPending());
  bool ok = false;
  const std::string check = Shell("qpdf --check --password=user '" + out + "'", &ok);
  EXPECT_TRUE(ok) << check;
  const std::string shown = Shell("qpdf --show-encryption --password=owner '" + out + "'");
  // Revision 6 is the AES-256 scheme of PDF 2.0, the same one the source was written with.
  EXPECT_NE(shown.find("R = 6"), std::string::npos) << shown;
  // With this option qpdf exits with 0 when the file cannot be opened with the password given,
  // here none, so success means a password is still needed.
  Shell("qpdf --requires-password '" + out + "'", &ok);
  EXPECT_TRUE(ok);
  EXPECT_LT(std::filesystem::file_size(out), std::filesystem::file_size(reference));
  EXPECT_EQ(PageCount(out, "user"), 3);
  EXPECT_EQ(Shell("pdftotext -upw user '" + out + "' -"), Shell("pdftotext -upw user '" + reference + "' -"));
  // Page 3 holds only gray and one-bit images. The settings here are for color, so the page must
  // come out exactly the same.
  EXPECT_EQ(Drawn(out, 3, "user"), Drawn(reference, 3, "user"));

  // Security chosen for the next save is the copy's too; the document
  // keeps the choice for its own save.
  CDocument* plain = Open(MakeRich(dir.File("plain.pdf")));
  // Only requested here, not yet written: the document is optimized before any save of its own.
  CSharp_Document_Secure__SWIG_1(plain, -4, host::Bstr(u"boss"), host::Bstr(u"reader"), 2);
  ASSERT_TRUE(host::NoPending());
  Optimize(o, plain, out);
  ASSERT_TRUE(host::NoPending());
  EXPECT_NE(Shell("qpdf --show-encryption --password=reader '" + out + "'").find("R = 6"), std::string::npos);
  // No page was deleted from this document, so all four are expected.
  EXPECT_EQ(PageCount(out, "boss"), 4);
  // Follows the optimizing on purpose: making the copy must not use up the security chosen for the
  // document.
  CSharp_Document_Save__SWIG_0(plain, 1, host::Bstr(Wide(dir.File("plain-saved.pdf"))));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(PageCount(dir.File("plain-saved.pdf"), "reader"), 4);
}

TEST_F(Optimizer, StreamsPathsProgressAndCancel) {
  CDocument* doc = OpenRich("rich.pdf");
  CPDFOptimizer* o = New();
  const std::string out = dir.File("out.pdf");
  // Records the calls, to show that the operation begins and ends once and that progress runs from
  // 0 to 100 without going back. Equal values in a row are allowed.
  struct Monitor : kestrel::CProgressMonitor {
    void BeginOperation() override { ++begun; }
    void EndOperation() override { ++ended; }
    void SetCurrentValue(std::int32_t value) override { values.push_back(value); }
    int begun = 0, ended = 0;
    std::vector<int> values;
  } monitor;
  struct NeverCancel : kestrel::CCancelProc {
    // Never true in practice, since asked counts up from 0; it lets the work go on while counting
    // how often it was asked.
    bool Call() override { return ++asked < 0; }
    int asked = 0;
  } never;
  CSharp_PDFOptimizer_Optimize__SWIG_0(o, doc, host::Bstr(Wide(out)), &monitor, &never);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(monitor.begun, 1);
  EXPECT_EQ(monitor.ended, 1);
  EXPECT_EQ(monitor.Duration, 100);
  ASSERT_GE(monitor.values.size(), 3u);
  EXPECT_EQ(monitor.values.front(), 0);
  EXPECT_EQ(monitor.values.back(), 100);
  EXPECT_TRUE(std::is_sorted(monitor.values.begin(), monitor.values.end()));
  EXPECT_GT(never.asked, 0);

  // The stream form writes the same bytes, over whatever the stream held.
  kestrel::test::MemoryStream stream(std::string(20'000'000, 'x'));
  // The stream starts with 20,000,000 bytes, more than the copy needs, so equality shows that the
  // old tail was cut off and not merely overwritten at the front. It also requires two runs with
  // the same settings to give identical bytes.
  CSharp_PDFOptimizer_Optimize__SWIG_3(o, doc, stream.stream);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(kestrel::test::ToText(stream.data), testpdf::Read(out));

  // A cancel stops it with an error and leaves the target as it was.
  struct Cancel : kestrel::CCancelProc {
    // Agrees to cancel the first time it is asked.
    bool Call() override { return true; }
  } cancel;
  testpdf::Store(out, "what was there");
  // Counted after the target is stored. A temporary file left behind by the cancelled run would
  // raise the number.
  const auto files = std::distance(std::filesystem::directory_iterator(dir.File("")), {});
  // The progress monitor may be null while a cancel callback is given.
  CSharp_PDFOptimizer_Optimize__SWIG_0(o, doc, host::Bstr(Wide(out)), nullptr, &cancel);
  std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, kestrel::kErrSaveCancelled);
  EXPECT_EQ(testpdf::Read(out), "what was there");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), files);  // no leftovers
  kestrel::test::MemoryStream untouched("held");
  CSharp_PDFOptimizer_Optimize__SWIG_2(o, doc, untouched.stream, nullptr, &cancel);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrSaveCancelled);
  EXPECT_EQ(kestrel::test::ToText(untouched.data), "held");

  // Nulls are refused before any work; a folder cannot be the target.
  CSharp_PDFOptimizer_Optimize__SWIG_1(o, nullptr, host::Bstr(Wide(out)));
  EXPECT_EQ(host::TakePending().at(0).kind, Kind::ArgumentNull);
  CSharp_PDFOptimizer_Optimize__SWIG_3(o, doc, nullptr);
  EXPECT_EQ(host::TakePending().at(0).kind, Kind::ArgumentNull);
  CSharp_PDFOptimizer_Optimize__SWIG_1(o, doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  // An empty name gives the folder itself. Unlike the null arguments above, this is reported by
  // the library as its own error.
  Optimize(o, doc, dir.File(""));
  EXPECT_EQ(host::TakePending().at(0).kind, Kind::Library);
  EXPECT_EQ(testpdf::Read(out), "what was there");
}

// A copy written over the document's own file: the document still reads
// the file it opened, and its next save, an update, writes the whole
// document rather than appending to bytes it did not write.
TEST_F(Optimizer, OverItsOwnFileTheNextSaveIsWhole) {
  const std::string file = dir.File("own.pdf");
  testpdf::Layout layout = testpdf::Layout::Pages(3);
  layout.content = true;
  testpdf::Write(file, layout);
  CDocument* doc = Open(file);
  CPDFOptimizer* o = New();
  // The target is the very file the document was opened from and still reads its objects from.
  Optimize(o, doc, file);
  ASSERT_TRUE(host::NoPending());
  // Shows that the file on disk is now the optimized copy, so the save below really meets bytes
  // the document did not open.
  EXPECT_NE(testpdf::Read(file).find("/ObjStm"), std::string::npos);
  CSharp_Document_DeletePages(doc, 0, 0);
  ASSERT_TRUE(host::NoPending());
  // This form takes no path and saves to the document's own file.
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  bool ok = false;
  const std::string check = Shell("qpdf --check '" + file + "'", &ok);
  EXPECT_TRUE(ok) << check;
  EXPECT_EQ(PageCount(file), 2);
}

// An image whose color key marks what is not drawn keeps its samples
// exact when resampled and recompressed: no sample becomes a blend of the
// key and its neighbours, drawn where nothing was.
TEST_F(Optimizer, AColorKeyedImageKeepsItsKey) {
  QPDF pdf;
  pdf.emptyPDF();
  // Blocks of keyed black and of white, five samples wide.
  std::string samples(600 * 600 * 3, '\0');
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      // Blocks where the two indices add up to an odd number turn white; the others, beginning at
      // the top left, stay black, which is the keyed color. Going from 600 to 150 samples takes
      // groups of 4, which straddle the 5-sample blocks: columns 4 to 7 are one black and three
      // white, and averaging them would give about 191.
      if ((x / 5 + y / 5) % 2 != 0) samples.replace((static_cast<std::size_t>(y) * 600 + x) * 3, 3, 3, '\xFF');
    }
  }
  QPDFObjectHandle image = Image(pdf, 600, 600, "/DeviceRGB", 8, samples);
  // The array holds a lowest and a highest value for each component, so only pure black is left
  // undrawn.
  image.getDict().replaceKey("/Mask", QPDFObjectHandle::parse("[0 0 0 0 0 0]"));
  const std::string file = dir.File("keyed.pdf");
  WriteImagePage(pdf, image, file);

  CDocument* doc = Open(file);
  CPDFOptimizer* o = New();
  CSharp_PDFOptimizer_SetMaxResolution(o, kColor, 300);
  CSharp_PDFOptimizer_SetResampleToResolution(o, kColor, 150);
  // Type 6 made a JPEG of the photo in the earlier test. That loss would also disturb the key, so
  // the check below covers the encoding as well as the resampling.
  CSharp_PDFOptimizer_SetRecompressionType(o, kColor, 6);
  const std::string out = dir.File("out.pdf");
  Optimize(o, doc, out);
  ASSERT_TRUE(host::NoPending());

  QPDF copy;
  QPDFObjectHandle made = FirstPageImage(copy, out);
  EXPECT_EQ(made.getDict().getKey("/Width").getIntValue(), 150);
  // Fully decoded, so the check looks at samples whatever filter was chosen: 150 * 150 pixels of 3
  // bytes.
  const std::shared_ptr<Buffer> data = made.getStreamData(qpdf_dl_all);
  ASSERT_EQ(data->getSize(), 150u * 150 * 3);
  int blended = 0;
  for (std::size_t i = 0; i < data->getSize(); ++i) {
    const unsigned char v = data->getBuffer()[i];
    if (v != 0 && v != 255) ++blended;
  }
  EXPECT_EQ(blended, 0);
}

// An image of many one-bit components whose samples, one byte each, would
// take more than one image may hold is left as it is, not expanded.
TEST_F(Optimizer, SamplesBeyondTheImageBudgetStayAsTheyAre) {
  QPDF pdf;
  pdf.emptyPDF();
  // The product is 4096 * 4097 * 64 = 2^30 + 262144 samples. At one bit each the file's own data
  // is about 134 million bytes, and expanding it to a byte each would take eight times that.
  constexpr int kWidth = 4096, kHeight = 4097;  // 64 components: just over 2^30 samples
  QPDFObjectHandle image = Image(pdf, kWidth, kHeight, "/DeviceGray", 1,
                                 std::string(static_cast<std::size_t>(kWidth) * 64 / 8 * kHeight, '\0'));
  QPDFObjectHandle profile = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, "profile"));
  profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(64));
  // Image can only set a color space by name, so the one given above is replaced by an array whose
  // /N makes a pixel 64 components wide.
  image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newArray(
                                                {QPDFObjectHandle::newName("/ICCBased"), profile}));
  const std::string file = dir.File("wide.pdf");
  WriteImagePage(pdf, image, file);

  QPDF copy;
  // At 4096 samples to the inch the image is far over the limit of 300 ppi, so only its sample
  // count can be what keeps it from being resampled.
  QPDFObjectHandle made = FirstPageImage(copy, Resampled(file));
  EXPECT_EQ(made.getDict().getKey("/Width").getIntValue(), kWidth);
}

// A damaged JPEG 2000 image is left as it is and the rest of the document
// is still optimized.
TEST_F(Optimizer, ADamagedJpegTwoThousandImageStaysAsItIs) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle image = Image(pdf, 600, 600, "/DeviceRGB", 8, "");
  const std::string damaged = "\0\0\0\x0CjP  \r\n\x87\n" + std::string(200, 'J');
  // Replaces the data and the filter that Image set. The width, height and color space stay, so
  // the image still counts as 600 ppi and would be due for resampling.
  image.replaceStreamData(damaged, QPDFObjectHandle::newName("/JPXDecode"), QPDFObjectHandle::newNull());
  const std::string file = dir.File("damaged-jpx.pdf");
  WriteImagePage(pdf, image, file);

  QPDF copy;
  QPDFObjectHandle made = FirstPageImage(copy, Resampled(file));
  EXPECT_EQ(made.getDict().getKey("/Width").getIntValue(), 600);
  EXPECT_TRUE(made.getDict().getKey("/Filter").isNameAndEquals("/JPXDecode"));
  // Read without decoding, so the comparison is with the stream's bytes exactly as stored.
  const std::shared_ptr<Buffer> data = made.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), damaged);
}

// Optimizers and their documents and library deleted in every order: each
// engine optimizer is destroyed exactly once, and a disposed optimizer is
// refused as any disposed object is.
TEST(OptimizerLifetime, EveryOrderOfDeletion) {
  host::Install();
  testpdf::TempDir dir;
  const std::string file = dir.File("in.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(2));
  // The counters cover the whole process, so the test compares differences from this point instead
  // of absolute numbers.
  const kestrel::test::OptimizerCounts before = kestrel::test::OptimizerCount();
  enum class Order { OptimizerFirst, DocumentFirst, LibraryFirst, DisposedFirst };
  for (Order order : {Order::OptimizerFirst, Order::DocumentFirst, Order::LibraryFirst, Order::DisposedFirst}) {
    CSharp_new_Library__SWIG_0();
    // The host holds the object just made, so each constructor is followed by its own take.
    auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(file)));
    auto* doc = static_cast<CDocument*>(host::TakeProxy().object);
    CSharp_new_PDFOptimizer();
    auto* o = static_cast<CPDFOptimizer*>(host::TakeProxy().object);
    CSharp_PDFOptimizer_Optimize__SWIG_1(o, doc, host::Bstr(Wide(dir.File("out.pdf"))));
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(kestrel::test::OptimizerCount().live, before.live + 1);
    switch (order) {
      case Order::OptimizerFirst:
        CSharp_delete_PDFOptimizer(o);
        CSharp_delete_Document(doc);
        CSharp_delete_Library(library);
        break;
      case Order::DocumentFirst:
        CSharp_delete_Document(doc);
        // Deleting a document must not take down an optimizer that was used on it: the option
        // still reads as its default, on.
        EXPECT_EQ(CSharp_PDFOptimizer_GetOption(o, 0), 1);  // still usable
        CSharp_delete_Library(library);
        CSharp_delete_PDFOptimizer(o);
        break;
      case Order::LibraryFirst:
        CSharp_delete_Library(library);
        // The library destroys the optimizers it still has. The deletes that follow must not
        // destroy this one a second time, which the counts after the switch would show.
        EXPECT_EQ(kestrel::test::OptimizerCount().live, before.live);  // gone with its library
        CSharp_PDFOptimizer_GetOption(o, 0);
        EXPECT_EQ(host::TakePending().size(), 1u);
        CSharp_delete_PDFOptimizer(o);  // after the library's end
        // Whether deleting after the library's end reports an error is not checked; the queue is
        // only emptied so that the next round starts clear.
        host::TakePending();
        CSharp_delete_Document(doc);
        host::TakePending();
        break;
      case Order::DisposedFirst:
        // Terminating ends the library's use but leaves its object to be deleted last. A call on
        // the optimizer in between must give exactly one error.
        CSharp_Library_Terminate(library);
        CSharp_PDFOptimizer_SetMaxResolution(o, kColor, 10);
        EXPECT_EQ(host::TakePending().size(), 1u);
        CSharp_delete_PDFOptimizer(o);
        host::TakePending();
        CSharp_delete_Document(doc);
        host::TakePending();
        CSharp_delete_Library(library);
        host::TakePending();
        break;
    }
    const kestrel::test::OptimizerCounts now = kestrel::test::OptimizerCount();
    EXPECT_EQ(now.live, before.live);
    // Equal growth in both counters means that what was made in this round was destroyed once,
    // neither leaked nor destroyed twice.
    EXPECT_EQ(now.made - before.made, now.destroyed - before.destroyed);
  }
  const kestrel::test::OptimizerCounts after = kestrel::test::OptimizerCount();
  // One optimizer is made for each of the four orders, so a new order changes this number.
  EXPECT_EQ(after.made - before.made, 4);
  EXPECT_EQ(after.destroyed - before.destroyed, 4);
  host::ReleaseProxies();
}

// An optimizer belongs to the thread that made it.
TEST_F(Optimizer, AnotherThreadIsRefused) {
  CPDFOptimizer* o = New();
  std::vector<host::Pending> pending;
  // The second thread sets up its own host and library, so the refusal comes from the optimizer's
  // owner and not from a library that is absent there.
  std::thread([&] {
    host::Install();
    CSharp_new_Library__SWIG_0();
    auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
    CSharp_PDFOptimizer_SetOption(o, 0, false);
    // Taken before the library is deleted, so the list holds what the refused call raised. The
    // join below ends the thread before the main one reads it.
    pending = host::TakePending();
    CSharp_delete_Library(library);
  }).join();
  ASSERT_EQ(pending.size(), 1u);
  // The option is still on, so the other thread's attempt to turn it off had no effect, and its
  // owner can go on using the optimizer.
  EXPECT_EQ(CSharp_PDFOptimizer_GetOption(o, 0), 1);
}

}  // namespace
