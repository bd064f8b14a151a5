// The exports of circle and square annotations, and of line annotations.
#pragma once

#include "model/annotations/BorderStyleExports.h"
#include "model/annotations/LineAnnotation.h"
#include "model/annotations/ShapeAnnotations.h"

namespace kestrel {
class CForm;
class CPage;
}  // namespace kestrel

// The twins have the same exports under their own names.
// GenerateAppearance, here and for lines, gives a new form .NET owns, or
// none.
#define KESTREL_SHAPE_ANNOTATION_EXPORTS_DECL(Net, Class)                                                     \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect);                 \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect, int position);   \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self);                                                      \
  KESTREL_EXPORT kestrel::CAnnotation* CSharp_##Net##Upcast(Class* object);                                  \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self);                                           \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self);                                         \
  KESTREL_BORDER_STYLE_EXPORTS_DECL(Net, Class)

KESTREL_SHAPE_ANNOTATION_EXPORTS_DECL(CircleAnnotation, kestrel::CCircleAnnotation)
KESTREL_SHAPE_ANNOTATION_EXPORTS_DECL(SquareAnnotation, kestrel::CSquareAnnotation)

// LineAnnotation
KESTREL_EXPORT int CSharp_new_LineAnnotation__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect,
                                                     kestrel::CPoint* start, kestrel::CPoint* end);
KESTREL_EXPORT int CSharp_new_LineAnnotation__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect,
                                                     kestrel::CPoint* start, kestrel::CPoint* end, int position);
KESTREL_EXPORT void CSharp_delete_LineAnnotation(kestrel::CLineAnnotation* self);
KESTREL_EXPORT kestrel::CAnnotation* CSharp_LineAnnotationUpcast(kestrel::CLineAnnotation* object);
KESTREL_EXPORT void CSharp_LineAnnotation_DisposeChildren(kestrel::CLineAnnotation* self);
KESTREL_EXPORT int CSharp_LineAnnotation_GenerateAppearance(kestrel::CLineAnnotation* self);
// A new point .NET owns (so for EndPoint); "L" without it is an error.
KESTREL_EXPORT int CSharp_LineAnnotation_StartPoint_get(kestrel::CLineAnnotation* self);
KESTREL_EXPORT void CSharp_LineAnnotation_StartPoint_set(kestrel::CLineAnnotation* self, kestrel::CPoint* point);
KESTREL_EXPORT int CSharp_LineAnnotation_EndPoint_get(kestrel::CLineAnnotation* self);
KESTREL_EXPORT void CSharp_LineAnnotation_EndPoint_set(kestrel::CLineAnnotation* self, kestrel::CPoint* point);
KESTREL_EXPORT int CSharp_LineAnnotation_StartPointEndingStyle_get(kestrel::CLineAnnotation* self);
KESTREL_EXPORT void CSharp_LineAnnotation_StartPointEndingStyle_set(kestrel::CLineAnnotation* self, int style);
KESTREL_EXPORT int CSharp_LineAnnotation_EndPointEndingStyle_get(kestrel::CLineAnnotation* self);
KESTREL_EXPORT void CSharp_LineAnnotation_EndPointEndingStyle_set(kestrel::CLineAnnotation* self, int style);
KESTREL_BORDER_STYLE_EXPORTS_DECL(LineAnnotation, kestrel::CLineAnnotation)
