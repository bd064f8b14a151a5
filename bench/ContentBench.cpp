// Reading a page's content into elements, and reading and writing it back,
// against qpdf's content parser with an empty callback, on the largest page
// content of the TeX Live documentation (set KESTREL_BENCH_CONTENT=FILE:PAGE
// for another). Each side decodes the page's streams on every iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "bench/PageTarget.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Content.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

using Target = bench::PageTarget;

Target TheTarget() {
  return bench::PageTargetFrom("KESTREL_BENCH_CONTENT",
                               {"/usr/share/doc/texlive-doc/latex/visualpstricks/VisualPSTricks.pdf", 172});
}

class Nothing final : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

void QpdfParseContents(benchmark::State& state) {
  const Target target = TheTarget();
  QPDF pdf;
  pdf.processFile(target.file.c_str());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(target.page);
  Nothing nothing;
  for (auto _ : state) page.parseContents(&nothing);
}
BENCHMARK(QpdfParseContents)->Unit(benchmark::kMillisecond);

// Each iteration acquires the page's content anew, counts its elements
// (which reads them) and gives it back, which ends it.
void ModelReadContent(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CContent content = page.GetContent();
    benchmark::DoNotOptimize(content.GetNumElements());
  }
  document.Close();
}
BENCHMARK(ModelReadContent)->Unit(benchmark::kMillisecond);

// The same, then the content written back into the page (one compressed
// stream).
void ModelReadAndWriteContent(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CContent content = page.GetContent();
    benchmark::DoNotOptimize(content.GetNumElements());
    page.UpdateContent();
  }
  document.Close();
}
BENCHMARK(ModelReadAndWriteContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
