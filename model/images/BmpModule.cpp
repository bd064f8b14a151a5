/*
 * Reads bitmap files in three steps that share one caller-owned header record: BmpReadHeader
 * validates the fields and fills it, BmpReadPalette turns the colour table into red, green, blue,
 * and BmpReadPixels delivers packed rows. The header is more than a result. It selects the
 * decoding path, and BmpReadPixels rewrites its compression, and for bit fields its depth and
 * channels too, so that it describes the delivered pixels. BmpReadHeader must therefore run first,
 * and the palette read relies on the stream standing at its start. Failures come back as negative
 * codes, which BmpErrorText turns into text.
 */
#include "model/images/BmpModule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace kestrel::bmp {

namespace {

// Multi-byte fields are put together byte by byte, lowest first, so neither the host's byte order
// nor the alignment of p matters.
std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
// The narrowing to 16 bits brings the sign back: bytes FF FF give 65535 from U16 and -1 here.
std::int32_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// Returns null both for a size outside 1 to kBmpMaxPixelBytes and for a failed allocation;
// BmpReadPixels reports either as kBmpNoMemory. The memory comes zeroed from calloc, which is why
// Block frees it with std::free and not delete[].
Block Allocate(std::int64_t bytes) {
  if (bytes <= 0 || bytes > kBmpMaxPixelBytes) return nullptr;
  return Block(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1)));
}

// One channel of a bit-field pixel: the mask's bits brought to the top of
// a byte (a wider mask keeps its eight highest bits).
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    // A zero mask has no set bit, so the shift loop below would never find its end; Of answers 0
    // for such a channel.
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    std::uint32_t rest = m >> shift;
    // Counts up to the highest set bit, so a gap inside the mask counts as part of its width.
    while (rest != 0) {
      ++bits;
      rest >>= 1;
    }
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    // Mask 0x7C00 gives shift 10 and 5 bits, so pixel 0x7FFF yields 31 << 3 = 248. A 10-bit
    // channel at its full 1023 yields 1023 >> 2 = 255.
    return static_cast<std::uint8_t>(bits > 8 ? v >> (bits - 8) : v << (8 - bits));
  }
};

bool ValidDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

}  // namespace

// Rows are packed, without the file's padding to four bytes: a width of 10 takes 2 bytes at 1 bit
// and 5 at 4 bits. For 16- and 32-bit files the answer fits the delivered rows only after
// BmpReadPixels has set the depth to 24; a 32-bit row of 10 pixels counts 40 bytes before and 30
// after.
std::int64_t BmpRowBytes(const BmpHeader* header) {
  const std::int64_t w = header->width;
  switch (header->bitsPerPixel) {
    case 1:
      return (w + 7) / 8;
    case 4:
      return (w + 1) / 2;
    default:
      return w * header->bitsPerPixel / 8;
  }
}

