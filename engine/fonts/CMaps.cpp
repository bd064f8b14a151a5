#include "engine/fonts/CMaps.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/Lexical.h"
#include "engine/fonts/GlyphNames.h"

namespace kestrel::engine::fonts {

using limits::kMaxCMapCodeBytes;
using limits::kMaxCMapDepth;
using limits::kMaxCMapEntries;
using limits::kMaxCMapRangeCodes;

// Codes that map to consecutive CIDs from cid at low.
struct CidSegment {
  std::uint32_t low, high, cid;
};
// Codes that map to a text; the last character counts up from low.
struct TextSegment {
  std::uint32_t low, high;
  std::uint32_t text;  // index into Ranges::texts
};

struct Codespace {
  int length;
  std::uint8_t low[4], high[4];
};

struct CMap::Ranges {
  std::vector<Codespace> codespaces;  // this CMap's and its bases'
  std::vector<CidSegment> cids[kMaxCMapCodeBytes];
  std::vector<CidSegment> notdefs[kMaxCMapCodeBytes];
  std::vector<TextSegment> unicode[kMaxCMapCodeBytes];
  std::vector<std::u16string> texts;
  int shortestMapped = 0;  // shortest code length any entry has; 0 for none
  // Lookups made once for the common case: the code length each lead byte
  // gives (0 where none or several do), the CIDs of one- and two-byte codes
  // (the two-byte table only for CMaps with many ranges; empty otherwise).
  std::uint8_t leadLength[256] = {};
  std::vector<std::uint64_t> trailBits;  // 256 bits a lead byte: which second bytes make a two-byte code
  std::vector<std::uint32_t> denseCids[2];
  std::vector<char16_t> denseUnits;  // up to the highest two-byte code mapped: its text when it is one unit
};

namespace {

const CidSegment* FindCid(const std::vector<CidSegment>& segments, std::uint32_t code) {
  auto it = std::upper_bound(segments.begin(), segments.end(), code,
                             [](std::uint32_t value, const CidSegment& s) { return value < s.low; });
  if (it == segments.begin()) return nullptr;
  --it;
  return code <= it->high ? &*it : nullptr;
}

const TextSegment* FindText(const std::vector<TextSegment>& segments, std::uint32_t code) {
  auto it = std::upper_bound(segments.begin(), segments.end(), code,
                             [](std::uint32_t value, const TextSegment& s) { return value < s.low; });
  if (it == segments.begin()) return nullptr;
  --it;
  return code <= it->high ? &*it : nullptr;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendScalar(std::u16string& out, char32_t value) {
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
  } else {
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

// The text of a range's start moved on by offset codes: a last character
// given as a surrogate pair counts on as one character, so a range may
// cross into the next block of 1024.
void AppendAdvanced(std::u16string& out, const std::u16string& start, std::uint32_t offset) {
  if (offset == 0 || start.empty()) {
    out += start;
    return;
  }
  const std::size_t n = start.size();
  if (n >= 2 && IsHighSurrogate(start[n - 2]) && IsLowSurrogate(start[n - 1])) {
    const char32_t scalar =
        0x10000 + ((static_cast<char32_t>(start[n - 2]) - 0xD800) << 10) + (start[n - 1] - 0xDC00);
    out.append(start, 0, n - 2);
    AppendScalar(out, std::min<char32_t>(scalar + offset, 0x10FFFF));
  } else {
    out.append(start, 0, n - 1);
    out.push_back(static_cast<char16_t>(start[n - 1] + offset));
  }
}

std::u16string Advance(const std::u16string& start, std::uint32_t offset) {
  std::u16string out;
  AppendAdvanced(out, start, offset);
  return out;
}

std::uint32_t CodeValue(const std::string& bytes) {
  std::uint32_t value = 0;
  for (unsigned char byte : bytes) value = (value << 8) | byte;
  return value;
}

// ---- Tokens ----

enum class Kind { Hex, String, Name, Integer, Real, Keyword, ArrayBegin, ArrayEnd, DictBegin, DictEnd, Other };

struct Token {
  Kind kind = Kind::Other;
  std::string text;       // bytes of a string, a name's or keyword's text
  long long integer = 0;  // an integer's value
};

using cos::HexDigitValue;
using cos::IsPdfDelimiter;
using cos::IsPdfSpace;

class Lexer {
 public:
  explicit Lexer(std::string_view data) : data_(data) {}

  bool Next(Token& token) {
    SkipWhite();
    if (at_ >= data_.size()) return false;
    token.text.clear();
    token.integer = 0;
    const unsigned char c = static_cast<unsigned char>(data_[at_]);
    switch (c) {
      case '[': ++at_; token.kind = Kind::ArrayBegin; return true;
      case ']': ++at_; token.kind = Kind::ArrayEnd; return true;
      case '{': case '}': case ')': ++at_; token.kind = Kind::Other; return true;
      case '>':
        ++at_;
        if (at_ < data_.size() && data_[at_] == '>') {
          ++at_;
          token.kind = Kind::DictEnd;
        } else {
          token.kind = Kind::Other;
        }
        return true;
      case '<':
        ++at_;
        if (at_ < data_.size() && data_[at_] == '<') {
          ++at_;
          token.kind = Kind::DictBegin;
          return true;
        }
        ReadHex(token);
        return true;
      case '(': ++at_; ReadString(token); return true;
      case '/':
        ++at_;
        token.kind = Kind::Name;
        ReadRegular(token.text);
        return true;
      default: break;
    }
    ReadRegular(token.text);
    if (token.text.empty()) {  // a stray byte no token starts with
      ++at_;
      token.kind = Kind::Other;
      return true;
    }
    Classify(token);
    return true;
  }

 private:
  void SkipWhite() {
    while (at_ < data_.size()) {
      const unsigned char c = static_cast<unsigned char>(data_[at_]);
      if (IsPdfSpace(c)) {
        ++at_;
      } else if (c == '%') {
        while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }

  void ReadRegular(std::string& out) {
    while (at_ < data_.size()) {
      const unsigned char c = static_cast<unsigned char>(data_[at_]);
      if (IsPdfSpace(c) || IsPdfDelimiter(c)) break;
      out.push_back(static_cast<char>(c));
      ++at_;
    }
  }

  // A hex string; anything but digits and white space makes it Other.
  void ReadHex(Token& token) {
    token.kind = Kind::Hex;
    int pending = -1;
    while (at_ < data_.size() && data_[at_] != '>') {
      const unsigned char c = static_cast<unsigned char>(data_[at_++]);
      if (IsPdfSpace(c)) continue;
      const int digit = HexDigitValue(c);
      if (digit < 0) {
        token.kind = Kind::Other;
        continue;
      }
      if (pending < 0) {
        pending = digit;
      } else {
        token.text.push_back(static_cast<char>(pending * 16 + digit));
        pending = -1;
      }
    }
    if (at_ < data_.size()) ++at_;  // '>'
    if (pending >= 0) token.text.push_back(static_cast<char>(pending * 16));
  }

  void ReadString(Token& token) {
    token.kind = Kind::String;
    int depth = 1;
    while (at_ < data_.size()) {
      unsigned char c = static_cast<unsigned char>(data_[at_++]);
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return;
      } else if (c == '\\' && at_ < data_.size()) {
        c = static_cast<unsigned char>(data_[at_++]);
        switch (c) {
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case '\r':
            if (at_ < data_.size() && data_[at_] == '\n') ++at_;
            continue;
          case '\n': continue;
          default:
            if (c >= '0' && c <= '7') {
              int value = c - '0';
              for (int i = 0; i < 2 && at_ < data_.size() && data_[at_] >= '0' && data_[at_] <= '7'; ++i) {
                value = value * 8 + (data_[at_++] - '0');
              }
              c = static_cast<unsigned char>(value & 0xFF);
            }
        }
      }
      token.text.push_back(static_cast<char>(c));
    }
  }

  static void Classify(Token& token) {
    const std::string& t = token.text;
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) {
      token.kind = Kind::Keyword;
      return;
    }
    bool digits = true, real = false;
    for (std::size_t j = i; j < t.size(); ++j) {
      if (t[j] == '.' && !real) {
        real = true;
      } else if (t[j] < '0' || t[j] > '9') {
        digits = false;
        break;
      }
    }
    if (!digits) {
      token.kind = Kind::Keyword;
      return;
    }
    if (real) {
      token.kind = Kind::Real;
      return;
    }
    // Integers past what a CID or code can be clamp; they are refused later.
    long long value = 0;
    for (std::size_t j = i; j < t.size(); ++j) {
      value = std::min<long long>(value * 10 + (t[j] - '0'), 1LL << 40);
    }
    token.kind = Kind::Integer;
    token.integer = t[0] == '-' ? -value : value;
  }

  std::string_view data_;
  std::size_t at_ = 0;
};

// ---- Predefined CMaps ----

struct Registry {
  std::mutex mutex;
  std::vector<std::string> folders;  // empty: the default
  bool indexed = false;
  std::unordered_map<std::string, std::string> files;  // name to path, first folder first
  std::unordered_map<std::string, std::shared_ptr<const CMap>> loaded;
  std::unordered_map<std::string, std::shared_ptr<const CollectionUnicode>> collections;
  std::set<std::string> noCollection;
};

Registry& Predefined() {
  static Registry registry;
  return registry;
}

// Where the engine's own CMaps are: Resources/CMap beside the shared
// object (or program) this code is part of.
std::string OwnCMapFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnCMapFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / "Resources" / "CMap").string();
}

std::vector<std::string> DefaultFolders() {
  std::vector<std::string> folders;
  if (std::string own = OwnCMapFolder(); !own.empty()) folders.push_back(std::move(own));
  folders.push_back("/usr/share/poppler/cMap");
  return folders;
}

// Predefined names are file names: no separators, no "..", nothing odd.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// Files directly in a folder and in its collections' folders.
void IndexFolder(const std::string& folder, std::unordered_map<std::string, std::string>& files) {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) {
      for (std::filesystem::directory_iterator sub(it->path(), error), subEnd; !error && sub != subEnd;
           sub.increment(error)) {
        if (sub->is_regular_file(error)) found.push_back(sub->path());
      }
      error.clear();
    } else if (it->is_regular_file(error)) {
      found.push_back(it->path());
    }
  }
  // Directory order is arbitrary; a name in two collections resolves the same way every run.
  std::sort(found.begin(), found.end());
  for (const std::filesystem::path& path : found) files.emplace(path.filename().string(), path.string());
}

