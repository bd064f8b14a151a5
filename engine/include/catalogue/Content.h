// Slots of page content: a page's content, contents (lists of elements)
// and their elements.
//
// A page has one live content at a time: AcquirePageContent gives it with
// one more reference (made on first acquire, read from the page's
// /Contents, a stream or an array of streams, and its resources, inherited
// ones too, when first asked for its elements); ReleasePageContent gives
// one back, and the last ends it. Edits act on the content at once and
// reach the page only by UpdatePageContent, which writes the page one new
// Flate stream and, when the content needs resources the page lacks (or
// its default color spaces changed), a /Resources dictionary of its own;
// streams and resource dictionaries the page had, which other pages may
// share, are never changed. A page never updated keeps its bytes.
// Reading needs the document open; updating needs its modify permission
// (kErrNoPermission otherwise).
//
// Damaged content is read as readers read it, each repair recorded in the
// document's record of errors (DocGetRecordedError: kErrContentRepaired,
// at most 1,000 of them a document): an extra Q, ET or EMC is
// ignored, what is open at the end is closed, an operator with bad
// operands is dropped, and a stream that cannot be decoded, or ends inside
// an inline image, keeps what came before. Nesting beyond the engine's
// limit raises kErrContentTooDeep.
//
// Elements (ElementKind) carry the state they are drawn with: matrix, clip
// and graphic state; q and Q are resolved. Elements a content hands out
// (ContentGetElement) are the content's: the caller acquires one to keep
// it. A content holds one reference on each element it has handed out or
// taken in. Positions of ContentAddElement: kInsertBeforeFirst, 0 to the
// count (before the element at that index), kInsertAfterLast; any other
// raises kErrCosRange, as do indexes of ContentGetElement and
// ContentRemoveElement outside the list. An element that holds (through
// containers and groups) the content it would join raises
// kErrContentHoldsItself.
//
// Boxes are in page space; an element that draws nothing known (text, for
// now, whose glyphs the engine does not measure yet) leaves the box as it
// was given. Matrices: the element's CTM (a text's at BT); setting one
// moves what it draws and its own state, not its clip.
//
// ElementCopy: a new element with one reference, no content's; flags as
// ElementCopyFlag (other bits are ignored).
//
// Default color spaces: the content's /ColorSpace resources "DefaultRGB",
// "DefaultCMYK" and "DefaultGray" (other atoms raise kErrBadParameter);
// the getter gives a new content color space or null, the setter takes
// one (of any document: it is copied) or null to remove the entry.
//
// ContentAddPage places a page of any document as a form XObject made
// from it, inserted at index (as ContentAddElement), drawn through
// matrix (null: identity). Its /BBox is rect when given, else the page's
// crop box. names and flags are reserved: the engine reads neither.
//
// Paths: PathCreate makes an empty path (painted by nothing, the default
// state) with one reference for the caller. PathGetData copies the path's
// data (PathCode words, values in 16.16) into buffer, at most byteLength
// bytes, and answers the data's length in bytes (null buffer and 0: the
// length only). Reading never changes the path: re stays a rectangle, v
// and y stay themselves, and s, b and b* read as a close path (code 6) and
// their paint; the path keeps the precision it was read with.
// PathAddSegment appends one segment (code and the values it needs, the
// others ignored); PathSetData replaces the whole geometry, checked first
// (kErrBadPathData for an unknown code, data ending inside a segment, or a
// length that is no whole number of words); the path is then written as
// m, l, c, v, y, re and h. The paint word (PaintBits): 1 strokes, 2 fills,
// 3 does both, 0 neither, kPaintEvenOdd fills by the even-odd rule; a word
// set is given back unchanged, bits of no meaning included.
//
// Clips (ClipSet in the engine): an ordered list of paths and texts that
// clip; ElementGetClip gives the element's clip (null when it has none) as
// a clip object of the element's (the caller acquires it to keep it; the
// element lets it go once it changes), and ElementSetClip gives the
// element a clip as the clip is then (null removes it); the elements given
// one unchanged clip share it. The clip's
// elements are its own: ClipGetElement hands them out as ContentGetElement
// does. ClipAddElement inserts after the element at afterIndex
// (kInsertBeforeFirst: first; kInsertAfterLast: last; others outside the
// list raise kErrCosRange); only paths (with the rule of their paint word)
// and texts clip, others raise kErrNotContent. ClipRemoveElements removes
// count elements from index (a range outside the list: kErrCosRange).
// ClipCopy gives a new clip with copies of the elements. Written as W or W*
// and n (a text in clip mode) inside q ... Q around what they clip.
//
// Forms (form XObjects, kElementForm): ContentToCosObj writes a content
// as a new form XObject stream of doc (kind 2 only; the 88-byte attribute
// record gives its /BBox at byte 40, a fixed rectangle left, top, right,
// bottom, of which an inverted one writes [0 0 0 0], and its /Matrix at
// byte 56; the filter list a count, 0 or 1, then entries of two CosObj, a
// filter atom, FlateDecode only, and a 16-bit word) with its /Resources,
// both given back. FormCreateFromCosObj makes a form element over such a
// stream (resources: the null object for the stream's own), drawn through
// matrix (null: identity), with one reference for the caller; FormCopy
// gives one over a copy of the stream (the resources shared). The form's
// content is parsed from the stream on first FormGetContent, which gives
// it with one reference for the caller; FormSetContent makes a content
// the form's (one that holds the form raises kErrContentHoldsItself) and
// FormUpdateStream (QMExtras) writes the form's content back into its
// stream, /Resources and /BBox: edits of the content reach the stream only
// then. FormGetCosObj gives the stream.
//
// Membership dictionaries of forms and containers: a form's is its
// stream's /OC; a container's is its properties when its tag is OC, else
// written as an /OC sequence around the container's own (a /OC sequence
// that holds only one sequence of another tag reads back as that one
// container with the membership). ElementGetOCMD gives a new handle (null
// when there is none); an /OC naming a group reads as a dictionary of that
// group alone (AnyOn). ElementSetOCMD names one of the element's document
// (a new container takes the dictionary's; kErrOCOtherDocument otherwise);
// ElementRemoveOCMD takes it out. Other elements raise kErrNotContent.
//
// ElementIsVisible: whether the context shows the element: its own /OC
// (a form's or a container's) and, given a content (null: none), the /OC
// of every container around it there. ElementMakeVisible changes states so
// that all of them show, or answers 0 and leaves every state as it was.
//
// Containers (marked content, kElementContainer): ContainerCreate makes
// an empty one with one reference for the caller, tagged with the atom
// given, and with properties when given (a dictionary; written in the
// stream when inlineProperties, else as a /Properties resource).
// ContainerGetTag and ContainerSetTag read and set the tag. A container
// without a tag (ASAtomNull or "", read back as ASAtomNull) is no
// sequence of its own: its elements are written in its place, inside the
// /OC sequence of its membership when it has one. Setting the tag OC makes
// a membership the sequence's properties; setting another tag on an OC
// sequence keeps an OCG or OCMD property list as its membership.
// ElementGetContent and ElementSetContent read and replace the content of
// a container or group: the content given becomes the element's own (one
// reference; one that holds the element raises kErrContentHoldsItself).
//
// ElementColorConvert (OrbiColorHFT) gives a copy of an element (one
// reference for the caller, no content's) whose colors are in the device
// family of the profile's space (gray, RGB or CMYK, else kErrBadParameter),
// converted with the intent as ColorSpaceConvert takes it: the colors the
// content sets (inherited ones where they are set), in the element's state,
// the color operators inside a text, and through containers, groups and
// forms (a form's copy gets a stream of its own, written with its converted
// content), and the samples of images: decoded, converted (8-bit device
// and ICC-based samples straight through LittleCMS, others through their
// space as ColorSpaceConvert converts colors) and written as a new image
// XObject of 8 bits in the image's document (inline images as new inline
// data, ASCIIHex over Flate), Flate-encoded, or DCT-encoded at the quality
// of a DCT image's quantisation table (an Indexed image keeps its samples
// and gets its table converted). Image masks, images in the destination's
// family already and images with a color-key /Mask stay. Shadings painted
// by sh get a new shading whose functions are one sampled function of the
// destination's space (mesh shadings without a function stay); patterns
// and colors that make no mark stay too. flag is reserved.
//
// PostScript XObjects (kElementPostScript): PostScriptCreateFromCosObj
// makes an element over an indirect /Subtype /PS stream with one
// reference for the caller (kErrBadParameter for another object);
// PostScriptGetCosObj gives the stream.
//
// ContentFlattenOptionalContent removes what the context hides: marked
// content whose /OC properties it hides, and XObjects whose /OC it hides,
// through every container; answers whether it removed anything.
//
// Graphic-state records (GraphicStateRecord, KestrelContentTypes.h; size
// is sizeof the record, else kErrBadParameter):
//   DefaultGState fills PDF's initial state: DeviceGray 0 for both colors,
//   width 1, miter limit 10, flatness 1, caps and joins 0, no dash, the
//   null intent atom, no extended state, and the flag word 0. Its two
//   color spaces come with one reference each for the caller.
//   ElementGetGState answers 0 for elements drawn without a graphic state
//   of their own (containers, groups, marked points, kept operators), else
//   fills the record with the state the element is drawn with, flags as
//   its stream set them. The objects of that record are the element's,
//   lent: a caller that keeps one acquires it. The extended state is the
//   last one applied (null when none). A color space a stream names but
//   does not define reads as DeviceGray.
//   ElementSetGState takes the fields whose flag bits are on, and the
//   extended state when the record names one (its entries then apply, as
//   a gs would, before the other fields). A field that reads back as the
//   element has it (at fixed-point precision) keeps the element's own
//   value: a record read and set back changes nothing, a dash longer than
//   the record holds included. A dash count outside 0 to 11, or an object
//   that is not of its kind, raises kErrBadParameter before anything
//   changes.
//
// Extended graphic states (PDEExtGState) are content objects over an
// ExtGState dictionary: ExtGStateCreate makes a new /Type /ExtGState
// dictionary (indirect) in the Cos document given, with one reference for
// the caller. The getters read the dictionary's entries with PDF's
// defaults: AIS, SA, OP false, op as OP, OPM 0, CA and ca 1, BM Normal (of
// an array, its first name the engine knows), TK true; flags answer 0 or
// 1. The setters write the entries. A state from another document joins
// a content's resources (copied) when the content is written.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelContentTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFontTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_CONTENT(S)                                                                               \
  S(PagePDEContent, 0x2500, AcquirePageContent, kestrel::PDEContent, (kestrel::PDPage page, kestrel::ASInt32 flags)) \
  S(PagePDEContent, 0x2504, ReleasePageContent, void, (kestrel::PDPage page))                                  \
  S(PagePDEContent, 0x2508, UpdatePageContent, void, (kestrel::PDPage page, kestrel::ASInt32 flags))           \
  S(PDFEditRead, 0x2500, ElementGetType, kestrel::ASInt32, (kestrel::PDEObject object))                        \
  S(PDFEditRead, 0x2504, ContentGetNumElements, kestrel::ASInt32, (kestrel::PDEContent content))               \
  S(PDFEditRead, 0x2508, ContentGetElement, kestrel::PDEElement,                                               \
    (kestrel::PDEContent content, kestrel::ASInt32 index))                                                     \
  S(PDFEditRead, 0x250c, ElementGetBBox, void, (kestrel::PDEElement element, kestrel::FixedRect * box))        \
  S(PDFEditRead, 0x2510, ElementGetMatrix, void, (kestrel::PDEElement element, kestrel::FixedMatrix * matrix)) \
  S(PDFEditRead, 0x2514, ContentGetDefaultColorSpace, kestrel::PDEColorSpace,                                  \
    (kestrel::PDEContent content, kestrel::ASAtom name))                                                       \
  S(PDFEditWrite, 0x2500, ContentCreate, kestrel::PDEContent, ())                                              \
  S(PDFEditWrite, 0x2504, ContentAddElement, void,                                                             \
    (kestrel::PDEContent content, kestrel::ASInt32 index, kestrel::PDEElement element))                        \
  S(PDFEditWrite, 0x2508, ContentRemoveElement, void, (kestrel::PDEContent content, kestrel::ASInt32 index))   \
  S(PDFEditWrite, 0x250c, ElementSetMatrix, void, (kestrel::PDEElement element, kestrel::FixedMatrix matrix))  \
  S(PDFEditWrite, 0x2510, ElementCopy, kestrel::PDEElement, (kestrel::PDEElement element, kestrel::ASUns32 flags)) \
  S(PDFEditWrite, 0x2514, ContentSetDefaultColorSpace, void,                                                   \
    (kestrel::PDEContent content, kestrel::ASAtom name, kestrel::PDEColorSpace space))                         \
  S(PDFEditWrite, 0x2518, ContentAddPage, void,                                                                \
    (kestrel::PDEContent content, kestrel::ASInt32 index, kestrel::CosDoc doc, kestrel::PDPage page,            \
     const kestrel::FixedMatrix* matrix, const kestrel::ASAtom* names, kestrel::ASInt32 flags,                  \
     const kestrel::FixedRect* rect))                                                                          \
  S(PDFEditWrite, 0x251c, ContentFlattenOptionalContent, kestrel::ASBool,                                      \
    (kestrel::PDEContent content, kestrel::PDOCContext context))                                               \
  /* A group (written as q ... Q) holding a copy of content's list, or an empty one for null */                \
  S(PDFEditWrite, 0x2520, GroupCreate, kestrel::PDEElement, (kestrel::PDEContent content))                     \
  /* The content of a container or group, the element's: the caller acquires it to keep it */                  \
  S(PDFEditRead, 0x2518, ElementGetContent, kestrel::PDEContent, (kestrel::PDEElement element))          \
  S(PDFEditRead, 0x2540, DefaultGState, void, (kestrel::GraphicStateRecord * record, kestrel::ASInt32 size))  \
  S(PDFEditRead, 0x2544, ElementGetGState, kestrel::ASBool,                                                  \
    (kestrel::PDEElement element, kestrel::GraphicStateRecord * record, kestrel::ASInt32 size))               \
  S(PDFEditWrite, 0x2540, ElementSetGState, void,                                                            \
    (kestrel::PDEElement element, const kestrel::GraphicStateRecord* record, kestrel::ASInt32 size))          \
  S(PDFEditWrite, 0x2544, ExtGStateCreate, kestrel::PDEExtGState, (kestrel::CosDoc doc))                      \
  S(PDFEditRead, 0x2548, ExtGStateGetCosObj, void, (kestrel::PDEExtGState state, kestrel::CosObj * result))   \
  S(PDFEditRead, 0x254c, ExtGStateGetAIS, kestrel::ASBool, (kestrel::PDEExtGState state))                     \
  S(PDFEditRead, 0x2550, ExtGStateGetSA, kestrel::ASBool, (kestrel::PDEExtGState state))                      \
  S(PDFEditRead, 0x2554, ExtGStateGetOPStroke, kestrel::ASBool, (kestrel::PDEExtGState state))                \
  S(PDFEditRead, 0x2558, ExtGStateGetOPFill, kestrel::ASBool, (kestrel::PDEExtGState state))                  \
  S(PDFEditRead, 0x255c, ExtGStateGetOPM, kestrel::ASInt32, (kestrel::PDEExtGState state))                    \
  S(PDFEditRead, 0x2560, ExtGStateGetOpacityStroke, kestrel::ASFixed, (kestrel::PDEExtGState state))          \
  S(PDFEditRead, 0x2564, ExtGStateGetOpacityFill, kestrel::ASFixed, (kestrel::PDEExtGState state))            \
  S(PDFEditRead, 0x2568, ExtGStateGetBlendMode, kestrel::ASAtom, (kestrel::PDEExtGState state))               \
  S(PDFEditRead, 0x256c, ExtGStateGetTK, kestrel::ASBool, (kestrel::PDEExtGState state))                      \
  S(PDFEditWrite, 0x2548, ExtGStateSetAIS, void, (kestrel::PDEExtGState state, kestrel::ASUns8 value))        \
  S(PDFEditWrite, 0x254c, ExtGStateSetSA, void, (kestrel::PDEExtGState state, kestrel::ASUns8 value))         \
  S(PDFEditWrite, 0x2550, ExtGStateSetOPStroke, void, (kestrel::PDEExtGState state, kestrel::ASUns8 value))   \
  S(PDFEditWrite, 0x2554, ExtGStateSetOPFill, void, (kestrel::PDEExtGState state, kestrel::ASUns8 value))     \
  S(PDFEditWrite, 0x2558, ExtGStateSetOPM, void, (kestrel::PDEExtGState state, kestrel::ASInt32 value))       \
  S(PDFEditWrite, 0x255c, ExtGStateSetOpacityStroke, void, (kestrel::PDEExtGState state, kestrel::ASFixed value)) \
  S(PDFEditWrite, 0x2560, ExtGStateSetOpacityFill, void, (kestrel::PDEExtGState state, kestrel::ASFixed value))   \
  S(PDFEditWrite, 0x2564, ExtGStateSetBlendMode, void, (kestrel::PDEExtGState state, kestrel::ASAtom value))  \
  S(PDFEditWrite, 0x2568, ExtGStateSetTK, void, (kestrel::PDEExtGState state, kestrel::ASUns8 value)) \
  KESTREL_SLOTS_PATHS(S)                                                                                      \
  KESTREL_SLOTS_FORMS(S)                                                                                      \
  KESTREL_SLOTS_TEXT_RUNS(S)

