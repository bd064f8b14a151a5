// Slots of annotations (PDModel): a page's /Annots list and the entries
// every annotation dictionary has.
//
// An annotation is named by the CosObj of its dictionary. The list is the
// page's own /Annots array; a page without one has none. An /Annots that
// is an indirect array (which other pages may share) is copied into the
// page as its own before the first edit, so an edit of one page never
// shows on another.
//
// Positions. PageAddNewAnnot and PageAddAnnot take the index the
// annotation gets: 0 to the count, or kAnnotAppend (-2) for the end.
// PageGetAnnot and PageRemoveAnnot take 0 <= index < count. Other values
// raise kErrAnnotIndex and change nothing. PageGetAnnot answers the null
// object for an entry that is not a dictionary.
//
// New annotations (PageAddNewAnnot, PageCreateAnnot) are indirect
// dictionaries holding /Type /Annot, /Subtype and /Rect (corners ordered)
// only. PageCreateAnnot places it nowhere. PageAddAnnot places an
// existing indirect annotation dictionary of the page's document
// (kErrCosOtherDocument for another document's, kErrNotAnnot for anything
// else, kErrAnnotOnPage when the page lists it already). Removing an
// annotation takes it out of the list only: its dictionary stays.
//
// Entries. The rectangle reads with its corners ordered (zeros when
// /Rect is not four numbers). The color /C reads as gray, RGB or CMYK by
// its length, 1, 3 or 4 (AnnotGetColor answers 1); anything else, absent
// included, reads as black gray and answers 0. AnnotSetColor writes the
// record's components as a new array (kErrBadParameter for another
// space). /Contents and /T are PDF text strings (PDFDocEncoding when it
// holds the text, else UTF-16BE); absent ones read empty. /F reads 0 when
// absent. AnnotGetSubtype answers ASAtomNull without a /Subtype name.
//
// Optional content. AnnotGetOCMD answers null without /OC, and a
// membership dictionary of the one group when /OC is a group, as forms
// do. AnnotIsVisible answers 1 without /OC, else the context's answer.
//
// Every slot given a handle that is not a live dictionary raises
// kErrCosInvalidObject (dead) or kErrCosWrongType; AnnotIsValid and
// AnnotEqual raise nothing.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelTextTypes.h"

namespace kestrel {
inline constexpr ASInt32 kAnnotAppend = -2;
}  // namespace kestrel

#define KESTREL_SLOTS_ANNOTATIONS(S)                                                                          \
  /* The page's list */                                                                                      \
  S(PDModel, 0x2a00, PageGetNumAnnots, kestrel::ASInt32, (kestrel::PDPage page))                             \
  S(PDModel, 0x2a04, PageGetAnnot, kestrel::CosObj, (kestrel::PDPage page, kestrel::ASInt32 index))           \
  S(PDModel, 0x2a08, PageAddNewAnnot, kestrel::CosObj,                                                       \
    (kestrel::PDPage page, kestrel::ASInt32 index, kestrel::ASAtom subtype, const kestrel::FixedRect* rect)) \
  S(PDModel, 0x2a0c, PageCreateAnnot, kestrel::CosObj,                                                       \
    (kestrel::PDPage page, kestrel::ASAtom subtype, const kestrel::FixedRect* rect))                         \
  S(PDModel, 0x2a10, PageAddAnnot, void, (kestrel::PDPage page, kestrel::ASInt32 index, kestrel::CosObj annot)) \
  S(PDModel, 0x2a14, PageRemoveAnnot, void, (kestrel::PDPage page, kestrel::ASInt32 index))                  \
  /* The position of an annotation in the list, or -1 */                                                     \
  S(PDModel, 0x2a18, PageGetAnnotIndex, kestrel::ASInt32, (kestrel::PDPage page, kestrel::CosObj annot))     \
  /* The page's resources, looked up in the page tree when inherited; null when none */                      \
  S(PDModel, 0x2a1c, PageGetResources, kestrel::CosObj, (kestrel::PDPage page))                              \
  /* Common entries */                                                                                       \
  S(PDModel, 0x2a20, AnnotGetRect, void, (kestrel::CosObj annot, kestrel::FixedRect * rect))                 \
  S(PDModel, 0x2a24, AnnotSetRect, void, (kestrel::CosObj annot, const kestrel::FixedRect* rect))            \
  S(PDModel, 0x2a28, AnnotGetColor, kestrel::ASBool, (kestrel::CosObj annot, kestrel::PDColorValueRec * color)) \
  S(PDModel, 0x2a2c, AnnotSetColor, void, (kestrel::CosObj annot, const kestrel::PDColorValueRec* color))    \
  /* Fill, and take the text of, a text object of the caller's */                                           \
  S(PDModel, 0x2a30, AnnotGetContents, void, (kestrel::CosObj annot, kestrel::ASText text))                  \
  S(PDModel, 0x2a34, AnnotSetContents, void, (kestrel::CosObj annot, kestrel::ASText text))                  \
  S(PDModel, 0x2a38, AnnotGetTitle, void, (kestrel::CosObj annot, kestrel::ASText text))                     \
  S(PDModel, 0x2a3c, AnnotSetTitle, void, (kestrel::CosObj annot, kestrel::ASText text))                     \
  S(PDModel, 0x2a40, AnnotGetFlags, kestrel::ASInt32, (kestrel::CosObj annot))                               \
  S(PDModel, 0x2a44, AnnotSetFlags, void, (kestrel::CosObj annot, kestrel::ASInt32 flags))                   \
  S(PDModel, 0x2a48, AnnotGetSubtype, kestrel::ASAtom, (kestrel::CosObj annot))                              \
  /* The dictionary itself; the null object for a handle that is not a live dictionary */                   \
  S(PDModel, 0x2a4c, AnnotGetCosObj, kestrel::CosObj, (kestrel::CosObj annot))                               \
  S(PDModel, 0x2a50, AnnotIsValid, kestrel::ASBool, (kestrel::CosObj annot))                                 \
  S(PDModel, 0x2a54, AnnotEqual, kestrel::ASBool, (kestrel::CosObj x, kestrel::CosObj y))                    \
  /* Optional content */                                                                                     \
  S(PDModel, 0x2a58, AnnotGetOCMD, kestrel::PDOCMD, (kestrel::CosObj annot))                                 \
  S(PDModel, 0x2a5c, AnnotSetOCMD, void, (kestrel::CosObj annot, kestrel::PDOCMD md))                        \
  S(PDModel, 0x2a60, AnnotRemoveOCMD, void, (kestrel::CosObj annot))                                         \
  S(PDModel, 0x2a64, AnnotIsVisible, kestrel::ASBool, (kestrel::CosObj annot, kestrel::PDOCContext context))