std::string FindFile(const std::string& name) {
  Registry& registry = Predefined();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (!registry.indexed) {
    const std::vector<std::string> folders = registry.folders.empty() ? DefaultFolders() : registry.folders;
    for (const std::string& folder : folders) IndexFolder(folder, registry.files);
    registry.indexed = true;
  }
  const auto it = registry.files.find(name);
  return it == registry.files.end() ? std::string() : it->second;
}

// Bytes of a predefined CMap file; the largest real ones are a few hundred
// kilobytes.
std::string ReadCMapFile(const std::string& path) {
  constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFileBytes) cos::Fail(kErrBadCMap, path);
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<std::size_t>(size), '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(size))) cos::Fail(kErrBadCMap, path);
  return data;
}

// The predefined CMaps this thread is loading, to refuse a loop.
thread_local std::vector<std::string> loading;

std::shared_ptr<const CMap> LoadPredefined(std::string_view name);

}  // namespace

// ---- Building ----

class CMapBuilder {
 public:
  explicit CMapBuilder(std::shared_ptr<const CMap> base) : map_(std::make_shared<CMap>()) {
    map_->ranges_ = std::make_unique<CMap::Ranges>();
    if (base) {
      if (base->Depth() >= kMaxCMapDepth) cos::Fail(kErrCMapLoop);
      UseBase(std::move(base));
    }
  }

  void UseBase(std::shared_ptr<const CMap> base) {
    if (map_->base_) return;  // one base; a second usecmap is ignored
    if (base->Depth() >= kMaxCMapDepth) cos::Fail(kErrCMapLoop, base->Name());
    map_->depth_ = base->Depth() + 1;
    // A writing mode the CMap defined before its usecmap is its own.
    if (!ownWMode_) map_->wmode_ = base->WMode();
    if (map_->registry_.empty()) {
      map_->registry_ = base->Registry();
      map_->ordering_ = base->Ordering();
      map_->supplement_ = base->Supplement();
    }
    map_->base_ = std::move(base);
  }

  void Parse(std::string_view data);
  void SetShared() { shared_ = true; }

  static const CMap::Ranges& RangesOf(const CMap& map) { return *map.ranges_; }

