// What the annotation tests share: files of pages with annotations made
// with qpdf's library, the exports called as .NET calls them, and the
// annotations a saved file holds as qpdf's annotation helper reads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/annotations/AnnotationExports.h"
#include "model/annotations/FreeTextAnnotationExports.h"
#include "model/annotations/LinkAnnotationExports.h"
#include "model/annotations/PointListAnnotationExports.h"
#include "model/annotations/RedactionExports.h"
#include "model/annotations/ShapeAnnotationExports.h"
#include "model/annotations/TextMarkupAnnotationExports.h"
#include "model/color/ColorExports.h"
#include "model/interop/GeometryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace annottest {

using namespace contenttest;
using host::Kind;
using kestrel::CAnnotation;
using kestrel::CColor;
using kestrel::CRect;

// One page: its annotations as PDF text (a dictionary becomes an indirect
// object, anything else stays a direct entry).
using MadePage = std::vector<std::string>;

// Builds the file in memory page by page, then merges the catalog keys and writes it. Objects are
// numbered as they are created: a page first, then its dictionary annotations in order. Pages
// share one mediaBox.
inline void MakeFile(const std::string& file, const std::vector<MadePage>& pages, const std::string& catalog = "",
                     const std::string& mediaBox = "[0 0 200 200]") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  for (const MadePage& made : pages) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox " + mediaBox + " /Resources << >> >>"));
    // A page without annotations gets no /Annots key at all, rather than an empty array.
    if (!made.empty()) {
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (const std::string& text : made) {
        // Parsing with the owning document lets the text hold indirect references such as "3 0 R".
        QPDFObjectHandle value = QPDFObjectHandle::parse(&pdf, text);
        annots.appendItem(value.isDictionary() ? pdf.makeIndirectObject(value) : value);
      }
      page.replaceKey("/Annots", annots);
    }
    // False appends the page, so the file keeps the order of the list.
    helper.addPage(QPDFPageObjectHelper(page), false);
  }
  if (!catalog.empty()) {
    // Parsed without a document, so this text must not contain indirect references; qpdf throws on
    // them.
    QPDFObjectHandle extra = QPDFObjectHandle::parse(catalog);
    // An existing key is overwritten, so a /Pages entry here would replace the page tree just
    // built.
    for (const std::string& key : extra.getKeys()) pdf.getRoot().replaceKey(key, extra.getKey(key));
  }
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// The annotations of a saved file's page, as qpdf reads them.
struct Read {
  // Keeps the document alive: the annotation helpers read through it and do not own it.
  std::shared_ptr<QPDF> pdf;
  std::vector<QPDFAnnotationObjectHelper> annots;
};
inline Read ReadBack(const std::string& file, int page) {
  Read read;
  read.pdf = std::make_shared<QPDF>();
  read.pdf->processFile(file.c_str());
  // The page index counts from 0; at() throws when the file has fewer pages.
  read.annots = QPDFPageDocumentHelper(*read.pdf).getAllPages().at(page).getAnnotations();
  return read;
}
inline std::vector<std::string> Subtypes(const Read& read) {
  std::vector<std::string> names;
  // Names keep their leading slash, as in "/Square", and follow the page's order, duplicates
  // included.
  for (auto annot : read.annots) names.push_back(annot.getSubtype());
  return names;
}

// An annotation handed to .NET as any class of the annotation family.
inline std::unique_ptr<CAnnotation> TakeAnnotation() {
  // Null means that no proxy was waiting or, through the default case below, that its class is not
  // listed.
  if (host::Proxies().empty()) return nullptr;
  const host::Proxy proxy = host::TakeProxy();
  // The pointer is cast to the class that cls names before it becomes a CAnnotation, so a new
  // annotation class needs its own case.
  switch (proxy.cls) {
    case FactoryClass::Annotation: return std::unique_ptr<CAnnotation>(static_cast<CAnnotation*>(proxy.object));
    case FactoryClass::CircleAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CCircleAnnotation*>(proxy.object));
    case FactoryClass::SquareAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CSquareAnnotation*>(proxy.object));
    case FactoryClass::LineAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CLineAnnotation*>(proxy.object));
    case FactoryClass::FreeTextAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CFreeTextAnnotation*>(proxy.object));
    case FactoryClass::LinkAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CLinkAnnotation*>(proxy.object));
    case FactoryClass::PolygonAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CPolygonAnnotation*>(proxy.object));
    case FactoryClass::PolyLineAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CPolyLineAnnotation*>(proxy.object));
    case FactoryClass::InkAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CInkAnnotation*>(proxy.object));
    case FactoryClass::UnderlineAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CUnderlineAnnotation*>(proxy.object));
    case FactoryClass::HighlightAnnotation:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CHighlightAnnotation*>(proxy.object));
    case FactoryClass::Redaction:
      return std::unique_ptr<CAnnotation>(static_cast<kestrel::CRedaction*>(proxy.object));
    default: return nullptr;
  }
}

