// The exports of ColorSpace, NamedColorSpace and Color.
#pragma once

#include <cstdint>
#include <vector>

#include "model/color/Color.h"
#include "model/color/ColorSpace.h"
#include "model/color/ColorSpaceKinds.h"
#include "model/interop/Callbacks.h"
#include "win/Types.h"

namespace kestrel::interop {
// Hands a color space to .NET as the class of its exact type.
std::int32_t MakeManagedColorSpace(CColorSpace* space, std::int32_t owned);
}  // namespace kestrel::interop

KESTREL_EXPORT void CSharp_ColorSpace_DisposeChildren(kestrel::CColorSpace* self);
KESTREL_EXPORT win::BSTR CSharp_ColorSpace_Name_get(kestrel::CColorSpace* self);
KESTREL_EXPORT int CSharp_ColorSpace_NumComponents_get(kestrel::CColorSpace* self);
// A new object of its class that .NET owns: the space's PDF object, made
// under its document when the thread knows it.
KESTREL_EXPORT int CSharp_ColorSpace_PDFObject_get(kestrel::CColorSpace* self);
KESTREL_EXPORT unsigned int CSharp_ColorSpace_SameTypeEquals(kestrel::CColorSpace* self, kestrel::CColorSpace* other);
KESTREL_EXPORT win::BSTR CSharp_ColorSpace_ToString(kestrel::CColorSpace* self);
KESTREL_EXPORT void CSharp_delete_ColorSpace(kestrel::CColorSpace* self);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_NamedColorSpaceUpcast(kestrel::CNamedColorSpace* self);
KESTREL_EXPORT void CSharp_NamedColorSpace_DisposeChildren(kestrel::CNamedColorSpace* self);
// Named spaces belong to no thread: any thread may use them.
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceCMYK();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceGray();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGB();
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGBA();
KESTREL_EXPORT unsigned int CSharp_NamedColorSpace_SameTypeEquals(kestrel::CNamedColorSpace* self,
                                                                  kestrel::CNamedColorSpace* other);
