// Slots of fonts: document fonts (PDModel), content fonts and encoding
// objects (PDFEditRead, PDFEditWrite).
//
// A document font stands for one font dictionary of a document and lives
// as long as the document; FontFromCosObj gives the same handle for the
// same dictionary. A content font is a counted content object (its maker
// holds the first reference; AcquireObject and ReleaseObject count it):
// FontFromCosObj (PDFEditWrite) gives the live content font of a
// dictionary with one more reference, or makes it.
//
// What a font reads of its dictionary, once, when first asked for:
//   - its program (FontFile, FontFile2, FontFile3 of Type1C, CIDFontType0C
//     or OpenType), through FreeType; a program FreeType refuses, or one
//     that is damaged, is no program: the font is then not embedded;
//   - its widths: /FirstChar and /Widths (codes outside them, or a short
//     array, take /MissingWidth), for a CID font /W and /DW, vertically
//     /W2 and /DW2; without them the program's advances, and for the
//     standard 14 fonts their metrics files;
//   - its encoding: the standard encodings, /Differences over a base, the
//     program's built-in one, a symbolic TrueType font's (3,0) or (1,0)
//     cmap; a Type0 font's CMap (Identity-H/V, embedded, predefined) and
//     CIDToGIDMap;
//   - its Unicode: /ToUnicode, else glyph names, else the CID collection.
// A dictionary that is no font dictionary raises kErrBadFont.
//
// FontGetCharNames gives a new table of 256 pointers (OrbiSupport Free
// gives it back) to the glyph names of codes 0 to 255, null where a code
// names none; the names are the engine's. FontGetEncodingIndex answers
// the kPD...Encoding index of a font whose /Encoding is that standard
// name, else kPDNoStandardEncoding. FontGetMetrics fills size bytes (at
// most sizeof(PDFontMetrics)) of a PDFontMetrics.
//
// EncodingFromName makes an encoding object for a simple encoding's name
// or a CMap's (Identity-H, Identity-V, a predefined CMap); any other name
// raises kErrUnknownCMap.
//
// FontDecodeText reads a string of a content stream as the font's codes:
// at most max glyphs are written to glyphs; the answer is how many the
// string holds.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelFontTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_FONTS(S)                                                                              \
  S(PDModel, 0x2600, FontGetName, void, (kestrel::PDFont font, kestrel::ASInt32 which, kestrel::ASText text)) \
  S(PDModel, 0x2604, FontGetSubtype, kestrel::ASAtom, (kestrel::PDFont font))                               \
  S(PDModel, 0x2608, FontGetCharSet, kestrel::ASInt16, (kestrel::PDFont font))                              \
  S(PDModel, 0x260c, FontGetEncodingIndex, kestrel::ASInt32, (kestrel::PDFont font))                        \
  S(PDModel, 0x2610, FontGetEngineData, void, (kestrel::PDFont font, void* data))                           \
  S(PDModel, 0x2614, FontGetMetrics, void, (kestrel::PDFont font, void* buffer, kestrel::ASInt32 size))    \
  S(PDModel, 0x2618, FontGetCosObj, kestrel::CosObj, (kestrel::PDFont font))                                \
  S(PDModel, 0x261c, FontFromCosObj, kestrel::PDFont, (kestrel::CosObj dict))                               \
  S(PDModel, 0x2620, FontGetCharNames, char**, (kestrel::PDFont font))                                      \
  S(PDFEditRead, 0x2600, FontGetAttrs, void,                                                                \
    (kestrel::PDEFont font, kestrel::PDEFontAttrs * attrs, kestrel::ASInt32 size))                          \
  S(PDFEditRead, 0x2604, FontGetCosObj, void, (kestrel::PDEFont font, kestrel::CosObj * result))           \
  S(PDFEditRead, 0x2608, FontIsEmbedded, kestrel::ASBool, (kestrel::PDEFont font))                          \
  S(PDFEditRead, 0x260c, EncodingGetWMode, kestrel::ASInt16, (kestrel::PDEEncoding encoding))               \
  S(PDFEditRead, 0x2610, FontDecodeText, kestrel::ASInt32,                                                  \
    (kestrel::PDEFont font, const char* bytes, kestrel::ASInt32 length, kestrel::PDEGlyphInfo* glyphs,     \
     kestrel::ASInt32 max))                                                                                 \
  S(PDFEditWrite, 0x2600, EncodingFromName, kestrel::PDEEncoding, (kestrel::ASAtom name))                   \
  S(PDFEditWrite, 0x2604, FontFromCosObj, kestrel::PDEFont, (const kestrel::CosObj* dict))
