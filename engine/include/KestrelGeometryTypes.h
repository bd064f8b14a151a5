// The engine's geometry records, shared by the engine and the library.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A 16.16 fixed-point number: the value times 65536 in a signed 32-bit word,
// so it holds -32768 .. 32768 - 2^-16 in steps of 2^-16.
//
// Conversions (OrbiSupport FixedToDouble and DoubleToFixed):
// - fixed to double is exact: every fixed value is a double.
// - double to fixed rounds to the nearest step, halfway cases away from zero.
// - values beyond the range saturate at kFixedMax or -kFixedMax (infinities
//   included) instead of wrapping or failing: a coordinate far off the page
//   stays at the edge of the range rather than jumping to the other side or
//   failing the whole operation. The range is kept symmetric, so negation
//   commutes with conversion and 0x80000000, which only the empty-box marker
//   below uses, never comes out of one.
// - a value that is not a number becomes 0.
// The fixed-point point transform follows the same rounding and saturation.
using ASFixed = ASInt32;

inline constexpr ASFixed kFixedOne = 0x10000;
inline constexpr ASFixed kFixedMax = 0x7FFFFFFF;
inline constexpr ASFixed kFixedMin = -kFixedMax;

struct FixedPoint {
  ASFixed h = 0;
  ASFixed v = 0;
};

// Maps (x, y) to (a·x + c·y + h, b·x + d·y + v).
struct FixedMatrix {
  ASFixed a = 0;
  ASFixed b = 0;
  ASFixed c = 0;
  ASFixed d = 0;
  ASFixed h = 0;
  ASFixed v = 0;
};

struct FixedRect {
  ASFixed left = 0;
  ASFixed top = 0;
  ASFixed right = 0;
  ASFixed bottom = 0;
};

struct FixedQuad {
  FixedPoint tl;
  FixedPoint tr;
  FixedPoint bl;
  FixedPoint br;
};

struct FloatMatrix {
  float a = 0;
  float b = 0;
  float c = 0;
  float d = 0;
  float h = 0;
  float v = 0;
};

struct FloatRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// The two markers of a box with nothing in it: left and bottom at the top of
// the range, right and top at the bottom, so uniting a box into either gives
// that box. Either one read back means "no box".
inline constexpr FixedRect kFixedRectEmpty{0x7FFFFFFE, static_cast<ASFixed>(0x80000001u),
                                           static_cast<ASFixed>(0x80000001u), 0x7FFFFFFE};
inline constexpr FixedRect kFixedRectEmptyWide{0x7FFFFFFF, static_cast<ASFixed>(0x80000000u),
                                               static_cast<ASFixed>(0x80000000u), 0x7FFFFFFF};

}  // namespace kestrel
