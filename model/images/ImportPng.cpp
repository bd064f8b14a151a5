// PNG files through libpng. libpng reports errors by longjmp, so every call
// into it happens in DecodePng, which holds no C++ object; the error text is
// kept in the plain state record and raised as an exception afterwards.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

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
  png_set_strip_16(png);
  const int type = png_get_color_type(png, info);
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

}  // namespace

DecodedImage ReadPng(ASFile file) {
  detail::SetPosition(file, 0);
  std::exception_ptr engineError;
  PngState state{};
  state.file = file;
  state.engineError = &engineError;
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
  image.width = static_cast<std::int32_t>(state.width);
  image.height = static_cast<std::int32_t>(state.height);
  const std::size_t pixels = std::size_t{state.width} * state.height;
  const std::uint8_t* rows = state.rows;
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

}  // namespace kestrel::images
