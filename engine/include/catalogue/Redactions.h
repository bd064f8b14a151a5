// Slots of redaction marks (PDModel): the settings of a "Redact"
// annotation as one RedactionParams record (KestrelRedactionTypes.h).
//
// Keys. The quads are /QuadPoints (eight numbers a quad, top left, top
// right, bottom left, bottom right) and /Rect encloses them; the interior
// color is /IC, the border color /C, the overlay text /OverlayText with
// /Repeat and /Q (the alignment), the text color and font size are the
// /DA string (the font face is its font name), the title /T and the note
// /Contents. What has no standard key lives in the mark's own dictionary
// /RedactMark: /Fill (the fill color), /FillOpacity, /ScaleToFit and
// /FontFace (the face as given, which a name cannot always carry).
// A field absent from the record is absent from the dictionary, and reads
// back absent.
//
// RedactionCreate makes the annotation on page pageNum of the document
// (appended to its /Annots, /P naming the page) and RedactionSetParams
// replaces the settings of one, which stays on its page (pageNum must
// still name a page of the document); both give it a normal appearance: each quad filled with the fill
// color at the fill opacity and outlined with the border color. They
// raise kErrBadParameter for a record of another size, a color of another
// space than gray, RGB or CMYK, an opacity outside 0 to 1, a font size of
// 0 or less, a quad count without quads, and kErrPageNumber for a page number
// outside the document.
//
// RedactionGetParams fills a record (its size set by the caller) from a
// "Redact" annotation: every field present in the dictionary is given in
// new engine memory; pageNum is the page that lists it (-1 for none), the
// font size 12 and the fill opacity 1 where the dictionary gives none. It
// raises kErrCosWrongType for another subtype.
//
// RedactionsApply applies the redactions a record names (all of the
// document's when it is null): on each page, what lies under the areas
// (the quads, else /Rect) goes from the content and the forms it draws
// (a form changed is drawn as a copy of its own): glyphs whose boxes meet
// an area, the parts of paths inside one, images' pixels (an image that
// cannot be decoded goes whole), shadings clipped out; /ActualText, /Alt
// and /E over removed glyphs go. Other annotations meeting an area go with
// their popups (a field left without widgets goes from the form), the
// page's /Thumb goes, the overlay (interior color, overlay text) is
// painted and the applied marks go. It is all or nothing: nothing of the
// document changes before every page is done. The next save of the
// document rewrites it whole. kErrBadParameter for a record naming no
// annotation or one that is no "Redact" annotation on a page of doc.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelRedactionTypes.h"

#define KESTREL_SLOTS_REDACTIONS(S)                                                                         \
  S(PDModel, 0x2d80, RedactionGetParams, void, (kestrel::CosObj annot, kestrel::RedactionParams * params))   \
  S(PDModel, 0x2d84, RedactionCreate, kestrel::CosObj,                                                       \
    (kestrel::PDDoc doc, const kestrel::RedactionParams* params))                                            \
  S(PDModel, 0x2d88, RedactionSetParams, void, (kestrel::CosObj annot, const kestrel::RedactionParams* params)) \
  S(PDModel, 0x2dc0, RedactionsApply, void, (kestrel::PDDoc doc, const kestrel::RedactionRecord* record))
