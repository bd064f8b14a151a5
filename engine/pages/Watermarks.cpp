// Watermarks: a page's content or a text made one form XObject of the
// document, placed on each page of a range. The rules are set out in
// catalogue/DocumentEdits.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <qpdf/Pl_String.hh>

#include "engine/EngineInternal.h"
#include "engine/cos/StreamPipes.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/fonts/SysFonts.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::pages {
namespace {

using cos::Fail;

constexpr double kPi = 3.14159265358979323846;

// (x, y) -> (a·x + c·y + e, b·x + d·y + f), as PDF's matrices.
struct Affine {
  // The defaults are the identity, which Inverse relies on when it returns {}.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This one first, then next.
  Affine Then(const Affine& n) const {
    // The order matters: A.Then(B) maps a point through A and hands the result to B. A translation
    // by 10 followed by a doubling takes x = 1 to 22; the other way round it gives 12.
    return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  Affine Inverse() const {
    const double det = a * d - b * c;
    // A matrix that flattens the plane, or one with an overflowing determinant, has no usable
    // inverse. The identity is returned instead of dividing by zero.
    if (det == 0 || !std::isfinite(det)) return {};
    return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
  }
  void Map(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + e;
    oy = b * x + d * y + f;
  }
};

Affine Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};

// Formats a number for a content stream, which allows no exponent, so fixed notation is used and
// trailing zeros are cut. 1.50000 becomes 1.5 and 100.00000 becomes 100.
std::string Num(double v) {
  // NaN and infinity have no PDF spelling and would break the stream's syntax.
  if (!std::isfinite(v)) v = 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.5f", v);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // "%.5f" always prints a point, so the loop above stops there at the latest and cannot eat the
  // zeros of a whole number such as 100.
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.000001 rounds to -0.00000 and is cut down to "-0", which is
  // written as plain 0.
  return s == "-0" || s.empty() ? "0" : s;
}

std::string MatrixText(const Affine& m) {
  return Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f);
}

QPDFObjectHandle RectOf(const Box& box) {
  return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.x0, box.y0, box.x1, box.y1));
}

