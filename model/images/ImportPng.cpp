// PNG files through libpng. libpng reports errors by longjmp, so every call
// into it happens in DecodePng, which holds no C++ object; the error text is
// kept in the plain state record and raised as an exception afterwards.
//
// Where the samples need no transform (not interlaced, 8 bits or fewer, no
// alpha to composite, no palette to expand, no gamma correction), the
// file's compressed rows are kept as they are: the IDAT data become a Flate
// stream with the PNG predictors. libpng reads the chunks before the data;
// the data are checked to inflate to exactly the image's rows before they
// are kept, and anything else is read through libpng as before.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

struct PngState {
  ASFile file;
  png_structp png;
  png_infop info;
  char message[256];
  // An engine error met by the read callback, raised again by the reader.
  std::exception_ptr* engineError;
  std::size_t rowBytes;
  std::uint8_t* rows;  // malloc'd, height * rowBytes
  png_bytep* pointers;  // malloc'd, one per row
  png_uint_32 width;
  png_uint_32 height;
  int colorType;
  int bitDepth;
  png_bytep icc;
  png_uint_32 iccLength;
  png_uint_32 xPerMetre;
  png_uint_32 yPerMetre;
  int unit;
  int tooLarge;
  // In: whether the compressed rows may be kept. Out: they are to be.
  int allowKeep;
  int keep;
};

void PngErrorHandler(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "libpng: %s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

// libpng's own blocks (rows being decoded, chunk data, a profile) stay
// small; a chunk that claims more than this is refused by the failed
// allocation instead of being read into memory.
constexpr png_alloc_size_t kMaxLibpngBlock = png_alloc_size_t{32} << 20;

png_voidp PngAllocate(png_structp, png_alloc_size_t size) {
  return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

// Warnings change nothing of the result and are not shown.
void PngWarningHandler(png_structp, png_const_charp) {}

void PngReadFromEngineFile(png_structp png, png_bytep buffer, png_size_t count) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  std::int32_t got = -1;
  try {
    got = count > 0x7FFFFFFF ? -1 : detail::Read(state->file, buffer, static_cast<std::int32_t>(count));
  } catch (...) {
    *state->engineError = std::current_exception();
  }
  // Outside the handler: png_error does not return.
  if (got < 0 || static_cast<png_size_t>(got) != count) png_error(png, "the file ends before its data");
}

// 0 on success, else the message is set. No C++ object lives here.
int DecodePng(PngState* state) {
  state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state, &PngErrorHandler, &PngWarningHandler, nullptr,
                                        &PngAllocate, &PngFree);
  if (state->png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "Cannot allocate memory to import a PNG file.");
    return -1;
  }
  state->info = png_create_info_struct(state->png);
  if (state->info == nullptr) {
    std::snprintf(state->message, sizeof state->message, "Cannot allocate memory to import a PNG file.");
    return -1;
  }
  if (setjmp(png_jmpbuf(state->png)) != 0) return -1;

  png_structp png = state->png;
  png_infop info = state->info;
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  png_set_read_fn(png, state, &PngReadFromEngineFile);
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  // libpng refuses larger images and chunks before it allocates for them.
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide), static_cast<png_uint_32>(kMaxImageSide));
  png_set_chunk_malloc_max(png, 16u << 20);
  png_set_chunk_cache_max(png, 1000);

  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // libpng corrects gamma only when the screen's 2.2 times the file's
  // gamma is off one by more than its threshold.
  bool gammaCorrected = false;
  png_fixed_point fileGamma = 0;
  if (png_get_gAMA_fixed(png, info, &fileGamma) != 0) {
    const long long product = (220000LL * fileGamma + 50000) / 100000;
    gammaCorrected = product < PNG_FP_1 - PNG_GAMMA_THRESHOLD_FIXED || product > PNG_FP_1 + PNG_GAMMA_THRESHOLD_FIXED;
  }
  // Palette images are read as RGB, so their indices cannot be kept.
  const bool plain = (type == PNG_COLOR_TYPE_GRAY && depth <= 8) || (type == PNG_COLOR_TYPE_RGB && depth == 8);
  if (state->allowKeep != 0 && plain && !gammaCorrected &&
      png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    state->keep = 1;
  }
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_set_packing(png);
    png_set_palette_to_rgb(png);
    png_color_16p fileBackground = nullptr;
    if (png_get_bKGD(png, info, &fileBackground) != 0 && fileBackground != nullptr) {
      png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
      png_color_16 white{};
      white.index = 0xFF;
      white.red = white.green = white.blue = white.gray = 0xFFFF;
      png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
  }
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma) != 0) {
    png_set_gamma(png, 2.2, gamma);
  } else {
    png_set_gamma(png, 2.2, 0.45);
  }
  png_charp name = nullptr;
  int compression = 0;
  if (png_get_iCCP(png, info, &name, &compression, &state->icc, &state->iccLength) == 0) {
    state->icc = nullptr;
    state->iccLength = 0;
  }
  if (png_get_pHYs(png, info, &state->xPerMetre, &state->yPerMetre, &state->unit) == 0) {
    state->xPerMetre = state->yPerMetre = 0;
  }
  state->width = png_get_image_width(png, info);
  state->height = png_get_image_height(png, info);
  if (state->keep != 0) {
    state->colorType = type;
    state->bitDepth = depth;
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    state->rowBytes = (std::size_t{state->width} * channels * depth + 7) / 8;
    if (state->width == 0 || state->height == 0 ||
        std::uint64_t{state->rowBytes} * state->height > static_cast<std::uint64_t>(kMaxImageBytes)) {
      state->tooLarge = 1;
      return -1;
    }
    return 0;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  state->width = png_get_image_width(png, info);
  state->height = png_get_image_height(png, info);
  state->colorType = png_get_color_type(png, info);
  state->bitDepth = png_get_bit_depth(png, info);
  state->rowBytes = png_get_rowbytes(png, info);
  const std::uint64_t total = std::uint64_t{state->rowBytes} * state->height;
  if (state->width == 0 || state->height == 0 || total > static_cast<std::uint64_t>(kMaxImageBytes)) {
    state->tooLarge = 1;
    return -1;
  }
  state->rows = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total)));
  if (state->rows == nullptr) png_error(png, "out of memory");
  state->pointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * state->height));
  if (state->pointers == nullptr) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < state->height; ++y) state->pointers[y] = state->rows + y * state->rowBytes;
  png_read_image(png, state->pointers);
  png_read_end(png, nullptr);
  return 0;
}


