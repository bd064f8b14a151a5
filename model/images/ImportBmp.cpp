// BMP files through the bitmap module: always 8-bit RGB, rows top first.
#include <exception>
#include <string>

#include "model/images/BmpModule.h"
#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

// The module's callbacks over the engine file. An engine error cannot pass
// through the module: it is kept, the module sees a failed read, and the
// reader raises it again.
struct BmpSource {
  ASFile file;
  // Null until an engine call throws; Check looks here first, because the module itself only sees
  // a result code.
  std::exception_ptr error;
};

std::int32_t EngineFileRead(void* user, void* buffer, std::int32_t count) {
  auto* source = static_cast<BmpSource*>(user);
  try {
    return detail::Read(source->file, buffer, count);
  } catch (...) {
    source->error = std::current_exception();
    return 0;
  }
}

std::int32_t EngineFileSeek(void* user, std::int32_t offset, std::int32_t origin) {
  auto* source = static_cast<BmpSource*>(user);
  try {
    // With origin 1 the offset is relative: at position 54 an offset of 10 goes to 64. Otherwise
    // the base is 0 and the offset is the position itself.
    const std::int64_t base = origin == 1 ? detail::Position(source->file) : 0;
    detail::SetPosition(source->file, base + offset);
  } catch (...) {
    source->error = std::current_exception();
  }
  // The result is the same after a failed seek, so only source.error tells the reader about it.
  return offset;
}

// Raises a kept engine error before looking at the code, since the code would only be its
// consequence. Zero and positive codes pass, which lets byte counts go through the same check.
void Check(const BmpSource& source, std::int64_t code, const char* debug) {
  if (source.error) std::rethrow_exception(source.error);
  if (code >= 0) return;
  if (debug != nullptr) throw std::runtime_error(std::string(bmp::BmpErrorText(code)) + debug);
  throw std::runtime_error(std::to_string(code) + ": " + bmp::BmpErrorText(code));
}

}  // namespace

DecodedImage ReadBmp(ASFile file) {
  BmpSource source{file, nullptr};
  bmp::BmpHeader header{};
  Check(source, bmp::BmpReadHeader(&EngineFileRead, &EngineFileSeek, &header, &source),
        "; DEBUG INFO: readBMPHeader");

  std::vector<std::uint8_t> palette;
  if (header.bitsPerPixel < 16) {
    // Three bytes per color; files of 16 bits and more skip this and leave the palette empty.
    palette.resize(static_cast<std::size_t>(header.paletteCount) * 3);
    Check(source, bmp::BmpReadPalette(&EngineFileRead, &EngineFileSeek, &header, palette.data(), &source), nullptr);
  }
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  // The output size is worked out from the header before any pixel memory is allocated.
  const std::int64_t outBytes = detail::CheckedImageBytes(width, height, 3, 8);
  const std::int64_t bufferSize = bmp::BmpPixelBufferSize(&header);
  if (bufferSize <= 0) Check(source, bmp::kBmpBadHeader, nullptr);
  if (bufferSize > kMaxImageBytes) detail::TooLarge();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bufferSize));
  const std::int64_t got = bmp::BmpReadPixels(&EngineFileRead, &EngineFileSeek, &header, pixels.data(), &source);
  Check(source, got, nullptr);

  const int bpp = header.bitsPerPixel;
  const std::int64_t rowBytes = bmp::BmpRowBytes(&header);
  if (bpp >= 16) {
    // 24-bit rows, and 16- and 32-bit data converted to them.
    if (got < width * 3 * height) Check(source, bmp::kBmpReadFailed, nullptr);
  } else if (got < rowBytes * height) {
    // The buffer starts zeroed, so without this refusal the rows missing from a short read would
    // pass as color 0.
    Check(source, bmp::kBmpReadFailed, nullptr);
  }

  DecodedImage image;
  image.width = header.width;
  image.height = header.height;
  image.family = ImageColorFamily::RGB;
  image.components = 3;
  image.bitsPerComponent = 8;
  image.data.resize(static_cast<std::size_t>(outBytes));
  const std::int64_t colors = header.paletteCount;
  for (std::int64_t i = 0; i < height; ++i) {
    // Bottom-up files store the last row first: with a height of 4, stored row 0 goes to output
    // row 3.
    const std::int64_t target = header.bottomUp ? height - 1 - i : i;
    std::uint8_t* out = image.data.data() + target * width * 3;
    if (bpp >= 16) {
      // These rows are packed at width * 3 bytes, while the indexed rows below are rowBytes apart.
      const std::uint8_t* in = pixels.data() + i * width * 3;
      std::copy(in, in + width * 3, out);
      continue;
    }
    const std::uint8_t* in = pixels.data() + i * rowBytes;
    for (std::int64_t x = 0; x < width; ++x) {
      std::int64_t index = 0;
      if (bpp == 1) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        index = (in[x / 8] >> (7 - x % 8)) & 1;
      } else if (bpp == 4) {
        // Even pixels take the high half of the byte, odd ones the low half: x = 5 is the low half
        // of byte 2.
        index = (x % 2) == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F;
      } else {
        index = in[x];
      }
      // Must come before the copy, which would otherwise read past the palette: index 200 with 16
      // colors is refused.
      if (index >= colors) throw std::runtime_error("BMP module: a pixel names a color the palette does not have.");
      std::copy(palette.data() + index * 3, palette.data() + index * 3 + 3, out + x * 3);
    }
  }
  image.naturalWidth = static_cast<double>(width);
  image.naturalHeight = static_cast<double>(height);
  return image;
}

}  // namespace kestrel::images
