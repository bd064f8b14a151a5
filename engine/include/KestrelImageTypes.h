// Images: the attribute record and filter list of image elements.
#pragma once

#include <cstdint>

#include "engine/include/KestrelContentTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"

namespace kestrel {

using ASUns64 = std::uint64_t;

// The attributes of an image element (ImageGetAttrs, ImageCreate).
struct ImageAttrs {
  ASUns32 flags = 0;  // kImageIsMask and others, kept as given
  ASInt32 width = 0;
  ASInt32 height = 0;
  ASInt32 bitsPerComponent = 0;
  ASFixed decode[8] = {};
  ASAtom intent = 0;
};
static_assert(sizeof(ImageAttrs) == 52);

inline constexpr ASUns32 kImageIsMask = 2;

// One filter of an image, outermost first: its decode parameters (the null
// object when none), the parameters the encoder reads (the same), the
// filter's name and a word kept for the caller.
struct ImageFilterEntry {
  CosObj decodeParams;
  CosObj encodeParams;
  ASAtom name = 0;
  ASInt32 reserved = 0;
};

inline constexpr int kMaxImageFilters = 8;

struct ImageFilterList {
  ASInt32 count = 0;
  ImageFilterEntry entries[kMaxImageFilters];
};

// ImageCreate: the samples are raw and the engine encodes them with the
// filter list (0), or they are already encoded by it and stored as given.
inline constexpr ASUns32 kImageCreateEncoded = 1;

// ImageGetData: 8-bit RGB samples arrive blue first (BGR), as bitmaps take
// them; other samples are unchanged.
inline constexpr ASUns32 kImageDataBGR = 1;

}  // namespace kestrel
