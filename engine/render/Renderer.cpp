// Draws the content tree of a page onto cairo surfaces.
#include <cairo-ft.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/color/FunctionPoints.h"
#include "engine/content/ContentParser.h"
#include "engine/content/Forms.h"
#include "engine/content/PageContents.h"
#include "engine/content/TextGlyphs.h"
#include "engine/cos/StreamData.h"
#include "engine/documents/Documents.h"
#include "engine/images/ImagesInternal.h"
#include "engine/include/KestrelLargeBuffers.h"
#include "engine/pages/PagesInternal.h"
#include "engine/render/Colors.h"
#include "engine/render/Fonts.h"
#include "engine/render/Render.h"

namespace kestrel::engine::render {

using content::Matrix;

Settings& ThreadSettings() {
  thread_local Settings settings;
  return settings;
}

namespace {

using cos::Fail;
using namespace content;

struct CairoCloser {
  void operator()(cairo_t* cr) const { cairo::cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, CairoCloser>;
struct ScaledFontCloser {
  void operator()(cairo_scaled_font_t* f) const { cairo::cairo_scaled_font_destroy(f); }
};
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, ScaledFontCloser>;
struct PatternCloser {
  void operator()(cairo_pattern_t* p) const { cairo::cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternCloser>;

// Cairo refuses matrices that cannot be inverted and stays in error from
// then on: every matrix is checked before it is set.
bool Usable(const Matrix& m) {
  for (double v : m.m) {
    if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  }
  const double det = m.m[0] * m.m[3] - m.m[1] * m.m[2];
  return std::isfinite(det) && std::fabs(det) > 1e-18;
}

cairo_matrix_t CairoOf(const Matrix& m) {
  cairo_matrix_t c;
  cairo::cairo_matrix_init(&c, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]);
  return c;
}

bool SetMatrix(cairo_t* cr, const Matrix& m) {
  if (!Usable(m)) return false;
  const cairo_matrix_t c = CairoOf(m);
  cairo::cairo_set_matrix(cr, &c);
  return true;
}

// A point through a matrix, as cairo_matrix_transform_point computes it
// (the same products and sums in the same order, so the same bits),
// without a call into the library for each glyph.
inline void TransformPoint(const cairo_matrix_t& m, double& x, double& y) {
  const double nx = m.xx * x + m.xy * y;
  const double ny = m.yx * x + m.yy * y;
  x = nx + m.x0;
  y = ny + m.y0;
}

// The product of Matrix::Then, written here so that the glyph loops can
// inline it (and fold its products by 1).
inline Matrix Compose(const Matrix& first, const Matrix& next) {
  const auto& a = first.m;
  const auto& b = next.m;
  return Matrix{{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]}};
}

// lround of a value in [0, 4): halves away from zero.
inline int RoundQuarter(double v) {
  int r = static_cast<int>(v);
  if (v - r >= 0.5) ++r;
  return r;
}

#if defined(__x86_64__)
#define KESTREL_WIDE __attribute__((target("avx512f,avx512bw,avx512vl")))
// Each 16-bit lane's product of two 8-bit values, rounded as pixman rounds.
KESTREL_WIDE inline __m512i MultiplyWide(__m512i a, __m512i b) {
  return _mm512_mulhi_epu16(_mm512_adds_epu16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(0x80)),
                            _mm512_set1_epi16(0x101));
}
// Each pixel's alpha in all four of its 16-bit lanes.
KESTREL_WIDE inline __m512i AlphasWide(__m512i v) {
  return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// A glyph mask's rows y0..y1 and columns x0..x1 of the pixels (the mask's
// corner at x, y) in a premultiplied source colour over ARGB32 pixels,
// sixteen pixels a step where the processor has 64-byte registers: the
// same arithmetic as the four-pixel steps (pixman's), each 16-bit lane
// alike, the rows' ends by masks. A pixel the mask leaves out comes back
// as it was (its keep is 255, exactly), one it covers fully in an opaque
// colour is the colour.
KESTREL_WIDE void CompositeWide(unsigned char* pixels, std::size_t stride, const unsigned char* mask,
                                std::size_t mstride, int x, int y, int x0, int y0, int x1, int y1,
                                std::uint32_t src) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i full = _mm512_set1_epi16(0xFF);
  const __m512i source = _mm512_unpacklo_epi8(_mm512_set1_epi32(static_cast<int>(src)), zero);
  const __m512i bytes = _mm512_set1_epi32(0x01010101);
  const bool opaque = (src >> 24) == 0xFF, black = src == 0xFF000000u;
  const __m512i alphaLanes = _mm512_set1_epi64(static_cast<long long>(0xFFFF000000000000ull));
  for (int row = y0; row < y1; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(row) * stride);
    const unsigned char* m = mask + static_cast<std::size_t>(row - y) * mstride - x;
    for (int col = x0; col < x1; col += 16) {
      const int n = std::min(16, x1 - col);
      const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
      const __m128i coverage = _mm_maskz_loadu_epi8(lanes, m + col);
      if (_mm_test_all_zeros(coverage, coverage)) continue;
      // Each pixel's coverage in its four bytes, then in 16-bit lanes laid
      // as the pixels are when unpacked.
      const __m512i c32 = _mm512_mullo_epi32(_mm512_maskz_cvtepu8_epi32(0xFFFF, coverage), bytes);
      const __m512i cLo = _mm512_unpacklo_epi8(c32, zero), cHi = _mm512_unpackhi_epi8(c32, zero);
      const __m512i d = _mm512_maskz_loadu_epi32(lanes, out + col);
      __m512i lo = _mm512_unpacklo_epi8(d, zero), hi = _mm512_unpackhi_epi8(d, zero);
      __m512i sLo, sHi, keepLo, keepHi;
      if (black) {
        sLo = _mm512_and_si512(cLo, alphaLanes);
        sHi = _mm512_and_si512(cHi, alphaLanes);
      } else {
        sLo = MultiplyWide(source, cLo);
        sHi = MultiplyWide(source, cHi);
      }
      if (opaque) {
        keepLo = _mm512_sub_epi16(full, cLo);
        keepHi = _mm512_sub_epi16(full, cHi);
      } else {
        keepLo = _mm512_sub_epi16(full, AlphasWide(sLo));
        keepHi = _mm512_sub_epi16(full, AlphasWide(sHi));
      }
      lo = _mm512_adds_epu8(MultiplyWide(lo, keepLo), sLo);
      hi = _mm512_adds_epu8(MultiplyWide(hi, keepHi), sHi);
      _mm512_mask_storeu_epi32(out + col, lanes, _mm512_packus_epi16(lo, hi));
    }
  }
}
#undef KESTREL_WIDE
#endif

double Number(const Op& op, std::size_t i) {
  if (i >= op.operands.size() || !op.operands[i].IsNumber()) return 0;
  const double v = op.operands[i].number;
  return std::isfinite(v) ? v : 0;
}

double NumberOf(QPDFObjectHandle object, double fallback) {
  return object.isNumber() && std::isfinite(object.getNumericValue()) ? object.getNumericValue() : fallback;
}

Matrix MatrixOf(QPDFObjectHandle array) {
  Matrix m;
  if (!array.isArray() || array.getArrayNItems() != 6) return m;
  for (int i = 0; i < 6; ++i) m.m[i] = NumberOf(array.getArrayItem(i), m.m[i]);
  return m;
}

// Builds a path's construction operators into the context (its current
// matrix in force).
void BuildPath(cairo_t* cr, const std::vector<Op>& ops) {
  double cx = 0, cy = 0;
  bool open = false;
  for (const Op& op : ops) {
    const std::string& o = op.op;
    if (o == "m") {
      cx = Number(op, 0), cy = Number(op, 1);
      cairo::cairo_move_to(cr, cx, cy);
      open = true;
    } else if (o == "l") {
      cx = Number(op, 0), cy = Number(op, 1);
      if (open) cairo::cairo_line_to(cr, cx, cy); else cairo::cairo_move_to(cr, cx, cy);
      open = true;
    } else if (o == "c") {
      if (!open) cairo::cairo_move_to(cr, Number(op, 0), Number(op, 1));
      cairo::cairo_curve_to(cr, Number(op, 0), Number(op, 1), Number(op, 2), Number(op, 3), Number(op, 4), Number(op, 5));
      cx = Number(op, 4), cy = Number(op, 5);
      open = true;
    } else if (o == "v") {
      if (!open) cairo::cairo_move_to(cr, cx, cy);
      cairo::cairo_curve_to(cr, cx, cy, Number(op, 0), Number(op, 1), Number(op, 2), Number(op, 3));
      cx = Number(op, 2), cy = Number(op, 3);
      open = true;
    } else if (o == "y") {
      if (!open) cairo::cairo_move_to(cr, cx, cy);
      cairo::cairo_curve_to(cr, Number(op, 0), Number(op, 1), Number(op, 2), Number(op, 3), Number(op, 2), Number(op, 3));
      cx = Number(op, 2), cy = Number(op, 3);
      open = true;
    } else if (o == "re") {
      const double x = Number(op, 0), y = Number(op, 1), w = Number(op, 2), h = Number(op, 3);
      cairo::cairo_move_to(cr, x, y);
      cairo::cairo_line_to(cr, x + w, y);
      cairo::cairo_line_to(cr, x + w, y + h);
      cairo::cairo_line_to(cr, x, y + h);
      cairo::cairo_close_path(cr);
      cx = x, cy = y;
      open = true;
    } else if (o == "h") {
      if (open) cairo::cairo_close_path(cr);
    }
  }
}

cairo_operator_t BlendOperator(const std::string& name) {
  static const std::unordered_map<std::string, cairo_operator_t> modes = {
      {"/Normal", CAIRO_OPERATOR_OVER},          {"/Compatible", CAIRO_OPERATOR_OVER},
      {"/Multiply", CAIRO_OPERATOR_MULTIPLY},    {"/Screen", CAIRO_OPERATOR_SCREEN},
      {"/Overlay", CAIRO_OPERATOR_OVERLAY},      {"/Darken", CAIRO_OPERATOR_DARKEN},
      {"/Lighten", CAIRO_OPERATOR_LIGHTEN},      {"/ColorDodge", CAIRO_OPERATOR_COLOR_DODGE},
      {"/ColorBurn", CAIRO_OPERATOR_COLOR_BURN}, {"/HardLight", CAIRO_OPERATOR_HARD_LIGHT},
      {"/SoftLight", CAIRO_OPERATOR_SOFT_LIGHT}, {"/Difference", CAIRO_OPERATOR_DIFFERENCE},
      {"/Exclusion", CAIRO_OPERATOR_EXCLUSION},  {"/Hue", CAIRO_OPERATOR_HSL_HUE},
      {"/Saturation", CAIRO_OPERATOR_HSL_SATURATION}, {"/Color", CAIRO_OPERATOR_HSL_COLOR},
      {"/Luminosity", CAIRO_OPERATOR_HSL_LUMINOSITY},
  };
  auto found = modes.find(name);
  return found == modes.end() ? CAIRO_OPERATOR_OVER : found->second;
}

// What the extended states in force say about transparency.
struct Transparency {
  double fillAlpha = 1, strokeAlpha = 1;
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  QPDFObjectHandle softMask;  // the /SMask dictionary, or uninitialized
  Matrix softMaskCtm;
  bool overprintFill = false, overprintStroke = false;
};

Transparency TransparencyOf(const GraphicState& state) {
  Transparency t;
  for (const auto& [key, entry] : state.extended) {
    if (entry.source == nullptr || !Has(entry.source->object) || !entry.source->object.isDictionary()) continue;
    QPDFObjectHandle value = entry.source->object.getKey(key);
    if (key == "/ca") t.fillAlpha = std::clamp(NumberOf(value, 1), 0.0, 1.0);
    else if (key == "/CA") t.strokeAlpha = std::clamp(NumberOf(value, 1), 0.0, 1.0);
    else if (key == "/BM") {
      if (value.isArray() && value.getArrayNItems() > 0) value = value.getArrayItem(0);
      if (value.isName()) t.blend = BlendOperator(value.getName());
    } else if (key == "/SMask") {
      if (value.isDictionary()) {
        t.softMask = value;
        t.softMaskCtm = entry.ctm;
      }
    } else if (key == "/OP") {
      t.overprintStroke = value.isBool() && value.getBoolValue();
      if (state.extended.find("/op") == state.extended.end()) t.overprintFill = t.overprintStroke;
    } else if (key == "/op") {
      t.overprintFill = value.isBool() && value.getBoolValue();
    }
  }
  return t;
}

// A drawn image, ready for cairo: premultiplied ARGB32, or A8 for masks.
struct ImageSurface {
  Surface surface;
  int width = 0, height = 0;
  // The opacity a JPEG 2000 image carries in its codestream (A8), if any.
  std::shared_ptr<ImageSurface> softMask;
};

// A surface for a page's pass. The thread keeps the last few surfaces it
// drew pages on and gives one back when nothing else holds it and its size
// is the one asked for: a new surface of a page's size costs its memory
// cleared and faulted in again, as much as drawing a page of text (at 600
// dpi more than drawing the page). Of surfaces larger than the small ones'
// share, only the last is kept.

Surface PageSurface(int width, int height, bool transparent) {
  constexpr std::size_t kKept = 4;
  constexpr std::uint64_t kKeptBytes = std::uint64_t{48} << 20;
  constexpr std::uint64_t kLargestKept = std::uint64_t{256} << 20;
  thread_local std::vector<Surface> kept;
  thread_local Surface large;
  const auto bytesOf = [](cairo_surface_t* s) {
    return static_cast<std::uint64_t>(cairo::cairo_image_surface_get_stride(s)) * cairo::cairo_image_surface_get_height(s);
  };
  const auto reuse = [&](Surface& spare) -> Surface {
    if (spare == nullptr || cairo::cairo_surface_get_reference_count(spare.get()) != 1 ||
        cairo::cairo_image_surface_get_width(spare.get()) != width || cairo::cairo_image_surface_get_height(spare.get()) != height) {
      return nullptr;
    }
    // Paper is painted white over everything; a transparent page starts clear.
    if (transparent) {
      cairo::cairo_surface_flush(spare.get());
      std::memset(cairo::cairo_image_surface_get_data(spare.get()), 0, bytesOf(spare.get()));
      cairo::cairo_surface_mark_dirty(spare.get());
    }
    return Surface(cairo::cairo_surface_reference(spare.get()));
  };
  if (Surface again = reuse(large)) return again;
  for (Surface& spare : kept) {
    if (Surface again = reuse(spare)) return again;
  }
  Surface surface(cairo::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
  const std::uint64_t bytes = bytesOf(surface.get());
  AdviseLarge(cairo::cairo_image_surface_get_data(surface.get()), static_cast<std::size_t>(bytes));
  if (bytes <= kKeptBytes / kKept) {
    if (kept.size() >= kKept) kept.erase(kept.begin());
    kept.emplace_back(cairo::cairo_surface_reference(surface.get()));
  } else if (bytes <= kLargestKept) {
    large.reset(cairo::cairo_surface_reference(surface.get()));
  }
  return surface;
}

class Renderer {
 public:
  Renderer(const Job& job, cos::CosDocument& doc, PDDoc pdDoc, QPDFObjectHandle page)
      : job_(job), doc_(doc), pdDoc_(pdDoc), page_(page) {
    options_.intent = job.intent;
    options_.blackPointCompensation = job.blackPointCompensation;
    if (job.context != nullptr) {
      context_ = job.context;
    } else if ((job.flags & kDrawNoOptionalContent) == 0) {
      context_ = slots::PDModel::DocGetOCContext(pdDoc);
    }
    last_ = std::chrono::steady_clock::now();
    deadline_ = last_ + std::chrono::milliseconds(limits::BudgetOf(limits::Budget::kRenderMilliseconds));
  }

  bool warned = false;

  // Draws one pass: plate < 0 for sRGB.
  Surface DrawPass(int plate, const std::vector<ElementPtr>& elements) {
    if (job_.target != nullptr) {
      DrawPassOnto(plate, elements, job_.target);
      return Surface(cairo::cairo_surface_reference(job_.target));
    }
    Surface surface = PageSurface(job_.width, job_.height, job_.transparentBackground && plate < 0);
    DrawPassOnto(plate, elements, surface.get());
    return surface;
  }

  // One pass onto a surface of the caller's (a PostScript page, say).
  void DrawPassOnto(int plate, const std::vector<ElementPtr>& elements, cairo_surface_t* surface) {
    plate_ = plate;
    images_.clear();
    imageBytes_ = 0;
    // Paper is white already: a target gets no background of its own.
    if (job_.target == nullptr && !(job_.transparentBackground && plate < 0)) PaintPaper(surface);
    Context cr(cairo::cairo_create(surface));
    cr_ = cr.get();
    if (!job_.update.empty && Usable(job_.device)) {
      SetMatrix(cr_, job_.device);
      cairo::cairo_rectangle(cr_, job_.update.left, job_.update.bottom, job_.update.right - job_.update.left,
                      job_.update.top - job_.update.bottom);
      cairo::cairo_identity_matrix(cr_);
      cairo::cairo_clip(cr_);
    }
    total_ = std::max<std::size_t>(1, elements.size());
    DrawElements(elements, job_.device, nullptr, 0, true);
    if ((job_.flags & kDrawAnnotations) != 0) DrawAnnotations();
    cairo::cairo_surface_flush(surface);
    cr_ = nullptr;
  }

  // Opaque white over whatever an ARGB32 image held is all bytes 0xFF: set
  // so, rows and padding alike, it costs a small share of what the
  // compositor's paint does.
  static void PaintPaper(cairo_surface_t* surface) {
    if (cairo::cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo::cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo::cairo_image_surface_get_data(surface) == nullptr) {
      Context cr(cairo::cairo_create(surface));
      cairo::cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo::cairo_paint(cr.get());
      return;
    }
    cairo::cairo_surface_flush(surface);
    std::memset(cairo::cairo_image_surface_get_data(surface), 0xFF,
                static_cast<std::size_t>(cairo::cairo_image_surface_get_stride(surface)) *
                    static_cast<std::size_t>(cairo::cairo_image_surface_get_height(surface)));
    cairo::cairo_surface_mark_dirty(surface);
  }

  void Progress(float fraction, ASInt32 stage) {
    if (job_.progress != nullptr) job_.progress(fraction, "KestrelRender", stage, job_.progressData);
  }

  // Asks the cancel procedure every few milliseconds; a page whose drawing
  // outlasts the render-time budget stops as a cancelled one does, so a
  // page made to draw for ever (forms drawing each other many times over)
  // ends even for a caller without a cancel procedure.
  void CheckCancel() {
    if (++ticks_ % 32 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(4)) return;
    last_ = now;
    if (now > deadline_) Fail(kErrRenderCancelled);
    if (job_.cancel != nullptr && job_.cancel(job_.cancelData) != 0) Fail(kErrRenderCancelled);
  }

 private:
  // The state an element draws with: what its own content set, the rest
  // from where the content is drawn (a form's invocation).
  StatePtr Effective(const StatePtr& own, const StatePtr& outer) {
    if (outer == nullptr || own == nullptr) return own;
    auto merged = std::make_shared<GraphicState>(*own);
    const std::uint32_t set = own->set;
    if (!(set & kSetFill)) merged->fill = outer->fill;
    if (!(set & kSetStroke)) merged->stroke = outer->stroke;
    if (!(set & kSetLineWidth)) merged->lineWidth = outer->lineWidth;
    if (!(set & kSetLineCap)) merged->lineCap = outer->lineCap;
    if (!(set & kSetLineJoin)) merged->lineJoin = outer->lineJoin;
    if (!(set & kSetMiterLimit)) merged->miterLimit = outer->miterLimit;
    if (!(set & kSetDash)) {
      merged->dash = outer->dash;
      merged->dashPhase = outer->dashPhase;
    }
    if (!(set & kSetTextState)) {
      merged->charSpacing = outer->charSpacing;
      merged->wordSpacing = outer->wordSpacing;
      merged->horizontalScale = outer->horizontalScale;
      merged->leading = outer->leading;
      merged->rise = outer->rise;
      merged->renderMode = outer->renderMode;
      if (!own->fontSet) {
        merged->font = outer->font;
        merged->fontSize = outer->fontSize;
      }
    }
    // Soft masks and blend modes belong to the group the form makes; the
    // alpha constants go on to what it draws.
    for (const auto& [key, entry] : outer->extended) {
      if (key == "/SMask" || key == "/BM") continue;
      merged->extended.try_emplace(key, entry);
    }
    return merged;
  }

  bool Visible(QPDFObjectHandle oc) {
    if (context_ == nullptr || !Has(oc) || !oc.isDictionary()) return true;
    const CosObj handle = doc_.Intern(oc);
    const std::uint64_t key = (static_cast<std::uint64_t>(handle.a) << 32) | handle.b;
    auto found = visible_.find(key);
    if (found != visible_.end()) return found->second;
    bool answer = true;
    try {
      answer = slots::PDModel::OCContextIsVisible(context_, handle) != 0;
    } catch (const std::exception&) {
      warned = true;
    }
    visible_[key] = answer;
    return answer;
  }

  void DrawElements(const std::vector<ElementPtr>& elements, const Matrix& base, const StatePtr& outer, int depth,
                    bool top) {
    if (depth > limits::kMaxContentNesting) {
      warned = true;
      return;
    }
    std::size_t done = 0;
    for (const ElementPtr& element : elements) {
      CheckCancel();
      DrawElement(*element, base, outer, depth);
      if (top && job_.progress != nullptr && (++done % 64 == 0)) {
        Progress(static_cast<float>(done) / static_cast<float>(total_), 1);
      }
    }
  }

  void ApplyClip(const ClipPtr& clip, const Matrix& base, const StatePtr& outer) {
    std::vector<const ClipNode*> chain;
    for (const ClipNode* node = clip.get(); node != nullptr; node = node->parent.get()) chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const ClipNode& node = **it;
      if (node.text != nullptr) {
        auto* text = dynamic_cast<const TextElement*>(node.text.get());
        cairo::cairo_new_path(cr_);
        if (text != nullptr) DrawText(*text, base, outer, true);
        cairo::cairo_identity_matrix(cr_);
        cairo::cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo::cairo_clip(cr_);
        continue;
      }
      if (!SetMatrix(cr_, node.ctm.Then(base))) {
        // A clip through a degenerate matrix leaves nothing to draw.
        cairo::cairo_reset_clip(cr_);
        cairo::cairo_rectangle(cr_, 0, 0, 0, 0);
        cairo::cairo_clip(cr_);
        return;
      }
      cairo::cairo_new_path(cr_);
      BuildPath(cr_, node.path);
      cairo::cairo_set_fill_rule(cr_, node.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo::cairo_identity_matrix(cr_);
      cairo::cairo_clip(cr_);
    }
  }

  // The pixels a clip surely covers whole: the box inside every rectangle
  // of the element's clip. Known only for the page's own content (forms,
  // patterns, glyph procedures and appearances clip further, out of the
  // element's sight) drawn without an update area; an element that does
  // not clip covers the whole surface.
  struct ClipInterior {
    bool known = false;
    double x0 = -1e9, y0 = -1e9, x1 = 1e9, y1 = 1e9;
  };
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
  };

  // The inside of a figure of four corners through a matrix, when it is
  // an upright rectangle there (each corner on its box's corners, each side
  // along one axis): false for any other figure.
  static bool Narrow(ClipInterior& interior, std::vector<std::pair<double, double>> points, const Matrix& m) {
    if (points.size() == 5 && points[4] == points[0]) points.pop_back();
    if (points.size() != 4) return false;
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (auto& [x, y] : points) {
      const double dx = m.m[0] * x + m.m[2] * y + m.m[4], dy = m.m[1] * x + m.m[3] * y + m.m[5];
      x = dx, y = dy;
      bx0 = std::min(bx0, dx), by0 = std::min(by0, dy), bx1 = std::max(bx1, dx), by1 = std::max(by1, dy);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& [x, y] = points[i];
      const auto& [nx, ny] = points[(i + 1) % 4];
      if ((x != bx0 && x != bx1) || (y != by0 && y != by1) || ((x == nx) == (y == ny))) return false;
    }
    interior.x0 = std::max(interior.x0, std::ceil(bx0));
    interior.y0 = std::max(interior.y0, std::ceil(by0));
    interior.x1 = std::min(interior.x1, std::floor(bx1));
    interior.y1 = std::min(interior.y1, std::floor(by1));
    return true;
  }

  ClipInterior InteriorOf(const ClipNode* clip, const Matrix& base) const {
    ClipInterior interior;
    if (foreign_ != 0 || job_.target != nullptr) return interior;
    if (!job_.update.empty) {
      const content::Rect& u = job_.update;
      if (!Narrow(interior, {{u.left, u.bottom}, {u.right, u.bottom}, {u.right, u.top}, {u.left, u.top}}, job_.device)) {
        return interior;
      }
    }
    for (const ClipNode* node = clip; node != nullptr; node = node->parent.get()) {
      if (node->text != nullptr) return interior;
      std::vector<std::pair<double, double>> points;
      for (const Op& op : node->path) {
        if (op.op == "re" && points.empty()) {
          const double x = Number(op, 0), y = Number(op, 1), w = Number(op, 2), h = Number(op, 3);
          points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        } else if ((op.op == "m" && points.empty()) || (op.op == "l" && !points.empty() && points.size() < 5)) {
          points.emplace_back(Number(op, 0), Number(op, 1));
        } else if (op.op != "h") {
          return interior;  // curves, or more than one figure
        }
      }
      if (!Narrow(interior, std::move(points), node->ctm.Then(base))) return interior;
    }
    interior.known = true;
    return interior;
  }

  void DrawElement(const Element& element, const Matrix& base, const StatePtr& outer, int depth) {
    if (element.kind == kElementPlace) return;
    if (element.kind == kElementVerbatim) {
      auto& verbatim = static_cast<const VerbatimElement&>(element);
      const std::string& op = verbatim.op.op;
      if (op != "BX" && op != "EX" && op != "d0" && op != "d1") warned = true;
      return;
    }
    if (element.kind == kElementContainer || element.kind == kElementGroup) {
      auto& mark = static_cast<const MarkElement&>(element);
      if (element.kind == kElementContainer) {
        const Membership membership = MembershipOf(mark);
        if (Has(membership.value) && !Visible(membership.value)) return;
      }
      if (mark.content != nullptr) DrawElements(mark.content->elements, base, outer, depth + 1, false);
      return;
    }
    const StatePtr state = Effective(element.state, outer);
    const Transparency t = Opaqued(TransparencyOf(*state));
    cairo::cairo_save(cr_);
    const ClipInterior outerInterior = interior_;
    struct Restore {
      ClipInterior& held;
      ClipInterior value;
      ~Restore() { held = value; }
    } restoreInterior{interior_, outerInterior};
    interior_ = InteriorOf(element.clip.get(), base);
    if (element.clip != nullptr) ApplyClip(element.clip, base, outer);
    const bool masked = Has(t.softMask);
    if (masked) cairo::cairo_push_group(cr_);
    if (!masked) cairo::cairo_set_operator(cr_, t.blend);
    switch (element.kind) {
      case kElementPath: DrawPath(static_cast<const PathElement&>(element), base, *state, t); break;
      case kElementText: DrawText(static_cast<const TextElement&>(element), base, outer, false); break;
      case kElementImage: DrawImage(static_cast<const XObjectElement&>(element), base, *state, t); break;
      case kElementForm: {
        const Nested nested(foreign_);
        DrawForm(const_cast<XObjectElement&>(static_cast<const XObjectElement&>(element)), base, state, t, depth);
        break;
      }
      case kElementShading: DrawShadingElement(static_cast<const ShadingElement&>(element), base, *state, t); break;
      case kElementPostScript: break;  // PostScript is for printers; viewers draw nothing
      default: warned = true; break;
    }
    if (masked) {
      cairo::cairo_identity_matrix(cr_);
      cairo::cairo_pop_group_to_source(cr_);
      cairo::cairo_set_operator(cr_, t.blend);
      ApplySoftMask(t, base, depth);
    }
    cairo::cairo_restore(cr_);
  }

  // ---- colors ----

  std::shared_ptr<const SpaceConverter> ConverterFor(const Space& space) {
    const void* key = space.resource != nullptr ? static_cast<const void*>(space.resource.get()) : nullptr;
    if (key == nullptr) {
      auto found = devices_.find(space.family);
      if (found != devices_.end()) return found->second;
      auto made = DeviceConverter(space.family, options_);
      devices_[space.family] = made;
      return made;
    }
    auto found = spaces_.find(key);
    if (found != spaces_.end()) return found->second;
    bool unreadable = false;
    auto made = ConverterOf(&doc_, space.resource->object, options_, &unreadable);
    if (unreadable) warned = true;
    spaces_[key] = made;
    return made;
  }

  std::shared_ptr<const SpaceConverter> ConverterForObject(QPDFObjectHandle space) {
    if (space.isName()) return DeviceConverter(space.getName().substr(1), options_);
    const QPDFObjGen id = space.getObjGen();
    if (id.isIndirect()) {
      auto found = objectSpaces_.find(id);
      if (found != objectSpaces_.end()) return found->second;
    }
    bool unreadable = false;
    auto made = ConverterOf(&doc_, space, options_, &unreadable);
    if (unreadable) warned = true;
    if (id.isIndirect()) objectSpaces_[id] = made;
    return made;
  }

  // The additive value drawn for a color: sRGB, or in a plate pass one
  // minus the plate's ink amount. False when it leaves this plate alone.
  bool ValueOf(const SpaceConverter& converter, const double* values, double* out, bool overprint) {
    if (plate_ < 0) {
      converter.ToRgb(values, out);
      return true;
    }
    std::vector<double> amounts(job_.plates.size());
    std::unique_ptr<bool[]> painted(new bool[job_.plates.size()]);
    converter.ToPlates(values, job_.plates, amounts.data(), painted.get());
    if (!painted[plate_] && overprint) return false;
    const double v = 1 - (painted[plate_] ? amounts[plate_] : 0);
    out[0] = out[1] = out[2] = v;
    return true;
  }

  // Sets the source of a color; false when nothing is to be painted.
  bool SetColor(const Color& color, double alpha, bool overprint, const Matrix& base) {
    if (color.space.family == "Pattern") return SetPattern(color, alpha, base);
    auto converter = ConverterFor(color.space);
    std::vector<double> values = color.values;
    if (values.size() != static_cast<std::size_t>(converter->components)) values = converter->initial;
    double rgb[3];
    if (!ValueOf(*converter, values.data(), rgb, overprint)) return false;
    cairo::cairo_set_source_rgba(cr_, rgb[0], rgb[1], rgb[2], alpha);
    return true;
  }

  bool SetPattern(const Color& color, double alpha, const Matrix& base) {
    if (color.pattern == nullptr || !Has(color.pattern->object)) return false;
    QPDFObjectHandle pattern = color.pattern->object;
    QPDFObjectHandle dict = pattern.isStream() ? pattern.getDict() : pattern;
    if (!dict.isDictionary()) return false;
    const Matrix matrix = MatrixOf(dict.getKey("/Matrix")).Then(patternBase_.value_or(base));
    const int type = dict.getKey("/PatternType").isInteger() ? static_cast<int>(dict.getKey("/PatternType").getIntValue()) : 0;
    Pattern made;
    if (type == 2) {
      made = ShadingPattern(dict.getKey("/Shading"), matrix);
    } else if (type == 1 && pattern.isStream()) {
      made = TilingPattern(pattern, matrix, color);
    }
    if (made == nullptr) {
      warned = true;
      return false;
    }
    (void)alpha;  // patterns paint opaque: their own content carries any alpha
    // A pattern is locked to the user space it is set in: device space here.
    cairo::cairo_identity_matrix(cr_);
    cairo::cairo_set_source(cr_, made.get());
    return true;
  }

  // ---- paths ----

  void StrokeSettings(const GraphicState& state) {
    double width = state.lineWidth;
    double dx = 1, dy = 0;
    cairo::cairo_device_to_user_distance(cr_, &dx, &dy);
    const double pixel = std::hypot(dx, dy);
    // With the thin-line setting, a line thinner than a pixel is drawn a
    // pixel wide at full strength (unsmoothed), as a reader that enhances
    // thin lines draws it, rather than as a faint smear over two.
    const bool enhanced = job_.thinLines && width < pixel && job_.target == nullptr;
    if (!(width > 0) || (job_.thinLines && width < pixel)) width = pixel;
    cairo::cairo_set_line_width(cr_, std::isfinite(width) ? width : 1);
    cairo::cairo_set_line_cap(cr_, state.lineCap == 1 ? CAIRO_LINE_CAP_ROUND
                            : state.lineCap == 2 ? CAIRO_LINE_CAP_SQUARE
                                                 : CAIRO_LINE_CAP_BUTT);
    cairo::cairo_set_line_join(cr_, state.lineJoin == 1 ? CAIRO_LINE_JOIN_ROUND
                             : state.lineJoin == 2 ? CAIRO_LINE_JOIN_BEVEL
                                                   : CAIRO_LINE_JOIN_MITER);
    cairo::cairo_set_miter_limit(cr_, std::max(1.0, std::isfinite(state.miterLimit) ? state.miterLimit : 10));
    bool dashed = !state.dash.empty();
    double sum = 0;
    for (double d : state.dash) {
      if (!(d >= 0) || !std::isfinite(d)) dashed = false;
      sum += d;
    }
    if (dashed && sum > 0) {
      cairo::cairo_set_dash(cr_, state.dash.data(), static_cast<int>(state.dash.size()),
                     std::isfinite(state.dashPhase) ? state.dashPhase : 0);
    } else {
      cairo::cairo_set_dash(cr_, nullptr, 0, 0);
    }
    cairo::cairo_set_antialias(cr_, job_.smoothLines && !enhanced ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  }

  // A rule thinner than a pixel (the current path one upright rectangle)
  // fills whole pixels, at least one across, as readers draw it, rather
  // than a faint smear over two: the path is made that of the pixels, in
  // device space. False (the path untouched) for any other path.
  bool SnapRule() {
    cairo_matrix_t saved;
    cairo::cairo_get_matrix(cr_, &saved);
    cairo::cairo_identity_matrix(cr_);
    cairo_path_t* path = cairo::cairo_copy_path(cr_);
    cairo::cairo_set_matrix(cr_, &saved);
    double xs[5], ys[5];
    int points = 0;
    bool rectangle = path->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; rectangle && i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t& d = path->data[i];
      if (d.header.type == CAIRO_PATH_CLOSE_PATH) continue;
      // One figure: a move, then lines (a move after a close starts none).
      const bool move = d.header.type == CAIRO_PATH_MOVE_TO;
      if (move && points > 0) {
        rectangle = i + d.header.length >= path->num_data;
        break;
      }
      if ((!move && d.header.type != CAIRO_PATH_LINE_TO) || points == 5) {
        rectangle = false;
        break;
      }
      xs[points] = path->data[i + 1].point.x;
      ys[points] = path->data[i + 1].point.y;
      ++points;
    }
    cairo::cairo_path_destroy(path);
    if (points == 5 && xs[4] == xs[0] && ys[4] == ys[0]) points = 4;
    if (!rectangle || points != 4) return false;
    // Each side upright: consecutive corners share x or y, alternately.
    const bool acrossFirst = ys[0] == ys[1];
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      const bool across = (k % 2 == 0) == acrossFirst;
      if (across ? ys[k] != ys[n] : xs[k] != xs[n]) return false;
    }
    const double x0 = std::min(xs[0], xs[2]), x1 = std::max(xs[0], xs[2]);
    const double y0 = std::min(ys[0], ys[2]), y1 = std::max(ys[0], ys[2]);
    if (!(x1 - x0 < 1 || y1 - y0 < 1) || !std::isfinite(x0 + x1 + y0 + y1)) return false;
    if (std::max({std::abs(x0), std::abs(x1), std::abs(y0), std::abs(y1)}) > 1e7) return false;
    const double left = std::round(x0), top = std::round(y0);
    const double right = std::max(left + 1, std::round(x1)), bottom = std::max(top + 1, std::round(y1));
    cairo::cairo_new_path(cr_);
    cairo::cairo_identity_matrix(cr_);
    cairo::cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo::cairo_set_matrix(cr_, &saved);
    return true;
  }

