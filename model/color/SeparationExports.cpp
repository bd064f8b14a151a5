/*
 * Lets .NET use Separation and DeviceN color spaces and the ink, plate and parameter records that
 * go with them. Calls pass through the frame helpers, which take the argument checks, a lambda
 * with the work and, for some, a step that delivers the result. The plain fields of the three
 * records are not written out by hand: lists in the header are expanded here, and a small adapter
 * per value type converts between the .NET form and the C++ one. The color spaces hand out new
 * objects that .NET owns, while the optional content context remains part of its parameter record.
 */
#include "model/color/SeparationExports.h"

#include <memory>

#include "model/color/ColorExports.h"
#include "model/color/FunctionExports.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"
#include "model/interop/StreamFile.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFObjectExports.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Ref;
using frame::Self;

// Expands the header's vector table a second time, now into definitions. Declarations and
// definitions come from the same rows, so a vector added to the table gets both.
KESTREL_SEPARATION_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace kestrel::interop {

// Exists for its signature: the vector code takes a function pointer as a template argument, and a
// function taking CColorSpace* does not convert to one taking CSeparationColorSpace*. The argument
// itself converts to the base without a cast.
std::int32_t MakeManagedSeparationColorSpace(CSeparationColorSpace* space, std::int32_t owned) {
  return MakeManagedColorSpace(space, owned);
}

}  // namespace kestrel::interop

namespace {

// Names for the argument checks; kInk and kPlates also serve where the ink or the plate list is an
// argument and not the object called.
constexpr char kSeparation[] = "CSeparationColorSpace";
constexpr char kDeviceN[] = "CDeviceNColorSpace";
constexpr char kInk[] = "CInk";
constexpr char kPlate[] = "CSeparationPlate";
constexpr char kParams[] = "CSeparationParams";
constexpr char kPlates[] = "std::vector<CSeparationPlate >";

struct DeliverSpace {
  int operator()(CColorSpace* space) const { return MakeManagedColorSpace(space, kOwned); }
};

// Counterpart of DeliverSpace for tint functions; here too .NET becomes the owner.
struct DeliverFunction {
  int operator()(CFunction* function) const { return MakeManagedFunction(function, kOwned); }
};

// How each .NET type crosses: the value the record holds, and what .NET gets.
struct NetS {
  using Net = win::BSTR;
  static win::BSTR Out(const std::u16string& value) { return WStringToBstr(value); }
  static std::u16string In(win::BSTR value) { return BstrToWString(value); }
  // The one adapter with a real check: the string is checked before In converts it.
  static frame::Check Check(win::BSTR value) { return frame::String(value); }
};
// .NET sends and receives the flag as a 32-bit number. In accepts any non-zero value and Out gives
// only 0 or 1, so a flag set with 2 reads back as 1, provided the record keeps it.
struct NetB {
  using Net = unsigned int;
  static unsigned int Out(bool value) { return value ? 1u : 0u; }
  static bool In(unsigned int value) { return value != 0; }
  // SetField asks every adapter for a check, but a number has nothing that could be missing. The
  // address of a static stands in as a pointer that is never null.
  static frame::Check Check(unsigned int) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  // Only its address matters; the 0 is never read as the field's value.
  static constexpr int kPresent = 0;
};
struct NetD {
  using Net = double;
  static double Out(double value) { return value; }
  // Passed on as given, with no range check here: a negative number or NaN reaches the record's
  // setter.
  static double In(double value) { return value; }
  static frame::Check Check(double) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static constexpr int kPresent = 0;
};
struct NetI {
  using Net = int;
  static int Out(std::int32_t value) { return value; }
  // Settings such as InkType cross as bare numbers, so a value outside the known choices is not
  // stopped at this point.
  static std::int32_t In(int value) { return value; }
  static frame::Check Check(int) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static constexpr int kPresent = 0;
};

// Net has to be named by the caller; the rest is deduced. Get is a type of its own, so a getter
// inherited from a base class works too, but an overloaded one cannot be deduced.
template <class Net, class Record, class Get>
typename Net::Net GetField(Record* self, const char* cls, Get get) {
  return frame::Standard({Self(self, cls)}, [&] { return Net::Out((self->*get)()); });
}

template <class Net, class Record, class Set>
void SetField(Record* self, const char* cls, typename Net::Net value, Set set) {
  // The check comes first in the frame and In runs only in the body, so a string that fails its
  // check is never converted and the record stays as it was.
  frame::Standard({Self(self, cls), Net::Check(value)}, [&] { (self->*set)(Net::In(value)); });
}

template <class Space>
void DisposeChildrenOf(Space* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// The check list is empty on purpose: deleting a null pointer does nothing in C++, so null is
// accepted here, unlike in the color space deletes.
template <class Record>
void DeleteRecord(Record* self) {
  frame::Plain({}, [&] { delete self; });
}

}  // namespace

// ---- record fields, from their tables ----

#define KESTREL_RECORD_FIELD_DEFINE(Prefix, Class, cls, name, type, settable)                        \
  KESTREL_EXPORT KESTREL_NET_##type CSharp_##Prefix##_##name##_get(Class* self) {                    \
    return GetField<Net##type>(self, cls, &Class::Get##name);                                        \
  }                                                                                                  \
  KESTREL_IF_##settable(KESTREL_EXPORT void CSharp_##Prefix##_##name##_set(Class* self,              \
                                                                           KESTREL_NET_##type value) { \
    SetField<Net##type>(self, cls, value, &Class::Set##name);                                        \
  })
