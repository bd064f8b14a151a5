// The renderer: a page's content tree drawn onto a cairo surface, and the
// conversion of what was drawn into the output spaces of the slots.
#pragma once

#include <cairo.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentTree.h"
#include "engine/include/KestrelRenderTypes.h"
#include "engine/render/LazyCairo.h"

namespace kestrel::engine::render {

// The thread's drawing settings (the slots' getters and setters).
struct Settings {
  ASUns16 blackPointCompensation = 0;
  ASUns16 thinLineHeuristics = 0;
  ASUns16 smoothing = kSmoothSettingText | kSmoothSettingLineArt | kSmoothSettingImages;
  ASUns16 calibrateDeviceSpaces = 0;
};
Settings& ThreadSettings();

// What one drawing asks for.
struct Job {
  PDPage page = nullptr;
  int width = 0;
  int height = 0;
  // Page space to pixels (y down from the top row).
  content::Matrix device;
  // The update area in page space; empty draws everything.
  content::Rect update;
  ASUns32 flags = 0;
  bool smoothText = true, smoothLines = true, smoothImages = true;
  bool thinLines = false;
  bool blackPointCompensation = false;
  int intent = 1;
  PDOCContext context = nullptr;
  CancelProc cancel = nullptr;
  void* cancelData = nullptr;
  RenderProgressProc progress = nullptr;
  void* progressData = nullptr;
  // Plates: empty draws sRGB; else one pass per plate name ("Cyan" ...),
  // each pass drawing that plate's ink amounts as gray levels.
  std::vector<std::string> plates;
  bool transparentBackground = false;
  // Draws onto this surface (a PostScript page, say) instead of a new
  // image surface; the surface's user space is the job's pixel space.
  cairo_surface_t* target = nullptr;
  // Annotations as printed: those marked for print, whether or not they
  // show on screen.
  bool printing = false;
};

struct CairoSurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo::cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoSurfaceCloser>;

// Draws the page: one ARGB32 surface (premultiplied) for sRGB output, or
// one per plate. Raises kErrRenderCancelled when the job's cancel
// procedure asks to stop, and records kErrRenderWarning once a page when
// an operator was skipped.
std::vector<Surface> DrawPage(const Job& job);

// Draws the page onto surfaces of the caller's, one pass each: the job's
// plates in order (empty plates: one sRGB pass onto the first). The job's
// device matrix maps page space to the surfaces' units, and width and
// height give their extent in those units.
void DrawPageOnto(const Job& job, const std::vector<cairo_surface_t*>& targets);

// Whether drawing a page needs transparency (annotations too when asked).
bool PageNeedsTransparency(PDPage page, bool annotations);
// The same for one extended graphic state, and for an XObject (its soft
// mask, its group, what its resources hold). The caller holds the lock of
// the objects' document.
bool ExtGStateNeedsTransparency(QPDFObjectHandle state);
bool XObjectNeedsTransparency(QPDFObjectHandle xobject);

}  // namespace kestrel::engine::render
