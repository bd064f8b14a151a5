// Slots of system fonts: the list of installed font faces, lookups by name,
// their attributes, and the representability of a text in a face.
//
// The list is made once a process, on first use, from fontconfig's fonts
// (its configuration as FONTCONFIG_FILE names it, else the system's), the
// folders the engine was started with (the resource Font folder and those
// of QMX_ADDITIONAL_FONTS among them) and the standard 14 fonts, which
// stand under their own names ("Helvetica", "Times-Bold", "Symbol", ...)
// on the URW programs. Each face appears once, under its PostScript name;
// the order is the standard 14 in their usual order, then the faces by
// PostScript name, then file and face index, so it is the same on every
// run over the same fonts.
//
// Attributes are the 108-byte font-attribute record, metrics in units of
// 1000 per em as FreeType reads them: name, type ("TrueType" for glyf
// outlines, "Type1" for CFF ones, "Type0" for CJK faces), character set
// ("Roman" for Latin faces), encoding ("WinAnsiEncoding", none for
// symbolic faces, "Identity-H" or "-V" for Type0 ones), the descriptor
// flags, the eleven descriptor metrics, the CID font type of a Type0 face
// ("CIDFontType2" or "CIDFontType0") and the writing mode.
//
// A lookup record carries a name atom and a writing mode; a vertical
// request for a CJK face, or one with vertical metrics, gives the face's
// vertical Type0 font (Identity-V, writing mode 1); for other faces the
// horizontal one. A name is a PostScript name, else a family ("Family,Bold"
// with a style), else a family fontconfig's rules stand another for, tried
// again without a trailing "MT" or "PSMT" ("Arial MT" finds Liberation Sans
// where Arial is not installed). SysFontFind answers null when nothing
// matches.
//
// EmbedDocumentFonts gives each simple font of the document's pages that
// has no program (and is not Type3) the program of the system font its
// /BaseFont names (mode 4: "Helvetica" gets the URW program, "Arial"
// Liberation Sans), when the font's /Widths agree with the program's
// advances, to a unit, for every code its text shows. The program is a
// subset of the glyphs shown (every glyph when none is shown), tagged from
// the glyph set so that the same fonts give the same names again; flag
// kEmbedWholePrograms embeds whole programs. Fonts with a program already
// are left as they are. A font left out is reported (the record's report
// procedure: kind 1, the reason's code, the font's name as the text):
// kErrFontNoSystemFont, kErrFontWidths, kErrFontEncoding (an encoding
// other than WinAnsi or Standard), kErrFontNotEmbeddable (its licence
// forbids embedding, or allows only its bitmaps). A face whose licence
// forbids subsetting always gets its whole program, here and below.
// The progress monitor counts fonts; the cancel procedure is asked before
// each font, and a cancel stops the operation with the fonts done so far
// embedded. Callbacks run without the document's lock held.
// EmbedListedFonts does the same for the fonts listed (their order), each
// of the document (kErrCosOtherDocument otherwise, before anything is
// embedded); an empty list embeds nothing.
//
// Content fonts made from a system font (FontCreateFromSysFont; with
// kCreateComposite a Type0 font, FontCreateCompositeFromSysFont choosing
// Identity-H or -V by its encoding object and naming it) keep their
// dictionaries in the engine's own scratch document. FontEncodeText gives
// the codes of a text in such a font (and records the glyphs as used; the
// answer is the number of bytes, of which at most max are written); in a
// font read from a dictionary, the codes its encoding gives ("?" for a
// character it lacks) or, composite, its program's glyphs.
// FontEmbedNow writes the font into a document, with its program (a subset
// of the glyphs used with kCreateSubset, the whole program before any is
// used), unless kCreateNeverEmbed is set; for a font of the document's own
// without a program it embeds its system font's whole program. A face
// whose licence forbids embedding raises kErrFontNotEmbeddable. The two
// completions write a made font's widths and ToUnicode (the first) and,
// with kCreateEmbed, the program of the glyphs used so far (the second);
// for other fonts they do nothing.
//
// FontTextRepresentable: whether a content font shows every character of
// a text (a made simple font: in WinAnsiEncoding and the program; composite
// ones: the program's cmap); when not, *firstBad is the UTF-16 index of the
// first character it cannot show.
//
// EnumPageRangeFonts: the document fonts of pages first to last, through
// each page's resources (inherited ones too) and the forms they hold, each
// once, in the order first met; EnumLoadedFonts those of every page.
// EnumFontsToComplete: the fonts the engine made (from system fonts) whose
// dictionaries are in the document, each once: the only ones the two
// completions change, found without reading any page's resources.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelSysFontTypes.h"
#include "engine/include/KestrelTextTypes.h"

