// Slots of content objects and content color spaces.
//
// A content object carries a count of references: its maker holds the
// first; AcquireObject adds one and ReleaseObject gives one back, and the
// last release frees it. Releasing the null object does nothing; any other
// handle that names no live object raises kErrBadParameter.
//
// A content color space is made from a family name (ColorSpaceFromName:
// the families that need no parameters: DeviceGray, DeviceRGB, DeviceCMYK,
// DeviceRGBA, CalCMYK, which reads as DeviceCMYK, and Pattern) or from a
// PDF color-space object of a document (ColorSpaceFromCosObj: a name of
// those families, or an array of any family of PDF's syntax), checked as a
// reader checks it:
//   [/CalGray dict] [/CalRGB dict] [/Lab dict]: a dictionary with a
//     /WhitePoint of three numbers;
//   [/ICCBased stream]: a stream whose /N is 1, 3 or 4;
//   [/Indexed base hival lookup]: a base that is neither Indexed nor
//     Pattern, hival an integer from 0 to 255, and a lookup (string or
//     stream) of at least (hival + 1) times the base's components bytes
//     (a stream is decoded only that far);
//   [/Separation name alternate tint]: the colorant a name, the alternate
//     a device, CIE-based or ICC-based space, the tint a function;
//   [/DeviceN names alternate tint (attributes)]: a non-empty array of at
//     most 32 names, an alternate and tint as for Separation, attributes a
//     dictionary when present (its /Colorants each a Separation space);
//   [/Pattern] and [/Pattern base]: base any space but Pattern.
// A bad space raises kErrBadColorSpace, naming the object it is in (see
// GetErrorDetail); spaces nested deeper than the
// engine allows, or a space that refers to itself, kErrColorSpaceTooDeep.
// CalCMYK reads as DeviceCMYK.
//
// ColorSpaceCreate makes a space of a parameterised family from its record
// (KestrelColorTypes.h), reached through the cell that holds the record's
// address; the PDF object is made in the engine's own scratch Cos document
// (an Indexed space's where its base's object is), and destroyed with the
// space.
//   CalGray, CalRGB, Lab: a dictionary with every key written (WhitePoint,
//     BlackPoint, Gamma and Matrix, or Range). A white point whose X or Z
//     is not positive and finite, or whose Y is not 1; a black point with
//     a part negative or not finite; a gamma not positive and finite; a Lab
//     range not finite or out of order: kErrBadColorSpace.
//   ICCBased: the profile, read from the record's stream to its end, goes
//     into a new Flate stream with /N the record's count. A profile the
//     engine cannot load raises kErrBadProfile; a count other than 1, 3 or
//     4, or one other than the profile's data space gives,
//     kErrBadColorSpace. An alternate, when given, is written as /Alternate.
//   Separation, DeviceN: made in the tint transform's document (the tint
//     a dictionary or stream, else kErrBadColorSpace), the alternate's
//     object copied there; the space holds a reference on its alternate,
//     which may be neither Pattern, Indexed, Separation, DeviceN nor
//     DeviceRGBA (kErrBadColorSpace). DeviceN takes 1 to 32 colorants.
//   Indexed: the space holds a reference on its base and a copy of the
//     table (exactly (hival + 1) times the base's components bytes, else
//     kErrBadColorSpace); hival at most 255; a base of family Indexed or
//     Pattern is refused.
//   Pattern: the cell holds the base space's handle (any family but
//     Pattern); the array [/Pattern base] is made where the base's object
//     is, and the space holds a reference on its base.
// Any other family raises kErrBadColorSpace.
// ColorSpaceGetHiVal and ColorSpaceGetIndexLookup answer an Indexed space
// (others raise kErrBadParameter): the lookup copy writes at most size
// bytes of the table, and answers how many it wrote.
//
// A space answers its family's atom and its number of components (1 for
// Indexed, Separation and a Pattern without base; the base's for a Pattern
// with one; the names' for DeviceN; 4 for DeviceRGBA) and its Cos object:
// the object it was made from, or, for a space made from a name, a name
// object of the engine's own scratch Cos document.
//
// Color specs (PDEColorSpec) name, besides their space, two counted
// content objects: the values of a DeviceN color (DeviceNColorsCreate
// from count fixed-point values, 0 to 32, with one reference for the
// caller; GetValue raises kErrCosRange for an index outside them) and the
// pattern of a color in a Pattern space (PatternFromCosObj over a pattern
// dictionary or stream; PatternGetCosObj gives it back).
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelCosTypes.h"

