// Fonts for drawing: a cairo font face over a FreeType face of each font
// read, from its embedded program or the system font that stands in for it.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "engine/fonts/FontData.h"

namespace kestrel::engine::render {

struct DrawFont {
  cairo_font_face_t* face = nullptr;  // one reference, given back by the holder
  // The FreeType face (owned by cairo's font face) for looking glyphs up by
  // name or character when the font has no program of its own.
  void* ftFace = nullptr;
  bool substituted = false;
  ~DrawFont();
};

// The calling thread's face of a font (a bounded cache); null when no
// program or system font could be opened.
std::shared_ptr<const DrawFont> DrawFontOf(const std::shared_ptr<const fonts::LoadedFont>& font);

// The glyph of a code of a font that is drawn with a substitute.
unsigned SubstituteGlyph(const DrawFont& face, const fonts::LoadedFont& font, const PDEGlyphInfo& glyph);

}  // namespace kestrel::engine::render
