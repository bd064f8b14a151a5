// Saving a 24-megapixel RGB image as PNG and as JPEG through the writers,
// against libpng and libjpeg encoding the same samples with the same
// settings (default compression and filters, JPEG quality 75, the same
// resolution) into a file that is synced as the writers' files are.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/images/Image.h"
#include "model/images/ImageSave.h"

namespace {

// Four benchmarks encode one generated picture, as PNG and as JPEG, each by the image object's
// Save and by the codec library itself. The samples are made on first use and shared: the Save
// cases give the image a copy, while the peers point their rows straight into the shared array.
// Each case writes to one path in the temporary directory on every iteration and removes the file
// after the loop.
constexpr int kWidth = 6000, kHeight = 4000;

std::string TempFile(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-save-" + name;
}

// A photograph-like picture: smooth gradients with a little grain.
const std::vector<unsigned char>& Samples() {
  static const std::vector<unsigned char> samples = [] {
    std::vector<unsigned char> s(static_cast<std::size_t>(kWidth) * kHeight * 3);
    unsigned seed = 7;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The unsigned product wraps modulo 2^32, so the fixed seed gives the same picture on
        // every run. Three bits less 3 make a grain of -3 to 4, the same for the pixel's three
        // channels. The clamp matters at the edges, where 254 + 4 would become 2 in a byte.
        seed = seed * 1103515245u + 12345u;
        const int grain = static_cast<int>((seed >> 16) & 7) - 3;
        unsigned char* p = s.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
        p[0] = static_cast<unsigned char>(std::clamp(x * 255 / kWidth + grain, 0, 255));
        p[1] = static_cast<unsigned char>(std::clamp(y * 255 / kHeight + grain, 0, 255));
        p[2] = static_cast<unsigned char>(std::clamp((x + y) * 255 / (kWidth + kHeight) + grain, 0, 255));
      }
    }
    return s;
  }();
  return samples;
}

// Takes over the file and closes it. The flush has to come first, as fsync does not see bytes
// still in the stdio buffer.
void Sync(std::FILE* file) {
  std::fflush(file);
  ::fsync(::fileno(file));
  std::fclose(file);
}

void Save(benchmark::State& state, std::int32_t type, const char* name) {
  kestrel::CLibrary library;
  std::unique_ptr<kestrel::CColorSpace> rgb(kestrel::CNamedColorSpace::MakeDeviceRGB());
  auto* buffer = new std::uint8_t[Samples().size()];
  std::copy(Samples().begin(), Samples().end(), buffer);
  kestrel::CImage image(buffer, static_cast<std::uint32_t>(Samples().size()), kWidth, kHeight, *rgb);
  const std::string path = TempFile(name);
  const std::u16string wide(path.begin(), path.end());
  for (auto _ : state) image.Save(wide, type);
  std::remove(path.c_str());
}

void LibpngEncode(benchmark::State& state) {
  const std::string path = TempFile("peer.png");
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this stands before the calls that write; a
    // failed encode ends the run instead of yielding a time.
    if (setjmp(png_jmpbuf(png)) != 0) std::abort();
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // 300 dots per inch in metres: 300 / 0.0254 is about 11811. It has to be set before
    // png_write_info, which writes it out.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[y] = const_cast<png_bytep>(Samples().data() + static_cast<std::size_t>(y) * kWidth * 3);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    Sync(file);
  }
  std::remove(path.c_str());
}

void LibjpegEncode(benchmark::State& state) {
  const std::string path = TempFile("peer.jpg");
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, set above, and they reset density and quality, so
    // those two are set afterwards.
    jpeg_set_defaults(&c);
    c.density_unit = 1;
    c.X_density = c.Y_density = 300;
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(Samples().data() + static_cast<std::size_t>(c.next_scanline) * kWidth * 3);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Sync(file);
  }
  std::remove(path.c_str());
}

// The counts are fixed, three for the PNG pair and five for the JPEG pair, so both sides of a pair
// encode the same number of files.
BENCHMARK_CAPTURE(Save, Png, kestrel::kImageTypePNG, "ours.png")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LibpngEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Save, Jpeg, kestrel::kImageTypeJPEG, "ours.jpg")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LibjpegEncode)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