 private:
  // Where a table of every two-byte code pays for its memory: CMaps of
  // CJK fonts, not the few hundred entries of a subset font's ToUnicode.
  static constexpr std::size_t kDenseFrom = 256;
  static constexpr std::size_t kDenseTextsFrom = 1024;
  // A subset font's ToUnicode of two-byte codes mostly numbers its codes
  // from 0 up: a table up to its highest code costs at most 16 KB.
  static constexpr std::uint32_t kDenseTextCodes = 8192;

  // shared: a predefined CMap, made once for the process.
  static void MakeLookups(CMap& map, bool shared) {
    CMap::Ranges& r = *map.ranges_;
    for (int lead = 0; lead < 256; ++lead) {
      int length = 0;
      for (const Codespace& space : r.codespaces) {
        if (lead < space.low[0] || lead > space.high[0]) continue;
        length = (length == 0 || length == space.length) ? space.length : -1;
      }
      r.leadLength[lead] = static_cast<std::uint8_t>(length > 0 ? length : 0);
    }
    for (const Codespace& space : r.codespaces) {
      if (space.length != 2) continue;
      r.trailBits.resize(256 * 4, 0);
      std::uint64_t mask[4] = {};
      for (int trail = space.low[1]; trail <= space.high[1]; ++trail) mask[trail / 64] |= std::uint64_t{1} << (trail % 64);
      for (int lead = space.low[0]; lead <= space.high[0]; ++lead) {
        for (int word = 0; word < 4; ++word) r.trailBits[static_cast<std::size_t>(lead * 4 + word)] |= mask[word];
      }
    }
    if (map.identity_) {
      SetFast(map);
      return;
    }
    const CMap* base = map.base_.get();
    // Filled aside: CidOf reads a table once it is there.
    r.denseCids[0] = DenseCids(map, 1);
    const bool baseDense = base != nullptr && !base->ranges_->denseCids[1].empty();
    const bool twoByteCodes = !r.trailBits.empty();
    if (twoByteCodes && (shared || r.cids[1].size() + r.notdefs[1].size() >= kDenseFrom || baseDense)) {
      r.denseCids[1] = DenseCids(map, 2);
    }
    std::uint32_t highest = 0;
    for (const TextSegment& segment : r.unicode[1]) highest = std::max(highest, std::min<std::uint32_t>(segment.high, 65535));
    if (!r.unicode[1].empty() && (r.unicode[1].size() >= kDenseTextsFrom || highest < kDenseTextCodes)) {
      std::vector<char16_t> units(static_cast<std::size_t>(highest) + 1, 0);
      for (const TextSegment& segment : r.unicode[1]) {
        for (std::uint32_t code = segment.low; code <= segment.high && code <= highest; ++code) {
          const std::u16string text = Advance(r.texts[segment.text], code - segment.low);
          if (text.size() == 1 && !IsHighSurrogate(text[0]) && !IsLowSurrogate(text[0])) units[code] = text[0];
        }
      }
      r.denseUnits = std::move(units);
    }
    SetFast(map);
  }

  // The CID of every code of one or two bytes, as CidOf gives it (cidchar
  // and cidrange entries, then notdef entries, then the base), painted
  // from the segments in that order of precedence rather than searched
  // for code by code: a predefined CMap has tens of thousands of codes.
  static std::vector<std::uint32_t> DenseCids(const CMap& map, int length) {
    const std::uint32_t count = length == 1 ? 256 : 65536;
    const CMap::Ranges& r = *map.ranges_;
    const std::size_t i = static_cast<std::size_t>(length - 1);
    std::vector<std::uint32_t> dense(count, 0);
    if (const CMap* base = map.base_.get()) {
      for (std::uint32_t code = 0; code < count; ++code) dense[code] = base->CidOf(code, length);
    }
    for (const CidSegment& s : r.notdefs[i]) {
      for (std::uint32_t code = s.low; code <= std::min(s.high, count - 1); ++code) dense[code] = s.cid;
    }
    for (const CidSegment& s : r.cids[i]) {
      for (std::uint32_t code = s.low; code <= std::min(s.high, count - 1); ++code) dense[code] = s.cid + (code - s.low);
    }
    return dense;
  }

  static void SetFast(CMap& map) {
    CMap::Ranges& r = *map.ranges_;
    map.fast_.lead = r.leadLength;
    map.fast_.trail = r.trailBits.empty() ? nullptr : r.trailBits.data();
    map.fast_.cids1 = r.denseCids[0].empty() ? nullptr : r.denseCids[0].data();
    map.fast_.cids2 = r.denseCids[1].empty() ? nullptr : r.denseCids[1].data();
    map.fast_.units2 = r.denseUnits.empty() ? nullptr : r.denseUnits.data();
    map.fast_.units2Size = static_cast<std::uint32_t>(r.denseUnits.size());
  }

 public:

  std::shared_ptr<const CMap> Finish() {
    CMap::Ranges& r = *map_->ranges_;
    for (int i = 0; i < kMaxCMapCodeBytes; ++i) {
      r.cids[i] = Flatten(cids_[i]);
      r.notdefs[i] = Flatten(notdefs_[i]);
      for (const auto& [low, segment] : texts_[i]) r.unicode[i].push_back(segment);
      if (r.shortestMapped == 0 && (!r.cids[i].empty() || !r.unicode[i].empty())) r.shortestMapped = i + 1;
    }
    if (map_->base_) {
      const auto& inherited = map_->base_->ranges_->codespaces;
      r.codespaces.insert(r.codespaces.end(), inherited.begin(), inherited.end());
    }
    MakeLookups(*map_, shared_);
    return std::move(map_);
  }

  // Built-in Identity-H and Identity-V.
  static std::shared_ptr<const CMap> Identity(std::string name, int wmode) {
    CMapBuilder builder(nullptr);
    CMap& map = *builder.map_;
    map.name_ = std::move(name);
    map.registry_ = "Adobe";
    map.ordering_ = "Identity";
    map.wmode_ = wmode;
    map.identity_ = true;
    map.ranges_->codespaces.push_back(Codespace{2, {0, 0}, {0xFF, 0xFF}});
    return builder.Finish();
  }

 private:
  static std::vector<CidSegment> Flatten(const std::map<std::uint32_t, CidSegment>& painted) {
    std::vector<CidSegment> out;
    out.reserve(painted.size());
    for (const auto& [low, segment] : painted) out.push_back(segment);
    return out;
  }

