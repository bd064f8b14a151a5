// Embedding the fonts of a 100-page file: the document's EmbedFonts (the
// fonts' pages read for the codes shown, the system fonts found, subsets
// made and written), against HarfBuzz's subsetter alone on the same glyph
// sets of the same programs.
#include <benchmark/benchmark.h>

#include <hb-subset.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace {

// Plain ASCII without parentheses or backslashes: it goes unescaped into a PDF literal string, and
// each byte is also the Unicode code point that the HarfBuzz side looks up.
const char kText[] = "The quick brown fox jumps over the lazy dog 0123456789";
const char* const kPrograms[] = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

std::string Temp(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-fonts-" + name;
}

// 100 pages, each a line in Helvetica, Arial and DejaVuSans, none embedded.
const std::string& Source() {
  // Built on the first call and kept for the process. The benchmarks call this before their loops,
  // so the writing isn't timed.
  static const std::string file = [] {
    // The object at index i gets the number i + 1. The second, the page tree's root, stays empty
    // until the pages' numbers are known, but must hold its place so that the fonts become 3, 4
    // and 5.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    const std::string fonts = "<< /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >>";
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (int page = 0; page < 100; ++page) {
      // Td moves relative to the start of the current line, so the three lines stand at heights
      // 700, 680 and 660.
      const std::string content = std::string("BT /F1 12 Tf 72 700 Td (") + kText + ") Tj /F2 12 Tf 0 -20 Td (" + kText +
                                  ") Tj /F3 12 Tf 0 -20 Td (" + kText + ") Tj ET";
      // The number the next object pushed will get; its content stream follows at once with the
      // number after. The first page is 6 with content 7, the last 204 with content 205.
      const int pageNumber = static_cast<int>(objects.size()) + 1;
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + fonts + " /Contents " +
                        std::to_string(pageNumber + 1) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      kids += " " + std::to_string(pageNumber) + " 0 R";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 100 >>";
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Taken before the object is appended, so it is the byte position of its "N 0 obj", which
      // the cross-reference table must give.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = out.size();
    // One more than the objects, for entry 0, the head of the free list: 205 objects give 206 here
    // and in /Size.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      char entry[32];
      // An entry must be exactly 20 bytes, since readers find entries by multiplying: 10 digits, a
      // space, 5 digits, a space, the letter, then a space and a newline.
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      out += entry;
    }
    out += "trailer\n<< /Root 1 0 R /Size " + std::to_string(objects.size() + 1) + " >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    const std::string path = Temp("source.pdf");
    // Binary mode keeps line ends from being translated, which would shift the offsets. The
    // temporary stream closes at the end of this statement, so the file is complete when its path
    // is returned.
    std::ofstream(path, std::ios::binary) << out;
    return path;
  }();
  return file;
}

void ModelEmbedFonts(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(Source());
  for (auto _ : state) {
    // Opened anew each time, so that no call meets fonts already embedded in the same document
    // object. The open and close are therefore in the time; ModelOpenAndClose gives their share.
    kestrel::CDocument document(path);
    document.EmbedFonts();
    document.Close();
  }
}
BENCHMARK(ModelEmbedFonts)->Unit(benchmark::kMillisecond);

// What opening and closing the file costs alone, for the measure of the
// embedding itself.
void ModelOpenAndClose(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(Source());
  for (auto _ : state) {
    kestrel::CDocument document(path);
    benchmark::DoNotOptimize(document.GetNumPages());
    document.Close();
  }
}
BENCHMARK(ModelOpenAndClose)->Unit(benchmark::kMillisecond);

void HarfBuzzSubsets(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* file : kPrograms) {
      // Loading the font is inside the loop, so its cost counts in every iteration.
      hb_blob_t* blob = hb_blob_create_from_file_or_fail(file);
      hb_face_t* face = hb_face_create(blob, 0);
      hb_font_t* font = hb_font_create(face);
      hb_subset_input_t* input = hb_subset_input_create_or_fail();
      // Both sets belong to the input and go with it, so they aren't destroyed below.
      hb_set_t* glyphs = hb_subset_input_glyph_set(input);
      hb_set_t* unicodes = hb_subset_input_unicode_set(input);
      // Glyph 0 is the font's missing-glyph shape, which no character of the text would bring in.
      hb_set_add(glyphs, 0);
      for (const char* c = kText; *c != '\0'; ++c) {
        hb_codepoint_t glyph = 0;
        // A character the font has no glyph for adds nothing to the glyph set. Repeated letters
        // are harmless, as these are sets.
        if (hb_font_get_nominal_glyph(font, static_cast<unsigned char>(*c), &glyph)) hb_set_add(glyphs, glyph);
        hb_set_add(unicodes, static_cast<unsigned char>(*c));
      }
      // Glyphs keep their numbers in the subset instead of being renumbered without gaps.
      hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
      hb_face_t* subset = hb_subset_or_fail(face, input);
      // Asking for the blob puts the subset's tables together into one font file, so that work is
      // measured too.
      hb_blob_t* bytes = hb_face_reference_blob(subset);
      benchmark::DoNotOptimize(hb_blob_get_length(bytes));
      hb_blob_destroy(bytes);
      hb_face_destroy(subset);
      hb_subset_input_destroy(input);
      hb_font_destroy(font);
      hb_face_destroy(face);
      hb_blob_destroy(blob);
    }
  }
}
BENCHMARK(HarfBuzzSubsets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
