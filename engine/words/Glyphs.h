// The words of a page: the glyphs its content shows (text operators with
// the text and graphics state, forms, annotations' normal appearances),
// and the words, lines and regions built from them in reading order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "engine/include/KestrelWordTypes.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::words {

struct Point {
  double x = 0, y = 0;
};

// Corners as a reader sees the text upright: bottom-left, bottom-right,
// top-right, top-left.
struct Quad {
  Point bl, br, tr, tl;
};

struct Style {
  PDColorValueRec color;
  double fontSize = 0;
  CosObj font;  // the font dictionary
};

struct Word {
  std::u16string text;
  std::vector<Quad> charQuads;  // one per UTF-16 unit
  std::vector<Quad> quads;      // one per line part
  std::vector<std::pair<int, int>> styles;  // (unit index, style index), first at 0
  ASUns16 attributes = 0;
  ASUns16 moreAttributes = 0;
  bool lastInRegion = false;
};

struct PageWords {
  std::vector<Word> words;           // in reading order
  std::vector<std::uint32_t> content;  // indices of words in content order
  std::vector<Style> styles;
};

// The most units a word's text holds: its byte length is one byte.
inline constexpr std::size_t kMaxWordUnits = 127;

// Reads the words of page index of a document (inside cos::Run with the
// document's lock held; fails with cos::Fail).
PageWords FindWords(const pages::Opened& doc, int index, const PDWordFinderConfigRec& config);

}  // namespace kestrel::engine::words
