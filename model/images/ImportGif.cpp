// GIF files through giflib: the first image, as palette indices. The sizes
// are read from the file first, so that nothing is allocated for a size a
// crafted header claims beyond the budget. giflib reads from the bytes in
// memory through a callback; a file it refuses anywhere before the last row
// of the first image is refused whole. giflib takes codes that name no
// string yet as if they did, so the first image's codes are checked on
// their own: damaged data are refused rather than decoded to wrong pixels.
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
                     std::int64_t& w, std::int64_t& h, std::size_t& descriptor) {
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
      descriptor = at;
      return true;
    }
    if (kind != 0x21 || at >= b.size()) return false;
    ++at;  // the extension's label, then its sub-blocks
    while (at < b.size() && b[at] != 0) at += b[at] + 1u;
    ++at;
  }
  return false;
}

// Whether the LZW codes of the image whose descriptor is at `at` give
// `pixels` pixels, every code naming a string already defined (or the one
// being defined), before the data or the end code stop them. What follows
// the last pixel is not looked at, as giflib does not read it.
bool LzwCodesValid(const std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t pixels) {
  if (at + 9 > b.size()) return false;
  const std::uint8_t packed = b[at + 8];
  at += 9;
  if ((packed & 0x80) != 0) at += 3u * (2u << (packed & 7));
  if (at >= b.size()) return false;
  const int minimum = b[at++];
  if (minimum < 1 || minimum > 8) return true;  // giflib's to judge
  const std::uint32_t clear = 1u << minimum, end = clear + 1;
  constexpr std::uint32_t kCodes = 4096;
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::uint32_t> length(kCodes, 1);  // of each code's string
  int width = minimum + 1;
  std::uint32_t next = end;  // the code the current one defines
  std::uint32_t last = kNone;
  std::uint64_t produced = 0;
  std::uint32_t bits = 0;
  int held = 0;
  std::size_t block = 0;  // bytes left in the sub-block
  for (;;) {
    while (held < width) {
      if (block == 0) {
        if (at >= b.size() || b[at] == 0) return produced >= pixels;
        block = b[at++];
      }
      if (at >= b.size()) return produced >= pixels;
      bits |= std::uint32_t{b[at++]} << held;
      held += 8;
      --block;
    }
    const std::uint32_t code = bits & ((1u << width) - 1);
    bits >>= width;
    held -= width;
    if (code == clear) {
      width = minimum + 1;
      next = end;
      last = kNone;
      continue;
    }
    if (code == end) return produced >= pixels;
    std::uint32_t n = 1;
    if (code > clear) {
      if (code > next) return false;
      if (code == next && last != kNone) {
        n = length[last] + 1;  // the string being defined: the last one and its first pixel
      } else {
        // A string defined before; code == next with no last code is the
        // full table's last string (after a clear code, next is the end
        // code, taken above).
        n = length[code];
      }
    }
    if (last != kNone && next < kCodes) length[next] = length[last] + 1;
    produced += n;
    if (produced >= pixels) return true;
    last = code;
    ++next;
    if (next >= (1u << width)) {
      if (width == 12) {
        // The table is full: codes go on naming its strings, defining none.
        last = kNone;
        --next;
      } else {
        ++width;
      }
    }
  }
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
  std::size_t descriptor = 0;
  if (!FirstImageSizes(bytes, screenW, screenH, w, h, descriptor)) throw std::runtime_error(kNotGif);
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
  if (!LzwCodesValid(bytes, descriptor, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height))) {
    throw std::runtime_error(kInvalidGif);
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
