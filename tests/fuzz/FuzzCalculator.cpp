// The engine's calculator of type 4 functions, on bytes alone: the first
// byte picks the counts of inputs and outputs, the rest is the program.
// Whatever the bytes, the answer is a result or an engine error code; a
// result is never a NaN or an infinity, and the run operator by operator
// gives the same answer to the bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/testing/KestrelFunctionTestHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int inputs = data[0] % 5;
  const int outputs = (data[0] / 5) % 5;
  const double in[4] = {0.5, -1.0, 0.25, 3.0};
  double out[4] = {};
  const kestrel::ASErrorCode code =
      kestrel::test::RunCalculator(reinterpret_cast<const char*>(data + 1), size - 1, in, inputs, out, outputs);
  double stepwise[4] = {};
  const kestrel::ASErrorCode stepwiseCode = kestrel::test::RunCalculatorStepwise(
      reinterpret_cast<const char*>(data + 1), size - 1, in, inputs, stepwise, outputs);
  if (stepwiseCode != code || (code == 0 && std::memcmp(out, stepwise, sizeof out) != 0)) {
    std::fprintf(stderr, "fault: the compiled and the stepwise runs differ (errors %d and %d)\n", static_cast<int>(code),
                 static_cast<int>(stepwiseCode));
    std::abort();
  }
  if (code != 0) return 0;
  for (int k = 0; k < outputs; ++k) {
    if (!std::isfinite(out[k])) {
      std::fprintf(stderr, "fault: output %d is not finite\n", k);
      std::abort();
    }
  }
  return 0;
}
