// Words against pdftotext, the same work on both sides: the text of the
// same pages, written as UTF-8 (ours: each word of each page's word list,
// read through the exports, a line a word; pdftotext: its default text) to
// a pipe that the benchmark reads whole.
//
// - Per page, cold: a fresh process per measurement on both sides (this
//   program run again with --words, pdftotext), start-up included on both:
//   the first 200 pages of interface3.pdf.
// - Per page, warm: the same pages with start-up, open and first page off
//   both sides: ours the pages after the first through a new finder on a
//   document open in this process whose first page was read; pdftotext's
//   time for all the pages less its time for the first alone.
// - Whole files, cold: open to last word of every page, a fresh process
//   per measurement on both sides, on a few real files (a large manual
//   among them); warm: the same with start-up off both sides (ours in
//   this process with the library started, pdftotext's time less its time
//   for a file of one empty page).
// Each figure is the median of several runs, ours and pdftotext's in
// turn. time_ratio is ours over pdftotext's (below 1: faster). Set
// KESTREL_BENCH_WORDS=FILE to measure the per page figures on another file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/fonts/WordSupport.h"
#include "tests/host/Host.h"

namespace {

constexpr int kPages = 200;
constexpr int kRuns = 5;

std::string self;  // this program, run again for our cold side

std::string TheFile() {
  const char* given = std::getenv("KESTREL_BENCH_WORDS");
  return given != nullptr ? given : "/usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf";
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The seconds a command takes to write its output to our pipe, and that
// output's size.
double TimeCommand(const std::string& command, std::size_t* bytes = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t size = wordtest::Run(command).size();
  const double seconds = Seconds(start);
  if (bytes != nullptr) *bytes = size;
  return seconds;
}

// The words of pages [first, last) of an open document through a new
// finder, each word's text as a UTF-8 line appended to out; the count.
std::size_t WordsOf(kestrel::CDocument* doc, int first, int last, std::string& out) {
  wordtest::Finder finder = wordtest::MakeFinder(doc);
  std::size_t words = 0;
  for (int page = first; page < last; ++page) {
    WordVectorNative* list = CSharp_WordFinder_GetWordList(finder.get(), page);
    const int n = CSharp_WordVector_size(list);
    for (int i = 0; i < n; ++i) {
      kestrel::CWord* word = CSharp_WordVector_getitem(list, i);
      out += wordtest::Utf8(wordtest::TextOf(word));
      out += '\n';
      CSharp_delete_Word(word);
    }
    words += static_cast<std::size_t>(n);
    CSharp_delete_WordVector(list);
  }
  return words;
}

struct Open {
  kestrel::CLibrary* library = nullptr;
  kestrel::CDocument* doc = nullptr;
  explicit Open(const std::string& file) {
    host::Install();
    CSharp_new_Library__SWIG_0();
    library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
    const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
    CSharp_new_Document__SWIG_1(path);
    doc = static_cast<kestrel::CDocument*>(host::TakeProxy().object);
  }
  ~Open() {
    if (doc != nullptr) CSharp_delete_Document(doc);
    host::TakePending();
    CSharp_delete_Library(library);
  }
  int Pages() const { return doc == nullptr ? 0 : CSharp_Document_NumPages_get(doc); }
};

// Our side in a process of its own: --words FILE LAST writes the words of
// pages 1 to LAST (0: every page) to standard output.
int WordsProcess(const std::string& file, int last) {
  std::string out;
  {
    Open open(file);
    if (open.doc == nullptr) return 1;
    const int pages = open.Pages();
    WordsOf(open.doc, 0, last <= 0 ? pages : std::min(last, pages), out);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

std::string OurCommand(const std::string& file, int last) {
  return Quoted(self) + " --words " + Quoted(file) + " " + std::to_string(last);
}

std::string TheirCommand(const std::string& file, int last) {
  return "pdftotext -q -enc UTF-8" + (last > 0 ? " -f 1 -l " + std::to_string(last) : std::string()) + " " +
         Quoted(file) + " -";
}

void Report(benchmark::State& state, int pages, double ours, double theirs) {
  state.counters["pages"] = pages;
  state.counters["ours_s"] = ours;
  state.counters["pdftotext_s"] = theirs;
  state.counters["pages_per_s"] = pages / ours;
  state.counters["pdftotext_pages_per_s"] = pages / theirs;
  state.counters["time_ratio"] = ours / theirs;
}

void PerPageCold(benchmark::State& state) {
  const std::string file = TheFile();
  const int pages = std::min(kPages, Open(file).Pages());
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      ours.push_back(TimeCommand(OurCommand(file, pages)));
      theirs.push_back(TimeCommand(TheirCommand(file, pages)));
    }
  }
  Report(state, pages, Median(ours), Median(theirs));
}
BENCHMARK(PerPageCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PerPageWarm(benchmark::State& state) {
  const std::string file = TheFile();
  Open open(file);
  const int pages = std::min(kPages, open.Pages());
  std::string out;
  WordsOf(open.doc, 0, 1, out);
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      out.clear();
      auto start = std::chrono::steady_clock::now();
      WordsOf(open.doc, 1, pages, out);
      benchmark::DoNotOptimize(out.size());
      ours.push_back(Seconds(start));
      theirs.push_back(TimeCommand(TheirCommand(file, pages)) - TimeCommand(TheirCommand(file, 1)));
    }
  }
  Report(state, pages - 1, Median(ours), Median(theirs));
}
BENCHMARK(PerPageWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void WholeFileCold(benchmark::State& state, const std::string& file) {
  const int pages = Open(file).Pages();
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      ours.push_back(TimeCommand(OurCommand(file, 0)));
      theirs.push_back(TimeCommand(TheirCommand(file, 0)));
    }
  }
  Report(state, pages, Median(ours), Median(theirs));
}

