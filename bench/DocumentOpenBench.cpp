// Opening large documents as a user meets them: the open, the page count,
// the first page (its media box and rotation) and the close, each timed
// apart, through the document object (as the exports do) and through
// qpdf's library doing the same work, on the same files in the same run.
//
// Files: one made here, of 5,000 pages with object streams, a font of its
// own in every page's resources and 20 links a page (115,000 objects); and
// a real manual of the corpus with object streams (KESTREL_OPEN_BENCH_FILE
// names another).
//
// Each side's library is started outside the timing. The warm figures are
// the averages over runs in this process (open_ms, count_ms, first_ms,
// close_ms; the time is their sum without the close); the cold ones
// (cold_*) and the peaks are of a fresh process that does the work once:
// peak_MB its resident high-water mark after the first page, base_MB
// before the open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/LargeFiles.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "tests/support/TestPdfs.h"

namespace {

std::string MadeFile() {
  static testpdf::TempDir dir;
  static const std::string file = [] {
    const std::string name = dir.File("fonted.pdf");
    bench::WriteFontedFile(name, 5000, 20, true);
    return name;
  }();
  return file;
}

std::string ManualFile() {
  const char* given = std::getenv("KESTREL_OPEN_BENCH_FILE");
  return given != nullptr ? given : "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The seconds of each step, and the high-water marks (kB) before the open
// and after the first page.
struct Steps {
  std::array<double, 4> seconds{};  // open, count, first page, close
  long baseKilobytes = 0;
  long peakKilobytes = 0;
};

Steps ModelSteps(const std::string& file) {
  Steps steps;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(file);
  steps.baseKilobytes = bench::HighWaterKilobytes();
  auto start = Clock::now();
  auto document = std::make_unique<kestrel::CDocument>(path);
  steps.seconds[0] = Since(start);
  start = Clock::now();
  benchmark::DoNotOptimize(document->GetNumPages());
  steps.seconds[1] = Since(start);
  start = Clock::now();
  {
    kestrel::CPage page = document->GetPage(0);
    std::unique_ptr<kestrel::CRect> box(page.GetBox("MediaBox"));
    benchmark::DoNotOptimize(box.get());
    benchmark::DoNotOptimize(page.GetRotation());
  }
  steps.seconds[2] = Since(start);
  steps.peakKilobytes = bench::HighWaterKilobytes();
  start = Clock::now();
  document->Close();
  document.reset();
  steps.seconds[3] = Since(start);
  return steps;
}

Steps QpdfSteps(const std::string& file) {
  Steps steps;
  steps.baseKilobytes = bench::HighWaterKilobytes();
  auto start = Clock::now();
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processFile(file.c_str());
  steps.seconds[0] = Since(start);
  start = Clock::now();
  QPDFPageDocumentHelper helper(*pdf);
  benchmark::DoNotOptimize(helper.getAllPages().size());
  steps.seconds[1] = Since(start);
  start = Clock::now();
  {
    QPDFPageObjectHelper page = helper.getAllPages().at(0);
    benchmark::DoNotOptimize(page.getMediaBox(false).getArrayAsRectangle());
    benchmark::DoNotOptimize(page.getAttribute("/Rotate", false));
  }
  steps.seconds[2] = Since(start);
  steps.peakKilobytes = bench::HighWaterKilobytes();
  start = Clock::now();
  pdf.reset();
  steps.seconds[3] = Since(start);
  return steps;
}

Steps StepsOf(bool model, const std::string& file) { return model ? ModelSteps(file) : QpdfSteps(file); }

void Run(benchmark::State& state, bool model, const std::string& file) {
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("no such file");
    return;
  }
  kestrel::CLibrary library;
  std::array<double, 4> total{};
  for (auto _ : state) {
    const Steps steps = StepsOf(model, file);
    for (int i = 0; i < 4; ++i) total[static_cast<std::size_t>(i)] += steps.seconds[static_cast<std::size_t>(i)];
    state.SetIterationTime(steps.seconds[0] + steps.seconds[1] + steps.seconds[2]);
  }
  const double runs = static_cast<double>(state.iterations());
  const char* names[] = {"open_ms", "count_ms", "first_ms", "close_ms"};
  for (int i = 0; i < 4; ++i) state.counters[names[i]] = 1000 * total[static_cast<std::size_t>(i)] / runs;
  // The cold run: a process of its own.
  const std::vector<double> cold = bench::RunChild(model ? "model" : "qpdf", file);
  if (cold.size() == 6) {
    const char* coldNames[] = {"cold_open_ms", "cold_count_ms", "cold_first_ms", "cold_close_ms"};
    for (int i = 0; i < 4; ++i) state.counters[coldNames[i]] = cold[static_cast<std::size_t>(i)];
    state.counters["base_MB"] = cold[4] / 1024;
    state.counters["peak_MB"] = cold[5] / 1024;
  } else {
    state.SkipWithError("the measuring process failed");
  }
}

void ModelMade(benchmark::State& state) { Run(state, true, MadeFile()); }
void QpdfMade(benchmark::State& state) { Run(state, false, MadeFile()); }
void ModelManual(benchmark::State& state) { Run(state, true, ManualFile()); }
void QpdfManual(benchmark::State& state) { Run(state, false, ManualFile()); }
BENCHMARK(ModelMade)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfMade)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelManual)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfManual)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A child of RunChild: the steps once, in a process of their own.
  if (argc == 4 && std::string(argv[1]) == "--child") {
    const bool model = std::string(argv[2]) == "model";
    std::unique_ptr<kestrel::CLibrary> library;
    if (model) library = std::make_unique<kestrel::CLibrary>();
    const Steps steps = StepsOf(model, argv[3]);
    std::printf("%f %f %f %f %ld %ld\n", 1000 * steps.seconds[0], 1000 * steps.seconds[1], 1000 * steps.seconds[2],
                1000 * steps.seconds[3], steps.baseKilobytes, steps.peakKilobytes);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Made and settled on disk before any timing, so that neither side's
  // first run pays for the writing.
  MadeFile();
  ::sync();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
