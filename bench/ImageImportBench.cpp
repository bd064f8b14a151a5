// Importing large PNG and JPEG files (a baseline and a progressive JPEG)
// through the readers, against libpng's and libjpeg's own full decode of
// the same files. A baseline JPEG keeps its coefficients, so its import
// decodes less than the peer does; a progressive one is decoded and
// compressed again.
//
// A 3000 x 2000 PNG imported and its samples read (the import, then the
// image's data), against ImageMagick decoding it to raw RGB samples
// (`convert file.png -depth 8 rgb:-`). Both sides run as programs, this
// one in its child mode, each writing the 18 MB of samples to /dev/null:
//   start-up  the same work on a 1 x 1 PNG (process, libraries)
//   cold      one file, less the start-up
//   warm      the file three times in one run, less one time, over the two
//             further times
// Each figure is the fastest of five runs. In this process, ImportAndReadPng
// does the same warm work against PeerPng, libpng's decode to RGB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Programs.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/Library.h"
#include "model/binding/EngineTables.h"
#include "model/images/Image.h"
#include "model/images/ImageReaders.h"


namespace {

std::string TempFile(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-import-" + name;
}

// Made once per run by ImageMagick: a 2400 x 1600 photograph-like picture
// (or of another size).
const std::string& File(const std::string& name, const std::string& options, const std::string& format = "",
                        const std::string& size = "2400x1600") {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [n, path] : made) {
    if (n == name) return path;
  }
  const std::string path = TempFile(name);
  const std::string command =
      "convert -size " + size + " -seed 7 plasma:red-navy -blur 0x2 " + options + " " + format + "'" + path + "'";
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

// The import of the file by path and its samples read, as .NET does it;
// the samples are handed to write.
template <class Write>
void ImportAndRead(const std::string& path, Write write) {
  kestrel::EngineExceptionFrame frame;
  const kestrel::CImage image(std::u16string(path.begin(), path.end()), nullptr);
  const std::vector<std::uint8_t> samples = image.GetData();
  write(samples);
}

const std::string& LargePng() { return File("large3000.png", "", "PNG24:", "3000x2000"); }
const std::string& TinyPng() { return File("tiny.png", "", "PNG24:", "1x1"); }

void ImportAndReadPng(benchmark::State& state) {
  kestrel::CLibrary library;
  LargePng();
  for (auto _ : state) {
    ImportAndRead(LargePng(), [](const std::vector<std::uint8_t>& samples) { benchmark::DoNotOptimize(samples.data()); });
  }
}

void ImportPng(benchmark::State& s) { Import(s, File("large.png", "", "PNG24:")); }
void PeerPng(benchmark::State& s) { LibpngDecode(s, LargePng()); }
void ImportBaselineJpeg(benchmark::State& s) { Import(s, File("baseline.jpg", "-quality 85")); }
void PeerBaselineJpeg(benchmark::State& s) { LibjpegDecode(s, File("baseline.jpg", "-quality 85")); }
void ImportProgressiveJpeg(benchmark::State& s) { Import(s, File("progressive.jpg", "-quality 85 -interlace JPEG")); }
void PeerProgressiveJpeg(benchmark::State& s) { LibjpegDecode(s, File("progressive.jpg", "-quality 85 -interlace JPEG")); }


std::string& Self() {
  static std::string self;
  return self;
}

std::vector<std::string> Command(bool ours, const std::string& file, int times) {
  std::vector<std::string> args;
  if (ours) {
    args = {Self(), "--import-and-read"};
  } else {
    args = {"convert"};
  }
  for (int i = 0; i < times; ++i) args.push_back(file);
  if (!ours) args.insert(args.end(), {"-depth", "8", "rgb:-"});
  return args;
}

struct ProcessFigures {
  double startup = 1e300, once = 1e300, thrice = 1e300;
};

ProcessFigures Measure(bool ours) {
  ProcessFigures f;
  for (int run = 0; run < 5; ++run) {
    const double startup = bench::RunQuiet(Command(ours, TinyPng(), 1));
    const double once = bench::RunQuiet(Command(ours, LargePng(), 1));
    const double thrice = bench::RunQuiet(Command(ours, LargePng(), 3));
    if (startup < 0 || once < 0 || thrice < 0) throw std::runtime_error("a run failed");
    f.startup = std::min(f.startup, startup);
    f.once = std::min(f.once, once);
    f.thrice = std::min(f.thrice, thrice);
  }
  return f;
}

void CompareWithImageMagick() {
  const ProcessFigures ours = Measure(true);
  const ProcessFigures peer = Measure(false);
  const auto cold = [](const ProcessFigures& f) { return (f.once - f.startup) * 1000; };
  const auto warm = [](const ProcessFigures& f) { return (f.thrice - f.once) / 2 * 1000; };
  std::printf("\nPNG 3000x2000 imported and read, against ImageMagick's decode (ms, programs, fastest of 5)\n");
  std::printf("%-12s %10s %10s %10s\n", "", "start-up", "cold", "warm");
  std::printf("%-12s %10.1f %10.1f %10.1f\n", "ours", ours.startup * 1000, cold(ours), warm(ours));
  std::printf("%-12s %10.1f %10.1f %10.1f\n", "ImageMagick", peer.startup * 1000, cold(peer), warm(peer));
  std::printf("%-12s %10s %10.2f %10.2f\n", "ratio", "", cold(ours) / cold(peer), warm(ours) / warm(peer));
}

// The console's report, keeping each benchmark's real time for the ratios.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(ImportAndReadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerPng)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportPng)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportBaselineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerBaselineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportProgressiveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerProgressiveJpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  Self() = argv[0];
  if (argc > 1 && std::string(argv[1]) == "--import-and-read") {
    // The child: each file imported and its samples written to standard
    // output, as ImageMagick writes its.
    kestrel::CLibrary library;
    for (int i = 2; i < argc; ++i) {
      ImportAndRead(argv[i], [](const std::vector<std::uint8_t>& samples) {
        std::fwrite(samples.data(), 1, samples.size(), stdout);
      });
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& t = reporter.times;
  if (t.count("ImportAndReadPng") != 0 && t.count("PeerPng") != 0) {
    std::printf("\nPNG 3000x2000 imported and read in this process / libpng's decode: %.2f\n",
                t.at("ImportAndReadPng") / t.at("PeerPng"));
  }
  CompareWithImageMagick();
  return 0;
}