  // Later entries win where ranges overlap, as readers apply them.
  template <class Segment, class Shift>
  static void Paint(std::map<std::uint32_t, Segment>& painted, Segment s, Shift shift) {
    // Most CMaps list their entries in order: one past every other overlaps none.
    if (painted.empty() || std::prev(painted.end())->second.high < s.low) {
      painted.emplace_hint(painted.end(), s.low, s);
      return;
    }
    auto it = painted.lower_bound(s.low);
    if (it != painted.begin()) {
      auto before = std::prev(it);
      if (before->second.high >= s.low) {
        Segment tail = before->second;
        before->second.high = s.low - 1;
        if (tail.high > s.high) {
          shift(tail, s.high + 1);
          painted.emplace(tail.low, tail);
        }
      }
    }
    while (it != painted.end() && it->first <= s.high) {
      if (it->second.high > s.high) {
        Segment tail = it->second;
        shift(tail, s.high + 1);
        painted.erase(it);
        painted.emplace(tail.low, tail);
        break;
      }
      it = painted.erase(it);
    }
    painted.emplace(s.low, s);
  }

  void Count(std::uint64_t entries) {
    entries_ += entries;
    if (entries_ > kMaxCMapEntries) cos::Fail(kErrBadCMap, "too many entries");
  }

  static bool IsCode(const Token& t) {
    return t.kind == Kind::Hex && !t.text.empty() && t.text.size() <= static_cast<std::size_t>(kMaxCMapCodeBytes);
  }
  // Both ends of a range, of one length; a range too wide is refused.
  static bool IsRange(const Token& low, const Token& high) {
    if (!IsCode(low) || !IsCode(high) || low.text.size() != high.text.size()) return false;
    const std::uint32_t lo = CodeValue(low.text), hi = CodeValue(high.text);
    if (lo > hi) return false;
    if (hi - lo >= kMaxCMapRangeCodes) cos::Fail(kErrBadCMap, "a range of more codes than the engine allows");
    return true;
  }
  static bool IsCid(const Token& t, std::uint32_t span) {
    return t.kind == Kind::Integer && t.integer >= 0 && t.integer + span <= 0xFFFFFFFFLL;
  }

  void AddCids(std::map<std::uint32_t, CidSegment>* tables, const Token& low, const Token& high, const Token& cid) {
    if (!IsRange(low, high)) return;
    const std::uint32_t lo = CodeValue(low.text), hi = CodeValue(high.text);
    if (!IsCid(cid, hi - lo)) return;
    Count(1);
    Paint(tables[low.text.size() - 1], CidSegment{lo, hi, static_cast<std::uint32_t>(cid.integer)},
          [](CidSegment& s, std::uint32_t newLow) {
            s.cid += newLow - s.low;
            s.low = newLow;
          });
  }

  // The text a bfchar or bfrange gives: UTF-16BE, or a glyph name.
  static std::optional<std::u16string> TextOf(const Token& t) {
    constexpr std::size_t kMaxTextBytes = 512;
    if (t.kind == Kind::Name) {
      // A name that tells no character maps nothing, so that the font's
      // other sources of Unicode are asked.
      std::u16string text = UnicodeOfGlyphName(t.text);
      if (text.empty()) return std::nullopt;
      return text;
    }
    if (t.kind != Kind::Hex || t.text.empty() || t.text.size() > kMaxTextBytes) return std::nullopt;
    std::u16string out;
    // A single byte is taken as a character of its own (files write <20>).
    if (t.text.size() == 1) return std::u16string(1, static_cast<unsigned char>(t.text[0]));
    for (std::size_t i = 0; i + 1 < t.text.size(); i += 2) {
      out.push_back(static_cast<char16_t>((static_cast<unsigned char>(t.text[i]) << 8) |
                                          static_cast<unsigned char>(t.text[i + 1])));
    }
    return out;
  }

  void AddText(std::size_t length, std::uint32_t lo, std::uint32_t hi, std::u16string text) {
    Count(1);
    const auto index = static_cast<std::uint32_t>(map_->ranges_->texts.size());
    map_->ranges_->texts.push_back(std::move(text));
    Paint(texts_[length - 1], TextSegment{lo, hi, index}, [this](TextSegment& s, std::uint32_t newLow) {
      // The split-off tail starts further on in the same text range.
      std::u16string moved = Advance(map_->ranges_->texts[s.text], newLow - s.low);
      s.text = static_cast<std::uint32_t>(map_->ranges_->texts.size());
      map_->ranges_->texts.push_back(std::move(moved));
      s.low = newLow;
    });
  }

  enum class Section { None, Codespace, CidChar, CidRange, NotdefChar, NotdefRange, BfChar, BfRange };

  void Process(Section section, const std::vector<Token>& ops);
  void Define(const Token& key, const Token& value);

  std::shared_ptr<CMap> map_;
  std::map<std::uint32_t, CidSegment> cids_[kMaxCMapCodeBytes];
  std::map<std::uint32_t, CidSegment> notdefs_[kMaxCMapCodeBytes];
  std::map<std::uint32_t, TextSegment> texts_[kMaxCMapCodeBytes];
  std::uint64_t entries_ = 0;
  bool shared_ = false;
  bool ownWMode_ = false;
};

void CMapBuilder::Define(const Token& key, const Token& value) {
  if (key.kind != Kind::Name) return;
  CMap& map = *map_;
  const bool text = value.kind == Kind::String || value.kind == Kind::Name;
  if (key.text == "CMapName" && value.kind == Kind::Name) {
    map.name_ = value.text;
  } else if (key.text == "WMode" && value.kind == Kind::Integer) {
    map.wmode_ = value.integer == 1 ? 1 : 0;
    ownWMode_ = true;
  } else if (key.text == "Registry" && text) {
    map.registry_ = value.text;
  } else if (key.text == "Ordering" && text) {
    map.ordering_ = value.text;
  } else if (key.text == "Supplement" && value.kind == Kind::Integer) {
    map.supplement_ = static_cast<int>(std::clamp<long long>(value.integer, 0, 1 << 20));
  }
}

