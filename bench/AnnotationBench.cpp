// A page's annotations: the subtype, rectangle and color of every
// annotation of a page of N, through the model's annotation objects and
// through qpdf's annotation helper, on the same file; and N annotations
// added to a page one at a time, which should cost N times one addition.
// The appearance of an ink annotation of 100 scribbles of N points, drawn by
// the model, against qpdf's parse of the stream that drawing makes; both
// should cost N times one point.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "model/annotations/Annotation.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Form.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace {

// One page of n annotations, made once per size.
std::string AnnotatedFile(int n) {
  // The name holds the size, and a file already there is used again in later runs. After a change
  // to the content made below, delete the old files or they will still be measured.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kestrel-annots-" + std::to_string(n) + ".pdf")).string();
  if (std::filesystem::exists(file)) return file;
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  QPDFObjectHandle annots = QPDFObjectHandle::newArray();
  for (int i = 0; i < n; ++i) {
    // The remainders keep each square inside the 612 by 792 page. For i = 605, x is 5 and y is
    // 605, which gives the rectangle [5 605 5.5 605.5].
    const std::string x = std::to_string(i % 600), y = std::to_string(i % 780);
    annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Square /Rect [" + x + " " + y + " " + x + ".5 " + y + ".5] /C [1 0 0.5] >>")));
  }
  page.replaceKey("/Annots", annots);
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  // Written under another name and renamed when complete, so an interrupted run leaves no
  // half-written file for the test above to accept.
  const std::string part = file + ".part";
  QPDFWriter writer(pdf, part.c_str());
  writer.write();
  std::filesystem::rename(part, file);
  return file;
}

void ModelReadAnnotations(benchmark::State& state) {
  // Locals are destroyed in reverse order, so the page goes first, then the document, and the
  // library last. Keep this order of declarations.
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(AnnotatedFile(n)));
  kestrel::EngineExceptionFrame frame;
  kestrel::CPage page(document, 0);
  for (auto _ : state) {
    const int count = page.GetNumAnnotations();
    for (int i = 0; i < count; ++i) {
      // The wrapper is made and deleted inside the timed loop, so its cost is part of the result.
      std::unique_ptr<kestrel::CAnnotation> annot(page.GetAnnotation(i));
      benchmark::DoNotOptimize(annot->GetSubtype());
      benchmark::DoNotOptimize(annot->GetRect());
      benchmark::DoNotOptimize(annot->GetColor().GetValue());
    }
  }
  // Counts annotations and not passes, so the reported rate can be set beside that of the qpdf
  // benchmark.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ModelReadAnnotations)->Arg(10000)->Unit(benchmark::kMillisecond);

