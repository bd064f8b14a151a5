// Conversions between doubles and 16.16 fixed-point numbers, and the
// fixed-point point transform. The rounding and range rules are documented
// at ASFixed.
#include <cmath>

#include "engine/EngineInternal.h"

namespace kestrel::engine {
namespace {

constexpr double kFixedScale = 65536.0;

ASFixed Saturate(double scaled) {
  if (scaled >= kFixedMax) return kFixedMax;
  if (scaled <= kFixedMin) return kFixedMin;
  return static_cast<ASFixed>(scaled);
}

// A 32.32 product sum back to 16.16: to nearest, halfway away from zero.
// Exact in 128 bits whatever the operands, so no intermediate overflows.
ASFixed FromWide(__int128 sum) {
  const bool negative = sum < 0;
  __int128 magnitude = negative ? -sum : sum;
  magnitude = (magnitude + (kFixedOne / 2)) >> 16;
  if (magnitude > kFixedMax) return negative ? kFixedMin : kFixedMax;
  const auto result = static_cast<ASFixed>(magnitude);
  return negative ? -result : result;
}

}  // namespace

namespace slots::OrbiSupport {

double FixedToDouble(ASFixed value) { return value / kFixedScale; }

ASFixed DoubleToFixed(double value) {
  if (std::isnan(value)) return 0;
  // Scaling by a power of two is exact; only the rounding loses anything.
  return Saturate(std::round(value * kFixedScale));
}

void TransformFixedPoint(FixedPoint* result, const FixedMatrix* matrix, const FixedPoint* point) {
  if (result == nullptr || matrix == nullptr || point == nullptr) Raise(kErrBadParameter);
  const __int128 x = point->h;
  const __int128 y = point->v;
  const __int128 h = matrix->a * x + matrix->c * y + static_cast<__int128>(matrix->h) * kFixedOne;
  const __int128 v = matrix->b * x + matrix->d * y + static_cast<__int128>(matrix->v) * kFixedOne;
  // Both read before either is written: result may be the point itself.
  result->h = FromWide(h);
  result->v = FromWide(v);
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