#define KESTREL_SLOTS_PATHS(S)                                                                                 \
  S(PDFEditRead, 0x2580, PathGetData, kestrel::ASInt32,                                                        \
    (kestrel::PDEElement path, kestrel::ASInt32 * buffer, kestrel::ASInt32 byteLength))                        \
  S(PDFEditRead, 0x2584, PathGetPaintOp, kestrel::ASUns32, (kestrel::PDEElement path))                         \
  S(PDFEditRead, 0x2588, ElementGetClip, kestrel::PDEClip, (kestrel::PDEElement element))                      \
  S(PDFEditRead, 0x258c, ClipGetNumElements, kestrel::ASInt32, (kestrel::PDEClip clip))                        \
  S(PDFEditRead, 0x2590, ClipGetElement, kestrel::PDEElement, (kestrel::PDEClip clip, kestrel::ASInt32 index)) \
  S(PDFEditWrite, 0x2580, PathCreate, kestrel::PDEElement, ())                                                 \
  S(PDFEditWrite, 0x2584, PathAddSegment, void,                                                                \
    (kestrel::PDEElement path, kestrel::ASInt32 code, kestrel::ASFixed v1, kestrel::ASFixed v2,                 \
     kestrel::ASFixed v3, kestrel::ASFixed v4, kestrel::ASFixed v5, kestrel::ASFixed v6))                       \
  S(PDFEditWrite, 0x2588, PathSetData, void,                                                                   \
    (kestrel::PDEElement path, const kestrel::ASInt32* data, kestrel::ASInt32 byteLength))                     \
  S(PDFEditWrite, 0x258c, PathSetPaintOp, void, (kestrel::PDEElement path, kestrel::ASUns32 word))             \
  S(PDFEditWrite, 0x2590, ElementSetClip, void, (kestrel::PDEElement element, kestrel::PDEClip clip))          \
  S(PDFEditWrite, 0x2594, ClipCreate, kestrel::PDEClip, ())                                                    \
  S(PDFEditWrite, 0x2598, ClipAddElement, void,                                                                \
    (kestrel::PDEClip clip, kestrel::ASInt32 afterIndex, kestrel::PDEElement element))                         \
  S(PDFEditWrite, 0x259c, ClipRemoveElements, void,                                                            \
    (kestrel::PDEClip clip, kestrel::ASInt32 index, kestrel::ASInt32 count))                                   \
  S(PDFEditWrite, 0x25a0, ClipCopy, kestrel::PDEClip, (kestrel::PDEClip clip))