int BmpReadHeader(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, void* user) {
  if (read == nullptr || seek == nullptr || header == nullptr) return kBmpBadParameters;
  std::uint8_t block[256] = {};
  const std::int32_t got = read(user, block, sizeof block);
  if (got <= 0) return kBmpReadFailed;
  // BmpReadPalette seeks relative to the current position, so the stream must be back at its
  // start.
  seek(user, 0, 0);
  std::memset(header, 0, sizeof *header);

  // Without the "BM" mark, headerKind stays 0 and the fields are read as those of a 40-byte
  // header; BmpReadPalette then answers kBmpBadRevision if there is a palette.
  std::int32_t infoSize = 40;
  if (got >= 2 && block[0] == 'B' && block[1] == 'M') {
    if (got < 18) return kBmpBadHeader;
    switch (block[14]) {
      case 108:
        header->headerKind = 4;
        break;
      case 40:
        header->headerKind = 3;
        break;
      case 12:
        header->headerKind = 2;
        break;
      default:
        return kBmpBadHeader;
    }
    infoSize = block[14];
    // The switch looked at the lowest byte alone; comparing all four refuses a size such as
    // 0x00010028, whose low byte is also 40.
    if (U32(block + 14) != static_cast<std::uint32_t>(infoSize)) return kBmpBadHeader;
  }
  // The whole information header (and the bit-field masks after it) must
  // be there; the bytes past what was read are zero, never stale.
  if (got < 14 + infoSize) return kBmpBadHeader;

  header->dataOffset = U32(block + 10);
  // The pixel data is taken to run from its offset to the file size stated in the header. The
  // 64-bit subtraction lets an offset beyond that size come out negative and be refused instead of
  // wrapping.
  const std::int64_t dataSize = std::int64_t{U32(block + 2)} - std::int64_t{header->dataOffset};
  if (dataSize <= 0 || dataSize > std::numeric_limits<std::int32_t>::max()) return kBmpBadHeader;
  header->dataSize = static_cast<std::int32_t>(dataSize);
  header->bottomUp = 1;

  // Held in 64 bits so that the most negative 32-bit height can be negated below; the result,
  // 2147483648, is then refused by the range check.
  std::int64_t height = 0;
  if (header->headerKind == 2) {
    header->width = S16(block + 18);
    height = S16(block + 20);
    header->bitsPerPixel = block[24];
    header->compression = 0;
    if (header->bitsPerPixel < 16) {
      header->channels = 1;
      header->paletteCount = 1 << header->bitsPerPixel;
    } else {
      header->channels = 3;
    }
  } else {
    header->width = S32(block + 18);
    height = S32(block + 22);
    // Checked on the full 16 bits before the low byte is stored: a depth of 264 would otherwise
    // pass as 8.
    if (U16(block + 28) > 32) return kBmpBadHeader;
    header->bitsPerPixel = block[28];
    const std::uint32_t compression = U32(block + 30);
    // JPEG, PNG and alpha bit-field data cannot be read as plain rows.
    if (compression > 3) return kBmpBadHeader;
    header->compression = static_cast<std::int8_t>(compression);
    header->xPixelsPerMetre = S32(block + 38);
    header->yPixelsPerMetre = S32(block + 42);
    if (header->bitsPerPixel < 16) {
      const std::uint32_t count = U32(block + 46);
      const std::uint32_t most = 1u << header->bitsPerPixel;
      if (count > most) return kBmpBadHeader;
      // A count of zero stands for the full table, so an 8-bit file gets 256 entries and a 4-bit
      // file 16.
      header->paletteCount = count == 0 ? static_cast<std::int32_t>(most) : static_cast<std::int32_t>(count);
      header->channels = 1;
    } else if (header->bitsPerPixel <= 24) {
      header->channels = 3;
    } else {
      header->channels = 4;
    }
  }
  if (!ValidDepth(header->bitsPerPixel)) return kBmpBadHeader;
  if (height < 0) {
    height = -height;
    header->bottomUp = 0;
  }
  if (header->width <= 0 || height <= 0 || height > std::numeric_limits<std::int32_t>::max()) return kBmpBadHeader;
  // Limiting each side to 2^28 first keeps the product in BmpPixelBufferSize near 2^58 at most,
  // within 64 bits, so the comparison with the limit further down is meaningful.
  if (header->width > kBmpMaxPixelBytes || height > kBmpMaxPixelBytes) return kBmpNoMemory;
  header->height = static_cast<std::int32_t>(height);
  if ((header->compression == 1 && header->bitsPerPixel != 8) ||
      (header->compression == 2 && header->bitsPerPixel != 4) ||
      (header->compression == 3 && header->bitsPerPixel != 16 && header->bitsPerPixel != 32)) {
    return kBmpBadHeader;
  }
  if (BmpPixelBufferSize(header) > kBmpMaxPixelBytes) return kBmpNoMemory;

  if (header->compression == 3) {
    // The three masks fill bytes 54 to 65, right behind a 40-byte header or inside a 108-byte one,
    // so 66 bytes must have arrived.
    if (got < 66) return kBmpBadHeader;
    header->redMask = U32(block + 54);
    header->greenMask = U32(block + 58);
    header->blueMask = U32(block + 62);
    return 0;
  }
  // Plain 16- and 32-bit pixels are given fixed masks and marked as bit fields, which sends them
  // through the same conversion to 24 bits in BmpReadPixels. At 16 bits that means five bits per
  // channel.
  if (header->bitsPerPixel == 16) {
    header->redMask = 0x7C00;
    header->greenMask = 0x03E0;
    header->blueMask = 0x001F;
    header->compression = 3;
  } else if (header->bitsPerPixel == 32) {
    header->redMask = 0xFF0000;
    header->greenMask = 0x00FF00;
    header->blueMask = 0x0000FF;
    header->compression = 3;
  }
  return 0;
}

