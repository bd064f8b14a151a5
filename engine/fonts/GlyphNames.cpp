/*
 * Turns glyph names into UTF-16 text and Unicode values back into glyph names. A name loses its
 * suffix, is split at underscores, and each part is tried in the glyph lists before being parsed
 * as hexadecimal digits. The way back uses a map built from the main list on first use and falls
 * back to a spelled-out number.
 */
#include "engine/fonts/GlyphNames.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "engine/fonts/GlyphListData.h"

namespace kestrel::engine::fonts {
namespace {

// Binary search, so the list must be sorted by byte value, as string_view compares. lower_bound
// stops at the first name not below the key, hence the equality test afterwards.
std::optional<std::u16string> Find(const data::GlyphEntry* list, std::size_t size, std::string_view name) {
  const data::GlyphEntry* end = list + size;
  const data::GlyphEntry* it = std::lower_bound(list, end, name, [](const data::GlyphEntry& entry, std::string_view key) {
    return std::string_view(entry.name) < key;
  });
  if (it == end || std::string_view(it->name) != name) return std::nullopt;
  return std::u16string(it->text);
}

void AppendScalar(std::u16string& out, char32_t value) {
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
  } else {
    value -= 0x10000;
    // The surrogate pair of U+1F600: less 0x10000 it is 0xF600, whose upper bits 0x3D give 0xD83D
    // and whose lower ten, 0x200, give 0xDE00.
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

bool IsScalar(char32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

// Upper-case hexadecimal digits only, as glyph names write them.
std::optional<char32_t> Hex(std::string_view digits) {
  char32_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Callers pass at most six digits, so the value cannot overflow 32 bits.
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// One component of a name (no period, no underscore).
std::u16string ComponentUnicode(std::string_view name, bool dingbats) {
  if (dingbats) {
    if (std::optional<std::u16string> text = DingbatsListUnicode(name)) return *text;
  }
  if (std::optional<std::u16string> text = GlyphListUnicode(name)) return *text;
  // "uni" and groups of four digits, each a character of the basic plane.
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    std::u16string out;
    for (std::size_t at = 3; at < name.size(); at += 4) {
      const std::optional<char32_t> value = Hex(name.substr(at, 4));
      // One bad group empties the whole component: "uni00410042" gives "AB", but "uni0041D800"
      // gives nothing.
      if (!value || !IsScalar(*value)) return {};
      AppendScalar(out, *value);
    }
    return out;
  }
  // "u" and four to six digits, one character.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    // A short word such as "union" also gets here and fails in Hex at its "n".
    const std::optional<char32_t> value = Hex(name.substr(1));
    if (!value || !IsScalar(*value)) return {};
    std::u16string out;
    AppendScalar(out, *value);
    return out;
  }
  return {};
}

}  // namespace

std::optional<std::u16string> GlyphListUnicode(std::string_view name) {
  return Find(data::kGlyphList, data::kGlyphListSize, name);
}

std::optional<std::u16string> DingbatsListUnicode(std::string_view name) {
  return Find(data::kDingbatsList, data::kDingbatsListSize, name);
}

std::u16string UnicodeOfGlyphName(std::string_view name, bool dingbats) {
  // What follows the first period is a variant's suffix ("A.swash").
  name = name.substr(0, name.find('.'));
  std::u16string out;
  while (!name.empty()) {
    const std::size_t cut = name.find('_');
    // A component that is unknown adds nothing, and the others still count: "f_i.alt" is cut to
    // "f_i" and gives "fi".
    out += ComponentUnicode(name.substr(0, cut), dingbats);
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  return out;
}

std::string GlyphNameOfUnicode(char32_t value) {
  // The first name in the list for the value; built once.
  static const std::unordered_map<char32_t, const char*> names = [] {
    std::unordered_map<char32_t, const char*> map;
    for (std::size_t i = 0; i < data::kGlyphListSize; ++i) {
      const data::GlyphEntry& entry = data::kGlyphList[i];
      const std::u16string_view text(entry.text);
      // Entries outside the basic plane take two units and are passed over, so their values get
      // the numeric form. emplace keeps the first name of a value.
      if (text.size() == 1 && !(text[0] >= 0xD800 && text[0] <= 0xDFFF)) map.emplace(text[0], entry.name);
    }
    return map;
  }();
  if (const auto it = names.find(value); it != names.end()) return it->second;
  char buffer[16];
  if (value < 0x10000) {
    std::snprintf(buffer, sizeof buffer, "uni%04X", static_cast<unsigned>(value));
  } else {
    // Six digits with leading zeros: U+1F600 becomes "u01F600", which UnicodeOfGlyphName reads
    // back.
    std::snprintf(buffer, sizeof buffer, "u%06X", static_cast<unsigned>(value));
  }
  return buffer;
}

}  // namespace kestrel::engine::fonts
