// The glyph lists, sorted by name (byte order), made by
// scripts/make-font-tables.
#pragma once

#include <cstddef>

namespace kestrel::engine::fonts::data {

struct GlyphEntry {
  const char* name;
  const char16_t* text;  // UTF-16, one or more characters
};

extern const GlyphEntry kGlyphList[];
extern const std::size_t kGlyphListSize;
extern const GlyphEntry kDingbatsList[];
extern const std::size_t kDingbatsListSize;

}  // namespace kestrel::engine::fonts::data
