// What the image tests share: images made from samples and placed on
// pages, image XObjects written with qpdf and read back through the
// exports, and the independent programs that check the files (qpdf,
// pdfimages, ImageMagick).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/color/ColorSpace.h"
#include "model/images/Image.h"
#include "model/images/ImageExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace imagetest {

using namespace contenttest;
using kestrel::CImage;

// An image XObject /Im0 drawn over a 100 by 100 square, written with qpdf:
// its dictionary (without /Type and /Subtype) and its stream data as given.
inline void WriteImagePdf(const std::string& file, const std::string& dict, const std::string& data,
                          const std::string& drawing = "q 100 0 0 100 0 0 cm /Im0 Do Q") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle image = pdf.newStream();
  QPDFObjectHandle parsed = QPDFObjectHandle::parse(&pdf, dict);
  for (const auto& key : parsed.getKeys()) image.getDict().replaceKey(key, parsed.getKey(key));
  image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  image.replaceStreamData(data, parsed.getKey("/Filter"), parsed.getKey("/DecodeParms"));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}}));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents", pdf.newStream(drawing));
  page.replaceKey("/Resources", resources);
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  // The streams as they are: the filters the test gives are the image's.
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.write();
}

// The image element at index of a content, as .NET gets it.
inline std::unique_ptr<CImage> ImageAt(CContent* content, int index) {
  CSharp_Content_GetElement(content, index);
  return Take<CImage>(FactoryClass::Image);
}

// The first image XObject of a saved file's first page, with its decoded
// data (qpdf decodes what it can).
struct SavedImage {
  std::shared_ptr<QPDF> pdf;
  QPDFObjectHandle stream;
  std::string data;
};

inline SavedImage FirstImage(const std::string& file, int page = 0) {
  SavedImage saved;
  saved.pdf = std::make_shared<QPDF>();
  saved.pdf->processFile(file.c_str());
  QPDFObjectHandle dict = QPDFPageDocumentHelper(*saved.pdf).getAllPages().at(page).getObjectHandle();
  QPDFObjectHandle xobjects = dict.getKey("/Resources").getKey("/XObject");
  if (!xobjects.isDictionary()) return saved;
  for (const auto& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
      saved.stream = x;
      break;
    }
  }
  if (saved.stream.isStream()) {
    auto buffer = saved.stream.getStreamData(qpdf_dl_all);
    saved.data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }
  return saved;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A sample ramp: byte i of a w × h × n image.
inline std::vector<std::uint8_t> Ramp(int w, int h, int n) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(w) * h * n);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t pixel = i / n, c = i % n;
    const std::size_t x = pixel % w, y = pixel / w;
    samples[i] = static_cast<std::uint8_t>(std::min<std::size_t>(x * 180 / std::max(w - 1, 1) + c * 20 + y, 255));
  }
  return samples;
}

inline double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

// A taken-over buffer of the samples, for the constructors from samples.
inline std::uint8_t* Owned(const std::vector<std::uint8_t>& samples) {
  auto* buffer = new std::uint8_t[samples.size()];
  std::copy(samples.begin(), samples.end(), buffer);
  return buffer;
}

// A test that plays .NET and checks that the engine's content objects
// (elements, spaces) it made are all given back.
class ImageTest : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }
  std::string Blank(const std::string& name) {
    const std::string file = dir.File(name);
    WritePdf(file, {{{""}, nullptr}});
    return file;
  }
  // The image placed on the first page of a blank file, saved to out.
  void PlaceAndSave(CImage& image, const std::string& out, int flags = 1) {
    Document doc = Open(Blank("blank-" + std::to_string(++made) + ".pdf"));
    ASSERT_TRUE(doc);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_ImageUpcast(&image));
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), flags, out);
    ASSERT_TRUE(host::NoPending());
  }

  testpdf::TempDir dir;
  long live = 0;
  int made = 0;
};

}  // namespace imagetest
