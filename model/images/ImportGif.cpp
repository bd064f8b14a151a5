// GIF files through libgd: the first image, as palette indices. The sizes
// are read from the file first, so that libgd never allocates for a size a
// crafted header claims beyond the budget.
#include <gd.h>

#include <cstring>
#include <memory>

#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

std::int64_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// The logical screen's and the first image's sizes, or false when the
// bytes hold no image descriptor.
bool FirstImageSizes(const std::vector<std::uint8_t>& b, std::int64_t& screenW, std::int64_t& screenH,
                     std::int64_t& w, std::int64_t& h) {
  if (b.size() < 13) return false;
  screenW = U16(&b[6]);
  screenH = U16(&b[8]);
  std::size_t at = 13;
  if ((b[10] & 0x80) != 0) at += 3u * (2u << (b[10] & 7));
  while (at < b.size()) {
    const std::uint8_t kind = b[at++];
    if (kind == 0x2C) {
      if (at + 9 > b.size()) return false;
      w = U16(&b[at + 4]);
      h = U16(&b[at + 6]);
      return true;
    }
    if (kind != 0x21 || at >= b.size()) return false;
    ++at;  // the extension's label, then its sub-blocks
    while (at < b.size() && b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  return false;
}

struct GdImageDeleter {
  void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};

}  // namespace

DecodedImage ReadGif(ASFile file) {
  std::vector<std::uint8_t> bytes = detail::ReadAll(file);
  std::int64_t screenW = 0, screenH = 0, w = 0, h = 0;
  if (!FirstImageSizes(bytes, screenW, screenH, w, h)) throw std::runtime_error("Invalid File - is not a GIF file.");
  if (w < 1 || h < 1 || screenW < 1 || screenH < 1) throw std::runtime_error("This is not a valid GIF file");
  detail::CheckedImageBytes(w, h, 1, 8);
  detail::CheckedImageBytes(screenW, screenH, 1, 8);

  std::unique_ptr<gdImage, GdImageDeleter> gif(
      gdImageCreateFromGifPtr(static_cast<int>(bytes.size()), bytes.data()));
  if (!gif) throw std::runtime_error("Invalid File - is not a GIF file.");
  gdImagePtr im = gif.get();
  const int width = gdImageSX(im);
  const int height = gdImageSY(im);
  if (width < 1 || height < 1 || gdImageTrueColor(im)) throw std::runtime_error("This is not a valid GIF file");
  detail::CheckedImageBytes(width, height, 1, 8);

  DecodedImage image;
  image.width = width;
  image.height = height;
  image.family = ImageColorFamily::Indexed;
  image.components = 1;
  image.bitsPerComponent = 8;
  const std::size_t rowBytes = static_cast<std::size_t>(width);
  image.data.resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) std::memcpy(image.data.data() + y * rowBytes, im->pixels[y], rowBytes);
  // The table has all 256 entries, so that any index a pixel holds names
  // one: those past the file's colors are black, as viewers show them.
  image.palette.assign(256 * 3, 0);
  for (int i = 0; i < gdImageColorsTotal(im) && i < 256; ++i) {
    image.palette[3 * i] = static_cast<std::uint8_t>(gdImageRed(im, i));
    image.palette[3 * i + 1] = static_cast<std::uint8_t>(gdImageGreen(im, i));
    image.palette[3 * i + 2] = static_cast<std::uint8_t>(gdImageBlue(im, i));
  }
  image.naturalWidth = width;
  image.naturalHeight = height;
  return image;
}

}  // namespace kestrel::images