#define KESTREL_SLOTS_FORMS(S)                                                                                 \
  S(PDFEditWrite, 0x25c0, ContentToCosObj, void,                                                               \
    (kestrel::PDEContent content, kestrel::ASInt32 kind, const void* attributes, kestrel::ASInt32 size,         \
     kestrel::CosDoc doc, const void* filters, kestrel::CosObj* stream, kestrel::CosObj* resources))           \
  S(PDFEditWrite, 0x25c4, FormCreateFromCosObj, kestrel::PDEElement,                                           \
    (const kestrel::CosObj* stream, const kestrel::CosObj* resources, const kestrel::FixedMatrix* matrix))     \
  S(PDFEditWrite, 0x25c8, FormCopy, kestrel::PDEElement, (kestrel::PDEElement form))                           \
  S(PDFEditWrite, 0x25cc, FormGetContent, kestrel::PDEContent, (kestrel::PDEElement form))                     \
  S(PDFEditWrite, 0x25d0, FormSetContent, void, (kestrel::PDEElement form, kestrel::PDEContent content))       \
  S(PDFEditRead, 0x25c0, FormGetCosObj, void, (kestrel::PDEElement form, kestrel::CosObj * stream))            \
  S(QMExtras, 0x25c0, FormUpdateStream, void, (kestrel::PDEElement form))                                    \
  S(PDFEditRead, 0x25c4, ElementGetOCMD, kestrel::PDOCMD, (kestrel::PDEElement element))                     \
  S(PDFEditWrite, 0x25d4, ElementSetOCMD, void, (kestrel::PDEElement element, kestrel::PDOCMD md))            \
  S(PDFEditWrite, 0x25d8, ElementRemoveOCMD, void, (kestrel::PDEElement element))                             \
  S(PDFEditRead, 0x25c8, ElementIsVisible, kestrel::ASBool,                                                   \
    (kestrel::PDEElement element, kestrel::PDEContent content, kestrel::PDOCContext context))                 \
  S(PDFEditRead, 0x25cc, ElementMakeVisible, kestrel::ASBool,                                                 \
    (kestrel::PDEElement element, kestrel::PDEContent content, kestrel::PDOCContext context))                 \
  S(PDFEditWrite, 0x25dc, ContainerCreate, kestrel::PDEElement,                                               \
    (kestrel::ASAtom tag, const kestrel::CosObj* properties, kestrel::ASBool inlineProperties))               \
  S(PDFEditWrite, 0x25e0, ContainerSetTag, void, (kestrel::PDEElement container, kestrel::ASAtom tag))         \
  S(PDFEditRead, 0x25d0, ContainerGetTag, kestrel::ASAtom, (kestrel::PDEElement container))                   \
  S(PDFEditWrite, 0x25e4, ElementSetContent, void, (kestrel::PDEElement element, kestrel::PDEContent content)) \
  S(PDFEditWrite, 0x25e8, PostScriptCreateFromCosObj, kestrel::PDEElement, (kestrel::CosObj stream))          \
  S(QMExtras, 0x25c4, PostScriptGetCosObj, void, (kestrel::PDEElement element, kestrel::CosObj * stream))       \
  S(OrbiColorHFT, 0x2780, ElementColorConvert, kestrel::PDEElement,                                           \
    (kestrel::PDDoc doc, kestrel::PDEElement element, kestrel::ICCProfile profile, kestrel::ASInt32 intent,   \
     kestrel::ASUns8 flag))                                                                                     \
  /* Converts the colors of page pageNumber (0-based) of doc by the record's rules (KestrelColorTypes.h): */ \
  /* each color the content sets (fill and stroke, color operators inside texts), each image's samples */    \
  /* (as ElementColorConvert does), the contents of forms and containers and the appearance streams of */  \
  /* the page's annotations (each replaced by a converted copy), tried against the color */                  \
  /* actions in order (the first whose tests all pass decides; none: kept); Separation and DeviceN colors */  \
  /* naming an ink action's colorant take that action first. The page is written as UpdatePageContent */     \
  /* writes it when anything changed. result (when not null) gets how many colors and images changed. */    \
  /* A record of the wrong size, a bad list or intent, or a Convert action without a profile raise */         \
  /* kErrBadParameter; the four reserved arguments are not read. */                                           \
  S(OrbiColorHFT, 0x2bc0, PageColorConvert, void,                                                             \
    (kestrel::PDDoc doc, const kestrel::ColorConvParamsRec* params, kestrel::ASInt32 pageNumber,              \
     kestrel::ASInt32 reserved1, kestrel::ASInt32 reserved2, kestrel::ASInt32 reserved3,                        \
     kestrel::ASInt32 reserved4, kestrel::ASInt32* result))

