// XPS files: libgxps draws every page of every document of the package
// onto cairo's PDF surface, and the PDF made is read back as a new
// document. libgxps (with GIO and libarchive under it) is loaded on the
// first conversion, so that processes that never convert XPS do not pay for
// mapping it at start-up.
#include <cairo-pdf.h>
#include <dlfcn.h>
#include <libgxps/gxps.h>

#include <memory>

#include "engine/convert/Convert.h"
#include "engine/documents/Documents.h"
#include "engine/render/LazyCairo.h"

namespace kestrel::engine::convert {
namespace {

// XPS measures in 1/96 inch, PDF in 1/72.
constexpr double kPointsPerXpsUnit = 72.0 / 96.0;
// Pages larger than PDF allows (200 inches a side) are refused.
constexpr double kMaxSide = 14400;

// The functions used, looked up in libgxps and the libraries it brings.
struct Gxps {
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&g_file_new_for_path) fileNewForPath = nullptr;
  decltype(&gxps_file_new) fileNew = nullptr;
  decltype(&gxps_file_get_n_documents) fileGetNDocuments = nullptr;
  decltype(&gxps_file_get_document) fileGetDocument = nullptr;
  decltype(&gxps_document_get_n_pages) documentGetNPages = nullptr;
  decltype(&gxps_document_get_page) documentGetPage = nullptr;
  decltype(&gxps_page_get_size) pageGetSize = nullptr;
  decltype(&gxps_page_render) pageRender = nullptr;
};

template <class F>
bool Find(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

// Null when the library cannot be loaded; the handle is kept for the
// process's life.
const Gxps* LoadGxps() {
  static const Gxps* const loaded = []() -> const Gxps* {
    void* library = dlopen("libgxps.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Gxps g;
    const bool found = Find(library, "g_object_unref", g.objectUnref) && Find(library, "g_error_free", g.errorFree) &&
                       Find(library, "g_file_new_for_path", g.fileNewForPath) &&
                       Find(library, "gxps_file_new", g.fileNew) &&
                       Find(library, "gxps_file_get_n_documents", g.fileGetNDocuments) &&
                       Find(library, "gxps_file_get_document", g.fileGetDocument) &&
                       Find(library, "gxps_document_get_n_pages", g.documentGetNPages) &&
                       Find(library, "gxps_document_get_page", g.documentGetPage) &&
                       Find(library, "gxps_page_get_size", g.pageGetSize) &&
                       Find(library, "gxps_page_render", g.pageRender);
    return found ? &g : nullptr;
  }();
  return loaded;
}

template <class T>
struct GObjectCloser {
  void operator()(T* object) const { LoadGxps()->objectUnref(object); }
};
template <class T>
using GHeld = std::unique_ptr<T, GObjectCloser<T>>;

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) LoadGxps()->errorFree(error);
  }
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

std::string XpsToPdfBytes(const std::string& path) {
  const Gxps* gx = LoadGxps();
  if (gx == nullptr) Raise(kErrXPSFile, path);
  GHeld<GFile> file(gx->fileNewForPath(path.c_str()));
  ErrorHolder failure;
  GHeld<GXPSFile> xps(gx->fileNew(file.get(), &failure.error));
  if (xps == nullptr) Raise(kErrXPSFile, path);
  std::string out;
  struct SurfaceCloser {
    void operator()(cairo_surface_t* s) const { cairo::cairo_surface_destroy(s); }
  };
  std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
      cairo::cairo_pdf_surface_create_for_stream(&Append, &out, 612, 792));
  struct ContextCloser {
    void operator()(cairo_t* c) const { cairo::cairo_destroy(c); }
  };
  std::unique_ptr<cairo_t, ContextCloser> cr(cairo::cairo_create(surface.get()));
  int pages = 0;
  const guint documents = gx->fileGetNDocuments(xps.get());
  for (guint d = 0; d < documents; ++d) {
    ErrorHolder documentFailure;
    GHeld<GXPSDocument> document(gx->fileGetDocument(xps.get(), d, &documentFailure.error));
    if (document == nullptr) Raise(kErrXPSFile, path);
    const guint count = gx->documentGetNPages(document.get());
    for (guint i = 0; i < count; ++i) {
      ErrorHolder pageFailure;
      GHeld<GXPSPage> page(gx->documentGetPage(document.get(), i, &pageFailure.error));
      if (page == nullptr) Raise(kErrXPSFile, path);
      gdouble width = 0, height = 0;
      gx->pageGetSize(page.get(), &width, &height);
      width *= kPointsPerXpsUnit;
      height *= kPointsPerXpsUnit;
      if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide)) Raise(kErrXPSFile, path);
      cairo::cairo_pdf_surface_set_size(surface.get(), width, height);
      cairo::cairo_save(cr.get());
      cairo::cairo_scale(cr.get(), kPointsPerXpsUnit, kPointsPerXpsUnit);
      ErrorHolder renderFailure;
      const gboolean drawn = gx->pageRender(page.get(), cr.get(), &renderFailure.error);
      cairo::cairo_restore(cr.get());
      if (!drawn) Raise(kErrXPSFile, path);
      cairo::cairo_show_page(cr.get());
      ++pages;
    }
  }
  if (pages == 0) Raise(kErrXPSFile, path);
  cr.reset();
  cairo::cairo_surface_finish(surface.get());
  if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Raise(kErrNoMemory);
  surface.reset();
  return out;
}

}  // namespace
}  // namespace kestrel::engine::convert

namespace kestrel::engine::extensions::XPS2PDF {

void ConvertXPS(ASCab settings, ASInt32, ASPathName path, ASInt32, PDDoc* result, ASInt32) {
  convert::RequireInitialized(ExtensionId::XPS2PDF);
  if (result == nullptr || path == nullptr) Raise(kErrBadParameter);
  // The settings name the conversion's job options; this converter keeps
  // the pages as they are drawn and reads none of them.
  if (settings != nullptr) CabinetText(settings, "PDFSettings");
  convert::ConversionWatch watch(ExtensionId::XPS2PDF);
  if (watch.AnswerZero()) return;
  *result = OpenDocumentFromBytes(convert::XpsToPdfBytes(PathNameText(path)));
}

}  // namespace kestrel::engine::extensions::XPS2PDF