void CMapBuilder::Process(Section section, const std::vector<Token>& ops) {
  CMap::Ranges& r = *map_->ranges_;
  const std::size_t n = ops.size();
  switch (section) {
    case Section::Codespace:
      for (std::size_t i = 0; i + 1 < n; i += 2) {
        const Token& low = ops[i];
        const Token& high = ops[i + 1];
        if (!IsCode(low) || !IsCode(high) || low.text.size() != high.text.size()) continue;
        if (r.codespaces.size() >= 256) cos::Fail(kErrBadCMap, "too many codespace ranges");
        Codespace space{static_cast<int>(low.text.size()), {}, {}};
        for (int b = 0; b < space.length; ++b) {
          space.low[b] = static_cast<std::uint8_t>(low.text[b]);
          space.high[b] = static_cast<std::uint8_t>(high.text[b]);
        }
        r.codespaces.push_back(space);
      }
      break;
    case Section::CidChar:
    case Section::NotdefChar:
      for (std::size_t i = 0; i + 1 < n; i += 2) {
        AddCids(section == Section::CidChar ? cids_ : notdefs_, ops[i], ops[i], ops[i + 1]);
      }
      break;
    case Section::CidRange:
    case Section::NotdefRange:
      for (std::size_t i = 0; i + 2 < n; i += 3) {
        AddCids(section == Section::CidRange ? cids_ : notdefs_, ops[i], ops[i + 1], ops[i + 2]);
      }
      break;
    case Section::BfChar:
      for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (!IsCode(ops[i])) continue;
        std::optional<std::u16string> text = TextOf(ops[i + 1]);
        const std::uint32_t code = CodeValue(ops[i].text);
        if (text) AddText(ops[i].text.size(), code, code, std::move(*text));
      }
      break;
    case Section::BfRange: {
      // Arrays arrive as a begin token, their items and an end token.
      std::size_t i = 0;
      while (i + 2 < n) {
        const Token& low = ops[i];
        const Token& high = ops[i + 1];
        if (!IsRange(low, high)) {
          ++i;  // out of step: look for the next pair of codes
          continue;
        }
        const std::uint32_t lo = CodeValue(low.text), hi = CodeValue(high.text);
        const std::size_t length = low.text.size();
        if (ops[i + 2].kind == Kind::ArrayBegin) {
          std::size_t j = i + 3;
          std::uint32_t code = lo;
          for (; j < n && ops[j].kind != Kind::ArrayEnd; ++j) {
            std::optional<std::u16string> text = TextOf(ops[j]);
            if (text && code <= hi) AddText(length, code, code, std::move(*text));
            if (code <= hi) ++code;  // stays put past the range's end
          }
          i = j + 1;
          continue;
        }
        std::optional<std::u16string> text = TextOf(ops[i + 2]);
        if (text && !text->empty()) AddText(length, lo, hi, std::move(*text));
        i += 3;
      }
      break;
    }
    case Section::None: break;
  }
}

void CMapBuilder::Parse(std::string_view data) {
  static const std::pair<const char*, Section> kSections[] = {
      {"codespacerange", Section::Codespace}, {"cidchar", Section::CidChar},       {"cidrange", Section::CidRange},
      {"notdefchar", Section::NotdefChar},    {"notdefrange", Section::NotdefRange}, {"bfchar", Section::BfChar},
      {"bfrange", Section::BfRange},
  };
  // Outside sections only the last few operands matter (key and value of a
  // def); inside, a section's entries, each checked as it is applied.
  constexpr std::size_t kOutsideOperands = 16;
  Lexer lexer(data);
  Token token;
  std::vector<Token> ops;
  std::vector<std::size_t> dicts;  // where each open << began in ops
  Section section = Section::None;
  while (lexer.Next(token)) {
    if (token.kind == Kind::Keyword) {
      const std::string& word = token.text;
      if (word.rfind("begin", 0) == 0 || word.rfind("end", 0) == 0) {
        const bool begins = word[0] == 'b';
        const std::string_view rest = std::string_view(word).substr(begins ? 5 : 3);
        Section named = Section::None;
        for (const auto& [text, value] : kSections) {
          if (rest == text) named = value;
        }
        if (named != Section::None) {
          // An end closes whatever section is open; a begin closes one left open.
          if (section != Section::None) Process(section, ops);
          section = begins ? named : Section::None;
          ops.clear();
          dicts.clear();
          continue;
        }
      }
      if (section != Section::None) continue;  // stray words inside a section
      if (word == "def" && ops.size() >= 2) {
        Define(ops[ops.size() - 2], ops.back());
      } else if (word == "usecmap" && !ops.empty() && ops.back().kind == Kind::Name) {
        if (!map_->base_) UseBase(LoadPredefined(ops.back().text));
      }
      ops.clear();
      dicts.clear();
      continue;
    }
    if (section == Section::None) {
      if (token.kind == Kind::DictBegin) {
        dicts.push_back(ops.size());
        continue;
      }
      if (token.kind == Kind::DictEnd) {
        const std::size_t from = dicts.empty() ? 0 : dicts.back();
        if (!dicts.empty()) dicts.pop_back();
        for (std::size_t i = from; i + 1 < ops.size(); i += 2) Define(ops[i], ops[i + 1]);
        ops.resize(from);
        continue;
      }
      if (ops.size() >= kOutsideOperands && dicts.empty()) ops.erase(ops.begin());
      if (ops.size() >= kOutsideOperands * 4) continue;  // a dictionary too big to be one of ours
    }
    ops.push_back(std::move(token));
    token = Token();
  }
  if (section != Section::None) Process(section, ops);  // cut off: keep what came
}

// ---- CMap ----

CMap::CMap() = default;
CMap::~CMap() = default;

