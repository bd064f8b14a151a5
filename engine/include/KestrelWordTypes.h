// Word finders, words and styles as the engine hands them out, and the
// 60-byte configuration record of a word finder.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFontTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A word finder of a document; destroyed by its maker.
struct PDWordFinderRec;
using PDWordFinder = PDWordFinderRec*;
// A word of a page's word list: valid while the list is held (or, in an
// enumeration, until the enumeration returns).
struct PDWordRec;
using PDWord = PDWordRec*;
// The look of a run of characters of a word; lives with its word list.
struct PDStyleRec;
using PDStyle = PDStyleRec*;

// The configuration record, laid out field by field as callers build it.
// Every flag is 0 or nonzero.
struct PDWordFinderConfigRec {
  ASUns32 recordSize = sizeof(PDWordFinderConfigRec);
  ASUns16 disableTaggedPDF = 0;
  ASUns16 noXYSort = 0;
  ASUns16 preserveSpaces = 0;
  ASUns16 noLigatureExp = 0;
  ASUns16 noEncodingGuess = 0;
  ASUns16 unknownToStdEnc = 0;
  ASUns16 ignoreCharGaps = 0;
  ASUns16 ignoreLineGaps = 0;
  ASUns16 noAnnots = 0;
  ASUns16 noHyphenDetection = 0;
  ASUns16 trustNBSpace = 0;
  ASUns16 noExtCharOffset = 0;
  ASUns16 noStyleInfo = 0;
  std::uint8_t reserved[18] = {};
  ASUns16 preserveRedundantChars = 0;
  ASUns16 disableCharReordering = 0;
  ASUns16 noSkewedQuads = 0;
  ASUns16 noTextRenderMode3 = 0;
  ASUns16 preciseQuad = 0;
  ASUns16 reserved2 = 0;
};
static_assert(sizeof(PDWordFinderConfigRec) == 60);
using PDWordFinderConfig = PDWordFinderConfigRec*;

// Called once per word of an enumeration; the walk goes on while it
// answers nonzero.
using PDWordEnumProc = ASUns16 (*)(PDWordFinder finder, PDWord word, ASInt32 page, void* data);

}  // namespace kestrel
