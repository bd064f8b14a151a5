// Decoding a long CJK string: Shift-JIS bytes through the predefined
// 90ms-RKSJ-H CMap to CIDs and the collection's Unicode, and two-byte CIDs
// through a ToUnicode CMap, against plain hash maps holding the same
// mappings (code to CID, CID to Unicode) with the code lengths split by
// the lead byte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "engine/fonts/CMaps.h"

namespace {

namespace fonts = kestrel::engine::fonts;

// 200000 two-byte Shift-JIS codes of the first level of kanji, with an
// ASCII byte after every tenth.
const std::string& Text() {
  // 200000 two-byte codes plus 20000 single bytes make 420,000 bytes.
  static const std::string text = [] {
    std::string out;
    int count = 0;
    while (count < 200000) {
      // One pass covers 16 lead bytes with 188 trail bytes each, 3008 codes, so the outer loop
      // repeats the range about 66 times. The count is tested in each loop so that the text stops
      // at exactly 200000, partway through a pass.
      for (int lead = 0x88; lead <= 0x97 && count < 200000; ++lead) {
        for (int trail = 0x40; trail <= 0xFC && count < 200000; ++trail) {
          // 0x7F is not a valid trail byte in Shift-JIS.
          if (trail == 0x7F) continue;
          out.push_back(static_cast<char>(lead));
          out.push_back(static_cast<char>(trail));
          if (++count % 10 == 0) out.push_back('a');
        }
      }
    }
    return out;
  }();
  return text;
}

// Everything the three benchmarks look up, derived from one decoding of the text so that they all
// work on the same mappings. The default initializers run before the constructor's body, which
// relies on sjis and unicode being loaded.
struct Maps {
  std::shared_ptr<const fonts::CMap> sjis = fonts::PredefinedCMap("90ms-RKSJ-H");
  std::shared_ptr<const fonts::CollectionUnicode> unicode = fonts::CollectionUnicodeOf("Adobe", "Japan1");
  std::string cids;  // the text's CIDs as Identity-H bytes
  std::shared_ptr<const fonts::CMap> toUnicode;
  std::unordered_map<std::uint32_t, std::uint32_t> codeToCid;
  std::unordered_map<std::uint32_t, char32_t> cidToUnicode;

  Maps() {
    std::string entries;
    int count = 0;
    for (const fonts::CodeRun& run : sjis->Decode(Text())) {
      // The code's length goes in the top byte of the key, so codes of different lengths never
      // collide: 'a' becomes 0x01000061 and the two-byte 0x889F becomes 0x0200889F.
      // BM_HashMapBaseline must build its keys the same way.
      codeToCid.emplace(run.code | (static_cast<std::uint32_t>(run.length) << 24), run.cid);
      // High byte first, as Identity-H reads them: CID 1125 becomes 0x04 0x65.
      cids.push_back(static_cast<char>(run.cid >> 8));
      cids.push_back(static_cast<char>(run.cid & 0xFF));
      const char32_t value = unicode->ScalarOf(run.cid);
      // emplace succeeds only at a CID's first appearance, so repeated text adds no second line.
      // Zero values, and those past 0xFFFF, which would need a surrogate pair rather than four hex
      // digits, stay in the hash map but get no bfchar line.
      if (cidToUnicode.emplace(run.cid, value).second && value != 0 && value < 0x10000) {
        char line[32];
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", run.cid, static_cast<unsigned>(value));
        entries += line;
        ++count;
      }
    }
    // The number of entries has to precede them, which is why the lines are gathered first and the
    // header put in front afterwards.
    toUnicode = fonts::ParseCMap("1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + std::to_string(count) +
                                 " beginbfchar\n" + entries + "endbfchar\n");
  }
};

// The first call does all the building. Each benchmark calls this ahead of its loop, keeping that
// work out of the timing.
const Maps& TheMaps() {
  static const Maps maps;
  return maps;
}

void BM_PredefinedCMapToUnicode(benchmark::State& state) {
  const Maps& maps = TheMaps();
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (auto _ : state) {
    std::uint64_t sum = 0;
    // The step is the length of the code just read, so the loop ends only if Next reports at least
    // one byte each time.
    for (std::size_t at = 0; at < text.size();) {
      const fonts::CodeRun run = maps.sjis->Next(bytes + at, text.size() - at);
      sum += maps.unicode->ScalarOf(run.cid);
      at += static_cast<std::size_t>(run.length);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PredefinedCMapToUnicode)->Unit(benchmark::kMillisecond);

void BM_ToUnicodeCMap(benchmark::State& state) {
  const Maps& maps = TheMaps();
  const fonts::CMap& identity = *fonts::PredefinedCMap("Identity-H");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(maps.cids.data());
  for (auto _ : state) {
    // A new string for each iteration, so the cost of growing it is part of the measurement.
    std::u16string text;
    for (std::size_t at = 0; at < maps.cids.size();) {
      const fonts::CodeRun run = identity.Next(bytes + at, maps.cids.size() - at);
      // Identity-H gives each two-byte code back as the CID itself, and those CIDs are the codes
      // the bfchar lines were written for.
      maps.toUnicode->AppendUnicodeOf(run.code, run.length, text);
      at += static_cast<std::size_t>(run.length);
    }
    benchmark::DoNotOptimize(text.data());
  }
  // Counts the CID bytes, two for every code, where the other two benchmarks count the bytes of
  // the Shift-JIS text; compare times rather than rates.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * maps.cids.size()));
}
BENCHMARK(BM_ToUnicodeCMap)->Unit(benchmark::kMillisecond);

// The baseline: the same codes looked up in hash maps.
void BM_HashMapBaseline(benchmark::State& state) {
  const Maps& maps = TheMaps();
  const std::string& text = Text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::uint8_t lead = bytes[at];
      // Lead bytes of two-byte codes lie in 0x81-0x9F and 0xE0-0xFC. One standing last in the text
      // has no trail byte and is taken as a single byte, which keeps bytes[at + 1] in range.
      const bool two = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && at + 1 < text.size();
      const std::uint32_t code = two ? (static_cast<std::uint32_t>(lead) << 8 | bytes[at + 1]) : lead;
      const auto cid = maps.codeToCid.find(code | ((two ? 2u : 1u) << 24));
      // A code or CID missing from the maps adds nothing to the sum, and the scan still moves on.
      if (cid != maps.codeToCid.end()) {
        const auto value = maps.cidToUnicode.find(cid->second);
        if (value != maps.cidToUnicode.end()) sum += value->second;
      }
      at += two ? 2 : 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HashMapBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
