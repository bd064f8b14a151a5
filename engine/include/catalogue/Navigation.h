// Slots of destinations, actions and file specifications.
//
// Destinations. A view destination is an array [page /Fit ...] whose
// element 0 is a page dictionary of its document. Create and SetAttr lay
// the array out for the fit type: XYZ [left top zoom], FitH and FitBH [top],
// FitV and FitBV [left], FitR [left bottom right top], Fit and FitB nothing
// more; an array longer than its fit type is cut to its length. Any other
// fit name raises kErrBadFitName (46) before anything is made or changed.
// kFixedNull is an absent value, written as a PDF null; numbers are
// written as given (an integer when whole). Under a page rotation of 90,
// 180 or 270 the edge or corner of the rectangle that is the top left as the
// page is shown is written, where an absent side gives way to the other:
//   rotation  left edge          top edge           top-left corner
//   0         min(left,right)    max(top,bottom)    min(l,r), max(t,b)
//   90        min(bottom,top)    min(left,right)    min(l,r), min(t,b)
//   180       max(left,right)    min(top,bottom)    max(l,r), min(t,b)
//   270       max(bottom,top)    max(left,right)    max(l,r), max(t,b)
// FitR takes an absent side from the page's crop box. GetAttr reads each
// value back onto the side it was taken from at the page's rotation, the
// other sides kFixedNull; a page that is not one of the document's reads
// as page -1.
//
// IsValid: the array is live and its element 0 is a page of its document
// (a hash lookup). Resolve finds a stored destination: an array as it is,
// a name in the catalog's /Dests (then in the /Names /Dests tree), a string
// in the /Names /Dests tree (then in /Dests), a dictionary's /D; a value
// found that is a dictionary gives its /D. Nothing found gives the null
// object.
//
// Actions: dictionaries with /S. ActionIsValid walks the /Next chain (a
// dictionary or an array of them), visiting each action once, so a chain
// that loops ends. ActionSetGoToDest stores a direct copy of a destination
// under /D; a destination of another document has its page replaced by the
// copy InsertPages made of it here, and is refused (kErrForeignPage) when
// there is none, so no page is pulled in and no reference dangles.
//
// File specifications: FileSpecFromPath writes /Type /Filespec, /F in the
// device-independent form (C:/a gives /C/a, //server/share/a gives
// /server/share/a, a relative path when base is given, without a leading
// slash) and /UF, both text strings. FileSpecGetFileName gives /UF, else
// /F, else the string itself.
//
// Bookmarks: the items of the catalog's /Outlines. The engine reads the
// tree once into an index, following /First and /Next and taking each item
// once: a link to an item already taken (a /Next that loops, a /First that
// leads back up) is cut in the index and recorded among the document's
// errors (kErrOutlineLoop), so no walk, search, count or edit can loop. The
// index is read again after any change to the document that its own slots
// did not make. Reading writes nothing: a document without an outline has
// an empty root, which the catalog gets as /Outlines with its first item.
// Every edit keeps /First, /Last, /Next, /Prev, /Parent and /Count of the
// items it touches as PDF defines them (an open item counts its visible
// descendants, a closed one the negative of the ones it would show, the
// root every visible item; no /Count without descendants), changing only
// the items on the way to the root.
//
// A missing relative is the null object. Count is as it would be written;
// Indent is the number of ancestors (1 for an item of the root). Titles are
// text strings; the search compares them exactly, depth first in tree
// order, below the item: depth 1 its children, n levels, -1 all. /C is RGB:
// a gray color is written as RGB, any other space raises
// kErrBookmarkColor. GetAction gives /A, or for an item with a /Dest and no
// /A, for reading, a GoTo action that holds that destination; SetAction stores
// /A and removes /Dest, an action of another document copied (a page it
// names mapped as ActionSetGoToDest maps it); RemoveAction removes both.
//
// Adding an item puts it last among the children (AddChild) or beside an
// item; an item in the tree is taken out first. Adding an item to itself
// or below itself raises kErrBookmarkCycle, one of another document
// kErrBookmarkOtherDocument, the root kErrBookmarkRoot, and a sibling of
// the root or of an item out of the tree kErrBookmarkNoParent; each
// before anything changes. AddSubtree adds, as
// the last child, a copy of the source and everything under it (of this
// or another document, actions copied as by SetAction), the copy of the
// source titled with the text. Unlink takes an item and its subtree out
// of the tree, to be added again; Destroy takes it out and destroys it and
// its subtree, so their handles end. The root is never unlinked; Destroy
// of the root destroys its items.
//
// The document's errors: each problem the engine recorded while reading
// it, oldest first; GetRecordedError fills the code and the message (cut
// to fit size, NUL-ended) and answers 0 beyond the last.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelNavigationTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_NAVIGATION(S)                                                                         \
  S(PDModel, 0x1a00, ViewDestCreate, kestrel::PDViewDest,                                                    \
    (kestrel::PDDoc doc, kestrel::PDPage page, kestrel::ASAtom fit, kestrel::FixedRect rect,                 \
     kestrel::ASFixed zoom, kestrel::ASInt32 reserved))                                                      \
  S(PDModel, 0x1a04, ViewDestGetAttr, void,                                                                 \
    (kestrel::PDViewDest dest, kestrel::ASInt32 * page, kestrel::ASAtom * fit, kestrel::FixedRect * rect,    \
     kestrel::ASFixed * zoom))                                                                               \
  S(PDModel, 0x1a08, ViewDestSetAttr, void,                                                                 \
    (kestrel::PDViewDest dest, kestrel::PDPage page, kestrel::ASAtom fit, kestrel::FixedRect rect,           \
     kestrel::ASFixed zoom))                                                                                 \
  S(PDModel, 0x1a0c, ViewDestGetCosObj, kestrel::CosObj, (kestrel::PDViewDest dest))                         \
  S(PDModel, 0x1a10, ViewDestFromCosObj, kestrel::PDViewDest, (kestrel::CosObj obj))                         \
  S(PDModel, 0x1a14, ViewDestIsValid, kestrel::ASBool, (kestrel::PDViewDest dest))                           \
  S(PDModel, 0x1a18, ViewDestResolve, kestrel::PDViewDest, (kestrel::PDDoc doc, kestrel::CosObj stored))     \
  S(PDModel, 0x1a40, ActionNew, kestrel::PDAction, (kestrel::PDDoc doc, kestrel::ASAtom subtype))            \
  S(PDModel, 0x1a44, ActionGetCosObj, kestrel::CosObj, (kestrel::PDAction action))                           \
  S(PDModel, 0x1a48, ActionFromCosObj, kestrel::PDAction, (kestrel::CosObj obj))                             \
  S(PDModel, 0x1a4c, ActionGetSubtype, kestrel::ASAtom, (kestrel::PDAction action))                          \
  S(PDModel, 0x1a50, ActionIsValid, kestrel::ASBool, (kestrel::PDAction action))                             \
  S(PDModel, 0x1a54, ActionEqual, kestrel::ASBool, (kestrel::PDAction x, kestrel::PDAction y))               \
  S(PDModel, 0x1a58, ActionNewGoTo, kestrel::PDAction,                                                       \
    (kestrel::PDDoc doc, kestrel::PDViewDest dest, kestrel::PDDoc destDoc))                                  \
  S(PDModel, 0x1a5c, ActionNewFromFileSpec, kestrel::PDAction,                                               \
    (kestrel::PDDoc doc, kestrel::ASAtom subtype, kestrel::PDFileSpec fileSpec))                             \
  /* The stored /D, as it stands */                                                                         \
  S(PDModel, 0x1a60, ActionGetDest, kestrel::CosObj, (kestrel::PDAction action))                             \
  S(PDModel, 0x1a64, ActionGetFileSpec, kestrel::PDFileSpec, (kestrel::PDAction action))                     \
  S(PDModel, 0x1a68, ActionSetGoToDest, void, (kestrel::PDAction action, kestrel::PDViewDest dest))          \
  S(PDModel, 0x1a80, FileSpecFromPath, kestrel::PDFileSpec,                                                  \
    (kestrel::PDDoc doc, kestrel::ASFileSys fs, kestrel::ASPathName path, kestrel::ASFileSys baseFs,         \
     kestrel::ASPathName base))                                                                              \
  S(PDModel, 0x1a84, FileSpecGetFileName, void, (kestrel::PDFileSpec fileSpec, kestrel::ASText name))        \
  S(PDModel, 0x1a88, FileSpecGetCosObj, kestrel::CosObj, (kestrel::PDFileSpec fileSpec))                     \
  S(PDModel, 0x1a8c, FileSpecFromCosObj, kestrel::PDFileSpec, (kestrel::CosObj obj))                         \
  S(PDModel, 0x1a90, FileSpecIsValid, kestrel::ASBool, (kestrel::PDFileSpec fileSpec))                       \
  /* A real from a 16.16 value; the 16.16 value of a number, saturated one */                               \
  /* above kFixedNull, and kFixedNull for anything that is not a number */                                  \
  S(PDModel, 0x1b00, BookmarkGetRoot, kestrel::PDBookmark, (kestrel::PDDoc doc))                               \
  S(PDModel, 0x1b04, BookmarkIsValid, kestrel::ASBool, (kestrel::PDBookmark bm))                                \
  S(PDModel, 0x1b08, BookmarkGetCosObj, kestrel::CosObj, (kestrel::PDBookmark bm))                              \
  S(PDModel, 0x1b0c, BookmarkFromCosObj, kestrel::PDBookmark, (kestrel::CosObj obj))                            \
  S(PDModel, 0x1b10, BookmarkEqual, kestrel::ASBool, (kestrel::PDBookmark x, kestrel::PDBookmark y))                            \
  S(PDModel, 0x1b14, BookmarkGetParent, kestrel::PDBookmark, (kestrel::PDBookmark bm))                                          \
  S(PDModel, 0x1b18, BookmarkGetFirstChild, kestrel::PDBookmark, (kestrel::PDBookmark bm))                                      \
  S(PDModel, 0x1b1c, BookmarkGetLastChild, kestrel::PDBookmark, (kestrel::PDBookmark bm))                                       \
  S(PDModel, 0x1b20, BookmarkGetNext, kestrel::PDBookmark, (kestrel::PDBookmark bm))                                            \
  S(PDModel, 0x1b24, BookmarkGetPrev, kestrel::PDBookmark, (kestrel::PDBookmark bm))                                            \
  S(PDModel, 0x1b28, BookmarkHasChildren, kestrel::ASBool, (kestrel::PDBookmark bm))                            \
  S(PDModel, 0x1b2c, BookmarkGetTitle, void, (kestrel::PDBookmark bm, kestrel::ASText title))                   \
  S(PDModel, 0x1b30, BookmarkSetTitle, void, (kestrel::PDBookmark bm, kestrel::ASText title))                   \
  S(PDModel, 0x1b34, BookmarkGetColor, kestrel::ASBool, (kestrel::PDBookmark bm, kestrel::PDColorValueRec * color)) \
  S(PDModel, 0x1b38, BookmarkSetColor, void, (kestrel::PDBookmark bm, const kestrel::PDColorValueRec* color))   \
  S(PDModel, 0x1b3c, BookmarkGetFlags, kestrel::ASInt32, (kestrel::PDBookmark bm))                              \
  S(PDModel, 0x1b40, BookmarkSetFlags, void, (kestrel::PDBookmark bm, kestrel::ASInt32 flags))                  \
  S(PDModel, 0x1b44, BookmarkIsOpen, kestrel::ASBool, (kestrel::PDBookmark bm))                                 \
  S(PDModel, 0x1b48, BookmarkSetOpen, void, (kestrel::PDBookmark bm, kestrel::ASUns8 open))                     \
  S(PDModel, 0x1b4c, BookmarkGetCount, kestrel::ASInt32, (kestrel::PDBookmark bm))                              \
  S(PDModel, 0x1b50, BookmarkGetIndent, kestrel::ASInt32, (kestrel::PDBookmark bm))                             \
  S(PDModel, 0x1b54, BookmarkGetAction, kestrel::PDAction, (kestrel::PDBookmark bm))                            \
  S(PDModel, 0x1b58, BookmarkSetAction, void, (kestrel::PDBookmark bm, kestrel::PDAction action))               \
  S(PDModel, 0x1b5c, BookmarkRemoveAction, void, (kestrel::PDBookmark bm))                                      \
  S(PDModel, 0x1b60, BookmarkGetByTitle, kestrel::PDBookmark, (kestrel::PDBookmark bm, kestrel::ASText title, kestrel::ASInt32 depth)) \
  S(PDModel, 0x1b64, BookmarkAddNewChild, kestrel::PDBookmark, (kestrel::PDBookmark bm, kestrel::ASText title))                 \
  S(PDModel, 0x1b68, BookmarkAddNewSibling, kestrel::PDBookmark, (kestrel::PDBookmark bm, kestrel::ASText title))               \
  S(PDModel, 0x1b6c, BookmarkAddChild, void, (kestrel::PDBookmark parent, kestrel::PDBookmark child))                           \
  S(PDModel, 0x1b70, BookmarkAddNextSibling, void, (kestrel::PDBookmark bm, kestrel::PDBookmark sibling))                       \
  S(PDModel, 0x1b74, BookmarkAddPrevSibling, void, (kestrel::PDBookmark bm, kestrel::PDBookmark sibling))                       \
  S(PDModel, 0x1b78, BookmarkAddSubtree, void, (kestrel::PDBookmark bm, kestrel::PDBookmark source, kestrel::ASText title))     \
  S(PDModel, 0x1b7c, BookmarkUnlink, void, (kestrel::PDBookmark bm))                                            \
  S(PDModel, 0x1b80, BookmarkDestroy, void, (kestrel::PDBookmark bm))                                           \
  S(PDModel, 0x1bf0, DocGetRecordedErrorCount, kestrel::ASInt32, (kestrel::PDDoc doc))          \
  S(PDModel, 0x1bf4, DocGetRecordedError, kestrel::ASBool,                                        \
    (kestrel::PDDoc doc, kestrel::ASInt32 index, kestrel::ASErrorCode * code, char* text, kestrel::ASInt32 size)) \
  S(Cos, 0x1a00, NewFixed, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASUns8 indirect, kestrel::ASFixed value)) \
  S(Cos, 0x1a04, FixedValue, kestrel::ASFixed, (kestrel::CosObj obj))
