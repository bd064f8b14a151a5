// Inserting N pages one at a time (each a copy of a page of another
// document) and deleting them again one at a time, both at the back or both
// at the front: through the document object and through qpdf directly. The
// counters insert_ms and delete_ms split each run's time between the two.
// Through the document object both grow linearly with N at either end.
#include <benchmark/benchmark.h>

#include <chrono>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"

namespace {

enum End { kBack = 0, kFront = 1 };

// Milliseconds since start, added to a counter.
void AddMs(double& counter, std::chrono::steady_clock::time_point start) {
  counter += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ReportPhases(benchmark::State& state, double insertMs, double deleteMs) {
  const auto runs = static_cast<double>(state.iterations());
  state.counters["insert_ms"] = insertMs / runs;
  state.counters["delete_ms"] = deleteMs / runs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ModelInsertDelete(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  const bool front = state.range(1) == kFront;
  kestrel::CDocument source;
  source.CreatePage(-2, kestrel::CRect(0, 0, 612, 792));
  double insertMs = 0;
  double deleteMs = 0;
  for (auto _ : state) {
    kestrel::CDocument document;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) document.InsertPages(front ? -1 : i - 1, source, 0, 1, 0);
    AddMs(insertMs, start);
    start = std::chrono::steady_clock::now();
    for (int i = n - 1; i >= 0; --i) {
      const int page = front ? 0 : i;
      document.DeletePages(page, page);
    }
    AddMs(deleteMs, start);
    benchmark::DoNotOptimize(document.GetNumPages());
    document.Close();
  }
  ReportPhases(state, insertMs, deleteMs);
}
BENCHMARK(ModelInsertDelete)
    ->Args({1000, kBack})
    ->Args({10000, kBack})
    ->Args({1000, kFront})
    ->Args({10000, kFront})
    ->Unit(benchmark::kMillisecond);

void QpdfInsertDelete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool front = state.range(1) == kFront;
  QPDF source;
  source.emptyPDF();
  QPDFPageDocumentHelper(source).addPage(
      source.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>")),
      false);
  double insertMs = 0;
  double deleteMs = 0;
  for (auto _ : state) {
    QPDF pdf;
    pdf.emptyPDF();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) pdf.addPage(source.getAllPages().front(), front);
    AddMs(insertMs, start);
    start = std::chrono::steady_clock::now();
    for (int i = n - 1; i >= 0; --i) {
      pdf.removePage(pdf.getAllPages().at(front ? 0 : static_cast<std::size_t>(i)));
    }
    AddMs(deleteMs, start);
    benchmark::DoNotOptimize(pdf.getAllPages().size());
  }
  ReportPhases(state, insertMs, deleteMs);
}
BENCHMARK(QpdfInsertDelete)
    ->Args({1000, kBack})
    ->Args({10000, kBack})
    ->Args({1000, kFront})
    ->Args({10000, kFront})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
