// Slots of the page list and of pages.
//
// Page numbers count from 0. "after" arguments name the page that the new
// or moved pages follow; kBeforeFirstPage (-1) puts them first. A number
// outside the list raises kErrPageNumber, a count or source range that does
// not fit raises kErrPageRange; either way nothing has changed.
//
// Copies. InsertPages and ReplacePages copy pages with what they use:
// contents, resources, annotations and every object these reach, each
// once, keeping shared references and the hex flags of strings, as ObjCopy
// does. Inherited attributes (resources, media and crop box, rotation) are
// written into the copy. References to pages that are not copied, and to
// the source's page tree or catalog, become null. Within one document the copies share the indirect objects of their
// originals, except annotations, which each copy has of its own. The
// source document does not change. Document-level parts (bookmarks, forms,
// threads, structure) are not copied, whatever the flags.
//
// ReplacePages keeps each target page object (so its handles, and
// references to it, stay good) and its annotations; it takes the source
// page's contents, resources, boxes, rotation, group, user unit and
// thumbnail. With merge, the source page's annotations are added to the
// target's.
//
// Edits through the object layer. A change to the catalog, a node of the
// page tree or a node's /Kids made with the Cos dictionary and array slots
// is seen by the next call of a page-list slot, which reads the tree again
// as it then stands (refusing it, as on the first read, when it is nested
// deeper than the engine's limit).
//
// Permissions. Creating, inserting, deleting, moving and rotating pages
// need the assemble permission of the document; replacing pages and
// setting boxes need the modify permission; the source of an insert or
// replacement must allow copying. A refused request raises
// kErrNoPermission.
//
// Boxes. The media and crop boxes are inherited from the page tree; the
// bleed, trim and art boxes are the page's own. A box is read with its
// corners ordered. A page without a usable media box reports the default
// letter size (612 by 792). The page's bounding box is its visible area:
// the crop box clipped to the media box. Boxes are written ordered, exact
// at 16.16.
//
// Rotation: a multiple of 90, read and written in 0..270; another stored
// value reads as 0, and setting one raises kErrBadRotation.
//
// Page numbers: GetPageNumber answers -1 for a page no longer in its
// document's page list.
//
// The page tree is checked when its pages are first counted or fetched
// (and before a linearized save walks it). A catalog's /Pages with a
// /Parent is mended as readers mend it: the root is the top of its parents
// when that is a node with kids, else the catalog's node, whose /Parent is
// dropped; the document then has kDocWasRepaired and its next save is a
// full one. A tree nested too deeply or without kids raises
// kErrBadPageTree; one with more pages, or more kids that name a page
// again or no dictionary (a missing object), than the engine's limits
// allow (Limits.h) raises kErrPageTreeTooLarge.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelPageTypes.h"

#define KESTREL_SLOTS_PAGES(S)                                                                              \
  S(PDModel, 0xb00, GetNumPages, kestrel::ASInt32, (kestrel::PDDoc doc))                                    \
  /* One reference: ReleasePage gives it back */                                                            \
  S(PDModel, 0xb04, AcquirePage, kestrel::PDPage, (kestrel::PDDoc doc, kestrel::ASInt32 index))             \
  S(PDModel, 0xb08, CreatePage, kestrel::PDPage,                                                            \
    (kestrel::PDDoc doc, kestrel::ASInt32 after, kestrel::FixedRect mediaBox))                              \
  S(PDModel, 0xb0c, ReleasePage, void, (kestrel::PDPage page))                                              \
  /* The four trailing pointers are reserved: null */                                                       \
  S(PDModel, 0xb10, InsertPages, void,                                                                      \
    (kestrel::PDDoc doc, kestrel::ASInt32 after, kestrel::PDDoc source, kestrel::ASInt32 sourceFirst,       \
     kestrel::ASInt32 count, kestrel::ASInt32 flags, void* reserved0, void* reserved1, void* reserved2,     \
     void* reserved3))                                                                                      \
  S(PDModel, 0xb14, ReplacePages, void,                                                                     \
    (kestrel::PDDoc doc, kestrel::ASInt32 first, kestrel::PDDoc source, kestrel::ASInt32 sourceFirst,       \
     kestrel::ASInt32 count, kestrel::ASBool merge, void* reserved0, void* reserved1, void* reserved2,      \
     void* reserved3))                                                                                      \
  /* first to last inclusive */                                                                             \
  S(PDModel, 0xb18, DeletePages, void,                                                                      \
    (kestrel::PDDoc doc, kestrel::ASInt32 first, kestrel::ASInt32 last, void* reserved0, void* reserved1))  \
  S(PDModel, 0xb1c, MovePage, void, (kestrel::PDDoc doc, kestrel::ASInt32 after, kestrel::ASInt32 page))    \
  /* box: the atom of "MediaBox", "CropBox", "BleedBox", "TrimBox" or "ArtBox"; 0 when the page has none */ \
  S(PDModel, 0xb20, GetPageBox, kestrel::ASBool,                                                            \
    (kestrel::PDPage page, kestrel::ASAtom box, kestrel::FixedRect * result))                               \
  S(PDModel, 0xb24, SetPageBox, void, (kestrel::PDPage page, kestrel::ASAtom box, kestrel::FixedRect rect)) \
  S(PDModel, 0xb28, GetPageBBox, void, (kestrel::PDPage page, kestrel::FixedRect * result))                 \
  S(PDModel, 0xb2c, GetPageRotate, kestrel::ASInt16, (kestrel::PDPage page))                                \
  S(PDModel, 0xb30, SetPageRotate, void, (kestrel::PDPage page, kestrel::ASInt32 rotation))                 \
  S(PDModel, 0xb34, GetPageNumber, kestrel::ASInt32, (kestrel::PDPage page))                                \
  /* The page dictionary */                                                                                 \
  S(PDModel, 0xb38, GetPageCosObj, kestrel::CosObj, (kestrel::PDPage page))                                 \
  S(PDModel, 0xb3c, GetPageDoc, kestrel::PDDoc, (kestrel::PDPage page))