// The box a page is shown in (crop box, else media box), corners ordered.
Box ShownBox(QPDFObjectHandle page) {
  QPDFObjectHandle rect = Inherited(page, "/CropBox");
  // A crop box that is no rectangle of numbers is ignored like a missing one, and a bad media box
  // falls back to 612 by 792.
  if (!rect.isRectangle()) rect = Inherited(page, "/MediaBox");
  if (!rect.isRectangle()) return {0, 0, 612, 792};
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

// Page space to the page as shown (its /Rotate applied, clockwise), with
// the shown page's lower left corner at the origin; width and height of
// the shown page.
Affine ShownSpace(QPDFObjectHandle page, double& width, double& height) {
  const Box box = ShownBox(page);
  QPDFObjectHandle rotate = Inherited(page, "/Rotate");
  long long turns = rotate.isInteger() ? rotate.getIntValue() : 0;
  // Negative and large angles are reduced first, so -90 takes the 270 case. An angle that is no
  // multiple of 90 reaches the default case and counts as unrotated.
  turns = ((turns % 360) + 360) % 360;
  switch (turns) {
    case 90:
      // A quarter turn swaps the sides: a 612 by 792 page is shown 792 wide and 612 high.
      width = box.Height(), height = box.Width();
      // Maps (x, y) to (y - y0, x1 - x). The upper left corner (0, 792) of a 612 by 792 page lands
      // at (792, 612), the upper right corner of the page as shown.
      return {0, -1, 1, 0, -box.y0, box.x1};
    case 180:
      width = box.Width(), height = box.Height();
      return {-1, 0, 0, -1, box.x1, box.y1};
    case 270:
      width = box.Height(), height = box.Width();
      return {0, 1, -1, 0, box.y1, -box.x0};
    default:
      width = box.Width(), height = box.Height();
      return Translation(-box.x0, -box.y0);
  }
}

// The pages of the target range that receive the watermark.
std::vector<int> TargetPages(const Opened& doc, const PDPageRange& range) {
  const int count = PageCount(doc);
  if (range.StartPage < 0 || range.StartPage >= count) Fail(kErrPageRange);
  // An end past the last page is cut to it, but a start outside the document fails above. In a 5
  // page document, 2 to 99 means indexes 2 to 4.
  const int last = std::min(range.EndPage, count - 1);
  if (last < range.StartPage) Fail(kErrPageRange);
  if (range.PageSpec != kPageSpecAll && range.PageSpec != kPageSpecOdd && range.PageSpec != kPageSpecEven) {
    Fail(kErrBadParameter);
  }
  std::vector<int> pages;
  for (int i = range.StartPage; i <= last; ++i) {
    // Indexes count from 0 while odd and even refer to page numbers counted from 1, so the odd
    // pages are indexes 0, 2, 4. A range that holds only index 1 with the odd setting gives an
    // empty list, not a failure.
    if (range.PageSpec == kPageSpecOdd && i % 2 != 0) continue;
    if (range.PageSpec == kPageSpecEven && i % 2 == 0) continue;
    pages.push_back(i);
  }
  return pages;
}

// Where the form goes on a page: the matrix from the form's space (after
// its own /Matrix) to page space.
Affine Placement(const PDWatermarkParams& params, const Box& form, QPDFObjectHandle page) {
  double width = 0, height = 0;
  // Alignment, offsets and fitting are worked out on the page as the reader sees it, rotation
  // applied; the inverse of this matrix leads back to page space at the end.
  const Affine shown = ShownSpace(page, width, height);
  const double theta = std::isfinite(params.rotation) ? params.rotation * kPi / 180.0 : 0.0;
  const double cosine = std::cos(theta), sine = std::sin(theta);
  const double fw = std::max(form.Width(), 0.0), fh = std::max(form.Height(), 0.0);
  // Width and height of the upright rectangle around the rotated form. A form of 200 by 100 turned
  // by 90 degrees takes up 100 by 200.
  const double ew0 = std::abs(fw * cosine) + std::abs(fh * sine);
  const double eh0 = std::abs(fw * sine) + std::abs(fh * cosine);
  double scale = params.scale;
  // A scale that is zero, negative or not finite asks for a fit: the largest scale at which the
  // rotated form stays within the page. An extent of 792 by 612 on a 612 by 792 page gives
  // min(0.773, 1.294) = 0.773. An empty form keeps scale 1, which avoids a division by zero.
  if (!(scale > 0) || !std::isfinite(scale)) {
    scale = (ew0 > 0 && eh0 > 0) ? std::min(width / ew0, height / eh0) : 1.0;
  }
  const double ew = ew0 * scale, eh = eh0 * scale;
  double cx = width / 2, cy = height / 2;
  // cx and cy are the form's centre, so aligning to an edge keeps half the scaled extent away from
  // it. An extent of 200 aligned right on a width of 612 puts the centre at 512.
  if (params.horizAlign == kWatermarkAlignLeft) cx = ew / 2;
  else if (params.horizAlign == kWatermarkAlignRight) cx = width - ew / 2;
  if (params.vertAlign == kWatermarkAlignTop) cy = height - eh / 2;
  else if (params.vertAlign == kWatermarkAlignBottom) cy = eh / 2;
  const double h = std::isfinite(params.horizValue) ? params.horizValue : 0.0;
  const double v = std::isfinite(params.vertValue) ? params.vertValue : 0.0;
  // Offsets are added after alignment and point right and up. As a percentage they refer to the
  // shown page: 10 on a width of 612 moves the form by 61.2.
  cx += params.percentageVals != 0 ? h / 100.0 * width : h;
  cy += params.percentageVals != 0 ? v / 100.0 * height : v;
  // The form's centre is moved to the origin first, so scaling and rotation turn it about its own
  // middle. Only then is it moved to its place and taken back to page space; in another order the
  // rotation would shift it away from (cx, cy).
  return Translation(-(form.x0 + fw / 2), -(form.y0 + fh / 2))
      .Then({scale, 0, 0, scale, 0, 0})
      .Then({cosine, sine, -sine, cosine, 0, 0})
      .Then(Translation(cx, cy))
      .Then(shown.Inverse());
}

Box Mapped(const Affine& m, const Box& box) {
  // Starts inside out, so the first corner mapped sets all four sides. All four corners are needed
  // because a rotation can make any of them the extreme one.
  Box out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (double x : {box.x0, box.x1}) {
    for (double y : {box.y0, box.y1}) {
      double px = 0, py = 0;
      m.Map(x, y, px, py);
      out.x0 = std::min(out.x0, px), out.y0 = std::min(out.y0, py);
      out.x1 = std::max(out.x1, px), out.y1 = std::max(out.y1, py);
    }
  }
  return out;
}

// A name of a resource category that the dictionary does not hold yet.
std::string FreeName(QPDFObjectHandle category, const std::string& stem) {
  // Counts up from 0 until a name is unused, so a second watermark on the same page gets KWm1
  // beside the first one's KWm0 and replaces nothing.
  for (int i = 0;; ++i) {
    const std::string name = "/" + stem + std::to_string(i);
    if (!category.hasKey(name)) return name;
  }
}

// The page's own resources, made direct in the page (inherited or shared
// ones copied, one level deep for the categories a watermark adds to).
QPDFObjectHandle OwnResources(const Opened& doc, QPDFObjectHandle page) {
  QPDFObjectHandle found = Inherited(page, "/Resources");
  // The copy keeps a resource dictionary shared with other pages, or inherited from the tree, from
  // receiving this page's watermark names.
  QPDFObjectHandle own = found.isDictionary() ? found.shallowCopy() : QPDFObjectHandle::newDictionary();
  for (const char* key : {"/XObject", "/ExtGState", "/Properties"}) {
    QPDFObjectHandle category = own.getKey(key);
    // The categories need copies of their own, because a shallow copy still refers to the same
    // nested dictionaries. Missing ones are created, so PlaceOnPage can add to them without
    // checking.
    own.replaceKey(key, category.isDictionary() ? category.shallowCopy() : QPDFObjectHandle::newDictionary());
  }
  page.replaceKey("/Resources", own);
  doc.cos.Adopt(own, page.getObjGen());
  return own;
}

// What a watermark is made of, shared by every page it goes on.
struct Parts {
  QPDFObjectHandle form;
  // Placement measures this box, not the form's /BBox, which lies in the space before /Matrix.
  Box box;  // what the form draws, in its space after its /Matrix
  QPDFObjectHandle state;  // the extended graphic state of the opacity
  // Whether this handle is initialized decides in PlaceOnPage if optional-content marks are
  // written.
  QPDFObjectHandle group;  // the optional-content group, or uninitialized
};

// A direct object has no number of its own to mark; it is written with the object that contains
// it, which the callers mark separately.
void MarkIfIndirect(const Opened& doc, QPDFObjectHandle object) {
  if (object.isInitialized() && object.isIndirect()) doc.cos.MarkChanged(object.getObjGen());
}

// Gives the group its usage, and the default configuration the entries
// that apply it (and turn it off for viewing when it is hidden on screen).
void ApplyUsage(const Opened& doc, QPDFObjectHandle group, const PDWatermarkParams& params) {
  auto state = [](bool on) { return QPDFObjectHandle::newName(on ? "/ON" : "/OFF"); };
  QPDFObjectHandle view = QPDFObjectHandle::newDictionary();
  view.replaceKey("/ViewState", state(params.showOnScreen != 0));
  QPDFObjectHandle print = QPDFObjectHandle::newDictionary();
  print.replaceKey("/PrintState", state(params.showOnPrint != 0));
  QPDFObjectHandle usage = QPDFObjectHandle::newDictionary();
  usage.replaceKey("/View", view);
  usage.replaceKey("/Print", print);
  // The usage dictionary only states the wanted visibility for viewing and printing. The /AS
  // entries added below make a viewer apply it.
  group.replaceKey("/Usage", usage);
  doc.cos.MarkChanged(group.getObjGen());

  QPDFObjectHandle catalog = doc.pdf.getRoot();
  QPDFObjectHandle properties = catalog.getKey("/OCProperties");
  // The group is expected to be registered in the catalog's /OCProperties already; without that
  // dictionary there is no configuration to extend.
  if (!properties.isDictionary()) Fail(kErrBadOptionalContent);
  QPDFObjectHandle config = properties.getKey("/D");
  if (!config.isDictionary()) {
    config = QPDFObjectHandle::newDictionary();
    properties.replaceKey("/D", config);
  }
  if (params.showOnScreen == 0) {
    QPDFObjectHandle off = config.getKey("/OFF");
    if (!off.isArray()) {
      off = QPDFObjectHandle::newArray();
      config.replaceKey("/OFF", off);
    }
    // The default state is set as well, so the watermark also starts hidden in a viewer that does
    // not evaluate /AS.
    off.appendItem(group);
    MarkIfIndirect(doc, off);
  }
  QPDFObjectHandle applied = config.getKey("/AS");
  if (!applied.isArray()) {
    applied = QPDFObjectHandle::newArray();
    config.replaceKey("/AS", applied);
  }
  // One entry for each event, with the category of the same name, lets the screen and print states
  // switch independently of each other. Existing /AS entries are kept.
  for (const char* event : {"/View", "/Print"}) {
    QPDFObjectHandle entry = QPDFObjectHandle::newDictionary();
    entry.replaceKey("/Event", QPDFObjectHandle::newName(event));
    entry.replaceKey("/OCGs", QPDFObjectHandle::newArray({group}));
    entry.replaceKey("/Category", QPDFObjectHandle::newArray({QPDFObjectHandle::newName(event)}));
    applied.appendItem(entry);
  }
  MarkIfIndirect(doc, applied);
  // Each of these containers may be an indirect object or nested directly in the next one out, so
  // every level up to the catalog is marked.
  MarkIfIndirect(doc, config);
  MarkIfIndirect(doc, properties);
  doc.cos.MarkChanged(catalog.getObjGen());
}

// Places the watermark on one page: marked content in the page's content
// stream, or a watermark annotation.
void PlaceOnPage(const Opened& doc, const Parts& parts, const PDWatermarkParams& params, QPDFObjectHandle page) {
  // Worked out anew for each page, since size and rotation may differ within the range while the
  // form stays the same.
  const Affine m = Placement(params, parts.box, page);
  if (params.fixedPrint != 0) {
    // The upright bounds of the placed form in page space. They serve as both the appearance's
    // /BBox and the annotation's /Rect, so a viewer fitting one to the other adds no scaling or
    // shift.
    const Box box = Mapped(m, parts.box);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm0", parts.form);
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    states.replaceKey("/GS0", parts.state);
    resources.replaceKey("/XObject", xobjects);
    resources.replaceKey("/ExtGState", states);
    // The appearance only draws the shared form under this page's matrix. Its names can be fixed,
    // because its resource dictionary is new and holds nothing else.
    QPDFObjectHandle appearance = doc.pdf.newStream("q /GS0 gs " + MatrixText(m) + " cm /Fm0 Do Q\n");
    QPDFObjectHandle ad = appearance.getDict();
    ad.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    ad.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    ad.replaceKey("/BBox", RectOf(box));
    ad.replaceKey("/Resources", resources);
    doc.cos.MarkChanged(appearance.getObjGen());
    QPDFObjectHandle fixed = QPDFObjectHandle::newDictionary();
    fixed.replaceKey("/Type", QPDFObjectHandle::newName("/FixedPrint"));
    fixed.replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(1, 0, 0, 1, 0, 0)));
    fixed.replaceKey("/H", QPDFObjectHandle::newReal(0.0, 1));
    fixed.replaceKey("/V", QPDFObjectHandle::newReal(0.0, 1));
    QPDFObjectHandle normal = QPDFObjectHandle::newDictionary();
    normal.replaceKey("/N", appearance);
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Watermark"));
    annotation.replaceKey("/Rect", RectOf(box));
    // Annotation flags of the PDF standard: 4 lets it print and 32 hides it on screen. A watermark
    // for print only gets 36, one for the screen only gets 0.
    int flags = 0;
    if (params.showOnPrint != 0) flags |= 4;
    if (params.showOnScreen == 0) flags |= 32;
    annotation.replaceKey("/F", QPDFObjectHandle::newInteger(flags));
    annotation.replaceKey("/FixedPrint", fixed);
    annotation.replaceKey("/AP", normal);
    annotation.replaceKey("/P", page);
    if (parts.group.isInitialized()) annotation.replaceKey("/OC", parts.group);
    annotation = doc.cos.MakeIndirect(annotation);
    QPDFObjectHandle annotations = page.getKey("/Annots");
    if (!annotations.isArray()) {
      annotations = QPDFObjectHandle::newArray();
      page.replaceKey("/Annots", annotations);
    }
    annotations.appendItem(annotation);
    MarkIfIndirect(doc, annotations);
    doc.cos.MarkChanged(page.getObjGen());
    // The annotation route ends here; the page's content stream and resources stay as they were,
    // and zOrderTop plays no part.
    return;
  }
  QPDFObjectHandle resources = OwnResources(doc, page);
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  QPDFObjectHandle states = resources.getKey("/ExtGState");
  // The names are chosen from the page's own copies, after OwnResources, so they cannot clash with
  // names its content already uses.
  const std::string formName = FreeName(xobjects, "KWm");
  xobjects.replaceKey(formName, parts.form);
  const std::string stateName = FreeName(states, "KWmGS");
  states.replaceKey(stateName, parts.state);
  // Marked as a pagination artifact, so the watermark is not taken for part of the page's real
  // content. The q here and the Q at the end keep its matrix and graphics state from the content
  // that follows.
  std::string data = "q\n/Artifact <</Type /Pagination /Subtype /Watermark>> BDC\n";
  if (parts.group.isInitialized()) {
    QPDFObjectHandle properties = resources.getKey("/Properties");
    const std::string groupName = FreeName(properties, "KWmOC");
    properties.replaceKey(groupName, parts.group);
    data += "/OC " + groupName + " BDC\n";
  }
  data += stateName + " gs\n" + MatrixText(m) + " cm\n" + formName + " Do\n";
  // Closes the inner /OC section before the artifact one; the marks must nest.
  if (parts.group.isInitialized()) data += "EMC\n";
  data += "EMC\nQ\n";

  std::vector<QPDFObjectHandle> streams;
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isStream()) {
    streams.push_back(contents);
  } else if (contents.isArray()) {
    for (auto& item : contents.aitems()) streams.push_back(item);
  }
  // A new array is always built, so a /Contents array that is shared with another page is not
  // changed. The existing streams are referred to, not rewritten.
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  auto made = [&](const std::string& bytes) {
    QPDFObjectHandle stream = doc.pdf.newStream(bytes);
    doc.cos.MarkChanged(stream.getObjGen());
    return stream;
  };
  if (params.zOrderTop != 0) {
    // The page's content is closed in a q ... Q of its own, so that what
    // it leaves of its state does not reach the watermark.
    array.appendItem(made("q\n"));
    for (auto& stream : streams) array.appendItem(stream);
    array.appendItem(made("Q\n" + data));
  } else {
    // Drawn first, the watermark lies beneath the content, and its own q ... Q leaves the graphics
    // state untouched for the page's streams.
    array.appendItem(made(data));
    for (auto& stream : streams) array.appendItem(stream);
  }
  page.replaceKey("/Contents", array);
  doc.cos.NoteEdit(page);
  doc.cos.MarkChanged(page.getObjGen());
}

