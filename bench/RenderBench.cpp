// Drawing real pages against mutool draw and pdftoppm, the same pages on
// each side, written as PPM to /dev/null on each side.
//
// The pages of each set are first copied into a file of their own (by the
// qpdf program), once ("once.pdf") and five times over ("again.pdf", the
// same pages again, sharing their fonts and images). Each peer runs as a
// program on them:
//   start-up  a blank one-page file at 1 dpi (process, libraries, open)
//   cold      once.pdf less the start-up: opening and a first drawing
//   warm      again.pdf less once.pdf, over the four copies beyond the
//             first: the same pages drawn again with the document's caches
//             full
// Ours in this process: cold opens once.pdf and draws its pages, on a
// thread of its own whose library is made before the clock starts (what a
// thread keeps between documents, its page surfaces and glyph tables,
// starts empty as in a fresh process); warm draws them again in a document
// that drew them before; GetImage is warm
// too, alone ("getimage": the image holds the pixels drawn) and with the
// samples copied out and written ("getdata"). Figures are per page, from
// the fastest of five runs of each kind on each side.
// "peak_MB" is the peak resident size of the peer's process, or of this
// process during the benchmark (its peak reset when the benchmark starts).
//
// BM_PeakBeyondOpen draws one page of the largest manual at 150 dpi: ours
// in a child process, the peak beyond the size after opening; mutool's
// peak for drawing the page less its peak for opening the document and
// loading the page (`mutool pages`).
//
// KESTREL_RENDER_BENCH=FILE:PAGES draws the first PAGES pages of FILE as
// an extra set ("given").
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/PageTarget.h"
#include "bench/Programs.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "model/images/Image.h"
#include "model/output/DrawParams.h"
#include "model/output/PageImageParams.h"

namespace {

namespace fs = std::filesystem;

struct PageSet {
  std::string name;
  std::string file;
  std::string pages;  // qpdf's page range
  int count = 0;
};

std::vector<PageSet> Sets() {
  std::vector<PageSet> sets = {
      {"text", "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf", "1-4", 4},
      // The title page (a picture over the page), two pages of shadings,
      // two of photographs.
      {"pictures", "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", "1,776,777,182,1176", 5},
  };
  const bench::PageTarget given = bench::PageTargetFrom("KESTREL_RENDER_BENCH", {"", 0});
  if (!given.file.empty()) {
    const int n = std::max(1, given.page);
    sets.push_back({"given", given.file, "1-" + std::to_string(n), n});
  }
  return sets;
}

// The largest manual of /usr/share/doc (1,611 pages) and the page drawn.
constexpr char kManual[] = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";
constexpr int kManualPage = 800;

struct Run {
  double seconds = -1;
  double peakMB = 0;
};

fs::path WorkDir();

// Runs a program with its output to /dev/null: its time, and its peak size
// as GNU time reports it (a child spawned from this process would start
// with this process's peak).
Run Spawn(const std::vector<std::string>& args) {
  const std::string peakFile = WorkDir() / "peak.txt";
  std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
  all.insert(all.end(), args.begin(), args.end());
  Run run;
  run.seconds = bench::RunQuiet(all);
  if (run.seconds < 0) return run;
  double kb = 0;
  std::ifstream(peakFile) >> kb;
  run.peakMB = kb / 1024.0;
  return run;
}

fs::path WorkDir() {
  static const fs::path dir = bench::ScratchDir("render");
  return dir;
}

// A blank page, for the peers' start-up.
std::string BlankFile() {
  const fs::path path = WorkDir() / "blank.pdf";
  if (fs::exists(path)) return path;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  std::ostringstream out;
  out << "%PDF-1.4\n";
  std::vector<std::streamoff> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.tellp());
    out << i + 1 << " 0 obj\n" << objects[i] << "\nendobj\n";
  }
  const std::streamoff xref = out.tellp();
  out << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f \n";
  for (std::streamoff o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(o));
    out << line;
  }
  out << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out.str();
  return path;
}

// The pages over again in "again.pdf": the warm figure is the time it
// takes beyond once.pdf's, shared among the copies beyond the first.
constexpr int kCopies = 5;

struct SetFiles {
  std::string once, again;
};

