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
// qpdf's side is its page helper; a third, qpdf-descent, reads only the
// root's /Count and the first kids down to the first page, for scale (a
// reader that trusts the tree's counts).
//
// Each side's library is started outside the timing. The warm figures are
// the averages over runs in this process (open_ms, count_ms, first_ms,
// close_ms; the time is their sum without the close); the cold ones
// (cold_*) and the peaks are of a fresh process that does the work once:
// peak_MB its resident high-water mark after the first page, base_MB
// before the open.
//
// glibc's free leaves small blocks in its fast lists and merges them at
// the next allocation that needs a block from its ordinary lists, or at the
// first free that merges a large block: where the close frees such a block,
// the merging is in close_ms, else it falls on whatever runs next. settle_ms
// (and cold_settle_ms) time an allocation of 4 kB right after the close on
// both sides, which does the merging left over, so that close_ms plus
// settle_ms is the whole cost of the freeing on either side (free_ms and
// cold_free_ms).
//
// Both are what the caller waits for. Our close hands a large document's
// freeing to the engine's own thread, so its memory comes back shortly
// after: returned_ms (and cold_returned_ms) is the time from the start of
// the close until the memory is back, the engine's thread done (asked
// through the engine's test interface) and the settle made; on qpdf's side
// the close and the settle. The next run starts only then.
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
#include "engine/testing/KestrelTestHooks.h"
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

// The time of the first allocation of a page's size after a close.
double Settle() {
  const auto start = Clock::now();
  void* block = std::malloc(4096);
  benchmark::DoNotOptimize(block);
  std::free(block);
  return Since(start);
}

// The seconds of each step, and the high-water marks (kB) before the open
// and after the first page.
struct Steps {
  std::array<double, 6> seconds{};  // open, count, first page, close, settle, returned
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
  steps.seconds[4] = Settle();
  kestrel::test::WaitForFreedDocuments();
  steps.seconds[5] = Since(start);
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
  steps.seconds[4] = Settle();
  steps.seconds[5] = Since(start);
  return steps;
}

// What a reader that trusts the tree's counts does with qpdf's objects: the
// count from the root's /Count, the first page by the first kids down,
// nothing else read. Not the same work as the two above (they read every
// page, and check the tree), shown for scale.
Steps QpdfDescentSteps(const std::string& file) {
  Steps steps;
  steps.baseKilobytes = bench::HighWaterKilobytes();
  auto start = Clock::now();
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processFile(file.c_str());
  steps.seconds[0] = Since(start);
  start = Clock::now();
  QPDFObjectHandle root = pdf->getRoot().getKey("/Pages");
  benchmark::DoNotOptimize(root.getKey("/Count").getIntValue());
  steps.seconds[1] = Since(start);
  start = Clock::now();
  {
    QPDFObjectHandle node = root;
    for (int depth = 0; depth < 64 && node.getKey("/Kids").isArray(); ++depth) node = node.getKey("/Kids").getArrayItem(0);
    QPDFPageObjectHelper page(node);
    benchmark::DoNotOptimize(page.getMediaBox(false).getArrayAsRectangle());
    benchmark::DoNotOptimize(page.getAttribute("/Rotate", false));
  }
  steps.seconds[2] = Since(start);
  steps.peakKilobytes = bench::HighWaterKilobytes();
  start = Clock::now();
  pdf.reset();
  steps.seconds[3] = Since(start);
  steps.seconds[4] = Settle();
  steps.seconds[5] = Since(start);
  return steps;
}

enum class Side { kModel, kQpdf, kQpdfDescent };
const char* NameOf(Side side) {
  return side == Side::kModel ? "model" : side == Side::kQpdf ? "qpdf" : "qpdf-descent";
}

Steps StepsOf(Side side, const std::string& file) {
  switch (side) {
    case Side::kModel:
      return ModelSteps(file);
    case Side::kQpdf:
      return QpdfSteps(file);
    case Side::kQpdfDescent:
      break;
  }
  return QpdfDescentSteps(file);
}

void Run(benchmark::State& state, Side side, const std::string& file) {
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("no such file");
    return;
  }
  kestrel::CLibrary library;
  std::array<double, 6> total{};
  for (auto _ : state) {
    const Steps steps = StepsOf(side, file);
    for (int i = 0; i < 6; ++i) total[static_cast<std::size_t>(i)] += steps.seconds[static_cast<std::size_t>(i)];
    state.SetIterationTime(steps.seconds[0] + steps.seconds[1] + steps.seconds[2]);
  }
  const double runs = static_cast<double>(state.iterations());
  const char* names[] = {"open_ms", "count_ms", "first_ms", "close_ms", "settle_ms", "returned_ms"};
  for (int i = 0; i < 6; ++i) state.counters[names[i]] = 1000 * total[static_cast<std::size_t>(i)] / runs;
  state.counters["free_ms"] = 1000 * (total[3] + total[4]) / runs;
  // The cold run: a process of its own.
  const std::vector<double> cold = bench::RunChild(NameOf(side), file);
  if (cold.size() == 8) {
    const char* coldNames[] = {"cold_open_ms",   "cold_count_ms",  "cold_first_ms",
                               "cold_close_ms",  "cold_settle_ms", "cold_returned_ms"};
    for (int i = 0; i < 6; ++i) state.counters[coldNames[i]] = cold[static_cast<std::size_t>(i)];
    state.counters["cold_free_ms"] = cold[3] + cold[4];
    state.counters["base_MB"] = cold[6] / 1024;
    state.counters["peak_MB"] = cold[7] / 1024;
  } else {
    state.SkipWithError("the measuring process failed");
  }
}

void ModelMade(benchmark::State& state) { Run(state, Side::kModel, MadeFile()); }
void QpdfMade(benchmark::State& state) { Run(state, Side::kQpdf, MadeFile()); }
void QpdfDescentMade(benchmark::State& state) { Run(state, Side::kQpdfDescent, MadeFile()); }
void ModelManual(benchmark::State& state) { Run(state, Side::kModel, ManualFile()); }
void QpdfManual(benchmark::State& state) { Run(state, Side::kQpdf, ManualFile()); }
void QpdfDescentManual(benchmark::State& state) { Run(state, Side::kQpdfDescent, ManualFile()); }
BENCHMARK(ModelMade)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfMade)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfDescentMade)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelManual)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfManual)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(QpdfDescentManual)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A child of RunChild: the steps once, in a process of their own.
  if (argc == 4 && std::string(argv[1]) == "--child") {
    const std::string name = argv[2];
    const Side side = name == "model" ? Side::kModel : name == "qpdf" ? Side::kQpdf : Side::kQpdfDescent;
    std::unique_ptr<kestrel::CLibrary> library;
    if (side == Side::kModel) library = std::make_unique<kestrel::CLibrary>();
    const Steps steps = StepsOf(side, argv[3]);
    std::printf("%f %f %f %f %f %f %ld %ld\n", 1000 * steps.seconds[0], 1000 * steps.seconds[1],
                1000 * steps.seconds[2], 1000 * steps.seconds[3], 1000 * steps.seconds[4], 1000 * steps.seconds[5],
                steps.baseKilobytes, steps.peakKilobytes);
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
