// The bounding box of slanted text: a font with an italic angle leans its
// glyphs, so the box of a run leans with them.
#pragma once

#include "engine/include/KestrelGeometryTypes.h"

namespace kestrel {

// The box with its left and right edges moved as the slant of angle degrees
// (the font's italic angle, negative leaning right) moves the lower-left and
// upper-right corners about the text matrix's origin; top and bottom stay.
// Only the translation of textMatrix is used. An angle of 0 changes nothing.
// The form over an engine font reads the angle from the font's attributes
// and comes with the fonts.
FixedRect AdjustRectForItalicAngle(const FixedRect& rect, int angle, const FixedMatrix& textMatrix);

}  // namespace kestrel