// The opacity's extended graphic state, and the group when the watermark
// hides on screen or in print; made with the form, before any page changes.
void CompleteParts(const Opened& doc, Parts& parts, const PDWatermarkParams& params, PDOCG group) {
  // Values outside 0 to 1 are clamped, so 1.5 becomes 1; a value that is not finite counts as
  // fully opaque.
  double opacity = std::isfinite(params.opacity) ? std::clamp<double>(params.opacity, 0.0, 1.0) : 1.0;
  QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
  state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
  // /CA applies to strokes and /ca to fills. Both are set, so outlines and filled shapes fade
  // alike.
  state.replaceKey("/CA", QPDFObjectHandle::newReal(opacity, 4));
  state.replaceKey("/ca", QPDFObjectHandle::newReal(opacity, 4));
  parts.state = doc.cos.MakeIndirect(state);
  if (group != nullptr) {
    const CosObj dict = slots::PDModel::OCGGetCosObj(group);
    cos::Resolved resolved = cos::ResolveIn(doc.cos, dict);
    if (resolved.IsNull()) Fail(kErrBadOptionalContent);
    parts.group = resolved.entry->object;
    ApplyUsage(doc, parts.group, params);
  }
}

void CheckParams(const PDWatermarkParams* params) {
  // The size field must match this build's structure exactly, which catches a caller that left it
  // unset or was compiled against another layout before other fields are read.
  if (params == nullptr || params->size != sizeof(PDWatermarkParams)) Raise(kErrBadParameter);
}

