// Pixel export of a 24-megapixel DCT image (6000 × 4000 RGB) into a
// bitmap's rows, against libjpeg decoding the same stream into a buffer.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <memory>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/images/Image.h"

namespace {

// One picture is built and compressed once, then two benchmarks decode it to RGB rows of 18000
// bytes: one through the image object, the other through libjpeg from a copy of the object's
// stored stream. Both fetch the shared fixture before their loop starts, so neither times the
// encoding.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Fixture {
  kestrel::CLibrary library;
  std::unique_ptr<kestrel::CImage> image;
  std::string stream;  // the DCT stream as stored
  Fixture() {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::size_t pixel = i / 3, x = pixel % kWidth, y = pixel / kWidth;
      // Slow ramps in x and y, each channel 40 above the one before: x = 70, y = 50 in green gives
      // 10 + 10 + 40 = 60. Sums above 255 wrap.
      samples[i] = static_cast<std::uint8_t>((x / 7 + y / 5 + (i % 3) * 40) & 0xFF);
    }
    auto* buffer = new std::uint8_t[samples.size()];
    std::copy(samples.begin(), samples.end(), buffer);
    std::unique_ptr<kestrel::CColorSpace> rgb(kestrel::CNamedColorSpace::MakeDeviceRGB());
    image = std::make_unique<kestrel::CImage>(buffer, static_cast<std::uint32_t>(samples.size()), kWidth, kHeight, *rgb);
    kestrel::EngineExceptionFrame frame;
    image->SetCompression(kestrel::kCompressionDCT);
    kestrel::CosObj object{};
    kestrel::binding::PDFEditRead::ImageGetCosObj(image->GetPDEImage(), &object);
    // Raw mode hands out the DCT bytes undecoded, which is what libjpeg needs as its input.
    const kestrel::ASStm stm = kestrel::binding::Cos::StreamOpen(object, kestrel::kStreamRaw);
    std::vector<char> piece(1 << 16);
    for (;;) {
      const kestrel::ASInt32 n =
          kestrel::binding::OrbiSupport::ReadStreamRead(piece.data(), 1, static_cast<kestrel::ASInt32>(piece.size()), stm);
      if (n <= 0) break;
      stream.append(piece.data(), static_cast<std::size_t>(n));
    }
    kestrel::binding::OrbiSupport::ReadStreamClose(stm);
  }
};

Fixture& Shared() {
  // Built by the first benchmark to ask and never deleted, so the library and the image last until
  // the process ends.
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void PixelExport(benchmark::State& state) {
  Fixture& f = Shared();
  const std::size_t stride = kWidth * 3;
  std::vector<std::uint8_t> bitmap(stride * kHeight);
  for (auto _ : state) {
    // Made anew on each iteration, so the frame's cost is part of the measured export.
    kestrel::EngineExceptionFrame frame;
    f.image->InternalGetData(bitmap.data(), bitmap.size(), stride);
    benchmark::DoNotOptimize(bitmap.data());
  }
}

void LibjpegDecode(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(f.stream.data()), f.stream.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header fills in a default output color space, so this choice has to come after it,
    // and before jpeg_start_decompress, which also settles the output_width used below.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t row = static_cast<std::size_t>(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
      JSAMPROW line = out.data() + row * info.output_scanline;
      jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

BENCHMARK(PixelExport)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
