// Applying one redaction mark on each page of a 100-page text document,
// against reading every page's content and writing it back, the least an
// edit of every page costs, in the same run. Each iteration opens the
// document afresh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/annotations/Redaction.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Content.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

constexpr int kPages = 100;
constexpr int kLines = 50;

// Fifty lines of words a page, in a simple font.
const std::string& TextDocument() {
  static const std::string file = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "kestrel-bench-redaction.pdf").string();
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper pages(pdf);
    for (int p = 0; p < kPages; ++p) {
      std::string content;
      for (int line = 0; line < kLines; ++line) {
        content += "BT /F1 10 Tf 40 " + std::to_string(760 - 14 * line) + " Td [(Line " + std::to_string(line) +
                   " of page " + std::to_string(p) + ": the quick brown fox) -250 (jumps over the lazy dog)] TJ ET\n";
      }
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
      pages.addPage(page, false);
    }
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
  }();
  return file;
}

void ReadAndWriteBackEveryPage(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(TextDocument()));
    for (int i = 0; i < kPages; ++i) {
      kestrel::CPage page(document, i);
      kestrel::CContent content = page.GetContent();
      benchmark::DoNotOptimize(content.GetNumElements());
      page.UpdateContent();
    }
    document.Close();
  }
}
BENCHMARK(ReadAndWriteBackEveryPage)->Unit(benchmark::kMillisecond);

// A mark over the middle of one line of each page, then one apply.
void RedactEveryPage(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(TextDocument()));
    for (int i = 0; i < kPages; ++i) {
      kestrel::CPage page(document, i);
      const std::vector<kestrel::CQuad> quads{kestrel::CQuad(kestrel::CPoint(100, 575), kestrel::CPoint(220, 575),
                                                              kestrel::CPoint(100, 560), kestrel::CPoint(220, 560))};
      kestrel::CRedaction mark(page, quads);
    }
    benchmark::DoNotOptimize(document.ApplyRedactions(nullptr));
    document.Close();
  }
}
BENCHMARK(RedactEveryPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