// The set's pages in files of their own, by the qpdf program.
SetFiles FilesOf(const PageSet& set) {
  static std::map<std::string, SetFiles> made;
  auto found = made.find(set.name);
  if (found != made.end()) return found->second;
  SetFiles files{WorkDir() / (set.name + "-once.pdf"), WorkDir() / (set.name + "-again.pdf")};
  std::string copies = set.pages;
  for (int i = 1; i < kCopies; ++i) copies += "," + set.pages;
  if (!fs::exists(set.file) ||
      Spawn({"qpdf", "--empty", "--pages", set.file, set.pages, "--", files.once}).seconds < 0 ||
      Spawn({"qpdf", "--empty", "--pages", set.file, copies, "--", files.again}).seconds < 0) {
    files = {};
  }
  made[set.name] = files;
  return files;
}

std::vector<std::string> PeerCommand(const std::string& peer, const std::string& file, int dpi, int pages) {
  const std::string r = std::to_string(dpi);
  if (peer == "mutool") return {"mutool", "draw", "-q", "-F", "pnm", "-c", "rgb", "-r", r, "-o", "/dev/null", file, "1-N"};
  return {"pdftoppm", "-r", r, "-f", "1", "-l", std::to_string(pages), file};
}

// Per-page figures of the run, for the closing table.
struct Figure {
  double msPerPage = 0;
  double peakMB = 0;
};
std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}
std::string Key(const std::string& set, int dpi, const std::string& what) {
  return set + " " + std::to_string(dpi) + " " + what;
}

void PeerBench(benchmark::State& state, const PageSet& set, const std::string& peer, bool warm) {
  const int dpi = static_cast<int>(state.range(0));
  const SetFiles files = FilesOf(set);
  if (files.once.empty()) {
    state.SkipWithError("the pages could not be copied (is the file and the qpdf program there?)");
    return;
  }
  double best[3] = {1e300, 1e300, 1e300}, peak = 0;
  for (auto _ : state) {
    const Run startup = Spawn(PeerCommand(peer, BlankFile(), 1, 1));
    const Run once = Spawn(PeerCommand(peer, files.once, dpi, set.count));
    Run again;
    if (warm) again = Spawn(PeerCommand(peer, files.again, dpi, kCopies * set.count));
    if (startup.seconds < 0 || once.seconds < 0 || (warm && again.seconds < 0)) {
      state.SkipWithError("the peer could not draw the pages");
      return;
    }
    best[0] = std::min(best[0], startup.seconds);
    best[1] = std::min(best[1], once.seconds);
    if (warm) best[2] = std::min(best[2], again.seconds);
    const double t = warm ? (again.seconds - once.seconds) / (kCopies - 1) : once.seconds - startup.seconds;
    state.SetIterationTime(std::max(1e-6, t));
    peak = std::max(peak, warm ? again.peakMB : once.peakMB);
  }
  // The fastest run of each kind, as on our side.
  const double t = warm ? (best[2] - best[1]) / (kCopies - 1) : best[1] - best[0];
  state.counters["ms_per_page"] = t / set.count * 1000;
  state.counters["startup_ms"] = best[0] * 1000;
  state.counters["peak_MB"] = peak;
  state.SetItemsProcessed(state.iterations() * set.count);
  Figures()[Key(set.name, dpi, peer + (warm ? " warm" : " cold"))] = {t / set.count * 1000, peak};
}

// The process's peak resident size in MB, and its reset.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}
double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

kestrel::CDrawParams ParamsFor(const kestrel::CPage& page, int dpi) {
  std::unique_ptr<kestrel::CRect> box(page.GetBox("MediaBox"));
  kestrel::CDrawParams params;
  const double s = dpi / 72.0;
  params.Matrix = kestrel::CMatrix(s, 0, 0, -s, -s * box->GetLeft(), s * box->GetTop());
  params.DestRect = kestrel::CRect(0, 0, std::ceil((box->GetRight() - box->GetLeft()) * s),
                                   std::ceil((box->GetTop() - box->GetBottom()) * s));
  params.SmoothFlags = 7;
  return params;
}

// Rows of DrawContents are padded to four bytes; PPM's are not.
void WritePpm(std::FILE* out, const std::vector<unsigned char>& pixels, int width, int height) {
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const std::size_t row = static_cast<std::size_t>(width) * 3, stride = (row + 3) / 4 * 4;
  for (int y = 0; y < height && y * stride + row <= pixels.size(); ++y) {
    std::fwrite(pixels.data() + y * stride, 1, row, out);
  }
}

