// Reading the graphic state of every element of a heavy real page (its
// engine record, and a graphic state of the model over it, as an element's
// getter makes one), against qpdf's content tokenizer run over the same
// page with a filter that keeps nothing. Each side decodes the page's
// streams on every iteration; the model also builds the page's elements.
// KESTREL_BENCH_CONTENT=FILE:PAGE picks another page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "bench/PageTarget.h"
#include "engine/include/KestrelContentTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Content.h"
#include "model/content/Element.h"
#include "model/content/GraphicState.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

using Target = bench::PageTarget;

Target TheTarget() {
  return bench::PageTargetFrom("KESTREL_BENCH_CONTENT",
                               {"/usr/share/doc/texlive-doc/latex/visualpstricks/VisualPSTricks.pdf", 172});
}

class Discard final : public QPDFObjectHandle::TokenFilter {
 public:
  void handleToken(QPDFTokenizer::Token const&) override {}
};

void QpdfTokenizeContents(benchmark::State& state) {
  const Target target = TheTarget();
  QPDF pdf;
  pdf.processFile(target.file.c_str());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(target.page);
  Discard discard;
  for (auto _ : state) page.filterContents(&discard, nullptr);
}
BENCHMARK(QpdfTokenizeContents)->Unit(benchmark::kMillisecond);

// Every element of a content and of the containers and groups in it.
template <class Visit>
int VisitAll(const kestrel::CContent& content, Visit&& visit, int depth = 0) {
  int count = 0;
  const std::int32_t n = content.GetNumElements();
  for (std::int32_t i = 0; i < n; ++i) {
    std::unique_ptr<kestrel::CElement> element(content.GetElement(i));
    const kestrel::PDEObject handle = element->GetPDEElement();
    count += visit(handle);
    const kestrel::ASInt32 kind = kestrel::binding::PDFEditRead::ElementGetType(handle);
    if ((kind == kestrel::kElementContainer || kind == kestrel::kElementGroup) && depth < 64) {
      count += VisitAll(kestrel::CContent(*element), visit, depth + 1);
    }
  }
  return count;
}

void ModelReadGraphicStates(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  int states = 0;
  for (auto _ : state) {
    kestrel::CContent content = page.GetContent();
    states = VisitAll(content, [&](kestrel::PDEObject element) {
      kestrel::GraphicStateRecord record;
      if (kestrel::binding::PDFEditRead::ElementGetGState(element, &record, sizeof record) == 0) return 0;
      kestrel::CGraphicState graphicState(library, record);
      benchmark::DoNotOptimize(graphicState.GetWidth());
      return 1;
    });
  }
  state.counters["states"] = states;
  document.Close();
}
BENCHMARK(ModelReadGraphicStates)->Unit(benchmark::kMillisecond);

// The elements alone, for the share the records take.
void ModelReadElements(benchmark::State& state) {
  const Target target = TheTarget();
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(target.file));
  kestrel::CPage page(document, target.page);
  kestrel::EngineExceptionFrame frame;
  for (auto _ : state) {
    kestrel::CContent content = page.GetContent();
    benchmark::DoNotOptimize(VisitAll(content, [](kestrel::PDEObject) { return 1; }));
  }
  document.Close();
}
BENCHMARK(ModelReadElements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
