// Opening documents, and opening and saving them whole: through the
// document object (as the exports do) and through qpdf directly. An open
// reads the cross-reference table only, so its time grows with that table,
// not with what the pages hold.
#include <benchmark/benchmark.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "tests/support/TestPdfs.h"

namespace {

const std::string& FileOf(int pages) {
  static testpdf::TempDir dir;
  static std::map<int, std::string> files;
  auto found = files.find(pages);
  if (found != files.end()) return found->second;
  const std::string file = dir.File(std::to_string(pages) + ".pdf");
  testpdf::Write(file, testpdf::Layout::Pages(pages));
  return files.emplace(pages, file).first->second;
}

void ModelOpen(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(FileOf(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    kestrel::CDocument document(path);
    kestrel::EngineExceptionFrame frame;
    benchmark::DoNotOptimize(
        kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document.GetPDDoc())));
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

// Opening a document of 3,000 pages, each with its own content stream
// (about 9,000 objects), and saving it whole.
const std::string& LargeFile() {
  static testpdf::TempDir dir;
  static const std::string file = [] {
    testpdf::Layout layout = testpdf::Layout::Pages(3000);
    layout.content = true;
    const std::string name = dir.File("large.pdf");
    testpdf::Write(name, layout);
    return name;
  }();
  return file;
}

void ModelOpenAndSave(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(LargeFile());
  const std::u16string out = path + u".model.pdf";
  for (auto _ : state) {
    kestrel::CDocument document(path);
    document.Save(1, out);
    document.Close();
  }
}
BENCHMARK(ModelOpenAndSave)->Unit(benchmark::kMillisecond);

void QpdfOpenAndSave(benchmark::State& state) {
  const std::string out = LargeFile() + ".qpdf.pdf";
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(LargeFile().c_str());
    QPDFWriter writer(pdf, out.c_str());
    writer.write();
  }
}
BENCHMARK(QpdfOpenAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
