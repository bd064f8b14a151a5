// Walking an outline of N items (first child, next sibling, title of each)
// and then searching it for its last title, both sides a walk and a search: through the model's bookmarks, and
// through qpdf's outline helper, on the same file in the same run. The
// outline has N / 100 items at the top, each with 99 children.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/navigation/Navigation.h"

namespace {

std::string TitleOf(int i) { return "Item " + std::to_string(i); }

// The file of n items, made once per size.
std::string OutlineFile(int n) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kestrel-outline-" + std::to_string(n) + ".pdf")).string();
  if (std::filesystem::exists(file)) return file;
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  pdf.getRoot().replaceKey("/Outlines", root);
  // Links each item of a list of siblings under parent.
  const auto link = [](QPDFObjectHandle parent, std::vector<QPDFObjectHandle>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].replaceKey("/Parent", parent);
      if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
      if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
    }
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
  };
  std::vector<QPDFObjectHandle> tops;
  int made = 0;
  for (int t = 0; t < n / 100; ++t) {
    QPDFObjectHandle top = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    top.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(TitleOf(made++)));
    std::vector<QPDFObjectHandle> kids;
    for (int k = 0; k < 99; ++k) {
      kids.push_back(pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()));
      kids.back().replaceKey("/Title", QPDFObjectHandle::newUnicodeString(TitleOf(made++)));
    }
    link(top, kids);
    top.replaceKey("/Count", QPDFObjectHandle::newInteger(-99));
    tops.push_back(top);
  }
  link(root, tops);
  const std::string part = file + ".part";
  QPDFWriter writer(pdf, part.c_str());
  writer.write();
  std::filesystem::rename(part, file);
  return file;
}

// Every item depth first; the number of titles read.
int Walk(const kestrel::CBookmark& root) {
  int titles = 0;
  std::vector<std::unique_ptr<kestrel::CBookmark>> stack;
  stack.emplace_back(root.GetFirstChild());
  while (!stack.empty()) {
    std::unique_ptr<kestrel::CBookmark> item = std::move(stack.back());
    stack.pop_back();
    if (item == nullptr) continue;
    benchmark::DoNotOptimize(item->GetTitle());
    ++titles;
    stack.emplace_back(item->GetNext());
    stack.emplace_back(item->GetFirstChild());
  }
  return titles;
}

void ModelWalkAndSearch(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  const std::string file = OutlineFile(n);
  const std::u16string last = kestrel::framework::UTF8ToUTF16(TitleOf(n - 1));
  for (auto _ : state) {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(file));
    kestrel::EngineExceptionFrame frame;
    const kestrel::CBookmark root = document.GetBookmarkRoot();
    if (Walk(root) != n) state.SkipWithError("walk");
    std::unique_ptr<kestrel::CBookmark> found(root.FindDescendentBookmark(last));
    if (found == nullptr) state.SkipWithError("search");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ModelWalkAndSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every item depth first, as the model's walk; the number of titles read.
int QpdfWalk(std::vector<QPDFOutlineObjectHelper> items) {
  int titles = 0;
  for (QPDFOutlineObjectHelper& item : items) {
    benchmark::DoNotOptimize(item.getTitle());
    ++titles;
    titles += QpdfWalk(item.getKids());
  }
  return titles;
}

// The search, a walk of its own as the model's is: depth first, to the
// first item of the title.
bool QpdfFind(std::vector<QPDFOutlineObjectHelper> items, const std::string& title) {
  for (QPDFOutlineObjectHelper& item : items) {
    if (item.getTitle() == title || QpdfFind(item.getKids(), title)) return true;
  }
  return false;
}

void QpdfWalkAndSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = OutlineFile(n);
  const std::string last = TitleOf(n - 1);
  for (auto _ : state) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFOutlineDocumentHelper helper(pdf);
    if (QpdfWalk(helper.getTopLevelOutlines()) != n) state.SkipWithError("walk");
    if (!QpdfFind(helper.getTopLevelOutlines(), last)) state.SkipWithError("search");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QpdfWalkAndSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same on a document opened once: the walks after the first find the
// outline read already, as qpdf's helper has it.
void ModelWalkOpened(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(OutlineFile(n)));
  const std::u16string last = kestrel::framework::UTF8ToUTF16(TitleOf(n - 1));
  kestrel::EngineExceptionFrame frame;
  const kestrel::CBookmark root = document.GetBookmarkRoot();
  for (auto _ : state) {
    if (Walk(root) != n) state.SkipWithError("walk");
    std::unique_ptr<kestrel::CBookmark> found(root.FindDescendentBookmark(last));
    if (found == nullptr) state.SkipWithError("search");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ModelWalkOpened)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void QpdfWalkOpened(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QPDF pdf;
  pdf.processFile(OutlineFile(n).c_str());
  QPDFOutlineDocumentHelper helper(pdf);
  const std::string last = TitleOf(n - 1);
  for (auto _ : state) {
    if (QpdfWalk(helper.getTopLevelOutlines()) != n) state.SkipWithError("walk");
    if (!QpdfFind(helper.getTopLevelOutlines(), last)) state.SkipWithError("search");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QpdfWalkOpened)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
