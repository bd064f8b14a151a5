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

#include "annotations/AnnotationExports.h"
#include "color/ColorExports.h"
#include "interop/GeometryExports.h"
#include "objects/PDFContainerExports.h"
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

inline void MakeFile(const std::string& file, const std::vector<MadePage>& pages, const std::string& catalog = "") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  for (const MadePage& made : pages) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    if (!made.empty()) {
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (const std::string& text : made) {
        QPDFObjectHandle value = QPDFObjectHandle::parse(&pdf, text);
        annots.appendItem(value.isDictionary() ? pdf.makeIndirectObject(value) : value);
      }
      page.replaceKey("/Annots", annots);
    }
    helper.addPage(QPDFPageObjectHelper(page), false);
  }
  if (!catalog.empty()) {
    QPDFObjectHandle extra = QPDFObjectHandle::parse(catalog);
    for (const std::string& key : extra.getKeys()) pdf.getRoot().replaceKey(key, extra.getKey(key));
  }
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// The annotations of a saved file's page, as qpdf reads them.
struct Read {
  std::shared_ptr<QPDF> pdf;
  std::vector<QPDFAnnotationObjectHelper> annots;
};
inline Read ReadBack(const std::string& file, int page) {
  Read read;
  read.pdf = std::make_shared<QPDF>();
  read.pdf->processFile(file.c_str());
  read.annots = QPDFPageDocumentHelper(*read.pdf).getAllPages().at(page).getAnnotations();
  return read;
}
inline std::vector<std::string> Subtypes(const Read& read) {
  std::vector<std::string> names;
  for (auto annot : read.annots) names.push_back(annot.getSubtype());
  return names;
}

inline std::unique_ptr<CAnnotation> Annot(CPage* page, int index) {
  CSharp_Page_GetAnnotation(page, index);
  return Take<CAnnotation>(FactoryClass::Annotation);
}

inline std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

template <class T>
std::unique_ptr<T> Taken(FactoryClass cls) {
  return Take<T>(cls);
}

inline void ExpectEngineError(kestrel::ASErrorCode code) {
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, code) << pending[0].message;
}

inline std::vector<double> Numbers(QPDFObjectHandle array) {
  std::vector<double> numbers;
  if (!array.isArray()) return numbers;
  for (auto& item : array.aitems()) numbers.push_back(item.getNumericValue());
  return numbers;
}

class AnnotationTest : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;
};

}  // namespace annottest