CodeRun CMap::NextSlow(const std::uint8_t* bytes, std::size_t size) const {
  CodeRun run;
  if (size == 0) return run;
  const std::vector<Codespace>& spaces = ranges_->codespaces;
  // The common case: the lead byte tells the length, and a range of that
  // length holds the whole code.
  const int lead = ranges_->leadLength[bytes[0]];
  if (lead == 1) {
    run.length = 1;
    run.code = bytes[0];
    run.cid = ranges_->denseCids[0].empty() ? CidOf(run.code, 1) : ranges_->denseCids[0][run.code];
    return run;
  }
  if (lead == 2 && size >= 2) {
    const std::size_t word = static_cast<std::size_t>(bytes[0]) * 4 + bytes[1] / 64;
    if ((ranges_->trailBits[word] >> (bytes[1] % 64)) & 1) {
      run.length = 2;
      run.code = (static_cast<std::uint32_t>(bytes[0]) << 8) | bytes[1];
      run.cid = ranges_->denseCids[1].empty() ? CidOf(run.code, 2) : ranges_->denseCids[1][run.code];
      return run;
    }
  } else if (const int length = lead; length > 2 && static_cast<std::size_t>(length) <= size) {
    for (const Codespace& space : spaces) {
      if (space.length != length) continue;
      int matched = 0;
      while (matched < length && bytes[matched] >= space.low[matched] && bytes[matched] <= space.high[matched]) {
        ++matched;
      }
      if (matched == length) {
        run.length = length;
        for (int i = 0; i < length; ++i) run.code = (run.code << 8) | bytes[i];
        run.cid = CidOf(run.code, length);
        return run;
      }
    }
  }
  int bestLength = 0, bestMatched = -1;
  for (int length = 1; length <= kMaxCMapCodeBytes; ++length) {
    for (const Codespace& space : spaces) {
      if (space.length != length) continue;
      int matched = 0;
      while (matched < length && static_cast<std::size_t>(matched) < size && bytes[matched] >= space.low[matched] &&
             bytes[matched] <= space.high[matched]) {
        ++matched;
      }
      if (matched == length) {
        run.length = length;
        for (int i = 0; i < length; ++i) run.code = (run.code << 8) | bytes[i];
        run.cid = CidOf(run.code, length);
        return run;
      }
      if (matched > bestMatched) {
        bestMatched = matched;
        bestLength = length;
      }
    }
  }
  // No range holds the code: the length of the range it comes closest to,
  // else of the shortest code the CMap maps, else one byte; it has CID 0.
  int length = bestLength > 0 ? bestLength : (ranges_->shortestMapped > 0 ? ranges_->shortestMapped : 1);
  length = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), size));
  run.length = length;
  for (int i = 0; i < length; ++i) run.code = (run.code << 8) | bytes[i];
  run.cid = spaces.empty() ? CidOf(run.code, length) : 0;
  return run;
}

std::vector<CodeRun> CMap::Decode(std::string_view bytes) const {
  std::vector<CodeRun> runs;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const CodeRun run = Next(data + at, bytes.size() - at);
    runs.push_back(run);
    at += static_cast<std::size_t>(run.length);
  }
  return runs;
}

std::uint32_t CMap::CidOf(std::uint32_t code, int length) const {
  if (length < 1 || length > kMaxCMapCodeBytes) return 0;
  if (identity_) return length == 2 ? code : 0;
  const std::size_t i = static_cast<std::size_t>(length - 1);
  if (i < 2 && !ranges_->denseCids[i].empty()) return code < ranges_->denseCids[i].size() ? ranges_->denseCids[i][code] : 0;
  if (const CidSegment* s = FindCid(ranges_->cids[i], code)) return s->cid + (code - s->low);
  if (const CidSegment* s = FindCid(ranges_->notdefs[i], code)) return s->cid;
  return base_ ? base_->CidOf(code, length) : 0;
}

bool CMap::AppendUnicodeSlow(std::uint32_t code, int length, std::u16string& out) const {
  if (length < 1 || length > kMaxCMapCodeBytes) return false;
  const std::size_t i = static_cast<std::size_t>(length - 1);
  const TextSegment* found = FindText(ranges_->unicode[i], code);
  if (found != nullptr) {
    AppendAdvanced(out, ranges_->texts[found->text], code - found->low);
    return true;
  }
  if (base_ && base_->AppendUnicodeOf(code, length, out)) return true;
  // A ToUnicode CMap that writes its codes at another length than the
  // font's (<0041> for a one-byte code): the same value at the only length it has.
  if (ranges_->unicode[i].empty()) {
    for (std::size_t other = 0; other < static_cast<std::size_t>(kMaxCMapCodeBytes); ++other) {
      if (other == i || ranges_->unicode[other].empty()) continue;
      if (const TextSegment* s = FindText(ranges_->unicode[other], code)) {
        AppendAdvanced(out, ranges_->texts[s->text], code - s->low);
        return true;
      }
    }
  }
  return false;
}

std::optional<std::u16string> CMap::UnicodeOf(std::uint32_t code, int length) const {
  std::u16string text;
  if (!AppendUnicodeOf(code, length, text)) return std::nullopt;
  return text;
}

bool CMap::HasCidMappings() const {
  if (identity_) return true;
  for (const auto& table : ranges_->cids) {
    if (!table.empty()) return true;
  }
  return base_ && base_->HasCidMappings();
}

bool CMap::HasUnicodeMappings() const {
  for (const auto& table : ranges_->unicode) {
    if (!table.empty()) return true;
  }
  return base_ && base_->HasUnicodeMappings();
}

std::shared_ptr<const CMap> ParseCMap(std::string_view data, std::shared_ptr<const CMap> base) {
  CMapBuilder builder(std::move(base));
  builder.Parse(data);
  return builder.Finish();
}

// ---- Predefined CMaps ----

namespace {

std::shared_ptr<const CMap> LoadPredefined(std::string_view name) {
  std::shared_ptr<const CMap> map = FindPredefinedCMap(name);
  if (!map) cos::Fail(kErrUnknownCMap, std::string(name));
  return map;
}

}  // namespace

std::shared_ptr<const CMap> PredefinedCMap(std::string_view name) { return LoadPredefined(name); }

std::shared_ptr<const CMap> FindPredefinedCMap(std::string_view name) {
  if (name == "Identity-H" || name == "Identity-V") {
    static const std::shared_ptr<const CMap> h = CMapBuilder::Identity("Identity-H", 0);
    static const std::shared_ptr<const CMap> v = CMapBuilder::Identity("Identity-V", 1);
    return name == "Identity-H" ? h : v;
  }
  if (!IsSafeName(name)) return nullptr;
  const std::string key(name);
  Registry& registry = Predefined();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const auto it = registry.loaded.find(key); it != registry.loaded.end()) return it->second;
  }
  const std::string path = FindFile(key);
  if (path.empty()) return nullptr;
  if (std::find(loading.begin(), loading.end(), key) != loading.end()) cos::Fail(kErrCMapLoop, key);
  if (static_cast<int>(loading.size()) >= kMaxCMapDepth) cos::Fail(kErrCMapLoop, key);
  loading.push_back(key);
  std::shared_ptr<const CMap> map;
  try {
    CMapBuilder builder(nullptr);
    builder.SetShared();
    builder.Parse(ReadCMapFile(path));
    map = builder.Finish();
  } catch (...) {
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.loaded.emplace(key, std::move(map)).first->second;
}

std::vector<std::string> CMapFolders() {
  Registry& registry = Predefined();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.folders.empty() ? DefaultFolders() : registry.folders;
}

