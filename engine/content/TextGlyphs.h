// The glyphs of a text's runs as other areas of the engine see them: where
// each one sits on the page and which codes of its run show it. The lock
// of the text's document is held.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/content/ContentTree.h"

namespace kestrel::engine::content {

struct RunGlyph {
  Matrix tm;  // the text matrix the glyph is shown at
  std::size_t byteOffset = 0, byteLength = 1;
  // The glyph's box in page space: bottom left, bottom right, top right,
  // top left.
  double x[4] = {}, y[4] = {};
};

// The text matrix a text's first glyphs start at: where the segment it
// goes on from ended, for a segment cut from a text object by marked
// content; the identity for a text object of its own.
Matrix StartMatrixOf(const TextElement& text);
// Makes the text's runs from its shows, once.
void ReadTextRuns(const std::shared_ptr<TextElement>& text);
// The glyphs of one run, in the order shown.
std::vector<RunGlyph> GlyphsOfRun(TextRunElement& run);

}  // namespace kestrel::engine::content