#define KESTREL_SLOTS_COLOR(S)                                                                          \
  S(PDFEditRead, 0xc40, AcquireObject, void, (kestrel::PDEObject object))                                \
  S(PDFEditRead, 0xc44, ReleaseObject, void, (kestrel::PDEObject object))                                \
  S(PDFEditRead, 0xc48, ColorSpaceGetName, kestrel::ASAtom, (kestrel::PDEColorSpace space))              \
  S(PDFEditRead, 0xc4c, ColorSpaceGetNumComps, kestrel::ASInt32, (kestrel::PDEColorSpace space))         \
  S(PDFEditRead, 0xc50, ColorSpaceGetCosObj, void, (kestrel::PDEColorSpace space, kestrel::CosObj* result)) \
  S(PDFEditWrite, 0xc40, ColorSpaceFromName, kestrel::PDEColorSpace, (kestrel::ASAtom family))           \
  S(PDFEditWrite, 0xc44, ColorSpaceFromCosObj, kestrel::PDEColorSpace, (const kestrel::CosObj* object))    \
  S(PDFEditWrite, 0xc48, ColorSpaceCreate, kestrel::PDEColorSpace, (kestrel::ASAtom family, const void* recordCell)) \
  /* Whether two color-space objects (or parts of them) have equal contents, of one document or */    \
  /* two: indirect objects by what they hold, numbers by value, streams by their other entries and */   \
  /* their decoded bytes. */                                                                             \
  S(PDFEditRead, 0xc5c, ColorSpaceObjectsEqual, kestrel::ASBool, (kestrel::CosObj x, kestrel::CosObj y)) \
  S(PDFEditRead, 0xc54, ColorSpaceGetHiVal, kestrel::ASInt32, (kestrel::PDEColorSpace space))            \
  S(PDFEditRead, 0xc58, ColorSpaceGetIndexLookup, kestrel::ASInt32,                                      \
    (kestrel::PDEColorSpace space, kestrel::ASUns8* buffer, kestrel::ASInt32 size))                      \
  /* The text that names what the calling thread's last error was about ("object 12 0", a path), */     \
  /* empty when there is none; valid until the thread's next error. */                                  \
  S(Core, 0xc40, GetErrorDetail, const char*, ())                                                        \
  /* Color profiles (LittleCMS): one from memory (kErrBadProfile when it cannot be loaded), */         \
  /* one of the defaults by code (kErrProfileMissing when its file is missing), its header, */           \
  /* its description (at most size - 1 bytes and a NUL; the answer is the full length) and release. */  \
  S(OrbiColorHFT, 0x100, ProfileFromMemory, kestrel::ICCProfile, (const void* data, kestrel::ASInt32 size)) \
  S(OrbiColorHFT, 0x104, ProfileDefault, kestrel::ICCProfile, (kestrel::ASUns32 code))                   \
  S(OrbiColorHFT, 0x108, ProfileGetHeader, void, (kestrel::ICCProfile profile, kestrel::ICCProfileHeader* header)) \
  S(OrbiColorHFT, 0x10c, ProfileGetDescription, kestrel::ASInt32,                                        \
    (kestrel::ICCProfile profile, char* buffer, kestrel::ASInt32 size))                                  \
  S(OrbiColorHFT, 0x110, ProfileRelease, void, (kestrel::ICCProfile profile))                                 \
  S(PDFEditWrite, 0xc60, DeviceNColorsCreate, kestrel::PDEDeviceNColors,                                  \
    (const kestrel::ASFixed* values, kestrel::ASInt32 count))                                              \
  S(PDFEditRead, 0xc60, DeviceNColorsGetCount, kestrel::ASInt32, (kestrel::PDEDeviceNColors colors))      \
  S(PDFEditRead, 0xc64, DeviceNColorsGetValue, kestrel::ASFixed,                                          \
    (kestrel::PDEDeviceNColors colors, kestrel::ASInt32 index))                                            \
  S(PDFEditWrite, 0xc64, PatternFromCosObj, kestrel::PDEPattern, (const kestrel::CosObj* object))          \
  S(PDFEditRead, 0xc68, PatternGetCosObj, void, (kestrel::PDEPattern pattern, kestrel::CosObj* result)) \
  /* Color conversion (LittleCMS). Statuses, not engine errors (KestrelColorTypes.h): */             \
  /* ProfileOpenDevice opens a device profile by its four-character code (the table in docs/color.md); */ \
  /* ProfileOpenMemory one from bytes; ProfileGetColorSpace answers a profile's data space ('RGB '). */ \
  /* TransformCreate makes a transform with an intent (0 to 3 LittleCMS's, 4 the source profile's); */  \
  /* TransformApply converts count colors of the two profiles' kinds. Profiles and transforms are */   \
  /* cached per thread; each handle is released once (ProfileRelease, TransformRelease). */            \
  S(OrbiColorHFT, 0xce0, ProfileOpenDevice, kestrel::ASInt32, (kestrel::ICCProfile* result, kestrel::ASUns32 code)) \
  S(OrbiColorHFT, 0xce4, ProfileOpenMemory, kestrel::ASInt32,                                             \
    (kestrel::ICCProfile* result, const void* data, kestrel::ASInt32 size))                                \
  S(OrbiColorHFT, 0xce8, ProfileGetColorSpace, kestrel::ASInt32,                                          \
    (kestrel::ICCProfile profile, kestrel::ASUns32* signature))                                            \
  S(OrbiColorHFT, 0xcec, TransformCreate, kestrel::ASInt32,                                               \
    (kestrel::ICCTransform* result, kestrel::ICCProfile source, kestrel::ICCProfile destination,           \
     kestrel::ASInt32 intent))                                                                             \
  S(OrbiColorHFT, 0xcf0, TransformApply, kestrel::ASInt32,                                                \
    (kestrel::ICCTransform transform, const void* input, void* output, kestrel::ASInt32 count,             \
     kestrel::ASUns32 sourceKind, kestrel::ASUns32 destinationKind))                                       \
  S(OrbiColorHFT, 0xcf4, TransformRelease, void, (kestrel::ICCTransform transform))                       \
  /* Why the calling thread's last color operation failed (LittleCMS's words, or the engine's); */     \
  /* empty after a success. Valid until the thread's next color operation. */                         \
  S(OrbiColorHFT, 0xcf8, GetStatusReason, const char*, ())                                                \
  /* Converts count colors of a content color space (values: count times its components, as PDF */   \
  /* gives them) to 8-bit colors of a profile's kind (output: count times its components), with an */  \
  /* intent as TransformCreate takes it. Device spaces use the default profiles, CIE-based ones */     \
  /* profiles made from their dictionaries, ICCBased its profile (unreadable: its Alternate, else the */ \
  /* device space of its /N); Indexed goes through its table and base, Separation and DeviceN through */ \
  /* the tint transform and alternate. marks, when not null, gets count bytes: 0 where the color */     \
  /* makes no mark (the colorant None), else 1. Pattern spaces and bad values raise kErrBadColorSpace; */ \
  /* a bad intent or destination kErrBadParameter. */                                                   \
  S(PDFEditRead, 0xce0, ColorSpaceConvert, void,                                                          \
    (kestrel::PDEColorSpace space, const float* values, kestrel::ASInt32 count,                            \
     kestrel::ICCProfile destination, kestrel::ASInt32 intent, kestrel::ASUns8* output, kestrel::ASUns8* marks)) \
  /* The inks of a Separation or DeviceN space in colorant order (none for other families): process */  \
  /* inks are Cyan, Magenta, Yellow, Black and the colorants of a DeviceN /Process dictionary; All and */ \
  /* None are no ink; a spot ink has the CMYK and RGB of its colorant at full tint (its alternate's */   \
  /* values over DeviceCMYK, else converted with relative colorimetric intent). Writes at most */       \
  /* capacity records and answers how many inks there are. */                                           \
  S(PDFEditRead, 0xce4, ColorSpaceGetInks, kestrel::ASInt32,                                              \
    (kestrel::PDEColorSpace space, kestrel::InkRec* inks, kestrel::ASInt32 capacity))
