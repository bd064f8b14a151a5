// Small PDF files for the content tests, made with qpdf: pages with the
// content streams and resources a test gives.
#pragma once

#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

namespace contenttest {

struct MadePage {
  // The streams of /Contents: one is the stream itself, more an array.
  std::vector<std::string> streams;
  // The page's /Resources (none when null).
  std::function<QPDFObjectHandle(QPDF&)> resources;
};

// Resources most tests draw with: a font /F1, an image /Im0 (2 by 2
// gray), a form /Fm0 (a blue square), a transparent state /GS0, an axial
// shading /Sh0 and a color space /CS0 (an ICC-less CalRGB).
inline QPDFObjectHandle CommonResources(QPDF& pdf) {
  auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle font = pdf.makeIndirectObject(parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", font}}));
  QPDFObjectHandle image = pdf.newStream(std::string("\x00\xff\xff\x00", 4));
  image.getDict().replaceKey("/Type", parse("/XObject"));
  image.getDict().replaceKey("/Subtype", parse("/Image"));
  image.getDict().replaceKey("/Width", parse("2"));
  image.getDict().replaceKey("/Height", parse("2"));
  image.getDict().replaceKey("/ColorSpace", parse("/DeviceGray"));
  image.getDict().replaceKey("/BitsPerComponent", parse("8"));
  QPDFObjectHandle form = pdf.newStream("0 0 1 rg 0 0 50 50 re f");
  form.getDict().replaceKey("/Type", parse("/XObject"));
  form.getDict().replaceKey("/Subtype", parse("/Form"));
  form.getDict().replaceKey("/BBox", parse("[0 0 100 100]"));
  resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}, {"/Fm0", form}}));
  resources.replaceKey("/ExtGState", parse("<< /GS0 << /Type /ExtGState /CA 0.5 /ca 0.5 >> >>"));
  resources.replaceKey("/Shading",
                       parse("<< /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] "
                             "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"));
  resources.replaceKey("/ColorSpace",
                       parse("<< /CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>"));
  return resources;
}

// Writes the pages; with shared, every page's /Contents and /Resources are
// the first page's objects.
inline void WritePdf(const std::string& file, const std::vector<MadePage>& pages, bool shared = false,
                     const std::function<void(QPDF&)>& extra = {}) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  QPDFObjectHandle firstContents, firstResources;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    QPDFObjectHandle contents;
    QPDFObjectHandle resources;
    if (shared && i > 0) {
      contents = firstContents;
      resources = firstResources;
    } else {
      if (pages[i].streams.size() == 1) {
        contents = pdf.newStream(pages[i].streams[0]);
      } else {
        contents = QPDFObjectHandle::newArray();
        for (const std::string& data : pages[i].streams) contents.appendItem(pdf.newStream(data));
      }
      if (pages[i].resources) resources = pdf.makeIndirectObject(pages[i].resources(pdf));
      firstContents = contents;
      firstResources = resources;
    }
    page.replaceKey("/Contents", contents);
    if (resources.isInitialized()) page.replaceKey("/Resources", resources);
    helper.addPage(page, false);
  }
  if (extra) extra(pdf);
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.write();
}

}  // namespace contenttest
