// Geometry values: matrices, points, rectangles and quadrilaterals in
// doubles, and their conversions to and from the engine's records.
//
// The values are plain structures copied member by member; they belong to
// no document or thread and may be made before any library exists. Only the
// fixed-point conversions call the engine (through the calling thread's
// tables, so they need an initialised library on that thread); the
// single-precision ones widen or narrow directly.
#pragma once

#include <cstdint>
#include <string>

#include "engine/include/KestrelGeometryTypes.h"

namespace kestrel {

// The tolerance of NearlyEqual, just below 2^-14.
inline constexpr double kNearlyEqualTolerance = 6.1035e-5;

// Whether two coordinates are the same within kNearlyEqualTolerance, absolute
// or relative to the larger magnitude. A NaN equals nothing, and as the
// difference of two infinities is NaN, an infinity equals nothing either.
bool NearlyEqual(double a, double b);

// A transformation matrix; maps (x, y) to (A·x + C·y + H, B·x + D·y + V).
// The operations return new matrices and leave this one as it is.
struct CMatrix {
  CMatrix() = default;
  CMatrix(double a, double b, double c, double d, double h, double v) : A(a), B(b), C(c), D(d), H(h), V(v) {}
  explicit CMatrix(const FixedMatrix& matrix);
  explicit CMatrix(const FloatMatrix& matrix);

  void ToFixed(FixedMatrix& result) const;
  void ToFloatMatrix(FloatMatrix& result) const;

  // other applied first, then this matrix: Multiply(other, *this).
  CMatrix Concat(const CMatrix& other) const;
  // A rotation by degrees, a scaling or a translation applied first.
  CMatrix Rotate(double degrees) const;
  CMatrix Scale(double sx, double sy) const;
  CMatrix Translate(double tx, double ty) const;
  // Throws std::runtime_error "Uninvertable matrix" when |determinant| < 1e-7.
  CMatrix Invert() const;
  // first applied first, then second.
  static CMatrix Multiply(const CMatrix& first, const CMatrix& second);

  // "[ a=1, b=0, c=0, d=1, h=0, v=0 ]"
  std::u16string ToString() const;
  bool SameTypeEquals(const CMatrix& other) const;

  double A = 1;
  double B = 0;
  double C = 0;
  double D = 1;
  double H = 0;
  double V = 0;
};

struct CPoint {
  CPoint() = default;
  CPoint(double h, double v) : H(h), V(v) {}
  explicit CPoint(const FixedPoint& point);

  void ToFixed(FixedPoint& result) const;

  CPoint Transform(const CMatrix& matrix) const;
  // The transform without the matrix's translation.
  CPoint DistanceTransform(const CMatrix& matrix) const;

  // "( 72,144.5 )"
  std::u16string ToString() const;
  bool SameTypeEquals(const CPoint& other) const;

  double H = 0;
  double V = 0;
};

// An axis-aligned rectangle. The fields keep what they are given: only the
// four-number constructor orders the corners, so LLx may exceed URx after a
// setter; operations that need order (the engine forms, Intersect, Union)
// order on their own.
struct CRect {
  CRect() = default;
  // The smaller coordinates become the lower-left corner.
  CRect(double x1, double y1, double x2, double y2);
  // Taken as they are, without reordering.
  explicit CRect(const FixedRect& rect);
  explicit CRect(const FloatRect& rect);

  // Ordered: left and bottom the smaller coordinates.
  void ToFixed(FixedRect& result) const;
  void ToFloatRect(FloatRect& result) const;

  double GetLeft() const { return LLx; }
  double GetBottom() const { return LLy; }
  double GetRight() const { return URx; }
  double GetTop() const { return URy; }
  void SetLeft(double value) { LLx = value; }
  void SetBottom(double value) { LLy = value; }
  void SetRight(double value) { URx = value; }
  void SetTop(double value) { URy = value; }
  // Negative when the rectangle is not ordered.
  double GetWidth() const { return URx - LLx; }
  double GetHeight() const { return URy - LLy; }
  // The two round differently: the width rounds each side to nearest, the
  // height takes the whole pixels the rectangle touches (in single
  // precision). Results beyond 32 bits saturate; a NaN gives 0.
  std::int32_t GetRoundedWidth() const;
  std::int32_t GetRoundedHeight() const;

  // Inside other, edges included.
  bool InRect(const CRect& other) const;
  // Rectangles that only touch overlap.
  bool Overlaps(const CRect& other) const;
  // A side of length exactly 0.
  bool IsEmpty() const;

  // For rectangles that do not overlap this is the gap between them, not an
  // empty rectangle: test Overlaps first where that matters.
  CRect Intersect(const CRect& other) const;
  // The smallest rectangle holding both, each taken ordered.
  CRect Union(const CRect& other) const;
  // Maps the two stored corners only, so under a rotation or skew the
  // result is not the bounding box of the transformed rectangle.
  CRect Transform(const CMatrix& matrix) const;

  // "[ LLx=0, LLy=0, URx=10, URy=20 ]", the fields as stored.
  std::u16string ToString() const;
  bool SameTypeEquals(const CRect& other) const;

  double LLx = 0;
  double LLy = 0;
  double URx = 0;
  double URy = 0;
};

struct CQuad {
  CQuad() = default;
  CQuad(const CPoint& topLeft, const CPoint& topRight, const CPoint& bottomLeft, const CPoint& bottomRight)
      : TopLeft(topLeft), TopRight(topRight), BottomLeft(bottomLeft), BottomRight(bottomRight) {}
  explicit CQuad(const FixedQuad& quad);

  void ToFixed(FixedQuad& result) const;

  // The rectangle spanned by the bottom-left and top-right corners; the
  // other two are not consulted.
  CRect ToRect() const;
  CQuad Transform(const CMatrix& matrix) const;

  // "[ TopLeft=( 0,10 ), TopRight=( 10,10 ), BottomLeft=( 0,0 ), BottomRight=( 10,0 ) ]"
  std::u16string ToString() const;
  bool SameTypeEquals(const CQuad& other) const;

  CPoint TopLeft;
  CPoint TopRight;
  CPoint BottomLeft;
  CPoint BottomRight;
};

}  // namespace kestrel
