// The exports of Matrix, Point, Quad and Rect.
#include "model/binding/Geometry.h"
#include "model/interop/Export.h"
#include "model/interop/GeometryExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

namespace {

const frame::Deliver kMatrix{FactoryClass::Matrix};
const frame::Deliver kPoint{FactoryClass::Point};
const frame::Deliver kQuad{FactoryClass::Quad};
const frame::Deliver kRect{FactoryClass::Rect};

}  // namespace

// Raw field access, without a frame.
#define KESTREL_GEOMETRY_FIELD(Net, Native, Field)                                              \
  KESTREL_EXPORT double CSharp_##Net##_##Field##_get(Native* self) {                            \
    return frame::Plain({Self(self, #Native)}, [&] { return self->Field; });                    \
  }                                                                                             \
  KESTREL_EXPORT void CSharp_##Net##_##Field##_set(Native* self, double value) {                \
    frame::Plain({Self(self, #Native)}, [&] { self->Field = value; });                          \
  }

#define KESTREL_GEOMETRY_COMMON(Net, Native, ToStringFrame)                                                    \
  KESTREL_EXPORT void CSharp_delete_##Net(Native* self) {                                                      \
    frame::Plain({Self(self, #Native)}, [&] { delete self; });                                                 \
  }                                                                                                            \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_ToString(Native* self) {                                             \
    return frame::ToStringFrame({Self(self, #Native)}, [&] { return self->ToString(); }, frame::ToBstr{});      \
  }                                                                                                            \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Native* self) {                                           \
    frame::Standard({Self(self, #Native)}, [] {});                                                             \
  }

// ---- Matrix ----

KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, A)
KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, B)
KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, C)
KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, D)
KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, H)
KESTREL_GEOMETRY_FIELD(Matrix, CMatrix, V)
KESTREL_GEOMETRY_COMMON(Matrix, CMatrix, Standard)

KESTREL_EXPORT int CSharp_new_Matrix__SWIG_0() {
  return frame::Standard({}, [] { return CMatrix(); }, kMatrix);
}

KESTREL_EXPORT int CSharp_new_Matrix__SWIG_1(double a, double b, double c, double d, double h, double v) {
  return frame::Standard({}, [&] { return CMatrix(a, b, c, d, h, v); }, kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Concat(CMatrix* self, CMatrix* other) {
  return frame::Standard({Self(self, "CMatrix"), ConstRef(other, "CMatrix")}, [&] { return self->Concat(*other); },
                         kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Multiply(CMatrix* first, CMatrix* second) {
  return frame::Standard({ConstRef(first, "CMatrix"), ConstRef(second, "CMatrix")},
                         [&] { return CMatrix::Multiply(*first, *second); }, kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Invert(CMatrix* self) {
  return frame::Standard({Self(self, "CMatrix")}, [&] { return self->Invert(); }, kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Rotate(CMatrix* self, double degrees) {
  return frame::Standard({Self(self, "CMatrix")}, [&] { return self->Rotate(degrees); }, kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Scale(CMatrix* self, double sx, double sy) {
  return frame::Standard({Self(self, "CMatrix")}, [&] { return self->Scale(sx, sy); }, kMatrix);
}

KESTREL_EXPORT int CSharp_Matrix_Translate(CMatrix* self, double tx, double ty) {
  return frame::Standard({Self(self, "CMatrix")}, [&] { return self->Translate(tx, ty); }, kMatrix);
}

KESTREL_EXPORT unsigned int CSharp_Matrix_SameTypeEquals(CMatrix* self, CMatrix* other) {
  return frame::FramedNoHandlers({ConstSelf(self, "CMatrix"), ConstRef(other, "CMatrix")},
                                 [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

// ---- Point ----

KESTREL_GEOMETRY_FIELD(Point, CPoint, H)
KESTREL_GEOMETRY_FIELD(Point, CPoint, V)
KESTREL_GEOMETRY_COMMON(Point, CPoint, Plain)

KESTREL_EXPORT int CSharp_new_Point__SWIG_0() { return frame::Plain({}, [] { return CPoint(); }, kPoint); }

KESTREL_EXPORT int CSharp_new_Point__SWIG_1(double h, double v) {
  return frame::Plain({}, [&] { return CPoint(h, v); }, kPoint);
}

KESTREL_EXPORT int CSharp_Point_Transform(CPoint* self, CMatrix* matrix) {
  return frame::Plain({Self(self, "CPoint"), ConstRef(matrix, "CMatrix")}, [&] { return self->Transform(*matrix); },
                      kPoint);
}

KESTREL_EXPORT int CSharp_Point_DistanceTransform(CPoint* self, CMatrix* matrix) {
  return frame::Plain({Self(self, "CPoint"), ConstRef(matrix, "CMatrix")},
                      [&] { return self->DistanceTransform(*matrix); }, kPoint);
}

KESTREL_EXPORT unsigned int CSharp_Point_SameTypeEquals(CPoint* self, CPoint* other) {
  return frame::Plain({ConstSelf(self, "CPoint"), ConstRef(other, "CPoint")},
                      [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

// ---- Quad ----

KESTREL_GEOMETRY_COMMON(Quad, CQuad, Plain)

KESTREL_EXPORT int CSharp_new_Quad__SWIG_0() { return frame::Plain({}, [] { return CQuad(); }, kQuad); }

KESTREL_EXPORT int CSharp_new_Quad__SWIG_1(CPoint* topLeft, CPoint* topRight, CPoint* bottomLeft,
                                           CPoint* bottomRight) {
  return frame::Plain({ConstRef(topLeft, "CPoint"), ConstRef(topRight, "CPoint"), ConstRef(bottomLeft, "CPoint"),
                       ConstRef(bottomRight, "CPoint")},
                      [&] { return CQuad(*topLeft, *topRight, *bottomLeft, *bottomRight); }, kQuad);
}

// The corners are views into the quadrilateral: .NET must not free them.
#define KESTREL_QUAD_CORNER(Corner)                                                           \
  KESTREL_EXPORT int CSharp_Quad_##Corner##_get(CQuad* self) {                                \
    return frame::Plain({Self(self, "CQuad")}, [&] {                                          \
      HandOverPart(FactoryClass::Point, &self->Corner);                                       \
      return 0;                                                                               \
    });                                                                                       \
  }
KESTREL_QUAD_CORNER(TopLeft)
KESTREL_QUAD_CORNER(TopRight)
KESTREL_QUAD_CORNER(BottomLeft)
KESTREL_QUAD_CORNER(BottomRight)

KESTREL_EXPORT int CSharp_Quad_ToRect(CQuad* self) {
  return frame::Plain({Self(self, "CQuad")}, [&] { return self->ToRect(); }, kRect);
}

KESTREL_EXPORT int CSharp_Quad_Transform(CQuad* self, CMatrix* matrix) {
  return frame::Plain({Self(self, "CQuad"), ConstRef(matrix, "CMatrix")}, [&] { return self->Transform(*matrix); },
                      kQuad);
}

KESTREL_EXPORT unsigned int CSharp_Quad_SameTypeEquals(CQuad* self, CQuad* other) {
  return frame::Plain({ConstSelf(self, "CQuad"), ConstRef(other, "CQuad")},
                      [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

// ---- Rect ----

KESTREL_GEOMETRY_FIELD(Rect, CRect, LLx)
KESTREL_GEOMETRY_FIELD(Rect, CRect, LLy)
KESTREL_GEOMETRY_FIELD(Rect, CRect, URx)
KESTREL_GEOMETRY_FIELD(Rect, CRect, URy)
KESTREL_GEOMETRY_COMMON(Rect, CRect, Plain)

KESTREL_EXPORT int CSharp_new_Rect__SWIG_0() { return frame::Plain({}, [] { return CRect(); }, kRect); }

KESTREL_EXPORT int CSharp_new_Rect__SWIG_1(double x1, double y1, double x2, double y2) {
  return frame::Plain({}, [&] { return CRect(x1, y1, x2, y2); }, kRect);
}

#define KESTREL_RECT_SIDE(Side)                                                         \
  KESTREL_EXPORT double CSharp_Rect_##Side##_get(CRect* self) {                         \
    return frame::Standard({Self(self, "CRect")}, [&] { return self->Get##Side(); });   \
  }                                                                                     \
  KESTREL_EXPORT void CSharp_Rect_##Side##_set(CRect* self, double value) {             \
    frame::Standard({Self(self, "CRect")}, [&] { self->Set##Side(value); });            \
  }
KESTREL_RECT_SIDE(Left)
KESTREL_RECT_SIDE(Bottom)
KESTREL_RECT_SIDE(Right)
KESTREL_RECT_SIDE(Top)

KESTREL_EXPORT double CSharp_Rect_Width_get(CRect* self) {
  return frame::Standard({Self(self, "CRect")}, [&] { return self->GetWidth(); });
}

KESTREL_EXPORT double CSharp_Rect_Height_get(CRect* self) {
  return frame::Standard({Self(self, "CRect")}, [&] { return self->GetHeight(); });
}

KESTREL_EXPORT int CSharp_Rect_RoundedWidth_get(CRect* self) {
  return frame::Standard({Self(self, "CRect")}, [&] { return self->GetRoundedWidth(); });
}

KESTREL_EXPORT int CSharp_Rect_RoundedHeight_get(CRect* self) {
  return frame::Standard({Self(self, "CRect")}, [&] { return self->GetRoundedHeight(); });
}

KESTREL_EXPORT unsigned int CSharp_Rect_InRect(CRect* self, CRect* other) {
  return frame::Plain({Self(self, "CRect"), ConstRef(other, "CRect")}, [&] { return self->InRect(*other); },
                      frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Rect_Overlaps(CRect* self, CRect* other) {
  return frame::Plain({Self(self, "CRect"), ConstRef(other, "CRect")}, [&] { return self->Overlaps(*other); },
                      frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Rect_IsEmpty(CRect* self) {
  return frame::Plain({Self(self, "CRect")}, [&] { return self->IsEmpty(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Rect_Intersect(CRect* self, CRect* other) {
  return frame::Plain({Self(self, "CRect"), ConstRef(other, "CRect")}, [&] { return self->Intersect(*other); },
                      kRect);
}

KESTREL_EXPORT int CSharp_Rect_Transform(CRect* self, CMatrix* matrix) {
  return frame::Plain({Self(self, "CRect"), ConstRef(matrix, "CMatrix")}, [&] { return self->Transform(*matrix); },
                      kRect);
}

KESTREL_EXPORT unsigned int CSharp_Rect_SameTypeEquals(CRect* self, CRect* other) {
  return frame::Plain({ConstSelf(self, "CRect"), ConstRef(other, "CRect")},
                      [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}