// Texts (kElementText) and their runs (kElementTextRun). A text's runs are
// the strings its show operators show (each string of a TJ one run), in
// order; characters are numbered over the whole text, run after run, each
// a code of its font's codespace. TextGetRun hands out the run element of
// an index, which stays the text's: the caller acquires it to keep it, and
// what is changed through it changes the text. A text read from a stream
// is written back as read until it or one of its runs changes; it is then
// written from its runs (BT, and per run the state operators that changed,
// Tm, and Tj, with hex strings for the codes of composite fonts, then ET).
//
// Selectors of the per-index queries: 1 and 5 a run index, 2 and 6 a
// character index (any other raises kErrBadParameter); an index outside
// the runs or characters raises kErrCosRange. Geometry is in page space:
// the text matrix is a run's or character's Tm; its matrix is Tm through
// the CTM. The advance is the displacement (widths with Tc, Tw on the
// single-byte code 32, Tz) through that matrix; the box spans the font's
// descent to ascent (shifted by the rise) over the advance. The point test
// asks whether the point is inside that box's quadrilateral, the
// rectangle test whether the box and the rectangle overlap. The font of an
// index is lent: the caller acquires it to keep it.
//
// TextInsertRun: positions -1 (first) to the run count (append); a run of
// another text goes in as a copy, a free one itself. TextSplitRun splits
// the run of a character before it (nothing at a run's first character).
// TextRunCreate (QMExtras) makes a free run of a text in a font (its codes
// by the font's encoding: a character it lacks becomes "?", or glyph 0 of a
// composite font), with the caller's reference; the codes are recorded as
// used for the font step. FontGetStringWidth: the width in thousandths of a
// text-space unit at size 1, without spacing. TextAddGlyphs adds one run of
// 2-byte glyph codes (in an Identity font) whose Unicode values the font's
// ToUnicode takes; the flags and the positions of the records are not
// used.
#define KESTREL_SLOTS_TEXT_RUNS(S)                                                                             \
  S(PDFEditRead, 0x2700, TextGetNumRuns, kestrel::ASInt32, (kestrel::PDEElement text))                         \
  S(PDFEditRead, 0x2704, TextGetNumChars, kestrel::ASInt32, (kestrel::PDEElement text))                        \
  S(PDFEditRead, 0x2708, TextGetRun, kestrel::PDEElement, (kestrel::PDEElement text, kestrel::ASInt32 index))  \
  S(PDFEditRead, 0x270c, TextGetRunForChar, kestrel::ASInt32, (kestrel::PDEElement text, kestrel::ASInt32 index)) \
  S(PDFEditRead, 0x2710, TextGetAdvance, void,                                                                 \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::FixedPoint * advance)) \
  S(PDFEditRead, 0x2714, TextGetTextMatrix, void,                                                              \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::FixedMatrix * matrix)) \
  S(PDFEditRead, 0x2718, TextGetBBox, void,                                                                    \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::FixedRect * box))   \
  S(PDFEditRead, 0x271c, TextGetFont, kestrel::PDEFont,                                                        \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index))                             \
  S(PDFEditRead, 0x2720, TextGetMatrix, void,                                                                  \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::FixedMatrix * matrix)) \
  S(PDFEditRead, 0x2724, TextIsPointInside, kestrel::ASBool,                                                   \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::ASFixed x,          \
     kestrel::ASFixed y))                                                                                      \
  S(PDFEditRead, 0x2728, TextRectIntersects, kestrel::ASBool,                                                  \
    (kestrel::PDEElement text, kestrel::ASInt32 selector, kestrel::ASInt32 index, kestrel::ASFixed left,       \
     kestrel::ASFixed top, kestrel::ASFixed right, kestrel::ASFixed bottom))                                   \
  S(PDFEditRead, 0x272c, TextRunGetFont, kestrel::PDEFont, (kestrel::PDEElement run))                          \
  S(PDFEditRead, 0x2730, TextRunGetTextLength, kestrel::ASInt32, (kestrel::PDEElement run))                    \
  S(PDFEditRead, 0x2734, TextRunGetText, kestrel::ASInt32,                                                     \
    (kestrel::PDEElement run, char* buffer, kestrel::ASInt32 length))                                          \
  S(PDFEditRead, 0x2738, TextRunGetGState, void,                                                               \
    (kestrel::PDEElement run, kestrel::GraphicStateRecord * record, kestrel::ASInt32 size))                    \
  S(PDFEditRead, 0x273c, TextRunGetTextState, void,                                                            \
    (kestrel::PDEElement run, kestrel::TextStateRecord * record, kestrel::ASInt32 size))                       \
  S(PDFEditRead, 0x2740, TextRunGetMatrix, void,                                                               \
    (kestrel::PDEElement run, kestrel::ASInt32 reserved, kestrel::FixedMatrix * matrix))                       \
  S(PDFEditRead, 0x2744, FontGetStringWidth, kestrel::ASInt32,                                                 \
    (kestrel::PDEFont font, const char* bytes, kestrel::ASInt32 length))                                       \
  S(PDFEditWrite, 0x2700, TextCreate, kestrel::PDEElement, ())                                                 \
  S(PDFEditWrite, 0x2704, TextInsertRun, void,                                                                 \
    (kestrel::PDEElement text, kestrel::ASInt32 position, kestrel::PDEElement run))                            \
  S(PDFEditWrite, 0x2708, TextRemoveRuns, void,                                                                \
    (kestrel::PDEElement text, kestrel::ASInt32 index, kestrel::ASInt32 count))                                \
  S(PDFEditWrite, 0x270c, TextSplitRun, void, (kestrel::PDEElement text, kestrel::ASInt32 charIndex))          \
  S(PDFEditWrite, 0x2710, TextSetRunMatrix, void,                                                              \
    (kestrel::PDEElement text, kestrel::ASInt32 index, const kestrel::FixedMatrix* matrix))                    \
  S(PDFEditWrite, 0x2714, TextSetRunTextMatrix, void,                                                          \
    (kestrel::PDEElement text, kestrel::ASInt32 index, const kestrel::FixedMatrix* matrix))                    \
  S(PDFEditWrite, 0x2718, TextRunSetFont, void, (kestrel::PDEElement run, kestrel::PDEFont font))              \
  S(PDFEditWrite, 0x271c, TextRunSetText, void,                                                                \
    (kestrel::PDEElement run, const char* bytes, kestrel::ASInt32 length))                                     \
  S(PDFEditWrite, 0x2720, TextRunSetGState, void,                                                              \
    (kestrel::PDEElement run, const kestrel::GraphicStateRecord* record, kestrel::ASInt32 size))               \
  S(PDFEditWrite, 0x2724, TextRunSetMatrix, void, (kestrel::PDEElement run, const kestrel::FixedMatrix* matrix)) \
  S(PDFEditWrite, 0x2728, TextAddGlyphs, void,                                                                 \
    (kestrel::PDEElement text, kestrel::ASInt32 flags, kestrel::ASInt32 position,                              \
     const kestrel::GlyphRunRecord* glyphs, kestrel::PDEFont font, const kestrel::GraphicStateRecord* gstate,  \
     kestrel::ASInt32 gstateSize, const kestrel::TextStateRecord* tstate, kestrel::ASInt32 tstateSize,         \
     const kestrel::FixedMatrix* matrix, void* reserved))                                                      \
  S(QMExtras, 0x2700, FontShowsText, kestrel::ASBool, (kestrel::PDEFont font, kestrel::ASText text, void* reserved)) \
  S(QMExtras, 0x2704, TextRunCreate, kestrel::PDEElement,                                                      \
    (kestrel::ASText text, kestrel::PDEFont font, const kestrel::GraphicStateRecord* gstate,                   \
     kestrel::ASInt32 gstateSize, const kestrel::TextStateRecord* tstate, kestrel::ASInt32 tstateSize,         \
     const kestrel::FixedMatrix* matrix))                                                                      \
  S(QMExtras, 0x2708, TextRunGetUnicode, void, (kestrel::PDEElement run, kestrel::ASText text))
