// Slots of the geometry conversions between doubles and the engine's
// fixed-point and single-precision records.
#pragma once

#include "engine/include/KestrelGeometryTypes.h"

#define KESTREL_SLOTS_GEOMETRY(S)                                                                      \
  /* Rounding and range of the fixed-point numbers: at ASFixed. */                                      \
  S(OrbiSupport, 0x1b8, FixedToDouble, double, (kestrel::ASFixed value))                                \
  S(OrbiSupport, 0x1bc, DoubleToFixed, kestrel::ASFixed, (double value))                                \
  /* Writes the point mapped by the matrix to result; result may be point. */                           \
  S(OrbiSupport, 0x048, TransformFixedPoint, void,                                                      \
    (kestrel::FixedPoint* result, const kestrel::FixedMatrix* matrix, const kestrel::FixedPoint* point))
