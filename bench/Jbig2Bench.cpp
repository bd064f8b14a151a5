// Decoding a JBIG2 text page, ours against the jbig2dec program. The page
// is a text page of the TeX Live class guide drawn at 300 dpi by pdftoppm
// (gray, without anti-aliasing, made black and white), coded losslessly
// (bench/Jbig2TextEncoder.h) as a symbol dictionary and one text region, as
// a PDF embeds it. Both sides read the
// stream from a file, decode it and write the page as PBM to a file.
//
// cold: ours in a fresh thread; jbig2dec in a fresh process, less the time
// of a process that decodes a one-pixel page (its start-up).
// warm: ours decoding again in the same process; jbig2dec has no way to
// decode twice in one process but for a stream of several pages, so its
// warm figure is what each further page of a stream of kCopies copies of
// the page costs beyond a stream of one.
//
// Every figure is the median of kIterations runs. Run it pinned, as
//   taskset -c 12-14 build/bin/bench_jbig2
// (the programs it starts inherit the pinning).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Jbig2TextEncoder.h"
#include "bench/Programs.h"
#include "engine/images/Jbig2.h"


namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
constexpr char kSourcePage[] = "3";
constexpr int kCopies = 5;
constexpr int kIterations = 21;

fs::path WorkDir() {
  static const fs::path dir = bench::ScratchDir("jbig2");
  return dir;
}


std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }


struct Input {
  std::string error;  // why there is none
  std::uint32_t width = 0, height = 0;
  bench::jbig2enc::Counts counts;
  std::string source;        // the drawn page's rows, 1 black
  fs::path page, copies, blank;  // the streams
};

// A gray page made black and white at half way (pdftoppm's own black and
// white output is dithered a little differently on each run).
bench::jbig2enc::Page ReadPgm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  bench::jbig2enc::Page page;
  in >> magic >> page.width >> page.height >> maximum;
  in.get();
  if (magic != "P5" || page.width == 0 || page.height == 0 || maximum != 255) return {};
  std::vector<unsigned char> gray(static_cast<std::size_t>(page.width) * page.height);
  in.read(reinterpret_cast<char*>(gray.data()), static_cast<std::streamsize>(gray.size()));
  if (!in) return {};
  page.bits.assign(page.Stride() * page.height, 0);
  for (std::uint32_t y = 0; y < page.height; ++y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
      if (gray[static_cast<std::size_t>(y) * page.width + x] < 128) {
        page.bits[page.Stride() * y + (x >> 3)] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
  }
  return page;
}

const Input& TheInput() {
  static const Input input = [] {
    Input made;
    const fs::path drawn = WorkDir() / "source";
    if (!fs::exists(kSource) ||
        bench::RunQuiet({"pdftoppm", "-r", "300", "-gray", "-aa", "no", "-aaVector", "no", "-f", kSourcePage, "-l", kSourcePage,
               "-singlefile", kSource, drawn.string()}) < 0) {
      made.error = std::string("could not draw page ") + kSourcePage + " of " + kSource + " with pdftoppm";
      return made;
    }
    const bench::jbig2enc::Page page = ReadPgm(drawn.string() + ".pgm");
    if (page.width == 0) {
      made.error = "pdftoppm wrote no gray page";
      return made;
    }
    made.width = page.width;
    made.height = page.height;
    made.source.assign(page.bits.begin(), page.bits.end());
    made.page = WorkDir() / "page.jb2";
    made.copies = WorkDir() / "copies.jb2";
    made.blank = WorkDir() / "blank.jb2";
    WriteFile(made.page, bench::jbig2enc::EncodeTextPage(page, 1, 0, &made.counts));
    std::string copies;
    for (int i = 0; i < kCopies; ++i) {
      copies += bench::jbig2enc::EncodeTextPage(page, static_cast<std::uint8_t>(i + 1), static_cast<std::uint32_t>(4 * i));
    }
    WriteFile(made.copies, copies);
    bench::jbig2enc::Page dot;
    dot.width = dot.height = 1;
    dot.bits = {0x80};
    WriteFile(made.blank, bench::jbig2enc::EncodeTextPage(dot));
    return made;
  }();
  return input;
}

