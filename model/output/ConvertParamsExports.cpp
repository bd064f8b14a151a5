/*
 * Gives .NET a flat set of C functions for creating, reading, changing and deleting the four
 * conversion records. Two macros, run over the lists in the header, produce the repetitive
 * exports; the constructors with arguments and the text properties are written out by hand. Each
 * export passes its work as a lambda to a frame helper, along with the arguments to be looked at,
 * so a range error from a setter or constructor is thrown inside that helper's call. A record
 * lives until its CSharp_delete_ export is called, and its pointer must not be used after that.
 */
#include "model/output/ConvertParamsExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

// .NET's booleans arrive and leave as 0 or 1; other fields pass as they are.
template <class Type, class Field>
Type ToNet(Field value) {
  // Field is deduced from what the getter returns, so the branch follows the record's own type and
  // not the export type in the list.
  if constexpr (std::is_same_v<Field, bool>) {
    return value ? 1u : 0u;
  } else {
    // Also widens the 16-bit RasterizationResolution to the int of its export.
    return static_cast<Type>(value);
  }
}
// The unnamed second parameter only picks the overload. Any non-zero number counts as true, so 2
// is stored as true and read back as 1.
inline bool FromNet(unsigned int value, bool) { return value != 0; }
// Hands the number on untouched; the record's setter does the range test.
inline int FromNet(int value, int) { return value; }

}  // namespace

