#include "model/binding/FontAngle.h"

#include <cmath>
#include <numbers>

#include "model/binding/EngineCalls.h"

namespace kestrel {
namespace {

// a - b in fixed point, through doubles so that extreme values saturate
// in the engine's conversion instead of overflowing here.
ASFixed Difference(ASFixed a, ASFixed b) {
  return binding::OrbiSupport::DoubleToFixed(binding::OrbiSupport::FixedToDouble(a) -
                                            binding::OrbiSupport::FixedToDouble(b));
}

}  // namespace

FixedRect AdjustRectForItalicAngle(const FixedRect& rect, int angle, const FixedMatrix& textMatrix) {
  if (angle == 0) return rect;
  const ASFixed h = textMatrix.h;
  const ASFixed v = textMatrix.v;
  const double slant = std::sin(-angle * std::numbers::pi / 180.0);
  FixedMatrix shear;
  shear.a = kFixedOne;
  shear.c = binding::OrbiSupport::DoubleToFixed(slant);
  shear.d = kFixedOne;
  shear.h = h;
  shear.v = v;
  FixedPoint lowerLeft{Difference(rect.left, h), Difference(rect.bottom, v)};
  FixedPoint upperRight{Difference(rect.right, h), Difference(rect.top, v)};
  binding::OrbiSupport::TransformFixedPoint(&lowerLeft, &shear, &lowerLeft);
  binding::OrbiSupport::TransformFixedPoint(&upperRight, &shear, &upperRight);
  FixedRect result = rect;
  result.left = lowerLeft.h;
  result.right = upperRight.h;
  return result;
}

}  // namespace kestrel
