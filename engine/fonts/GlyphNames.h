// Unicode of glyph names: the public glyph list (and its list for the
// ZapfDingbats glyphs), "uniXXXX[XXXX...]" and "uXXXX[XX]" names, suffixes
// after a period and ligatures joined by underscores.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrel::engine::fonts {

// The list's own entry for a name: one UTF-16 character (a surrogate pair
// for the few outside the basic plane); nothing for a name it lacks.
std::optional<std::u16string> GlyphListUnicode(std::string_view name);
// The same in the list of ZapfDingbats glyph names ("a1" ...).
std::optional<std::u16string> DingbatsListUnicode(std::string_view name);

// The Unicode text of a glyph name, as UTF-16; empty when the name tells
// none (".notdef", an unknown name). With dingbats the ZapfDingbats list
// is asked first.
std::u16string UnicodeOfGlyphName(std::string_view name, bool dingbats = false);

// A glyph name for a Unicode scalar value: the list's name when it has one,
// else "uniXXXX" or "uXXXXXX".
std::string GlyphNameOfUnicode(char32_t value);

}  // namespace kestrel::engine::fonts
