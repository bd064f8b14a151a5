// Resolving every name of a /Names /Dests tree of N destinations: through
// the engine's destination resolution (as a GoTo action's destination is
// found) and through qpdf's name-tree helper, on the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace {

// Six digits with leading zeros make the byte order of the keys, which a name tree is sorted by,
// the same as their numeric order up to 999999: 42 gives "d000042". The file and both lookup loops
// take their keys from here, so they must keep agreeing on the form.
std::string Key(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "d%06d", i);
  return key;
}

// The file of n named destinations, made once per size.
std::string NamedFile(int n) {
  const std::string file = (std::filesystem::temp_directory_path() / ("kestrel-dests-" + std::to_string(n) + ".pdf")).string();
  // A file found under this name is taken as it is, so a change to what is written below takes
  // effect only once the old file is gone.
  if (std::filesystem::exists(file)) return file;
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  auto tree = QPDFNameTreeObjectHelper::newEmpty(pdf);
  for (int i = 0; i < n; ++i) {
    // The null holds the place of the page, because a parse without a document can't take an
    // indirect reference. The remainder keeps the top within the page's height of 792: 800 gives
    // 8.
    QPDFObjectHandle dest = QPDFObjectHandle::parse("[ null /XYZ 0 " + std::to_string(i % 792) + " null ]");
    dest.setArrayItem(0, page);
    tree.insert(Key(i), dest);
  }
  pdf.getRoot().replaceKey("/Names", QPDFObjectHandle::parse("<< >>"));
  pdf.getRoot().getKey("/Names").replaceKey("/Dests", tree.getObjectHandle());
  // Written under another name and renamed when complete, so that an interrupted run leaves
  // nothing that the existence test above would accept.
  const std::string part = file + ".part";
  QPDFWriter writer(pdf, part.c_str());
  writer.write();
  std::filesystem::rename(part, file);
  return file;
}

void EngineResolve(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(NamedFile(n)));
  kestrel::EngineExceptionFrame frame;
  const kestrel::PDDoc doc = document.GetPDDoc();
  const kestrel::CosDoc cosDoc = kestrel::binding::PDModel::GetCosDoc(doc);
  // The key strings are made before the loop, so that the timing covers resolution alone.
  std::vector<kestrel::CosObj> keys;
  keys.reserve(n);
  for (int i = 0; i < n; ++i) {
    const std::string key = Key(i);
    keys.push_back(kestrel::binding::Cos::NewString(cosDoc, 0, key.data(), static_cast<kestrel::ASInt32>(key.size())));
  }
  for (auto _ : state) {
    for (const kestrel::CosObj& key : keys) {
      benchmark::DoNotOptimize(kestrel::binding::PDModel::ViewDestResolve(doc, key));
    }
  }
  // One iteration looks up all n keys, so the reported rate is of single lookups, as in the other
  // benchmark.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(EngineResolve)->Arg(100000)->Unit(benchmark::kMillisecond);

void QpdfFindObject(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QPDF pdf;
  pdf.processFile(NamedFile(n).c_str());
  // The helper is made once, outside the timing. qpdf reads objects on first use and keeps them,
  // so the first pass over the keys also pays for parsing the tree's nodes.
  QPDFNameTreeObjectHelper tree(pdf.getRoot().getKey("/Names").getKey("/Dests"), pdf);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(Key(i));
  for (auto _ : state) {
    for (const std::string& key : keys) {
      QPDFObjectHandle found;
      benchmark::DoNotOptimize(tree.findObject(key, found));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QpdfFindObject)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