// The image's samples (0 black, as PDF reads the filter's output) as PBM.
std::string Pbm(const std::string& samples, std::uint32_t width, std::uint32_t height) {
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  std::string out(header.size() + samples.size(), '\0');
  std::copy(header.begin(), header.end(), out.begin());
  std::transform(samples.begin(), samples.end(), out.begin() + static_cast<std::ptrdiff_t>(header.size()),
                 [](char c) { return static_cast<char>(~static_cast<unsigned char>(c)); });
  return out;
}

// Ours: the stream read from its file, decoded, the page written as PBM.
void DecodeOnce(const Input& input, const fs::path& out) {
  const std::string data = ReadFile(input.page);
  const std::string samples = kestrel::engine::images::DecodeJbig2(data, "", input.width, input.height);
  WriteFile(out, Pbm(samples, input.width, input.height));
}

std::vector<std::string> Jbig2dec(const fs::path& stream, const fs::path& out) {
  return {"jbig2dec", "-q", "-e", "-t", "pbm", "-o", out.string(), stream.string()};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

std::map<std::string, double>& Figures() {
  static std::map<std::string, double> figures;
  return figures;
}

// The rows of a PBM file's only (or first) page, or empty.
std::string PbmRows(const std::string& file, std::uint32_t width, std::uint32_t height) {
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  const std::size_t size = static_cast<std::size_t>((width + 7) / 8) * height;
  if (file.compare(0, header.size(), header) != 0 || file.size() < header.size() + size) return {};
  return file.substr(header.size(), size);
}

bool SamePixels(const std::string& a, const std::string& b, std::uint32_t width, std::uint32_t height) {
  const std::size_t stride = (width + 7) / 8;
  if (a.size() != stride * height || b.size() != stride * height) return false;
  const auto last = static_cast<unsigned char>(0xffu << ((8 - (width & 7)) & 7));
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < stride; ++i) {
      const unsigned mask = i + 1 == stride ? last : 0xffu;
      if (((static_cast<unsigned char>(a[y * stride + i]) ^ static_cast<unsigned char>(b[y * stride + i])) & mask) != 0) {
        return false;
      }
    }
  }
  return true;
}

// Both sides' pages against the drawn page, before anything is timed.
std::string Check(const Input& input) {
  const fs::path ours = WorkDir() / "check-ours.pbm";
  const fs::path peer = WorkDir() / "check-peer.pbm";
  try {
    DecodeOnce(input, ours);
  } catch (const std::exception& e) {
    return std::string("our decoder failed: ") + e.what();
  } catch (...) {
    return "our decoder failed";
  }
  if (bench::RunQuiet(Jbig2dec(input.page, peer)) < 0) return "jbig2dec failed";
  const std::string a = PbmRows(ReadFile(ours), input.width, input.height);
  const std::string b = PbmRows(ReadFile(peer), input.width, input.height);
  if (!SamePixels(a, b, input.width, input.height)) return "our page differs from jbig2dec's";
  if (!SamePixels(a, input.source, input.width, input.height)) return "the decoded page differs from the drawn page";
  return {};
}

bool Ready(benchmark::State& state) {
  const Input& input = TheInput();
  if (!input.error.empty()) {
    state.SkipWithError(input.error.c_str());
    return false;
  }
  static const std::string checked = Check(input);
  if (!checked.empty()) {
    state.SkipWithError(checked.c_str());
    return false;
  }
  return true;
}

void Report(benchmark::State& state, const std::string& key, const std::vector<double>& seconds) {
  const double median = Median(seconds);
  state.counters["median_ms"] = median * 1000;
  Figures()[key] = median;
}

