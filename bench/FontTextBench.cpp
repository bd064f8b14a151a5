// Decoding the text of every page of a TeX Live document through the
// engine's font layer (its fonts read from their dictionaries and programs,
// each string decoded to Unicode), against pdftotext -raw on the same file.
// Each side opens the file anew on every iteration. Set
// KESTREL_BENCH_FONTS=FILE for another file, and KESTREL_BENCH_FONTS_DUMP=FILE
// to keep the decoded text (white space taken out).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "tests/fonts/FontSupport.h"

namespace {

std::string TheFile() {
  const char* given = std::getenv("KESTREL_BENCH_FONTS");
  return given != nullptr ? given : "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
}

void Pdftotext(benchmark::State& state) {
  const std::string command = "pdftotext -raw -enc UTF-8 '" + TheFile() + "' -";
  for (auto _ : state) benchmark::DoNotOptimize(fonttest::Run(command).size());
}
BENCHMARK(Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();

void FontLayerText(benchmark::State& state) {
  const std::string file = TheFile();
  kestrel::CLibrary library;
  kestrel::EngineExceptionFrame frame;
  std::size_t characters = 0;
  for (auto _ : state) {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(file));
    {
      fonttest::PageTexts texts(&document, file);
      characters = 0;
      for (int page = 0; page < texts.Pages(); ++page) characters += texts.Text(page).size();
    }
    document.Close();
  }
  // How far the text is from pdftotext's, white space aside.
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(file));
  std::u16string ours;
  {
    fonttest::PageTexts texts(&document, file);
    for (int page = 0; page < texts.Pages(); ++page) ours += texts.Text(page);
  }
  document.Close();
  const std::u16string theirs =
      fonttest::Squeezed(kestrel::framework::UTF8ToUTF16(fonttest::Run("pdftotext -raw -enc UTF-8 '" + file + "' -")));
  ours = fonttest::Squeezed(ours);
  if (const char* dump = std::getenv("KESTREL_BENCH_FONTS_DUMP")) {
    std::FILE* out = std::fopen(dump, "wb");
    if (out != nullptr) {
      const std::string text = kestrel::framework::UTF16ToUTF8(ours);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  }
  std::size_t same = 0;
  while (same < ours.size() && same < theirs.size() && ours[same] == theirs[same]) ++same;
  if (same < ours.size() || same < theirs.size()) {
    std::fprintf(stderr, "first difference at %zu: ours \"%s\", pdftotext \"%s\"\n", same,
                 kestrel::framework::UTF16ToUTF8(ours.substr(same, 24)).c_str(),
                 kestrel::framework::UTF16ToUTF8(theirs.substr(same, 24)).c_str());
  }
  state.counters["characters"] = static_cast<double>(characters);
  state.counters["same_as_pdftotext"] = ours == theirs ? 1 : 0;
  state.counters["same_prefix"] = theirs.empty() ? 0 : static_cast<double>(same) / static_cast<double>(theirs.size());
  state.counters["length_ratio"] = theirs.empty() ? 0 : static_cast<double>(ours.size()) / static_cast<double>(theirs.size());
}
BENCHMARK(FontLayerText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
