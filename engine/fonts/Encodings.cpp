/*
 * Turns encoding names, constant tables and /Differences arrays into the 256 glyph names of a
 * simple font. A caller finds a table with EncodingByName, copies it into an Encoding, and lays
 * the items from DifferencesOf over it with ApplyDifferences. Each Encoding owns its names, so a
 * change to one never reaches the shared tables.
 */
#include "engine/fonts/Encodings.h"

#include "engine/fonts/EncodingData.h"

namespace kestrel::engine::fonts {

const EncodingTable& TableOf(BaseEncoding base) {
  switch (base) {
    case BaseEncoding::MacRoman: return data::kMacRoman;
    case BaseEncoding::MacExpert: return data::kMacExpert;
    case BaseEncoding::WinAnsi: return data::kWinAnsi;
    case BaseEncoding::Standard: return data::kStandard;
    case BaseEncoding::PDFDoc: return data::kPDFDoc;
    case BaseEncoding::Symbol: return data::kSymbol;
    case BaseEncoding::ZapfDingbats: return data::kZapfDingbats;
  }
  return data::kStandard;
}

std::optional<BaseEncoding> EncodingByName(std::string_view name) {
  if (name == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
  if (name == "MacRomanEncoding") return BaseEncoding::MacRoman;
  if (name == "MacExpertEncoding") return BaseEncoding::MacExpert;
  if (name == "StandardEncoding") return BaseEncoding::Standard;
  if (name == "PDFDocEncoding") return BaseEncoding::PDFDoc;
  return std::nullopt;
}

// Casts the enum value, so the order of BaseEncoding's first five values must stay. Symbol and
// ZapfDingbats cannot come out, as EncodingByName never gives them.
int EncodingIndexOf(std::string_view name) {
  const std::optional<BaseEncoding> base = EncodingByName(name);
  return base ? static_cast<int>(*base) : -1;
}

std::vector<DifferenceItem> DifferencesOf(QPDFObjectHandle array) {
  std::vector<DifferenceItem> items;
  if (!array.isArray()) return items;
  const int n = array.getArrayNItems();
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (item.isInteger()) items.emplace_back(item.getIntValue());
    else if (item.isName()) items.emplace_back(item.getName().substr(1));
  }
  return items;
}

Encoding::Encoding(BaseEncoding base) : Encoding(TableOf(base)) {}

Encoding::Encoding(const EncodingTable& table) {
  for (std::size_t code = 0; code < table.size(); ++code) {
    if (table[code] != nullptr) names_[code] = table[code];
  }
}

void Encoding::ApplyDifferences(const std::vector<DifferenceItem>& items) {
  long long code = -1;  // no number seen yet
  for (const DifferenceItem& item : items) {
    if (const long long* number = std::get_if<long long>(&item)) {
      code = *number;
      continue;
    }
    // The items 96, grave, a name codes 96 and 97. After code 255 the counter stands at 256, so
    // further names are dropped until the next number.
    if (code >= 0 && code <= 255) names_[static_cast<std::size_t>(code++)] = std::get<std::string>(item);
  }
}

std::optional<std::uint8_t> Encoding::CodeOf(std::string_view name) const {
  // Unnamed codes hold "", so an empty name would otherwise match the first of them.
  if (name.empty()) return std::nullopt;
  for (std::size_t code = 0; code < names_.size(); ++code) {
    if (names_[code] == name) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace kestrel::engine::fonts
