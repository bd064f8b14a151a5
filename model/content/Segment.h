// Path segments: plain values, one class per path-construction operator,
// all made from the one list below. Each appends itself to path data as its
// operator code followed by its values in the engine's fixed point.
#pragma once

#include <string>
#include <vector>

#include "engine/include/KestrelContentTypes.h"
#include "model/binding/Geometry.h"

// F(x, type, field, label): a kind's fields in the order of its path data
// and its text; type is Point (a CPoint: two values) or Double (one value);
// x is passed through to F.
#define KESTREL_SEGMENT_FIELDS_MoveTo(F, x) F(x, Point, Point, "")
#define KESTREL_SEGMENT_FIELDS_LineTo(F, x) F(x, Point, Point, "")
#define KESTREL_SEGMENT_FIELDS_CurveTo(F, x) F(x, Point, Point1, "") F(x, Point, Point2, "") F(x, Point, Point3, "")
#define KESTREL_SEGMENT_FIELDS_CurveToV(F, x) F(x, Point, Point2, "") F(x, Point, Point3, "")
#define KESTREL_SEGMENT_FIELDS_CurveToY(F, x) F(x, Point, Point1, "") F(x, Point, Point3, "")
#define KESTREL_SEGMENT_FIELDS_RectSegment(F, x) \
  F(x, Point, Point, "lowerLeft=") F(x, Double, Width, "width=") F(x, Double, Height, "height=")
#define KESTREL_SEGMENT_FIELDS_ClosePath(F, x)

// K(kind, path code, V): the seven kinds; V is KESTREL_SEGMENT_VALUES for
// the kinds made from values (by points and by coordinates), and
// KESTREL_SEGMENT_NO_VALUES for the close path.
#define KESTREL_SEGMENT_KINDS(K, V, N) \
  K(MoveTo, kPathMoveTo, V)            \
  K(LineTo, kPathLineTo, V)            \
  K(CurveTo, kPathCurveTo, V)          \
  K(CurveToV, kPathCurveToV, V)        \
  K(CurveToY, kPathCurveToY, V)        \
  K(RectSegment, kPathRect, V)         \
  K(ClosePath, kPathClosePath, N)

// ---- expansion helpers: lists are made with a leading comma, then dropped ----
#define KESTREL_SEGMENT_DROP_FIRST(...) KESTREL_SEGMENT_DROP_FIRST_I(__VA_ARGS__)
#define KESTREL_SEGMENT_DROP_FIRST_I(first, ...) __VA_ARGS__
#define KESTREL_SEGMENT_TYPE_Point kestrel::CPoint
#define KESTREL_SEGMENT_TYPE_Double double
#define KESTREL_SEGMENT_PARAM_Point(field) , const kestrel::CPoint& field
#define KESTREL_SEGMENT_PARAM_Double(field) , double field
#define KESTREL_SEGMENT_PARAM(x, type, field, label) KESTREL_SEGMENT_PARAM_##type(field)
#define KESTREL_SEGMENT_INIT(x, type, field, label) , field(field)
#define KESTREL_SEGMENT_COORDS_Point(field) , double field##H, double field##V
#define KESTREL_SEGMENT_COORDS_Double(field) , double field
#define KESTREL_SEGMENT_COORDS(x, type, field, label) KESTREL_SEGMENT_COORDS_##type(field)
#define KESTREL_SEGMENT_COORD_INIT_Point(field) , field(field##H, field##V)
#define KESTREL_SEGMENT_COORD_INIT_Double(field) , field(field)
#define KESTREL_SEGMENT_COORD_INIT(x, type, field, label) KESTREL_SEGMENT_COORD_INIT_##type(field)
#define KESTREL_SEGMENT_MEMBER(x, type, field, label) KESTREL_SEGMENT_TYPE_##type field{};

// The constructors from points and from coordinates.
#define KESTREL_SEGMENT_VALUES(kind)                                                                 \
  explicit C##kind(KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_PARAM, kind))) \
      : KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_INIT, kind)) {}            \
  explicit C##kind(KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_COORDS, kind))) \
      : KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_COORD_INIT, kind)) {}
#define KESTREL_SEGMENT_NO_VALUES(kind)

namespace kestrel {

class CSegment {
 public:
  virtual ~CSegment() = default;
  // A new heap copy of the same kind, the caller's.
  virtual CSegment* QM_SWIG_Internal_Clone() const { return nullptr; }
  virtual std::u16string ToString() const { return u"[ Segment ]"; }
  // Appends the operator code and the values in the engine's fixed point.
  virtual void AppendPathData(std::vector<ASInt32>& words) const = 0;
};

#define KESTREL_SEGMENT_CLASS(kind, code, values)                                   \
  class C##kind final : public CSegment {                                           \
   public:                                                                          \
    static constexpr ASInt32 kCode = code;                                          \
    C##kind() = default;                                                            \
    values(kind)                                                                    \
    CSegment* QM_SWIG_Internal_Clone() const override { return new C##kind(*this); } \
    std::u16string ToString() const override;                                       \
    void AppendPathData(std::vector<ASInt32>& words) const override;                \
    KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_MEMBER, kind)                           \
  };
KESTREL_SEGMENT_KINDS(KESTREL_SEGMENT_CLASS, KESTREL_SEGMENT_VALUES, KESTREL_SEGMENT_NO_VALUES)
#undef KESTREL_SEGMENT_CLASS

}  // namespace kestrel