std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The IDAT data, from the first IDAT chunk (libpng has just read its
// header) to IEND. False when the chunks do not reach IEND within the file,
// or IDAT chunks come apart: libpng then reads the file and says what is
// wrong. Checksums are not looked at, as libpng is told to use chunks
// whatever their checksums.
bool CollectImageData(ASFile file, std::vector<std::uint8_t>& data) {
  const std::int64_t size = detail::Size(file);
  std::int64_t at = detail::Position(file) - 8;
  if (at < 8) return false;
  bool inData = true;
  for (;;) {
    std::uint8_t header[8];
    detail::SetPosition(file, at);
    if (at + 8 > size || detail::Read(file, header, 8) != 8) return false;
    const std::uint32_t length = BigEndian32(header);
    if (length > 0x7FFFFFFFu || at + 12 + static_cast<std::int64_t>(length) > size) return false;
    if (std::memcmp(header + 4, "IDAT", 4) == 0) {
      if (!inData) return false;
      const std::size_t old = data.size();
      if (old + length > static_cast<std::uint64_t>(kMaxImageBytes)) return false;
      data.resize(old + length);
      if (length > 0 && detail::Read(file, data.data() + old, static_cast<std::int32_t>(length)) !=
                            static_cast<std::int32_t>(length)) {
        return false;
      }
    } else {
      inData = false;
      if (std::memcmp(header + 4, "IEND", 4) == 0) return true;
    }
    at += 12 + static_cast<std::int64_t>(length);
  }
}

// qpdf reads a Flate stream in pieces of this size into an output buffer
// of the next; see MeetsReadBoundary in the engine.
constexpr std::size_t kQpdfPiece = 10240;
constexpr std::size_t kQpdfOutput = 65536;

// Whether the zlib stream inflates to exactly height rows of rowBytes
// samples, each after a valid PNG filter byte, and reads clean in qpdf
// (no piece of the input ends just as qpdf's output buffer fills). On
// success the bytes after the stream's end are dropped. The rows are
// inflated the way qpdf reads them, into one buffer used again and again.
bool InflatesToRows(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::size_t height) {
  const std::size_t stride = rowBytes + 1;
  const std::size_t expected = stride * height;
  std::vector<std::uint8_t> window(kQpdfOutput);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  struct End {
    z_stream& s;
    ~End() { inflateEnd(&s); }
  } end{stream};
  std::size_t nextRow = 0;  // the offset of the next filter byte to check
  bool ended = false;
  std::size_t used = 0;
  stream.next_out = window.data();
  stream.avail_out = static_cast<uInt>(window.size());
  for (std::size_t at = 0; at < data.size() && !ended; at += kQpdfPiece) {
    const std::size_t piece = std::min(kQpdfPiece, data.size() - at);
    stream.next_in = data.data() + at;
    stream.avail_in = static_cast<uInt>(piece);
    for (;;) {
      const std::size_t before = stream.total_out;
      const std::uint8_t* start = stream.next_out;
      const int err = inflate(&stream, Z_NO_FLUSH);
      if (err != Z_OK && err != Z_STREAM_END) return false;
      if (stream.total_out > expected) return false;  // more than the rows
      for (; nextRow < stream.total_out; nextRow += stride) {
        if (start[nextRow - before] > 4) return false;
      }
      if (err == Z_STREAM_END) {
        ended = true;
        used = at + piece - stream.avail_in;
        break;
      }
      const bool full = stream.avail_out == 0;
      if (full) {
        stream.next_out = window.data();
        stream.avail_out = static_cast<uInt>(window.size());
      }
      if (stream.avail_in == 0) {
        if (full) return false;
        break;
      }
    }
  }
  if (!ended || stream.total_out != expected) return false;
  data.resize(used);
  return true;
}

void KeepAsStored(const PngState& state, std::vector<std::uint8_t>&& data, DecodedImage& image) {
  image.bitsPerComponent = state.bitDepth;
  image.family = state.colorType == PNG_COLOR_TYPE_RGB ? ImageColorFamily::RGB : ImageColorFamily::Gray;
  image.components = state.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  const int colors = state.colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  image.data = std::move(data);
  image.encoded = true;
  image.filter = "FlateDecode";
  image.decodeParams = {{"Predictor", 15, false},
                        {"Colors", colors, false},
                        {"BitsPerComponent", state.bitDepth, false},
                        {"Columns", static_cast<std::int32_t>(state.width), false}};
}

// One read of the file; with allowKeep the compressed rows may be kept.
// Empty (no width) when they were to be kept but do not check out.
DecodedImage ReadPngOnce(ASFile file, bool allowKeep) {
  detail::SetPosition(file, 0);
  std::exception_ptr engineError;
  PngState state{};
  state.file = file;
  state.engineError = &engineError;
  state.allowKeep = allowKeep ? 1 : 0;
  struct Cleanup {
    PngState& s;
    ~Cleanup() {
      if (s.png != nullptr) {
        png_destroy_read_struct(&s.png, s.info != nullptr ? &s.info : nullptr, nullptr);
      }
      std::free(s.pointers);
      std::free(s.rows);
    }
  } cleanup{state};

  const int result = DecodePng(&state);
  if (engineError) std::rethrow_exception(engineError);
  if (state.tooLarge != 0) detail::TooLarge();
  if (result != 0) throw std::runtime_error(state.message);

  DecodedImage image;
  if (state.keep != 0) {
    std::vector<std::uint8_t> data;
    if (!CollectImageData(file, data) || !InflatesToRows(data, state.rowBytes, state.height)) return image;
    KeepAsStored(state, std::move(data), image);
    if (state.icc != nullptr) image.icc.assign(state.icc, state.icc + state.iccLength);
  }
  image.width = static_cast<std::int32_t>(state.width);
  image.height = static_cast<std::int32_t>(state.height);
  const std::size_t pixels = std::size_t{state.width} * state.height;
  const std::uint8_t* rows = state.rows;
  if (state.keep == 0) {
    switch (state.colorType) {
      case PNG_COLOR_TYPE_GRAY:
        image.family = ImageColorFamily::Gray;
        image.components = 1;
        image.bitsPerComponent = state.bitDepth;
        image.data.assign(rows, rows + state.rowBytes * state.height);
        if (state.icc != nullptr) image.icc.assign(state.icc, state.icc + state.iccLength);
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
      case PNG_COLOR_TYPE_RGB_ALPHA: {
        const int colors = state.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 1 : 3;
        image.family = colors == 1 ? ImageColorFamily::Gray : ImageColorFamily::RGB;
        image.components = colors;
        image.data.resize(pixels * colors);
        image.mask.resize(pixels);
        std::uint8_t* out = image.data.data();
        std::uint8_t* alpha = image.mask.data();
        for (png_uint_32 y = 0; y < state.height; ++y) {
          const std::uint8_t* in = rows + y * state.rowBytes;
          for (png_uint_32 x = 0; x < state.width; ++x) {
            for (int c = 0; c < colors; ++c) *out++ = *in++;
            *alpha++ = *in++;
          }
        }
        if (state.icc != nullptr) image.icc.assign(state.icc, state.icc + state.iccLength);
        break;
      }
      default:
        image.family = ImageColorFamily::RGB;
        image.components = 3;
        image.data.assign(rows, rows + state.rowBytes * state.height);
        if (state.icc != nullptr) image.icc.assign(state.icc, state.icc + state.iccLength);
        break;
    }
  }
  image.naturalWidth = static_cast<double>(state.width);
  image.naturalHeight = static_cast<double>(state.height);
  // Only a resolution in metres says how large the image is; the unknown
  // unit gives the aspect ratio alone.
  if (state.unit == PNG_RESOLUTION_METER && state.xPerMetre != 0 && state.yPerMetre != 0) {
    image.naturalWidth = state.width / (static_cast<double>(state.xPerMetre) / 39.37009811 / 72.0);
    image.naturalHeight = state.height / (static_cast<double>(state.yPerMetre) / 39.37009811 / 72.0);
  }
  return image;
}

}  // namespace

DecodedImage ReadPng(ASFile file) {
  DecodedImage image = ReadPngOnce(file, true);
  if (image.width == 0) image = ReadPngOnce(file, false);
  return image;
}

}  // namespace kestrel::images
