// Files of the tests' own making and a few real ones, damaged in ways that
// are the same on every run: each opens (repaired where it must be) or
// fails with one clear library error, within a time limit; those that open
// are walked through every object, stream, page and tree, and their first
// pages drawn small and searched for words, without a fault.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/interop/GeometryExports.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingExports.h"
#include "model/words/WordExports.h"
#include "tests/support/DocumentWalk.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;
using kestrel::test::MemoryStream;

constexpr auto kTimeLimit = std::chrono::seconds(5);

struct Source {
  std::string name;
  std::string bytes;
};

// A file with what the walk reaches: labels, a name tree, an outline with
// actions, optional content, and Flate streams.
std::string Made() {
  return testpdf::Assemble(
      {"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /PageLabels << /Nums [0 << /S /r >> 1 << /P (B-) >>] >> "
       "/Names << /Dests << /Names [(d) [3 0 R /Fit]] >> >> /OCProperties << /OCGs [8 0 R] /D << /Order [8 0 R] >> >> >>",
       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
       "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Properties << /L 8 0 R >> >> >>",
       "<< /Type /Page /Parent 2 0 R /Annots [<< /Subtype /Link /Rect [0 0 1 1] /OC 8 0 R /Dest (d) >>] >>",
       "<< /Length 44 >>\nstream\n/OC /L BDC 0 0 m 10 10 l S EMC BT (x) Tj ET\n\nendstream",
       "<< /Type /Outlines /First 7 0 R /Count 1 >>",
       "<< /Title (o) /Parent 6 0 R /A << /S /GoTo /D (d) /Next << /S /URI /URI (u) >> >> >>",
       "<< /Type /OCG /Name (L) >>"});
}

std::vector<Source> Sources() {
  std::vector<Source> sources{{"made", Made()}};
  testpdf::TempDir dir;
  testpdf::Layout layout = testpdf::Layout::Pages(3);
  layout.content = true;
  testpdf::Write(dir.File("qpdf.pdf"), layout);
  sources.push_back({"qpdf", testpdf::Read(dir.File("qpdf.pdf"))});
  // Real files: a classic cross-reference table, and object streams with a
  // cross-reference stream.
  for (const char* file : {"latex/tufte-latex/graphics/ei-title.pdf", "latex/bxeepic/sample-bxeepic.pdf"}) {
    const std::string path = std::string("/usr/share/doc/texlive-doc/") + file;
    if (std::filesystem::exists(path)) sources.push_back({file, testpdf::Read(path)});
  }
  return sources;
}

struct Damage {
  std::string name;
  std::function<std::string(const std::string&)> apply;
};

std::string Truncated(const std::string& bytes, double fraction) {
  return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
}

std::string Flipped(const std::string& bytes, unsigned seed, int count) {
  std::string out = bytes;
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    out[random() % out.size()] ^= static_cast<char>(1u << (random() % 8));
  }
  return out;
}

// Every offset of a classic table, and the startxref value, moved by delta.
std::string Shifted(const std::string& bytes, long delta) {
  std::string out = std::regex_replace(bytes, std::regex("(\\d{10}) (\\d{5}) n"), "@$1 $2 n");
  std::string result;
  for (std::size_t at = 0;;) {
    const std::size_t mark = out.find('@', at);
    if (mark == std::string::npos || out.compare(mark + 11, 1, " ") != 0) {
      result += out.substr(at);
      break;
    }
    result += out.substr(at, mark - at);
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010ld", std::max(0L, std::stol(out.substr(mark + 1, 10)) + delta));
    result += entry;
    at = mark + 11;
  }
  const std::size_t start = result.rfind("startxref");
  if (start != std::string::npos) {
    std::size_t digits = result.find_first_of("0123456789", start);
    std::size_t end = result.find_first_not_of("0123456789", digits);
    if (digits != std::string::npos && end != std::string::npos) {
      result.replace(digits, end - digits, std::to_string(std::max(0L, std::stol(result.substr(digits, end - digits)) + delta)));
    }
  }
  return result;
}

// Each stream's data loses its second half; its /Length stays.
std::string StreamsCut(const std::string& bytes) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t begin; (begin = bytes.find("stream\n", at)) != std::string::npos;) {
    const std::size_t data = begin + 7;
    const std::size_t end = bytes.find("endstream", data);
    if (end == std::string::npos) break;
    out += bytes.substr(at, data - at) + bytes.substr(data, (end - data) / 2) + "\n";
    at = end;
  }
  return out + bytes.substr(at);
}

// References bent back on themselves: every page-tree kid and outline link
// names the object that holds it, and the trailer's previous section is the
// last one itself.
std::string Looped(const std::string& bytes) {
  std::string out = std::regex_replace(bytes, std::regex("/Kids \\[(\\d+) 0 R"), "/Kids [2 0 R $1 0 R");
  out = std::regex_replace(out, std::regex("/Next (\\d+) 0 R"), "/Next 1 0 R");
  const std::size_t start = out.rfind("startxref");
  const std::size_t trailer = out.rfind("trailer");
  if (start != std::string::npos && trailer != std::string::npos && trailer < start) {
    const std::string offset = out.substr(start + 10, out.find('\n', start + 10) - start - 10);
    out.insert(out.find("<<", trailer) + 2, " /Prev " + offset);
  }
  return out;
}

