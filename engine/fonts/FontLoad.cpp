// Reading a font dictionary into a LoadedFont: kind and names, descriptor
// metrics, program, encoding, widths and Unicode. Readers are lenient with
// fonts: what is damaged falls back (no program, the missing width, a
// standard encoding); only an object that is no font at all is an error.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/fonts/Encodings.h"
#include "engine/fonts/FontData.h"
#include "engine/fonts/GlyphNames.h"

namespace kestrel::engine::fonts {
namespace {

using cos::Fail;

std::string NameOf(QPDFObjectHandle object) { return object.isName() ? object.getName().substr(1) : std::string(); }

bool IsNumber(QPDFObjectHandle object) { return object.isInteger() || object.isReal(); }

double NumberOf(QPDFObjectHandle object, double fallback = 0) {
  if (!IsNumber(object)) return fallback;
  const double value = object.getNumericValue();
  return std::isfinite(value) ? value : fallback;
}

// A whole number a 16-bit field holds.
ASInt16 Whole(double value) {
  const double rounded = std::round(value);
  return static_cast<ASInt16>(std::clamp(rounded, -32768.0, 32767.0));
}

ASInt32 Whole32(double value) {
  const double rounded = std::round(value);
  return static_cast<ASInt32>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

// A subset's tag ("ABCDEF+Name") is not part of the font's name.
std::string_view WithoutSubsetTag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    name.remove_prefix(7);
  }
  return name;
}

// The decoded bytes of a stream, or null when it cannot be read.
std::shared_ptr<const std::string> StreamBytes(QPDFObjectHandle stream, std::size_t limit) {
  if (!stream.isStream()) return nullptr;
  auto bytes = std::make_shared<std::string>();
  try {
    if (!cos::ReadDecoded(stream, *bytes, limit, kErrBadFont)) return nullptr;
  } catch (const cos::CosError&) {
    return nullptr;  // larger than a font can be
  }
  return bytes;
}

void ReadDescriptor(QPDFObjectHandle descriptor, PDFontMetrics& metrics) {
  if (!descriptor.isDictionary()) return;
  QPDFObjectHandle flags = descriptor.getKey("/Flags");
  if (IsNumber(flags)) metrics.flags = Whole32(NumberOf(flags));
  QPDFObjectHandle box = descriptor.getKey("/FontBBox");
  if (box.isArray() && box.getArrayNItems() == 4) {
    for (int i = 0; i < 4; ++i) metrics.fontBBox[i] = Whole32(NumberOf(box.getArrayItem(i)));
  }
  auto read = [&](const char* key, ASInt16& into) {
    QPDFObjectHandle value = descriptor.getKey(key);
    if (IsNumber(value)) into = Whole(NumberOf(value));
  };
  read("/MissingWidth", metrics.missingWidth);
  read("/StemV", metrics.stemV);
  read("/StemH", metrics.stemH);
  read("/CapHeight", metrics.capHeight);
  read("/XHeight", metrics.xHeight);
  read("/Ascent", metrics.ascent);
  read("/Descent", metrics.descent);
  read("/Leading", metrics.leading);
  read("/MaxWidth", metrics.maxWidth);
  read("/AvgWidth", metrics.avgWidth);
  read("/ItalicAngle", metrics.italicAngle);
}

// The program of a descriptor, of the kind its key and subtype say.
Program ReadDescriptorProgram(QPDFObjectHandle descriptor, bool advances = true) {
  if (!descriptor.isDictionary()) return {};
  QPDFObjectHandle file = descriptor.getKey("/FontFile");
  ProgramKind kind = ProgramKind::kType1;
  if (!file.isStream()) {
    file = descriptor.getKey("/FontFile2");
    kind = ProgramKind::kTrueType;
  }
  if (!file.isStream()) {
    file = descriptor.getKey("/FontFile3");
    const std::string subtype = file.isStream() ? NameOf(file.getDict().getKey("/Subtype")) : std::string();
    kind = subtype == "OpenType" ? ProgramKind::kOpenType : ProgramKind::kCFF;
  }
  if (!file.isStream()) return {};
  return ReadProgram(StreamBytes(file, limits::kMaxFontProgramBytes), kind, true, advances);
}

// Fills in what the descriptor lacks from the program or the standard
// font's metrics.
void CompleteMetrics(LoadedFont& font, const StandardMetrics* standard) {
  PDFontMetrics& m = font.metrics;
  font.textAscent = m.ascent;
  font.textDescent = m.descent;
  if (standard != nullptr && font.textAscent == 0 && font.textDescent == 0) {
    font.textAscent = standard->textAscent;
    font.textDescent = standard->textDescent;
  }
  if (standard != nullptr) {
    if (m.capHeight == 0) m.capHeight = Whole(standard->capHeight);
    if (m.xHeight == 0) m.xHeight = Whole(standard->xHeight);
    if (m.italicAngle == 0) m.italicAngle = Whole(standard->italicAngle);
    if (m.fontBBox[0] == 0 && m.fontBBox[1] == 0 && m.fontBBox[2] == 0 && m.fontBBox[3] == 0) {
      for (int i = 0; i < 4; ++i) m.fontBBox[i] = Whole32(standard->bbox[i]);
    }
    if (m.ascent == 0) m.ascent = Whole(standard->ascender);
    if (m.descent == 0) m.descent = Whole(standard->descender);
  }
  if (font.program.Usable()) {
    if (m.ascent == 0) m.ascent = Whole(font.program.ascender);
    if (m.descent == 0) m.descent = Whole(font.program.descender);
  }
  if (font.textAscent == 0 && font.textDescent == 0) {
    font.textAscent = m.ascent;
    font.textDescent = m.descent;
  }
}

bool IsSymbolic(const LoadedFont& font) { return (font.metrics.flags & 4) != 0 && (font.metrics.flags & 32) == 0; }

// ---- Simple fonts ----

// The glyph names of the codes, as the font's /Encoding, the program's own
// encoding or the standard font's give them.
void ReadSimpleEncoding(LoadedFont& font, QPDFObjectHandle dict, const StandardMetrics* standard) {
  QPDFObjectHandle encoding = dict.getKey("/Encoding");
  Encoding names;
  bool haveBase = false;
  std::string baseName;
  if (encoding.isName()) baseName = NameOf(encoding);
  else if (encoding.isDictionary()) baseName = NameOf(encoding.getKey("/BaseEncoding"));
  font.encodingName = baseName;
  if (encoding.isName()) font.encodingIndex = EncodingIndexOf(baseName);
  if (const auto base = EncodingByName(baseName)) {
    names = Encoding(*base);
    haveBase = true;
  }
  const bool trueType = font.subtype == "TrueType";
  if (!haveBase) {
    // The program's own encoding, else the standard font's, else (a
    // non-symbolic font) the standard encoding.
    const Program& program = font.program;
    if (program.hasBuiltIn && !trueType) {
      for (unsigned code = 0; code < 256; ++code) {
        const std::uint32_t glyph = program.builtIn[code];
        if (glyph != 0 && glyph < program.glyphNames.size()) names.SetName(static_cast<std::uint8_t>(code), program.glyphNames[glyph]);
      }
      haveBase = true;
    } else if (standard != nullptr && !program.Usable()) {
      for (unsigned code = 0; code < 256; ++code) names.SetName(static_cast<std::uint8_t>(code), standard->builtIn[code]);
      haveBase = true;
    } else if (!(trueType && font.symbolic) && font.subtype != "Type3") {
      names = Encoding(BaseEncoding::Standard);
      haveBase = true;
    }
  }
  if (encoding.isDictionary()) names.ApplyDifferences(DifferencesOf(encoding.getKey("/Differences")));
  for (unsigned code = 0; code < 256; ++code) font.charNames[code] = names.NameOf(static_cast<std::uint8_t>(code));
  (void)haveBase;
}

// The glyph of each code in the font's program.
void MapSimpleGlyphs(LoadedFont& font, bool hasDifferences) {
  const Program& program = font.program;
  if (!program.Usable()) return;
  const bool trueType = program.kind == ProgramKind::kTrueType || program.kind == ProgramKind::kOpenType;
  for (unsigned code = 0; code < 256; ++code) {
    const std::string& name = font.charNames[code];
    std::uint32_t glyph = 0;
    if (!trueType || program.kind == ProgramKind::kOpenType) {
      if (!name.empty()) {
        auto found = program.glyphOfName.find(name);
        if (found != program.glyphOfName.end()) glyph = found->second;
      }
      if (glyph == 0 && program.hasBuiltIn && (name.empty() || program.glyphOfName.empty())) glyph = program.builtIn[code];
    }
    if (glyph == 0 && trueType) {
      auto look = [&](const std::unordered_map<std::uint32_t, std::uint32_t>& cmap, std::uint32_t key) {
        auto found = cmap.find(key);
        return found == cmap.end() ? 0u : found->second;
      };
      // A symbolic font reads its codes through the (3,0) cmap (at the code
      // or in the private area it is usually put at), else the (1,0) cmap;
      // a font with an encoding through the Unicode of its glyph names.
      if (!font.symbolic || hasDifferences) {
        const std::u16string text = name.empty() ? std::u16string() : UnicodeOfGlyphName(name);
        if (text.size() == 1) glyph = look(program.unicodeCmap, text[0]);
        if (glyph == 0 && !name.empty()) {
          auto found = program.glyphOfName.find(name);
          if (found != program.glyphOfName.end()) glyph = found->second;
        }
      }
      if (glyph == 0) {
        for (std::uint32_t key : {code, 0xF000u + code, 0xF100u + code, 0xF200u + code}) {
          glyph = look(program.symbolCmap, key);
          if (glyph != 0) break;
        }
      }
      if (glyph == 0) glyph = look(program.macCmap, code);
      if (glyph == 0 && program.unicodeCmap.size() > 0 && font.symbolic) glyph = look(program.unicodeCmap, code);
    }
    font.glyphs[code] = glyph;
    // A code the encoding leaves unnamed takes the name of its glyph.
    if (name.empty() && glyph != 0 && glyph < program.glyphNames.size()) {
      font.charNames[code] = program.glyphNames[glyph];
      font.programNamed[code] = trueType && !font.charNames[code].empty();
    }
  }
}

void ReadSimpleWidths(LoadedFont& font, QPDFObjectHandle dict, const StandardMetrics* standard, double scale) {
  const float missing = font.metrics.missingWidth;
  QPDFObjectHandle widths = dict.getKey("/Widths");
  // Bounded so that the sums below cannot overflow; no code reaches a
  // width past these bounds anyway.
  const long long first = dict.getKey("/FirstChar").isInteger()
                              ? std::clamp<long long>(dict.getKey("/FirstChar").getIntValue(), -(1LL << 32), 1LL << 32)
                              : 0;
  font.firstChar = static_cast<int>(std::clamp<long long>(first, 0, 255));
  font.lastChar = 255;
  const bool haveWidths = widths.isArray();
  const int n = haveWidths ? widths.getArrayNItems() : 0;
  for (unsigned code = 0; code < 256; ++code) {
    const long long index = static_cast<long long>(code) - first;
    float width = missing;
    if (haveWidths) {
      if (index >= 0 && index < n) width = static_cast<float>(NumberOf(widths.getArrayItem(static_cast<int>(index)), missing) * scale);
    } else if (standard != nullptr) {
      auto found = standard->widthOfName.find(font.charNames[code]);
      if (found != standard->widthOfName.end()) width = found->second;
    } else if (font.program.Usable() && font.glyphs[code] < font.program.advances.size() && font.glyphs[code] != 0) {
      width = font.program.advances[font.glyphs[code]];
    }
    font.widths[code] = width;
  }
  if (haveWidths) font.lastChar = static_cast<int>(std::clamp<long long>(first + n - 1, 0, 255));
}

// An m is taken as 0.6 of the em wide, another letter or any other
// glyph as half of it; a glyph space stretched up or down counts too.
double Type3SizeScale(const LoadedFont& font, QPDFObjectHandle matrix) {
  int m = -1, letter = -1, any = -1;
  for (int code = 0; code < 256; ++code) {
    const std::string& name = font.charNames[code];
    const bool oneChar = name.size() == 1;
    if (oneChar && name[0] == 'm') m = code;
    if (letter < 0 && oneChar && std::isalpha(static_cast<unsigned char>(name[0]))) letter = code;
    if (any < 0 && !name.empty() && font.widths[code] > 0) any = code;
  }
  double scale = 1;
  auto width = [&](int code) { return code >= 0 ? font.widths[code] / 1000.0 : 0.0; };
  if (width(m) > 0) scale = width(m) / 0.6;
  else if (width(letter) > 0) scale = width(letter) / 0.5;
  else if (width(any) > 0) scale = width(any) / 0.5;
  if (matrix.isArray() && matrix.getArrayNItems() == 6) {
    const double a = NumberOf(matrix.getArrayItem(0), 0), d = NumberOf(matrix.getArrayItem(3), 0);
    if (a != 0 && std::isfinite(d / a)) scale *= std::fabs(d / a);
  }
  return std::isfinite(scale) && scale > 0 ? scale : 1;
}

void ReadSimpleUnicode(LoadedFont& font, bool hasEncoding) {
  // The dingbats' names (a1 to a191) under the names their makers give
  // the font.
  const std::string_view base = WithoutSubsetTag(font.baseFont);
  const bool dingbats = base == "ZapfDingbats" || base == "Dingbats" || base == "D050000L";
  // A TrueType font without an encoding whose ToUnicode leaves some codes
  // out: text extractors read those through the names of WinAnsiEncoding,
  // what such a font's codes are taken to mean (a symbolic font's program
  // names its glyphs after another order).
  const bool winAnsiRest = font.toUnicode != nullptr && font.subtype == "TrueType" && !hasEncoding;
  std::optional<Encoding> winAnsi;
  if (winAnsiRest) winAnsi.emplace(BaseEncoding::WinAnsi);
  for (unsigned code = 0; code < 256; ++code) {
    if (font.toUnicode != nullptr) {
      if (auto text = font.toUnicode->UnicodeOf(code, 1)) {
        font.unicode[code] = *text;
        continue;
      }
      if (winAnsiRest) {
        const std::string& name = winAnsi->NameOf(static_cast<std::uint8_t>(code));
        if (!name.empty()) font.unicode[code] = UnicodeOfGlyphName(name);
        if (!font.unicode[code].empty()) continue;
      }
    }
    if (!font.charNames[code].empty()) font.unicode[code] = UnicodeOfGlyphName(font.charNames[code], dingbats);
    // A Type 3 font's glyphs are often named freely: a name that tells no
    // character reads as its code, as text extractors read it.
    if (font.unicode[code].empty() && font.subtype == "Type3" && !font.charNames[code].empty() &&
        font.charNames[code] != ".notdef") {
      font.unicode[code] = std::u16string(1, static_cast<char16_t>(code));
    }
  }
}

// ---- Composite fonts ----

// /W or /W2: "c [w ...]" and "c1 c2 w" (per entry values of width, or of
// vertical advance and position).
void ReadCidArray(QPDFObjectHandle array, int per, const std::function<void(std::uint32_t, const double*)>& put) {
  if (!array.isArray()) return;
  const int n = array.getArrayNItems();
  std::size_t entries = 0;
  int i = 0;
  auto inRange = [](double v) { return v >= 0 && v <= static_cast<double>(limits::kMaxCID); };
  while (i < n) {
    QPDFObjectHandle first = array.getArrayItem(i);
    if (!IsNumber(first)) return;
    const double c1 = NumberOf(first);
    if (i + 1 >= n) return;
    QPDFObjectHandle second = array.getArrayItem(i + 1);
    if (second.isArray()) {
      const int m = second.getArrayNItems();
      for (int j = 0; j + per <= m && inRange(c1); j += per) {
        double values[3] = {0, 0, 0};
        for (int k = 0; k < per; ++k) values[k] = NumberOf(second.getArrayItem(j + k));
        const double cid = c1 + j / per;
        if (!inRange(cid) || ++entries > limits::kMaxWidthEntries) return;
        put(static_cast<std::uint32_t>(cid), values);
      }
      i += 2;
      continue;
    }
    // "c1 c2" and its per values: a range cut short ends the array.
    if (i + 2 + per > n) return;
    const double c2 = NumberOf(second, -1);
    double values[3] = {0, 0, 0};
    for (int k = 0; k < per; ++k) values[k] = NumberOf(array.getArrayItem(i + 2 + k));
    if (inRange(c1) && c2 >= c1) {
      const double last = std::min(c2, static_cast<double>(limits::kMaxCID));
      for (double cid = c1; cid <= last; ++cid) {
        if (++entries > limits::kMaxWidthEntries) return;
        put(static_cast<std::uint32_t>(cid), values);
      }
    }
    i += 2 + per;
  }
}

// An embedded CMap and the chain of embedded CMaps its /UseCMap names;
// a chain that loops or is too deep fails.
std::shared_ptr<const CMap> EmbeddedCMap(QPDFObjectHandle stream, int depth, std::vector<QPDFObjGen>& path) {
  if (depth > limits::kMaxCMapDepth) Fail(kErrCMapLoop);
  if (stream.isIndirect()) {
    if (std::find(path.begin(), path.end(), stream.getObjGen()) != path.end()) Fail(kErrCMapLoop);
    path.push_back(stream.getObjGen());
  }
  QPDFObjectHandle use = stream.getDict().getKey("/UseCMap");
  std::shared_ptr<const CMap> base;
  if (use.isName()) base = FindPredefinedCMap(NameOf(use));
  else if (use.isStream()) base = EmbeddedCMap(use, depth + 1, path);
  auto data = StreamBytes(stream, limits::kMaxDecodedStreamBytes);
  if (data == nullptr) return base;
  return ParseCMap(*data, base);
}

// A table by CID of the advances listed, when the listed CIDs are dense
// enough for it to take little room (at most four slots a listed CID, or
// 8,192 slots in all); else none.
std::vector<float> AdvanceTable(const std::unordered_map<std::uint32_t, float>& listed) {
  constexpr std::size_t kAlwaysSlots = 8192, kSlotsPerListed = 4, kMaxSlots = 65536;
  std::uint32_t highest = 0;
  for (const auto& [cid, advance] : listed) highest = std::max(highest, cid);
  const std::size_t slots = static_cast<std::size_t>(highest) + 1;
  if (listed.empty() || slots > kMaxSlots || slots > std::max(kAlwaysSlots, kSlotsPerListed * listed.size())) return {};
  std::vector<float> table(slots, std::numeric_limits<float>::quiet_NaN());
  for (const auto& [cid, advance] : listed) table[cid] = advance;
  return table;
}

void ReadComposite(LoadedFont& font, QPDFObjectHandle dict) {
  font.composite = true;
  QPDFObjectHandle kids = dict.getKey("/DescendantFonts");
  QPDFObjectHandle cidFont = kids.isArray() && kids.getArrayNItems() > 0 ? kids.getArrayItem(0) : kids;
  if (!cidFont.isDictionary()) cidFont = QPDFObjectHandle::newDictionary();
  font.cidFontType = NameOf(cidFont.getKey("/Subtype"));
  QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor");
  ReadDescriptor(descriptor, font.metrics);
  font.program = ReadDescriptorProgram(descriptor, false);  // widths come from /W
  QPDFObjectHandle info = cidFont.getKey("/CIDSystemInfo");
  std::string& registry = font.registry;
  if (info.isDictionary()) {
    if (info.getKey("/Ordering").isString()) font.ordering = info.getKey("/Ordering").getStringValue();
    if (info.getKey("/Registry").isString()) registry = info.getKey("/Registry").getStringValue();
  }

  // The CMap: a name of a predefined one, or an embedded stream (with its
  // /UseCMap). One that cannot be had reads as Identity-H, as readers do.
  QPDFObjectHandle encoding = dict.getKey("/Encoding");
  try {
    if (encoding.isName()) {
      font.encodingName = NameOf(encoding);
      font.cmap = FindPredefinedCMap(font.encodingName);
    } else if (encoding.isStream()) {
      std::vector<QPDFObjGen> path;
      font.cmap = EmbeddedCMap(encoding, 1, path);
      font.encodingName = NameOf(encoding.getDict().getKey("/CMapName"));
    }
  } catch (const cos::CosError&) {
    font.cmap = nullptr;  // damaged, too large or looping: fall back
  }
  if (font.cmap == nullptr) font.cmap = PredefinedCMap("Identity-H");
  font.wMode = font.cmap->WMode();
  if (registry.empty()) registry = font.cmap->Registry();
  if (font.ordering.empty()) font.ordering = font.cmap->Ordering();
  font.identityCollection = registry == "Adobe" && (font.ordering == "Identity" || font.ordering == "UCS");

  font.defaultWidth = static_cast<float>(NumberOf(cidFont.getKey("/DW"), 1000));
  ReadCidArray(cidFont.getKey("/W"), 1, [&](std::uint32_t cid, const double* v) {
    font.cidWidths[cid] = static_cast<float>(v[0]);
  });
  QPDFObjectHandle dw2 = cidFont.getKey("/DW2");
  if (dw2.isArray() && dw2.getArrayNItems() == 2) font.defaultHeight = static_cast<float>(NumberOf(dw2.getArrayItem(1), -1000));
  ReadCidArray(cidFont.getKey("/W2"), 3, [&](std::uint32_t cid, const double* v) {
    font.cidHeights[cid] = static_cast<float>(v[0]);
  });
  font.cidWidthTable = AdvanceTable(font.cidWidths);
  font.cidHeightTable = AdvanceTable(font.cidHeights);

  QPDFObjectHandle map = cidFont.getKey("/CIDToGIDMap");
  if (map.isStream()) {
    auto data = StreamBytes(map, 2 * (static_cast<std::size_t>(limits::kMaxCID) + 1));
    if (data != nullptr) {
      font.cidToGid.resize(data->size() / 2);
      for (std::size_t i = 0; i < font.cidToGid.size(); ++i) {
        font.cidToGid[i] = (static_cast<unsigned char>((*data)[2 * i]) << 8) | static_cast<unsigned char>((*data)[2 * i + 1]);
      }
    }
  }
  font.symbolic = IsSymbolic(font);
}

}  // namespace

