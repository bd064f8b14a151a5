// Inserting N pages one at a time (each a copy of a page of another
// document) and deleting them again one at a time, from the back or from
// the front: through the document object and through qpdf directly. Each
// edit costs the pages it moves, so inserting and deleting at the back
// grows linearly with N.
#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "document/Document.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"

namespace {

enum Deletion { kFromBack = 0, kFromFront = 1 };

void ModelInsertDelete(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  const bool fromFront = state.range(1) == kFromFront;
  kestrel::CDocument source;
  source.CreatePage(-2, kestrel::CRect(0, 0, 612, 792));
  for (auto _ : state) {
    kestrel::CDocument document;
    for (int i = 0; i < n; ++i) document.InsertPages(i - 1, source, 0, 1, 0);
    for (int i = n - 1; i >= 0; --i) {
      const int page = fromFront ? 0 : i;
      document.DeletePages(page, page);
    }
    benchmark::DoNotOptimize(document.GetNumPages());
    document.Close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ModelInsertDelete)
    ->Args({1000, kFromBack})
    ->Args({10000, kFromBack})
    ->Args({1000, kFromFront})
    ->Args({10000, kFromFront})
    ->Unit(benchmark::kMillisecond);

void QpdfInsertDelete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool fromFront = state.range(1) == kFromFront;
  QPDF source;
  source.emptyPDF();
  QPDFPageDocumentHelper(source).addPage(
      source.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>")),
      false);
  for (auto _ : state) {
    QPDF pdf;
    pdf.emptyPDF();
    for (int i = 0; i < n; ++i) pdf.addPage(source.getAllPages().front(), false);
    for (int i = n - 1; i >= 0; --i) {
      pdf.removePage(pdf.getAllPages().at(fromFront ? 0 : static_cast<std::size_t>(i)));
    }
    benchmark::DoNotOptimize(pdf.getAllPages().size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QpdfInsertDelete)
    ->Args({1000, kFromBack})
    ->Args({10000, kFromBack})
    ->Args({1000, kFromFront})
    ->Args({10000, kFromFront})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