std::vector<Damage> Damages() {
  std::vector<Damage> damages;
  for (double fraction : {0.02, 0.3, 0.6, 0.95, 0.999}) {
    damages.push_back({"truncated at " + std::to_string(fraction),
                       [fraction](const std::string& b) { return Truncated(b, fraction); }});
  }
  for (unsigned seed = 1; seed <= 12; ++seed) {
    damages.push_back({"flipped, seed " + std::to_string(seed),
                       [seed](const std::string& b) { return Flipped(b, seed, 1 + static_cast<int>(seed % 4) * 4); }});
  }
  for (long delta : {-9L, 5L, 100000L}) {
    damages.push_back({"offsets shifted by " + std::to_string(delta),
                       [delta](const std::string& b) { return Shifted(b, delta); }});
  }
  damages.push_back({"streams cut short", StreamsCut});
  damages.push_back({"objects looped", Looped});
  return damages;
}

// At most one exception per call, and a library one when there is one.
void ExpectAtMostOneLibraryError() {
  const auto pending = host::TakePending();
  ASSERT_LE(pending.size(), 1u);
  if (!pending.empty()) {
    EXPECT_EQ(pending[0].kind, Kind::Library) << pending[0].message;
  }
}

// The first pages drawn 48 pixels wide and searched for words; how many
// drawings gave pixels.
int DrawAndFindWords(CDocument* doc) {
  int drawn = 0;
  const int pages = CSharp_Document_NumPages_get(doc);
  ExpectAtMostOneLibraryError();
  for (int i = 0; i < pages && i < 2; ++i) {
    CSharp_Document_GetPage(doc, i);
    ExpectAtMostOneLibraryError();
    if (host::Proxies().empty()) continue;
    std::unique_ptr<kestrel::CPage> page(static_cast<kestrel::CPage*>(host::TakeProxy().object));
    kestrel::CDrawParams params;
    params.Matrix = kestrel::CMatrix(0.08, 0, 0, -0.08, 0, 64);
    params.DestRect = kestrel::CRect(0, 0, 48, 64);
    params.Flags = kestrel::kDrawAnnotations;
    std::unique_ptr<std::vector<unsigned char>> pixels(CSharp_Page_DrawContents(page.get(), &params));
    drawn += pixels != nullptr && !pixels->empty() ? 1 : 0;
    ExpectAtMostOneLibraryError();
  }
  CSharp_new_WordFinder(doc, 0, nullptr);
  ExpectAtMostOneLibraryError();
  if (host::Proxies().empty()) return drawn;
  auto* finder = static_cast<kestrel::CWordFinder*>(host::TakeProxy().object);
  for (int i = 0; i < pages && i < 2; ++i) {
    WordVectorNative* words = CSharp_WordFinder_GetWordList(finder, i);
    ExpectAtMostOneLibraryError();
    if (words == nullptr) continue;
    const int n = CSharp_WordVector_size(words);
    for (int w = 0; w < n && w < 50; ++w) {
      kestrel::CWord* word = CSharp_WordVector_getitem(words, w);
      host::TakeBstr(CSharp_Word_Text_get(word));
      CSharp_delete_Word(word);
    }
    CSharp_delete_WordVector(words);
  }
  CSharp_delete_WordFinder(finder);
  ExpectAtMostOneLibraryError();
  return drawn;
}

class DamagedFile : public kestrel::test::LibraryTest {};

TEST_F(DamagedFile, OpensRepairedOrFailsClearlyAndWalksDrawsAndFindsWordsWithoutFault) {
  int opened = 0;
  int refused = 0;
  int drawn = 0;
  for (const Source& source : Sources()) {
    for (const Damage& damage : Damages()) {
      SCOPED_TRACE(source.name + ", " + damage.name);
      const std::string bytes = damage.apply(source.bytes);
      const auto start = std::chrono::steady_clock::now();
      MemoryStream stream(bytes);
      CSharp_new_Document__SWIG_4(stream.stream);
      auto pending = host::TakePending();
      ASSERT_LE(pending.size(), 1u);
      auto* doc = static_cast<CDocument*>(host::KeepNext());
      if (doc == nullptr) {
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].kind, Kind::Library) << pending[0].message;
        EXPECT_TRUE(pending[0].code == kestrel::kErrDamaged || pending[0].code == kestrel::kErrNotPDF)
            << pending[0].message;
        ++refused;
      } else {
        ASSERT_TRUE(pending.empty()) << pending[0].message;
        const kestrel::test::WalkReport report = kestrel::test::DocumentWalk(doc->GetPDDoc()).Run();
        EXPECT_GT(report.objects + report.engineErrors, 0);
        drawn += DrawAndFindWords(doc);
        CSharp_Document_Close(doc);
        EXPECT_TRUE(host::NoPending());
        ++opened;
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeLimit);
    }
  }
  // The damage is real: some files are beyond repair, most are repaired.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(drawn, opened);
}

}  // namespace
