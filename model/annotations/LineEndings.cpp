// The geometry of the line endings. Every shape scales linearly with the
// size (the line width), so an ending keeps its proportion to the line.
#include "model/annotations/LineEndings.h"

#include <cmath>
#include <memory>

#include "model/annotations/Annotation.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Path.h"

namespace kestrel {

namespace {

// A name's position is its style code, so the order must match the kLineEnding constants, and
// "None" must stay after the drawn shapes.
constexpr const char* kNames[] = {"Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt",
                                  "ReverseOpenArrow", "ReverseClosedArrow", "Slash", "None"};
constexpr std::int32_t kDrawn = 9;  // codes 0 to 8 draw a shape

constexpr std::uint32_t kStroke = 1;
constexpr std::uint32_t kFillAndStroke = 3;

// The frame of an ending: A where it sits, u the unit vector towards the
// other point (zero when they coincide), n = u turned a quarter turn
// counter-clockwise.
struct Frame {
  double ax, ay, ux, uy;
  double nx() const { return -uy; }
  double ny() const { return ux; }
};

Frame FrameOf(const CPoint& other, const CPoint& at) {
  const double dx = other.H - at.H, dy = other.V - at.V;
  // For coinciding points the tiny length avoids dividing zero by zero: u becomes (0, 0), so
  // shapes built on u shrink to a point, while the circle, which needs no direction, keeps its
  // size.
  double length = std::hypot(dx, dy);
  if (length == 0) length = 1e-10;
  return {at.H, at.V, dx / length, dy / length};
}

std::unique_ptr<CPath> NewPath(std::uint32_t paint) {
  auto path = std::make_unique<CPath>();
  path->SetPaintOp(paint);
  return path;
}

// Applies to closed shapes only; open ones are stroked whatever the interior color.
std::uint32_t Closed(bool strokeOnly) { return strokeOnly ? kStroke : kFillAndStroke; }

// A is the middle of one side and the square extends towards the other point. With A at the
// origin, u = (1, 0) and s = 1 the corners are (0, 3), (0, -3), (6, -3) and (6, 3).
CPath* Square(const Frame& f, double s, bool strokeOnly) {
  const double a = 3 * s;
  const double p0x = f.ax + a * f.nx(), p0y = f.ay + a * f.ny();
  const double p1x = f.ax - a * f.nx(), p1y = f.ay - a * f.ny();
  auto path = NewPath(Closed(strokeOnly));
  path->MoveTo(p0x, p0y);
  path->AddLine(p1x, p1y);
  path->AddLine(p1x + 2 * a * f.ux, p1y + 2 * a * f.uy);
  path->AddLine(p0x + 2 * a * f.ux, p0y + 2 * a * f.uy);
  path->ClosePath();
  return path.release();
}

CPath* Circle(const Frame& f, double s, bool strokeOnly) {
  // Four Bezier quarters run clockwise from the top. A control distance of 5/9 of the radius,
  // about 0.556, comes close to a true circle; s = 3 gives r = 9 and k = 5.
  const double r = 3 * s, k = (r / 9) * 5;
  const double x = f.ax, y = f.ay;
  auto path = NewPath(Closed(strokeOnly));
  path->MoveTo(x, y + r);
  path->AddCurve(x + k, y + r, x + r, y + k, x + r, y);
  path->AddCurve(x + r, y - k, x + k, y - r, x, y - r);
  path->AddCurve(x - k, y - r, x - r, y - k, x - r, y);
  path->AddCurve(x - r, y + k, x - k, y + r, x, y + r);
  path->ClosePath();
  return path.release();
}

CPath* Diamond(const Frame& f, double s, bool strokeOnly) {
  // The factor is 3 times the square root of 2, which makes each side 6 s, as in Square. One
  // corner sits on A and the opposite one lies 2 a along the line.
  const double a = 4.2426406872 * s;
  auto path = NewPath(Closed(strokeOnly));
  path->MoveTo(f.ax + a * (f.ux - f.uy), f.ay + a * (f.ux + f.uy));
  path->AddLine(f.ax, f.ay);
  path->AddLine(f.ax + a * (f.ux + f.uy), f.ay + a * (f.uy - f.ux));
  path->AddLine(f.ax + 2 * a * f.ux, f.ay + 2 * a * f.uy);
  path->ClosePath();
  return path.release();
}

// The tip at A, the barbs 7.79 s along the line (beyond its end when
// reversed) and 4.5 s to either side.
CPath* Arrow(const Frame& f, double s, bool reverse, bool closed, bool strokeOnly) {
  // Each barb is about 9 s long and 30 degrees off the line, so the closed form is nearly an
  // equilateral triangle. At s = 2 the barbs end 15.58 along and 9 to the side.
  const double along = (reverse ? -7.79 : 7.79) * s, side = 4.5 * s;
  auto path = NewPath(closed ? Closed(strokeOnly) : kStroke);
  path->MoveTo(f.ax + along * f.ux + side * f.nx(), f.ay + along * f.uy + side * f.ny());
  path->AddLine(f.ax, f.ay);
  path->AddLine(f.ax + along * f.ux - side * f.nx(), f.ay + along * f.uy - side * f.ny());
  if (closed) path->ClosePath();
  return path.release();
}

// A bar across the line, centered on A and 6 s long.
CPath* Butt(const Frame& f, double s) {
  const double a = 3 * s;
  auto path = NewPath(kStroke);
  path->MoveTo(f.ax + a * f.nx(), f.ay + a * f.ny());
  path->AddLine(f.ax - a * f.nx(), f.ay - a * f.ny());
  return path.release();
}

// Centred on A, at 60 degrees to the line.
CPath* Slash(const Frame& f, double s) {
  // The vector is 1.5 s times u plus the square root of 3 times n, so it is 3 s long and the whole
  // stroke 6 s, like Butt's. With u = (1, 0) and s = 1 it runs from (1.5, 2.6) to (-1.5, -2.6).
  const double vx = 1.5 * s * (f.ux - 1.7320508076 * f.uy), vy = 1.5 * s * (1.7320508076 * f.ux + f.uy);
  auto path = NewPath(kStroke);
  path->MoveTo(f.ax + vx, f.ay + vy);
  path->AddLine(f.ax - vx, f.ay - vy);
  return path.release();
}

}  // namespace

// Only the drawn names are compared; "None" and unknown names both end as kLineEndingNone.
std::int32_t LineEndingStyleFromAtom(ASAtom name) {
  for (std::int32_t code = 0; code < kDrawn; ++code) {
    if (binding::Core::AtomFromString(kNames[code]) == name) return code;
  }
  return kLineEndingNone;
}

ASAtom LineEndingStyleToAtom(std::int32_t style) {
  const bool drawn = style >= 0 && style < kDrawn;
  return binding::Core::AtomFromString(kNames[drawn ? style : kLineEndingNone]);
}

// A missing "LE", a short array or an item that is not a name all read as no ending, so callers
// need no checks of their own.
std::int32_t ReadLineEndingStyle(CosObj annotation, ASInt32 index) {
  const CosObj endings = binding::Cos::DictGetByText(annotation, "LE");
  if (binding::Cos::ObjGetType(endings) != kCosArray || binding::Cos::ArrayLength(endings) <= index) {
    return kLineEndingNone;
  }
  const CosObj name = binding::Cos::ArrayGet(endings, index);
  if (binding::Cos::ObjGetType(name) != kCosName) return kLineEndingNone;
  return LineEndingStyleFromAtom(binding::Cos::NameAtom(name));
}

// The index must be 0 or 1. Both styles are read before the array is replaced, so the other end
// survives: with "LE" missing, writing style 3 at index 1 gives [None OpenArrow]. An unknown name
// at the other end becomes "None".
void WriteLineEndingStyle(CosObj annotation, ASInt32 index, std::int32_t style) {
  ASAtom names[2] = {LineEndingStyleToAtom(ReadLineEndingStyle(annotation, 0)),
                     LineEndingStyleToAtom(ReadLineEndingStyle(annotation, 1))};
  names[index] = LineEndingStyleToAtom(style);
  const CosDoc doc = binding::Cos::ObjGetDoc(annotation);
  const CosObj endings = binding::Cos::NewArray(doc, 0, 2);
  for (ASInt32 i = 0; i < 2; ++i) binding::Cos::ArrayPut(endings, i, binding::Cos::NewNameFromAtom(doc, 0, names[i]));
  binding::Cos::DictPutByText(annotation, "LE", endings);
}

// The caller owns the returned path. It carries a paint operator but no graphic state, which the
// caller sets; a style that draws nothing gives an empty path, not null.
CPath* CAnnotation::DrawLineEnding(std::int32_t style, const CPoint& other, const CPoint& at, double size,
                                   bool strokeOnly) {
  const Frame f = FrameOf(other, at);
  switch (style) {
    case kLineEndingSquare: return Square(f, size, strokeOnly);
    case kLineEndingCircle: return Circle(f, size, strokeOnly);
    case kLineEndingDiamond: return Diamond(f, size, strokeOnly);
    case kLineEndingOpenArrow: return Arrow(f, size, false, false, strokeOnly);
    case kLineEndingClosedArrow: return Arrow(f, size, false, true, strokeOnly);
    case kLineEndingButt: return Butt(f, size);
    case kLineEndingReverseOpenArrow: return Arrow(f, size, true, false, strokeOnly);
    case kLineEndingReverseClosedArrow: return Arrow(f, size, true, true, strokeOnly);
    case kLineEndingSlash: return Slash(f, size);
    default: return new CPath();
  }
}

}  // namespace kestrel
