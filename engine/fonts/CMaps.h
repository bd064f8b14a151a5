// CMaps: the codespace ranges that split a byte string into codes, the CIDs
// of codes (cidchar, cidrange, notdefchar, notdefrange, usecmap) and, for a
// ToUnicode CMap, the text of codes (bfchar and both forms of bfrange).
// Embedded data is parsed as readers do: tokens that make no sense are
// skipped and a truncated stream keeps what came before the cut; only what
// would exceed the engine's limits (a range too wide, too many entries, a
// loop or a chain of usecmap too deep) is an error.
//
// Errors are thrown with cos::Fail: kErrBadCMap, kErrUnknownCMap,
// kErrCMapLoop. CMaps are immutable once made and may be shared between
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::engine::fonts {

// One code of a decoded byte string.
struct CodeRun {
  std::uint32_t code = 0;
  int length = 0;  // bytes, 1 to 4
  std::uint32_t cid = 0;
};

class CMap {
 public:
  struct Ranges;  // the parsed tables

  CMap();
  ~CMap();
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;

  const std::string& Name() const { return name_; }  // /CMapName, or the predefined name
  const std::string& Registry() const { return registry_; }
  const std::string& Ordering() const { return ordering_; }
  int Supplement() const { return supplement_; }
  int WMode() const { return wmode_; }  // 0 horizontal, 1 vertical
  // Identity-H or Identity-V: two-byte codes that are their own CIDs.
  bool IsIdentity() const { return identity_; }
  // The CMap this one uses (usecmap), or null.
  const std::shared_ptr<const CMap>& Base() const { return base_; }
  // 1 for a CMap without a base, one more for each base below it.
  int Depth() const { return depth_; }

  // The code that begins bytes[0..size): its length by the codespace
  // ranges (this CMap's and its bases'), and its CID (0 for a code no
  // range maps). A code that matches no range takes the length of the
  // range it matches longest (at least one byte, at most what is left).
  // size 0 gives a run of length 0.
  CodeRun Next(const std::uint8_t* bytes, std::size_t size) const {
    // The common case inline: the lead byte tells a length of one or two
    // bytes, a range holds the code, and a table gives its CID.
    if (size != 0 && fast_.lead != nullptr) {
      const int length = fast_.lead[bytes[0]];
      if (length == 1 && fast_.cids1 != nullptr) return CodeRun{bytes[0], 1, fast_.cids1[bytes[0]]};
      if (length == 2 && size >= 2 && fast_.trail != nullptr &&
          ((fast_.trail[bytes[0] * 4u + bytes[1] / 64u] >> (bytes[1] % 64u)) & 1u) != 0) {
        const std::uint32_t code = (static_cast<std::uint32_t>(bytes[0]) << 8) | bytes[1];
        if (identity_) return CodeRun{code, 2, code};
        if (fast_.cids2 != nullptr) return CodeRun{code, 2, fast_.cids2[code]};
      }
    }
    return NextSlow(bytes, size);
  }
  // Every code of a byte string, in order.
  std::vector<CodeRun> Decode(std::string_view bytes) const;

  // The CID of a code of a length: cidchar and cidrange entries, then
  // notdef entries, then the base; 0 when none maps it.
  std::uint32_t CidOf(std::uint32_t code, int length) const;
  // The text of a code (bfchar, bfrange) as UTF-16, then the base's;
  // nothing when none maps it.
  std::optional<std::u16string> UnicodeOf(std::uint32_t code, int length) const;
  // The same, appended to out; false (out unchanged) when none maps it.
  bool AppendUnicodeOf(std::uint32_t code, int length, std::u16string& out) const {
    // Most codes of a ToUnicode CMap give one character of the basic plane.
    if (length == 2 && code < fast_.units2Size && fast_.units2[code] != 0) {
      out.push_back(fast_.units2[code]);
      return true;
    }
    return AppendUnicodeSlow(code, length, out);
  }

  bool HasCidMappings() const;
  bool HasUnicodeMappings() const;

 private:
  friend class CMapBuilder;
  CodeRun NextSlow(const std::uint8_t* bytes, std::size_t size) const;
  bool AppendUnicodeSlow(std::uint32_t code, int length, std::u16string& out) const;
  // Views of the lookup tables the parsed tables hold; null where there is none.
  struct Fast {
    const std::uint8_t* lead = nullptr;     // 256 code lengths by lead byte
    const std::uint64_t* trail = nullptr;   // 256 bits a lead byte
    const std::uint32_t* cids1 = nullptr;   // 256 CIDs
    const std::uint32_t* cids2 = nullptr;   // 65536 CIDs
    const char16_t* units2 = nullptr;       // one-unit texts of two-byte codes, 0 for any other
    std::uint32_t units2Size = 0;           // codes below this one are in units2
  } fast_;
  std::string name_, registry_, ordering_;
  int supplement_ = 0;
  int wmode_ = 0;
  bool identity_ = false;
  int depth_ = 1;
  std::shared_ptr<const CMap> base_;
  std::unique_ptr<Ranges> ranges_;
};

// Parses an embedded CMap or a ToUnicode stream's data. base is the CMap
// that its dictionary's /UseCMap names (a predefined one, or an embedded
// one already parsed); a "usecmap" operator in the data names a predefined
// CMap, which is loaded. The usecmap chain may be kMaxCMapDepth deep.
std::shared_ptr<const CMap> ParseCMap(std::string_view data, std::shared_ptr<const CMap> base = nullptr);

// A predefined CMap by name: Identity-H and Identity-V are built in; any
// other is read from the CMap folders (first the engine's own
// Resources/CMap beside it, then the system's), its file in a collection's
// folder <folder>/<Registry-Ordering>/<name>. Loaded once per process.
// An unknown name raises kErrUnknownCMap.
std::shared_ptr<const CMap> PredefinedCMap(std::string_view name);
// The same, null for an unknown name (a damaged file still raises).
std::shared_ptr<const CMap> FindPredefinedCMap(std::string_view name);

// The Unicode of the CIDs of a character collection, made by inverting its
// "Uni...-UTF16-H" CMap; cached per collection.
class CollectionUnicode {
 public:
  explicit CollectionUnicode(std::vector<char32_t> byCid) : byCid_(std::move(byCid)) {}
  // 0 when the collection gives the CID no character.
  char32_t ScalarOf(std::uint32_t cid) const { return cid < byCid_.size() ? byCid_[cid] : 0; }
  // The same as UTF-16; empty for none.
  std::u16string UnicodeOf(std::uint32_t cid) const;
  std::size_t Size() const { return byCid_.size(); }

 private:
  std::vector<char32_t> byCid_;
};
// The CID-to-Unicode table of a CMap from UTF-16 codes to CIDs.
std::shared_ptr<const CollectionUnicode> InvertUnicodeCMap(const CMap& map);
// Null for a collection without a Unicode CMap in the folders (or for
// Adobe-Identity).
std::shared_ptr<const CollectionUnicode> CollectionUnicodeOf(std::string_view registry, std::string_view ordering);

// The folders searched for predefined CMaps, in order.
std::vector<std::string> CMapFolders();
// Replaces them (tests; an empty list restores the default) and forgets
// what was loaded.
void SetCMapFolders(std::vector<std::string> folders);

}  // namespace kestrel::engine::fonts