void LoadedFont::Decode(std::string_view bytes, std::vector<PDEGlyphInfo>& out) const {
  auto setUnicode = [](PDEGlyphInfo& glyph, const std::u16string& text) {
    glyph.unicodeLength = static_cast<ASInt32>(std::min<std::size_t>(text.size(), 8));
    std::copy_n(text.begin(), glyph.unicodeLength, glyph.unicode);
  };
  if (!composite) {
    out.reserve(out.size() + bytes.size());
    for (unsigned char c : bytes) {
      PDEGlyphInfo glyph;
      glyph.code = c;
      glyph.byteLength = 1;
      glyph.cid = c;
      glyph.glyph = glyphs[c];
      glyph.width = widths[c];
      setUnicode(glyph, unicode[c]);
      out.push_back(glyph);
    }
    return;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const CodeRun run = cmap->Next(data + at, bytes.size() - at);
    if (run.length <= 0) break;
    at += static_cast<std::size_t>(run.length);
    PDEGlyphInfo glyph;
    glyph.code = run.code;
    glyph.byteLength = run.length;
    glyph.cid = run.cid;
    if (!cidToGid.empty()) glyph.glyph = run.cid < cidToGid.size() ? cidToGid[run.cid] : 0;
    else if (!program.glyphOfCid.empty()) {
      auto found = program.glyphOfCid.find(run.cid);
      glyph.glyph = found == program.glyphOfCid.end() ? 0 : found->second;
    } else {
      glyph.glyph = program.Usable() && run.cid >= static_cast<std::uint32_t>(program.numGlyphs) ? 0 : run.cid;
    }
    const auto& listed = wMode != 0 ? cidHeights : cidWidths;
    const auto& table = wMode != 0 ? cidHeightTable : cidWidthTable;
    const float unlisted = wMode != 0 ? defaultHeight : defaultWidth;
    if (!table.empty()) {
      const float advance = run.cid < table.size() ? table[run.cid] : unlisted;
      glyph.width = std::isnan(advance) ? unlisted : advance;
    } else {
      auto found = listed.find(run.cid);
      glyph.width = found == listed.end() ? unlisted : found->second;
    }
    std::u16string text;
    if (toUnicode != nullptr) toUnicode->AppendUnicodeOf(run.code, run.length, text);
    if (text.empty()) {
      if (const CollectionUnicode* collection = Collection()) text = collection->UnicodeOf(run.cid);
    }
    if (text.empty() && glyph.glyph != 0 && glyph.glyph < program.glyphNames.size() && !program.glyphNames[glyph.glyph].empty()) {
      text = UnicodeOfGlyphName(program.glyphNames[glyph.glyph]);
    }
    setUnicode(glyph, text);
    out.push_back(glyph);
  }
}