// The group of a watermark hidden somewhere, made outside the layer's lock
// (the slot takes it).
PDOCG MakeGroup(PDDoc doc, const PDWatermarkParams& params) {
  // A watermark visible both on screen and in print needs no optional content, and the null handle
  // tells CompleteParts to leave the group out.
  if (params.showOnScreen != 0 && params.showOnPrint != 0) return nullptr;
  const ASText name = NewTextObject(u"Watermark");
  struct Destroy {
    ASText text;
    // Releases the name when the scope ends, after OCGCreate has used it in the return statement.
    ~Destroy() { slots::ASExtra::DestroyText(text); }
  } destroy{name};
  return slots::PDModel::OCGCreate(doc, name);
}

void PlaceAll(const Opened& target, Parts& parts, const PDWatermarkParams& params, PDOCG group,
              const std::vector<int>& pages) {
  // The shared parts are finished before the first page is touched, so a failure over the group
  // leaves the pages unchanged.
  CompleteParts(target, parts, params, group);
  for (int index : pages) PlaceOnPage(target, parts, params, PageAt(target, index));
}

// The decoded content of a page, its streams one after the other.
std::string PageContentData(QPDFObjectHandle page) {
  std::string data;
  Pl_String sink("kestrel watermark", nullptr, data);
  cos::LimitPipeline limited(&sink);
  QPDFObjectHandle contents = page.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams;
  if (contents.isStream()) streams.push_back(contents);
  else if (contents.isArray())
    for (auto& item : contents.aitems())
      if (item.isStream()) streams.push_back(item);
  for (auto& stream : streams) {
    try {
      stream.pipeStreamData(&limited, 0, qpdf_dl_generalized, true, false);
    } catch (const cos::CosError&) {
      throw;
    } catch (const std::exception&) {
      Fail(kErrBadParameter);
    }
    // A page's streams may be split between any two tokens. Without the separator, a stream ending
    // in "q" and one starting with "BT" would run together as "qBT".
    limited.write(reinterpret_cast<const unsigned char*>("\n"), 1);
  }
  limited.finish();
  return data;
}

