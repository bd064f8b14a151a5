// Slots of PDF function objects (types 0 sampled, 2 exponential, 3
// stitching and 4 calculator), given as their dictionary or stream.
//
// A function is read and checked once (per thread, until its document
// changes): Domain and, for types 0 and 4, Range are pairs of minimum and
// maximum; a sampled function's Size, BitsPerSample (1, 2, 4, 8, 12, 16,
// 24 or 32), Encode and Decode agree with them and its data holds every
// sample (Order 3 is interpolated linearly); an exponential one has C0 and
// C1 (defaults [0] and [1]) of one length and a number N; a stitching one
// has Functions of one input and one output count, Bounds in order within
// its Domain and an Encode pair per function, nested at most as deeply as
// the engine allows and never holding itself (kErrFunctionTooDeep); a
// calculator's program parses (see engine/color/Calculator.h). Anything else
// raises kErrBadFunction or a calculator error, naming the object; data
// beyond the engine's limits raises kErrFunctionTooLarge.
//
// FunctionEvaluate takes exactly the function's count of inputs (else
// kErrBadParameter; a NaN too), clips them to the Domain, evaluates and
// clips the outputs to the Range, and writes them into room for capacity
// values (kErrFunctionOutputs when it has too little); it answers how many
// it wrote. A point on a stitching bound belongs to the function above it.
// Exponential: a negative input with a non-integer N, or 0 with a negative
// N, raises kErrFunctionUndefined, as does any result that is no finite
// single-precision number. FunctionGetNumOutputs answers the count of
// outputs evaluation writes: a stitching function's without Range is its
// functions'.
#pragma once

#include "engine/include/KestrelCosTypes.h"

#define KESTREL_SLOTS_FUNCTIONS(S)                                                                         \
  S(PDModel, 0xca0, FunctionEvaluate, kestrel::ASInt32,                                                    \
    (kestrel::CosObj function, const float* inputs, kestrel::ASInt32 inputCount, float* outputs,          \
     kestrel::ASInt32 capacity))                                                                           \
  S(PDModel, 0xca4, FunctionGetNumOutputs, kestrel::ASInt32, (kestrel::CosObj function))
