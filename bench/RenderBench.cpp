// Drawing real pages at 150 dpi against mutool draw and pdftoppm in the
// same run. The peers run as programs: the time each takes for a blank
// page (its start-up, reading the file) is taken off its time for the
// pages. KESTREL_RENDER_BENCH=FILE:PAGES chooses the file and the number of
// pages from the first (default: 6 pages of the TeX Live source2e guide).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/PageTarget.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "model/output/DrawParams.h"

namespace {

bench::PageTarget Target() {
  return bench::PageTargetFrom("KESTREL_RENDER_BENCH", {"/usr/share/doc/texlive-doc/latex/base/clsguide.pdf", 6});
}

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A peer's time for pages 1..n less its time for the first page alone at
// 1 dpi (its start-up), per page drawn beyond the start.
void Peer(benchmark::State& state, const std::string& program) {
  const bench::PageTarget target = Target();
  const std::string pages = "1-" + std::to_string(target.page);
  for (auto _ : state) {
    double all = 0, startup = 0;
    if (program == "mutool") {
      all = Seconds("mutool draw -q -r 150 -o /dev/null '" + target.file + "' " + pages);
      startup = Seconds("mutool draw -q -r 1 -o /dev/null '" + target.file + "' 1");
    } else {
      all = Seconds("pdftoppm -r 150 -f 1 -l " + std::to_string(target.page) + " '" + target.file + "' >/dev/null -");
      startup = Seconds("pdftoppm -r 1 -f 1 -l 1 '" + target.file + "' >/dev/null -");
    }
    if (all < 0 || startup < 0) {
      state.SkipWithError("the peer could not draw the file");
      return;
    }
    state.SetIterationTime(std::max(1e-6, all - startup));
  }
  state.SetItemsProcessed(state.iterations() * target.page);
}

void BM_DrawPages150Dpi(benchmark::State& state) {
  const bench::PageTarget target = Target();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < target.page; ++i) {
      kestrel::CPage page(document, i);
      std::unique_ptr<kestrel::CRect> box(page.GetBox("MediaBox"));
      kestrel::CDrawParams params;
      const double s = 150.0 / 72;
      params.Matrix = kestrel::CMatrix(s, 0, 0, -s, -s * box->GetLeft(), s * box->GetTop());
      params.DestRect = kestrel::CRect(0, 0, std::ceil((box->GetRight() - box->GetLeft()) * s),
                                       std::ceil((box->GetTop() - box->GetBottom()) * s));
      params.SmoothFlags = 7;
      benchmark::DoNotOptimize(page.DrawContents(params));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * target.page);
}

void BM_Mutool150Dpi(benchmark::State& state) { Peer(state, "mutool"); }
void BM_Pdftoppm150Dpi(benchmark::State& state) { Peer(state, "pdftoppm"); }

BENCHMARK(BM_DrawPages150Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Mutool150Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pdftoppm150Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