void BM_OursCold(benchmark::State& state) {
  if (!Ready(state)) return;
  const Input& input = TheInput();
  std::vector<double> seconds;
  for (auto _ : state) {
    double t = -1;
    std::thread([&] {
      const auto start = std::chrono::steady_clock::now();
      try {
        DecodeOnce(input, WorkDir() / "ours.pbm");
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      } catch (...) {
      }
    }).join();
    if (t < 0) {
      state.SkipWithError("our decoder failed");
      return;
    }
    state.SetIterationTime(t);
    seconds.push_back(t);
  }
  Report(state, "ours cold", seconds);
}

void BM_OursWarm(benchmark::State& state) {
  if (!Ready(state)) return;
  const Input& input = TheInput();
  DecodeOnce(input, WorkDir() / "ours.pbm");
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DecodeOnce(input, WorkDir() / "ours.pbm");
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(t);
    seconds.push_back(t);
  }
  Report(state, "ours warm", seconds);
}

void BM_Jbig2decCold(benchmark::State& state) {
  if (!Ready(state)) return;
  const Input& input = TheInput();
  std::vector<double> seconds, startups;
  for (auto _ : state) {
    const double startup = bench::RunQuiet(Jbig2dec(input.blank, WorkDir() / "blank.pbm"));
    const double once = bench::RunQuiet(Jbig2dec(input.page, WorkDir() / "peer.pbm"));
    if (startup < 0 || once < 0) {
      state.SkipWithError("jbig2dec failed");
      return;
    }
    state.SetIterationTime(std::max(once - startup, 0.0));
    seconds.push_back(once - startup);
    startups.push_back(startup);
  }
  Report(state, "jbig2dec cold", seconds);
  state.counters["startup_ms"] = Median(startups) * 1000;
  Figures()["jbig2dec start-up"] = Median(startups);
}

void BM_Jbig2decWarm(benchmark::State& state) {
  if (!Ready(state)) return;
  const Input& input = TheInput();
  std::vector<double> seconds;
  for (auto _ : state) {
    const double once = bench::RunQuiet(Jbig2dec(input.page, WorkDir() / "peer.pbm"));
    const double copies = bench::RunQuiet(Jbig2dec(input.copies, WorkDir() / "peer.pbm"));
    if (once < 0 || copies < 0) {
      state.SkipWithError("jbig2dec failed");
      return;
    }
    const double t = std::max((copies - once) / (kCopies - 1), 0.0);
    state.SetIterationTime(t);
    seconds.push_back(t);
  }
  Report(state, "jbig2dec warm", seconds);
}

void PrintRatios() {
  auto& f = Figures();
  const Input& input = TheInput();
  if (!input.error.empty()) return;
  std::printf("\na %u x %u text page, %s page %s at 300 dpi: %ju bytes of JBIG2, %zu symbols placed %zu times\n",
              input.width, input.height, kSource, kSourcePage, static_cast<std::uintmax_t>(fs::file_size(input.page)),
              input.counts.symbols, input.counts.instances);
  auto line = [&](const char* what) {
    const std::string ours = std::string("ours ") + what;
    const std::string peer = std::string("jbig2dec ") + what;
    if (!f.count(ours) || !f.count(peer) || f[peer] <= 0) return;
    std::printf("%-5s ours %.2f ms, jbig2dec %.2f ms, ours / jbig2dec %.2fx\n", what, f[ours] * 1000, f[peer] * 1000,
                f[ours] / f[peer]);
  };
  line("cold");
  line("warm");
  if (f.count("jbig2dec start-up")) std::printf("jbig2dec start-up (taken off its cold figure): %.2f ms\n", f["jbig2dec start-up"] * 1000);
}

}  // namespace

BENCHMARK(BM_OursCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_Jbig2decCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_OursWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_Jbig2decWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::error_code ignored;
  fs::remove_all(WorkDir(), ignored);
  return 0;
}
