// Transparency flattening: the areas of a page that transparency touches
// drawn by the renderer into images, the content around them kept; or the
// whole page drawn as one image.
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/color/ContentObjects.h"
#include "engine/content/ContentWriter.h"
#include "engine/convert/Convert.h"
#include "engine/documents/Documents.h"
#include "engine/include/KestrelImageLimits.h"
#include "engine/pages/PagesInternal.h"
#include "engine/render/Render.h"

namespace kestrel::engine::convert {
namespace {

using content::Content;
using content::Element;
using content::Rect;

// Nesting that the check of an element follows, as the renderer does.
constexpr int kMaxDepth = 64;

// The verdict is on the whole dictionary that set the key, not on the key's value. FlattenPage
// applies the same test when it drops states from the resources, so an element using a dropped
// state is also one that gets removed.
bool StateTransparent(const content::GraphicState& state) {
  for (const auto& [key, entry] : state.extended) {
    if (entry.source == nullptr) continue;
    if (key != "/ca" && key != "/CA" && key != "/BM" && key != "/SMask") continue;
    if (render::ExtGStateNeedsTransparency(entry.source->object)) return true;
  }
  return false;
}

// An element counts if its own state needs transparency, if the XObject it draws does, or, for
// marked content, if any child does. One touched child therefore marks the whole marked block,
// which is then removed and drawn as a unit. Depths 0 to 64 are looked at; anything deeper answers
// false.
bool ElementTransparent(const Element& element, int depth) {
  if (depth > kMaxDepth) return false;
  if (StateTransparent(*element.state)) return true;
  if (const auto* xobject = dynamic_cast<const content::XObjectElement*>(&element)) {
    return xobject->xobject != nullptr && render::XObjectNeedsTransparency(xobject->xobject->object);
  }
  if (const auto* mark = dynamic_cast<const content::MarkElement*>(&element)) {
    if (mark->content == nullptr) return false;
    for (const auto& child : mark->content->elements) {
      if (ElementTransparent(*child, depth + 1)) return true;
    }
  }
  return false;
}

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

// The crop box wins over the media box, each looked up with inheritance, and 612 by 792 stands in
// when neither is a rectangle. Corners may come in any order: [612 792 0 0] becomes left 0, bottom
// 0, right 612, top 792.
Box PageBox(QPDFObjectHandle page) {
  QPDFObjectHandle box = pages::Inherited(page, "/CropBox");
  if (!box.isRectangle()) box = pages::Inherited(page, "/MediaBox");
  Box out{0, 0, 612, 792};
  if (box.isRectangle()) {
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    out = {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  }
  return out;
}

std::string Number(double value) {
  std::string out;
  content::AppendNumber(out, value);
  return out;
}

// A name for a new resource that the dictionary does not hold yet.
std::string FreeName(QPDFObjectHandle dict, const std::string& stem) {
  // With /KFlat0 and /KFlat1 taken the answer is /KFlat2; without a dictionary it is the first
  // name tried.
  for (int i = 0;; ++i) {
    const std::string name = "/" + stem + std::to_string(i);
    if (!dict.isDictionary() || !dict.hasKey(name)) return name;
  }
}

// The page's area drawn at dpi: RGB samples, white where nothing is.
struct Drawn {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
};

// The area must have positive width and height, since both are divisors below; FlattenPage checks
// that before calling.
Drawn DrawArea(PDPage page, const Box& area, double dpi) {
  // Within the image budgets: a larger area is drawn at a lower resolution.
  double scale = dpi / 72.0;
  const double pixels = area.Width() * scale * area.Height() * scale;
  const double budget = static_cast<double>(limits::kMaxImagePixels) / 4;
  // The square root is there because scale counts in both directions: at four times the budget it
  // is halved, so 300 dpi becomes 150.
  if (pixels > budget) scale *= std::sqrt(budget / pixels);
  Drawn drawn;
  drawn.width = std::max(1, static_cast<int>(std::ceil(area.Width() * scale)));
  drawn.height = std::max(1, static_cast<int>(std::ceil(area.Height() * scale)));
  // The pixel budget does not bound a single side, so a long thin area can still get here.
  if (drawn.width > 32767 || drawn.height > 32767) Raise(kErrRenderTooLarge);
  render::Job job;
  job.page = page;
  job.width = drawn.width;
  job.height = drawn.height;
  // Taken from the rounded pixel size, not from dpi, so the area fills the bitmap exactly: 100.5
  // units at 72 dpi give 101 pixels and sx is 101 / 100.5.
  const double sx = drawn.width / area.Width(), sy = drawn.height / area.Height();
  // PDF's y runs upwards and the bitmap's downwards, hence the negative sy. With top 700 and sy 2,
  // y 700 lands on row 0 and y 650 on row 100.
  job.device.m = {sx, 0, 0, -sy, -area.left * sx, area.top * sy};
  std::vector<render::Surface> surfaces = render::DrawPage(job);
  if (surfaces.empty()) Raise(kErrRenderSpace);
  cairo_surface_t* surface = surfaces.front().get();
  // Cairo may hold back drawing, so the surface is flushed before its pixels are read directly.
  cairo::cairo_surface_flush(surface);
  const unsigned char* data = cairo::cairo_image_surface_get_data(surface);
  const int stride = cairo::cairo_image_surface_get_stride(surface);
  drawn.rgb.resize(static_cast<std::size_t>(drawn.width) * drawn.height * 3);
  for (int y = 0; y < drawn.height; ++y) {
    // Rows are found by stride, in bytes, because cairo may pad them beyond width * 4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    unsigned char* out = drawn.rgb.data() + static_cast<std::size_t>(y) * drawn.width * 3;
    for (int x = 0; x < drawn.width; ++x) {
      // Premultiplied over white.
      const std::uint32_t p = row[x];
      // The colour already includes alpha, so adding 255 - a puts white behind it: alpha 128 with
      // red 128 gives 255, with red 0 gives 127, and an empty pixel gives 255. The min keeps a sum
      // over 255 from wrapping.
      const unsigned a = p >> 24;
      const unsigned white = 255 - a;
      out[3 * x] = static_cast<unsigned char>(std::min(255u, ((p >> 16) & 0xff) + white));
      out[3 * x + 1] = static_cast<unsigned char>(std::min(255u, ((p >> 8) & 0xff) + white));
      out[3 * x + 2] = static_cast<unsigned char>(std::min(255u, (p & 0xff) + white));
    }
  }
  return drawn;
}

// Gives the page back on each way out of FlattenPage, raises included. An exception leaving a
// destructor would end the program, so it is swallowed.
struct HeldPage {
  PDPage page;
  ~HeldPage() {
    try {
      slots::PDModel::ReleasePage(page);
    } catch (...) {  // the document went meanwhile: nothing is left to give back
    }
  }
};

// Declared after HeldPage in FlattenPage, so it is destroyed first and the content goes back
// before its page.
struct HeldContent {
  PDPage page;
  ~HeldContent() {
    try {
      slots::PagePDEContent::ReleasePageContent(page);
    } catch (...) {  // as above
    }
  }
};

// Flattens one page; false when it needs no flattening.
bool FlattenPage(PDDoc doc, ASInt32 index, const FlattenOptions& options) {
  // The order below matters. The touched elements are found, the area is drawn while the page
  // still holds them, then they are deleted and the content written back, and last the resources
  // are trimmed and the image placed on top. Deleting before drawing would leave them out of the
  // image.
  const auto start = std::chrono::steady_clock::now();
  const PDPage page = slots::PDModel::AcquirePage(doc, index);
  HeldPage heldPage{page};
  if (!render::PageNeedsTransparency(page, false)) return false;
  const PDEContent handle = slots::PagePDEContent::AcquirePageContent(page, 0);
  HeldContent heldContent{page};
  slots::PDFEditRead::ContentGetNumElements(handle);  // reads the page's content
  std::shared_ptr<Content> content = content::FindAs<Content>(handle);

  // The elements transparency touches, and the box of what they draw.
  std::vector<std::size_t> touched;
  bool onlyShadings = true;  // smooth shades are drawn at the gradient resolution
  Rect region;
  Box pageBox;
  cos::Run([&] {
    pageBox = PageBox(pages::LivePage(page).dict);
    for (std::size_t i = 0; i < content->elements.size(); ++i) {
      if (!ElementTransparent(*content->elements[i], 0)) continue;
      touched.push_back(i);
      if (content->elements[i]->kind != kElementShading) onlyShadings = false;
      region.Unite(content->elements[i]->Box());
    }
  });
  bool whole = options.whole;
  // The limit is looked at once, after the elements have been checked and before drawing. Running
  // over it does not stop the page but switches it to one whole image.
  if (options.maxSeconds > 0 &&
      std::chrono::steady_clock::now() - start > std::chrono::seconds(options.maxSeconds)) {
    whole = true;
  }
  Box area = pageBox;
  bool draw = whole;
  if (!whole && !touched.empty() && region.empty) {
    // What the elements draw has no box of its own (a shade over its clip):
    // the page's area holds it.
    draw = true;
  } else if (!whole && !touched.empty()) {
    // A point more all round: antialiased edges stay inside the image.
    area = {std::max(pageBox.left, std::floor(region.left) - 1), std::max(pageBox.bottom, std::floor(region.bottom) - 1),
            std::min(pageBox.right, std::ceil(region.right) + 1), std::min(pageBox.top, std::ceil(region.top) + 1)};
    // Clamping to the page can turn the area inside out: a region starting at 700 on a page 612
    // wide gives left 699 and right 612. Nothing is drawn then, but the elements are still
    // removed.
    draw = area.Width() > 0 && area.Height() > 0;
  }
  // Also keeps DrawArea from dividing by zero.
  if (pageBox.Width() <= 0 || pageBox.Height() <= 0) draw = false;
  Drawn drawn;
  // The gradient resolution applies only if each touched element is a smooth shade and the page is
  // not drawn whole.
  if (draw) drawn = DrawArea(page, area, !whole && onlyShadings ? options.gradientDpi : options.dpi);
  // The image now shows the entire page, so every element goes.
  if (draw && whole) {
    touched.clear();
    for (std::size_t i = 0; i < content->elements.size(); ++i) touched.push_back(i);
  }

  if (!touched.empty()) {
    cos::Run([&] {
      LiveDocument(doc);
      // Indices were collected in ascending order, so erasing from the back keeps the remaining
      // ones right: with 2 and 5, removing 2 first would shift 5 to 4.
      for (auto i = touched.rbegin(); i != touched.rend(); ++i) {
        content->elements.erase(content->elements.begin() + static_cast<std::ptrdiff_t>(*i));
      }
      content->edited = true;
    });
    // Has to happen before /Contents is read below, so that the streams wrapped there are those
    // without the removed elements.
    slots::PagePDEContent::UpdatePageContent(page, 0);
  }

  const ImageStreamData image =
      draw ? EncodeRgbImage(drawn.rgb, drawn.width, drawn.height, options.colorCompression, options.colorQuality)
           : ImageStreamData{};
  cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    QPDFObjectHandle dict = pages::LivePage(page).dict;
    QPDF& pdf = opened.pdf;
    // The page's own resources, without the states and objects that need
    // transparency.
    QPDFObjectHandle inherited = pages::Inherited(dict, "/Resources");
    // Inherited resources can serve other pages too, so this page gets its own copy. The copy is
    // shallow, which is why /ExtGState and /XObject are rebuilt as new dictionaries instead of
    // being edited in place.
    QPDFObjectHandle resources =
        inherited.isDictionary() ? inherited.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    if (states.isDictionary()) {
      QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
      for (auto& [name, state] : states.ditems()) {
        if (!render::ExtGStateNeedsTransparency(state)) kept.replaceKey(name, state);
      }
      resources.replaceKey("/ExtGState", kept);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    QPDFObjectHandle keptObjects = QPDFObjectHandle::newDictionary();
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.ditems()) {
        if (!render::XObjectNeedsTransparency(xobject)) keptObjects.replaceKey(name, xobject);
      }
    }
    if (draw) {
      QPDFObjectHandle stream = pdf.newStream(image.data);
      QPDFObjectHandle imageDict = stream.getDict();
      imageDict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      imageDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      imageDict.replaceKey("/Width", QPDFObjectHandle::newInteger(drawn.width));
      imageDict.replaceKey("/Height", QPDFObjectHandle::newInteger(drawn.height));
      imageDict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
      imageDict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      // The data is already compressed, so the filter has to be the one EncodeRgbImage reported.
      imageDict.replaceKey("/Filter", QPDFObjectHandle::newName(image.filter));
      opened.cos.MarkChanged(stream.getObjGen());
      const std::string name = FreeName(keptObjects, "KFlat");
      keptObjects.replaceKey(name, stream);

      // The leading Q undoes the q of the opening stream, so changes the kept content made to the
      // coordinates no longer apply. The clip is set before cm, while units are still the page's;
      // cm then stretches the unit square of the image over the area. For an area from 99,49 to
      // 202,152 this writes "99 49 103 103 re W n" and "103 0 0 103 99 49 cm".
      const std::string placed = "Q\nq\n" + Number(area.left) + " " + Number(area.bottom) + " " +
                                 Number(area.Width()) + " " + Number(area.Height()) + " re W n\n" +
                                 Number(area.Width()) + " 0 0 " + Number(area.Height()) + " " + Number(area.left) +
                                 " " + Number(area.bottom) + " cm\n" + name + " Do\nQ\n";
      // PDF reads an array of content streams as one, so q, the kept content and the placing
      // stream follow each other. Coming last, the image covers what was kept inside its area,
      // which it also shows.
      QPDFObjectHandle contents = QPDFObjectHandle::newArray();
      QPDFObjectHandle opening = pdf.newStream("q\n");
      QPDFObjectHandle closing = pdf.newStream(placed);
      opened.cos.MarkChanged(opening.getObjGen());
      opened.cos.MarkChanged(closing.getObjGen());
      contents.appendItem(opening);
      QPDFObjectHandle existing = dict.getKey("/Contents");
      if (existing.isArray()) {
        for (auto& item : existing.aitems()) contents.appendItem(item);
      } else if (existing.isStream()) {
        contents.appendItem(existing);
      }
      contents.appendItem(closing);
      dict.replaceKey("/Contents", contents);
    }
    // Done even when nothing was drawn, so XObjects that need transparency leave the page's
    // resources either way.
    resources.replaceKey("/XObject", keptObjects);
    dict.replaceKey("/Resources", resources);
    opened.cos.Adopt(resources, dict.getObjGen());
    // This entry describes the page's own transparency group.
    dict.removeKey("/Group");
    opened.cos.NoteEdit(dict);
    opened.cos.MarkChanged(dict);
  });
  // Also true when no element was touched, for instance when only the resources had something to
  // trim.
  return true;
}

}  // namespace