void QpdfGetAnnotations(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QPDF pdf;
  // Opening the file stays outside the timed loop, as it does in the model's benchmark.
  pdf.processFile(AnnotatedFile(n).c_str());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
  for (auto _ : state) {
    for (QPDFAnnotationObjectHelper& annot : page.getAnnotations()) {
      benchmark::DoNotOptimize(annot.getSubtype());
      benchmark::DoNotOptimize(annot.getRect());
      std::vector<double> color;
      // Copies the numbers out of the array, so that qpdf too delivers the color as values and not
      // just as an object.
      for (auto& item : annot.getObjectHandle().getKey("/C").aitems()) color.push_back(item.getNumericValue());
      benchmark::DoNotOptimize(color);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QpdfGetAnnotations)->Arg(10000)->Unit(benchmark::kMillisecond);

// N new annotations at the end of a new page, one call each.
void ModelAddAnnotations(benchmark::State& state) {
  kestrel::CLibrary library;
  const int n = static_cast<int>(state.range(0));
  const kestrel::CRect box(0, 0, 612, 792), rect(10, 10, 50, 50);
  kestrel::EngineExceptionFrame frame;
  std::unique_ptr<kestrel::CDocument> document;
  std::unique_ptr<kestrel::CPage> page;
  for (auto _ : state) {
    state.PauseTiming();
    // The page belongs to the old document, so it is released before the next line replaces that
    // document. Each round then starts from an empty page, and none of this is timed.
    page.reset();
    document = std::make_unique<kestrel::CDocument>();
    page = std::make_unique<kestrel::CPage>(*document, -2, box);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      std::unique_ptr<kestrel::CAnnotation> annot(page->AddNewAnnotation(-2, u"Square", rect));
      benchmark::DoNotOptimize(annot.get());
    }
  }
  page.reset();
  state.SetItemsProcessed(state.iterations() * n);
}
// Two sizes ten times apart: if the cost per addition is constant, both report about the same
// rate.
BENCHMARK(ModelAddAnnotations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One page with one ink annotation of 100 zigzag scribbles of n points,
// its appearance generated and stored, made once per size.
constexpr int kScribbles = 100;
std::string InkFile(int n) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("kestrel-ink-" + std::to_string(n) + ".pdf")).string();
  if (std::filesystem::exists(file)) return file;
  // The drawing without an appearance goes to this file first; the finished one is saved from it
  // by the model.
  const std::string drawn = file + ".ink";
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    for (int s = 0; s < kScribbles; ++s) {
      QPDFObjectHandle scribble = QPDFObjectHandle::newArray();
      for (int i = 0; i < n; ++i) {
        // For n = 1000 the point i = 500 lies at x = 305. The y value jumps by 5 at odd points:
        // scribble 2 runs between 25 and 30, and the last one reaches 757.5, still on the page.
        scribble.appendItem(QPDFObjectHandle::newReal(10 + 590.0 * i / n, 4));
        scribble.appendItem(QPDFObjectHandle::newReal(10 + 7.5 * s + (i % 2) * 5, 4));
      }
      list.appendItem(scribble);
    }
    QPDFObjectHandle annot = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Ink /Rect [0 0 612 792] /C [0 0 1] >>"));
    annot.replaceKey("/InkList", list);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, drawn.c_str());
    writer.write();
  }
  {
    // The writer's block has ended, so the drawn file is complete and closed before the model
    // opens it.
    kestrel::CLibrary library;
    kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(drawn));
    kestrel::EngineExceptionFrame frame;
    kestrel::CPage page(document, 0);
    std::unique_ptr<kestrel::CAnnotation> ink(page.GetAnnotation(0));
    std::unique_ptr<kestrel::CForm> form(ink->GenerateAppearance());
    // The form is only lent to this call; the pointer above still owns it and releases it on the
    // next line.
    ink->SetNormalAppearance(form.get());
    form.reset();
    ink.reset();
    document.Save(1, kestrel::framework::UTF8ToUTF16(file + ".part"));
  }
  // Done after the block, when the document is closed: Windows can refuse to remove or rename a
  // file that is still open.
  std::filesystem::remove(drawn);
  std::filesystem::rename(file + ".part", file);
  return file;
}

void ModelInkAppearance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Called before the library below is made, because InkFile may create a library of its own,
  // which is gone again when it returns.
  const std::string file = InkFile(n);
  kestrel::CLibrary library;
  kestrel::CDocument document(kestrel::framework::UTF8ToUTF16(file));
  kestrel::EngineExceptionFrame frame;
  kestrel::CPage page(document, 0);
  std::unique_ptr<kestrel::CAnnotation> ink(page.GetAnnotation(0));
  for (auto _ : state) {
    // Drawn anew in each round and then dropped without being stored on the annotation.
    std::unique_ptr<kestrel::CForm> form(ink->GenerateAppearance());
    benchmark::DoNotOptimize(form.get());
  }
  // Counts points: with n = 1000, one round is 100,000 items.
  state.SetItemsProcessed(state.iterations() * kScribbles * n);
}
BENCHMARK(ModelInkAppearance)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ignores what the parser reports, so that the time measured is the parser's own.
class NoOperators final : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

void QpdfParseInkAppearance(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QPDF pdf;
  pdf.processFile(InkFile(n).c_str());
  // Fetched once, outside the timed loop. It is the appearance that InkFile had the model draw and
  // store, so both benchmarks deal with the same drawing.
  QPDFObjectHandle stream = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getAnnotations().at(0).getAppearanceStream(
      "/N");
  NoOperators nothing;
  for (auto _ : state) stream.parseAsContents(&nothing);
  state.SetItemsProcessed(state.iterations() * kScribbles * n);
}
BENCHMARK(QpdfParseInkAppearance)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
