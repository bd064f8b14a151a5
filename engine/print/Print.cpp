// A print job: the selected pages drawn through the renderer onto cairo's
// PostScript surface, one sheet a page, and the PostScript written to the
// record's stream, to a file or to a printer queue.
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/files/FileSys.h"
#include "engine/files/ReadStreams.h"
#include "engine/print/Print.h"
#include "engine/render/Render.h"

namespace kestrel::engine {
namespace {

using content::Matrix;

// Where the PostScript goes. cairo writes most of it when the surface is
// finished; a job that fails drops whatever comes after the failure.
struct Sink {
  ASStm stream = nullptr;
  ASFile file = nullptr;
  std::string* bytes = nullptr;
  bool discard = false;
  std::exception_ptr error;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto& sink = *static_cast<Sink*>(closure);
    if (sink.discard) return CAIRO_STATUS_SUCCESS;
    try {
      const auto* text = reinterpret_cast<const char*>(data);
      if (sink.stream != nullptr) {
        if (!streams::Write(sink.stream, data, length)) cos::Fail(kErrFileWrite);
      } else if (sink.file != nullptr) {
        files::Write(sink.file, text, length);
      } else {
        sink.bytes->append(text, length);
      }
      return CAIRO_STATUS_SUCCESS;
    } catch (...) {
      sink.error = std::current_exception();
      sink.discard = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
  }
};

struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo::cairo_surface_destroy(s); }
};

// The pages in print order, counted from 0.
std::vector<ASInt32> SelectedPages(const EnginePrintUserParams& record, const EnginePrintParams& params,
                                   ASInt32 count) {
  std::vector<ASInt32> pages;
  const auto add = [&](ASInt32 first, ASInt32 last, ASInt32 pageSpec) {
    if (first < 0 || last < first || last >= count) Raise(kErrPageRange);
    if (pageSpec != kPageSpecAll && pageSpec != kPageSpecOdd && pageSpec != kPageSpecEven) Raise(kErrPageRange);
    for (ASInt32 i = first; i <= last; ++i) {
      if (pageSpec == kPageSpecOdd && i % 2 != 0) continue;
      if (pageSpec == kPageSpecEven && i % 2 == 0) continue;
      pages.push_back(i);
    }
  };
  if (params.numRanges > 0) {
    if (params.ranges == nullptr) Raise(kErrBadParameter);
    for (ASInt32 r = 0; r < params.numRanges; ++r) {
      add(params.ranges[r].StartPage, params.ranges[r].EndPage, params.ranges[r].PageSpec);
    }
  } else {
    // Both counted from 0, the last included; a last page past the end
    // stops at the end.
    const ASInt32 last = record.EndPage >= count && record.StartPage < count ? count - 1 : record.EndPage;
    add(record.StartPage, last, kPageSpecAll);
  }
  if (params.Reverse != 0 || record.Reverse != 0) std::reverse(pages.begin(), pages.end());
  return pages;
}

// A quarter turn clockwise of a w by h area (y up), onto an h by w one.
Matrix QuarterTurn(double w) { return Matrix{{0, -1, 1, 0, 0, w}}; }

// How one page lands on its sheet.
struct Placement {
  double width = 0, height = 0;  // the sheet, in points
  Matrix device;                 // page space to the sheet, y down from its top
};

Placement Place(PDPage page, const EnginePrintUserParams& record, const EnginePrintParams& params) {
  // The crop box, which defaults to the media box.
  FixedRect crop{};
  if (slots::PDModel::GetPageBox(page, Atom("CropBox"), &crop) == 0) {
    slots::PDModel::GetPageBox(page, Atom("MediaBox"), &crop);
  }
  const auto f = [](ASFixed v) { return v / 65536.0; };
  const double x0 = std::min(f(crop.left), f(crop.right)), x1 = std::max(f(crop.left), f(crop.right));
  const double y0 = std::min(f(crop.bottom), f(crop.top)), y1 = std::max(f(crop.bottom), f(crop.top));
  double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
  // The page as shown: its box at the origin, turned by its /Rotate.
  Matrix m{{1, 0, 0, 1, -x0, -y0}};
  const int turns = ((slots::PDModel::GetPageRotate(page) / 90) % 4 + 4) % 4;
  for (int t = 0; t < turns; ++t) {
    m = m.Then(QuarterTurn(w));
    std::swap(w, h);
  }
  double scale = std::isfinite(params.Scale) && params.Scale > 0 ? params.Scale / 100.0 : 1.0;
  Placement out;
  if (record.PaperWidth > 0 && record.PaperHeight > 0) {
    out.width = record.PaperWidth;
    out.height = record.PaperHeight;
    if (params.RotateAndCenter != 0 && (w > h) != (out.width > out.height)) {
      m = m.Then(QuarterTurn(w));
      std::swap(w, h);
    }
    const double fit = std::min(out.width / w, out.height / h);
    if ((params.ShrinkToFit != 0 && fit < scale) || (params.ExpandToFit != 0 && fit > scale)) scale = fit;
    double dx = 0, dy = out.height - h * scale;  // the sheet's top left
    if (params.RotateAndCenter != 0) {
      dx = (out.width - w * scale) / 2;
      dy = (out.height - h * scale) / 2;
    }
    m = m.Then(Matrix{{scale, 0, 0, scale, dx, dy}});
  } else {
    // No paper given: each sheet is the page's own size.
    out.width = w * scale;
    out.height = h * scale;
    m = m.Then(Matrix{{scale, 0, 0, scale, 0, 0}});
  }
  out.device = m.Then(Matrix{{1, 0, 0, -1, 0, out.height}});
  return out;
}