// Binds the export prefix, the class and the check name. F(Alias, S, 1) becomes
// CSharp_Ink_Alias_get and CSharp_Ink_Alias_set through NetS; F(Black, D, 0) becomes only a
// getter, as KESTREL_IF_0 drops its argument.
#define KESTREL_INK_FIELD_DEFINE(name, type, settable) KESTREL_RECORD_FIELD_DEFINE(Ink, CInk, kInk, name, type, settable)
#define KESTREL_PLATE_FIELD_DEFINE(name, type, settable) \
  KESTREL_RECORD_FIELD_DEFINE(SeparationPlate, CSeparationPlate, kPlate, name, type, settable)
#define KESTREL_PARAMS_FIELD_DEFINE(name, type, settable) \
  KESTREL_RECORD_FIELD_DEFINE(SeparationParams, CSeparationParams, kParams, name, type, settable)
// The ink list yields 15 getters and 8 setters. A new row compiles only if the class has a
// matching Get member and, when marked 1, a Set member.
KESTREL_INK_FIELDS(KESTREL_INK_FIELD_DEFINE)
KESTREL_PLATE_FIELDS(KESTREL_PLATE_FIELD_DEFINE)
KESTREL_PARAMS_FIELDS(KESTREL_PARAMS_FIELD_DEFINE)

// ---- SeparationColorSpace ----

KESTREL_UPCAST(SeparationColorSpace, CSeparationColorSpace, CColorSpace)

KESTREL_EXPORT int CSharp_SeparationColorSpace_Alternate_get(CSeparationColorSpace* self) {
  return frame::Standard({Self(self, kSeparation)}, [&] { return self->GetAlternate(); }, DeliverSpace{});
}

// Takes the same path as Alternate_get but ends in DeliverFunction, since functions have a maker
// of their own.
KESTREL_EXPORT int CSharp_SeparationColorSpace_Function_get(CSeparationColorSpace* self) {
  return frame::Standard({Self(self, kSeparation)}, [&] { return self->GetFunction(); }, DeliverFunction{});
}

