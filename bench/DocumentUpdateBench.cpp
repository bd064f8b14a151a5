// Updates against full saves, on a generated file of 5,000 pages, each with
// a font of its own in its resources and 20 link annotations (115,002
// objects): a one-object edit saved as an update should cost a small part
// of a full save and no more memory than the open, and opening with a page
// count should cost what qpdf's own does.
//
// Times are of the save alone (the open and the copy of the file happen
// outside the timing), but for the open with a page count, which includes
// the close on both sides; the library is started outside the timing.
// Peaks are the resident high-water marks of fresh processes that do only
// the measured work, reported as counters in MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "bench/LargeFiles.h"
#include "tests/support/TestPdfs.h"

namespace {

constexpr int kPages = 5000;
constexpr int kLinksPerPage = 20;

testpdf::TempDir& Dir() {
  static testpdf::TempDir dir;
  return dir;
}

const std::string& LargeFile() {
  static const std::string file = [] {
    const std::string name = Dir().File("large.pdf");
    bench::WriteFontedFile(name, kPages, kLinksPerPage, false);
    return name;
  }();
  return file;
}

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// The peak resident size, in MB, of a fresh process of this program that
// runs only the named work on file (see main).
double PeakMegabytes(const std::string& work, const std::string& file) {
  const std::vector<double> numbers = bench::RunChild(work, file);
  return numbers.size() == 1 && numbers[0] > 0 ? numbers[0] / 1024.0 : -1;
}

// The library is started by the caller, outside the work measured.
void ModelOpenCount(const std::string& file) {
  kestrel::CDocument document(Wide(file));
  benchmark::DoNotOptimize(document.GetNumPages());
  document.Close();
}

void QpdfOpenCount(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  benchmark::DoNotOptimize(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// A fresh copy of the large file, for an update to append to.
std::string FreshCopy() {
  const std::string copy = Dir().File("update.pdf");
  std::filesystem::copy_file(LargeFile(), copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

void ModelEditAndUpdate(const std::string& file) {
  kestrel::CDocument document(Wide(file));
  benchmark::DoNotOptimize(document.GetNumPages());
  document.SetTitle(u"One edit");
  document.Save(0);
  document.Close();
}

void ModelOpenAndPageCount(benchmark::State& state) {
  kestrel::CLibrary library;
  LargeFile();
  for (auto _ : state) ModelOpenCount(LargeFile());
  state.counters["peak_MB"] = PeakMegabytes("model-open", LargeFile());
}
BENCHMARK(ModelOpenAndPageCount)->Iterations(5)->Unit(benchmark::kMillisecond);

void QpdfOpenAndPageCount(benchmark::State& state) {
  LargeFile();
  for (auto _ : state) QpdfOpenCount(LargeFile());
  state.counters["peak_MB"] = PeakMegabytes("qpdf-open", LargeFile());
}
BENCHMARK(QpdfOpenAndPageCount)->Iterations(5)->Unit(benchmark::kMillisecond);

void ModelFullSave(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string out = Wide(Dir().File("full.pdf"));
  for (auto _ : state) {
    kestrel::CDocument document(Wide(LargeFile()));
    document.SetTitle(u"One edit");
    const auto start = std::chrono::steady_clock::now();
    document.Save(1, out);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    document.Close();
  }
}
BENCHMARK(ModelFullSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void ModelUpdate(benchmark::State& state) {
  kestrel::CLibrary library;
  for (auto _ : state) {
    const std::string file = FreshCopy();
    kestrel::CDocument document(Wide(file));
    benchmark::DoNotOptimize(document.GetNumPages());
    document.SetTitle(u"One edit");
    const auto start = std::chrono::steady_clock::now();
    document.Save(0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    document.Close();
  }
  state.counters["peak_MB"] = PeakMegabytes("model-update", FreshCopy());
}
BENCHMARK(ModelUpdate)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A save to the document's own file with nothing changed: nothing to write.
void ModelUnchangedSave(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::string file = FreshCopy();
  kestrel::CDocument document(Wide(file));
  benchmark::DoNotOptimize(document.GetNumPages());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    document.Save(0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  document.Close();
}
BENCHMARK(ModelUnchangedSave)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// qpdf's own full save of the same file, for scale.
void QpdfFullSave(benchmark::State& state) {
  const std::string out = Dir().File("qpdf-full.pdf");
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(LargeFile().c_str());
    pdf.getTrailer().getKey("/Info");
    const auto start = std::chrono::steady_clock::now();
    QPDFWriter writer(pdf, out.c_str());
    writer.write();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(QpdfFullSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One page inserted in the middle of the 5,000, then saved as an update:
// the page-list edit and the save, timed together; appended_kB is what the
// update added to the file.
void ModelPageInsertUpdate(benchmark::State& state) {
  kestrel::CLibrary library;
  double appended = 0;
  for (auto _ : state) {
    const std::string file = FreshCopy();
    const auto before = std::filesystem::file_size(file);
    kestrel::CDocument document(Wide(file));
    benchmark::DoNotOptimize(document.GetNumPages());
    const auto start = std::chrono::steady_clock::now();
    document.CreatePage(2499, kestrel::CRect(0, 0, 612, 792));
    document.Save(0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    document.Close();
    appended = static_cast<double>(std::filesystem::file_size(file) - before) / 1024.0;
  }
  state.counters["appended_kB"] = appended;
}
BENCHMARK(ModelPageInsertUpdate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A child of PeakMegabytes: only the work, in a process of its own.
  if (argc == 4 && std::string(argv[1]) == "--child") {
    const std::string work = argv[2];
    const std::string file = argv[3];
    std::unique_ptr<kestrel::CLibrary> library;
    if (work.rfind("model-", 0) == 0) library = std::make_unique<kestrel::CLibrary>();
    if (work == "model-open") {
      ModelOpenCount(file);
    } else if (work == "qpdf-open") {
      QpdfOpenCount(file);
    } else if (work == "model-update") {
      ModelEditAndUpdate(file);
    } else {
      return 2;
    }
    std::printf("%ld\n", bench::HighWaterKilobytes());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Made and settled on disk before any timing, so that neither side's
  // first run pays for the writing.
  LargeFile();
  ::sync();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
