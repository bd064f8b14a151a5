// Test-only entry to the engine's calculator of type 4 functions, which
// works on a program's bytes alone (for fuzzing and for comparing results).
#pragma once

#include <cstddef>

#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Parses program and runs it on the inputs; answers 0 with the outputs
// written, or the engine error code of what failed.
KESTREL_TEST_API ASErrorCode RunCalculator(const char* program, std::size_t size, const double* inputs, int inputCount,
                                           double* outputs, int outputCount);

// The same, operator by operator on the stack: never through the form
// compiled for the count of inputs, which must answer alike.
KESTREL_TEST_API ASErrorCode RunCalculatorStepwise(const char* program, std::size_t size, const double* inputs,
                                                   int inputCount, double* outputs, int outputCount);

}  // namespace kestrel::test