// Hexadecimal strings need no escaping, so codes that happen to be parentheses, backslashes or
// zero bytes pass unharmed. The bytes 0x28 0x00 become <2800>.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

std::string ColorOperator(const PDColorValueRec& color) {
  // Components are converted from fixed point and clamped to 0 to 1, the range the colour
  // operators take.
  auto v = [&](int i) { return Num(std::clamp(slots::OrbiSupport::FixedToDouble(color.value[i]), 0.0, 1.0)); };
  switch (color.space) {
    case kPDDeviceRGB: return v(0) + " " + v(1) + " " + v(2) + " rg\n";
    case kPDDeviceCMYK: return v(0) + " " + v(1) + " " + v(2) + " " + v(3) + " k\n";
    // Any other colour space is treated as gray and uses the first component only.
    default: return v(0) + " g\n";
  }
}

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // A carriage return with a line feed after it is one break. "a\r\nb" gives two lines, while
      // a text ending in a break gives an empty last line that still takes up height.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// A content font held for the length of an operation.
struct HeldFont {
  PDEFont font = nullptr;
  // Releases the font on the way out; a null member means that nothing is held.
  ~HeldFont() {
    if (font != nullptr) slots::PDFEditRead::ReleaseObject(font);
  }
};

}  // namespace
}  // namespace kestrel::engine::pages

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::pages;

