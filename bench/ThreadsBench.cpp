// Independent documents on separate threads: the same open, walk of every
// page and full save of a 3,000-page file, on one thread and on eight, each
// thread with its own library and its own copy of the file. Throughput is
// documents a second (items_per_second, in real time): eight threads should
// do several times the work of one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "tests/support/TestPdfs.h"

namespace {

constexpr int kPages = 3000;
constexpr int kMaxThreads = 8;

// One copy of the file per thread, made once.
const std::string& FileFor(int thread) {
  static testpdf::TempDir dir;
  static std::once_flag once;
  static std::vector<std::string> files;
  std::call_once(once, [] {
    testpdf::Layout layout = testpdf::Layout::Pages(kPages);
    layout.content = true;
    const std::string first = dir.File("pages-0.pdf");
    testpdf::Write(first, layout);
    files.push_back(first);
    for (int t = 1; t < kMaxThreads; ++t) {
      files.push_back(dir.File("pages-" + std::to_string(t) + ".pdf"));
      std::filesystem::copy_file(first, files.back());
    }
  });
  return files.at(static_cast<std::size_t>(thread));
}

void OpenWalkSave(benchmark::State& state) {
  const std::string& file = FileFor(state.thread_index());
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(file);
  const std::u16string out = path + u".saved.pdf";
  namespace PDModel = kestrel::binding::PDModel;
  namespace Cos = kestrel::binding::Cos;
  for (auto _ : state) {
    kestrel::CDocument document(path);
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::PDDoc doc = document.GetPDDoc();
      const int count = PDModel::GetNumPages(doc);
      for (int i = 0; i < count; ++i) {
        const kestrel::PDPage page = PDModel::AcquirePage(doc, i);
        benchmark::DoNotOptimize(PDModel::GetPageRotate(page));
        benchmark::DoNotOptimize(Cos::DictGetByText(PDModel::GetPageCosObj(page), "MediaBox"));
        PDModel::ReleasePage(page);
      }
    }
    document.Save(1, out);
    document.Close();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OpenWalkSave)->Threads(1)->Threads(kMaxThreads)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
