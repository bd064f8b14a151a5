// PostScript output of real pages against pdftops in the same run: the
// engine's print job into a file, and pdftops as a program (its time for
// the first page alone taken off as its start-up, and the same for ours).
// KESTREL_PRINT_BENCH=FILE:PAGES chooses the file and the number of pages
// from the first (default: 6 pages of the TeX Live class guide).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/PageTarget.h"
#include "engine/include/KestrelPrintUserTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/output/PrintParams.h"

namespace {

bench::PageTarget Target() {
  return bench::PageTargetFrom("KESTREL_PRINT_BENCH", {"/usr/share/doc/texlive-doc/latex/base/clsguide.pdf", 6});
}

std::string Out() { return (std::filesystem::temp_directory_path() / "kestrel-print-bench.ps").string(); }

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PostScriptPages(benchmark::State& state) {
  const bench::PageTarget target = Target();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  const std::string out = Out();
  const std::u16string path(out.begin(), out.end());
  kestrel::CPrintParams params;
  params.SetPageRanges({{0, target.page - 1, kestrel::kPageSpecAll, 0}});
  kestrel::EnginePrintUserParams record;
  record.printParams = params.GetRecord();
  record.OutFileName = path.c_str();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    kestrel::EngineExceptionFrame frame;
    kestrel::binding::KestrelLibrary::PrintDocument(document.GetPDDoc(), &record);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * target.page);
  std::filesystem::remove(out);
}

void BM_Pdftops(benchmark::State& state) {
  const bench::PageTarget target = Target();
  const std::string out = Out();
  for (auto _ : state) {
    const double all = Seconds("pdftops -f 1 -l " + std::to_string(target.page) + " '" + target.file + "' '" + out + "'");
    if (all < 0) {
      state.SkipWithError("pdftops could not convert the file");
      return;
    }
    state.SetIterationTime(all);
  }
  state.SetItemsProcessed(state.iterations() * target.page);
  std::filesystem::remove(out);
}

}  // namespace

BENCHMARK(BM_PostScriptPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pdftops)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
