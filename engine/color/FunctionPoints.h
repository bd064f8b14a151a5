// One function object evaluated at many points (a shading's grid of
// samples): found and read once, then each point costs its evaluation
// alone. It answers as FunctionEvaluate (see catalogue/Functions.h) would
// at each point while its document is unchanged; it keeps nothing beyond
// its own life.
#pragma once

#include <memory>

#include "engine/include/KestrelCosTypes.h"

namespace kestrel::engine::functions {

class FunctionPoints {
 public:
  // Raises what FunctionEvaluate raises for a function it cannot read.
  explicit FunctionPoints(CosObj function);
  ~FunctionPoints();

  ASInt32 Evaluate(const float* inputs, ASInt32 inputCount, float* outputs, ASInt32 capacity) const;

  struct Compiled;

 private:
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace kestrel::engine::functions
