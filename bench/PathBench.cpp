// Reading every path's segments of a path-heavy page (a page of a TeX Live
// pictures document: some 5,700 filled paths; set KESTREL_BENCH_PATHS=
// FILE:PAGE for another), against qpdf's content tokenizer run over the
// same decoded content. The model side reads the page's paths once, then
// each iteration reads all their segments; the full variant also reads the
// content and its elements anew each time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "bench/PageTarget.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Content.h"
#include "model/content/Path.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

using Target = bench::PageTarget;

// The page number is a zero-based index, so the default 4 is the fifth page, and "a.pdf:0" picks
// the first page of a.pdf.
Target TheTarget() {
  return bench::PageTargetFrom("KESTREL_BENCH_PATHS",
                               {"/usr/share/doc/texlive-doc/latex/pgf-interference/pgf-interference-en.pdf", 4});
}

// Page lookup, decoding and the copy into a string all happen before the loop. Each iteration pays
// for tokenizing and for setting up its input and tokenizer.
void QpdfTokenizeContents(benchmark::State& state) {
  const Target target = TheTarget();
  QPDF pdf;
  pdf.processFile(target.file.c_str());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(target.page);
  Pl_Buffer buffer("content");
  page.pipeContents(&buffer);
  std::unique_ptr<Buffer> bytes(buffer.getBuffer());
  const std::string data(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  std::size_t tokens = 0;
  for (auto _ : state) {
    // Reading moves the input's position to the end, so each iteration needs a new one; a reused
    // input would yield only the end token.
    auto input = std::make_shared<BufferInputSource>("content", data);
    QPDFTokenizer tokenizer;
    // Without this the tokenizer treats the end of input as an error rather than as tt_eof, the
    // token the loop below waits for. The true passed to readToken lets bad tokens come back as
    // tokens instead of throwing, so odd content doesn't stop the run.
    tokenizer.allowEOF();
    while (tokenizer.readToken(input, "content", true).getType() != QPDFTokenizer::tt_eof) ++tokens;
  }
  benchmark::DoNotOptimize(tokens);
}
BENCHMARK(QpdfTokenizeContents)->Unit(benchmark::kMillisecond);

// The page's paths, read once.
std::vector<std::unique_ptr<kestrel::CElement>> PathsOf(const kestrel::CContent& content) {
  std::vector<std::unique_ptr<kestrel::CElement>> paths;
  for (int i = 0; i < content.GetNumElements(); ++i) {
    // The unique_ptr owns each element from here: paths move into the result, and other elements
    // are destroyed at the end of their pass. Only the elements the content itself lists are
    // tested.
    std::unique_ptr<kestrel::CElement> element(content.GetElement(i));
    if (dynamic_cast<kestrel::CPath*>(element.get()) != nullptr) paths.push_back(std::move(element));
  }
  return paths;
}

// Each element must be a CPath, because the static_cast doesn't check. PathsOf guarantees this by
// keeping only elements that pass its dynamic_cast.
std::size_t ReadSegments(const std::vector<std::unique_ptr<kestrel::CElement>>& paths) {
  std::size_t segments = 0;
  for (const auto& path : paths) segments += static_cast<const kestrel::CPath&>(*path).GetSegments().size();
  return segments;
}

void ModelReadSegments(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  {
    // The inner block destroys the paths and then the content before the document is closed.
    kestrel::CContent content = page.GetContent();
    const auto paths = PathsOf(content);
    std::size_t segments = 0;
    // Assigned rather than added up, so the segments counter shows one pass however many
    // iterations run.
    for (auto _ : state) segments = ReadSegments(paths);
    state.counters["paths"] = static_cast<double>(paths.size());
    state.counters["segments"] = static_cast<double>(segments);
  }
  document.Close();
}
BENCHMARK(ModelReadSegments)->Unit(benchmark::kMillisecond);

void ModelReadContentAndSegments(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CContent content = page.GetContent();
    // The vector from PathsOf is a temporary that lives to the end of this statement, so it
    // outlasts the read and is gone before content is destroyed. Making and destroying the
    // elements is therefore part of the measured time, unlike in ModelReadSegments.
    benchmark::DoNotOptimize(ReadSegments(PathsOf(content)));
  }
  document.Close();
}
BENCHMARK(ModelReadContentAndSegments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