  void DrawPath(const PathElement& path, const Matrix& base, const GraphicState& state, const Transparency& t) {
    const std::string& paint = path.paint;
    const bool fill = paint.find_first_of("fFbB") != std::string::npos;
    const bool stroke = paint == "S" || paint == "s" || paint == "B" || paint == "B*" || paint == "b" || paint == "b*";
    if (!fill && !stroke) return;
    const Matrix m = path.ctm.Then(base);
    if (!SetMatrix(cr_, m)) return;
    cairo::cairo_new_path(cr_);
    BuildPath(cr_, ConstructionOps(path));
    cairo::cairo_set_antialias(cr_, job_.smoothLines ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (fill && SetColor(state.fill, t.fillAlpha, t.overprintFill, base)) {
      SetMatrix(cr_, m);
      cairo::cairo_set_fill_rule(cr_, paint.find('*') != std::string::npos ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      if (stroke) {
        cairo::cairo_fill_preserve(cr_);
      } else {
        if (job_.target == nullptr) SnapRule();
        cairo::cairo_fill(cr_);
      }
    }
    if (stroke && SetColor(state.stroke, t.strokeAlpha, t.overprintStroke, base)) {
      SetMatrix(cr_, m);
      StrokeSettings(state);
      cairo::cairo_stroke(cr_);
    }
    cairo::cairo_new_path(cr_);
  }

  // ---- text ----

  // Draws (or, for a clip, only builds the path of) a text's glyphs.
  void DrawText(const TextElement& text, const Matrix& base, const StatePtr& outer, bool pathOnly) {
    Matrix tm = text.previous != nullptr ? StartMatrixOf(text) : Matrix{};
    std::vector<PDEGlyphInfo> glyphs;
    std::vector<Kern> kerns;
    std::vector<std::size_t> starts;  // where each string's glyphs start
    std::vector<cairo_glyph_t> placed;
    // Optional content that opens and closes inside the text: its glyphs
    // are not drawn while it is off, but move the pen.
    std::vector<bool> marks;
    int hidden = 0;
    std::size_t next = 0;
    for (const TextShow& show : text.shows) {
      CheckCancel();
      for (; next < show.op && next < text.ops.size(); ++next) {
        const Op& mark = text.ops[next];
        if (mark.op == "BMC" || mark.op == "BDC") {
          const QPDFObjectHandle properties = PropertiesOfMark(mark);
          const bool hides = Has(properties) && mark.operands[0].object.isNameAndEquals("/OC") && !Visible(properties);
          marks.push_back(hides);
          hidden += hides ? 1 : 0;
        } else if (mark.op == "EMC" && !marks.empty()) {
          hidden -= marks.back() ? 1 : 0;
          marks.pop_back();
        }
      }
      if (show.positioned) tm = show.lineMatrix;
      if (show.op >= text.ops.size()) continue;
      const Op& op = text.ops[show.op];
      const StatePtr state = Effective(show.state, outer);
      std::shared_ptr<const fonts::LoadedFont> font = FontOf(*state);
      const bool vertical = font != nullptr && font->wMode == 1;
      const double scale = state->horizontalScale / 100;
      const double size = state->fontSize;
      const bool type3 = font != nullptr && font->subtype == "Type3";
      if (op.operands.empty() && op.textArray == nullptr) continue;
      glyphs.clear();
      kerns.clear();
      starts.clear();
      if (op.textArray != nullptr) {
        // The same walk over the array's plain values.
        const TextArray& array = *op.textArray;
        for (const TextArray::Item& item : array.items) {
          if (item.string) {
            starts.push_back(glyphs.size());
            if (font != nullptr) font->Decode(array.BytesOf(item), glyphs);
            if (!type3) continue;
            if (hidden == 0) DrawType3(*font, glyphs, tm, show.ctm.Then(base), *state, pathOnly);
            for (const PDEGlyphInfo& glyph : glyphs) tm = Advance(tm, glyph, *state, vertical, scale);
            glyphs.clear();
          } else {
            const double shift = -item.number / 1000.0 * size;
            if (type3) {
              tm = Shifted(tm, shift, vertical, scale);
            } else {
              kerns.push_back({glyphs.size(), shift});
            }
          }
        }
        if (type3) continue;
      } else if (op.op == "TJ") {
        if (!Has(op.operands[0].object) || !op.operands[0].object.isArray()) continue;
        // The strings and shifts of the array as one run of glyphs: a call
        // into cairo per string cost more than its few glyphs.
        // (Items by index: a copy of the array, or its own iterator, cost
        // an allocation or more per array.)
        QPDFObjectHandle& array = op.operands[0].object;
        const int items = array.getArrayNItems();
        for (int n = 0; n < items; ++n) {
          QPDFObjectHandle item = array.getArrayItem(n);
          if (item.isString()) {
            starts.push_back(glyphs.size());
            if (font != nullptr) font->Decode(item.getStringValue(), glyphs);
            if (!type3) continue;
            if (hidden == 0) DrawType3(*font, glyphs, tm, show.ctm.Then(base), *state, pathOnly);
            for (const PDEGlyphInfo& glyph : glyphs) tm = Advance(tm, glyph, *state, vertical, scale);
            glyphs.clear();
          } else if (item.isNumber()) {
            const double shift = -item.getNumericValue() / 1000.0 * size;
            if (type3) {
              tm = Shifted(tm, shift, vertical, scale);
            } else {
              kerns.push_back({glyphs.size(), shift});
            }
          }
        }
        if (type3) continue;
      } else {
        const Operand& last = op.operands.back();
        if (!Has(last.object) || !last.object.isString()) continue;
        starts.push_back(0);
        if (font != nullptr) font->Decode(last.object.getStringValue(), glyphs);
        if (type3) {
          if (hidden == 0) DrawType3(*font, glyphs, tm, show.ctm.Then(base), *state, pathOnly);
          for (const PDEGlyphInfo& glyph : glyphs) tm = Advance(tm, glyph, *state, vertical, scale);
          continue;
        }
      }
      if (hidden == 0) {
        ShowGlyphs(font, glyphs, kerns, starts, tm, show.ctm.Then(base), *state, pathOnly, vertical, scale, size,
                   placed);
      }
      tm = AdvancedOver(tm, glyphs, kerns, *state, vertical, scale);
    }
  }

  // A shift of a TJ array before the glyph at `before` (the glyphs' count
  // for one after the last).
  struct Kern {
    std::size_t before;
    double shift;
  };

  static Matrix Shifted(const Matrix& tm, double shift, bool vertical, double scale) {
    return Compose(vertical ? Matrix{{1, 0, 0, 1, 0, shift}} : Matrix{{1, 0, 0, 1, shift * scale, 0}}, tm);
  }

  // The text matrix after the glyphs and their shifts.
  static Matrix AdvancedOver(Matrix tm, const std::vector<PDEGlyphInfo>& glyphs, const std::vector<Kern>& kerns,
                             const GraphicState& state, bool vertical, double scale) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      for (; k < kerns.size() && kerns[k].before == i; ++k) tm = Shifted(tm, kerns[k].shift, vertical, scale);
      tm = Advance(tm, glyphs[i], state, vertical, scale);
    }
    for (; k < kerns.size(); ++k) tm = Shifted(tm, kerns[k].shift, vertical, scale);
    return tm;
  }

