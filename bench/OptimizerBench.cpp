// Writing an optimised copy of a large document (object streams, Flate
// streams recompressed at level 9) through the optimizer, against qpdf's
// own writer doing the same rewrite. Each reports the size it wrote; run
// with --benchmark_min_time=3 (the first run makes the file).
#include <benchmark/benchmark.h>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/include/KestrelOptimizerTypes.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/output/PDFOptimizer.h"
#include "tests/support/QpdfRewrite.h"
#include "tests/support/TestPdfs.h"

namespace {

// 2,000 pages of 60 lines of text each, their content streams Flate at
// level 1 as a quick writer leaves them, and one shared font.
const std::string& LargeFile() {
  static testpdf::TempDir dir;
  static const std::string file = [] {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    for (int p = 0; p < 2000; ++p) {
      std::string content = "BT /F1 10 Tf 72 760 Td 12 TL\n";
      for (int line = 0; line < 60; ++line) {
        content += "(Line " + std::to_string(line) + " of page " + std::to_string(p) +
                   ": the quick brown fox jumps over the lazy dog) '\n";
      }
      content += "ET\n";
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
      page.replaceKey("/Contents", pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, content)));
      pages.addPage(page, false);
    }
    const std::string name = dir.File("large.pdf");
    Pl_Flate::setCompressionLevel(1);
    QPDFWriter writer(pdf, name.c_str());
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    Pl_Flate::setCompressionLevel(-1);  // zlib's default again
    return name;
  }();
  return file;
}

// The seconds of one pass of a benchmark's loop, by the clock.
template <class Body>
double Timed(benchmark::State& state, Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  std::int64_t passes = 0;
  for (auto _ : state) {
    body();
    ++passes;
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return passes > 0 ? spent.count() / static_cast<double>(passes) : 0;
}

double g_qpdfBytes = 0;  // what qpdf wrote, for the optimizer's ratio
double g_qpdfTime = 0;   // its seconds a rewrite

void QpdfRewrite(benchmark::State& state) {
  const std::string out = LargeFile() + ".qpdf.pdf";
  g_qpdfTime = Timed(state, [&] { testpdf::QpdfRewrite(LargeFile(), out); });
  g_qpdfBytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["bytes"] = g_qpdfBytes;
}
BENCHMARK(QpdfRewrite)->Unit(benchmark::kMillisecond);

void ModelOptimize(benchmark::State& state) {
  kestrel::CLibrary library;
  const std::u16string path = kestrel::framework::UTF8ToUTF16(LargeFile());
  const std::string out = LargeFile() + ".model.pdf";
  kestrel::CDocument document(path);
  kestrel::CPDFOptimizer optimizer;
  // The rewrite qpdf is asked for below, and nothing more.
  optimizer.SetOption(kestrel::kOptimizeRemoveUnusedResources, false);
  optimizer.SetOption(kestrel::kOptimizeMergeIdenticalStreams, false);
  optimizer.SetOption(kestrel::kOptimizeDropThumbnails, false);
  const double seconds =
      Timed(state, [&] { optimizer.Optimize(document, kestrel::framework::UTF8ToUTF16(out), nullptr, nullptr); });
  const double bytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["bytes"] = bytes;
  state.counters["input"] = static_cast<double>(std::filesystem::file_size(LargeFile()));
  if (g_qpdfBytes > 0) state.counters["size_vs_qpdf"] = bytes / g_qpdfBytes;
  if (g_qpdfTime > 0) state.counters["time_vs_qpdf"] = seconds / g_qpdfTime;
  document.Close();
}
BENCHMARK(ModelOptimize)->Unit(benchmark::kMillisecond);

// Real files of the corpus, each rewritten by qpdf and by the optimizer
// (its defaults) from a document as opened, the open counted on both
// sides; each pair prints its size and time against qpdf's.
const char* const kRealFiles[] = {
    "/usr/share/doc/texlive-doc/latex/natbib/natbib.pdf",
    "/usr/share/doc/texlive-doc/latex/bytefield/bytefield.pdf",
    "/usr/share/doc/texlive-doc/latex/tikz-timing/tikz-timing.pdf",
    "/usr/share/doc/texlive-doc/latex/mathspic/sourcecode113.pdf",
    "/usr/share/doc/texlive-doc/metapost/featpost/doc/Exemplifier.pdf",
};
double g_realQpdf[std::size(kRealFiles)] = {};      // the bytes qpdf wrote
double g_realQpdfTime[std::size(kRealFiles)] = {};  // its seconds a rewrite


void RealQpdf(benchmark::State& state) {
  const std::size_t index = static_cast<std::size_t>(state.range(0));
  const std::string in = kRealFiles[index];
  if (!std::filesystem::exists(in)) {
    state.SkipWithError("not installed");
    return;
  }
  const std::string out = (std::filesystem::temp_directory_path() / "kestrel-optimize-qpdf.pdf").string();
  g_realQpdfTime[index] = Timed(state, [&] { testpdf::QpdfRewrite(in, out); });
  g_realQpdf[index] = static_cast<double>(std::filesystem::file_size(out));
  state.counters["bytes"] = g_realQpdf[index];
  state.SetLabel(std::filesystem::path(in).filename().string());
  std::filesystem::remove(out);
}

void RealOptimize(benchmark::State& state) {
  const std::size_t index = static_cast<std::size_t>(state.range(0));
  const std::string in = kRealFiles[index];
  if (!std::filesystem::exists(in)) {
    state.SkipWithError("not installed");
    return;
  }
  kestrel::CLibrary library;
  const std::string out = (std::filesystem::temp_directory_path() / "kestrel-optimize-ours.pdf").string();
  const double seconds = Timed(state, [&] {
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(in));
    kestrel::CPDFOptimizer optimizer;
    optimizer.Optimize(document, kestrel::framework::UTF8ToUTF16(out), nullptr, nullptr);
    document.Close();
  });
  const double bytes = static_cast<double>(std::filesystem::file_size(out));
  state.counters["bytes"] = bytes;
  state.counters["input"] = static_cast<double>(std::filesystem::file_size(in));
  if (g_realQpdf[index] > 0) state.counters["size_vs_qpdf"] = bytes / g_realQpdf[index];
  if (g_realQpdfTime[index] > 0) state.counters["time_vs_qpdf"] = seconds / g_realQpdfTime[index];
  state.SetLabel(std::filesystem::path(in).filename().string());
  std::filesystem::remove(out);
}

void RealFiles(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < std::size(kRealFiles); ++i) b->Arg(static_cast<int>(i));
}
BENCHMARK(RealQpdf)->Apply(RealFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(RealOptimize)->Apply(RealFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
