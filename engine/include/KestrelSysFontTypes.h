// System fonts: the engine's handle of an installed font face, its
// enumeration callback, the creation-flag bits of content fonts made from
// one, and the record of the font-embedding operations.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFontTypes.h"
#include "engine/include/KestrelReportTypes.h"

namespace kestrel {

// A system font is a content object: PDFEditRead AcquireObject and
// ReleaseObject count its references. The engine's own list keeps one of
// them for as long as the process runs, so a handle from the list or a
// lookup stays usable without a reference of the caller's.
struct PDSysFontRec : PDEObjectRec {};
using PDSysFont = PDSysFontRec*;

// Called with each font of an enumeration of a document's fonts; nonzero goes on.
using DocumentFontEnumProc = ASBool (*)(PDFont font, void* clientData);

// Called with each system font in the list's order; nonzero goes on.
using SysFontEnumProc = ASBool (*)(PDSysFont font, void* clientData);

// Match modes of SysFontFind. 4: the PostScript name as it is, then the
// family and style ("Family,Bold", "Family,BoldItalic"), then the names
// fontconfig's rules give as metric-compatible stand-ins; never a generic
// fallback. Other modes are read as 4.
inline constexpr ASInt32 kSysFontMatchByName = 4;

// Bits of the creation-flag word of content fonts made from a system font.
enum SysFontCreateFlag : ASUns32 {
  kCreateEmbed = 0x1,          // embed the font's program when the font is completed
  kCreateSubset = 0x2,         // embed only the glyphs used (with kCreateEmbed)
  kCreateNeverEmbed = 0x4,     // never embed, even when asked later
  kCreateToUnicode = 0x8,      // write a /ToUnicode CMap
  kCreateComposite = 0x40,     // a Type0 font over a CIDFont
  kCreateCIDKeyed = 0x80,      // keep the program's own glyph order as CIDs (CIDToGIDMap /Identity)
};

// The record of the font-embedding operations. Callbacks that are null are
// not called.
struct EmbedFontsRecord {
  ASUns32 size = sizeof(EmbedFontsRecord);
  ProgressMonitorRecord* progressMonitor = nullptr;
  void* progressClientData = nullptr;
  CancelProc cancelProc = nullptr;
  void* cancelClientData = nullptr;
  ReportProc reportProc = nullptr;
  void* reportClientData = nullptr;
  ASUns32 reserved[2] = {};
};

}  // namespace kestrel
