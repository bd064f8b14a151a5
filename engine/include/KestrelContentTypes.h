// Page content: the kinds of content elements, the positions of an
// insertion and the bits of an element copy.
#pragma once

#include "engine/include/KestrelColorTypes.h"

namespace kestrel {

// A content (a list of elements), its elements and clips are PDEObjects.
using PDEContent = PDEObject;
using PDEElement = PDEObject;
using PDEClip = PDEObject;

// The kind of an element, as ElementGetType answers.
enum ElementKind : ASInt32 {
  kElementText = 1,
  kElementPath = 2,
  kElementImage = 3,     // an image XObject or an inline image
  kElementForm = 4,      // a form XObject
  kElementPostScript = 5,
  kElementClip = 7,      // a clip object, not an element
  kElementPlace = 11,    // a marked point (MP, DP)
  kElementContainer = 12,  // marked content (BMC or BDC ... EMC)
  kElementContent = 14,  // a content itself, not an element
  kElementShading = 16,  // sh
  kElementGroup = 17,    // written as q ... Q
  kElementVerbatim = 18,  // an operator the engine keeps as it was read
  kElementTextRun = 30,  // a run of a text
};

// Insertion positions: before the first element, and after the last.
inline constexpr ASInt32 kInsertBeforeFirst = -1;
inline constexpr ASInt32 kInsertAfterLast = 0x7FFFFFFE;

// Bits of ElementCopy.
enum ElementCopyFlag : ASUns32 {
  kCopyNoGraphicState = 1,  // the copy has the default state (its matrix kept)
  kCopyClipping = 2,        // the copy keeps the clip; without it, it has none
};

// An extended graphic state (an ExtGState dictionary) as a content object.
struct PDEExtGStateRec : PDEObjectRec {};
using PDEExtGState = PDEExtGStateRec*;

// The bits of a graphic-state record's flag word: which fields were set
// explicitly. Reading an element's record gives the bits of what its
// content stream set; setting a record takes exactly the fields whose bits
// are on (the rest stay as the element has them). The extended graphic
// state has no bit: it is taken whenever the record holds one.
enum GraphicStateSetFlag : ASUns32 {
  kGStateFillSpace = 0x1,
  kGStateFillValue = 0x2,
  kGStateStrokeSpace = 0x4,
  kGStateStrokeValue = 0x8,
  kGStateDash = 0x10,
  kGStateLineWidth = 0x20,
  kGStateMiterLimit = 0x40,
  kGStateFlatness = 0x80,
  kGStateLineCap = 0x100,
  kGStateLineJoin = 0x200,
  kGStateIntent = 0x400,
};

// The dash lengths a record holds.
inline constexpr ASInt32 kGStateMaxDashes = 11;

// The graphic state of an element: colors, line parameters, dash,
// intent (an atom; ASAtomNull for none) and extended graphic state (or
// null). Numbers are fixed point. The objects a record names are counted
// content objects; which references come with a record is said by the
// slot that fills it.
struct GraphicStateRecord {
  ASUns32 setFlags = 0;
  PDEColorSpec fillColorSpec;
  PDEColorSpec strokeColorSpec;
  ASFixed dashPhase = 0;
  ASInt32 dashLength = 0;  // used entries of dashes, 0 to kGStateMaxDashes
  ASFixed dashes[kGStateMaxDashes] = {};
  ASFixed lineWidth = 0;
  ASFixed miterLimit = 0;
  ASFixed flatness = 0;
  ASInt32 lineCap = 0;
  ASInt32 lineJoin = 0;
  ASAtom renderIntent = ASAtomNull;
  PDEExtGState extGState = nullptr;
  ASUns8 reserved[24] = {};
};

// The text state of a run: which fields were set (TextStateSetFlag), then
// character and word spacing, render mode, font size, horizontal scale
// (percent, as Tz) and rise, numbers in fixed point. A record handed in
// gives the fields whose bits are on; the others take PDF's defaults (a
// font size whose bit is off: 1). A record read from a run has every bit on.
struct TextStateRecord {
  ASUns32 setFlags = 0;
  ASFixed charSpacing = 0;
  ASFixed wordSpacing = 0;
  ASInt32 renderMode = 0;
  ASFixed fontSize = 0;
  ASFixed hScale = 0;
  ASFixed textRise = 0;
};
enum TextStateSetFlag : ASUns32 {
  kTextStateCharSpacing = 0x1,
  kTextStateWordSpacing = 0x2,
  kTextStateRenderMode = 0x4,
  kTextStateFontSize = 0x8,
  kTextStateHScale = 0x10,
  kTextStateTextRise = 0x20,
  kTextStateAll = 0x3F,
};

// Glyphs of a glyph run: the glyph (its 2-byte code in an Identity font),
// the characters it comes from (entries of a character array, and their
// count) and its position; the run: its glyphs, their count and one
// Unicode value a glyph.
struct GlyphRecord {
  ASUns32 glyph = 0;
  const ASUns16* characters = nullptr;
  ASInt32 characterCount = 0;
  float x = 0;
  float y = 0;
};
struct GlyphRunRecord {
  const GlyphRecord* glyphs = nullptr;
  ASInt32 count = 0;
  const ASUns32* unicode = nullptr;
};

// Path data: 32-bit words, each segment an operator code followed by its
// values in 16.16 fixed point.
enum PathCode : ASInt32 {
  kPathMoveTo = 0,     // x y
  kPathLineTo = 1,     // x y
  kPathCurveTo = 2,    // x1 y1 x2 y2 x3 y3
  kPathCurveToV = 3,   // x2 y2 x3 y3: the first control point is the current point
  kPathCurveToY = 4,   // x1 y1 x3 y3: the second control point is the end point
  kPathRect = 5,       // x y width height
  kPathClosePath = 6,  // no values
};
// The values that follow each code.
inline constexpr int kPathValues[] = {2, 2, 6, 4, 4, 4, 0};

// The paint word of a path: stroking, filling (by the nonzero winding rule,
// or even-odd with kPaintEvenOdd), both or neither (0). For a path in a
// clip, kPaintEvenOdd is the rule it clips with.
enum PaintBits : ASUns32 {
  kPaintStroke = 1,
  kPaintFill = 2,
  kPaintEvenOdd = 4,
};

}  // namespace kestrel
