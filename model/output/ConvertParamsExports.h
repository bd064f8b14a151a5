// The exports of FlattenTransparencyParams, XPSConvertParams,
// PDFAConvertParams and PDFXConvertParams.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/output/ConvertParams.h"
#include "win/Types.h"

// (record, property, export type: unsigned int for booleans)
#define KESTREL_CONVERSION_RECORD_FIELDS(F)                                              \
  F(FlattenTransparencyParams, UseTextOutlines, unsigned int)                         \
  F(FlattenTransparencyParams, ConvertStrokesToOutlines, unsigned int)                \
  F(FlattenTransparencyParams, ClipComplexRegions, unsigned int)                      \
  F(FlattenTransparencyParams, InternalDPI, int)                                      \
  F(FlattenTransparencyParams, ExternalDPI, int)                                      \
  F(FlattenTransparencyParams, PreserveOverprint, unsigned int)                       \
  F(FlattenTransparencyParams, Quality, int)                                          \
  F(FlattenTransparencyParams, ColorCompressionScheme, int)                           \
  F(FlattenTransparencyParams, GrayCompressionScheme, int)                            \
  F(FlattenTransparencyParams, MonoCompressionScheme, int)                            \
  F(FlattenTransparencyParams, ColorImageQuality, int)                                \
  F(FlattenTransparencyParams, GrayImageQuality, int)                                 \
  F(FlattenTransparencyParams, MaxPageFlatteningTime, int)                            \
  F(PDFAConvertParams, RemoveAllAnnotations, unsigned int)                            \
  F(PDFAConvertParams, IgnoreFontErrors, unsigned int)                                \
  F(PDFAConvertParams, AbortIfXFAIsPresent, unsigned int)                             \
  F(PDFAConvertParams, NoValidationErrors, unsigned int)                              \
  F(PDFAConvertParams, RasterizationResolution, int)                                  \
  F(PDFXConvertParams, RemoveAllAnnotations, unsigned int)                            \
  F(PDFXConvertParams, AbortIfXFAIsPresent, unsigned int)

// Declares the pair of functions that the macro of the same name without _DECL defines in the
// .cpp. Both read the one list above, so a new row adds declaration and definition together,
// provided that the record class has a matching Get and Set method. The record types are qualified
// with kestrel:: because this header opens no namespace.
#define KESTREL_CONVERSION_RECORD_FIELD_DECL(Record, Name, Type)                        \
  KESTREL_EXPORT Type CSharp_##Record##_##Name##_get(kestrel::C##Record* self);      \
  KESTREL_EXPORT void CSharp_##Record##_##Name##_set(kestrel::C##Record* self, Type value);
// Twenty rows give forty functions. The macro pastes the names together, so renaming a record or
// property in the list also renames its exports, and callers that bind by name have to follow.
KESTREL_CONVERSION_RECORD_FIELDS(KESTREL_CONVERSION_RECORD_FIELD_DECL)

#define KESTREL_CONVERSION_RECORDS(R) \
  R(FlattenTransparencyParams)            \
  R(XPSConvertParams)                     \
  R(PDFAConvertParams)                    \
  R(PDFXConvertParams)

#define KESTREL_CONVERSION_RECORD_DECL(Record)                         \
  KESTREL_EXPORT int CSharp_new_##Record##__SWIG_0();                      \
  KESTREL_EXPORT void CSharp_delete_##Record(kestrel::C##Record* self);    \
  KESTREL_EXPORT void CSharp_##Record##_DisposeChildren(kestrel::C##Record* self);
KESTREL_CONVERSION_RECORDS(KESTREL_CONVERSION_RECORD_DECL)

KESTREL_EXPORT int CSharp_new_FlattenTransparencyParams__SWIG_1(unsigned int useTextOutlines,
                                                                unsigned int convertStrokesToOutlines,
                                                                unsigned int clipComplexRegions, int internalDPI,
                                                                int externalDPI, unsigned int preserveOverprint,
                                                                int quality);
// Takes the place of the default settings path with the caller's own; the __SWIG_0 form is the one
// that uses the default resource directory.
KESTREL_EXPORT int CSharp_new_XPSConvertParams__SWIG_1(win::BSTR path);
// The number at the end tells the overloads apart, as C functions cannot share a name: 0 takes no
// arguments, 1 takes three flags and 2 adds the last two settings.
KESTREL_EXPORT int CSharp_new_PDFAConvertParams__SWIG_1(unsigned int removeAllAnnotations,
                                                        unsigned int ignoreFontErrors,
                                                        unsigned int abortIfXFAIsPresent);
// Flags travel as unsigned int, with any non-zero value taken as true, while the resolution is a
// signed int so that a negative number arrives as such and can be refused.
KESTREL_EXPORT int CSharp_new_PDFAConvertParams__SWIG_2(unsigned int removeAllAnnotations,
                                                        unsigned int ignoreFontErrors,
                                                        unsigned int abortIfXFAIsPresent,
                                                        unsigned int noValidationErrors, int rasterizationResolution);
// Has no failing values of its own, as both arguments are flags.
KESTREL_EXPORT int CSharp_new_PDFXConvertParams__SWIG_1(unsigned int removeAllAnnotations,
                                                        unsigned int abortIfXFAIsPresent);

// Text properties are declared by hand because the list's macros know only numbers and booleans; a
// BSTR row would have no fitting conversion in the .cpp.
KESTREL_EXPORT win::BSTR CSharp_FlattenTransparencyParams_ProfileDescription_get(
    kestrel::CFlattenTransparencyParams* self);
// An empty text is a valid value here and takes the description away again for later flattening
// runs.
KESTREL_EXPORT void CSharp_FlattenTransparencyParams_ProfileDescription_set(kestrel::CFlattenTransparencyParams* self,
                                                                           win::BSTR value);
// On a record made by the __SWIG_0 form this returns the full default path, ending in
// joboptions/Standard.joboptions.
KESTREL_EXPORT win::BSTR CSharp_XPSConvertParams_PathToSettingsFile_get(kestrel::CXPSConvertParams* self);
// Acts on the record alone: a conversion works on its own copy, so the new path counts from the
// next conversion on.
KESTREL_EXPORT void CSharp_XPSConvertParams_PathToSettingsFile_set(kestrel::CXPSConvertParams* self,
                                                                  win::BSTR value);