namespace kestrel {
// Options of the font-embedding operations.
enum EmbedFontsFlag : ASUns32 {
  kEmbedWholePrograms = 0x1,
};
}  // namespace kestrel

#define KESTREL_SLOTS_SYSFONTS(S)                                                                        \
  S(PDSysFont, 0x2680, SysFontFind, kestrel::PDSysFont, (const void* record, kestrel::ASInt32 size,     \
                                                         kestrel::ASInt32 matchMode))                    \
  S(PDSysFont, 0x2684, SysFontGetAttributes, void, (kestrel::PDSysFont font, void* record,             \
                                                   kestrel::ASInt32 size))                              \
  S(PDSysFont, 0x2688, SysFontEnum, void, (kestrel::SysFontEnumProc proc, void* clientData))            \
  /* The file of a face and its index in the file; the text stays valid while the process runs */     \
  S(QMExtras, 0x2680, EmbedDocumentFonts, void, (kestrel::PDDoc doc, kestrel::ASInt32 flags,           \
                                                  kestrel::EmbedFontsRecord * record))                   \
  S(QMExtras, 0x2684, EmbedListedFonts, void, (kestrel::PDDoc doc, const kestrel::PDFont* fonts,          \
                                                kestrel::ASInt32 count, kestrel::ASInt32 flags,          \
                                                kestrel::EmbedFontsRecord * record))                     \
  S(QMExtras, 0x2688, FontTextRepresentable, kestrel::ASBool,                                            \
    (kestrel::PDEFont font, kestrel::ASText text, kestrel::ASInt32 * firstBad))                          \
  S(PDSysFont, 0x2690, SysFontFromContentFont, kestrel::PDSysFont, (kestrel::PDEFont font,              \
                                                                    kestrel::ASInt32 matchMode))          \
  S(PDFEditRead, 0x2680, FontIsComposite, kestrel::ASBool, (kestrel::PDEFont font))                      \
  S(PDFEditWrite, 0x2680, FontCreateFromSysFont, kestrel::PDEFont, (kestrel::PDSysFont font,             \
                                                                    kestrel::ASUns32 flags))             \
  S(PDFEditWrite, 0x2684, FontCreateCompositeFromSysFont, kestrel::PDEFont,                              \
    (kestrel::PDSysFont font, kestrel::PDEEncoding encoding, kestrel::ASAtom name, kestrel::ASUns32 flags)) \
  S(PDFEditWrite, 0x2688, FontEmbedNow, void, (kestrel::PDEFont font, kestrel::CosDoc doc))              \
  S(PDFEditWrite, 0x268c, FontCompleteMetrics, void, (kestrel::PDEFont font, kestrel::CosDoc doc))       \
  S(PDFEditWrite, 0x2690, FontCompleteProgram, void, (kestrel::PDEFont font, kestrel::CosDoc doc))       \
  S(PDFEditWrite, 0x2694, FontEncodeText, kestrel::ASInt32,                                              \
    (kestrel::PDEFont font, kestrel::ASText text, char* codes, kestrel::ASInt32 max))                    \
  S(PDModel, 0x2680, EnumPageRangeFonts, void, (kestrel::PDDoc doc, kestrel::ASInt32 first,             \
                                                kestrel::ASInt32 last, kestrel::DocumentFontEnumProc proc, \
                                                void* clientData))                                        \
  S(PDModel, 0x2684, EnumLoadedFonts, void, (kestrel::PDDoc doc, kestrel::DocumentFontEnumProc proc,     \
                                             void* clientData))                                           \
  S(PDModel, 0x2688, EnumFontsToComplete, void, (kestrel::PDDoc doc, kestrel::DocumentFontEnumProc proc, \
                                                 void* clientData))                                       \
  S(PDSysFont, 0x268c, SysFontGetFile, const char*, (kestrel::PDSysFont font, kestrel::ASInt32 * index))
