// A million colors from device profile 4 (sRGB) to 17 (the CMYK profile)
// through ColorValueConverter's export, against LittleCMS converting them
// with a transform made in the same run from the same profiles. Warm: the
// thread's profiles and transforms cached (the export), the transform made
// before timing (LittleCMS). First: a thread's first conversion, profiles
// and transform made on the way, reported apart.
#include <benchmark/benchmark.h>

#include <lcms2.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "model/binding/Library.h"
#include "model/color/ColorConversion.h"
#include "model/color/ColorConversionExports.h"

namespace {

constexpr int kColors = 1000000;

const std::vector<unsigned char>& Input() {
  static const std::vector<unsigned char> input = [] {
    std::vector<unsigned char> values(static_cast<std::size_t>(kColors) * 3);
    unsigned state = 12345;
    for (unsigned char& value : values) {
      state = state * 1103515245u + 12345u;
      value = static_cast<unsigned char>(state >> 16);
    }
    return values;
  }();
  return input;
}

std::string CMYKPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path() / "Resources/Color/Profiles" / kestrel::kCMYKProfileFile).string();
}

void Export(kestrel::CColorValueConverter& converter) {
  // .NET's vector is read, not changed.
  auto* input = const_cast<std::vector<unsigned char>*>(&Input());
  std::unique_ptr<std::vector<unsigned char>> out(
      CSharp_ColorValueConverter_ConvertValues__SWIG_0(&converter, 4, 17, 1, kColors, input));
  if (out == nullptr || out->size() != static_cast<std::size_t>(kColors) * 4) std::abort();
  benchmark::DoNotOptimize(out->data());
}

struct Direct {
  Direct() {
    source = cmsCreate_sRGBProfile();
    destination = cmsOpenProfileFromFile(CMYKPath().c_str(), "r");
    transform = cmsCreateTransform(source, TYPE_RGB_8, destination, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (transform == nullptr) std::abort();
  }
  ~Direct() {
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(destination);
  }
  void Convert() {
    // The same work as the export's caller gets: a result vector of its own.
    std::vector<unsigned char> out(static_cast<std::size_t>(kColors) * 4);
    cmsDoTransform(transform, Input().data(), out.data(), kColors);
    benchmark::DoNotOptimize(out.data());
  }
  cmsHPROFILE source, destination;
  cmsHTRANSFORM transform;
};

void ExportWarm(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CColorValueConverter converter;
  Export(converter);
  for (auto _ : state) Export(converter);
}

void LittleCMSWarm(benchmark::State& state) {
  Direct direct;
  direct.Convert();
  for (auto _ : state) direct.Convert();
}

// Each first conversion on a thread of its own, so nothing is cached.
void ExportFirst(benchmark::State& state) {
  Input();
  for (auto _ : state) {
    double seconds = 0;
    std::thread([&] {
      kestrel::CLibrary library;
      kestrel::CColorValueConverter converter;
      const auto start = std::chrono::steady_clock::now();
      Export(converter);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }).join();
    state.SetIterationTime(seconds);
  }
}

void LittleCMSFirst(benchmark::State& state) {
  Input();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Direct direct;
    direct.Convert();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(ExportWarm)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(LittleCMSWarm)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ExportFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(LittleCMSFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
