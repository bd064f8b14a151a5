// The words under a highlight of 100 quads on a dense page of a TeX Live
// document (GetAnnotatedText through its export) against one extraction
// of the same page's word list (each word's text read) with the same
// configuration, in the same run: the time of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/annotations/TextMarkupAnnotationExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/LibraryExports.h"
#include "tests/fonts/WordSupport.h"
#include "tests/host/Host.h"

namespace {

constexpr char kFile[] = "/usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf";
// Goes to both GetWordList and GetPage, because the highlight has to lie on the page its quads
// were taken from.
constexpr int kPage = 6;
constexpr std::size_t kQuads = 100;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Makes a new finder on each call, so a timed call includes that cost as well as the list. With
// quads null it only reads the words; otherwise it also appends sample quads. Returns the number
// of words on the page.
std::size_t ExtractWords(kestrel::CDocument* doc, kestrel::WordFinderConfig& config, std::vector<kestrel::CQuad>* quads) {
  wordtest::Finder finder = wordtest::MakeFinder(doc, &config);
  WordVectorNative* list = CSharp_WordFinder_GetWordList(finder.get(), kPage);
  const int n = static_cast<int>(CSharp_WordVector_size(list));
  for (int i = 0; i < n; ++i) {
    kestrel::CWord* word = CSharp_WordVector_getitem(list, i);
    benchmark::DoNotOptimize(wordtest::TextOf(word).size());
    // Spreads the sample over the page: 450 words give a step of 4, so words 0, 4, up to 396 are
    // taken and the size check stops at 100. With 60 words the step is held at 1 and only 60 quads
    // result.
    if (quads != nullptr && n > 0 && i % std::max<int>(1, n / static_cast<int>(kQuads)) == 0 &&
        quads->size() < kQuads) {
      QuadVectorNative* own = CSharp_Word_Quads_get(word);
      // Copies the quad out before the vector that holds it is deleted.
      quads->push_back(own->front());
      CSharp_delete_QuadVector(own);
    }
    CSharp_delete_Word(word);
  }
  CSharp_delete_WordVector(list);
  return static_cast<std::size_t>(n);
}

void AnnotatedTextAgainstWordList(benchmark::State& state) {
  host::Install();
  CSharp_new_Library__SWIG_0();
  // The constructor export returns nothing used here; the new object is picked up from the host,
  // so each take directly follows its own creation.
  auto* library = static_cast<kestrel::CLibrary*>(host::TakeProxy().object);
  const host::Bstr path(kestrel::framework::UTF8ToUTF16(kFile));
  CSharp_new_Document__SWIG_1(path);
  auto* doc = static_cast<kestrel::CDocument*>(host::TakeProxy().object);
  CSharp_Document_GetPage(doc, kPage);
  auto* page = static_cast<kestrel::CPage*>(host::TakeProxy().object);
  kestrel::WordFinderConfig config = kestrel::MakeTextMarkupWordFinderConfig();
  std::vector<kestrel::CQuad> quads;
  // Runs before any timing and supplies the highlight's quads.
  const std::size_t words = ExtractWords(doc, config, &quads);
  CSharp_new_HighlightAnnotation__SWIG_0(page, &quads);
  auto* annot = static_cast<kestrel::CHighlightAnnotation*>(host::TakeProxy().object);
  double ours = 0, list = 0;
  std::size_t length = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    length = host::TakeBstr(CSharp_TextMarkupAnnotation_GetAnnotatedText(annot, 1)).value_or(u"").size();
    ours += Seconds(start);
    // Both sides are timed in turn within one iteration, so a change in machine load tends to
    // touch both.
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ExtractWords(doc, config, nullptr));
    list += Seconds(start);
  }
  host::TakePending();
  // Released in reverse order of creation, the library last.
  CSharp_delete_HighlightAnnotation(annot);
  CSharp_delete_Page(page);
  CSharp_delete_Document(doc);
  CSharp_delete_Library(library);
  const double n = static_cast<double>(state.iterations());
  state.counters["words"] = static_cast<double>(words);
  state.counters["quads"] = static_cast<double>(quads.size());
  state.counters["text_units"] = static_cast<double>(length);
  state.counters["annotated_ms"] = 1000 * ours / n;
  state.counters["word_list_ms"] = 1000 * list / n;
  // A ratio of totals: 0.26 s against 0.20 s over 20 iterations gives 13 ms, 10 ms and 1.3.
  state.counters["time_ratio"] = ours / list;  // the goal: at most 1.3
}
// The benchmark's own time covers both sides together; the counters separate them.
BENCHMARK(AnnotatedTextAgainstWordList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
