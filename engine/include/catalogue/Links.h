// Slots of link annotations (PDModel): a link's action, copies of objects
// into another document with their pages mapped, and the copy and paste of
// annotations between pages.
//
// Actions. LinkSetAction stores an action of the annotation's own document
// under /A (kErrCosOtherDocument for another document's: bring it over
// with ObjCopyMappingPages first) and removes /Dest, since a link holding
// both would be ambiguous. LinkRemoveAction removes /A alone.
//
// Mapped copies. ObjCopyMappingPages copies an object into a document as
// ObjCopy does (indirect when asked), except for what would reach another
// document's page tree: a page it names becomes the copy InsertPages made
// of that page in the target, and without one the copy is refused
// (kErrForeignPage), so no page is pulled in and no reference dangles; a
// reference to a page-tree node or a catalog becomes null. A GoTo action of
// the copy, and each of its /Next chain, whose /D is a name or a string
// goes to the destination the source finds for it, mapped the same way;
// a name the source finds nothing for refuses the copy as well
// (kErrForeignPage) rather than lead where the target's names say.
// Within one document it is ObjCopy.
//
// Copy and paste. AnnotCanCopy answers whether the source document allows
// its content to be copied (and the annotation is a dictionary of the
// page's document); AnnotCopy then makes copy data, which names the
// annotation, and which AnnotCopyDataRelease gives back exactly once (a
// second release, or data never made, raises kErrBadParameter).
// AnnotCanPaste answers whether the target page's document allows
// annotations to be edited, the copied annotation still lives, and, for
// another document, every page it reaches has a copy there and every
// destination it names is found in the source (as above).
// AnnotPaste puts a new annotation at the end of the target page's list: a
// copy of the dictionary, its appearance streams and its action chain (/A
// and /Next, each action once; a page, page-tree node or catalog the chain
// names is mapped or shared, never copied), with /P the target page and without
// /Popup, /Parent, /IRT and /StructParent. Within one document other
// objects it refers to (pages, fonts, optional content) are shared; into
// another document everything is copied, pages mapped as above and named
// destinations of /Dest and of the GoTo actions of the chain resolved in
// the source first. With a point, /Rect and /QuadPoints are moved so that
// the rectangle's lower-left corner lies on it; without one (null) the
// copy keeps its place. The paste raises what AnnotCanPaste would refuse
// (kErrNoPermission, kErrCosInvalidObject, kErrForeignPage); a failed
// paste leaves the target as it was.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelNavigationTypes.h"
#include "engine/include/KestrelPageTypes.h"

namespace kestrel {
// What AnnotCopy hands out: one word, never reused.
struct AnnotCopyDataRec;
using PDAnnotCopyData = AnnotCopyDataRec*;
}  // namespace kestrel

#define KESTREL_SLOTS_LINKS(S)                                                                               \
  S(PDModel, 0x2b00, LinkSetAction, void, (kestrel::CosObj annot, kestrel::PDAction action))                 \
  S(PDModel, 0x2b04, LinkRemoveAction, void, (kestrel::CosObj annot))                                       \
  S(PDModel, 0x2b08, ObjCopyMappingPages, kestrel::CosObj,                                                   \
    (kestrel::CosObj obj, kestrel::CosDoc target, kestrel::ASUns8 indirect))                                 \
  S(PDModel, 0x2b0c, AnnotCanCopy, kestrel::ASBool, (kestrel::PDPage page, kestrel::CosObj annot))           \
  S(PDModel, 0x2b10, AnnotCopy, kestrel::PDAnnotCopyData, (kestrel::PDPage page, kestrel::CosObj annot))     \
  S(PDModel, 0x2b14, AnnotCopyDataRelease, void, (kestrel::PDAnnotCopyData data))                           \
  S(PDModel, 0x2b18, AnnotCanPaste, kestrel::ASBool,                                                         \
    (kestrel::PDPage page, const kestrel::FixedPoint* at, kestrel::PDAnnotCopyData data))                    \
  S(PDModel, 0x2b1c, AnnotPaste, kestrel::CosObj,                                                            \
    (kestrel::PDPage page, const kestrel::FixedPoint* at, kestrel::PDAnnotCopyData data))
