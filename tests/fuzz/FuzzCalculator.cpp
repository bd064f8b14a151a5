// The engine's calculator of type 4 functions, on bytes alone: the first
// byte picks the counts of inputs and outputs, the rest is the program.
// Whatever the bytes, the answer is a result or an engine error code; a
// result is never a NaN or an infinity.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/testing/KestrelFunctionTestHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int inputs = data[0] % 5;
  const int outputs = (data[0] / 5) % 5;
  const double in[4] = {0.5, -1.0, 0.25, 3.0};
  double out[4] = {};
  const kestrel::ASErrorCode code =
      kestrel::test::RunCalculator(reinterpret_cast<const char*>(data + 1), size - 1, in, inputs, out, outputs);
  if (code != 0) return 0;
  for (int k = 0; k < outputs; ++k) {
    if (!std::isfinite(out[k])) {
      std::fprintf(stderr, "fault: output %d is not finite\n", k);
      std::abort();
    }
  }
  return 0;
}
