#include "model/binding/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "model/binding/EngineCalls.h"

namespace kestrel {
namespace {

double ToDouble(ASFixed value) { return binding::OrbiSupport::FixedToDouble(value); }
ASFixed ToFixedNumber(double value) { return binding::OrbiSupport::DoubleToFixed(value); }

// Truncation toward zero that stays defined outside the 32-bit range.
std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Numbers as a wide output stream writes them by default: general notation,
// six significant digits. The text is ASCII, so it widens unit by unit.
class Text {
 public:
  Text() { out_.imbue(std::locale::classic()); }
  Text& operator<<(const char* text) {
    out_ << text;
    return *this;
  }
  Text& operator<<(double value) {
    out_ << value;
    return *this;
  }
  Text& operator<<(const std::u16string& text) {
    for (char16_t unit : text) out_.put(static_cast<char>(unit));
    return *this;
  }
  std::u16string Get() const {
    const std::string narrow = out_.str();
    return std::u16string(narrow.begin(), narrow.end());
  }

 private:
  std::ostringstream out_;
};

}  // namespace

bool NearlyEqual(double a, double b) {
  const double difference = std::fabs(a - b);
  return difference < kNearlyEqualTolerance ||
         difference <= std::max(std::fabs(a), std::fabs(b)) * kNearlyEqualTolerance;
}

// CMatrix

CMatrix::CMatrix(const FixedMatrix& matrix)
    : A(ToDouble(matrix.a)),
      B(ToDouble(matrix.b)),
      C(ToDouble(matrix.c)),
      D(ToDouble(matrix.d)),
      H(ToDouble(matrix.h)),
      V(ToDouble(matrix.v)) {}

CMatrix::CMatrix(const FloatMatrix& matrix)
    : A(matrix.a), B(matrix.b), C(matrix.c), D(matrix.d), H(matrix.h), V(matrix.v) {}

void CMatrix::ToFixed(FixedMatrix& result) const {
  result.a = ToFixedNumber(A);
  result.b = ToFixedNumber(B);
  result.c = ToFixedNumber(C);
  result.d = ToFixedNumber(D);
  result.h = ToFixedNumber(H);
  result.v = ToFixedNumber(V);
}

void CMatrix::ToFloatMatrix(FloatMatrix& result) const {
  result.a = static_cast<float>(A);
  result.b = static_cast<float>(B);
  result.c = static_cast<float>(C);
  result.d = static_cast<float>(D);
  result.h = static_cast<float>(H);
  result.v = static_cast<float>(V);
}

CMatrix CMatrix::Multiply(const CMatrix& n, const CMatrix& m) {
  return CMatrix(n.A * m.A + n.B * m.C, n.A * m.B + n.B * m.D, n.C * m.A + n.D * m.C, n.C * m.B + n.D * m.D,
                 n.H * m.A + n.V * m.C + m.H, n.H * m.B + n.V * m.D + m.V);
}

CMatrix CMatrix::Concat(const CMatrix& other) const { return Multiply(other, *this); }

CMatrix CMatrix::Rotate(double degrees) const {
  const double radians = degrees / (45.0 / std::atan(1.0));
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  return Concat(CMatrix(cosine, sine, -sine, cosine, 0, 0));
}

CMatrix CMatrix::Scale(double sx, double sy) const { return Concat(CMatrix(sx, 0, 0, sy, 0, 0)); }

CMatrix CMatrix::Translate(double tx, double ty) const { return Concat(CMatrix(1, 0, 0, 1, tx, ty)); }

CMatrix CMatrix::Invert() const {
  const double det = A * D - B * C;
  // Written so that a NaN determinant passes and its NaNs flow on.
  if (std::fabs(det) < 1e-7) throw std::runtime_error("Uninvertable matrix");
  return CMatrix(D / det, -(B / det), -(C / det), A / det, (V * C - H * D) / det, -((V * A - H * B) / det));
}

std::u16string CMatrix::ToString() const {
  Text text;
  text << "[ a=" << A << ", b=" << B << ", c=" << C << ", d=" << D << ", h=" << H << ", v=" << V << " ]";
  return text.Get();
}

bool CMatrix::SameTypeEquals(const CMatrix& other) const {
  return NearlyEqual(A, other.A) && NearlyEqual(B, other.B) && NearlyEqual(C, other.C) && NearlyEqual(D, other.D) &&
         NearlyEqual(H, other.H) && NearlyEqual(V, other.V);
}

// CPoint

CPoint::CPoint(const FixedPoint& point) : H(ToDouble(point.h)), V(ToDouble(point.v)) {}

void CPoint::ToFixed(FixedPoint& result) const {
  result.h = ToFixedNumber(H);
  result.v = ToFixedNumber(V);
}

CPoint CPoint::Transform(const CMatrix& m) const { return CPoint(m.A * H + m.C * V + m.H, m.B * H + m.D * V + m.V); }

CPoint CPoint::DistanceTransform(const CMatrix& m) const { return CPoint(m.A * H + m.C * V, m.B * H + m.D * V); }

std::u16string CPoint::ToString() const {
  Text text;
  text << "( " << H << "," << V << " )";
  return text.Get();
}

bool CPoint::SameTypeEquals(const CPoint& other) const { return NearlyEqual(H, other.H) && NearlyEqual(V, other.V); }

// CRect

CRect::CRect(double x1, double y1, double x2, double y2)
    : LLx(std::min(x1, x2)), LLy(std::min(y1, y2)), URx(std::max(x1, x2)), URy(std::max(y1, y2)) {}

CRect::CRect(const FixedRect& rect)
    : LLx(ToDouble(rect.left)), LLy(ToDouble(rect.bottom)), URx(ToDouble(rect.right)), URy(ToDouble(rect.top)) {}

CRect::CRect(const FloatRect& rect) : LLx(rect.left), LLy(rect.bottom), URx(rect.right), URy(rect.top) {}

void CRect::ToFixed(FixedRect& result) const {
  result.left = ToFixedNumber(std::min(LLx, URx));
  result.top = ToFixedNumber(std::max(LLy, URy));
  result.right = ToFixedNumber(std::max(LLx, URx));
  result.bottom = ToFixedNumber(std::min(LLy, URy));
}

void CRect::ToFloatRect(FloatRect& result) const {
  result.left = static_cast<float>(std::min(LLx, URx));
  result.top = static_cast<float>(std::max(LLy, URy));
  result.right = static_cast<float>(std::max(LLx, URx));
  result.bottom = static_cast<float>(std::min(LLy, URy));
}

std::int32_t CRect::GetRoundedWidth() const {
  const float right = static_cast<float>(TruncateToInt32(URx + 0.5));
  const float left = static_cast<float>(TruncateToInt32(LLx + 0.5));
  return TruncateToInt32(right - left);
}

std::int32_t CRect::GetRoundedHeight() const {
  const float top = std::ceil(static_cast<float>(URy));
  const float bottom = std::floor(static_cast<float>(LLy));
  return TruncateToInt32(top - bottom);
}

bool CRect::InRect(const CRect& other) const {
  return LLx >= other.LLx && other.URx >= URx && LLy >= other.LLy && other.URy >= URy;
}

bool CRect::Overlaps(const CRect& other) const {
  return other.URx >= LLx && URx >= other.LLx && other.URy >= LLy && URy >= other.LLy;
}

bool CRect::IsEmpty() const { return LLx == URx || LLy == URy; }

CRect CRect::Intersect(const CRect& other) const {
  return CRect(std::max(LLx, other.LLx), std::max(LLy, other.LLy), std::min(URx, other.URx), std::min(URy, other.URy));
}

CRect CRect::Union(const CRect& other) const {
  return CRect(std::min({LLx, URx, other.LLx, other.URx}), std::min({LLy, URy, other.LLy, other.URy}),
               std::max({LLx, URx, other.LLx, other.URx}), std::max({LLy, URy, other.LLy, other.URy}));
}

CRect CRect::Transform(const CMatrix& matrix) const {
  const CPoint lowerLeft = CPoint(LLx, LLy).Transform(matrix);
  const CPoint upperRight = CPoint(URx, URy).Transform(matrix);
  return CRect(lowerLeft.H, lowerLeft.V, upperRight.H, upperRight.V);
}

std::u16string CRect::ToString() const {
  Text text;
  text << "[ LLx=" << LLx << ", LLy=" << LLy << ", URx=" << URx << ", URy=" << URy << " ]";
  return text.Get();
}

bool CRect::SameTypeEquals(const CRect& other) const {
  return NearlyEqual(LLx, other.LLx) && NearlyEqual(URy, other.URy) && NearlyEqual(URx, other.URx) &&
         NearlyEqual(LLy, other.LLy);
}

// CQuad

CQuad::CQuad(const FixedQuad& quad)
    : TopLeft(quad.tl), TopRight(quad.tr), BottomLeft(quad.bl), BottomRight(quad.br) {}

void CQuad::ToFixed(FixedQuad& result) const {
  TopLeft.ToFixed(result.tl);
  TopRight.ToFixed(result.tr);
  BottomLeft.ToFixed(result.bl);
  BottomRight.ToFixed(result.br);
}

CRect CQuad::ToRect() const { return CRect(BottomLeft.H, BottomLeft.V, TopRight.H, TopRight.V); }

CQuad CQuad::Transform(const CMatrix& matrix) const {
  return CQuad(TopLeft.Transform(matrix), TopRight.Transform(matrix), BottomLeft.Transform(matrix),
               BottomRight.Transform(matrix));
}

std::u16string CQuad::ToString() const {
  Text text;
  text << "[ TopLeft=" << TopLeft.ToString() << ", TopRight=" << TopRight.ToString()
       << ", BottomLeft=" << BottomLeft.ToString() << ", BottomRight=" << BottomRight.ToString() << " ]";
  return text.Get();
}

bool CQuad::SameTypeEquals(const CQuad& other) const {
  return TopLeft.SameTypeEquals(other.TopLeft) && TopRight.SameTypeEquals(other.TopRight) &&
         BottomLeft.SameTypeEquals(other.BottomLeft) && BottomRight.SameTypeEquals(other.BottomRight);
}

}  // namespace kestrel
