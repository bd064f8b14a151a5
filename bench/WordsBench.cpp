// The words of every page of a 200-page TeX Live document through the
// exports (a finder's word list per page, each word's text read), against
// pdftotext on the same pages, in the same run: pages a second on each
// side and the ratio of their times, each from a cold open with its
// start-up (the library's; pdftotext's process). Set KESTREL_BENCH_WORDS=FILE for
// another file (its first 200 pages, or all it has).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/fonts/WordSupport.h"
#include "tests/host/Host.h"

namespace {

std::string TheFile() {
  const char* given = std::getenv("KESTREL_BENCH_WORDS");
  return given != nullptr ? given : "/usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void WordsAgainstPdftotext(benchmark::State& state) {
  const std::string file = TheFile();
  host::Install();
  int pages = 200;
  double ours = 0, theirs = 0;
  std::size_t words = 0;
  for (auto _ : state) {
    // Start-up on both sides: the library's start and close here, the
    // process's on pdftotext's.
    auto start = std::chrono::steady_clock::now();
    CSharp_new_Library__SWIG_0();
    auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
    const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
    CSharp_new_Document__SWIG_1(path);
    auto* doc = static_cast<kestrel::CDocument*>(host::TakeProxy().object);
    pages = std::min(200, CSharp_Document_NumPages_get(doc));
    wordtest::Finder finder = wordtest::MakeFinder(doc);
    words = 0;
    for (int page = 0; page < pages; ++page) {
      WordVectorNative* list = CSharp_WordFinder_GetWordList(finder.get(), page);
      const int n = CSharp_WordVector_size(list);
      for (int i = 0; i < n; ++i) {
        kestrel::CWord* word = CSharp_WordVector_getitem(list, i);
        benchmark::DoNotOptimize(wordtest::TextOf(word).size());
        CSharp_delete_Word(word);
      }
      words += static_cast<std::size_t>(n);
      CSharp_delete_WordVector(list);
    }
    finder.reset();
    CSharp_delete_Document(doc);
    host::TakePending();
    CSharp_delete_Library(library);
    ours += Seconds(start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        wordtest::Run("pdftotext -q -enc UTF-8 -f 1 -l " + std::to_string(pages) + " '" + file + "' -").size());
    theirs += Seconds(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pages"] = pages;
  state.counters["words"] = static_cast<double>(words);
  state.counters["pages_per_s"] = pages * n / ours;
  state.counters["pdftotext_pages_per_s"] = pages * n / theirs;
  state.counters["time_ratio"] = ours / theirs;  // below 1: faster than pdftotext
}
BENCHMARK(WordsAgainstPdftotext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
