// The pieces of the objects' one-line text forms: numbers and flags as the
// text forms write them, and the bracketed list form "[ a, b ]" of number
// lists and arrays of numbers or names.
#pragma once

#include <string>
#include <vector>

#include "engine/include/KestrelCosTypes.h"

namespace kestrel {

// As a wide output stream writes a double by default: six significant
// digits, exponent form only where it is shorter, no trailing zeros.
std::u16string NumberText(double value);
std::u16string BoolText(bool value);

// "[ 1, 2.5 ]"; an empty list gives "[  ]".
std::u16string DoubleVectorToString(const std::vector<double>& values);
// An array of numbers, each at single precision.
std::u16string CosRealArrayToString(CosObj array);
// An array of names, each byte of a name as one character.
std::u16string CosArrayToString(CosObj array);

}  // namespace kestrel