KESTREL_EXPORT void CSharp_delete_NamedColorSpace(kestrel::CNamedColorSpace* self);
KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_0(win::BSTR name);
KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_1(win::BSTR name, int flag);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_CalGrayColorSpaceUpcast(kestrel::CCalGrayColorSpace* self);
KESTREL_EXPORT int CSharp_new_CalGrayColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                        double gamma);
KESTREL_EXPORT int CSharp_new_CalGrayColorSpace__SWIG_1(std::vector<double>* whitePoint);
KESTREL_EXPORT std::vector<double>* CSharp_CalGrayColorSpace_WhitePoint_get(kestrel::CCalGrayColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_CalGrayColorSpace_BlackPoint_get(kestrel::CCalGrayColorSpace* self);
KESTREL_EXPORT double CSharp_CalGrayColorSpace_Gamma_get(kestrel::CCalGrayColorSpace* self);
KESTREL_EXPORT void CSharp_CalGrayColorSpace_DisposeChildren(kestrel::CCalGrayColorSpace* self);
KESTREL_EXPORT void CSharp_delete_CalGrayColorSpace(kestrel::CCalGrayColorSpace* self);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_CalRGBColorSpaceUpcast(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT int CSharp_new_CalRGBColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                       std::vector<double>* gamma, std::vector<double>* matrix);
KESTREL_EXPORT int CSharp_new_CalRGBColorSpace__SWIG_1(std::vector<double>* whitePoint);
KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_WhitePoint_get(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_BlackPoint_get(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_Gamma_get(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_Matrix_get(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT void CSharp_CalRGBColorSpace_DisposeChildren(kestrel::CCalRGBColorSpace* self);
KESTREL_EXPORT void CSharp_delete_CalRGBColorSpace(kestrel::CCalRGBColorSpace* self);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_LabColorSpaceUpcast(kestrel::CLabColorSpace* self);
KESTREL_EXPORT int CSharp_new_LabColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                    std::vector<double>* range);
KESTREL_EXPORT int CSharp_new_LabColorSpace__SWIG_1(std::vector<double>* whitePoint);
KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_WhitePoint_get(kestrel::CLabColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_BlackPoint_get(kestrel::CLabColorSpace* self);
KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_Range_get(kestrel::CLabColorSpace* self);
KESTREL_EXPORT void CSharp_LabColorSpace_DisposeChildren(kestrel::CLabColorSpace* self);
KESTREL_EXPORT void CSharp_delete_LabColorSpace(kestrel::CLabColorSpace* self);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_ICCBasedColorSpaceUpcast(kestrel::CICCBasedColorSpace* self);
KESTREL_EXPORT int CSharp_new_ICCBasedColorSpace__SWIG_0(kestrel::CPDFStream* stream, int components);
KESTREL_EXPORT int CSharp_new_ICCBasedColorSpace__SWIG_1(kestrel::CPDFStream* stream);
// A new space .NET owns, or none; setting null removes the alternate.
KESTREL_EXPORT int CSharp_ICCBasedColorSpace_Alternate_get(kestrel::CICCBasedColorSpace* self);
KESTREL_EXPORT void CSharp_ICCBasedColorSpace_Alternate_set(kestrel::CICCBasedColorSpace* self,
                                                            kestrel::CColorSpace* alternate);
KESTREL_EXPORT std::vector<double>* CSharp_ICCBasedColorSpace_Range_get(kestrel::CICCBasedColorSpace* self);
KESTREL_EXPORT void CSharp_ICCBasedColorSpace_Range_set(kestrel::CICCBasedColorSpace* self, std::vector<double>* range);
// A new handle on the profile stream.
KESTREL_EXPORT int CSharp_ICCBasedColorSpace_Stream_get(kestrel::CICCBasedColorSpace* self);
KESTREL_EXPORT void CSharp_ICCBasedColorSpace_DisposeChildren(kestrel::CICCBasedColorSpace* self);
KESTREL_EXPORT void CSharp_delete_ICCBasedColorSpace(kestrel::CICCBasedColorSpace* self);

KESTREL_EXPORT kestrel::CColorSpace* CSharp_IndexedColorSpaceUpcast(kestrel::CIndexedColorSpace* self);
// The lookup crosses as .NET's Int32Vector (32-bit samples, whatever the
// width of long here).
KESTREL_EXPORT int CSharp_new_IndexedColorSpace(kestrel::CColorSpace* base, int hival,
                                                std::vector<std::int32_t>* lookup);
// A new space .NET owns, read afresh on every call.
KESTREL_EXPORT int CSharp_IndexedColorSpace_Base_get(kestrel::CIndexedColorSpace* self);
KESTREL_EXPORT int CSharp_IndexedColorSpace_HiVal_get(kestrel::CIndexedColorSpace* self);
KESTREL_EXPORT std::vector<std::int32_t>* CSharp_IndexedColorSpace_Lookup_get(kestrel::CIndexedColorSpace* self);
KESTREL_EXPORT void CSharp_IndexedColorSpace_DisposeChildren(kestrel::CIndexedColorSpace* self);
KESTREL_EXPORT void CSharp_delete_IndexedColorSpace(kestrel::CIndexedColorSpace* self);

KESTREL_EXPORT int CSharp_new_Color__SWIG_0(double gray);
KESTREL_EXPORT int CSharp_new_Color__SWIG_1(double red, double green, double blue);
KESTREL_EXPORT int CSharp_new_Color__SWIG_2(double cyan, double magenta, double yellow, double black);
// A null space is refused; a device family gives a device color.
KESTREL_EXPORT int CSharp_new_Color__SWIG_3(kestrel::CColorSpace* space, std::vector<double>* values);
KESTREL_EXPORT void CSharp_delete_Color(kestrel::CColor* self);
KESTREL_EXPORT void CSharp_Color_DisposeChildren(kestrel::CColor* self);
// A new pattern .NET owns; none unless the color is a pattern's.
KESTREL_EXPORT int CSharp_Color_Pattern_get(kestrel::CColor* self);
KESTREL_EXPORT int CSharp_new_Color__SWIG_4(kestrel::CPattern* pattern);
KESTREL_EXPORT unsigned int CSharp_Color_SameTypeEquals(kestrel::CColor* self, kestrel::CColor* other);
// A new space object .NET owns on every call.
KESTREL_EXPORT int CSharp_Color_Space_get(kestrel::CColor* self);
KESTREL_EXPORT win::BSTR CSharp_Color_ToString(kestrel::CColor* self);
KESTREL_EXPORT std::vector<double>* CSharp_Color_Value_get(kestrel::CColor* self);
