// The text of glyphs for the word finder, where a font without ToUnicode
// leaves some to its program: text extractors read such glyphs through the
// program's cmap and glyph names, and the CIDs of the Identity collection
// as characters, so that the same pages give the same words.
#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "engine/fonts/FontData.h"
#include "engine/fonts/GlyphNames.h"

namespace kestrel::engine::fonts {
namespace {

void Append(char32_t c, std::u16string& text) {
  if (c > 0xFFFF) {
    text += static_cast<char16_t>(U16_LEAD(c));
    text += static_cast<char16_t>(U16_TRAIL(c));
  } else {
    text += static_cast<char16_t>(c);
  }
}

// A character that shows as text: not a control, surrogate, private use
// or unassigned code point.
bool Graphic(char32_t c) {
  if (c < 0x20 || c > 0x10FFFF) return false;
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type != U_CONTROL_CHAR && type != U_SURROGATE && type != U_PRIVATE_USE_CHAR && type != U_UNASSIGNED &&
         type != U_FORMAT_CHAR;
}

// Whether unit i of a text is half of a surrogate pair without its other
// half.
template <class Unit>
bool Lone(const Unit* text, int length, int i) {
  const char16_t c = static_cast<char16_t>(text[i]);
  if (U16_IS_LEAD(c)) return i + 1 >= length || !U16_IS_TRAIL(static_cast<char16_t>(text[i + 1]));
  if (U16_IS_TRAIL(c)) return i == 0 || !U16_IS_LEAD(static_cast<char16_t>(text[i - 1]));
  return false;
}

// Tab, line feed, vertical tab, form feed and carriage return: readers
// write a glyph that gives one of these as white space between words.
bool WhiteControl(char32_t c) { return c >= 0x09 && c <= 0x0D; }

// Controls other than the white space ones, and the noncharacters of the
// basic plane (U+FFFF is what some maps give the missing glyph): a map or
// a Type 3 font's code that gives only these tells no character.
bool TellsNothing(const PDEGlyphInfo& glyph) {
  for (int i = 0; i < glyph.unicodeLength; ++i) {
    const char16_t c = glyph.unicode[i];
    const bool control = (c < 0x20 && !WhiteControl(c)) || (c >= 0x7F && c < 0xA0);
    const bool noncharacter = c == 0xFFFE || c == 0xFFFF || (c >= 0xFDD0 && c <= 0xFDEF);
    if (!control && !noncharacter && !Lone(glyph.unicode, glyph.unicodeLength, i)) return false;
  }
  return true;
}

// Half a pair that a map or a glyph name gives alone is no character: it
// reads as unknown (U+FFFD), so that the word's text stays valid UTF-16
// for whoever converts it.
void Pair(std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Lone(text.data(), static_cast<int>(text.size()), static_cast<int>(i))) text[i] = 0xFFFD;
    else if (U16_IS_LEAD(text[i])) ++i;
}

}  // namespace

bool GlyphText(const LoadedFont& font, const PDEGlyphInfo& glyph, bool guessCodes, std::u16string& text) {
  text.clear();
  if (!font.composite && font.toUnicode == nullptr && glyph.byteLength == 1 && glyph.code < 256 &&
      font.programNamed[glyph.code]) {
    // A symbolic TrueType font's names are often those of another glyph
    // order; readers take the code.
    text = Graphic(glyph.code) ? std::u16string(1, static_cast<char16_t>(glyph.code)) : u" ";
    return true;
  }
  if (glyph.unicodeLength > 0 && !TellsNothing(glyph)) {
    text.assign(glyph.unicode, glyph.unicode + glyph.unicodeLength);
    // The word finder splits at blanks; a vertical tab or form feed is
    // one as much as a tab is.
    for (char16_t& c : text)
      if (WhiteControl(c)) c = u' ';
    Pair(text);
    return true;
  }
  if (glyph.unicodeLength > 0 && font.toUnicode != nullptr && !font.composite && glyph.byteLength == 1 &&
      glyph.code < 256) {
    // A ToUnicode entry that tells no character (U+FFFF for a symbol
    // font's angle bracket): the encoding's name of the glyph tells it,
    // else it is unknown; the code is no character of a text encoding.
    text = UnicodeOfGlyphName(font.charNames[glyph.code]);
    Pair(text);
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) {
          return Graphic(c) || U16_IS_SURROGATE(c);
        }))
      return true;
    text = u"\uFFFD";
    return false;
  }
  if (font.composite && font.toUnicode == nullptr && glyph.glyph != 0) {
    auto found = font.unicodeOfGlyph.find(glyph.glyph);
    if (found != font.unicodeOfGlyph.end()) {
      Append(found->second, text);
      return true;
    }
    const auto& names = font.program.glyphNames;
    if (glyph.glyph < names.size() && !names[glyph.glyph].empty()) {
      text = UnicodeOfGlyphName(names[glyph.glyph]);
      Pair(text);
      if (!text.empty()) return true;
    }
  }
  if (font.composite && font.identityCollection && font.toUnicode == nullptr && Graphic(glyph.cid)) {
    Append(glyph.cid, text);
    return true;
  }
  // A one-byte code read as the Latin-1 character of that number, when
  // it is one that prints, as readers guess it; code 0, where makers put
  // the blank of a font whose names tell nothing (g0003), reads as a
  // blank, as readers leave it out of the word.
  const bool printable = (glyph.code >= 0x20 && glyph.code < 0x7F) || (glyph.code >= 0xA1 && glyph.code <= 0xFF);
  if (guessCodes && printable && glyph.byteLength == 1)
    text = std::u16string(1, static_cast<char16_t>(glyph.code));
  else if (guessCodes && glyph.code == 0 && glyph.byteLength == 1 && !font.composite)
    text = u" ";
  else
    text = u"\uFFFD";
  return false;
}

}  // namespace kestrel::engine::fonts