// Written through a buffer of 1 MB, as a program writing page images
// would: rows wider than stdio's default buffer would each be a system
// call of their own (6,600 of them for a 600-dpi page).
std::FILE* Null() {
  static std::FILE* null = [] {
    std::FILE* f = std::fopen("/dev/null", "wb");
    // The buffer given, not left to stdio: asked for with none, glibc
    // ignores the size and takes the device's block (4 KB for /dev/null),
    // and each row became a system call of its own.
    // (An array that outlives the stream's last flush at exit.)
    static char buffer[std::size_t{1} << 20];
    if (f != nullptr) std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
  }();
  return null;
}

void DrawAll(const kestrel::CDocument& document, int count, int dpi) {
  for (int i = 0; i < count; ++i) {
    kestrel::CPage page(document, i);
    const kestrel::CDrawParams params = ParamsFor(page, dpi);
    const std::vector<unsigned char> pixels = page.DrawContents(params);
    WritePpm(Null(), pixels, static_cast<int>(params.DestRect.URx), static_cast<int>(params.DestRect.URy));
  }
}

// GetImage, and with readBack its samples copied out (GetData) and written.
void ImageAll(const kestrel::CDocument& document, int count, int dpi, bool readBack) {
  for (int i = 0; i < count; ++i) {
    kestrel::CPage page(document, i);
    std::unique_ptr<kestrel::CRect> box(page.GetBox("MediaBox"));
    kestrel::CPageImageParams params;
    params.SetHorizontalResolution(dpi);
    params.SetVerticalResolution(dpi);
    params.Smoothing = 7;
    const std::unique_ptr<kestrel::CImage> image = page.GetImage(*box, params);
    benchmark::DoNotOptimize(image.get());
    if (!readBack) continue;
    const std::vector<std::uint8_t> samples = image->GetData();
    std::fprintf(Null(), "P6\n%d %d\n255\n", image->GetWidth(), image->GetHeight());
    std::fwrite(samples.data(), 1, samples.size(), Null());
  }
}

