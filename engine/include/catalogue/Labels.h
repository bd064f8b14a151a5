// Slots of page labels, of lookups of a document's objects, and of the
// document's name trees.
//
// Page labels live in the catalog's /PageLabels number tree: a range starts
// at each key (a page index) and runs to the page before the next key, the
// last one to the document's last page. A label object (PDPageLabel) is the
// handle of a label dictionary: /S the style ("D", "R", "r", "A", "a";
// absent for a label without number, whose style atom is "None"), /P the
// prefix as a PDF text string, /St the first number (absent for 1).
// Prefixes and label texts cross as bytes of the ANSI code page; a
// character the code page lacks becomes '?'.
//
// PageLabelRange of a page answers the label of its range with the first
// and last page index of that range. A page before the first range (a file
// whose first range does not start at 0) has no label: it answers the null
// label, with the first and last page of the first range, where the labels
// begin. A document without labels answers the null label, with first 0
// and last -1. A page outside the document raises kErrPageNumber.
//
// PageLabelText writes the page's label, NUL-terminated, into the buffer
// of the size given, never past it (a longer label is cut). A page before
// the first range, or of a document without labels, has its decimal page
// number (index + 1). Numbers: decimal; roman numerals of any size ('M'
// repeated for the thousands); letters A to Z, then AA to ZZ, AAA and on.
// PageForLabel answers the first page whose label is exactly the text
// given, or -1. The ranges are read from the tree once and again only
// after a change to the tree (its nodes, their arrays, the labels, or the
// catalog that holds it): a page's range is then found by binary
// search, and a label is looked for only in the ranges whose prefix begins
// it. Ranges a damaged tree lists out of order are taken in page order,
// the first of equal starts.
//
// NewPageLabel raises kErrBadParameter for a style other than the six and
// for a first number below 1; SetPageLabel raises kErrPageNumber for a
// start outside the document. Label dictionaries made here are direct
// objects of the document, which SetPageLabel stores a copy of into the
// tree (made indirect, as the tree's nodes are); RemovePageLabel removes
// the range that starts at a page (nothing when none does), and the
// catalog's /PageLabels when it is left without a key of a page. Keys a
// damaged tree has below 0 go with the range of the first page (the range
// query reports their range as starting there), and a tree whose keys all
// lie outside the document gives way to a new one when SetPageLabel
// writes, so that a list written range by range leaves none of them.
// Label objects the range query answers are held by the tree's nodes: an
// edit through one reaches an update.
//
// DocGetObjByNumber answers the indirect object of a number (the null
// object for a free or deleted one); a number below 1 or not below the
// cross-reference table's size raises kErrCosRange. DocEnumIndirect calls
// proc(object, null, data) for each indirect object in number order, new
// ones included, deleted ones not. The objects are taken before the first
// call, so proc may change the document; a zero answer stops the walk
// (which then answers 0).
//
// Name trees under the catalog's /Names: GetNameTree answers the tree's
// root (the null object when there is none), CreateNameTree answers the
// tree, made empty when there was none (an existing tree is kept with its
// entries), RemoveNameTree removes it, and /Names with it once it is left
// empty.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelTreeTypes.h"

#define KESTREL_SLOTS_LABELS(S)                                                                             \
  S(PDModel, 0x1940, PageLabelRange, kestrel::PDPageLabel,                                                  \
    (kestrel::PDDoc doc, kestrel::ASInt32 page, kestrel::ASInt32 * first, kestrel::ASInt32 * last))        \
  /* The prefix bytes, NUL-terminated; valid until the thread's next call  \
     of this slot */                                                        \
  S(PDModel, 0x1944, PageLabelPrefix, const char*, (kestrel::PDPageLabel label, kestrel::ASInt32 * length)) \
  S(PDModel, 0x1948, PageLabelFirstNumber, kestrel::ASInt32, (kestrel::PDPageLabel label))                 \
  S(PDModel, 0x194c, PageLabelStyle, kestrel::ASAtom, (kestrel::PDPageLabel label))                        \
  S(PDModel, 0x1950, NewPageLabel, kestrel::PDPageLabel,                                                    \
    (kestrel::PDDoc doc, kestrel::ASAtom style, const char* prefix, kestrel::ASInt32 length,               \
     kestrel::ASInt32 first))                                                                              \
  S(PDModel, 0x1954, SetPageLabel, void, (kestrel::PDDoc doc, kestrel::ASInt32 start, kestrel::PDPageLabel label)) \
  S(PDModel, 0x1958, RemovePageLabel, void, (kestrel::PDDoc doc, kestrel::ASInt32 start))                  \
  /* Answers the length written, without the NUL */                         \
  S(PDModel, 0x195c, PageLabelText, kestrel::ASInt32,                                                       \
    (kestrel::PDDoc doc, kestrel::ASInt32 page, char* buffer, kestrel::ASInt32 size))                       \
  S(PDModel, 0x1960, PageForLabel, kestrel::ASInt32, (kestrel::PDDoc doc, const char* label, kestrel::ASInt32 length)) \
  S(PDModel, 0x1964, GetNameTree, void, (kestrel::PDDoc doc, kestrel::ASAtom name, kestrel::CosObj * tree))  \
  S(PDModel, 0x1968, CreateNameTree, void, (kestrel::PDDoc doc, kestrel::ASAtom name, kestrel::CosObj * tree)) \
  S(PDModel, 0x196c, RemoveNameTree, void, (kestrel::PDDoc doc, kestrel::ASAtom name))                     \
  S(Cos, 0x1940, DocGetObjByNumber, kestrel::CosObj, (kestrel::CosDoc doc, kestrel::ASInt32 number))        \
  S(Cos, 0x1944, DocEnumIndirect, kestrel::ASBool, (kestrel::CosDoc doc, kestrel::CosObjEnumProc proc, void* data))
