// Simple-font encodings: the standard tables by name, the built-in
// encodings of the symbol fonts, and an encoding made of a base table with
// /Differences over it. Names are glyph names; a code without one has "".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace kestrel::engine::fonts {

// The first five values are the engine's encoding index of a document font.
enum class BaseEncoding : int {
  MacRoman = 0,
  MacExpert = 1,
  WinAnsi = 2,
  Standard = 3,
  PDFDoc = 4,
  Symbol = 5,        // the Symbol font's built-in encoding
  ZapfDingbats = 6,  // the ZapfDingbats font's built-in encoding
};

// 256 glyph names, null where a code has none.
using EncodingTable = std::array<const char*, 256>;

const EncodingTable& TableOf(BaseEncoding base);

// The base of an /Encoding or /BaseEncoding name: "WinAnsiEncoding",
// "MacRomanEncoding", "MacExpertEncoding", "StandardEncoding",
// "PDFDocEncoding"; nothing for any other name (the symbol fonts' built-in
// encodings have no name a file may give).
std::optional<BaseEncoding> EncodingByName(std::string_view name);

// The engine's encoding index 0-4 of a standard encoding name, else -1.
int EncodingIndexOf(std::string_view name);

// One item of a /Differences array: a code, or a glyph name for the next.
using DifferenceItem = std::variant<long long, std::string>;

// The items of a /Differences array (anything but integers and names skipped).
std::vector<DifferenceItem> DifferencesOf(QPDFObjectHandle array);

class Encoding {
 public:
  Encoding() = default;  // every code without a name
  explicit Encoding(BaseEncoding base);
  explicit Encoding(const EncodingTable& table);

  // "" where the code has no name.
  const std::string& NameOf(std::uint8_t code) const { return names_[code]; }
  void SetName(std::uint8_t code, std::string name) { names_[code] = std::move(name); }

  // Applies a /Differences array as readers do: a number sets the code of
  // the next name, each name takes one code and moves on; names before the
  // first number and codes outside 0-255 are skipped, not errors.
  void ApplyDifferences(const std::vector<DifferenceItem>& items);

  // The code of a glyph name (the lowest, when several have it).
  std::optional<std::uint8_t> CodeOf(std::string_view name) const;

 private:
  std::array<std::string, 256> names_;
};

}  // namespace kestrel::engine::fonts
