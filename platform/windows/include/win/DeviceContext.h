// Device contexts: on this platform a memory surface of 32-bit pixels
// (blue, green, red, alpha; rows of width times 4 bytes, top row first),
// handed out as a 32-bit integer as Windows hands out HDCs. Drawing into
// one writes its pixels; a program reads them back.
#pragma once

#include <cstdint>

#include "win/Types.h"

namespace win {

// A new device context of that size, white and opaque; 0 for a size of
// none or beyond 32767 a side.
WIN_API std::int32_t CreateMemoryDC(std::int32_t width, std::int32_t height);
WIN_API BOOL DeleteMemoryDC(std::int32_t dc);
// The pixels of a live device context and its size, or null. The pixels
// stay valid until it is deleted.
WIN_API std::uint8_t* MemoryDCPixels(std::int32_t dc, std::int32_t* width, std::int32_t* height);

}  // namespace win
