// Slots of content objects and content colour spaces.
//
// A content object carries a count of references: its maker holds the
// first; AcquireObject adds one and ReleaseObject gives one back, and the
// last release frees it. Releasing the null object does nothing; any other
// handle that names no live object raises kErrBadParameter.
//
// A content colour space is made from a family name (ColorSpaceFromName:
// the families that need no parameters: DeviceGray, DeviceRGB, DeviceCMYK,
// DeviceRGBA, CalCMYK, which reads as DeviceCMYK, and Pattern) or from a
// PDF colour-space object of a document (ColorSpaceFromCosObj: a name of
// those families, or an array of any family of PDF's syntax), checked as a
// reader checks it:
//   [/CalGray dict] [/CalRGB dict] [/Lab dict]: a dictionary with a
//     /WhitePoint of three numbers;
//   [/ICCBased stream]: a stream whose /N is 1, 3 or 4;
//   [/Indexed base hival lookup]: a base that is neither Indexed nor
//     Pattern, hival an integer from 0 to 255, and a lookup (string or
//     stream) of at least (hival + 1) times the base's components bytes;
//   [/Separation name alternate tint]: the colorant a name, the alternate
//     a device, CIE-based or ICC-based space, the tint a function;
//   [/DeviceN names alternate tint (attributes)]: a non-empty array of at
//     most 32 names, an alternate and tint as for Separation, attributes a
//     dictionary when present (its /Colorants each a Separation space);
//   [/Pattern] and [/Pattern base]: base any space but Pattern.
// A bad space raises kErrBadColorSpace; spaces nested deeper than the
// engine allows, or a space that refers to itself, kErrColorSpaceTooDeep.
// CalCMYK reads as DeviceCMYK.
//
// A space answers its family's atom and its number of components (1 for
// Indexed, Separation and a Pattern without base; the base's for a Pattern
// with one; the names' for DeviceN; 4 for DeviceRGBA) and its Cos object:
// the object it was made from, or, for a space made from a name, a name
// object of the engine's own scratch Cos document.
#pragma once

#include "KestrelColourTypes.h"
#include "KestrelCosTypes.h"

#define KESTREL_SLOTS_COLOUR(S)                                                                          \
  S(PDFEditRead, 0xc40, AcquireObject, void, (kestrel::PDEObject object))                                \
  S(PDFEditRead, 0xc44, ReleaseObject, void, (kestrel::PDEObject object))                                \
  S(PDFEditRead, 0xc48, ColorSpaceGetName, kestrel::ASAtom, (kestrel::PDEColorSpace space))              \
  S(PDFEditRead, 0xc4c, ColorSpaceGetNumComps, kestrel::ASInt32, (kestrel::PDEColorSpace space))         \
  S(PDFEditRead, 0xc50, ColorSpaceGetCosObj, void, (kestrel::PDEColorSpace space, kestrel::CosObj* result)) \
  S(PDFEditWrite, 0xc40, ColorSpaceFromName, kestrel::PDEColorSpace, (kestrel::ASAtom family))           \
  S(PDFEditWrite, 0xc44, ColorSpaceFromCosObj, kestrel::PDEColorSpace, (const kestrel::CosObj* object))
