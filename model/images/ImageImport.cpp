// The format test, the dispatch to the readers and the file reads they share.
#include <cstring>

#include "model/binding/EngineCalls.h"
#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace detail {

// May return fewer bytes than asked for, so callers have to check the result. A count of 0 or less
// gives 0 without reaching the engine.
std::int32_t Read(ASFile file, void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  return binding::OrbiSupport::FileRead(file, static_cast<char*>(buffer), count);
}

void SetPosition(ASFile file, std::int64_t position) { binding::OrbiSupport::FileSetPos(file, position); }

std::int64_t Position(ASFile file) { return binding::OrbiSupport::FileGetPos(file); }

std::int64_t Size(ASFile file) { return binding::OrbiSupport::FileGetEOF(file); }

std::vector<std::uint8_t> ReadAll(ASFile file) {
  const std::int64_t size = Size(file);
  // Checked before the allocation: a negative size would turn into a huge size_t. The limit must
  // also fit 32 bits for the cast in the loop.
  if (size < 0 || size > kMaxImageBytes) TooLarge();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  SetPosition(file, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int32_t got = Read(file, bytes.data() + done, static_cast<std::int32_t>(bytes.size() - done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // A file that ends early gives a shorter vector, not zero padding: size 10 with reads of 6 and
  // then 0 leaves 6 bytes.
  bytes.resize(done);
  return bytes;
}

// Must not return: the callers carry on after it as if their limit held.
void TooLarge() { throw std::runtime_error("The image is too large to be imported."); }

std::int64_t CheckedImageBytes(std::int64_t width, std::int64_t height, std::int64_t components, std::int64_t bits) {
  if (width <= 0 || height <= 0 || components <= 0 || bits <= 0) {
    throw std::runtime_error("The image has no pixels.");
  }
  // Limiting the factors first keeps the products below small enough for 64 bits.
  if (width > kMaxImageSide || height > kMaxImageSide || components > 4 || bits > 16) TooLarge();
  // Rows are padded to whole bytes: 10 pixels of one 1-bit component take (10 + 7) / 8 = 2 bytes,
  // so 5 rows take 10.
  const std::int64_t rowBytes = (width * components * bits + 7) / 8;
  if (rowBytes * height > kMaxImageBytes) TooLarge();
  return rowBytes * height;
}

}  // namespace detail

ImageFileFormat SniffImageFormat(ASFile file) {
  // Only the bytes read count: a short file leaves zeros, never stale bytes.
  unsigned char b[4] = {0, 0, 0, 0};
  detail::SetPosition(file, 0);
  const std::int32_t got = detail::Read(file, b, 4);
  // Rewinds so that the chosen reader starts at the first byte.
  detail::SetPosition(file, 0);
  // Needed because unread bytes are zero: a 3-byte file "II*" would otherwise match the TIFF mark,
  // whose fourth byte is 0.
  const auto has = [&](int n) { return got >= n; };
  switch (b[0]) {
    case 'B':
      return has(2) && b[1] == 'M' ? kFormatBmp : kFormatUnknown;
    case 'G':
      return has(4) && std::memcmp(b + 1, "IF8", 3) == 0 ? kFormatGif : kFormatUnknown;
    case 'I':
      return has(4) && b[1] == 'I' && b[2] == 0x2A && b[3] == 0x00 ? kFormatTiff : kFormatUnknown;
    case 'M':
      return has(4) && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A ? kFormatTiff : kFormatUnknown;
    case 0x89:
      return has(4) && std::memcmp(b + 1, "PNG", 3) == 0 ? kFormatPng : kFormatUnknown;
    case 0xFF:
      return has(3) && b[1] == 0xD8 && b[2] == 0xFF ? kFormatJpeg : kFormatUnknown;
    default:
      return kFormatUnknown;
  }
}

DecodedImage ReadImageFile(ASFile file) {
  switch (SniffImageFormat(file)) {
    case kFormatTiff: {
      // Only the first page is used, so ReadTiff must return at least one; ImportTiffPages passes
      // true to get them all.
      auto pages = ReadTiff(file, "<image>", false);
      return std::move(pages.front());
    }
    case kFormatJpeg:
      return ReadJpeg(file);
    case kFormatBmp:
      return ReadBmp(file);
    case kFormatPng:
      return ReadPng(file);
    case kFormatGif:
      return ReadGif(file);
    default:
      throw std::runtime_error(
          "This image file is not of the proper type to be imported or cannot be read properly.");
  }
}

// A point is 1/72 inch: 300 pixels at 150 per inch give 144. perInch must not be 0.
double PointsAt(std::int64_t pixels, double perInch) { return static_cast<double>(pixels) * 72.0 / perInch; }

}  // namespace kestrel::images
