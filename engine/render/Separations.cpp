// Separating a page: one PostScript document a plate, drawn by the renderer
// in gray for its ink on cairo's PostScript surface.
#include <cairo-ps.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/files/FileSys.h"
#include "engine/files/ReadStreams.h"
#include "engine/render/Render.h"

namespace kestrel::engine {
namespace {

// Cairo, a C library, calls this for each run of bytes it writes, with closure pointing at that
// plate's string. An exception must not unwind through cairo's C frames, so a failed append
// becomes a status, which stays on the surface until MakePageSeparations looks at it after
// finishing.
cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// A DSC text: plain when it is one word of printable ASCII, else a
// PostScript string with the rest escaped.
std::string DscText(const std::string& text) {
  // Cyan stays as it is, while "Pale Blue" becomes (Pale Blue) because of its space. An empty name
  // becomes (), so the DSC comment still has a value.
  bool plain = !text.empty() && text.size() < 200;
  for (unsigned char c : text) {
    if (c <= ' ' || c >= 127 || c == '(' || c == ')' || c == '\\' || c == '%') plain = false;
  }
  if (plain) return text;
  // The name is cut before it is escaped, so no escape is split. A space or a percent sign forces
  // the parentheses but stands unescaped inside them.
  std::string out = "(";
  for (unsigned char c : text.substr(0, 60)) {
    if (c < ' ' || c >= 127 || c == '(' || c == ')' || c == '\\') {
      // Five chars hold a backslash, three octal digits and the terminator. The byte 0xC3 gives
      // \303, and an unsigned char cannot pass \377.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// The PostScript a plate's page sets up: its screen and, for a negative
// plate, a transfer that inverts the grays.
std::string PageSetup(const SeparationPlateRec& plate, const SeparationParamsRec& params) {
  std::string code;
  char line[160];
  if (params.emitHalftones != 0) {
    // The spot function takes x and y and leaves 1 - (x*x + y*y): 1 at the cell's centre, 0.5 at
    // (0.5, 0.5) and -1 at the corners, which grows round dots from the centre.
    std::snprintf(line, sizeof line, "%.4g %.4g {dup mul exch dup mul add 1 exch sub} setscreen\n",
                  static_cast<double>(plate.frequency), static_cast<double>(plate.angle));
    code += line;
  }
  // A gray of 0.2 comes out as 0.8.
  if (params.invertPlates != 0) code += "{1 exch sub} settransfer\n";
  return code;
}

// Runs before the page is looked at, so bad parameters cost no drawing. A null plates pointer
// passes only with a count of zero, and the profile name must end within its array.
void CheckPlates(const SeparationParamsRec& params) {
  if (params.size != static_cast<ASInt32>(sizeof(SeparationParamsRec)) || params.plateCount < 0 ||
      (params.plateCount > 0 && params.plates == nullptr) || params.postScriptLevel < 2 || params.postScriptLevel > 3 ||
      std::memchr(params.destinationProfile, 0, sizeof params.destinationProfile) == nullptr) {
    Raise(kErrBadParameter);
  }
  for (ASInt32 i = 0; i < params.plateCount; ++i) {
    const SeparationPlateRec* plate = params.plates[i];
    // An angle of zero is accepted, but frequency and density must be above zero.
    if (plate == nullptr || plate->size != static_cast<ASInt32>(sizeof(SeparationPlateRec)) ||
        plate->stream == nullptr || plate->name == ASAtomNull || !(plate->frequency > 0) || !(plate->angle >= 0) ||
        !(plate->density > 0)) {
      Raise(kErrBadParameter);
    }
    // Each stream is checked here although it is written last, so one that fails the check stops
    // the call before any plate is made.
    files::Guard([&] { streams::CheckLive(plate->stream); });
  }
}

struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo::cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;

}  // namespace

namespace slots::PDModel {

void MakePageSeparations(PDPage page, const SeparationParamsRec* record) {
  if (record == nullptr) Raise(kErrBadParameter);
  const SeparationParamsRec& params = *record;
  CheckPlates(params);
  FixedRect box;
  // MediaBox is asked for only when the CropBox call answers 0.
  if (GetPageBox(page, Core::AtomFromString("CropBox"), &box) == 0 &&
      GetPageBox(page, Core::AtomFromString("MediaBox"), &box) == 0) {
    Raise(kErrBadParameter);
  }
  // ASFixed carries 16 fraction bits: 40108032 is 612 points.
  const auto f = [](ASFixed v) { return v / 65536.0; };
  // The box's corners may come in either order, so they are sorted before sizes and offsets are
  // taken from them.
  const double llx = std::min(f(box.left), f(box.right)), urx = std::max(f(box.left), f(box.right));
  const double lly = std::min(f(box.bottom), f(box.top)), ury = std::max(f(box.bottom), f(box.top));
  // The remainder of a negative number is negative in C++, hence the second step: -90 becomes 270,
  // and 450 becomes 90.
  const int rotation = ((GetPageRotate(page) % 360) + 360) % 360;
  const bool sideways = rotation == 90 || rotation == 270;
  // A 612 by 792 page turned by 90 makes a plate 792 wide and 612 high.
  const double width = sideways ? ury - lly : urx - llx;
  const double height = sideways ? urx - llx : ury - lly;
  if (!(width > 0) || !(height > 0)) Raise(kErrBadParameter);
  // Page space to the plate's points, y down from its top.
  content::Matrix device;
  switch (rotation) {
    case 90: device = content::Matrix{{0, 1, 1, 0, -lly, -llx}}; break;
    case 180: device = content::Matrix{{-1, 0, 0, 1, urx, -lly}}; break;
    case 270: device = content::Matrix{{0, -1, -1, 0, ury, urx}}; break;
    default: device = content::Matrix{{1, 0, 0, -1, -llx, ury}}; break;
  }
  if (params.mirrorPrint == kMirrorHorizontal) device = device.Then(content::Matrix{{-1, 0, 0, 1, width, 0}});

  render::Job job;
  job.page = page;
  // The job counts whole units, rounded up so that a fraction at the edge is kept: 595.28 gives
  // 596. The surfaces below take the unrounded size.
  job.width = static_cast<int>(std::ceil(width));
  job.height = static_cast<int>(std::ceil(height));
  job.device = device;
  job.flags = params.emitAnnotations != 0 ? kDrawAnnotations : 0;
  job.context = params.ocContext;
  const render::Settings& settings = render::ThreadSettings();
  job.thinLines = settings.thinLineHeuristics != 0;
  job.blackPointCompensation = settings.blackPointCompensation != 0;
  const std::size_t n = static_cast<std::size_t>(params.plateCount);
  // One index ties a plate's name, string, surface, target and stream together, so these lists
  // must keep the same order.
  for (std::size_t i = 0; i < n; ++i) job.plates.emplace_back(Core::AtomGetString(params.plates[i]->name));

  // Every plate is made in memory first: nothing reaches a stream unless
  // all of them could be drawn, and no client code runs while the
  // document is locked.
  std::vector<std::string> output(n);
  // Declared after output so that it is destroyed first: cairo finishes an unfinished surface on
  // destroying it and may still write into its string. For the same reason output must not be
  // resized, as each surface holds the address of its element.
  std::vector<Surface> surfaces;
  std::vector<cairo_surface_t*> targets;
  for (std::size_t i = 0; i < n; ++i) {
    // Cairo answers a surface in an error state rather than null, so it is owned before its status
    // is read.
    Surface surface(cairo::cairo_ps_surface_create_for_stream(&Collect, &output[i], width, height));
    if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Raise(kErrNoMemory);
    cairo::cairo_ps_surface_restrict_to_level(surface.get(), params.postScriptLevel == 2 ? CAIRO_PS_LEVEL_2 : CAIRO_PS_LEVEL_3);
    const std::string& ink = job.plates[i];
    cairo::cairo_ps_surface_dsc_comment(surface.get(), ("%%Title: " + DscText(ink) + " plate").c_str());
    // Comments added before this call go to the document's header, those after it to the page's
    // setup.
    cairo::cairo_ps_surface_dsc_begin_page_setup(surface.get());
    cairo::cairo_ps_surface_dsc_comment(surface.get(), ("%%PlateColor: " + DscText(ink)).c_str());
    // A borrowed pointer, taken before the move below empties surface.
    targets.push_back(surface.get());
    surfaces.push_back(std::move(surface));
  }
  // With no plates nothing is drawn, but the parameters and the page's box have been checked by
  // now.
  if (n == 0) return;
  render::DrawPageOnto(job, targets);
  for (std::size_t i = 0; i < n; ++i) {
    // Finishing makes cairo write out the rest of the document, so it must come before the search
    // for the setup's end. The status then also shows an append that failed in Collect.
    cairo::cairo_surface_finish(surfaces[i].get());
    if (cairo::cairo_surface_status(surfaces[i].get()) != CAIRO_STATUS_SUCCESS) Raise(kErrNoMemory);
    // The screen and transfer go into the page's setup, where a plate's
    // device settings belong.
    const std::string setup = PageSetup(*params.plates[i], params);
    const std::size_t at = output[i].find("%%EndPageSetup");
    if (!setup.empty() && at != std::string::npos) output[i].insert(at, setup);
  }
  // Plates are written whole and in order. If the third fails, the first two have already gone to
  // their streams.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& data = output[i];
    const bool written = files::Guard([&] {
      return streams::Write(params.plates[i]->stream, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    });
    if (!written) Raise(kErrFileWrite);
  }
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