// The stream must stand at the start of the file, where BmpReadHeader leaves it, because the seek
// below is relative; it is put back there afterwards. The palette array needs 3 * paletteCount
// bytes.
int BmpReadPalette(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, std::uint8_t* palette, void* user) {
  if (read == nullptr || seek == nullptr || header == nullptr || palette == nullptr) return kBmpBadParameters;
  if (header->paletteCount == 0) return 0;
  std::int32_t offset = 0;
  std::int32_t entry = 0;
  switch (header->headerKind) {
    case 2:
      offset = 26;
      entry = 3;
      break;
    case 3:
      offset = 54;
      entry = 4;
      break;
    case 4:
      offset = 122;
      entry = 4;
      break;
    default:
      return kBmpBadRevision;
  }
  // Together with the entry size of at most 4, this bound keeps the table inside the 1024-byte
  // block.
  if (header->paletteCount < 0 || header->paletteCount > 256) return kBmpBadHeader;
  std::uint8_t block[1024] = {};
  seek(user, offset, 1);
  const std::int32_t got = read(user, block, sizeof block);
  seek(user, 0, 0);
  // The read asks for a full block whatever the count, so a short read is fine as long as it
  // covers the entries: 16 entries of 4 bytes need 64.
  if (got <= 0 || got < header->paletteCount * entry) return kBmpReadFailed;
  for (std::int32_t i = 0; i < header->paletteCount; ++i) {
    const std::uint8_t* e = block + i * entry;
    palette[3 * i] = e[2];
    palette[3 * i + 1] = e[1];
    palette[3 * i + 2] = e[0];
  }
  return 0;
}

// An upper bound, not the exact size: a row is counted as 4 * (width / 4 + 1) pixels of one byte
// per channel. Width 10, height 5 and one channel give 12 * 5 = 60 bytes, though the decoded rows
// take 50 or fewer. A null header yields a negative code, so test the sign before allocating.
std::int64_t BmpPixelBufferSize(const BmpHeader* header) {
  if (header == nullptr) return kBmpBadParameters;
  if (header->dataSize == 0) return 0;
  return 4 * (std::int64_t{header->width} / 4 + 1) * header->channels * std::int64_t{header->height};
}

std::int64_t BmpDecodeRunLength(const std::uint8_t* source, std::int64_t sourceLength, std::uint8_t* destination,
                                std::int64_t destinationLength, const BmpHeader* header) {
  if (source == nullptr || destination == nullptr || header == nullptr || sourceLength <= 0 ||
      destinationLength <= 0 || header->width <= 0 || header->height <= 0) {
    return kBmpBadParameters;
  }
  const bool rle8 = header->compression == 1;
  const std::int64_t width = header->width;
  const std::int64_t height = header->height;
  const std::int64_t rowBytes = rle8 ? width : (width + 1) / 2;
  if (rowBytes * height > destinationLength) return kBmpOutOfSpace;
  // Pixels that the codes skip, or that a short stream never reaches, keep palette index 0.
  std::memset(destination, 0, static_cast<std::size_t>(rowBytes * height));

  std::int64_t x = 0;
  std::int64_t y = 0;
  // Pixels past the end of a row are dropped; pixels below the last row
  // mean the data do not fit the bitmap.
  auto put = [&](std::uint8_t value) -> bool {
    // Tested before the width, so even a pixel beyond the right edge fails once y has left the
    // bitmap. An end-of-line code after the last row does no harm by itself.
    if (y >= height) return false;
    if (x < width) {
      if (rle8) {
        destination[y * rowBytes + x] = value;
      } else {
        std::uint8_t& byte = destination[y * rowBytes + x / 2];
        // Two pixels share a byte, the even column in the high half; the other half is kept.
        byte = static_cast<std::uint8_t>((x % 2) == 0 ? (byte & 0x0F) | (value << 4) : (byte & 0xF0) | (value & 0x0F));
      }
    }
    ++x;
    return true;
  };

  std::int64_t i = 0;
  while (i + 1 < sourceLength) {
    const std::uint8_t count = source[i];
    const std::uint8_t value = source[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) {
        // RLE4 alternates the two halves of the value: count 5 with value 0xA7 gives A, 7, A, 7,
        // A.
        const std::uint8_t pixel = rle8 ? value : static_cast<std::uint8_t>((k % 2) == 0 ? value >> 4 : value & 0x0F);
        if (!put(pixel)) return kBmpOutOfSpace;
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: right and down
      if (i + 1 >= sourceLength) break;
      x += source[i];
      y += source[i + 1];
      i += 2;
    } else {  // absolute run of value pixels
      const std::int64_t bytes = rle8 ? value : (value + 1) / 2;
      const std::int64_t available = std::min(bytes, sourceLength - i);
      for (std::int64_t k = 0; k < value; ++k) {
        const std::int64_t at = rle8 ? k : k / 2;
        if (at >= available) break;
        const std::uint8_t b = source[i + at];
        const std::uint8_t pixel = rle8 ? b : static_cast<std::uint8_t>((k % 2) == 0 ? b >> 4 : b & 0x0F);
        if (!put(pixel)) return kBmpOutOfSpace;
      }
      // Absolute runs are padded to an even number of bytes: five RLE4 pixels take 3 bytes and one
      // of padding, so i moves by 4. Moving past the end simply stops the loop.
      i += bytes + (bytes % 2);
    }
  }
  return rowBytes * height;
}