// pdftotext's start-up: its time for a file of one empty page.
std::string EmptyFile() {
  static const std::string path = [] {
    const std::string name = "/tmp/kestrel_bench_words_empty_" + std::to_string(::getpid()) + ".pdf";
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper(pdf).addPage(
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>")), false);
    QPDFWriter writer(pdf, name.c_str());
    writer.write();
    return name;
  }();
  return path;
}

// Whole files with start-up off both sides: ours open to last word to
// close in this process, the library started; pdftotext's time for the
// file less its time for a file of one empty page.
void WholeFileWarm(benchmark::State& state, const std::string& file) {
  int pages = 0;
  std::vector<double> ours, theirs;
  Open started(EmptyFile());
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      std::string out;
      auto start = std::chrono::steady_clock::now();
      {
        const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
        CSharp_new_Document__SWIG_1(path);
        auto* doc = static_cast<kestrel::CDocument*>(host::TakeProxy().object);
        pages = CSharp_Document_NumPages_get(doc);
        WordsOf(doc, 0, pages, out);
        CSharp_delete_Document(doc);
      }
      benchmark::DoNotOptimize(out.size());
      ours.push_back(Seconds(start));
      theirs.push_back(TimeCommand(TheirCommand(file, 0)) - TimeCommand(TheirCommand(EmptyFile(), 0)));
    }
  }
  Report(state, pages, Median(ours), Median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  self = argv[0];
  if (argc == 4 && std::strcmp(argv[1], "--words") == 0) return WordsProcess(argv[2], std::atoi(argv[3]));
  const char* const files[] = {"latex/l3kernel/interface3.pdf", "generic/pgf/pgfmanual.pdf",
                               "latex/base/source2e.pdf", "dvipdfmx/dvipdfmx.pdf"};
  for (const char* name : files) {
    const std::string file = std::string("/usr/share/doc/texlive-doc/") + name;
    if (::access(file.c_str(), R_OK) != 0) continue;
    const std::string label = std::string("WholeFileCold/") + (std::strrchr(name, '/') + 1);
    benchmark::RegisterBenchmark(label.c_str(), WholeFileCold, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    const std::string warm = std::string("WholeFileWarm/") + (std::strrchr(name, '/') + 1);
    benchmark::RegisterBenchmark(warm.c_str(), WholeFileWarm, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(EmptyFile().c_str());
  return 0;
}