// A cold run: a fresh thread with its own library opens the file and draws
// its pages; the time of the opening and the drawing, or -1 when a page
// could not be drawn.
double ColdRun(const std::u16string& path, const PageSet& set, int dpi) {
  double seconds = -1;
  std::thread([&] {
    try {
      kestrel::CLibrary library;
      const auto start = std::chrono::steady_clock::now();
      {
        kestrel::CDocument fresh(path);
        DrawAll(fresh, set.count, dpi);
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (...) {
    }
  }).join();
  return seconds;
}

void OursBench(benchmark::State& state, const PageSet& set, const std::string& what) {
  const int dpi = static_cast<int>(state.range(0));
  const SetFiles files = FilesOf(set);
  if (files.once.empty()) {
    state.SkipWithError("the pages could not be copied (is the file and the qpdf program there?)");
    return;
  }
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(files.once);
  std::unique_ptr<kestrel::CDocument> document;
  if (what != "cold") {
    document = std::make_unique<kestrel::CDocument>(path);
    DrawAll(*document, set.count, dpi);
  }
  ResetPeak();
  double best = 1e300;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    double t = 0;
    if (what == "cold") {
      t = ColdRun(path, set, dpi);
      if (t < 0) {
        state.SkipWithError("a page could not be drawn");
        return;
      }
    } else {
      if (what == "warm") {
        DrawAll(*document, set.count, dpi);
      } else {
        ImageAll(*document, set.count, dpi, what == "getdata");
      }
      t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters["ms_per_page"] = best / set.count * 1000;
  state.counters["peak_MB"] = PeakMB();
  state.SetItemsProcessed(state.iterations() * set.count);
  Figures()[Key(set.name, dpi, "ours " + what)] = {best / set.count * 1000, PeakMB()};
}

// Ours: a child opens the manual, then draws one page; the peak beyond the
// size after opening.
double OursBeyondOpen() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double beyond = -1;
    try {
      kestrel::CLibrary library;
      kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(kManual));
      kestrel::CPage page(document, kManualPage - 1);
      const double opened = ResidentMB();
      ResetPeak();
      const kestrel::CDrawParams params = ParamsFor(page, 150);
      const std::vector<unsigned char> pixels = page.DrawContents(params);
      WritePpm(Null(), pixels, static_cast<int>(params.DestRect.URx), static_cast<int>(params.DestRect.URy));
      beyond = PeakMB() - opened;
    } catch (...) {
    }
    if (write(fds[1], &beyond, sizeof beyond) != sizeof beyond) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double beyond = -1;
  if (pid < 0 || read(fds[0], &beyond, sizeof beyond) != sizeof beyond) beyond = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return beyond;
}

void BM_PeakBeyondOpen(benchmark::State& state) {
  if (!fs::exists(kManual)) {
    state.SkipWithError("the manual is not installed");
    return;
  }
  double ours = 0, mutool = 0;
  const std::string page = std::to_string(kManualPage);
  for (auto _ : state) {
    ours = OursBeyondOpen();
    const Run draw = Spawn({"mutool", "draw", "-q", "-F", "pnm", "-c", "rgb", "-r", "150", "-o", "/dev/null", kManual, page});
    const Run open = Spawn({"mutool", "pages", kManual, page});
    if (ours < 0 || draw.seconds < 0 || open.seconds < 0) {
      state.SkipWithError("a side could not draw the page");
      return;
    }
    mutool = draw.peakMB - open.peakMB;
  }
  state.counters["ours_MB"] = ours;
  state.counters["mutool_MB"] = mutool;
  Figures()["memory ours"] = {0, ours};
  Figures()["memory mutool"] = {0, mutool};
}

// Each figure is the fastest of this many runs (on each side), which the
// load of a shared machine disturbs least.
constexpr int kIterations = 5;

void Register() {
  for (const PageSet& set : Sets()) {
    // A resolution's three side by side, so that GetImage and DrawContents
    // meet the process in the same state.
    for (int dpi : {72, 150, 600}) {
      for (const char* what : {"cold", "warm", "getimage", "getdata"}) {
        benchmark::RegisterBenchmark(("BM_Ours/" + set.name + "/" + what).c_str(),
                                     [set, w = std::string(what)](benchmark::State& s) { OursBench(s, set, w); })
            ->Arg(dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);
      }
    }
    for (const char* peer : {"mutool", "pdftoppm"}) {
      for (bool warm : {false, true}) {
        benchmark::RegisterBenchmark(("BM_" + std::string(peer) + "/" + set.name + (warm ? "/warm" : "/cold")).c_str(),
                                     [set, p = std::string(peer), warm](benchmark::State& s) { PeerBench(s, set, p, warm); })
            ->Arg(72)->Arg(150)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kIterations);
      }
    }
  }
  benchmark::RegisterBenchmark("BM_PeakBeyondOpen", BM_PeakBeyondOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// The closing table: ours against each peer, per page.
void PrintRatios() {
  auto& f = Figures();
  auto ratio = [&](const std::string& a, const std::string& b) -> std::string {
    if (!f.count(a) || !f.count(b) || f[b].msPerPage <= 0) return "  -  ";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", f[a].msPerPage / f[b].msPerPage);
    return text;
  };
  std::printf("\nper page, ours / peer (lower is faster for us); GetImage against DrawContents, both warm\n");
  std::printf("%-9s %4s  %-14s %-14s %-14s %-14s %-14s %-14s\n", "set", "dpi", "cold/mutool", "warm/mutool",
              "cold/pdftoppm", "warm/pdftoppm", "GetImage/Draw", "+GetData/Draw");
  for (const PageSet& set : Sets()) {
    for (int dpi : {72, 150, 600}) {
      auto k = [&](const std::string& w) { return Key(set.name, dpi, w); };
      std::printf("%-9s %4d  %-14s %-14s %-14s %-14s %-14s %-14s\n", set.name.c_str(), dpi,
                  ratio(k("ours cold"), k("mutool cold")).c_str(), ratio(k("ours warm"), k("mutool warm")).c_str(),
                  ratio(k("ours cold"), k("pdftoppm cold")).c_str(), ratio(k("ours warm"), k("pdftoppm warm")).c_str(),
                  ratio(k("ours getimage"), k("ours warm")).c_str(), ratio(k("ours getdata"), k("ours warm")).c_str());
    }
  }
  if (f.count("memory ours") && f.count("memory mutool") && f["memory mutool"].peakMB > 0) {
    std::printf("one page of %s at 150 dpi, peak beyond opening: ours %.1f MB, mutool %.1f MB, %.2fx\n", kManual,
                f["memory ours"].peakMB, f["memory mutool"].peakMB, f["memory ours"].peakMB / f["memory mutool"].peakMB);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::error_code ignored;
  fs::remove_all(WorkDir(), ignored);
  return 0;
}