const CollectionUnicode* LoadedFont::Collection() const {
  if (!composite) return nullptr;
  std::call_once(collectionRead_, [this] {
    try {
      collection_ = CollectionUnicodeOf(registry, ordering);
    } catch (const cos::CosError&) {
      collection_ = nullptr;  // a damaged or missing table gives no characters
    }
  });
  return collection_.get();
}

namespace {
std::atomic<long> fontDictionaryReads{0};

// What the program's Unicode cmap tells of each glyph, for a composite
// font whose dictionary gives no ToUnicode. Only a TrueType program's own
// cmap: the one FreeType makes up for others holds no more than their
// glyph names.
void ReadUnicodeOfGlyphs(LoadedFont& font) {
  const ProgramKind kind = font.program.kind;
  if (font.toUnicode != nullptr || (kind != ProgramKind::kTrueType && kind != ProgramKind::kOpenType)) return;
  for (const auto& [code, glyph] : font.program.unicodeCmap) {
    if (glyph == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0xE000 && code <= 0xF8FF)) continue;
    auto [at, added] = font.unicodeOfGlyph.emplace(glyph, static_cast<char32_t>(code));
    if (!added && code < at->second) at->second = static_cast<char32_t>(code);
  }
}
}  // namespace

long FontDictionaryReads() { return fontDictionaryReads.load(); }