void AddPageWatermark(PDDoc doc, PDPage page, const PDWatermarkParams* params) {
  CheckParams(params);
  RequirePermission(doc, kPermOpModify);
  // The page's owner has to be known before permissions are checked, and RequirePermission must
  // run outside the lock, hence this short run of its own.
  const PDDoc source = cos::Run([&] { return LivePage(page).doc; });
  if (source != doc) RequirePermission(source, kPermOpCopy);
  cos::Run([&] {
    const Opened target = Open(doc);
    // MakeGroup below adds a group to the document, so a bad range has to fail before it, or an
    // unused group would be left behind.
    TargetPages(target, params->targetRange);  // checked before anything is made
  });
  const PDOCG group = MakeGroup(doc, *params);
  cos::Run([&] {
    HoldDocuments(doc, source);
    const Opened target = Open(doc);
    const Opened from = Open(source);
    // Worked out again because the lock was released in between and the document may have changed
    // since the first check.
    const std::vector<int> pages = TargetPages(target, params->targetRange);
    QPDFObjectHandle original = LivePage(page).dict;
    double width = 0, height = 0;
    const Affine shown = ShownSpace(original, width, height);
    const Box box = ShownBox(original);
    Parts parts;
    // /Matrix takes the page to its shown form with the corner at the origin, so the box after it
    // is simply the shown width and height.
    parts.box = {0, 0, width, height};
    // The content is taken as bytes before any page is changed, so a source page that lies in the
    // target range does not pick up its own watermark.
    parts.form = target.pdf.newStream(PageContentData(original));
    QPDFObjectHandle dict = parts.form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // In the page's original coordinates, because a form's /BBox applies before its /Matrix.
    dict.replaceKey("/BBox", RectOf(box));
    dict.replaceKey("/Matrix", QPDFObjectHandle::newArray(
                                   QPDFObjectHandle::Matrix(shown.a, shown.b, shown.c, shown.d, shown.e, shown.f)));
    // A form does not inherit from the page tree, so resources found on an ancestor must be
    // attached to it explicitly.
    QPDFObjectHandle resources = Inherited(original, "/Resources");
    if (!resources.isDictionary()) resources = QPDFObjectHandle::newDictionary();
    if (&from.cos == &target.cos) {
      // Sharing the dictionary within one document works because OwnResources gives a target page
      // copies to add to. Otherwise a form placed on its own source page would end up in its own
      // resources.
      dict.replaceKey("/Resources", resources);
    } else {
      // PageCopier rather than the plain copier, as resources may lead back to pages or the
      // catalog, and following those would bring the source document along.
      PageCopier copier(from.cos, target.cos);
      copier.Complete([&] { dict.replaceKey("/Resources", copier.Value(resources, 1)); });
    }
    target.cos.MarkChanged(parts.form.getObjGen());
    PlaceAll(target, parts, *params, group, pages);
  });
}

