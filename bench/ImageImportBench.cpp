// Importing large PNG and JPEG files (a baseline and a progressive JPEG)
// through the readers, against libpng's and libjpeg's own full decode of
// the same files. A baseline JPEG keeps its coefficients, so its import
// decodes less than the peer does; a progressive one is decoded and
// compressed again.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/Library.h"
#include "model/images/ImageReaders.h"

namespace {

std::string TempFile(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-import-" + name;
}

// Made once per run by ImageMagick: a 2400 x 1600 photograph-like picture.
const std::string& File(const std::string& name, const std::string& options, const std::string& format = "") {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [n, path] : made) {
    if (n == name) return path;
  }
  const std::string path = TempFile(name);
  const std::string command = "convert -size 2400x1600 -seed 7 plasma:red-navy -blur 0x2 " + options + " " + format + "'" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("convert failed: " + command);
  made.emplace_back(name, path);
  return made.back().second;
}

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void Import(benchmark::State& state, const std::string& path) {
  kestrel::CLibrary library;
  const kestrel::EnginePathName name(std::u16string(path.begin(), path.end()));
  for (auto _ : state) {
    kestrel::ASFile file = kestrel::binding::OrbiSupport::FileOpen(nullptr, name.Get(), kestrel::kFileRead);
    auto image = kestrel::images::ReadImageFile(file);
    kestrel::binding::OrbiSupport::FileClose(file);
    benchmark::DoNotOptimize(image.data.data());
  }
}

void LibpngDecode(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const auto bytes = Bytes(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void LibjpegDecode(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const auto bytes = Bytes(path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const std::size_t row = std::size_t{info.output_width} * info.output_components;
    std::vector<unsigned char> pixels(row * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW at = pixels.data() + row * info.output_scanline;
      jpeg_read_scanlines(&info, &at, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void ImportPng(benchmark::State& s) { Import(s, File("large.png", "", "PNG24:")); }
void PeerPng(benchmark::State& s) { LibpngDecode(s, File("large.png", "", "PNG24:")); }
void ImportBaselineJpeg(benchmark::State& s) { Import(s, File("baseline.jpg", "-quality 85")); }
void PeerBaselineJpeg(benchmark::State& s) { LibjpegDecode(s, File("baseline.jpg", "-quality 85")); }
void ImportProgressiveJpeg(benchmark::State& s) { Import(s, File("progressive.jpg", "-quality 85 -interlace JPEG")); }
void PeerProgressiveJpeg(benchmark::State& s) { LibjpegDecode(s, File("progressive.jpg", "-quality 85 -interlace JPEG")); }

}  // namespace

BENCHMARK(ImportPng)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPng)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportBaselineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerBaselineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportProgressiveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerProgressiveJpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
