// The exports of Matrix, Point, Quad and Rect.
#pragma once

#include "model/binding/Geometry.h"
#include "model/interop/Callbacks.h"

#define KESTREL_GEOMETRY_FIELD_DECL(Net, Native, Field)                  \
  KESTREL_EXPORT double CSharp_##Net##_##Field##_get(kestrel::Native* self); \
  KESTREL_EXPORT void CSharp_##Net##_##Field##_set(kestrel::Native* self, double value);

#define KESTREL_GEOMETRY_COMMON_DECL(Net, Native)                          \
  KESTREL_EXPORT void CSharp_delete_##Net(kestrel::Native* self);          \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_ToString(kestrel::Native* self); \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(kestrel::Native* self);

KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, A)
KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, B)
KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, C)
KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, D)
KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, H)
KESTREL_GEOMETRY_FIELD_DECL(Matrix, CMatrix, V)
KESTREL_GEOMETRY_COMMON_DECL(Matrix, CMatrix)
KESTREL_EXPORT int CSharp_new_Matrix__SWIG_0();
KESTREL_EXPORT int CSharp_new_Matrix__SWIG_1(double a, double b, double c, double d, double h, double v);
// The operations leave self as it is: each result is a new matrix .NET owns.
KESTREL_EXPORT int CSharp_Matrix_Concat(kestrel::CMatrix* self, kestrel::CMatrix* other);
KESTREL_EXPORT int CSharp_Matrix_Multiply(kestrel::CMatrix* first, kestrel::CMatrix* second);
KESTREL_EXPORT int CSharp_Matrix_Invert(kestrel::CMatrix* self);
KESTREL_EXPORT int CSharp_Matrix_Rotate(kestrel::CMatrix* self, double degrees);
KESTREL_EXPORT int CSharp_Matrix_Scale(kestrel::CMatrix* self, double sx, double sy);
KESTREL_EXPORT int CSharp_Matrix_Translate(kestrel::CMatrix* self, double tx, double ty);
KESTREL_EXPORT unsigned int CSharp_Matrix_SameTypeEquals(kestrel::CMatrix* self, kestrel::CMatrix* other);

KESTREL_GEOMETRY_FIELD_DECL(Point, CPoint, H)
KESTREL_GEOMETRY_FIELD_DECL(Point, CPoint, V)
KESTREL_GEOMETRY_COMMON_DECL(Point, CPoint)
KESTREL_EXPORT int CSharp_new_Point__SWIG_0();
KESTREL_EXPORT int CSharp_new_Point__SWIG_1(double h, double v);
// A new point .NET owns; self stays as it is (so for DistanceTransform).
KESTREL_EXPORT int CSharp_Point_Transform(kestrel::CPoint* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT int CSharp_Point_DistanceTransform(kestrel::CPoint* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT unsigned int CSharp_Point_SameTypeEquals(kestrel::CPoint* self, kestrel::CPoint* other);

KESTREL_GEOMETRY_COMMON_DECL(Quad, CQuad)
KESTREL_EXPORT int CSharp_new_Quad__SWIG_0();
KESTREL_EXPORT int CSharp_new_Quad__SWIG_1(kestrel::CPoint* topLeft, kestrel::CPoint* topRight,
                                           kestrel::CPoint* bottomLeft, kestrel::CPoint* bottomRight);
// The corners are parts of the quad (flag 0): valid while it lives; never
// freed by .NET.
KESTREL_EXPORT int CSharp_Quad_TopLeft_get(kestrel::CQuad* self);
KESTREL_EXPORT int CSharp_Quad_TopRight_get(kestrel::CQuad* self);
KESTREL_EXPORT int CSharp_Quad_BottomLeft_get(kestrel::CQuad* self);
KESTREL_EXPORT int CSharp_Quad_BottomRight_get(kestrel::CQuad* self);
// A new rectangle (and below a new quad) .NET owns; self stays as it is.
KESTREL_EXPORT int CSharp_Quad_ToRect(kestrel::CQuad* self);
KESTREL_EXPORT int CSharp_Quad_Transform(kestrel::CQuad* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT unsigned int CSharp_Quad_SameTypeEquals(kestrel::CQuad* self, kestrel::CQuad* other);

KESTREL_GEOMETRY_FIELD_DECL(Rect, CRect, LLx)
KESTREL_GEOMETRY_FIELD_DECL(Rect, CRect, LLy)
KESTREL_GEOMETRY_FIELD_DECL(Rect, CRect, URx)
KESTREL_GEOMETRY_FIELD_DECL(Rect, CRect, URy)
KESTREL_GEOMETRY_COMMON_DECL(Rect, CRect)
KESTREL_EXPORT int CSharp_new_Rect__SWIG_0();
KESTREL_EXPORT int CSharp_new_Rect__SWIG_1(double x1, double y1, double x2, double y2);
#define KESTREL_RECT_SIDE_DECL(Side)                                  \
  KESTREL_EXPORT double CSharp_Rect_##Side##_get(kestrel::CRect* self); \
  KESTREL_EXPORT void CSharp_Rect_##Side##_set(kestrel::CRect* self, double value);
KESTREL_RECT_SIDE_DECL(Left)
KESTREL_RECT_SIDE_DECL(Bottom)
KESTREL_RECT_SIDE_DECL(Right)
KESTREL_RECT_SIDE_DECL(Top)
KESTREL_EXPORT double CSharp_Rect_Width_get(kestrel::CRect* self);
KESTREL_EXPORT double CSharp_Rect_Height_get(kestrel::CRect* self);
KESTREL_EXPORT int CSharp_Rect_RoundedWidth_get(kestrel::CRect* self);
KESTREL_EXPORT int CSharp_Rect_RoundedHeight_get(kestrel::CRect* self);
KESTREL_EXPORT unsigned int CSharp_Rect_InRect(kestrel::CRect* self, kestrel::CRect* other);
KESTREL_EXPORT unsigned int CSharp_Rect_Overlaps(kestrel::CRect* self, kestrel::CRect* other);
KESTREL_EXPORT unsigned int CSharp_Rect_IsEmpty(kestrel::CRect* self);
// A new rectangle .NET owns (so for Transform); self stays as it is.
KESTREL_EXPORT int CSharp_Rect_Intersect(kestrel::CRect* self, kestrel::CRect* other);
KESTREL_EXPORT int CSharp_Rect_Transform(kestrel::CRect* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT unsigned int CSharp_Rect_SameTypeEquals(kestrel::CRect* self, kestrel::CRect* other);