std::shared_ptr<const LoadedFont> LoadFont(QPDFObjectHandle dict) {
  fontDictionaryReads.fetch_add(1, std::memory_order_relaxed);
  if (!dict.isDictionary()) Fail(kErrBadFont);
  const std::string type = NameOf(dict.getKey("/Type"));
  auto font = std::make_shared<LoadedFont>();
  font->subtype = NameOf(dict.getKey("/Subtype"));
  if ((!type.empty() && type != "Font") || font->subtype.empty()) Fail(kErrBadFont);
  static const char* const kKinds[] = {"Type1", "MMType1", "TrueType", "Type3", "Type0"};
  if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* kind) { return font->subtype == kind; })) {
    Fail(kErrBadFont);
  }
  font->baseFont = NameOf(dict.getKey("/BaseFont"));

  QPDFObjectHandle toUnicode = dict.getKey("/ToUnicode");
  if (toUnicode.isStream()) {
    try {
      auto data = StreamBytes(toUnicode, limits::kMaxDecodedStreamBytes);
      if (data != nullptr) font->toUnicode = ParseCMap(*data);
    } catch (const cos::CosError&) {
      font->toUnicode = nullptr;  // a damaged ToUnicode is left out, as readers do
    }
  }

  if (font->subtype == "Type0") {
    ReadComposite(*font, dict);
    ReadUnicodeOfGlyphs(*font);
    CompleteMetrics(*font, nullptr);
    font->embedded = font->program.Usable();
    return font;
  }

  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  ReadDescriptor(descriptor, font->metrics);
  if (font->subtype != "Type3") font->program = ReadDescriptorProgram(descriptor);
  const bool hasDescriptor = descriptor.isDictionary();
  std::shared_ptr<const StandardMetrics> standard = FindStandardFont(font->baseFont);
  // An embedded program's own metrics come before the stand-in's.
  const StandardMetrics* useStandard = standard != nullptr && !font->program.Usable() ? standard.get() : nullptr;
  if (!hasDescriptor && useStandard != nullptr) {
    font->metrics.flags = (useStandard->symbolic ? 4 : 32) | (useStandard->fixedPitch ? 1 : 0);
  }
  font->symbolic = IsSymbolic(*font) || (!hasDescriptor && useStandard != nullptr && useStandard->symbolic);
  ReadSimpleEncoding(*font, dict, useStandard);
  QPDFObjectHandle encoding = dict.getKey("/Encoding");
  const bool hasDifferences = encoding.isDictionary() || encoding.isName();
  MapSimpleGlyphs(*font, hasDifferences);

  double scale = 1;
  if (font->subtype == "Type3") {
    // Type 3 widths are in glyph space: through the FontMatrix to 1/1000
    // of text space.
    QPDFObjectHandle matrix = dict.getKey("/FontMatrix");
    scale = matrix.isArray() && matrix.getArrayNItems() == 6 ? NumberOf(matrix.getArrayItem(0), 0.001) * 1000 : 1;
    font->embedded = true;
  } else {
    font->embedded = font->program.Usable();
  }
  ReadSimpleWidths(*font, dict, useStandard, scale);
  if (font->subtype == "Type3") font->textSizeScale = Type3SizeScale(*font, dict.getKey("/FontMatrix"));
  ReadSimpleUnicode(*font, hasDifferences);
  CompleteMetrics(*font, useStandard);
  return font;
}

}  // namespace kestrel::engine::fonts
