// Updates against full saves, on a generated file of 5,000 pages with 20
// link annotations each (110,002 objects): a one-object edit saved as an
// update should cost a small part of a full save and no more memory than
// the open, and opening with a page count should cost what qpdf's own does.
//
// Times are of the save alone (the open and the copy of the file happen
// outside the timing); peaks are the resident high-water marks of fresh
// processes that do only the measured work, reported as counters in MB.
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
#include <string>

#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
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
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int i = 0; i < kPages; ++i) {
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 12 Tf 72 720 Td (Page " +
                                                                         std::to_string(i + 1) + ") Tj ET\n"));
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (int j = 0; j < kLinksPerPage; ++j) {
        const std::string y = std::to_string(20 + 30 * j);
        annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Rect [72 " + y + " 300 " + y +
            "] /Border [0 0 0] /A << /S /URI /URI (https://example.com/page/" + std::to_string(i) + "/" +
            std::to_string(j) + ") >> >>")));
      }
      page.replaceKey("/Annots", annots);
      pages.addPage(page, false);
    }
    const std::string name = Dir().File("large.pdf");
    QPDFWriter writer(pdf, name.c_str());
    writer.setStaticID(true);
    writer.write();
    return name;
  }();
  return file;
}

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// The peak resident size, in MB, of a fresh process of this program that
// runs only the named work on file (see main), as that process measures
// it: its own high-water mark, which a fork's would include the parent in.
double PeakMegabytes(const std::string& work, const std::string& file) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = '\0';
  const std::string command = "'" + std::string(self) + "' --peak-of " + work + " '" + file + "'";
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long kilobytes = -1;
  if (std::fscanf(child, "%ld", &kilobytes) != 1) kilobytes = -1;
  return ::pclose(child) == 0 && kilobytes > 0 ? static_cast<double>(kilobytes) / 1024.0 : -1;
}

// This process's high-water resident size in kB, from /proc.
long HighWaterKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void ModelOpenCount(const std::string& file) {
  kestrel::CLibrary library;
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
  kestrel::CLibrary library;
  kestrel::CDocument document(Wide(file));
  benchmark::DoNotOptimize(document.GetNumPages());
  document.SetTitle(u"One edit");
  document.Save(0);
  document.Close();
}

void ModelOpenAndPageCount(benchmark::State& state) {
  LargeFile();
  for (auto _ : state) ModelOpenCount(LargeFile());
  state.counters["peak_MB"] = PeakMegabytes("model-open", LargeFile());
}
BENCHMARK(ModelOpenAndPageCount)->Unit(benchmark::kMillisecond);

void QpdfOpenAndPageCount(benchmark::State& state) {
  LargeFile();
  for (auto _ : state) QpdfOpenCount(LargeFile());
  state.counters["peak_MB"] = PeakMegabytes("qpdf-open", LargeFile());
}
BENCHMARK(QpdfOpenAndPageCount)->Unit(benchmark::kMillisecond);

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
  if (argc == 4 && std::string(argv[1]) == "--peak-of") {
    const std::string work = argv[2];
    const std::string file = argv[3];
    if (work == "model-open") {
      ModelOpenCount(file);
    } else if (work == "qpdf-open") {
      QpdfOpenCount(file);
    } else if (work == "model-update") {
      ModelEditAndUpdate(file);
    } else {
      return 2;
    }
    std::printf("%ld\n", HighWaterKilobytes());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
