// Slots of word finding (PDModel, QMExtras).
//
// WordFinderCreate makes a finder of a document with a version (kept, not
// read), a Unicode flag (words are always big-endian UTF-16; the flag is
// kept) and a configuration record copied whole, or null for the
// defaults. A finder finds the words of one page at a time:
//   - WordFinderAcquireWordList reads a page (0-based; a page out of range
//     raises kErrPageNumber) and hands out its words: *contentOrder the
//     words as the content shows them, *readingOrder in reading order
//     (both arrays belong to the list, either pointer may be null), styles
//     must be null, *count the number of words. The list stays until
//     WordFinderReleaseWordList for that page or the finder's end;
//   - WordFinderEnumWords calls proc with each word in reading order while
//     it answers nonzero; its words live until it returns. It answers the
//     last value proc gave, or 1 for a page without words.
// A word's text is at most 127 UTF-16 units, big-endian; WordGetTextLength
// counts bytes. WordGetQuad answers false past the last quad (one per line
// part), WordGetCharQuad false for an index that starts no character (it
// is given a byte offset). WordGetStyleOffsets writes at most capacity
// byte offsets of where each style run starts and answers how many there
// are. A word's attributes (selector 0): 0x8000 the word ends a line,
// 0x2000 the word ends its region, 0x800 a space follows it, 0x400 it is
// right to left, 0x200 it comes from an annotation's appearance, 0x100 it
// was cut because it was too long (the next word goes on with it), 0x20
// it has more than one style, 0x10 its quad is skewed, 0x4 it was broken
// at a hyphen at a line's end and is read whole (the hyphen dropped, one
// quad per line part); selector 1: 0x1 the text is invisible (render mode
// 3), 0x2 it holds a character the fonts gave no Unicode for.
//
// The configuration's flags (all off in a new record):
//   NoXYSort: words in the order the content shows them, not in reading
//     order (a line ends where the next word leaves its baseline);
//   PreserveSpaces: the spaces a word is followed by stay at its end;
//   NoLigatureExp: ligature characters (U+FB00 to U+FB06) stay as they
//     are instead of becoming their letters;
//   NoEncodingGuess: a code the font gives no Unicode for reads as U+FFFD
//     instead of as its ASCII character; UnknownToStdEnc reads such codes
//     as the standard encoding's (ASCII) whatever NoEncodingGuess says;
//   IgnoreCharGaps: words end only at spaces, not at gaps between glyphs;
//   IgnoreLineGaps: a region goes on across any gap between its lines;
//   NoAnnots: annotations' appearances are not read;
//   NoHyphenDetection: a word broken at a hyphen at a line's end stays
//     two words;
//   TrustNBSpace: U+00A0 is a character of its word, not a space;
//   NoStyleInfo: words have no style runs;
//   PreserveRedundantChars: a character drawn again at (nearly) the same
//     place, as fake bold does, is kept;
//   DisableCharReordering: right-to-left text stays in glyph order;
//   NoSkewedQuads: quads are upright boxes around the characters;
//   NoTextRenderMode3: invisible text (render mode 3 or 7) is left out.
// Accepted and without effect: DisableTaggedPDF (the order is never taken
// from the structure tree), NoExtCharOffset (character quads are always
// by character) and PreciseQuad (quads always span the font's ascent and
// descent); the size word and the reserved bytes are not read.
#pragma once

#include "engine/include/KestrelWordTypes.h"

#define KESTREL_SLOTS_WORDS(S)                                                                                   \
  S(PDModel, 0x2940, WordFinderCreate, kestrel::PDWordFinder,                                                    \
    (kestrel::PDDoc doc, kestrel::ASInt16 version, kestrel::ASBool unicode,                                      \
     const kestrel::PDWordFinderConfigRec* config))                                                             \
  S(PDModel, 0x2944, WordFinderDestroy, void, (kestrel::PDWordFinder finder))                                     \
  S(PDModel, 0x2948, WordFinderAcquireWordList, void,                                                            \
    (kestrel::PDWordFinder finder, kestrel::ASInt32 page, kestrel::PDWord** contentOrder,                        \
     kestrel::PDWord** readingOrder, kestrel::PDStyle** styles, kestrel::ASInt32* count))                        \
  S(PDModel, 0x294c, WordFinderReleaseWordList, void, (kestrel::PDWordFinder finder, kestrel::ASInt32 page))      \
  S(PDModel, 0x2950, WordFinderEnumWords, kestrel::ASUns16,                                                      \
    (kestrel::PDWordFinder finder, kestrel::ASInt32 page, kestrel::PDWordEnumProc proc, void* data))             \
  S(PDModel, 0x2954, WordGetTextLength, std::uint8_t, (kestrel::PDWord word))                                  \
  S(PDModel, 0x2958, WordGetText, void, (kestrel::PDWord word, char* buffer, kestrel::ASInt32 size))              \
  S(PDModel, 0x295c, WordGetQuad, kestrel::ASBool, (kestrel::PDWord word, kestrel::ASInt32 index, kestrel::FixedQuad* quad)) \
  S(PDModel, 0x2960, WordGetCharQuad, kestrel::ASUns16,                                                          \
    (kestrel::PDWord word, kestrel::ASInt32 offset, kestrel::FixedQuad* quad))                                   \
  S(PDModel, 0x2964, WordGetAttributes, kestrel::ASUns16, (kestrel::PDWord word, kestrel::ASInt32 selector))       \
  S(PDModel, 0x2968, WordGetStyleOffsets, kestrel::ASInt16,                                                      \
    (kestrel::PDWord word, kestrel::ASInt16* offsets, kestrel::ASInt32 capacity))                                \
  S(PDModel, 0x296c, WordGetStyle, kestrel::PDStyle,                                                             \
    (kestrel::PDWordFinder finder, kestrel::PDWord word, kestrel::ASInt32 index))                                \
  S(PDModel, 0x2970, StyleGetColor, void, (kestrel::PDStyle style, kestrel::PDColorValueRec* color))              \
  S(PDModel, 0x2974, StyleGetFontSize, kestrel::ASFixed, (kestrel::PDStyle style))                                \
  S(PDModel, 0x2978, StyleGetFont, kestrel::PDFont, (kestrel::PDStyle style))                                     \
  S(QMExtras, 0x2940, WordIsLastInRegion, kestrel::ASBool, (kestrel::PDWord word))