class Job {
 public:
  Job(PDDoc doc, const EnginePrintUserParams& record) : doc_(doc), record_(record), params_(*record.printParams) {}

  void Run(Sink& sink) {
    const ASInt32 count = slots::PDModel::GetNumPages(doc_);
    const std::vector<ASInt32> pages = SelectedPages(record_, params_, count);
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        cairo::cairo_ps_surface_create_for_stream(&Sink::Write, &sink, 612, 792));
    if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Raise(kErrNoMemory);
    // A failure from here on: nothing more reaches the output.
    struct Drop {
      Sink& sink;
      bool done = false;
      ~Drop() {
        if (!done) sink.discard = true;
      }
    } drop{sink};
    cairo::cairo_ps_surface_restrict_to_level(surface.get(), params_.PsLevel >= 3 ? CAIRO_PS_LEVEL_3 : CAIRO_PS_LEVEL_2);
    const double resolution = params_.BitmapResolution > 0 ? std::min(params_.BitmapResolution, 2400) : 300;
    cairo::cairo_surface_set_fallback_resolution(surface.get(), resolution, resolution);
    Progress(0, count, 0, "KRXPrintBegin", 1);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      AskCancel();
      PrintPage(surface.get(), pages[i], count);
      Progress(pages[i], count, static_cast<float>(i + 1) / static_cast<float>(pages.size()), "KRXPrintPage", 2);
    }
    Progress(count, count, 1, "KRXPrintEnd", 3);
    cairo::cairo_surface_finish(surface.get());
    if (sink.error) files::Guard([&] { std::rethrow_exception(sink.error); });
    if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Raise(kErrPrintOutput);
    drop.done = true;
  }

 private:
  void PrintPage(cairo_surface_t* surface, ASInt32 index, ASInt32 count) {
    PDPage page = slots::PDModel::AcquirePage(doc_, index);
    struct Release {
      PDPage page;
      ~Release() {
        try {
          slots::PDModel::ReleasePage(page);
        } catch (...) {
          // Gone with its document: nothing is left to give back.
        }
      }
    } release{page};
    const Placement placed = Place(page, record_, params_);
    cairo::cairo_ps_surface_set_size(surface, placed.width, placed.height);
    print::NotifyPagePrinting(doc_, index);
    if (render::PageNeedsTransparency(page, true)) Progress(index, count, 0, "Flattening", 1);
    render::Job job;
    job.page = page;
    job.width = static_cast<int>(std::ceil(placed.width));
    job.height = static_cast<int>(std::ceil(placed.height));
    job.device = placed.device;
    job.flags = kDrawAnnotations;
    job.printing = true;
    job.context = params_.context;
    job.target = surface;
    render::DrawPage(job);
    cairo_show_page_surface(surface);
    print::NotifyPagePrinted(doc_, index);
  }

  static void cairo_show_page_surface(cairo_surface_t* surface) {
    cairo::cairo_surface_show_page(surface);
    if (cairo::cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) Raise(kErrPrintOutput);
  }

  void AskCancel() {
    if (record_.cancelProc == nullptr) return;
    if (record_.cancelProc(nullptr, record_.cancelProcClientData) != 0) Raise(kErrPrintCancelled);
  }

  void Progress(ASInt32 first, ASInt32 second, float fraction, const char* name, ASInt32 stage) {
    if (record_.progressProc == nullptr) return;
    if (record_.progressProc(first, second, fraction, name, stage, record_.progressProcClientData) != 0) {
      Raise(kErrPrintCancelled);
    }
  }

  PDDoc doc_;
  const EnginePrintUserParams& record_;
  const EnginePrintParams& params_;
};

// Opens the file the record names for writing; it replaces its target only
// when the job is complete.
ASFile OpenOutFile(const char16_t* name) {
  ASPathName path = slots::OrbiSupport::PathFromText(nullptr, Atom("WinUnicodePath"), name, nullptr);
  struct Release {
    ASPathName path;
    ~Release() {
      try {
        slots::OrbiSupport::ReleasePathName(nullptr, path);
      } catch (...) {
        // A path name of our own: its release does not fail.
      }
    }
  } release{path};
  return files::Guard([&] { return files::Open(nullptr, path, kFileWrite | kFileCreate | kFileReplace); });
}

}  // namespace

namespace slots::KestrelLibrary {

void PrintDocument(PDDoc doc, EnginePrintUserParams* record) {
  if (record == nullptr || static_cast<ASUns32>(record->size) != sizeof(EnginePrintUserParams) ||
      record->printParams == nullptr ||
      record->printParams->size != sizeof(EnginePrintParams)) {
    Raise(kErrBadParameter);
  }
  Job job(doc, *record);
  Sink sink;
  if (record->EmitToFile != 0) {
    if (record->outputStream == nullptr) Raise(kErrBadParameter);
    sink.stream = record->outputStream;
    job.Run(sink);
  } else if (record->OutFileName != nullptr && record->OutFileName[0] != 0) {
    // Closed unfinished on a failure, which leaves the target as it was.
    struct Discard {
      ASFile file;
      ~Discard() {
        if (file == nullptr) return;
        try {
          files::Close(file);
        } catch (...) {
          // The job's own failure is the one to report.
        }
      }
    } discard{OpenOutFile(record->OutFileName)};
    sink.file = discard.file;
    job.Run(sink);
    discard.file = nullptr;
    files::Guard([&] { files::Commit(sink.file); });
  } else {
    std::string bytes;
    sink.bytes = &bytes;
    job.Run(sink);
    record->StartResult = print::SubmitToQueue(*record, bytes);
  }
}

}  // namespace slots::KestrelLibrary

}  // namespace kestrel::engine
