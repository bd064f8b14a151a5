// A small, self-contained reader of Windows and OS/2 bitmap files: plain
// functions over two caller-supplied callbacks, a caller-owned header record
// and negative error codes. It knows nothing of the engine and throws nothing.
#pragma once

#include <cstdint>

namespace kestrel::bmp {

struct BmpHeader {
  std::int32_t width;
  std::int32_t height;  // always positive; bottomUp tells the row order
  std::uint32_t dataOffset;
  std::int32_t dataSize;
  std::int32_t paletteCount;
  std::int32_t xPixelsPerMetre;
  std::int32_t yPixelsPerMetre;
  std::uint32_t redMask;
  std::uint32_t blueMask;
  std::uint32_t greenMask;
  std::int8_t channels;
  std::int8_t bottomUp;
  std::int8_t headerKind;  // 2 OS/2 (12 bytes), 3 Windows 40, 4 Windows 108, 0 no "BM"
  std::uint8_t bitsPerPixel;
  std::int8_t compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
};

// Bytes read, 0 on failure.
using BmpReadProc = std::int32_t (*)(void* user, void* buffer, std::int32_t count);
// Origin 0: from the start; 1: from the current position. The result is ignored.
using BmpSeekProc = std::int32_t (*)(void* user, std::int32_t offset, std::int32_t origin);

inline constexpr int kBmpBadParameters = -1;
inline constexpr int kBmpBadHeader = -2;
inline constexpr int kBmpReadFailed = -3;
inline constexpr int kBmpBadRevision = -4;
inline constexpr int kBmpOutOfSpace = -5;
inline constexpr int kBmpNoMemory = -6;

// The largest pixel buffer the module asks for or fills: a file that needs
// more is refused as not valid rather than allocated.
inline constexpr std::int64_t kBmpMaxPixelBytes = std::int64_t{1} << 28;

int BmpReadHeader(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, void* user);
// palette receives paletteCount entries of red, green, blue.
int BmpReadPalette(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, std::uint8_t* palette, void* user);
std::int64_t BmpPixelBufferSize(const BmpHeader* header);
// buffer holds BmpPixelBufferSize bytes. Rows come in file order, packed.
std::int64_t BmpReadPixels(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, std::uint8_t* buffer, void* user);
// Decodes RLE8 (compression 1) or RLE4 (any other) into rows of the
// header's width; end-of-line and delta codes move the output position.
std::int64_t BmpDecodeRunLength(const std::uint8_t* source, std::int64_t sourceLength, std::uint8_t* destination,
                                std::int64_t destinationLength, const BmpHeader* header);
const char* BmpErrorText(std::int64_t code);

// Bytes of one decoded row as BmpReadPixels delivers it.
std::int64_t BmpRowBytes(const BmpHeader* header);

}  // namespace kestrel::bmp
