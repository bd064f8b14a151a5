// The exports of Pattern, ShadingPattern, AxialShadingPattern and Shading.
#pragma once

#include <cstdint>
#include <vector>

#include "model/color/FunctionExports.h"
#include "model/color/Pattern.h"
#include "model/interop/VectorExports.h"
#include "win/Types.h"

namespace kestrel::interop {
// Hands a pattern to .NET as the class of its exact type.
std::int32_t MakeManagedPattern(CPattern* pattern, std::int32_t owned);
}  // namespace kestrel::interop

// A new object of its class that .NET owns, over the pattern's dictionary
// (or stream).
KESTREL_EXPORT int CSharp_Pattern_PDFObject_get(kestrel::CPattern* self);
KESTREL_EXPORT win::BSTR CSharp_Pattern_ToString(kestrel::CPattern* self);
KESTREL_EXPORT void CSharp_Pattern_DisposeChildren(kestrel::CPattern* self);
KESTREL_EXPORT void CSharp_delete_Pattern(kestrel::CPattern* self);

// A new space .NET owns; GraphicState a detached copy, or none.
KESTREL_EXPORT int CSharp_Shading_ColorSpace_get(kestrel::CShading* self);
KESTREL_EXPORT int CSharp_Shading_GraphicState_get(kestrel::CShading* self);
KESTREL_EXPORT void CSharp_Shading_DisposeChildren(kestrel::CShading* self);
KESTREL_EXPORT kestrel::CElement* CSharp_ShadingUpcast(kestrel::CShading* self);
KESTREL_EXPORT void CSharp_delete_Shading(kestrel::CShading* self);

KESTREL_EXPORT int CSharp_ShadingPattern_ColorSpace_get(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_ShadingPattern_ColorSpace_set(kestrel::CShadingPattern* self, kestrel::CColorSpace* space);
// A new color (and below a new rectangle) .NET owns, or none when the
// shading has no such entry; setting null removes the entry.
KESTREL_EXPORT int CSharp_ShadingPattern_BackgroundColor_get(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_ShadingPattern_BackgroundColor_set(kestrel::CShadingPattern* self, kestrel::CColor* color);
KESTREL_EXPORT int CSharp_ShadingPattern_BoundingBox_get(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_ShadingPattern_BoundingBox_set(kestrel::CShadingPattern* self, kestrel::CRect* box);
KESTREL_EXPORT unsigned int CSharp_ShadingPattern_AntiAlias_get(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_ShadingPattern_AntiAlias_set(kestrel::CShadingPattern* self, unsigned int value);
KESTREL_EXPORT win::BSTR CSharp_ShadingPattern_ToString(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_ShadingPattern_DisposeChildren(kestrel::CShadingPattern* self);
KESTREL_EXPORT kestrel::CPattern* CSharp_ShadingPatternUpcast(kestrel::CShadingPattern* self);
KESTREL_EXPORT void CSharp_delete_ShadingPattern(kestrel::CShadingPattern* self);

KESTREL_EXPORT int CSharp_new_AxialShadingPattern(kestrel::CColorSpace* space, PointVectorNative* coords,
                                                  FunctionPtrVectorNative* functions);
// The entries are read back from the shading on every call, each as a new
// vector; Domain and Extend give null when absent, and null removes them.
KESTREL_EXPORT PointVectorNative* CSharp_AxialShadingPattern_Coords_get(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_AxialShadingPattern_Coords_set(kestrel::CAxialShadingPattern* self, PointVectorNative* coords);
KESTREL_EXPORT DoubleVectorNative* CSharp_AxialShadingPattern_Domain_get(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_AxialShadingPattern_Domain_set(kestrel::CAxialShadingPattern* self, DoubleVectorNative* values);
KESTREL_EXPORT BooleanVectorNative* CSharp_AxialShadingPattern_Extend_get(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_AxialShadingPattern_Extend_set(kestrel::CAxialShadingPattern* self, BooleanVectorNative* flags);
KESTREL_EXPORT FunctionPtrVectorNative* CSharp_AxialShadingPattern_Function_get(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_AxialShadingPattern_Function_set(kestrel::CAxialShadingPattern* self,
                                                            FunctionPtrVectorNative* functions);
KESTREL_EXPORT win::BSTR CSharp_AxialShadingPattern_ToString(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_AxialShadingPattern_DisposeChildren(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT kestrel::CShadingPattern* CSharp_AxialShadingPatternUpcast(kestrel::CAxialShadingPattern* self);
KESTREL_EXPORT void CSharp_delete_AxialShadingPattern(kestrel::CAxialShadingPattern* self);
