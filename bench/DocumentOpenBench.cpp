// Opening a document of 10 or 1,000 pages and reading its catalog: through
// the document object (path open and close, as the exports do) and through
// qpdf directly. An open reads the cross-reference table only, so its time
// grows with that table, not with what the pages hold.
#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>

#include <map>
#include <string>

#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"
#include "tests/support/TestPdfs.h"

namespace {

const std::string& FileOf(int pages) {
  static testpdf::TempDir dir;
  static std::map<int, std::string> files;
  auto found = files.find(pages);
  if (found != files.end()) return found->second;
  const std::string file = dir.File(std::to_string(pages) + ".pdf");
  testpdf::Write(file, testpdf::Spec::Pages(pages));
  return files.emplace(pages, file).first->second;
}

void ModelOpen(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = QM::Framework::UTF8ToUTF16(FileOf(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    kestrel::CDocument document(path);
    kestrel::EngineExceptionFrame frame;
    benchmark::DoNotOptimize(
        kestrel::engine::Cos::DocGetRoot(kestrel::engine::PDModel::GetCosDoc(document.GetPDDoc())));
    document.Close();
  }
}
BENCHMARK(ModelOpen)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void QpdfOpen(benchmark::State& state) {
  const std::string& file = FileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    benchmark::DoNotOptimize(pdf.getRoot());
  }
}
BENCHMARK(QpdfOpen)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
