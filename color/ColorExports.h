// The exports of ColorSpace, NamedColorSpace and Color.
#pragma once

#include <cstdint>
#include <vector>

#include "color/Color.h"
#include "color/ColorSpace.h"
#include "interop/Callbacks.h"
#include "win/Types.h"

namespace kestrel::interop {
// Hands a colour space to .NET as the class of its exact type.
std::int32_t MakeManagedColorSpace(CColorSpace* space, std::int32_t owned);
}  // namespace kestrel::interop

// Leaves self alive; CSharp_delete_ColorSpace is still needed.
KESTREL_EXPORT void CSharp_ColorSpace_DisposeChildren(kestrel::CColorSpace* self);
KESTREL_EXPORT win::BSTR CSharp_ColorSpace_Name_get(kestrel::CColorSpace* self);
KESTREL_EXPORT int CSharp_ColorSpace_NumComponents_get(kestrel::CColorSpace* self);
KESTREL_EXPORT int CSharp_ColorSpace_PDFObject_get(kestrel::CColorSpace* self);
// The result is 32 bits wide because .NET by default marshals a bool as four bytes, whereas a C++
// bool is usually one.
KESTREL_EXPORT unsigned int CSharp_ColorSpace_SameTypeEquals(kestrel::CColorSpace* self, kestrel::CColorSpace* other);
KESTREL_EXPORT win::BSTR CSharp_ColorSpace_ToString(kestrel::CColorSpace* self);
KESTREL_EXPORT void CSharp_delete_ColorSpace(kestrel::CColorSpace* self);

// A base subobject may lie at a different address from the derived object, so a named space has to
// be converted here before its pointer goes to an export that takes CColorSpace.
KESTREL_EXPORT kestrel::CColorSpace* CSharp_NamedColorSpaceUpcast(kestrel::CNamedColorSpace* self);
KESTREL_EXPORT void CSharp_NamedColorSpace_DisposeChildren(kestrel::CNamedColorSpace* self);
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceCMYK();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceGray();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGB();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGBA();
KESTREL_EXPORT unsigned int CSharp_NamedColorSpace_SameTypeEquals(kestrel::CNamedColorSpace* self,
                                                                  kestrel::CNamedColorSpace* other);
// Call one delete export per object, not this one and then CSharp_delete_ColorSpace on the upcast
// pointer.
KESTREL_EXPORT void CSharp_delete_NamedColorSpace(kestrel::CNamedColorSpace* self);
KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_0(win::BSTR name);
// The flag has no effect on the result.
KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_1(win::BSTR name, int flag);

KESTREL_EXPORT int CSharp_new_Color__SWIG_0(double gray);
KESTREL_EXPORT int CSharp_new_Color__SWIG_1(double red, double green, double blue);
KESTREL_EXPORT int CSharp_new_Color__SWIG_2(double cyan, double magenta, double yellow, double black);
// The vector needs exactly 1, 3 or 4 values, for DeviceGray, DeviceRGB or DeviceCMYK. It is read
// and stays with the caller.
KESTREL_EXPORT int CSharp_new_Color__SWIG_3(kestrel::CColorSpace* space, std::vector<double>* values);
// Accepts null and then does nothing.
KESTREL_EXPORT void CSharp_delete_Color(kestrel::CColor* self);
KESTREL_EXPORT void CSharp_Color_DisposeChildren(kestrel::CColor* self);
KESTREL_EXPORT int CSharp_Color_Pattern_get(kestrel::CColor* self);
KESTREL_EXPORT unsigned int CSharp_Color_SameTypeEquals(kestrel::CColor* self, kestrel::CColor* other);
// Each call yields a new space that the caller owns.
KESTREL_EXPORT int CSharp_Color_Space_get(kestrel::CColor* self);
KESTREL_EXPORT win::BSTR CSharp_Color_ToString(kestrel::CColor* self);
// Returns a heap vector that the caller must delete, unlike the integer results used for other
// objects.
KESTREL_EXPORT std::vector<double>* CSharp_Color_Value_get(kestrel::CColor* self);