  static Matrix Advance(const Matrix& tm, const PDEGlyphInfo& glyph, const GraphicState& state, bool vertical,
                        double scale) {
    const double spacing = state.charSpacing + (glyph.byteLength == 1 && glyph.code == 32 ? state.wordSpacing : 0);
    const double advance = glyph.width / 1000.0 * state.fontSize + spacing;
    return Compose(vertical ? Matrix{{1, 0, 0, 1, 0, advance}} : Matrix{{1, 0, 0, 1, advance * scale, 0}}, tm);
  }

  std::shared_ptr<const fonts::LoadedFont> FontOf(const GraphicState& state) {
    if (state.font == nullptr || !Has(state.font->object) || !state.font->object.isDictionary()) return nullptr;
    const Resource* key = state.font.get();
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    std::shared_ptr<const fonts::LoadedFont> font;
    try {
      font = fonts::LoadedFontOf(doc_.Intern(state.font->object));
    } catch (...) {
      warned = true;  // a font that cannot be read draws nothing
    }
    fonts_[key] = font;
    return font;
  }

  void ShowGlyphs(const std::shared_ptr<const fonts::LoadedFont>& font, const std::vector<PDEGlyphInfo>& glyphs,
                  const std::vector<Kern>& kerns, const std::vector<std::size_t>& starts, Matrix tm,
                  const Matrix& ctm, const GraphicState& state, bool pathOnly, bool vertical, double scale,
                  double size, std::vector<cairo_glyph_t>& placed) {
    const int mode = state.renderMode;
    if (!pathOnly && (mode == 3 || mode == 7)) return;
    if (font == nullptr || glyphs.empty()) return;
    std::shared_ptr<const DrawFont> face = DrawFontOf(font);
    if (face == nullptr) {
      warned = true;
      return;
    }
    if (!SetMatrix(cr_, ctm)) return;
    // Glyph space to user space at the first glyph; the others differ by
    // where they start only.
    const Matrix scaleRise{{size * scale, 0, 0, size, 0, state.rise}};
    const Matrix first = scaleRise.Then(tm);
    const Matrix font_matrix{{first.m[0], first.m[1], -first.m[2], -first.m[3], 0, 0}};
    if (!Usable(font_matrix) || !Usable(font_matrix.Then(ctm))) return;
    placed.clear();
    // The context's matrix and its inverse, as cairo holds them (the
    // inverse read back through the origin and the unit distances, which
    // give its entries exactly): each glyph's position then goes to pixels
    // and back without two calls into cairo.
    const bool snap = job_.target == nullptr;
    cairo_matrix_t toDevice, toUser;
    if (snap) {
      cairo::cairo_get_matrix(cr_, &toDevice);
      double x0 = 0, y0 = 0, xx = 1, yx = 0, xy = 0, yy = 1;
      cairo::cairo_device_to_user(cr_, &x0, &y0);
      cairo::cairo_device_to_user_distance(cr_, &xx, &yx);
      cairo::cairo_device_to_user_distance(cr_, &xy, &yy);
      cairo::cairo_matrix_init(&toUser, xx, yx, xy, yy, x0, y0);
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const PDEGlyphInfo& glyph = glyphs[i];
      for (; k < kerns.size() && kerns[k].before == i; ++k) tm = Shifted(tm, kerns[k].shift, vertical, scale);
      const Matrix at = Compose(scaleRise, tm);
      unsigned index = glyph.glyph;
      if (face->substituted) index = SubstituteGlyph(*face, *font, glyph);
      double x = at.m[4], y = at.m[5];
      if (vertical) {
        // Vertical glyphs hang from their origin, centred on it.
        x -= 0.5 * at.m[0];
        y -= 0.88 * at.m[3];
      }
      // Glyphs start on a quarter pixel across and a whole pixel down, as
      // readers place them, so that text looks the same; a target of the
      // caller's (a PostScript page) has no pixels and keeps them exact.
      if (snap) {
        TransformPoint(toDevice, x, y);
        x = std::floor(x * 4) / 4;
        y = std::floor(y);
        TransformPoint(toUser, x, y);
      }
      placed.push_back({index, x, y});
      tm = Advance(tm, glyph, state, vertical, scale);
    }
    cairo::cairo_set_font_face(cr_, face->face);
    const cairo_matrix_t fm = CairoOf(font_matrix);
    cairo::cairo_set_font_matrix(cr_, &fm);
    cairo_font_options_t* options = cairo::cairo_font_options_create();
    cairo::cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo::cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo::cairo_font_options_set_antialias(options, job_.smoothText ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo::cairo_set_font_options(cr_, options);
    cairo::cairo_font_options_destroy(options);
    if (pathOnly) {
      cairo::cairo_glyph_path(cr_, placed.data(), static_cast<int>(placed.size()));
      return;
    }
    const Transparency t = Opaqued(TransparencyOf(state));
    const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    // Masks are laid glyph by glyph, the whole run at once; outlines are
    // filled and stroked a string at a time: the strings of an array may
    // overlap, and one fill of them all would blend their edges otherwise.
    int masked = -1;  // not tried yet
    for (std::size_t s = 0; s < starts.size(); ++s) {
      const std::size_t from = starts[s], to = s + 1 < starts.size() ? starts[s + 1] : placed.size();
      if (from >= to) continue;
      const cairo_glyph_t* run = placed.data() + from;
      const int count = static_cast<int>(to - from);
      if (fills && SetColor(state.fill, t.fillAlpha, t.overprintFill, ctm)) {
        SetMatrix(cr_, ctm);
        if (job_.target != nullptr && !strokes) {
          // As text, so that the target keeps the font rather than outlines.
          cairo::cairo_show_glyphs(cr_, run, count);
        } else {
          if (!strokes && masked < 0) {
            masked = FillFromMasks(face, font_matrix.Then(Matrix{{ctm.m[0], ctm.m[1], ctm.m[2], ctm.m[3], 0, 0}}), placed);
          }
          if (strokes || masked == 0) {
            // Outlines filled where they fall.
            SetMatrix(cr_, ctm);
            cairo::cairo_new_path(cr_);
            cairo::cairo_glyph_path(cr_, run, count);
            cairo::cairo_set_antialias(cr_, job_.smoothText ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo::cairo_fill(cr_);
          }
        }
      }
      if (strokes && SetColor(state.stroke, t.strokeAlpha, t.overprintStroke, ctm)) {
        SetMatrix(cr_, ctm);
        cairo::cairo_new_path(cr_);
        cairo::cairo_glyph_path(cr_, run, count);
        StrokeSettings(state);
        cairo::cairo_stroke(cr_);
      }
      cairo::cairo_new_path(cr_);
    }
  }

  // A glyph's coverage at one size and quarter pixel, where its top-left
  // corner lies from the glyph's origin, and the mask's geometry (asked of
  // cairo once, not for every glyph laid).
  struct GlyphMask {
    Surface surface;
    int x0 = 0, y0 = 0;
    int width = 0, height = 0, stride = 0;
    const unsigned char* data = nullptr;
    std::shared_ptr<const DrawFont> keep;
  };

  // Glyphs drawn from masks made once for each glyph, size and quarter
  // pixel across (a bounded cache of the thread); false when the glyphs are
  // too large for masks, or drawn onto a target of the caller's (a
  // PostScript page), where outlines stay sharp at any resolution. The
  // glyphs' user-space positions are those the context's matrix (ctm) maps
  // to their pixels.
  bool FillFromMasks(const std::shared_ptr<const DrawFont>& face, const Matrix& device,
                     const std::vector<cairo_glyph_t>& placed) {
    if (job_.target != nullptr) return false;
    struct Key {
      const DrawFont* font;
      unsigned long glyph;
      int phase;
      bool smooth;
      std::array<long long, 4> m;
      bool operator==(const Key& o) const {
        return font == o.font && glyph == o.glyph && phase == o.phase && smooth == o.smooth && m == o.m;
      }
    };
    struct KeyHash {
      std::size_t operator()(const Key& k) const {
        std::size_t h = std::hash<const void*>()(k.font) ^ (k.glyph * 0x9E3779B97F4A7C15ull) ^ (k.phase << 1) ^ k.smooth;
        for (long long v : k.m) h = h * 31 + std::hash<long long>()(v);
        return h;
      }
    };
    // The masks of the thread, and in front of them a small table with
    // one place for each hash, which most glyphs of a page find theirs in:
    // a look-up in the map cost more than laying the glyph.
    struct Cache {
      std::unordered_map<Key, std::shared_ptr<GlyphMask>, KeyHash> all;
      struct Front {
        Key key{};
        const GlyphMask* mask = nullptr;
      };
      std::array<Front, 2048> front{};
      void Clear() {
        all.clear();
        front.fill({});
      }
    };
    thread_local Cache threadCache;
    Cache& cache = threadCache;  // found once, not for every glyph
    constexpr std::size_t kCachedMasks = 8192;
    const double size = std::hypot(device.m[0], device.m[1]) + std::hypot(device.m[2], device.m[3]);
    if (!(size < 200)) return false;
    Key key{face.get(), 0, 0, job_.smoothText, {}};
    for (int i = 0; i < 4; ++i) key.m[i] = std::llround(device.m[i] * 4096);
    cairo_matrix_t toDevice;
    cairo::cairo_get_matrix(cr_, &toDevice);
    cairo::cairo_save(cr_);
    cairo::cairo_identity_matrix(cr_);
    const DirectMasks direct = DirectMasksOf();
    // A context on a scratch surface with the glyphs' font at their size,
    // for the extents of new masks: made once for the run. (Asked through
    // the context rather than its scaled font, so that cairo's own lock of
    // the font is taken and left inside cairo.)
    Surface probe;
    Context measure;
    // With smoothing, new masks are drawn by FreeType from the outlines of
    // the glyphs' scaled font, made once for the run; a glyph it cannot
    // draw goes through cairo.
    ScaledFont scaled;
    // The front table's place of a glyph: the run's font and size mixed,
    // then the glyph and its quarter pixel.
    std::uint64_t run = reinterpret_cast<std::uintptr_t>(key.font);
    for (long long v : key.m) run = (run ^ static_cast<std::uint64_t>(v)) * 0x9E3779B97F4A7C15ull;
    run ^= run >> 29;
    for (const cairo_glyph_t& glyph : placed) {
      double x = glyph.x, y = glyph.y;
      TransformPoint(toDevice, x, y);
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) continue;
      const double ix = std::floor(x);
      key.glyph = glyph.index;
      key.phase = std::clamp(RoundQuarter((x - ix) * 4), 0, 3);
      Cache::Front& front = cache.front[(run ^ key.glyph * 4 ^ static_cast<unsigned>(key.phase)) % cache.front.size()];
      if (front.mask == nullptr || !(front.key == key)) {
        auto found = cache.all.find(key);
        if (found == cache.all.end()) {
          std::shared_ptr<GlyphMask> made = NewMask(face, device, glyph.index, key.phase, measure, probe, scaled);
          if (cache.all.size() >= kCachedMasks) cache.Clear();
          found = cache.all.emplace(key, std::move(made)).first;
        }
        front = {key, found->second.get()};
      }
      const GlyphMask& mask = *front.mask;
      if (mask.surface == nullptr) continue;  // a glyph that draws nothing
      const int mx = static_cast<int>(ix) + mask.x0, my = static_cast<int>(std::floor(y + 0.5)) + mask.y0;
      if (direct.data != nullptr && (!direct.inside || Inside(direct, mask, mx, my))) {
        Composite(direct, mask, mx, my);
      } else {
        cairo::cairo_mask_surface(cr_, mask.surface.get(), mx, my);
      }
    }
    if (direct.data != nullptr) cairo::cairo_surface_mark_dirty(direct.target);
    cairo::cairo_restore(cr_);
    return true;
  }

  // One glyph's mask at a quarter pixel across (phase), in the device size
  // of its font, from its outline; extents asked through the measuring
  // context, made on first use.
  std::shared_ptr<GlyphMask> NewMask(const std::shared_ptr<const DrawFont>& face, const Matrix& device,
                                     unsigned long index, int phase, Context& measure, Surface& probe,
                                     ScaledFont& scaled) {
        auto mask = std::make_shared<GlyphMask>();
        mask->keep = face;
        const cairo_matrix_t fm = CairoOf(device);
        cairo_font_options_t* options = cairo::cairo_font_options_create();
        cairo::cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo::cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo::cairo_font_options_set_antialias(options, job_.smoothText ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        if (job_.smoothText && scaled == nullptr) {
          cairo_matrix_t identity;
          cairo::cairo_matrix_init_identity(&identity);
          scaled.reset(cairo::cairo_scaled_font_create(face->face, &fm, &identity, options));
        }
        GlyphCoverage coverage;
        if (scaled != nullptr && cairo::cairo_scaled_font_status(scaled.get()) == CAIRO_STATUS_SUCCESS) {
          coverage = CoverageOf(scaled.get(), index, phase);
        }
        if (coverage.made) {
          mask->surface.reset(coverage.surface);
          mask->x0 = coverage.x0;
          mask->y0 = coverage.y0;
        } else {
          if (measure == nullptr) {
            probe.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
            measure.reset(cairo::cairo_create(probe.get()));
            cairo::cairo_set_font_face(measure.get(), face->face);
            cairo::cairo_set_font_matrix(measure.get(), &fm);
            cairo::cairo_set_font_options(measure.get(), options);
          }
          cairo_glyph_t one{index, 0, 0};
          cairo_text_extents_t extents;
          cairo::cairo_glyph_extents(measure.get(), &one, 1, &extents);
          mask->x0 = static_cast<int>(std::floor(extents.x_bearing)) - 1;
          mask->y0 = static_cast<int>(std::floor(extents.y_bearing)) - 1;
          const int w = static_cast<int>(std::ceil(extents.width)) + 3, h = static_cast<int>(std::ceil(extents.height)) + 3;
          if (w > 0 && h > 0 && w < 1024 && h < 1024 && extents.width > 0) {
            mask->surface.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
            Context draw(cairo::cairo_create(mask->surface.get()));
            cairo::cairo_set_font_face(draw.get(), face->face);
            cairo::cairo_set_font_matrix(draw.get(), &fm);
            cairo::cairo_set_font_options(draw.get(), options);
            cairo::cairo_set_antialias(draw.get(), job_.smoothText ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_glyph_t at{index, -mask->x0 + phase / 4.0, static_cast<double>(-mask->y0)};
            cairo::cairo_glyph_path(draw.get(), &at, 1);
            cairo::cairo_fill(draw.get());
            cairo::cairo_surface_flush(mask->surface.get());
          }
        }
        if (mask->surface != nullptr) {
          mask->width = cairo::cairo_image_surface_get_width(mask->surface.get());
          mask->height = cairo::cairo_image_surface_get_height(mask->surface.get());
          mask->stride = cairo::cairo_image_surface_get_stride(mask->surface.get());
          mask->data = cairo::cairo_image_surface_get_data(mask->surface.get());
        }
        cairo::cairo_font_options_destroy(options);
        return mask;
  }

  // Where glyph masks can be laid onto the pixels directly, as cairo would
  // lay them (a solid source, over, onto an ARGB32 image, clipped to whole
  // pixel boxes or not at all): a call into cairo for each glyph costs more
  // than the glyph's pixels.
  struct DirectMasks {
    cairo_surface_t* target = nullptr;
    unsigned char* data = nullptr;
    int stride = 0, dx = 0, dy = 0;
    std::uint32_t source = 0;  // premultiplied ARGB
    std::vector<std::array<int, 4>> boxes;  // x0, y0, x1, y1 in pixels
    // The boxes are the clip's inside only: a glyph not wholly in a box
    // goes through cairo.
    bool inside = false;
  };

  // Called with the identity matrix set.
  DirectMasks DirectMasksOf() {
    DirectMasks direct;
    if (cairo::cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER) return direct;
    cairo_pattern_t* source = cairo::cairo_get_source(cr_);
    double r = 0, g = 0, b = 0, a = 0;
    if (cairo::cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID ||
        cairo::cairo_pattern_get_rgba(source, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) {
      return direct;
    }
    cairo_surface_t* target = cairo::cairo_get_group_target(cr_);
    if (cairo::cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo::cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
      return direct;
    }
    double ox = 0, oy = 0;
    cairo::cairo_surface_get_device_offset(target, &ox, &oy);
    if (ox != std::floor(ox) || oy != std::floor(oy) || std::fabs(ox) > 1e6 || std::fabs(oy) > 1e6) return direct;
    const int width = cairo::cairo_image_surface_get_width(target), height = cairo::cairo_image_surface_get_height(target);
    // The clip as boxes: intersected with the surface's own box, which
    // makes an unclipped state a box too; a clip of another shape is none.
    cairo::cairo_save(cr_);
    cairo::cairo_rectangle(cr_, -ox, -oy, width, height);
    cairo::cairo_clip(cr_);
    cairo_rectangle_list_t* list = cairo::cairo_copy_clip_rectangle_list(cr_);
    cairo::cairo_restore(cr_);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    if (!whole && interior_.known) {
      // A clip of another shape whose inside is known: glyphs wholly in
      // that inside are laid directly, the others through cairo.
      cairo::cairo_rectangle_list_destroy(list);
      const int x0 = static_cast<int>(std::clamp(interior_.x0 + ox, 0.0, static_cast<double>(width)));
      const int y0 = static_cast<int>(std::clamp(interior_.y0 + oy, 0.0, static_cast<double>(height)));
      const int x1 = static_cast<int>(std::clamp(interior_.x1 + ox, 0.0, static_cast<double>(width)));
      const int y1 = static_cast<int>(std::clamp(interior_.y1 + oy, 0.0, static_cast<double>(height)));
      direct.inside = true;
      if (x0 < x1 && y0 < y1) direct.boxes.push_back({x0, y0, x1, y1});
      return Directed(direct, target, ox, oy, r, g, b, a);
    }
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& box = list->rectangles[i];
      const double edges[4] = {box.x, box.y, box.x + box.width, box.y + box.height};
      for (double e : edges) whole = whole && e == std::floor(e) && std::fabs(e) < 1e6;
      if (!whole) break;
      const int x0 = std::max(0, static_cast<int>(edges[0] + ox)), y0 = std::max(0, static_cast<int>(edges[1] + oy));
      const int x1 = std::min(width, static_cast<int>(edges[2] + ox)), y1 = std::min(height, static_cast<int>(edges[3] + oy));
      if (x0 < x1 && y0 < y1) direct.boxes.push_back({x0, y0, x1, y1});
    }
    cairo::cairo_rectangle_list_destroy(list);
    if (!whole) return direct;
    return Directed(direct, target, ox, oy, r, g, b, a);
  }

  static DirectMasks Directed(DirectMasks direct, cairo_surface_t* target, double ox, double oy, double r, double g,
                              double b, double a) {
    // cairo's colour in 16 bits a channel, of which pixman takes the top 8.
    const auto channel = [](double v) {
      return static_cast<std::uint32_t>(static_cast<std::uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8);
    };
    direct.source = channel(a) << 24 | channel(r * a) << 16 | channel(g * a) << 8 | channel(b * a);
    cairo::cairo_surface_flush(target);
    direct.target = target;
    direct.data = cairo::cairo_image_surface_get_data(target);
    direct.stride = cairo::cairo_image_surface_get_stride(target);
    direct.dx = static_cast<int>(ox);
    direct.dy = static_cast<int>(oy);
    if (direct.data == nullptr) direct.target = nullptr;
    return direct;
  }

  static bool Inside(const DirectMasks& direct, const GlyphMask& mask, int x, int y) {
    x += direct.dx;
    y += direct.dy;
    const int w = mask.width, h = mask.height;
    for (const auto& box : direct.boxes) {
      if (x >= box[0] && y >= box[1] && x + w <= box[2] && y + h <= box[3]) return true;
    }
    return false;
  }

  // Each channel of a premultiplied pixel times an 8-bit value, rounded as
  // pixman rounds, two channels at a time.
  static std::uint32_t Scaled(std::uint32_t p, std::uint32_t a) {
    std::uint32_t rb = (p & 0xFF00FF) * a + 0x800080;
    rb = (((rb >> 8) & 0xFF00FF) + rb) >> 8 & 0xFF00FF;
    std::uint32_t ag = ((p >> 8) & 0xFF00FF) * a + 0x800080;
    ag = (((ag >> 8) & 0xFF00FF) + ag) & 0xFF00FF00;
    return rb | ag;
  }
  // Two channels (in bits 0-7 and 16-23) added, saturated at 255.
  static std::uint32_t AddSaturated(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x + y;
    t |= 0x10000100 - ((t >> 8) & 0xFF00FF);
    return t & 0xFF00FF;
  }
  // src over dst, as pixman composes them.
  static std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t d = Scaled(dst, 255 - (src >> 24));
    return AddSaturated(d & 0xFF00FF, src & 0xFF00FF) | AddSaturated((d >> 8) & 0xFF00FF, (src >> 8) & 0xFF00FF) << 8;
  }

  // One glyph mask (A8) at pixel (x, y) of the user space, in the source
  // colour, over the pixels.
  static void Composite(const DirectMasks& direct, const GlyphMask& mask, int x, int y) {
    const int w = mask.width, h = mask.height;
    const int mstride = mask.stride;
    const unsigned char* mdata = mask.data;
    x += direct.dx;
    y += direct.dy;
    const std::uint32_t src = direct.source;
    if (src == 0) return;
    const bool opaque = (src >> 24) == 0xFF;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
    if (wide) {
      for (const auto& box : direct.boxes) {
        const int x0 = std::max(box[0], x), y0 = std::max(box[1], y);
        const int x1 = std::min(box[2], x + w), y1 = std::min(box[3], y + h);
        if (x0 < x1) {
          CompositeWide(direct.data, static_cast<std::size_t>(direct.stride), mdata, static_cast<std::size_t>(mstride), x,
                        y, x0, y0, x1, y1, src);
        }
      }
      return;
    }
#endif
    for (const auto& box : direct.boxes) {
      const int x0 = std::max(box[0], x), y0 = std::max(box[1], y);
      const int x1 = std::min(box[2], x + w), y1 = std::min(box[3], y + h);
      for (int row = y0; row < y1; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(direct.data + static_cast<std::size_t>(row) * direct.stride);
        const unsigned char* m = mdata + static_cast<std::size_t>(row - y) * mstride - x;
        int col = x0;
#if defined(__SSE2__)
        // Four pixels at a time, with pixman's arithmetic: a group the mask
        // leaves out is skipped, an opaque one stored.
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80), spread = _mm_set1_epi16(0x101), full = _mm_set1_epi16(0xFF);
        const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(src)), zero);
        const bool black = src == 0xFF000000u;
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const auto multiply = [&](__m128i a, __m128i b) {
          return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(a, b), half), spread);
        };
        // Each pixel's alpha in all four of its 16-bit lanes.
        const auto alphas = [](__m128i v) {
          return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        };
        for (; col + 4 <= x1; col += 4) {
          std::uint32_t coverage;
          std::memcpy(&coverage, m + col, 4);
          if (coverage == 0) continue;
          if (coverage == 0xFFFFFFFFu && opaque) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + col), _mm_set1_epi32(static_cast<int>(src)));
            continue;
          }
          // Coverage of pixels 0,1 and 2,3, each in its pixel's four lanes.
          const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(coverage)), zero);
          const __m128i pairs = _mm_unpacklo_epi16(c, c);
          const __m128i c01 = _mm_unpacklo_epi32(pairs, pairs), c23 = _mm_unpackhi_epi32(pairs, pairs);
          const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + col));
          __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
          // An opaque source times the coverage has the coverage for alpha
          // (255 times c is c, exactly, in this arithmetic); black has
          // nothing else.
          __m128i sLo, sHi, keepLo, keepHi;
          if (black) {
            sLo = _mm_and_si128(c01, alphaLanes);
            sHi = _mm_and_si128(c23, alphaLanes);
          } else {
            sLo = multiply(source, c01);
            sHi = multiply(source, c23);
          }
          if (opaque) {
            keepLo = _mm_sub_epi16(full, c01);
            keepHi = _mm_sub_epi16(full, c23);
          } else {
            keepLo = _mm_sub_epi16(full, alphas(sLo));
            keepHi = _mm_sub_epi16(full, alphas(sHi));
          }
          // (Saturated bytes of 16-bit lanes below 256: the sum saturates.)
          lo = _mm_adds_epu8(multiply(lo, keepLo), sLo);
          hi = _mm_adds_epu8(multiply(hi, keepHi), sHi);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + col), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; col < x1; ++col) {
          const std::uint32_t coverage = m[col];
          if (coverage == 0) continue;
          if (coverage == 0xFF) {
            out[col] = opaque ? src : Over(src, out[col]);
          } else {
            out[col] = Over(Scaled(src, coverage), out[col]);
          }
        }
      }
    }
  }

  // Type 3 glyphs are content: each glyph procedure drawn through the
  // font matrix, in the fill color of the text.
  void DrawType3(const fonts::LoadedFont& font, const std::vector<PDEGlyphInfo>& glyphs, Matrix tm, const Matrix& ctm,
                 const GraphicState& state, bool pathOnly) {
    if (pathOnly || state.font == nullptr || type3Depth_ > 4) return;
    QPDFObjectHandle dict = state.font->object;
    QPDFObjectHandle procs = dict.getKey("/CharProcs");
    if (!procs.isDictionary()) return;
    const Matrix fontMatrix = dict.getKey("/FontMatrix").isArray() ? MatrixOf(dict.getKey("/FontMatrix"))
                                                                    : Matrix{{0.001, 0, 0, 0.001, 0, 0}};
    QPDFObjectHandle resources = dict.getKey("/Resources");
    if (!resources.isDictionary()) resources = page_.getKey("/Resources");
    ++type3Depth_;
    const double scale = state.horizontalScale / 100;
    for (const PDEGlyphInfo& glyph : glyphs) {
      if (glyph.code < 256 && !font.charNames[glyph.code].empty()) {
        QPDFObjectHandle proc = procs.getKey("/" + font.charNames[glyph.code]);
        if (proc.isStream()) {
          const Matrix at = fontMatrix.Then(Matrix{{state.fontSize * scale, 0, 0, state.fontSize, 0, state.rise}}).Then(tm).Then(ctm);
          auto glyphState = std::make_shared<GraphicState>(state);
          glyphState->set = 0;
          DrawStreamContent(proc, resources, at, glyphState, 1);
        }
      }
      tm = Advance(tm, glyph, state, false, scale);
    }
    --type3Depth_;
  }

  // ---- images ----

  static void Put(unsigned char* px, double r, double g, double b, double a) {
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const std::uint32_t alpha = byte(a);
    const std::uint32_t value = (alpha << 24) | ((byte(r) * alpha / 255) << 16) | ((byte(g) * alpha / 255) << 8) |
                                (byte(b) * alpha / 255);
    *reinterpret_cast<std::uint32_t*>(px) = value;
  }

  static unsigned Sample(const std::string& data, std::uint64_t rowStart, std::uint64_t index, long long bits) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    switch (bits) {
      case 8: return bytes[rowStart + index];
      case 16: return (bytes[rowStart + 2 * index] << 8) | bytes[rowStart + 2 * index + 1];
      default: {
        const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
        const unsigned byte = bytes[rowStart + bit / 8];
        return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      }
    }
  }

  // The image's pixels as cairo reads them, or a mask (A8) of where an
  // image mask paints.
  ImageSurface MakeImage(const XObjectElement& image, const images::Description& d, const std::string& samples,
                         QPDFObjectHandle dict) {
    ImageSurface out;
    out.width = static_cast<int>(d.width);
    out.height = static_cast<int>(d.height);
    const std::uint64_t rowBytes = d.RowBytes();
    const double maxValue = static_cast<double>((1ull << d.bits) - 1);
    if (d.mask) {
      out.surface.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, out.width, out.height));
      if (cairo::cairo_surface_status(out.surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
      const bool inverted = d.decode.size() >= 2 && d.decode[0] == 1;
      unsigned char* base = cairo::cairo_image_surface_get_data(out.surface.get());
      const int stride = cairo::cairo_image_surface_get_stride(out.surface.get());
      for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
          const unsigned s = Sample(samples, y * rowBytes, x, 1);
          base[y * stride + x] = ((s == 0) != inverted) ? 255 : 0;
        }
      }
      cairo::cairo_surface_mark_dirty(out.surface.get());
      return out;
    }
    auto converter = ConverterForObject(d.space);
    const int n = d.components;
    std::vector<double> decode = d.decode;
    if (decode.size() != static_cast<std::size_t>(2 * n)) converter->DefaultDecode(decode, static_cast<int>(d.bits));
    // A color-key mask: samples within all ranges are left out.
    std::vector<long long> key;
    QPDFObjectHandle maskEntry = image.xobject != nullptr ? dict.getKey("/Mask") : QPDFObjectHandle::newNull();
    if (maskEntry.isArray() && maskEntry.getArrayNItems() == 2 * n) {
      for (int i = 0; i < 2 * n; ++i) key.push_back(static_cast<long long>(NumberOf(maskEntry.getArrayItem(i), 0)));
    }
    out.surface.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height));
    if (cairo::cairo_surface_status(out.surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
    unsigned char* base = cairo::cairo_image_surface_get_data(out.surface.get());
    const int stride = cairo::cairo_image_surface_get_stride(out.surface.get());
    // One-component images of at most 8 bits go through a table of their
    // values; others are converted pixel by pixel, repeated pixels once.
    std::vector<std::uint32_t> table;
    if (n == 1 && d.bits <= 8) {
      table.resize(static_cast<std::size_t>(maxValue) + 1);
      for (std::size_t s = 0; s < table.size(); ++s) {
        const double v = decode[0] + s * (decode[1] - decode[0]) / maxValue;
        double rgb[3];
        if (!ValueOf(*converter, &v, rgb, false)) rgb[0] = rgb[1] = rgb[2] = 1;
        Put(reinterpret_cast<unsigned char*>(&table[s]), rgb[0], rgb[1], rgb[2], 1);
      }
    }
    QPDFObjectHandle space = d.space;
    const bool fastRgb = plate_ < 0 && n == 3 && d.bits == 8 && decode == std::vector<double>{0, 1, 0, 1, 0, 1} &&
                         space.isName() && (space.getName() == "/DeviceRGB" || space.getName() == "/RGB");
    // Such samples are the pixels themselves: a row at a time, not a sample.
    if (fastRgb && key.empty()) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
      for (int y = 0; y < out.height; ++y) {
        if (y % 64 == 0) CheckCancel();
        const unsigned char* in = bytes + static_cast<std::uint64_t>(y) * rowBytes;
        auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < out.width; ++x, in += 3) {
          row[x] = 0xFF000000u | (static_cast<std::uint32_t>(in[0]) << 16) | (in[1] << 8) | in[2];
        }
      }
      cairo::cairo_surface_mark_dirty(out.surface.get());
      return out;
    }
    // 8-bit samples LittleCMS converts a row at a time.
    bool defaultDecode = true;
    for (int i = 0; i < n; ++i) defaultDecode = defaultDecode && decode[2 * i] == 0 && decode[2 * i + 1] == 1;
    if (plate_ < 0 && d.bits == 8 && defaultDecode && key.empty() && table.empty() && !fastRgb) {
      std::vector<unsigned char> rgb(static_cast<std::size_t>(out.width) * 3);
      const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
      if (converter->RowToRgb(bytes, rgb.data(), 1)) {
        for (int y = 0; y < out.height; ++y) {
          if (y % 64 == 0) CheckCancel();
          converter->RowToRgb(bytes + static_cast<std::uint64_t>(y) * rowBytes, rgb.data(), out.width);
          auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
          for (int x = 0; x < out.width; ++x) {
            row[x] = 0xFF000000u | (static_cast<std::uint32_t>(rgb[3 * x]) << 16) | (rgb[3 * x + 1] << 8) | rgb[3 * x + 2];
          }
        }
        cairo::cairo_surface_mark_dirty(out.surface.get());
        return out;
      }
    }
    std::vector<double> values(n);
    std::vector<unsigned> raw(n), previous(n, ~0u);
    std::uint32_t previousPixel = 0;
    for (int y = 0; y < out.height; ++y) {
      if (y % 64 == 0) CheckCancel();
      auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
      const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * rowBytes;
      for (int x = 0; x < out.width; ++x) {
        for (int i = 0; i < n; ++i) raw[i] = Sample(samples, rowStart, static_cast<std::uint64_t>(x) * n + i, d.bits);
        bool keyed = !key.empty();
        for (int i = 0; keyed && i < n; ++i) keyed = raw[i] >= key[2 * i] && raw[i] <= key[2 * i + 1];
        if (keyed) {
          row[x] = 0;
          continue;
        }
        if (!table.empty()) {
          row[x] = table[raw[0]];
          continue;
        }
        if (fastRgb) {
          row[x] = 0xFF000000u | (raw[0] << 16) | (raw[1] << 8) | raw[2];
          continue;
        }
        if (raw == previous) {
          row[x] = previousPixel;
          continue;
        }
        for (int i = 0; i < n; ++i) values[i] = decode[2 * i] + raw[i] * (decode[2 * i + 1] - decode[2 * i]) / maxValue;
        double rgb[3];
        if (!ValueOf(*converter, values.data(), rgb, false)) rgb[0] = rgb[1] = rgb[2] = 1;
        Put(reinterpret_cast<unsigned char*>(&row[x]), rgb[0], rgb[1], rgb[2], 1);
        previous = raw;
        previousPixel = row[x];
      }
    }
    cairo::cairo_surface_mark_dirty(out.surface.get());
    return out;
  }

  static bool LastFilterIsJpx(QPDFObjectHandle filter) {
    if (filter.isArray() && filter.getArrayNItems() > 0) filter = filter.getArrayItem(filter.getArrayNItems() - 1);
    return filter.isName() && filter.getName() == "/JPXDecode";
  }

  // The opacity decoded with an image's samples as alpha (A8).
  static ImageSurface AlphaOf(const images::DrawnSamples& drawn) {
    ImageSurface out;
    out.width = static_cast<int>(drawn.description.width);
    out.height = static_cast<int>(drawn.description.height);
    out.surface.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, out.width, out.height));
    if (cairo::cairo_surface_status(out.surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
    unsigned char* base = cairo::cairo_image_surface_get_data(out.surface.get());
    const int stride = cairo::cairo_image_surface_get_stride(out.surface.get());
    const auto* alpha = reinterpret_cast<const unsigned char*>(drawn.alpha.data());
    for (int y = 0; y < out.height; ++y) {
      std::memcpy(base + static_cast<std::size_t>(y) * stride, alpha + static_cast<std::size_t>(y) * out.width,
                  static_cast<std::size_t>(out.width));
    }
    cairo::cairo_surface_mark_dirty(out.surface.get());
    return out;
  }

  // A soft mask or stencil mask image as alpha (A8).
  ImageSurface MakeAlpha(QPDFObjectHandle stream, bool stencil) {
    ImageSurface out;
    XObjectElement holder(kElementImage);
    auto resource = std::make_shared<Resource>();
    resource->category = "/XObject";
    resource->object = stream;
    resource->cosId = doc_.Id();
    holder.xobject = resource;
    holder.cosId = doc_.Id();
    const images::Description d = images::Describe(holder);
    const std::string samples = images::DecodeSamples(holder, d);
    out.width = static_cast<int>(d.width);
    out.height = static_cast<int>(d.height);
    out.surface.reset(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, out.width, out.height));
    if (cairo::cairo_surface_status(out.surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
    unsigned char* base = cairo::cairo_image_surface_get_data(out.surface.get());
    const int stride = cairo::cairo_image_surface_get_stride(out.surface.get());
    const double maxValue = static_cast<double>((1ull << d.bits) - 1);
    const bool inverted = d.decode.size() >= 2 && d.decode[0] > d.decode[1];
    const auto level = [&](unsigned sample) {
      const double v = sample / maxValue;
      double a = inverted ? 1 - v : v;
      if (stencil) a = 1 - a;  // an explicit mask's 1 masks out
      return static_cast<unsigned char>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    };
    // Samples of at most 8 bits through a table of their levels.
    std::vector<unsigned char> levels;
    if (d.bits <= 8) {
      for (unsigned v = 0; v <= static_cast<unsigned>(maxValue); ++v) levels.push_back(level(v));
    }
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const unsigned v = Sample(samples, y * d.RowBytes(), static_cast<std::uint64_t>(x) * d.components, d.bits);
        base[y * stride + x] = levels.empty() ? level(v) : levels[v];
      }
    }
    cairo::cairo_surface_mark_dirty(out.surface.get());
    return out;
  }

  static Pattern ImagePattern(const ImageSurface& image, bool smooth, const Matrix& imageToDevice) {
    Pattern pattern(cairo::cairo_pattern_create_for_surface(image.surface.get()));
    // Pixels to the unit square (top row at y = 1).
    cairo_matrix_t m;
    cairo::cairo_matrix_init(&m, image.width, 0, 0, -image.height, 0, image.height);
    cairo::cairo_pattern_set_matrix(pattern.get(), &m);
    cairo::cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // Enlarged images keep their pixels sharp, as readers draw them.
    const double sx = std::hypot(imageToDevice.m[0], imageToDevice.m[1]) / std::max(1, image.width);
    const double sy = std::hypot(imageToDevice.m[2], imageToDevice.m[3]) / std::max(1, image.height);
    cairo::cairo_pattern_set_filter(pattern.get(), !smooth || (sx > 1.5 && sy > 1.5) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    return pattern;
  }

  // An upright image covers whole pixels, as readers draw it: its edges
  // go to the nearest pixel boundaries (at least one pixel each way).
  static Matrix Snapped(Matrix m) {
    if (m.m[1] != 0 || m.m[2] != 0) return m;
    double x0 = m.m[4], x1 = m.m[4] + m.m[0], y0 = m.m[5], y1 = m.m[5] + m.m[3];
    const double left = std::round(std::min(x0, x1)), top = std::round(std::min(y0, y1));
    const double right = std::max(left + 1, std::round(std::max(x0, x1)));
    const double bottom = std::max(top + 1, std::round(std::max(y0, y1)));
    m.m[0] = m.m[0] < 0 ? left - right : right - left;
    m.m[4] = m.m[0] < 0 ? right : left;
    m.m[3] = m.m[3] < 0 ? top - bottom : bottom - top;
    m.m[5] = m.m[3] < 0 ? bottom : top;
    return m;
  }

  // An image XObject is known by its object (the resource that names it
  // may be a glyph procedure's too).
  static std::string ObjectKey(const Resource* resource) {
    if (Has(resource->object) && resource->object.isIndirect()) return "object " + resource->object.getObjGen().unparse(' ');
    return "resource " + std::string(reinterpret_cast<const char*>(&resource), sizeof resource);
  }

  // What decides an inline image's samples: its entries, the resources
  // they name and its data.
  static std::string InlineImageKey(const XObjectElement& image) {
    std::string key = "inline ";
    for (const Operand& entry : image.inlineEntries) {
      key += Has(entry.object) ? entry.object.unparse() : std::to_string(entry.number);
      key += ' ';
    }
    for (const auto& [index, resource] : image.inlineResources) {
      key += std::to_string(index) + ' ';
      if (resource == nullptr || !Has(resource->object)) continue;
      const QPDFObjGen og = resource->object.getObjGen();
      key += og.isIndirect() ? og.unparse(' ') : resource->object.unparse();
      key += ' ';
    }
    key += std::to_string(image.inlineData.size()) + ' ';
    return key + image.inlineData;
  }

  void DrawImage(const XObjectElement& image, const Matrix& base, const GraphicState& state, const Transparency& t) {
    Matrix m = image.ctm.Then(base);
    if (!Usable(m)) return;
    QPDFObjectHandle dict;
    if (image.xobject != nullptr && Has(image.xobject->object) && image.xobject->object.isStream()) {
      dict = image.xobject->object.getDict();
      if (!Visible(dict.getKey("/OC"))) return;
    }
    // Images are known by what they are, not by their elements: those may
    // be a glyph procedure's, gone once the glyph is drawn, and the next
    // glyph's may take their place in memory.
    std::string key = image.xobject != nullptr ? ObjectKey(image.xobject.get()) : InlineImageKey(image);
    // A JPEG 2000 image drawn small is decoded at the smallest resolution
    // that still gives the pixels it covers (on a raster of our own; a
    // caller's vector target gets every pixel).
    long minWidth = 0, minHeight = 0;
    if (job_.target == nullptr && Has(dict) && LastFilterIsJpx(dict.getKey("/Filter"))) {
      minWidth = std::max(1L, static_cast<long>(std::ceil(std::min(1e9, std::hypot(m.m[0], m.m[1])))));
      minHeight = std::max(1L, static_cast<long>(std::ceil(std::min(1e9, std::hypot(m.m[2], m.m[3])))));
      key += " at least " + std::to_string(minWidth) + "x" + std::to_string(minHeight);
    }
    auto found = images_.find(key);
    if (found == images_.end()) {
      std::shared_ptr<ImageSurface> made;
      try {
        const images::Description described = images::Describe(image);
        const images::DrawnSamples drawn = images::DecodeForDrawing(image, described, minWidth, minHeight);
        made = std::make_shared<ImageSurface>(
            MakeImage(image, drawn.description, drawn.samples, Has(dict) ? dict : QPDFObjectHandle::newDictionary()));
        if (!drawn.alpha.empty()) made->softMask = std::make_shared<ImageSurface>(AlphaOf(drawn));
      } catch (const cos::CosError& e) {
        if (e.code == kErrRenderCancelled || e.code == kErrNoMemory) throw;
        warned = true;
      }
      // The images of a drawing are kept while they fit a budget.
      if (made != nullptr) imageBytes_ += static_cast<std::uint64_t>(made->width) * made->height * 5;
      if (imageBytes_ > kImageBudget) {
        images_.clear();
        imageBytes_ = made != nullptr ? static_cast<std::uint64_t>(made->width) * made->height * 5 : 0;
      }
      found = images_.emplace(key, made).first;
    }
    if (found->second == nullptr) return;
    const ImageSurface& surface = *found->second;
    if (job_.target == nullptr) m = Snapped(m);
    SetMatrix(cr_, m);
    Pattern pattern = ImagePattern(surface, job_.smoothImages, m);
    const bool stencil = cairo::cairo_image_surface_get_format(surface.surface.get()) == CAIRO_FORMAT_A8;
    if (stencil) {
      if (!SetColor(state.fill, t.fillAlpha, t.overprintFill, base)) return;
      SetMatrix(cr_, m);
      cairo::cairo_rectangle(cr_, 0, 0, 1, 1);
      cairo::cairo_clip(cr_);
      cairo::cairo_mask(cr_, pattern.get());
      return;
    }
    // A soft mask, or an explicit mask stream, gives the alpha.
    std::shared_ptr<ImageSurface> alpha;
    if (Has(dict)) {
      QPDFObjectHandle smask = dict.getKey("/SMask");
      QPDFObjectHandle mask = dict.getKey("/Mask");
      try {
        if (smask.isStream()) alpha = std::make_shared<ImageSurface>(MakeAlpha(smask, false));
        else if (mask.isStream()) alpha = std::make_shared<ImageSurface>(MakeAlpha(mask, true));
        else alpha = surface.softMask;
      } catch (const cos::CosError& e) {
        if (e.code == kErrRenderCancelled || e.code == kErrNoMemory) throw;
        warned = true;
      }
    }
    cairo::cairo_set_source(cr_, pattern.get());
    cairo::cairo_rectangle(cr_, 0, 0, 1, 1);
    cairo::cairo_clip(cr_);
    if (alpha != nullptr) {
      Pattern alphaPattern = ImagePattern(*alpha, job_.smoothImages, m);
      if (t.fillAlpha < 1) {
        cairo::cairo_push_group(cr_);
        cairo::cairo_set_source(cr_, pattern.get());
        cairo::cairo_mask(cr_, alphaPattern.get());
        cairo::cairo_pop_group_to_source(cr_);
        cairo::cairo_paint_with_alpha(cr_, t.fillAlpha);
      } else {
        cairo::cairo_mask(cr_, alphaPattern.get());
      }
    } else {
      cairo::cairo_paint_with_alpha(cr_, t.fillAlpha);
    }
  }

  // ---- forms ----

  void DrawForm(XObjectElement& form, const Matrix& base, const StatePtr& state, const Transparency& t, int depth) {
    if (form.xobject == nullptr || !Has(form.xobject->object) || !form.xobject->object.isStream()) return;
    QPDFObjectHandle dict = form.xobject->object.getDict();
    if (!Visible(dict.getKey("/OC"))) return;
    const QPDFObjGen id = form.xobject->object.getObjGen();
    if (forms_.size() >= nestingLimit_) {
      warned = true;  // nested beyond the budget
      return;
    }
    if (id.isIndirect() && !forms_.insert(id).second) {
      warned = true;  // a form that draws itself
      return;
    }
    const Matrix placed = MatrixOf(dict.getKey("/Matrix")).Then(form.ctm).Then(base);
    Content* content = nullptr;
    try {
      content = &FormContent(form);
    } catch (const cos::CosError& e) {
      if (e.code == kErrRenderCancelled || e.code == kErrNoMemory) throw;
      warned = true;
    }
    if (content != nullptr && Usable(placed)) {
      QPDFObjectHandle bbox = dict.getKey("/BBox");
      if (bbox.isArray() && bbox.getArrayNItems() == 4 && SetMatrix(cr_, placed)) {
        const double x0 = NumberOf(bbox.getArrayItem(0), 0), y0 = NumberOf(bbox.getArrayItem(1), 0);
        const double x1 = NumberOf(bbox.getArrayItem(2), 0), y1 = NumberOf(bbox.getArrayItem(3), 0);
        cairo::cairo_new_path(cr_);
        cairo::cairo_rectangle(cr_, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
        cairo::cairo_identity_matrix(cr_);
        cairo::cairo_clip(cr_);
      }
      QPDFObjectHandle group = dict.getKey("/Group");
      const bool transparencyGroup = group.isDictionary() && group.getKey("/S").isName() &&
                                     group.getKey("/S").getName() == "/Transparency";
      const std::optional<Matrix> savedPatternBase = patternBase_;
      patternBase_ = placed;
      if (transparencyGroup) {
        // The group is drawn on its own and composited once, with the
        // alpha and blend mode it is painted with.
        auto inner = std::make_shared<GraphicState>(*state);
        inner->extended.erase("/ca");
        inner->extended.erase("/CA");
        cairo::cairo_push_group(cr_);
        if (group.getKey("/K").isBool() && group.getKey("/K").getBoolValue()) {
          DrawKnockout(content->elements, placed, inner, depth + 1);
        } else {
          DrawElements(content->elements, placed, inner, depth + 1, false);
        }
        cairo::cairo_identity_matrix(cr_);
        cairo::cairo_pop_group_to_source(cr_);
        cairo::cairo_paint_with_alpha(cr_, t.fillAlpha);
      } else {
        DrawElements(content->elements, placed, state, depth + 1, false);
      }
      patternBase_ = savedPatternBase;
    }
    if (id.isIndirect()) forms_.erase(id);
  }

  // While a knockout group measures an element's shape, everything draws
  // opaque and unmasked.
  Transparency Opaqued(Transparency t) const {
    if (!shapeOnly_) return t;
    t.fillAlpha = t.strokeAlpha = 1;
    t.softMask = QPDFObjectHandle();
    t.blend = CAIRO_OPERATOR_OVER;
    return t;
  }

  // A knockout group: each element replaces what the group's earlier
  // elements left where it paints (its shape), composited on the group's
  // own empty backdrop.
  void DrawKnockout(const std::vector<ElementPtr>& elements, const Matrix& base, const StatePtr& outer, int depth) {
    for (const ElementPtr& element : elements) {
      CheckCancel();
      cairo::cairo_push_group(cr_);
      DrawElement(*element, base, outer, depth);
      cairo::cairo_identity_matrix(cr_);
      Pattern painted(cairo::cairo_pop_group(cr_));
      const bool saved = shapeOnly_;
      shapeOnly_ = true;
      cairo::cairo_push_group(cr_);
      DrawElement(*element, base, outer, depth);
      cairo::cairo_identity_matrix(cr_);
      Pattern shape(cairo::cairo_pop_group(cr_));
      shapeOnly_ = saved;
      cairo::cairo_save(cr_);
      cairo::cairo_identity_matrix(cr_);
      cairo::cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_OUT);
      cairo::cairo_set_source_rgba(cr_, 0, 0, 0, 1);
      cairo::cairo_mask(cr_, shape.get());
      cairo::cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
      cairo::cairo_set_source(cr_, painted.get());
      cairo::cairo_paint(cr_);
      cairo::cairo_restore(cr_);
    }
  }

  // The content of a stream (a glyph procedure, an appearance, a soft
  // mask's group) drawn with a matrix.
  void DrawStreamContent(QPDFObjectHandle stream, QPDFObjectHandle resources, const Matrix& matrix,
                         const StatePtr& outer, int depth) {
    const QPDFObjGen id = stream.getObjGen();
    if (forms_.size() >= nestingLimit_) {
      warned = true;  // nested beyond the budget
      return;
    }
    if (id.isIndirect() && !forms_.insert(id).second) return;
    const Nested nested(foreign_);
    std::string data;
    if (cos::ReadDecoded(stream, data)) {
      ParseResult parsed = ParseContent(data, resources, doc_.Id(), id, true);
      const std::optional<Matrix> saved = patternBase_;
      patternBase_ = matrix;
      DrawElements(parsed.elements, matrix, outer, depth + 1, false);
      patternBase_ = saved;
    } else {
      warned = true;
    }
    if (id.isIndirect()) forms_.erase(id);
  }

  // ---- soft masks ----

  void ApplySoftMask(const Transparency& t, const Matrix& base, int depth) {
    QPDFObjectHandle mask = t.softMask;
    QPDFObjectHandle g = mask.getKey("/G");
    const bool luminosity = !(mask.getKey("/S").isName() && mask.getKey("/S").getName() == "/Alpha");
    if (!g.isStream()) {
      cairo::cairo_paint(cr_);
      return;
    }
    Pattern source(cairo::cairo_get_source(cr_));
    cairo::cairo_pattern_reference(source.get());
    double backdrop[3] = {0, 0, 0};
    if (luminosity) {
      QPDFObjectHandle bc = mask.getKey("/BC");
      QPDFObjectHandle group = g.getDict().getKey("/Group");
      if (bc.isArray() && group.isDictionary() && Has(group.getKey("/CS"))) {
        auto converter = ConverterForObject(group.getKey("/CS"));
        std::vector<double> values;
        for (QPDFObjectHandle& item : bc.aitems()) values.push_back(NumberOf(item, 0));
        if (values.size() == static_cast<std::size_t>(converter->components)) converter->ToRgb(values.data(), backdrop);
      }
    }
    QPDFObjectHandle dict = g.getDict();
    const Matrix placed = MatrixOf(dict.getKey("/Matrix")).Then(t.softMaskCtm).Then(base);
    // Where the mask is nothing outside its group's box (an alpha mask, or
    // a luminosity mask on a black backdrop), the group, its mask and the
    // painting are bounded by the box rounded out to whole pixels: a mask
    // group the size of the page costs its memory faulted in and painted
    // for each mask, when most are a small picture's.
    const bool nothingOutside = !luminosity || (backdrop[0] == 0 && backdrop[1] == 0 && backdrop[2] == 0);
    bool bounded = false;
    QPDFObjectHandle bbox = dict.getKey("/BBox");
    if (nothingOutside && bbox.isArray() && bbox.getArrayNItems() == 4 && Usable(placed)) {
      const Rect box = Transform(placed, NumberOf(bbox.getArrayItem(0), 0), NumberOf(bbox.getArrayItem(1), 0),
                                 NumberOf(bbox.getArrayItem(2), 0), NumberOf(bbox.getArrayItem(3), 0));
      if (!box.empty && std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.bottom) &&
          std::isfinite(box.top)) {
        const double x0 = std::floor(std::clamp(box.left, -1e6, 1e6)), x1 = std::ceil(std::clamp(box.right, -1e6, 1e6));
        const double y0 = std::floor(std::clamp(box.bottom, -1e6, 1e6)), y1 = std::ceil(std::clamp(box.top, -1e6, 1e6));
        cairo::cairo_save(cr_);
        cairo::cairo_identity_matrix(cr_);
        cairo::cairo_new_path(cr_);
        cairo::cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
        cairo::cairo_clip(cr_);
        bounded = true;
      }
    }
    struct Unbound {
      cairo_t* cr;
      bool bounded;
      ~Unbound() {
        if (bounded) cairo::cairo_restore(cr);
      }
    } unbound{cr_, bounded};
    // The mask's group drawn on its backdrop.
    cairo::cairo_push_group_with_content(cr_, CAIRO_CONTENT_COLOR_ALPHA);
    if (luminosity) {
      cairo::cairo_set_source_rgb(cr_, backdrop[0], backdrop[1], backdrop[2]);
      cairo::cairo_paint(cr_);
    }
    const int savedPlate = plate_;
    plate_ = -1;  // a mask is measured in its own colors, not in plates
    DrawStreamContent(g, dict.getKey("/Resources"), placed, DefaultState(), depth + 1);
    plate_ = savedPlate;
    Pattern group(cairo::cairo_pop_group(cr_));
    cairo_surface_t* groupSurface = nullptr;
    cairo::cairo_pattern_get_surface(group.get(), &groupSurface);
    if (groupSurface == nullptr) {
      cairo::cairo_set_source(cr_, source.get());
      cairo::cairo_paint(cr_);
      return;
    }
    // The mask's alpha: its luminosity, or its alpha.
    cairo::cairo_surface_flush(groupSurface);
    cairo_surface_t* image = cairo::cairo_surface_map_to_image(groupSurface, nullptr);
    const int w = cairo::cairo_image_surface_get_width(image), h = cairo::cairo_image_surface_get_height(image);
    Surface alpha(cairo::cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    unsigned char* src = cairo::cairo_image_surface_get_data(image);
    unsigned char* dst = cairo::cairo_image_surface_get_data(alpha.get());
    const int sstride = cairo::cairo_image_surface_get_stride(image), dstride = cairo::cairo_image_surface_get_stride(alpha.get());
    if (src != nullptr && dst != nullptr) {
      // Each channel's share of the luminosity from a table (the products
      // as they were, summed in the same order): the sum of the page's
      // pixels, not their products and roundings, is all that is left to do.
      double red[256], green[256], blue[256];
      for (int v = 0; v < 256; ++v) {
        red[v] = 0.3 * (v / 255.0);
        green[v] = 0.59 * (v / 255.0);
        blue[v] = 0.11 * (v / 255.0);
      }
      for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * sstride);
        unsigned char* out = dst + static_cast<std::size_t>(y) * dstride;
        if (!luminosity) {
          for (int x = 0; x < w; ++x) out[x] = static_cast<unsigned char>(in[x] >> 24);
          continue;
        }
        std::uint32_t last = 0;
        unsigned char lastValue = 0;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t p = in[x];
          if (x > 0 && p == last) {
            out[x] = lastValue;
            continue;
          }
          // Premultiplied over an opaque backdrop.
          const double value = red[(p >> 16) & 0xFF] + green[(p >> 8) & 0xFF] + blue[p & 0xFF];
          last = p;
          lastValue = static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
          out[x] = lastValue;
        }
      }
    }
    cairo::cairo_surface_mark_dirty(alpha.get());
    cairo::cairo_surface_unmap_image(groupSurface, image);
    double ox = 0, oy = 0;
    cairo::cairo_surface_get_device_offset(groupSurface, &ox, &oy);
    cairo::cairo_surface_set_device_offset(alpha.get(), ox, oy);
    cairo::cairo_identity_matrix(cr_);
    cairo::cairo_set_source(cr_, source.get());
    cairo::cairo_mask_surface(cr_, alpha.get(), 0, 0);
  }

  // ---- shadings and patterns ----

  Pattern ShadingPattern(QPDFObjectHandle shading, const Matrix& matrix) {
    QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
    if (!dict.isDictionary()) return nullptr;
    const int type = dict.getKey("/ShadingType").isInteger() ? static_cast<int>(dict.getKey("/ShadingType").getIntValue()) : 0;
    auto converter = ConverterForObject(dict.getKey("/ColorSpace"));
    QPDFObjectHandle function = dict.getKey("/Function");
    std::vector<CosObj> functions;
    if (function.isArray()) {
      for (QPDFObjectHandle& f : function.aitems()) functions.push_back(doc_.Intern(f));
    } else if (!function.isNull()) {
      functions.push_back(doc_.Intern(function));
    }
    auto colorAt = [&](double t, double* rgb) {
      double values[limits::kMaxFunctionValues] = {};
      const float input = static_cast<float>(t);
      float out[limits::kMaxFunctionValues];
      try {
        if (functions.size() == 1) {
          const ASInt32 count = slots::PDModel::FunctionEvaluate(functions[0], &input, 1, out, limits::kMaxFunctionValues);
          for (ASInt32 i = 0; i < count && i < converter->components; ++i) values[i] = out[i];
        } else {
          for (std::size_t i = 0; i < functions.size() && static_cast<int>(i) < converter->components; ++i) {
            slots::PDModel::FunctionEvaluate(functions[i], &input, 1, out, limits::kMaxFunctionValues);
            values[i] = out[0];
          }
        }
      } catch (const cos::CosError&) {
        throw;
      } catch (...) {
        warned = true;
      }
      if (!ValueOf(*converter, values, rgb, false)) rgb[0] = rgb[1] = rgb[2] = 1;
    };
    Pattern pattern;
    if (type == 2 || type == 3) {
      QPDFObjectHandle coords = dict.getKey("/Coords");
      const int need = type == 2 ? 4 : 6;
      if (!coords.isArray() || coords.getArrayNItems() != need) return nullptr;
      double c[6];
      for (int i = 0; i < need; ++i) c[i] = NumberOf(coords.getArrayItem(i), 0);
      QPDFObjectHandle domain = dict.getKey("/Domain");
      const double t0 = domain.isArray() && domain.getArrayNItems() == 2 ? NumberOf(domain.getArrayItem(0), 0) : 0;
      const double t1 = domain.isArray() && domain.getArrayNItems() == 2 ? NumberOf(domain.getArrayItem(1), 1) : 1;
      QPDFObjectHandle extend = dict.getKey("/Extend");
      const bool e0 = extend.isArray() && extend.getArrayNItems() == 2 && extend.getArrayItem(0).isBool() && extend.getArrayItem(0).getBoolValue();
      const bool e1 = extend.isArray() && extend.getArrayNItems() == 2 && extend.getArrayItem(1).isBool() && extend.getArrayItem(1).getBoolValue();
      pattern.reset(type == 2 ? cairo::cairo_pattern_create_linear(c[0], c[1], c[2], c[3])
                              : cairo::cairo_pattern_create_radial(c[0], c[1], std::max(0.0, c[2]), c[3], c[4], std::max(0.0, c[5])));
      constexpr int kStops = 128;
      for (int i = 0; i <= kStops; ++i) {
        const double s = static_cast<double>(i) / kStops;
        double rgb[3];
        colorAt(t0 + s * (t1 - t0), rgb);
        cairo::cairo_pattern_add_color_stop_rgb(pattern.get(), s, rgb[0], rgb[1], rgb[2]);
      }
      // Cairo extends both ends or neither: an end not extended is cut off
      // by a stop of no color just beyond it.
      if (e0 || e1) {
        cairo::cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        if (!e0) cairo::cairo_pattern_add_color_stop_rgba(pattern.get(), 0, 0, 0, 0, 0);
        if (!e1) cairo::cairo_pattern_add_color_stop_rgba(pattern.get(), 1, 0, 0, 0, 0);
      } else {
        cairo::cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
      }
    } else if (type == 1) {
      pattern = FunctionShading(dict, functions, converter, matrix);
      return pattern;
    } else if (type >= 4 && type <= 7 && shading.isStream()) {
      pattern = MeshShading(shading, type, converter, functions);
    } else {
      return nullptr;
    }
    if (pattern == nullptr) return nullptr;
    if (!Usable(matrix)) return nullptr;
    cairo_matrix_t m = CairoOf(matrix);
    cairo::cairo_matrix_invert(&m);
    // Pattern matrices map user space (the context's, identity here) to pattern space.
    cairo::cairo_pattern_set_matrix(pattern.get(), &m);
    return pattern;
  }

  // A function shading's colors over its domain, size by size samples.
  Surface FunctionSamples(const std::vector<CosObj>& functions, const std::shared_ptr<const SpaceConverter>& converter,
                          const double* d, int kSize) {
    Surface surface(cairo::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize));
    if (cairo::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Fail(kErrNoMemory);
    unsigned char* base = cairo::cairo_image_surface_get_data(surface.get());
    const int stride = cairo::cairo_image_surface_get_stride(surface.get());
    // Each function found once for all the samples; one that cannot be read
    // fails every sample, where it comes.
    std::vector<std::unique_ptr<functions::FunctionPoints>> found;
    for (const CosObj& f : functions) {
      try {
        found.push_back(std::make_unique<functions::FunctionPoints>(f));
      } catch (...) {
        found.push_back(nullptr);
      }
    }
    auto evaluate = [&](std::size_t i, const float* in, float* out) {
      if (found[i] == nullptr) throw std::runtime_error("unreadable function");
      return found[i]->Evaluate(in, 2, out, limits::kMaxFunctionValues);
    };
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float in[2] = {static_cast<float>(d[0] + (x + 0.5) / kSize * (d[1] - d[0])),
                             static_cast<float>(d[2] + (y + 0.5) / kSize * (d[3] - d[2]))};
        float out[limits::kMaxFunctionValues] = {};
        double values[limits::kMaxFunctionValues] = {};
        try {
          if (functions.size() == 1) {
            const ASInt32 count = evaluate(0, in, out);
            for (ASInt32 i = 0; i < count && i < converter->components; ++i) values[i] = out[i];
          } else {
            for (std::size_t i = 0; i < functions.size() && static_cast<int>(i) < converter->components; ++i) {
              evaluate(i, in, out);
              values[i] = out[0];
            }
          }
        } catch (...) {
          warned = true;
        }
        double rgb[3];
        if (!ValueOf(*converter, values, rgb, false)) rgb[0] = rgb[1] = rgb[2] = 1;
        Put(base + static_cast<std::size_t>(y) * stride + 4 * x, rgb[0], rgb[1], rgb[2], 1);
      }
    }
    cairo::cairo_surface_mark_dirty(surface.get());
    return surface;
  }

  Pattern FunctionShading(QPDFObjectHandle dict, const std::vector<CosObj>& functions,
                          const std::shared_ptr<const SpaceConverter>& converter, const Matrix& matrix) {
    QPDFObjectHandle domain = dict.getKey("/Domain");
    double d[4] = {0, 1, 0, 1};
    if (domain.isArray() && domain.getArrayNItems() == 4) {
      for (int i = 0; i < 4; ++i) d[i] = NumberOf(domain.getArrayItem(i), d[i]);
    }
    constexpr int kSize = 128;
    // The samples of a shading of the document's, unchanged since they
    // were drawn, are drawn once for the thread: a calculator function
    // costs the page more than all else on it.
    // A shading written directly in its pattern (as many are) is known by
    // its text instead, references included: within one unchanged
    // document, the same text is the same shading.
    struct Key {
      ASUns32 doc;
      std::uint64_t changes;
      QPDFObjGen object;
      std::string text;
      int plate, intent;
      bool blackPoint;
      bool operator==(const Key& o) const = default;
    };
    struct Samples {
      Key key;
      Surface surface;
      bool warned = false;
    };
    thread_local std::vector<Samples> kept;
    constexpr std::size_t kKept = 16;
    const QPDFObjGen id = dict.getObjGen();
    std::string text;
    if (!id.isIndirect()) text = dict.unparse();
    const bool keyed = id.isIndirect() || (!text.empty() && text.size() <= 4096);
    const Key key{doc_.Id(), doc_.ChangeCount(), id, std::move(text), plate_, options_.intent,
                  options_.blackPointCompensation};
    Surface surface;
    for (const Samples& samples : kept) {
      if (keyed && samples.key == key) {
        surface.reset(cairo::cairo_surface_reference(samples.surface.get()));
        warned = warned || samples.warned;
        break;
      }
    }
    if (surface == nullptr) {
      const bool warnedBefore = warned;
      warned = false;
      surface = FunctionSamples(functions, converter, d, kSize);
      if (keyed) {
        if (kept.size() >= kKept) kept.erase(kept.begin());
        kept.push_back({key, Surface(cairo::cairo_surface_reference(surface.get())), warned});
      }
      warned = warned || warnedBefore;
    }
    Pattern pattern(cairo::cairo_pattern_create_for_surface(surface.get()));
    const Matrix toDomain = MatrixOf(dict.getKey("/Matrix"));
    // Pixels to the domain, then the shading's matrix, then the pattern's.
    const Matrix pixels{{(d[1] - d[0]) / kSize, 0, 0, (d[3] - d[2]) / kSize, d[0], d[2]}};
    const Matrix full = pixels.Then(toDomain).Then(matrix);
    if (!Usable(full)) return nullptr;
    cairo_matrix_t m = CairoOf(full);
    cairo::cairo_matrix_invert(&m);
    cairo::cairo_pattern_set_matrix(pattern.get(), &m);
    cairo::cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    return pattern;
  }

  // Meshes of triangles (4, 5) and patches (6, 7) as cairo mesh patterns.
  Pattern MeshShading(QPDFObjectHandle stream, int type, const std::shared_ptr<const SpaceConverter>& converter,
                      const std::vector<CosObj>& functions) {
    QPDFObjectHandle dict = stream.getDict();
    auto integer = [&](const char* key) {
      return dict.getKey(key).isInteger() ? static_cast<int>(dict.getKey(key).getIntValue()) : 0;
    };
    const int bc = integer("/BitsPerCoordinate"), bk = integer("/BitsPerComponent"), bf = integer("/BitsPerFlag");
    const int perRow = integer("/VerticesPerRow");
    const int values = functions.empty() ? converter->components : 1;
    std::vector<double> decode;
    QPDFObjectHandle decodeObject = dict.getKey("/Decode");
    if (decodeObject.isArray()) {
      for (QPDFObjectHandle& item : decodeObject.aitems()) decode.push_back(NumberOf(item, 0));
    }
    if (bc < 1 || bc > 32 || bk < 1 || bk > 16 || decode.size() < static_cast<std::size_t>(4 + 2 * values)) return nullptr;
    if (type != 5 && (bf < 2 || bf > 8)) return nullptr;
    if (type == 5 && perRow < 2) return nullptr;
    std::string data;
    if (!cos::ReadDecoded(stream, data, std::size_t{1} << 26)) return nullptr;
    std::size_t bit = 0;
    const std::size_t totalBits = data.size() * 8;
    auto take = [&](int bits, bool& ok) -> std::uint64_t {
      if (bit + bits > totalBits) {
        ok = false;
        return 0;
      }
      std::uint64_t v = 0;
      for (int i = 0; i < bits; ++i, ++bit) {
        v = (v << 1) | ((static_cast<unsigned char>(data[bit / 8]) >> (7 - bit % 8)) & 1u);
      }
      return v;
    };
    auto scaled = [](std::uint64_t v, int bits, double lo, double hi) {
      return lo + static_cast<double>(v) * (hi - lo) / (std::pow(2.0, bits) - 1);
    };
    struct Vertex {
      double x, y, rgb[3];
    };
    auto colorOf = [&](const double* c, double* rgb) {
      double v[limits::kMaxFunctionValues] = {};
      if (!functions.empty()) {
        const float input = static_cast<float>(c[0]);
        float out[limits::kMaxFunctionValues];
        try {
          if (functions.size() == 1) {
            const ASInt32 count = slots::PDModel::FunctionEvaluate(functions[0], &input, 1, out, limits::kMaxFunctionValues);
            for (ASInt32 i = 0; i < count && i < converter->components; ++i) v[i] = out[i];
          } else {
            for (std::size_t i = 0; i < functions.size() && static_cast<int>(i) < converter->components; ++i) {
              slots::PDModel::FunctionEvaluate(functions[i], &input, 1, out, limits::kMaxFunctionValues);
              v[i] = out[0];
            }
          }
        } catch (...) {
          warned = true;
        }
      } else {
        for (int i = 0; i < converter->components; ++i) v[i] = c[i];
      }
      if (!ValueOf(*converter, v, rgb, false)) rgb[0] = rgb[1] = rgb[2] = 1;
    };
    auto vertex = [&](bool& ok) {
      Vertex v{};
      v.x = scaled(take(bc, ok), bc, decode[0], decode[1]);
      v.y = scaled(take(bc, ok), bc, decode[2], decode[3]);
      double c[limits::kMaxFunctionValues];
      for (int i = 0; i < values; ++i) c[i] = scaled(take(bk, ok), bk, decode[4 + 2 * i], decode[5 + 2 * i]);
      colorOf(c, v.rgb);
      return v;
    };
    Pattern pattern(cairo::cairo_pattern_create_mesh());
    int patches = 0;
    constexpr int kMaxPatches = 1 << 20;
    auto triangle = [&](const Vertex& a, const Vertex& b, const Vertex& c) {
      cairo::cairo_mesh_pattern_begin_patch(pattern.get());
      cairo::cairo_mesh_pattern_move_to(pattern.get(), a.x, a.y);
      cairo::cairo_mesh_pattern_line_to(pattern.get(), b.x, b.y);
      cairo::cairo_mesh_pattern_line_to(pattern.get(), c.x, c.y);
      cairo::cairo_mesh_pattern_set_corner_color_rgb(pattern.get(), 0, a.rgb[0], a.rgb[1], a.rgb[2]);
      cairo::cairo_mesh_pattern_set_corner_color_rgb(pattern.get(), 1, b.rgb[0], b.rgb[1], b.rgb[2]);
      cairo::cairo_mesh_pattern_set_corner_color_rgb(pattern.get(), 2, c.rgb[0], c.rgb[1], c.rgb[2]);
      cairo::cairo_mesh_pattern_end_patch(pattern.get());
      ++patches;
    };
    bool ok = true;
    if (type == 4) {
      // A flag of 0 starts a triangle of three new vertices; 1 and 2 make
      // one of the last two, or the first and last, and a new vertex.
      Vertex a{}, b{}, c{};
      int need = 0;
      bool have = false;
      while (ok && patches < kMaxPatches) {
        const int flag = static_cast<int>(take(bf, ok));
        Vertex v = vertex(ok);
        bit = (bit + 7) / 8 * 8;
        if (!ok) break;
        if (need > 0) {
          (need == 2 ? b : c) = v;
          if (--need == 0) {
            triangle(a, b, c);
            have = true;
          }
          continue;
        }
        if (flag == 0 || !have) {
          a = v;
          need = 2;
          continue;
        }
        if (flag == 1) a = b;
        b = c;
        c = v;
        triangle(a, b, c);
      }
    } else if (type == 5) {
      std::vector<Vertex> previous, row;
      while (ok && patches < kMaxPatches) {
        row.clear();
        for (int i = 0; i < perRow && ok; ++i) row.push_back(vertex(ok));
        if (!ok) break;
        if (!previous.empty()) {
          for (int i = 0; i + 1 < perRow; ++i) {
            triangle(previous[i], previous[i + 1], row[i]);
            triangle(previous[i + 1], row[i + 1], row[i]);
          }
        }
        previous = row;
      }
    } else {
      const int points = type == 6 ? 12 : 16;
      std::vector<std::pair<double, double>> p(16), last(16);
      double colors[4][3] = {}, lastColors[4][3] = {};
      bool haveLast = false;
      while (ok && patches < kMaxPatches) {
        const int flag = static_cast<int>(take(bf, ok));
        // Flags name one of the previous patch's four edges; any other
        // value ends the mesh, as data past damage do.
        if (!ok || flag < 0 || flag > 3) break;
        const int fresh = flag == 0 ? points : points - 4;
        const int freshColors = flag == 0 ? 4 : 2;
        if (flag != 0 && !haveLast) break;
        std::vector<std::pair<double, double>> read;
        for (int i = 0; i < fresh && ok; ++i) {
          const double x = scaled(take(bc, ok), bc, decode[0], decode[1]);
          const double y = scaled(take(bc, ok), bc, decode[2], decode[3]);
          read.emplace_back(x, y);
        }
        double readColors[4][3];
        for (int i = 0; i < freshColors && ok; ++i) {
          double c[limits::kMaxFunctionValues];
          for (int k = 0; k < values; ++k) c[k] = scaled(take(bk, ok), bk, decode[4 + 2 * k], decode[5 + 2 * k]);
          colorOf(c, readColors[i]);
        }
        bit = (bit + 7) / 8 * 8;
        if (!ok) break;
        // The boundary in order: 12 points round the patch (corners at 0, 3, 6, 9).
        std::vector<std::pair<double, double>> boundary(12);
        if (flag == 0) {
          for (int i = 0; i < 12; ++i) boundary[i] = read[i];
          for (int i = 0; i < 4; ++i) std::copy(readColors[i], readColors[i] + 3, colors[i]);
        } else {
          // The shared edge of the previous patch: D1..D4 by flag.
          static const int edges[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
          static const int corners[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
          for (int i = 0; i < 4; ++i) boundary[i] = last[edges[flag][i]];
          for (int i = 0; i < 8; ++i) boundary[4 + i] = read[i];
          std::copy(lastColors[corners[flag][0]], lastColors[corners[flag][0]] + 3, colors[0]);
          std::copy(lastColors[corners[flag][1]], lastColors[corners[flag][1]] + 3, colors[1]);
          std::copy(readColors[0], readColors[0] + 3, colors[2]);
          std::copy(readColors[1], readColors[1] + 3, colors[3]);
        }
        cairo::cairo_mesh_pattern_begin_patch(pattern.get());
        cairo::cairo_mesh_pattern_move_to(pattern.get(), boundary[0].first, boundary[0].second);
        for (int side = 0; side < 4; ++side) {
          const auto& c1 = boundary[3 * side + 1];
          const auto& c2 = boundary[3 * side + 2];
          const auto& end = boundary[(3 * side + 3) % 12];
          cairo::cairo_mesh_pattern_curve_to(pattern.get(), c1.first, c1.second, c2.first, c2.second, end.first, end.second);
        }
        for (int i = 0; i < 4; ++i) {
          cairo::cairo_mesh_pattern_set_corner_color_rgb(pattern.get(), i, colors[i][0], colors[i][1], colors[i][2]);
        }
        cairo::cairo_mesh_pattern_end_patch(pattern.get());
        ++patches;
        for (int i = 0; i < 12; ++i) last[i] = boundary[i];
        std::copy(&colors[0][0], &colors[0][0] + 12, &lastColors[0][0]);
        haveLast = true;
      }
    }
    if (patches == 0) return nullptr;
    return pattern;
  }

  Pattern TilingPattern(QPDFObjectHandle stream, const Matrix& matrix, const Color& color) {
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle bbox = dict.getKey("/BBox");
    if (!bbox.isArray() || bbox.getArrayNItems() != 4 || !Usable(matrix)) return nullptr;
    const double x0 = NumberOf(bbox.getArrayItem(0), 0), y0 = NumberOf(bbox.getArrayItem(1), 0);
    const double x1 = NumberOf(bbox.getArrayItem(2), 0), y1 = NumberOf(bbox.getArrayItem(3), 0);
    double xstep = std::fabs(NumberOf(dict.getKey("/XStep"), x1 - x0));
    double ystep = std::fabs(NumberOf(dict.getKey("/YStep"), y1 - y0));
    if (!(xstep > 0) || !(ystep > 0)) return nullptr;
    // The cell drawn at device resolution, at most 2048 pixels a side.
    const double sx = std::hypot(matrix.m[0], matrix.m[1]), sy = std::hypot(matrix.m[2], matrix.m[3]);
    const int w = std::clamp(static_cast<int>(std::ceil(xstep * sx)), 1, 2048);
    const int h = std::clamp(static_cast<int>(std::ceil(ystep * sy)), 1, 2048);
    Surface cell(cairo::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo::cairo_surface_status(cell.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    Context cellContext(cairo::cairo_create(cell.get()));
    // Cell space: pattern space scaled into the pixels, y down.
    const Matrix toCell{{w / xstep, 0, 0, -h / ystep, -x0 * w / xstep, (y0 + ystep) * h / ystep}};
    cairo_t* saved = cr_;
    cr_ = cellContext.get();
    auto state = std::make_shared<GraphicState>();
    const int paintType = dict.getKey("/PaintType").isInteger() ? static_cast<int>(dict.getKey("/PaintType").getIntValue()) : 1;
    if (paintType == 2 && !color.values.empty() && color.space.resource != nullptr) {
      // An uncolored pattern takes the color given with it, in its base space.
      QPDFObjectHandle space = color.space.resource->object;
      if (space.isArray() && space.getArrayNItems() > 1) {
        auto resource = std::make_shared<Resource>();
        resource->object = space.getArrayItem(1);
        resource->cosId = doc_.Id();
        state->fill.space = Space{"Base", resource};
        state->fill.values = color.values;
        state->stroke = state->fill;
        state->set = kSetFill | kSetStroke;
      }
    }
    const std::optional<Matrix> savedBase = patternBase_;
    ++type3Depth_;
    if (type3Depth_ < 8) DrawStreamContent(stream, dict.getKey("/Resources"), toCell, paintType == 2 ? state : nullptr, 1);
    --type3Depth_;
    patternBase_ = savedBase;
    cr_ = saved;
    Pattern pattern(cairo::cairo_pattern_create_for_surface(cell.get()));
    cairo::cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    const Matrix full = Matrix{{xstep / w, 0, 0, -ystep / h, x0, y0 + ystep}}.Then(matrix);
    if (!Usable(full)) return nullptr;
    cairo_matrix_t m = CairoOf(full);
    cairo::cairo_matrix_invert(&m);
    cairo::cairo_pattern_set_matrix(pattern.get(), &m);
    return pattern;
  }

  void DrawShadingElement(const ShadingElement& element, const Matrix& base, const GraphicState&, const Transparency& t) {
    if (element.shading == nullptr || !Has(element.shading->object)) return;
    const Matrix m = element.ctm.Then(base);
    Pattern pattern = ShadingPattern(element.shading->object, m);
    if (pattern == nullptr) {
      warned = true;
      return;
    }
    cairo::cairo_identity_matrix(cr_);
    cairo::cairo_set_source(cr_, pattern.get());
    cairo::cairo_paint_with_alpha(cr_, t.fillAlpha);
  }

  // ---- annotations ----

  void DrawAnnotations() {
    QPDFObjectHandle annots = page_.getKey("/Annots");
    if (!annots.isArray()) return;
    for (QPDFObjectHandle& annot : annots.aitems()) {
      CheckCancel();
      if (!annot.isDictionary()) continue;
      const long long flags = annot.getKey("/F").isInteger() ? annot.getKey("/F").getIntValue() : 0;
      if (flags & 2) continue;  // hidden
      if (job_.printing ? !(flags & 4) : (flags & 32) != 0) continue;  // not for print, or not for the screen
      if (!Visible(annot.getKey("/OC"))) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (!ap.isDictionary()) continue;
      QPDFObjectHandle normal = ap.getKey("/N");
      if (normal.isDictionary() && !normal.isStream()) {
        QPDFObjectHandle state = annot.getKey("/AS");
        normal = state.isName() ? normal.getKey(state.getName()) : QPDFObjectHandle::newNull();
      }
      if (!normal.isStream()) continue;
      QPDFObjectHandle dict = normal.getDict();
      QPDFObjectHandle rect = annot.getKey("/Rect");
      QPDFObjectHandle bbox = dict.getKey("/BBox");
      if (!rect.isArray() || rect.getArrayNItems() != 4 || !bbox.isArray() || bbox.getArrayNItems() != 4) continue;
      double r[4], b[4];
      for (int i = 0; i < 4; ++i) {
        r[i] = NumberOf(rect.getArrayItem(i), 0);
        b[i] = NumberOf(bbox.getArrayItem(i), 0);
      }
      const Matrix formMatrix = MatrixOf(dict.getKey("/Matrix"));
      const Rect box = Transform(formMatrix, b[0], b[1], b[2], b[3]);
      if (box.empty || !(box.right - box.left > 0) || !(box.top - box.bottom > 0)) continue;
      const double rx0 = std::min(r[0], r[2]), ry0 = std::min(r[1], r[3]);
      const double rx1 = std::max(r[0], r[2]), ry1 = std::max(r[1], r[3]);
      const Matrix fit{{(rx1 - rx0) / (box.right - box.left), 0, 0, (ry1 - ry0) / (box.top - box.bottom),
                        rx0 - box.left * (rx1 - rx0) / (box.right - box.left),
                        ry0 - box.bottom * (ry1 - ry0) / (box.top - box.bottom)}};
      const Matrix placed = formMatrix.Then(fit).Then(job_.device);
      if (!Usable(placed)) continue;
      cairo::cairo_save(cr_);
      SetMatrix(cr_, placed);
      cairo::cairo_rectangle(cr_, std::min(b[0], b[2]), std::min(b[1], b[3]), std::fabs(b[2] - b[0]), std::fabs(b[3] - b[1]));
      cairo::cairo_identity_matrix(cr_);
      cairo::cairo_clip(cr_);
      const double opacity = std::clamp(NumberOf(annot.getKey("/CA"), 1), 0.0, 1.0);
      if (opacity < 1) cairo::cairo_push_group(cr_);
      // An appearance nests within its own, smaller budget.
      const std::size_t savedLimit = nestingLimit_;
      nestingLimit_ = std::min(nestingLimit_, forms_.size() + appearanceDepth_);
      DrawStreamContent(normal, dict.getKey("/Resources"), placed, nullptr, 0);
      nestingLimit_ = savedLimit;
      if (opacity < 1) {
        cairo::cairo_identity_matrix(cr_);
        cairo::cairo_pop_group_to_source(cr_);
        cairo::cairo_paint_with_alpha(cr_, opacity);
      }
      cairo::cairo_restore(cr_);
    }
  }

  const Job& job_;
  cos::CosDocument& doc_;
  PDDoc pdDoc_;
  QPDFObjectHandle page_;
  ColorOptions options_;
  PDOCContext context_ = nullptr;
  cairo_t* cr_ = nullptr;
  // Content drawn inside forms, patterns, glyph procedures, soft masks and
  // appearances: its clips are not the element's alone.
  int foreign_ = 0;
  ClipInterior interior_;
  int plate_ = -1;
  std::size_t total_ = 1;
  unsigned ticks_ = 0;
  int type3Depth_ = 0;
  bool shapeOnly_ = false;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point deadline_;
  // Forms, patterns, glyph procedures and soft masks on the drawing path
  // (those in forms_) may be at most this many.
  std::size_t nestingLimit_ = static_cast<std::size_t>(limits::BudgetOf(limits::Budget::kFormNesting));
  const std::size_t appearanceDepth_ = static_cast<std::size_t>(limits::BudgetOf(limits::Budget::kAppearanceDepth));
  std::optional<Matrix> patternBase_;
  std::unordered_map<std::uint64_t, bool> visible_;
  std::map<std::string, std::shared_ptr<const SpaceConverter>> devices_;
  std::unordered_map<const void*, std::shared_ptr<const SpaceConverter>> spaces_;
  std::map<QPDFObjGen, std::shared_ptr<const SpaceConverter>> objectSpaces_;
  std::unordered_map<const void*, std::shared_ptr<const fonts::LoadedFont>> fonts_;
  std::unordered_map<std::string, std::shared_ptr<ImageSurface>> images_;
  static constexpr std::uint64_t kImageBudget = std::uint64_t{256} << 20;
  std::uint64_t imageBytes_ = 0;
  std::set<QPDFObjGen> forms_;
};

}  // namespace

namespace {

// Runs body(renderer, elements) over the page's parsed content, with the
// document held for the drawing, and records the page's warnings.
template <class Body>
auto WithPage(const Job& job, Body&& body) {
  // The client's callbacks run while the page is drawn and may close the
  // document: a reference of the drawing's own keeps it until the end.
  const PDDoc owner = cos::Run([&] { return pages::LivePage(job.page).doc; });
  slots::PDModel::AcquireDocument(owner);
  struct Release {
    PDDoc doc;
    ~Release() {
      try {
        slots::PDModel::ReleaseDocument(doc);
      } catch (...) {
        // Released already by a failing close: nothing is left to give back.
      }
    }
  } release{owner};
  return cos::Run([&] {
    pages::Page& held = pages::LivePage(job.page);
    Document& document = LiveDocument(held.doc);
    cos::CosDocument& doc = cos::GetCosDocument(document.cos);
    QPDFObjectHandle page = held.dict;
    QPDFObjectHandle resources = pages::Inherited(page, "/Resources");
    std::vector<Repair> streamRepairs;
    const std::string data = ReadPageStreams(page, streamRepairs);
    ParseResult parsed = ParseContent(data, resources, doc.Id(), page.getObjGen(), true);
    parsed.repairs.insert(parsed.repairs.end(), streamRepairs.begin(), streamRepairs.end());
    Renderer renderer(job, doc, held.doc, page);
    renderer.Progress(0, 0);
    auto result = body(renderer, parsed.elements);
    renderer.Progress(1, 9);
    if (renderer.warned || !parsed.repairs.empty()) {
      // Once a page: a page drawn again adds nothing new to the record.
      const QPDFObjGen id = page.getObjGen();
      if (document.renderWarnedPages.insert(id).second) document.recordedErrors.push_back(kErrRenderWarning);
    }
    return result;
  });
}

}  // namespace

void DrawPageOnto(const Job& job, const std::vector<cairo_surface_t*>& targets) {
  WithPage(job, [&](Renderer& renderer, const std::vector<ElementPtr>& elements) {
    for (std::size_t p = 0; p < targets.size(); ++p) {
      renderer.DrawPassOnto(job.plates.empty() ? -1 : static_cast<int>(p), elements, targets[p]);
    }
    return 0;
  });
}

std::vector<Surface> DrawPage(const Job& job) {
  return WithPage(job, [&](Renderer& renderer, const std::vector<ElementPtr>& elements) {
    std::vector<Surface> surfaces;
    if (job.plates.empty()) {
      surfaces.push_back(renderer.DrawPass(-1, elements));
    } else {
      for (std::size_t p = 0; p < job.plates.size(); ++p) {
        surfaces.push_back(renderer.DrawPass(static_cast<int>(p), elements));
      }
    }
    return surfaces;
  });
}

}  // namespace kestrel::engine::render
