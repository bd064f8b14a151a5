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

// A glyph's coverage drawn by FreeType from the outline cairo holds for
// it in a scaled font (whose matrix maps to device pixels), its origin
// phase quarter pixels right of a pixel's left edge: an A8 surface (null
// for a glyph without ink, when made is still true) whose top left lies x0
// and y0 whole pixels from the glyph's pixel. made is false when the font
// has no FreeType face or FreeType refused the glyph.
struct GlyphCoverage {
  cairo_surface_t* surface = nullptr;  // one reference, the caller's
  int x0 = 0, y0 = 0;
  bool made = false;
};
GlyphCoverage CoverageOf(cairo_scaled_font_t* font, unsigned long glyph, int phase);

// The glyph of a code of a font that is drawn with a substitute.
unsigned SubstituteGlyph(const DrawFont& face, const fonts::LoadedFont& font, const PDEGlyphInfo& glyph);

}  // namespace kestrel::engine::render
