/*
 * Numbers leave for the engine through NewCosReal, which narrows them first, and come back through
 * CosNumberValue; the vector functions only bind these two converters to the templates in the
 * header.
 */
#include "model/objects/NumberArrays.h"

#include <cmath>
#include <limits>

namespace kestrel {

float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two: from here
  // on a value rounds to infinity.
  constexpr double kOverflow = kMax + 0x1p103;
  // NaN and infinities skip this branch and are cast directly. A finite 3.4028235e38 lies between
  // kMax and kOverflow and becomes the largest float, while -1e39 becomes negative infinity.
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    if (std::fabs(value) >= kOverflow) return std::copysign(std::numeric_limits<float>::infinity(), value);
    return static_cast<float>(std::copysign(kMax, value));
  }
  return static_cast<float>(value);
}

CosObj NewCosReal(CosDoc doc, double value) { return binding::Cos::NewReal(doc, 0, NarrowToFloat(value)); }

double CosNumberValue(CosObj number) { return binding::Cos::RealValue(number); }

std::vector<double> CosArrayToDoubleVector(CosObj array) { return CosArrayToVector<double>(array, &CosNumberValue); }

void FillCosArray(const std::vector<double>& values, CosObj array) { FillCosArray(values, array, &NewCosReal); }

CosObj NewCosArray(CosDoc doc, const std::vector<double>& values) { return NewCosArray(doc, values, &NewCosReal); }

void PutDoubleVectorInCosDict(CosObj dict, const std::string& key, const std::vector<double>& values) {
  PutVectorInCosDict(dict, key, values, &NewCosReal);
}

}  // namespace kestrel