void AddTextWatermark(PDDoc doc, const PDWatermarkTextParams* text, const PDWatermarkParams* params) {
  CheckParams(params);
  if (text == nullptr || text->size != sizeof(PDWatermarkTextParams) || text->text == nullptr) {
    Raise(kErrBadParameter);
  }
  const double size = text->fontSize;
  // Written as !(size > 0) so that NaN is refused too; every comparison with NaN is false.
  if (!(size > 0) || !std::isfinite(size)) Raise(kErrBadParameter);
  const std::u16string units = TextObjectUnits(text->text);
  if (units.empty()) Raise(kErrBadParameter);
  RequirePermission(doc, kPermOpModify);
  // The range is checked before fonts and the group are made, as in AddPageWatermark; the list
  // itself is worked out again below.
  cos::Run([&] { TargetPages(Open(doc), params->targetRange); });

  // The font: the caller's, or one made here from the system font, as a
  // subset with a ToUnicode, composite when its simple encoding cannot
  // show the text.
  HeldFont held;
  // A font given by the caller is used but not put into held, so it is not released here. Only a
  // font created below belongs to this call.
  PDEFont font = text->font;
  if (font == nullptr) {
    const char* name = text->sysFontWord != 0 ? Core::AtomGetString(text->sysFontWord) : "TypewriterMono";
    auto face = fonts::FindSysFace(name != nullptr ? name : "", false);
    if (face == nullptr) Raise(kErrFontNoSystemFont);
    const ASUns32 flags = kCreateEmbed | kCreateSubset | kCreateToUnicode;
    held.font = PDFEditWrite::FontCreateFromSysFont(face->handle, flags);
    ASInt32 bad = 0;
    const ASText whole = NewTextObject(units);
    const bool shows = QMExtras::FontTextRepresentable(held.font, whole, &bad) != 0;
    ASExtra::DestroyText(whole);
    if (!shows) {
      // The exchange empties held before the second creation, so the destructor cannot release the
      // first font again if that creation fails.
      PDFEditRead::ReleaseObject(std::exchange(held.font, nullptr));
      held.font = PDFEditWrite::FontCreateFromSysFont(face->handle, flags | kCreateComposite);
    }
    font = held.font;
  }

  // The lines, their codes and widths.
  struct Line {
    std::string codes;
    double width = 0;
  };
  std::vector<Line> lines;
  double widest = 0;
  for (const std::u16string& line : Lines(units)) {
    Line made;
    if (!line.empty()) {
      const ASText piece = NewTextObject(line);
      struct Destroy {
        ASText text;
        ~Destroy() { ASExtra::DestroyText(text); }
      } destroy{piece};
      // Called twice: first without a buffer to learn the number of bytes, then to fill codes. A
      // negative result counts as no codes.
      const ASInt32 length = PDFEditWrite::FontEncodeText(font, piece, nullptr, 0);
      made.codes.resize(static_cast<std::size_t>(std::max(length, 0)));
      if (length > 0) PDFEditWrite::FontEncodeText(font, piece, made.codes.data(), length);
      // Widths come in thousandths of the font size: 2500 at size 48 is 120 units.
      made.width = PDFEditRead::FontGetStringWidth(font, made.codes.data(), static_cast<ASInt32>(made.codes.size())) /
                   1000.0 * size;
    }
    widest = std::max(widest, made.width);
    lines.push_back(std::move(made));
  }
  const double leading = 1.2 * size;
  // A text made of line breaks only has no width; the font size stands in, so the form's box does
  // not collapse.
  const double width = widest > 0 ? widest : size;
  const double height = leading * static_cast<double>(lines.size());
  std::string data = "q\n" + ColorOperator(text->color) + "BT\n/F0 " + Num(size) + " Tf\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double x = 0;
    // Each line is aligned within the widest one: with widths of 120 and 80, the shorter line
    // starts at 20 when centred and at 40 when aligned right. The block's place on the page is
    // left to Placement.
    if (text->textAlign == kWatermarkAlignCenter) x = (width - lines[i].width) / 2;
    else if (text->textAlign == kWatermarkAlignRight) x = width - lines[i].width;
    // Baselines run down from the top of the box. At size 50 the leading is 60, so two lines make
    // a height of 120 with baselines at 72.5 and 12.5.
    const double y = height - static_cast<double>(i) * leading - 0.95 * size;
    // Tm sets the position absolutely, so no line depends on how far the one before it advanced.
    data += "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm " + Hex(lines[i].codes) + " Tj\n";
  }
  data += "ET\nQ\n";

  std::shared_ptr<fonts::ContentFont> content = fonts::FindContentFont(font);
  // Made only once the font and all lines are ready, so a failure there leaves no group behind in
  // the document.
  const PDOCG group = MakeGroup(doc, *params);
  cos::Run([&] {
    const Opened target = Open(doc);
    cos::Hold(target.cos.Lock());
    const std::vector<int> pages = TargetPages(target, params->targetRange);
    cos::Resolved resolved = cos::Resolve(content->dict);
    if (resolved.IsNull() || !resolved.entry->object.isDictionary()) Fail(kErrBadFont);
    // The font's dictionary may live in another document, so that one is held as well before it is
    // read.
    cos::Hold(resolved.doc->Lock());
    // Asks first for a dictionary already made for this font in the target. Only when there is
    // none is the font's own dictionary used, directly within the same document or as a copy from
    // another.
    QPDFObjectHandle fontDict = fonts::MadeFontDictIn(resolved.doc->Id(), resolved.entry->object, target.cos);
    if (!fontDict.isInitialized()) {
      if (resolved.doc == &target.cos) {
        fontDict = resolved.entry->object;
      } else {
        cos::Copier copier(*resolved.doc, target.cos);
        copier.Complete([&] { fontDict = copier.Value(resolved.entry->object, 1); });
      }
    }
    QPDFObjectHandle fontsDict = QPDFObjectHandle::newDictionary();
    fontsDict.replaceKey("/F0", fontDict);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fontsDict);
    Parts parts;
    // This form has no /Matrix, so the same box serves for measuring and as its /BBox.
    parts.box = {0, 0, width, height};
    parts.form = target.pdf.newStream(data);
    QPDFObjectHandle dict = parts.form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", RectOf(parts.box));
    dict.replaceKey("/Resources", resources);
    target.cos.MarkChanged(parts.form.getObjGen());
    PlaceAll(target, parts, *params, group, pages);
  });
}

}  // namespace kestrel::engine::slots::PDModel