// The annotation arrives through the host's proxies, not as a return value. Take earlier proxies
// first: if this call hands over none, a leftover one would be returned instead.
inline std::unique_ptr<CAnnotation> Annot(CPage* page, int index) {
  CSharp_Page_GetAnnotation(page, index);
  return TakeAnnotation();
}

// A missing string reads as "<null>", which keeps it distinct from an empty one.
inline std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

template <class T>
std::unique_ptr<T> Taken(FactoryClass cls) {
  return Take<T>(cls);
}

// Expects exactly one pending error. The ASSERT guards the indexing below but leaves only this
// helper; the calling test goes on.
inline void ExpectEngineError(kestrel::ASErrorCode code) {
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, code) << pending[0].message;
}

// Integers and reals both become doubles; anything but an array gives an empty list.
inline std::vector<double> Numbers(QPDFObjectHandle array) {
  std::vector<double> numbers;
  if (!array.isArray()) return numbers;
  for (auto& item : array.aitems()) numbers.push_back(item.getNumericValue());
  return numbers;
}

// A page drawn by pdftoppm at 144 dpi in RGB, read at points of PDF space.
struct Color {
  // -1 marks a point outside the raster, for which all four colour tests are false. The loose
  // thresholds allow for blended edges, and a mid grey such as (150, 150, 150) matches none.
  int r = -1, g = -1, b = -1;
  bool White() const { return r > 200 && g > 200 && b > 200; }
  bool Red() const { return r > 180 && g < 90 && b < 90; }
  bool Green() const { return g > 150 && r < 90 && b < 90; }
  bool Blue() const { return b > 150 && r < 90 && g < 90; }
};
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
struct Raster {
  int width = 0, height = 0;
  std::string pixels;
  Color At(double x, double y) const {
    // 144 dpi is two pixels per point, and rows run downwards while PDF's y runs upwards. On a 200
    // by 200 point page (400 by 400 pixels), At(50, 150) reads column 100, row 400 - 1 - 300 = 99.
    // This assumes an unrotated page with its origin at 0, 0.
    const int px = static_cast<int>(x * 2), py = height - 1 - static_cast<int>(y * 2);
    if (px < 0 || py < 0 || px >= width || py >= height) return {};
    const std::size_t at = (static_cast<std::size_t>(py) * width + px) * 3;
    // Without the unsigned cast, a byte of 255 could come out as -1 where char is signed.
    return {static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
            static_cast<unsigned char>(pixels[at + 2])};
  }
};
inline Raster Render144(const std::string& pdf, int page, const std::string& stem) {
  Raster raster;
  const std::string n = std::to_string(page + 1);
  // pdftoppm counts pages from 1, and -singlefile keeps the page number out of the output name, so
  // the result is stem.ppm. On failure the raster stays 0 by 0 and every At gives -1.
  if (Run("pdftoppm -r 144 -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" + stem + "'") != 0) return raster;
  const std::string data = Slurp(stem + ".ppm");
  std::istringstream header(data);
  std::string magic;
  int max = 0;
  header >> magic >> raster.width >> raster.height >> max;
  // One whitespace byte separates the header from the pixels. For "P6\n400 400\n255\n" reading
  // stops at 14, so the pixels start at 15.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  // Rejecting short data keeps each offset that At computes inside pixels.
  if (magic != "P6" || data.size() < start + static_cast<std::size_t>(raster.width) * raster.height * 3) return {};
  raster.pixels = data.substr(start);
  return raster;
}

class AnnotationTest : public kestrel::test::LibraryTest {
 protected:
  // GoogleTest makes a new fixture object for each test, so each has its own TempDir.
  testpdf::TempDir dir;
};

}  // namespace annottest
