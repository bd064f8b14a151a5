// The exports of polygon, polyline and ink annotations. Vertices and
// scribbles cross as PointVector.
#pragma once

#include "model/annotations/BorderStyleExports.h"
#include "model/annotations/PointListAnnotations.h"
#include "model/interop/VectorExports.h"

namespace kestrel {
class CPage;
}  // namespace kestrel

// The twins have the same exports under their own names.
// GenerateAppearance gives a new form .NET owns, or none; Vertices a new
// vector of copies, and setting writes the whole list.
#define KESTREL_VERTEX_ANNOTATION_EXPORTS_DECL(Net, Class)                                                  \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect,                 \
                                                PointVectorNative* vertices);                               \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect,                 \
                                                PointVectorNative* vertices, int position);                 \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self);                                                    \
  KESTREL_EXPORT kestrel::CAnnotation* CSharp_##Net##Upcast(Class* object);                                \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self);                                         \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self);                                       \
  KESTREL_EXPORT PointVectorNative* CSharp_##Net##_Vertices_get(Class* self);                              \
  KESTREL_EXPORT void CSharp_##Net##_Vertices_set(Class* self, PointVectorNative* vertices);               \
  KESTREL_BORDER_STYLE_EXPORTS_DECL(Net, Class)

KESTREL_VERTEX_ANNOTATION_EXPORTS_DECL(PolygonAnnotation, kestrel::CPolygonAnnotation)
KESTREL_VERTEX_ANNOTATION_EXPORTS_DECL(PolyLineAnnotation, kestrel::CPolyLineAnnotation)
KESTREL_EXPORT int CSharp_PolyLineAnnotation_StartPointEndingStyle_get(kestrel::CPolyLineAnnotation* self);
KESTREL_EXPORT void CSharp_PolyLineAnnotation_StartPointEndingStyle_set(kestrel::CPolyLineAnnotation* self, int style);
KESTREL_EXPORT int CSharp_PolyLineAnnotation_EndPointEndingStyle_get(kestrel::CPolyLineAnnotation* self);
KESTREL_EXPORT void CSharp_PolyLineAnnotation_EndPointEndingStyle_set(kestrel::CPolyLineAnnotation* self, int style);

// InkAnnotation
KESTREL_EXPORT int CSharp_new_InkAnnotation__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_new_InkAnnotation__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect, int position);
KESTREL_EXPORT void CSharp_delete_InkAnnotation(kestrel::CInkAnnotation* self);
KESTREL_EXPORT kestrel::CAnnotation* CSharp_InkAnnotationUpcast(kestrel::CInkAnnotation* object);
KESTREL_EXPORT void CSharp_InkAnnotation_DisposeChildren(kestrel::CInkAnnotation* self);
// A new form .NET owns, or none.
KESTREL_EXPORT int CSharp_InkAnnotation_GenerateAppearance(kestrel::CInkAnnotation* self);
KESTREL_EXPORT void CSharp_InkAnnotation_AddScribble(kestrel::CInkAnnotation* self, PointVectorNative* points);
KESTREL_EXPORT int CSharp_InkAnnotation_NumScribbles_get(kestrel::CInkAnnotation* self);
// A new vector of copies; null for an index outside the list.
KESTREL_EXPORT PointVectorNative* CSharp_InkAnnotation_GetScribble(kestrel::CInkAnnotation* self, int index);
KESTREL_EXPORT void CSharp_InkAnnotation_RemoveScribble(kestrel::CInkAnnotation* self, int index);
KESTREL_BORDER_STYLE_EXPORTS_DECL(InkAnnotation, kestrel::CInkAnnotation)