KESTREL_EXPORT win::BSTR CSharp_SeparationColorSpace_SeparationName_get(CSeparationColorSpace* self) {
  return frame::Standard({Self(self, kSeparation)}, [&] { return self->GetSeparationName(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_SeparationColorSpace_DisposeChildren(CSeparationColorSpace* self) {
  DisposeChildrenOf(self, kSeparation);
}

KESTREL_EXPORT void CSharp_delete_SeparationColorSpace(CSeparationColorSpace* self) {
  frame::Standard({Self(self, kSeparation)}, [&] { delete self; });
}

// alternate and tintTransform are dereferenced for the constructor, so both are required; neither
// is deleted here.
KESTREL_EXPORT int CSharp_new_SeparationColorSpace__SWIG_0(win::BSTR name, CColorSpace* alternate,
                                                          CFunction* tintTransform) {
  return frame::Standard(
      {frame::String(name), ConstRef(alternate, "CColorSpace"), ConstRef(tintTransform, "CFunction")},
      [&] { return std::make_unique<CSeparationColorSpace>(BstrToWString(name), *alternate, *tintTransform); },
      frame::DeliverNew{FactoryClass::SeparationColorSpace});
}

// The page is checked as a plain reference and the ink as a const one, in line with how the
// constructor takes them.
KESTREL_EXPORT int CSharp_new_SeparationColorSpace__SWIG_1(CPage* page, CInk* ink) {
  return frame::Standard({Ref(page, "CPage"), ConstRef(ink, "CInk")},
                         [&] { return std::make_unique<CSeparationColorSpace>(*page, *ink); },
                         frame::DeliverNew{FactoryClass::SeparationColorSpace});
}

// ---- DeviceNColorSpace ----

KESTREL_UPCAST(DeviceNColorSpace, CDeviceNColorSpace, CColorSpace)

KESTREL_EXPORT std::vector<std::u16string>* CSharp_DeviceNColorSpace_Names_get(CDeviceNColorSpace* self) {
  // Allocates a copy, so the vector stays usable after the space is deleted and .NET has to free
  // it.
  return frame::Standard({Self(self, kDeviceN)}, [&] { return new std::vector<std::u16string>(self->GetNames()); });
}

KESTREL_EXPORT int CSharp_DeviceNColorSpace_Alternate_get(CDeviceNColorSpace* self) {
  return frame::Standard({Self(self, kDeviceN)}, [&] { return self->GetAlternate(); }, DeliverSpace{});
}

KESTREL_EXPORT int CSharp_DeviceNColorSpace_Function_get(CDeviceNColorSpace* self) {
  return frame::Standard({Self(self, kDeviceN)}, [&] { return self->GetFunction(); }, DeliverFunction{});
}

KESTREL_EXPORT int CSharp_DeviceNColorSpace_Attributes_get(CDeviceNColorSpace* self) {
  return frame::Standard({Self(self, kDeviceN)}, [&] {
    // GetAttributes returns a raw pointer to a new object. Wrapping it at once gives DeliverNew
    // the owner type it also gets from the constructors.
    return std::unique_ptr<CPDFDict>(self->GetAttributes());
  }, frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT void CSharp_DeviceNColorSpace_DisposeChildren(CDeviceNColorSpace* self) {
  DisposeChildrenOf(self, kDeviceN);
}

KESTREL_EXPORT void CSharp_delete_DeviceNColorSpace(CDeviceNColorSpace* self) {
  frame::Standard({Self(self, kDeviceN)}, [&] { delete self; });
}

KESTREL_EXPORT int CSharp_new_DeviceNColorSpace(std::vector<std::u16string>* names, CColorSpace* alternate,
                                                CFunction* tintTransform) {
  return frame::Standard({ConstRef(names, "std::vector<std::wstring >"), ConstRef(alternate, "CColorSpace"),
                          ConstRef(tintTransform, "CFunction")},
                         [&] { return std::make_unique<CDeviceNColorSpace>(*names, *alternate, *tintTransform); },
                         frame::DeliverNew{FactoryClass::DeviceNColorSpace});
}

// ---- Ink, SeparationPlate, SeparationParams ----

KESTREL_EXPORT void CSharp_delete_Ink(CInk* self) { DeleteRecord(self); }

// An ink has no children to let go of. The pointer is not even looked at, so null is accepted.
KESTREL_EXPORT void CSharp_Ink_DisposeChildren(CInk*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT int CSharp_new_SeparationPlate(CInk* ink) {
  // The plate is built from a temporary copy, and the caller's ink remains the caller's to delete.
  return frame::Standard({frame::Value(ink, kInk)}, [&] { return std::make_unique<CSeparationPlate>(CInk(*ink)); },
                         frame::DeliverNew{FactoryClass::SeparationPlate});
}

KESTREL_EXPORT void CSharp_delete_SeparationPlate(CSeparationPlate* self) { DeleteRecord(self); }

KESTREL_EXPORT void CSharp_SeparationPlate_AssignNozzleInternal(CSeparationPlate* self, BaseOutputNozzle* nozzle) {
  // Only self is checked, because a null nozzle is a valid argument.
  frame::Standard({Self(self, kPlate)}, [&] { self->AssignNozzleInternal(nozzle); });
}

KESTREL_EXPORT void CSharp_SeparationPlate_DisposeChildren(CSeparationPlate*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT int CSharp_new_SeparationParams(std::vector<CSeparationPlate>* plates) {
  return frame::Standard({frame::Value(plates, kPlates)}, [&] { return std::make_unique<CSeparationParams>(*plates); },
                         frame::DeliverNew{FactoryClass::SeparationParams});
}

KESTREL_EXPORT void CSharp_delete_SeparationParams(CSeparationParams* self) { DeleteRecord(self); }

KESTREL_EXPORT void CSharp_SeparationParams_DisposeChildren(CSeparationParams*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT std::vector<CSeparationPlate>* CSharp_SeparationParams_Plates_get(CSeparationParams* self) {
  // Editing the returned vector does not touch the record: a plate added to it counts only after
  // Plates_set is called with that vector.
  return frame::Standard({Self(self, kParams)}, [&] { return new std::vector<CSeparationPlate>(self->GetPlates()); });
}

KESTREL_EXPORT void CSharp_SeparationParams_Plates_set(CSeparationParams* self, std::vector<CSeparationPlate>* plates) {
  frame::Standard({Self(self, kParams), frame::Value(plates, kPlates)}, [&] { self->SetPlates(*plates); });
}

KESTREL_EXPORT int CSharp_SeparationParams_OCContext_get(CSeparationParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] {
    // The record's own copy: .NET must not free it.
    HandOverPart(FactoryClass::OptionalContentContext, const_cast<COptionalContentContext*>(self->GetOCContext()));
    return 0;
  });
}

KESTREL_EXPORT void CSharp_SeparationParams_OCContext_set(CSeparationParams* self, COptionalContentContext* context) {
  // No check on context, as null is the way to clear it.
  frame::Standard({Self(self, kParams)}, [&] { self->SetOCContext(context); });
}
