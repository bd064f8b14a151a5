// GIF files through giflib: the first image, as palette indices. The sizes
// are read from the file first, so that nothing is allocated for a size a
// crafted header claims beyond the budget. giflib reads from the bytes in
// memory through a callback; a file it refuses anywhere before the last row
// of the first image is refused whole.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

constexpr const char* kNotGif = "Invalid File - is not a GIF file.";
constexpr const char* kInvalidGif = "This is not a valid GIF file";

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

struct ByteSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
};

int ReadBytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* source = static_cast<ByteSource*>(gif->UserData);
  if (wanted <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(wanted), source->bytes->size() - source->at);
  std::memcpy(into, source->bytes->data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

DecodedImage ReadGif(ASFile file) {
  std::vector<std::uint8_t> bytes = detail::ReadAll(file);
  std::int64_t screenW = 0, screenH = 0, w = 0, h = 0;
  if (!FirstImageSizes(bytes, screenW, screenH, w, h)) throw std::runtime_error(kNotGif);
  if (w < 1 || h < 1 || screenW < 1 || screenH < 1) throw std::runtime_error(kInvalidGif);
  detail::CheckedImageBytes(w, h, 1, 8);
  detail::CheckedImageBytes(screenW, screenH, 1, 8);

  ByteSource source{&bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, &ReadBytes, &error));
  if (!gif) throw std::runtime_error(kNotGif);
  GifFileType* g = gif.get();
  // Extensions (comments, the transparent color, animation) before the
  // first image are skipped.
  for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != IMAGE_DESC_RECORD_TYPE;) {
    if (DGifGetRecordType(g, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) {
      throw std::runtime_error(kNotGif);
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(g, &code, &block) == GIF_ERROR) throw std::runtime_error(kNotGif);
      while (block != nullptr) {
        if (DGifGetExtensionNext(g, &block) == GIF_ERROR) throw std::runtime_error(kNotGif);
      }
    }
  }
  if (DGifGetImageDesc(g) == GIF_ERROR) throw std::runtime_error(kNotGif);
  const GifImageDesc& desc = g->Image;
  const int width = desc.Width;
  const int height = desc.Height;
  if (width < 1 || height < 1) throw std::runtime_error(kInvalidGif);
  detail::CheckedImageBytes(width, height, 1, 8);
  // An image that reaches past its screen is broken.
  if (static_cast<std::int64_t>(desc.Left) + width > g->SWidth ||
      static_cast<std::int64_t>(desc.Top) + height > g->SHeight) {
    throw std::runtime_error(kNotGif);
  }

  DecodedImage image;
  image.width = width;
  image.height = height;
  image.family = ImageColorFamily::Indexed;
  image.components = 1;
  image.bitsPerComponent = 8;
  const std::size_t rowBytes = static_cast<std::size_t>(width);
  image.data.resize(rowBytes * static_cast<std::size_t>(height));
  // Interlaced rows come in four passes: every 8th from 0, every 8th from
  // 4, every 4th from 2, every 2nd from 1.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0;
    const int step = desc.Interlace ? kStep[pass] : 1;
    for (int y = start; y < height; y += step) {
      if (DGifGetLine(g, image.data.data() + static_cast<std::size_t>(y) * rowBytes, width) == GIF_ERROR) {
        throw std::runtime_error(kNotGif);
      }
    }
  }
  // The table has all 256 entries, so that any index a pixel holds names
  // one: those past the file's colors are black, as viewers show them.
  image.palette.assign(256 * 3, 0);
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : g->SColorMap;
  if (map != nullptr) {
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
      image.palette[3 * i] = map->Colors[i].Red;
      image.palette[3 * i + 1] = map->Colors[i].Green;
      image.palette[3 * i + 2] = map->Colors[i].Blue;
    }
  }
  image.naturalWidth = width;
  image.naturalHeight = height;
  return image;
}

}  // namespace kestrel::images
