// Handles of the navigation area: each is the two words of the CosObj it
// stands for (a destination's array, an action's dictionary, the string
// or dictionary that names a file, an outline item's dictionary).
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"

namespace kestrel {

struct PDViewDest {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
struct PDAction {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
struct PDFileSpec {
  ASUns32 a = 0;
  ASUns32 b = 0;
};
// An item of a document's outline, or its root: the item's dictionary.
struct PDBookmark {
  ASUns32 a = 0;
  ASUns32 b = 0;
};

// The 16.16 value that stands for an absent (PDF null) coordinate or zoom.
// No conversion from a double gives it: they saturate one above it.
inline constexpr ASFixed kFixedNull = static_cast<ASFixed>(0x80000000u);

}  // namespace kestrel