// Call with a header filled by BmpReadHeader and only once per header, since success may change
// its compression and depth. Returns the bytes written or a negative code.
std::int64_t BmpReadPixels(BmpReadProc read, BmpSeekProc seek, BmpHeader* header, std::uint8_t* buffer, void* user) {
  if (read == nullptr || seek == nullptr || header == nullptr || buffer == nullptr) return kBmpBadParameters;
  const std::int64_t bufferSize = BmpPixelBufferSize(header);
  if (bufferSize <= 0) return kBmpBadHeader;
  seek(user, static_cast<std::int32_t>(header->dataOffset), 0);
  const std::int64_t width = header->width;
  const std::int64_t height = header->height;

  if (header->compression == 1 || header->compression == 2) {
    Block data = Allocate(header->dataSize);
    if (!data) return kBmpNoMemory;
    const std::int32_t got = read(user, data.get(), header->dataSize);
    if (got <= 0) return kBmpReadFailed;
    // Decodes what arrived, even if shorter than dataSize. On success compression becomes 0,
    // because the buffer now holds plain rows.
    const std::int64_t result = BmpDecodeRunLength(data.get(), got, buffer, bufferSize, header);
    if (result >= 0) header->compression = 0;
    return result;
  }

  if (header->compression == 3) {
    const int bytesPerPixel = header->bitsPerPixel / 8;
    const std::int64_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    const std::int64_t need = stride * height;
    if (need > kBmpMaxPixelBytes || 3 * width * height > bufferSize) return kBmpNoMemory;
    Block data = Allocate(need);
    if (!data) return kBmpNoMemory;
    // The last row may lack its padding.
    const std::int64_t least = need - stride + width * bytesPerPixel;
    const std::int32_t got = read(user, data.get(), static_cast<std::int32_t>(need));
    // For width 3 at 16 bits and height 2, the stride is 8, need is 16 and least is 14.
    if (got <= 0 || got < least) return kBmpReadFailed;
    const Channel red(header->redMask);
    const Channel green(header->greenMask);
    const Channel blue(header->blueMask);
    std::uint8_t* out = buffer;
    for (std::int64_t row = 0; row < height; ++row) {
      const std::uint8_t* p = data.get() + row * stride;
      for (std::int64_t col = 0; col < width; ++col, p += bytesPerPixel) {
        const std::uint32_t pixel = bytesPerPixel == 2 ? U16(p) : U32(p);
        *out++ = red.Of(pixel);
        *out++ = green.Of(pixel);
        *out++ = blue.Of(pixel);
      }
    }
    header->bitsPerPixel = 24;
    header->compression = 0;
    header->channels = 3;
    return out - buffer;
  }

  const std::int64_t rowBytes = BmpRowBytes(header);
  const std::int64_t padded = (rowBytes + 3) / 4 * 4;
  if (rowBytes * height > bufferSize) return kBmpOutOfSpace;
  Block row = Allocate(padded);
  if (!row) return kBmpNoMemory;
  std::uint8_t* out = buffer;
  for (std::int64_t r = 0; r < height; ++r) {
    const std::int32_t got = read(user, row.get(), static_cast<std::int32_t>(padded));
    // Each read continues where the last one stopped and takes the padding along; a final row
    // without its padding still passes.
    if (got <= 0 || got < rowBytes) return kBmpReadFailed;
    std::memcpy(out, row.get(), static_cast<std::size_t>(rowBytes));
    out += rowBytes;
  }
  if (header->bitsPerPixel == 24) {
    // The file stores blue first. Rows are packed, so the whole buffer can be walked in steps of
    // three without regard to row ends.
    for (std::uint8_t* p = buffer; p + 2 < out; p += 3) std::swap(p[0], p[2]);
  }
  return out - buffer;
}

// Takes 64 bits so that a result of BmpReadPixels or BmpDecodeRunLength can be passed unchanged.
// Non-negative values get the unknown-error text too.
const char* BmpErrorText(std::int64_t code) {
  switch (code) {
    case kBmpBadParameters:
      return "BMP module: Not all parameters are valid.";
    case kBmpBadHeader:
      return "BMP module: BMP header is not valid.";
    case kBmpReadFailed:
      return "BMP module: Failed during read procedure call.";
    case kBmpBadRevision:
      return "BMP module: BMP revision doen't correspont to offset value.";
    case kBmpOutOfSpace:
      return "BMP module: buffer is out of space.";
    case kBmpNoMemory:
      return "BMP module: memory allocation failure.";
    default:
      return "BMP module: Unknown error code.";
  }
}

}  // namespace kestrel::bmp
