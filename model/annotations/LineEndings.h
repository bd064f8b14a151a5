// The shapes that line and polyline annotations may end in, by the codes
// .NET passes, and the names their "LE" entries store.
#pragma once

#include <cstdint>

#include "engine/include/KestrelCosTypes.h"

namespace kestrel {

enum LineEndingStyle : std::int32_t {
  kLineEndingSquare = 0,
  kLineEndingCircle = 1,
  kLineEndingDiamond = 2,
  kLineEndingOpenArrow = 3,
  kLineEndingClosedArrow = 4,
  kLineEndingButt = 5,
  kLineEndingReverseOpenArrow = 6,
  kLineEndingReverseClosedArrow = 7,
  kLineEndingSlash = 8,
  kLineEndingNone = 9,
};

// The code of a name's atom; a name outside the table (and "None") is 9.
std::int32_t LineEndingStyleFromAtom(ASAtom name);
// The atom of a code's name; a code outside 0 to 8 gives "None".
ASAtom LineEndingStyleToAtom(std::int32_t style);

// The style at position 0 (start) or 1 (end) of an annotation's "LE": 9
// unless "LE" is an array holding a name there.
std::int32_t ReadLineEndingStyle(CosObj annotation, ASInt32 index);
// Writes "LE" whole, two names, keeping the other end's style.
void WriteLineEndingStyle(CosObj annotation, ASInt32 index, std::int32_t style);

}  // namespace kestrel
