// The input becomes a small document for the optimizer: the bytes up to a
// line "~~" are the page's content stream, the next part (up to another
// "~~") a form XObject's, the next an image XObject's entries and the rest
// that image's stream. The page's resources name the image and the form
// (the form names them too, so content may nest and place the image at
// any size), and an annotation's appearance places the image. The target
// optimises the document into a .NET stream with every image kind resampled
// and recompressed (the kind's type taken from the input's length); a copy
// written must open with qpdf and keep the one page.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/output/PDFOptimizerExports.h"
#include "tests/fuzz/FuzzHost.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

namespace fuzz = kestrel::fuzz;

constexpr char kSplit[] = "\n~~\n";

std::string Part(const std::string& input, std::size_t& at) {
  if (at == std::string::npos) return {};
  const std::size_t end = input.find(kSplit, at);
  std::string part = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
  at = end == std::string::npos ? end : end + sizeof kSplit - 1;
  return part;
}

std::string MakeDocument(const std::string& page, const std::string& form, const std::string& entries,
                         const std::string& image) {
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources 5 0 R /Annots [9 0 R] >>",
       stream("", page),
       "<< /XObject << /Im0 6 0 R /Fm0 7 0 R >> /Pattern << /P0 8 0 R >> >>",
       stream("/Type /XObject /Subtype /Image " + entries, image),
       stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [2 0 0 2 10 10] /Resources 5 0 R", form),
       stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources 5 0 R",
              "q 10 0 0 10 0 0 cm /Im0 Do Q"),
       "<< /Type /Annot /Subtype /Square /Rect [10 10 20 20] /AP << /N 10 0 R >> >>",
       stream("/Subtype /Form /BBox [0 0 1 1] /Resources 5 0 R", "/Im0 Do")},
      " /Size {size} /Root 1 0 R");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartLibrary();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  const std::string page = Part(input, at);
  const std::string form = Part(input, at);
  const std::string entries = Part(input, at);
  const std::string image = at == std::string::npos ? std::string() : input.substr(at);
  fuzz::OpenedDocument doc(MakeDocument(page, form, entries, image));
  if (doc.Get() == nullptr) return 0;
  CSharp_new_PDFOptimizer();
  auto* optimizer = static_cast<kestrel::CPDFOptimizer*>(host::TakeProxy().object);
  for (int kind = 0; kind < 3; ++kind) {
    CSharp_PDFOptimizer_SetMaxResolution(optimizer, kind, 10);
    CSharp_PDFOptimizer_SetResampleToResolution(optimizer, kind, 5);
    CSharp_PDFOptimizer_SetRecompressionType(optimizer, kind, static_cast<int>((size + kind) % 7));
  }
  fuzz::Pending();
  kestrel::test::MemoryStream out;
  CSharp_PDFOptimizer_Optimize__SWIG_3(optimizer, doc.Get(), out.stream);
  const bool failed = fuzz::Pending() != 0;
  CSharp_delete_PDFOptimizer(optimizer);
  fuzz::Pending();
  if (failed) return 0;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    const std::string bytes = kestrel::test::ToText(out.data);
    pdf.processMemoryFile("optimized", bytes.data(), bytes.size());
    if (QPDFPageDocumentHelper(pdf).getAllPages().size() != 1) fuzz::Fault("the copy lost its page");
  } catch (const std::exception&) {
    fuzz::Fault("the copy does not open");
  }
  return 0;
}
