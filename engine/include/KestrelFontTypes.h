// Fonts as the engine hands them out: document fonts, content fonts,
// system fonts and encoding objects, and the records of their attributes.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A font of a document: one per font dictionary, owned by the document
// (no references are counted; the handle dies with the document).
struct PDFontRec;
using PDFont = PDFontRec*;

// Content objects (counted with AcquireObject and ReleaseObject): content
// fonts (one live per font dictionary), system fonts and encoding objects.
struct PDEFontRec : PDEObjectRec {};
using PDEFont = PDEFontRec*;
struct PDSysFontRec;  // the system fonts' own types declare it
using PDSysFont = PDSysFontRec*;
struct PDEEncodingRec : PDEObjectRec {};
using PDEEncoding = PDEEncodingRec*;

// The attributes of a font, exchanged whole; the metrics are the font
// descriptor's, as whole numbers. Atoms are ASAtomNull where unknown.
struct PDEFontAttrs {
  ASAtom name = ASAtomNull;
  ASAtom type = ASAtomNull;
  ASAtom charSet = ASAtomNull;
  ASAtom encoding = ASAtomNull;
  ASInt32 flags = 0;
  // The font's bounding box in glyph space (1/1000 of text space).
  ASInt32 fontBBox[4] = {0, 0, 0, 0};
  ASInt16 missingWidth = 0;
  ASInt16 stemV = 0;
  ASInt16 stemH = 0;
  ASInt16 capHeight = 0;
  ASInt16 xHeight = 0;
  ASInt16 ascent = 0;
  ASInt16 descent = 0;
  ASInt16 leading = 0;
  ASInt16 maxWidth = 0;
  ASInt16 avgWidth = 0;
  ASInt16 italicAngle = 0;
  ASInt16 reserved = 0;
  ASAtom cidFontType = 0;
  ASInt16 wMode = 0;
  // What the engine knows beside: whether the font has a program, how
  // many glyphs it has, and the first and last code of a simple font.
  ASUns8 embedded = 0;
  ASUns8 symbolic = 0;
  ASInt32 numGlyphs = 0;
  ASInt16 firstChar = 0;
  ASInt16 lastChar = 0;
  ASUns8 unused[32] = {};
};

// The metrics record of a document font: its descriptor's flags and box,
// then the eleven metrics in the order of PDEFontAttrs.
struct PDFontMetrics {
  ASInt32 flags = 0;
  ASInt32 fontBBox[4] = {0, 0, 0, 0};
  ASInt16 missingWidth = 0;
  ASInt16 stemV = 0;
  ASInt16 stemH = 0;
  ASInt16 capHeight = 0;
  ASInt16 xHeight = 0;
  ASInt16 ascent = 0;
  ASInt16 descent = 0;
  ASInt16 leading = 0;
  ASInt16 maxWidth = 0;
  ASInt16 avgWidth = 0;
  ASInt16 italicAngle = 0;
  ASInt16 reserved[5] = {};
};

// The encoding indexes of a document font (FontGetEncodingIndex); any
// other value means none of them.
inline constexpr ASInt32 kPDMacRomanEncoding = 0;
inline constexpr ASInt32 kPDMacExpertEncoding = 1;
inline constexpr ASInt32 kPDWinAnsiEncoding = 2;
inline constexpr ASInt32 kPDStdEncoding = 3;
inline constexpr ASInt32 kPDPDFDocEncoding = 4;
inline constexpr ASInt32 kPDNoStandardEncoding = -1;

// One glyph of decoded text: its code and how many bytes it took, its CID
// (the code itself for a simple font), the glyph of the font's program (0
// for none), its advance in glyph space (1/1000 of text space; vertical
// for a vertical font) and its Unicode text (UTF-16, up to 8 units, count
// in unicodeLength; 0 when unknown).
struct PDEGlyphInfo {
  ASUns32 code = 0;
  ASInt32 byteLength = 0;
  ASUns32 cid = 0;
  ASUns32 glyph = 0;
  float width = 0;
  ASInt32 unicodeLength = 0;
  char16_t unicode[8] = {};
};

}  // namespace kestrel