// Makes the getter and setter exports of one property: (FlattenTransparencyParams, InternalDPI,
// int) gives CSharp_FlattenTransparencyParams_InternalDPI_get and _set. The setter decides by the
// export type alone, where unsigned int means boolean. A numeric property listed as unsigned int
// would therefore lose its value: 300 would reach the record's setter as true, that is 1.
#define KESTREL_CONVERSION_RECORD_FIELD(Record, Name, Type)                                                  \
  KESTREL_EXPORT Type CSharp_##Record##_##Name##_get(C##Record* self) {                                   \
    return frame::Standard({Self(self, "C" #Record)}, [&] { return ToNet<Type>(self->Get##Name()); });    \
  }                                                                                                       \
  KESTREL_EXPORT void CSharp_##Record##_##Name##_set(C##Record* self, Type value) {                       \
    frame::Standard({Self(self, "C" #Record)}, [&] {                                                      \
      using Field = std::conditional_t<std::is_same_v<Type, unsigned int>, bool, int>;                    \
      self->Set##Name(FromNet(value, Field{}));                                                           \
    });                                                                                                   \
  }
// XPSConvertParams has no rows in this list, since its one property is text and needs the BSTR
// handling further down.
KESTREL_CONVERSION_RECORD_FIELDS(KESTREL_CONVERSION_RECORD_FIELD)

#define KESTREL_CONVERSION_RECORD(Record)                                                            \
  KESTREL_EXPORT int CSharp_new_##Record##__SWIG_0() {                                                   \
    return frame::Standard({}, [] { return std::make_unique<C##Record>(); },                            \
                           frame::DeliverNew{FactoryClass::Record});                                     \
  }                                                                                                      \
  KESTREL_EXPORT void CSharp_delete_##Record(C##Record* self) {                                          \
    frame::Plain({Self(self, "C" #Record)}, [&] { delete self; });                                       \
  }                                                                                                      \
  KESTREL_EXPORT void CSharp_##Record##_DisposeChildren(C##Record* self) {                               \
    frame::FramedNoHandlers({Self(self, "C" #Record)}, [] {});                                           \
  }
KESTREL_CONVERSION_RECORDS(KESTREL_CONVERSION_RECORD)

KESTREL_EXPORT int CSharp_new_FlattenTransparencyParams__SWIG_1(unsigned int useTextOutlines,
                                                                unsigned int convertStrokesToOutlines,
                                                                unsigned int clipComplexRegions, int internalDPI,
                                                                int externalDPI, unsigned int preserveOverprint,
                                                                int quality) {
  // The argument list is empty because a constructor export has no self to look at and takes plain
  // numbers here.
  return frame::Standard(
      {},
      [&] {
        // The constructor may refuse a number, such as an internalDPI of 0. make_unique then frees
        // the storage as the exception passes, so no half-built record is left to deliver.
        return std::make_unique<CFlattenTransparencyParams>(useTextOutlines != 0, convertStrokesToOutlines != 0,
                                                            clipComplexRegions != 0, internalDPI, externalDPI,
                                                            preserveOverprint != 0, quality);
      },
      frame::DeliverNew{FactoryClass::FlattenTransparencyParams});
}

KESTREL_EXPORT int CSharp_new_XPSConvertParams__SWIG_1(win::BSTR path) {
  // The BSTR is converted inside the body, so a failure there is raised within the frame like one
  // from the constructor itself.
  return frame::Standard({frame::String(path)},
                         [&] { return std::make_unique<CXPSConvertParams>(BstrToWString(path)); },
                         frame::DeliverNew{FactoryClass::XPSConvertParams});
}

KESTREL_EXPORT int CSharp_new_PDFAConvertParams__SWIG_1(unsigned int removeAllAnnotations,
                                                        unsigned int ignoreFontErrors,
                                                        unsigned int abortIfXFAIsPresent) {
  // No number is passed, so the constructor's range test is not involved; the resolution keeps its
  // default of 72.
  return frame::Standard(
      {},
      [&] {
        return std::make_unique<CPDFAConvertParams>(removeAllAnnotations != 0, ignoreFontErrors != 0,
                                                    abortIfXFAIsPresent != 0);
      },
      frame::DeliverNew{FactoryClass::PDFAConvertParams});
}

KESTREL_EXPORT int CSharp_new_PDFAConvertParams__SWIG_2(unsigned int removeAllAnnotations,
                                                        unsigned int ignoreFontErrors,
                                                        unsigned int abortIfXFAIsPresent,
                                                        unsigned int noValidationErrors, int rasterizationResolution) {
  // Unlike the three-flag form, this one can fail on its input: rasterizationResolution arrives as
  // a full int and is refused outside 1 to 65535.
  return frame::Standard(
      {},
      [&] {
        return std::make_unique<CPDFAConvertParams>(removeAllAnnotations != 0, ignoreFontErrors != 0,
                                                    abortIfXFAIsPresent != 0, noValidationErrors != 0,
                                                    rasterizationResolution);
      },
      frame::DeliverNew{FactoryClass::PDFAConvertParams});
}

KESTREL_EXPORT int CSharp_new_PDFXConvertParams__SWIG_1(unsigned int removeAllAnnotations,
                                                        unsigned int abortIfXFAIsPresent) {
  // The factory class has to name the same record type as make_unique does; the two are written
  // separately in each of these exports and must be changed together.
  return frame::Standard(
      {},
      [&] { return std::make_unique<CPDFXConvertParams>(removeAllAnnotations != 0, abortIfXFAIsPresent != 0); },
      frame::DeliverNew{FactoryClass::PDFXConvertParams});
}

KESTREL_EXPORT win::BSTR CSharp_FlattenTransparencyParams_ProfileDescription_get(CFlattenTransparencyParams* self) {
  // The record's getter returns a copy, so the BSTR is made from that copy and not from the
  // record's own storage.
  return frame::Standard({Self(self, "CFlattenTransparencyParams")},
                         [&] { return self->GetProfileDescription(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_FlattenTransparencyParams_ProfileDescription_set(CFlattenTransparencyParams* self,
                                                                           win::BSTR value) {
  // The text is converted first and assigned afterwards, so a failed conversion leaves the old
  // description in place.
  frame::Standard({Self(self, "CFlattenTransparencyParams"), frame::String(value)},
                  [&] { self->SetProfileDescription(BstrToWString(value)); });
}

KESTREL_EXPORT win::BSTR CSharp_XPSConvertParams_PathToSettingsFile_get(CXPSConvertParams* self) {
  // Gives back the stored path as it is, whether or not a file is there.
  return frame::Standard({Self(self, "CXPSConvertParams")}, [&] { return self->GetPathToSettingsFile(); },
                         frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_XPSConvertParams_PathToSettingsFile_set(CXPSConvertParams* self, win::BSTR value) {
  // Replaces the path without looking for the file; a wrong one is noticed at the next XPS
  // conversion.
  frame::Standard({Self(self, "CXPSConvertParams"), frame::String(value)},
                  [&] { self->SetPathToSettingsFile(BstrToWString(value)); });
}
