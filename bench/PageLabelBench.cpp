// The label of every page of a 10,000-page document with 1,000 ranges:
// through the document object (the label text of each page) and through
// qpdf's page-label helper (the label dictionary of each page); and the
// page of each label through the document object.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace {

// Both counts must divide evenly, since each range's start is computed with the integer quotient:
// 10000 / 1000 gives 10 pages a range, the last one starting at page 9990.
constexpr int kPages = 10000;
constexpr int kRanges = 1000;

// Written once per run into the temporary folder.
const std::string& LabelledFile() {
  // The static's initialiser runs on the first call alone, so later benchmarks in the same process
  // reuse the file. The benchmarks call this before their timed loops, which keeps the writing out
  // of the results.
  static const std::string file = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench-page-labels.pdf";
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int i = 0; i < kPages; ++i) {
      pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")),
                    false);
    }
    const char* styles[] = {"/D", "/R", "/r", "/A", "/a"};
    QPDFObjectHandle nums = QPDFObjectHandle::newArray();
    // Range 12, for example, starts at page 120 with style /r, prefix "Part 12-" and first number
    // 13, so its pages read "Part 12-xiii" to "Part 12-xxii". Ranges with neither prefix nor /St
    // restart at 1, so labels repeat: ranges 5 and 10 both give "1" to "10".
    for (int r = 0; r < kRanges; ++r) {
      QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
      label.replaceKey("/S", QPDFObjectHandle::newName(styles[r % 5]));
      if (r % 3 == 0) label.replaceKey("/P", QPDFObjectHandle::newUnicodeString("Part " + std::to_string(r) + "-"));
      if (r % 4 == 0) label.replaceKey("/St", QPDFObjectHandle::newInteger(r + 1));
      // A number tree's /Nums array alternates key and value with keys ascending. Range 0 puts a
      // key at page 0, so no page is left without a label.
      nums.appendItem(QPDFObjectHandle::newInteger(r * (kPages / kRanges)));
      nums.appendItem(label);
    }
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Nums", nums);
    pdf.getRoot().replaceKey("/PageLabels", pdf.makeIndirectObject(tree));
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
  }();
  return file;
}

void ModelLabels(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(LabelledFile()));
  for (auto _ : state) {
    std::size_t total = 0;
    for (int page = 0; page < kPages; ++page) total += document.FindLabelForPageNum(page).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  document.Close();
}
BENCHMARK(ModelLabels)->Unit(benchmark::kMillisecond);

// The reverse lookup: the page of each page's label.
void ModelPagesForLabels(benchmark::State& state) {
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(LabelledFile()));
  std::vector<std::u16string> labels;
  // Labels are collected ahead of the timed loop, so only the search from text to page is
  // measured.
  for (int page = 0; page < kPages; ++page) labels.push_back(document.FindLabelForPageNum(page));
  for (auto _ : state) {
    long long total = 0;
    // Repeated labels mean the page found need not be the one the label came from; the sum only
    // keeps the results in use.
    for (const std::u16string& label : labels) total += document.FindPageNumForLabel(label);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  document.Close();
}
BENCHMARK(ModelPagesForLabels)->Unit(benchmark::kMillisecond);

void QpdfLabels(benchmark::State& state) {
  QPDF pdf;
  pdf.processFile(LabelledFile().c_str());
  QPDFPageLabelDocumentHelper helper(pdf);
  for (auto _ : state) {
    std::size_t total = 0;
    // This counts dictionary keys, not characters, so the total can't be compared with the one in
    // ModelLabels.
    for (int page = 0; page < kPages; ++page) total += helper.getLabelForPage(page).getKeys().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(QpdfLabels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