void SetCMapFolders(std::vector<std::string> folders) {
  Registry& registry = Predefined();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.folders = std::move(folders);
  registry.indexed = false;
  registry.files.clear();
  registry.loaded.clear();
  registry.collections.clear();
  registry.noCollection.clear();
}

// ---- Unicode of collections ----

std::u16string CollectionUnicode::UnicodeOf(std::uint32_t cid) const {
  std::u16string out;
  if (const char32_t value = ScalarOf(cid)) AppendScalar(out, value);
  return out;
}

namespace {

// Several characters may share a CID (a radical and its ideograph, a
// compatibility ideograph): the one the text most likely meant has the
// lowest rank, then the lowest value.
int RankOf(char32_t value) {
  if ((value >= 0x2E80 && value <= 0x2FDF) || (value >= 0xF900 && value <= 0xFAFF) ||
      (value >= 0x2F800 && value <= 0x2FA1F) || (value >= 0xFE10 && value <= 0xFE4F)) {
    return 1;
  }
  return 0;
}

// The Unicode CMaps of a collection, the first preferred; a later one
// only fills CIDs the earlier leave without a character (Japan1's
// half-width Latin letters are only in its half-width CMap).
std::vector<const char*> UnicodeCMapsOf(std::string_view ordering) {
  if (ordering == "Japan1") return {"UniJIS-UTF16-H", "UniJIS-UCS2-HW-H"};
  if (ordering == "GB1") return {"UniGB-UTF16-H"};
  if (ordering == "CNS1") return {"UniCNS-UTF16-H"};
  if (ordering == "Korea1") return {"UniKS-UTF16-H"};
  if (ordering == "KR") return {"UniAKR-UTF16-H"};
  if (ordering == "Japan2") return {"UniHojo-UTF16-H"};
  return {};
}

// The character a UTF-16 code stands for: one unit, or a surrogate pair.
char32_t ScalarOfCode(std::uint32_t code, int length) {
  if (length == 2) return (code >= 0xD800 && code <= 0xDFFF) ? 0 : code;
  if (length != 4) return 0;
  const std::uint32_t high = code >> 16, low = code & 0xFFFF;
  if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return 0;
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace

namespace {

// A cidchar or cidrange entry of a Unicode CMap: UTF-16 codes of a length.
struct UnicodeSegment {
  std::uint32_t low, high, cid;
  int length;
};

// The entries of a CMap and its bases that inverting reads: codes of two
// and four bytes.
std::vector<UnicodeSegment> SegmentsOf(const CMap& map) {
  std::vector<UnicodeSegment> segments;
  for (const CMap* at = &map; at != nullptr; at = at->Base().get()) {
    const CMap::Ranges& r = CMapBuilder::RangesOf(*at);
    for (int length : {2, 4}) {
      for (const CidSegment& s : r.cids[length - 1]) segments.push_back(UnicodeSegment{s.low, s.high, s.cid, length});
    }
  }
  return segments;
}

void InvertInto(const std::vector<UnicodeSegment>& segments, std::vector<char32_t>& byCid, bool onlyEmpty) {
  constexpr std::uint32_t kMaxCid = 0xFFFF;
  const std::size_t filled = byCid.size();
  std::vector<bool> held(filled, false);
  if (onlyEmpty) {
    for (std::size_t cid = 0; cid < filled; ++cid) held[cid] = byCid[cid] != 0;
  }
  for (const UnicodeSegment& s : segments) {
    const int length = s.length;
    for (std::uint64_t code = s.low; code <= s.high; ++code) {
      const std::uint64_t cid = s.cid + (code - s.low);
      const char32_t value = ScalarOfCode(static_cast<std::uint32_t>(code), length);
      if (cid == 0 || cid > kMaxCid || value == 0) continue;
      if (cid < filled && held[cid]) continue;
      if (cid >= byCid.size()) byCid.resize(cid + 1, 0);
      char32_t& mine = byCid[cid];
      if (mine == 0 || RankOf(value) < RankOf(mine) || (RankOf(value) == RankOf(mine) && value < mine)) {
        mine = value;
      }
    }
  }
}

// The entries of a predefined Unicode CMap read straight from its file,
// with those of the CMaps it uses, when the file has the plain form these
// files have: cidchar and cidrange sections of "<code> cid" and "<low>
// <high> cid" lines, entries in order and none overlapping, at most one
// usecmap. The general reader took a tenth of the time of a small Japanese
// document to build tables that inverting does not read. Anything else
// (and every limit the general reader enforces) gives false: that reader
// then takes the file, with its own outcome.
class PlainUnicodeReader {
 public:
  static constexpr int kMaxMergedRuns = 16;

  bool Read(const std::string& name, std::vector<UnicodeSegment>& out, int depth = 1) {
    if (depth > kMaxCMapDepth || !IsSafeName(name)) return false;
    const std::string path = FindFile(name);
    if (path.empty()) return false;
    std::string data;
    try {
      data = ReadCMapFile(path);
    } catch (const cos::CosError&) {
      return false;
    }
    std::string base;
    const std::size_t from = out.size();
    if (!Entries(data, out, base)) return false;
    // Painting in order changes nothing where no two entries of a length
    // overlap. A file lists each section's entries in order, so they are a
    // few ordered runs, merged rather than sorted (a file of many is sorted).
    std::vector<UnicodeSegment> own(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    const auto before = [](const UnicodeSegment& a, const UnicodeSegment& b) {
      return a.length != b.length ? a.length < b.length : a.low < b.low;
    };
    int runs = 0;
    for (auto sorted = std::is_sorted_until(own.begin(), own.end(), before); sorted != own.end();) {
      if (++runs > kMaxMergedRuns) {
        std::sort(own.begin(), own.end(), before);
        break;
      }
      const auto run = std::is_sorted_until(sorted, own.end(), before);
      std::inplace_merge(own.begin(), sorted, run, before);
      sorted = run;
    }
    for (std::size_t i = 1; i < own.size(); ++i) {
      if (own[i].length == own[i - 1].length && own[i].low <= own[i - 1].high) return false;
    }
    if (base.empty()) return true;
    if (base == name) return false;
    return Read(base, out, depth + 1);
  }

 private:
  enum class Section { None, Cids, Other };

  static bool Digits(std::string_view word) {
    if (word.empty() || word.size() > 10) return false;
    for (char c : word) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }

  bool Entries(std::string_view data, std::vector<UnicodeSegment>& out, std::string& base) {
    Section section = Section::None;
    std::string_view sectionName;   // the section open, without "begin"
    std::string_view lastName;      // the name just before, outside sections
    std::uint32_t values[3] = {};
    int lengths[3] = {};
    int have = 0;                   // values of the entry being read
    bool range = false;
    std::size_t at = 0;
    const std::size_t n = data.size();
    while (at < n) {
      const unsigned char c = static_cast<unsigned char>(data[at]);
      if (IsPdfSpace(c)) {
        ++at;
        continue;
      }
      if (c == '%') {
        while (at < n && data[at] != '\n' && data[at] != '\r') ++at;
        continue;
      }
      if (section != Section::None && ++tokens_ > kMaxCMapEntries) return false;
      if (c == '<' && section != Section::Cids) {
        // A dictionary, or a string or code of a section that maps no CIDs.
        if (at + 1 < n && data[at + 1] == '<') {
          at += 2;
        } else {
          const std::size_t end = data.find('>', at);
          if (end == std::string_view::npos) return false;
          at = end + 1;
        }
        lastName = {};
        continue;
      }
      if (c == '<') {
        std::size_t end = at + 1;
        std::uint32_t value = 0;
        while (end < n && data[end] != '>') {
          const int digit = HexDigitValue(static_cast<unsigned char>(data[end]));
          if (digit < 0) return false;
          value = (value << 4) | static_cast<std::uint32_t>(digit);
          ++end;
        }
        const std::size_t digits = end - at - 1;
        if (end == n || digits == 0 || digits % 2 != 0 || digits > 8) return false;
        if (have >= (range ? 2 : 1)) return false;
        values[have] = value;
        lengths[have] = static_cast<int>(digits / 2);
        ++have;
        at = end + 1;
        continue;
      }
      if (c == '/') {
        std::size_t end = at + 1;
        while (end < n && !IsPdfSpace(static_cast<unsigned char>(data[end])) &&
               !IsPdfDelimiter(static_cast<unsigned char>(data[end]))) {
          ++end;
        }
        if (section == Section::Cids) return false;
        lastName = data.substr(at + 1, end - at - 1);
        at = end;
        continue;
      }
      if (IsPdfDelimiter(c)) {
        if (section == Section::Cids) return false;
        if (c == '(' && !SkipString(data, at)) return false;
        if (c != '(') ++at;
        lastName = {};
        continue;
      }
      std::size_t end = at;
      while (end < n && !IsPdfSpace(static_cast<unsigned char>(data[end])) &&
             !IsPdfDelimiter(static_cast<unsigned char>(data[end]))) {
        ++end;
      }
      const std::string_view word = data.substr(at, end - at);
      at = end;
      if (section == Section::Cids && have == (range ? 2 : 1)) {
        if (!Digits(word)) return false;
        std::uint64_t cid = 0;
        for (char digit : word) cid = cid * 10 + static_cast<std::uint64_t>(digit - '0');
        const std::uint32_t low = values[0], high = range ? values[1] : values[0];
        if (range && lengths[0] != lengths[1]) return false;
        if (low > high || high - low >= kMaxCMapRangeCodes || cid + (high - low) > 0xFFFFFFFFull) return false;
        if (++entries_ > kMaxCMapEntries) return false;
        out.push_back(UnicodeSegment{low, high, static_cast<std::uint32_t>(cid), lengths[0]});
        have = 0;
        continue;
      }
      const bool begins = word.rfind("begin", 0) == 0, ends = word.rfind("end", 0) == 0;
      const std::string_view rest = begins ? word.substr(5) : ends ? word.substr(3) : std::string_view();
      const bool known = rest == "cidchar" || rest == "cidrange" || rest == "codespacerange" || rest == "notdefchar" ||
                         rest == "notdefrange" || rest == "bfchar" || rest == "bfrange";
      if (known) {
        if (begins) {
          if (section != Section::None) return false;
          range = rest == "cidrange";
          section = rest == "cidchar" || range ? Section::Cids : Section::Other;
          sectionName = rest;
          have = 0;
        } else {
          if (section == Section::None || rest != sectionName || have != 0) return false;
          section = Section::None;
        }
        lastName = {};
        continue;
      }
      if (section == Section::Cids) return false;  // out of step: the general reader's
      if (section == Section::None && word == "usecmap") {
        if (lastName.empty() || !base.empty()) return false;
        base = std::string(lastName);
      }
      lastName = {};
    }
    return section == Section::None;
  }

  // A literal string outside the sections, with its nesting and escapes.
  static bool SkipString(std::string_view data, std::size_t& at) {
    int depth = 0;
    for (; at < data.size(); ++at) {
      const char c = data[at];
      if (c == '\\') {
        ++at;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++at;
        return true;
      }
    }
    return false;
  }

  std::size_t tokens_ = 0;
  std::size_t entries_ = 0;
};

}  // namespace

std::shared_ptr<const CollectionUnicode> InvertUnicodeCMap(const CMap& map) {
  std::vector<char32_t> byCid;
  InvertInto(SegmentsOf(map), byCid, false);
  return std::make_shared<const CollectionUnicode>(std::move(byCid));
}

std::shared_ptr<const CollectionUnicode> CollectionUnicodeOf(std::string_view registry, std::string_view ordering) {
  if (registry != "Adobe") return nullptr;
  const std::vector<const char*> names = UnicodeCMapsOf(ordering);
  if (names.empty()) return nullptr;
  const std::string key(ordering);
  Registry& predefined = Predefined();
  {
    std::lock_guard<std::mutex> lock(predefined.mutex);
    if (const auto it = predefined.collections.find(key); it != predefined.collections.end()) return it->second;
    if (predefined.noCollection.count(key) != 0) return nullptr;
  }
  std::vector<char32_t> byCid;
  bool found = false;
  for (const char* name : names) {
    std::vector<UnicodeSegment> segments;
    if (PlainUnicodeReader().Read(name, segments)) {
      InvertInto(segments, byCid, found);
      found = true;
    } else if (const std::shared_ptr<const CMap> map = FindPredefinedCMap(name)) {
      InvertInto(SegmentsOf(*map), byCid, found);
      found = true;
    }
  }
  std::lock_guard<std::mutex> lock(predefined.mutex);
  if (!found) {
    predefined.noCollection.insert(key);
    return nullptr;
  }
  return predefined.collections.emplace(key, std::make_shared<const CollectionUnicode>(std::move(byCid))).first->second;
}

}  // namespace kestrel::engine::fonts
