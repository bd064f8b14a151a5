// Slots of edits of whole pages and documents (PDModel): watermarks and
// the flattening of optional content.
//
// Watermarks. A watermark is a form XObject of the document: a page's
// content and resources (copied in from another document), or a text set
// in a font. It is placed on each page of the record's target range:
//   - pages: StartPage to EndPage (0-based; an EndPage past the last page
//     stops at the last), of which the page-selection code takes all
//     (kPageSpecAll), the first, third, ... (kPageSpecOdd) or the second,
//     fourth, ... (kPageSpecEven). A StartPage outside the document or
//     after EndPage raises kErrPageRange, another code kErrBadParameter;
//   - in the page's crop box as the page is shown (its /Rotate applied):
//     scaled by scale (a scale of 0 or less, or NaN, fits the watermark
//     into the box, as large as it goes), rotated by rotation degrees
//     counter-clockwise about its centre, then aligned by its rotated box:
//     horizAlign kWatermarkAlignLeft, Center or Right, vertAlign
//     kWatermarkAlignTop, Middle or Bottom (other codes are taken as the
//     centre), then moved right by horizValue and up by vertValue, in
//     points or, with percentageVals, in percent of the box's width and
//     height;
//   - drawn with the opacity (clamped to 0 to 1) of an extended graphic
//     state, inside marked content /Artifact << /Type /Pagination
//     /Subtype /Watermark >>, after the page's content (zOrderTop) or
//     before it;
//   - hidden on screen or in print (showOnScreen, showOnPrint false): it
//     then lies in an optional-content group "Watermark" whose /Usage
//     turns it off for viewing or printing, applied by /AS entries of the
//     default configuration (off in /OFF when hidden on screen);
//   - fixedPrint: an annotation /Subtype /Watermark with a /FixedPrint
//     dictionary and the placed form as its appearance, in place of page
//     content (flags Print unless hidden in print, NoView when hidden on
//     screen).
// A text watermark sets the text's lines (split at CR, LF or CR LF) in its
// font and size, 1.2 lines of leading, each aligned by textAlign, filled
// with the record's device color. With a content font it uses that font;
// without one, the system font whose name atom sysFontWord holds (0:
// "TypewriterMono"); a name no system font has raises
// kErrFontNoSystemFont. The font is embedded as a subset with a
// ToUnicode; a text the font's simple encoding cannot show goes through a
// composite font of the same face. An empty text, or a font size of 0 or
// less, raises kErrBadParameter. Edits need the modify permission.
//
// Flattening optional content under a context: on each page, content and
// XObjects the context hides (marked content under /OC, XObjects with /OC)
// are removed, also inside the forms the page draws, through nested forms
// (a form is written as a copy of its own for the page when it changed);
// annotations whose /OC the context hides are removed; the /OC marks of
// what stays are dropped (marked content opened by /OC is unwrapped, the
// /OC entries of the page's forms and annotations removed). Flattening the
// document does this on every page, then removes the catalog's
// /OCProperties. Both answer whether they changed anything. A context of
// another document raises kErrOCOtherDocument.
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelWatermarkTypes.h"

#define KESTREL_SLOTS_DOCUMENT_EDITS(S)                                                                      \
  S(PDModel, 0x2c40, AddPageWatermark, void,                                                                 \
    (kestrel::PDDoc doc, kestrel::PDPage page, const kestrel::PDWatermarkParams* params))                   \
  S(PDModel, 0x2c44, AddTextWatermark, void,                                                                 \
    (kestrel::PDDoc doc, const kestrel::PDWatermarkTextParams* text, const kestrel::PDWatermarkParams* params)) \
  S(PDModel, 0x2c48, DocFlattenOC, kestrel::ASBool, (kestrel::PDDoc doc, kestrel::PDOCContext context))     \
  S(PDModel, 0x2c4c, PageFlattenOC, kestrel::ASBool, (kestrel::PDPage page, kestrel::PDOCContext context))
