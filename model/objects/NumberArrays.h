// PDF arrays read into and written from vectors, through a converter per
// element, and the forms for numbers, which the engine holds at single
// precision.
#pragma once

#include <string>
#include <vector>

#include "engine/include/KestrelCosTypes.h"
#include "model/binding/EngineCalls.h"

namespace kestrel {

// The single-precision value nearest to value; a finite value beyond the
// float range gives an infinity, which the engine refuses, rather than a
// silently clamped number.
float NarrowToFloat(double value);

// A new direct real number of doc at single precision.
CosObj NewCosReal(CosDoc doc, double value);
// The number of an integer or real object.
double CosNumberValue(CosObj number);

// Each element through convert (CosObj to T), the length asked again after
// every element.
template <class T, class Convert>
std::vector<T> CosArrayToVector(CosObj array, Convert convert) {
  std::vector<T> values;
  for (ASInt32 i = 0; i < binding::Cos::ArrayLength(array); ++i) values.push_back(convert(binding::Cos::ArrayGet(array, i)));
  return values;
}

// Makes array hold exactly the values, each made by convert (CosDoc, value
// to CosObj). A failing conversion leaves the array partly rewritten.
template <class T, class Convert>
void FillCosArray(const std::vector<T>& values, CosObj array, Convert convert) {
  const CosDoc doc = binding::Cos::ObjGetDoc(array);
  for (std::size_t i = 0; i < values.size(); ++i) {
    binding::Cos::ArrayPut(array, static_cast<ASInt32>(i), convert(doc, values[i]));
  }
  for (ASInt32 length = binding::Cos::ArrayLength(array); static_cast<std::size_t>(length) > values.size();
       length = binding::Cos::ArrayLength(array)) {
    binding::Cos::ArrayRemoveAt(array, length - 1);
  }
}

// A new direct array of doc holding the values; destroyed again when
// filling it fails.
template <class T, class Convert>
CosObj NewCosArray(CosDoc doc, const std::vector<T>& values, Convert convert) {
  const CosObj array = binding::Cos::NewArray(doc, 0, static_cast<ASInt32>(values.size()));
  try {
    FillCosArray(values, array, convert);
  } catch (...) {
    try {
      binding::Cos::ObjDestroy(array);
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  return array;
}

// The dictionary holds an array of the values under key (narrow name text):
// the array already there is refilled, else a new one is stored.
template <class T, class Convert>
void PutVectorInCosDict(CosObj dict, const std::string& key, const std::vector<T>& values, Convert convert) {
  const CosObj existing = binding::Cos::DictGetByText(dict, key.c_str());
  if (binding::Cos::ObjGetType(existing) != kCosNull) {
    FillCosArray(values, existing, convert);
    return;
  }
  binding::Cos::DictPutByText(dict, key.c_str(), NewCosArray(binding::Cos::ObjGetDoc(dict), values, convert));
}

std::vector<double> CosArrayToDoubleVector(CosObj array);
void FillCosArray(const std::vector<double>& values, CosObj array);
CosObj NewCosArray(CosDoc doc, const std::vector<double>& values);
void PutDoubleVectorInCosDict(CosObj dict, const std::string& key, const std::vector<double>& values);

}  // namespace kestrel