int FlattenPages(PDDoc doc, ASInt32 first, ASInt32 last, const FlattenOptions& options) {
  const ASInt32 count = slots::PDModel::GetNumPages(doc);
  first = std::max<ASInt32>(first, 0);
  // Pages count from 0. An empty document makes last -1, so the loop does not run and the answer
  // is 0.
  last = std::min<ASInt32>(last, count - 1);
  int flattened = 0;
  for (ASInt32 i = first; i <= last; ++i) {
    if (FlattenPage(doc, i, options)) ++flattened;
  }
  return flattened;
}

}  // namespace kestrel::engine::convert

namespace kestrel::engine::extensions::DIZavuderir {

void FlattenPages(PDDoc doc, ASInt32 first, ASInt32 last, ASInt32* result, FlattenerRecord* record) {
  convert::RequireInitialized(ExtensionId::DIZavuderir);
  // The sizes are compared before other fields are read, so a caller built with a different record
  // layout is refused.
  if (record == nullptr || record->size != sizeof(FlattenerRecord) || record->settings == nullptr ||
      record->settings->size != sizeof(FlattenerSettingsRecord)) {
    Raise(kErrBadParameter);
  }
  // Recorded before the work starts, so tests see the call even if the flattening raises.
  convert::RecordFlattenCall(first, last, *record);
  convert::FlattenOptions options;
  const float dpi = record->settings->externalDPI;
  // A value out of range falls back to 300 and is not clamped: 2400 gives 300, not 1200. The
  // gradient resolution below does the same with 150, but accepts up to 9600.
  options.dpi = std::isfinite(dpi) && dpi >= 1 && dpi <= 1200 ? dpi : 300;
  const float gradients = record->settings->internalDPI;
  options.gradientDpi = std::isfinite(gradients) && gradients >= 1 && gradients <= 9600 ? gradients : 150;
  // Zero and negative qualities both draw pages whole.
  options.whole = !(record->quality > 0);
  options.maxSeconds = record->settings->maxPageFlatteningTime;
  options.colorCompression = record->colorCompression;
  options.colorQuality = record->colorImageQuality;
  const int flattened = convert::FlattenPages(doc, first, last, options);
  // The count is optional for the caller, and stays unwritten if a page raises.
  if (result != nullptr) *result = flattened;
}

}  // namespace kestrel::engine::extensions::DIZavuderir
