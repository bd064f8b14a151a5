// Applying redaction marks (see catalogue/Redactions.h). Every page with
// marks is read into a private content tree, cut there and written to new
// bytes, and the forms it changes are written as copies of their own, so
// nothing the document holds changes until every page is done; then the
// pages take their new contents, annotations and overlays in one step.
// Boost.Geometry's envelope and rescaling code trips GCC's flow analysis
// into false uninitialised-use warnings where its templates are expanded.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Its math constants still include a header Boost has deprecated; the
// note it prints on every build says nothing about this code.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/content/ContentTree.h"
#include "engine/content/ContentWriter.h"
#include "engine/content/Forms.h"
#include "engine/content/PageContents.h"
#include "engine/content/TextGlyphs.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/fonts/FontData.h"
#include "engine/images/ImagesInternal.h"
#include "engine/include/KestrelCatalogue.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::content {
namespace {

namespace bg = boost::geometry;
using cos::Fail;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMultiPolygon = bg::model::multi_polygon<BPolygon>;
using BLine = bg::model::linestring<BPoint>;
using BMultiLine = bg::model::multi_linestring<BLine>;

// The most marks one apply takes: each costs a walk of its page.
constexpr std::size_t kMaxMarks = 100000;
// Curves crossing an area become this many segments.
constexpr int kCurveSteps = 24;

struct Pt {
  double x = 0, y = 0;
};

Pt Map(const Matrix& m, double x, double y) {
  return {m.m[0] * x + m.m[2] * y + m.m[4], m.m[1] * x + m.m[3] * y + m.m[5]};
}

bool Finite(const Matrix& m) {
  return std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); });
}

// The convex hull of a few points, counter-clockwise (Andrew's chain).
std::vector<Pt> Hull(std::vector<Pt> points) {
  std::sort(points.begin(), points.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  auto cross = [](const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<Pt> hull(2 * points.size());
  std::size_t k = 0;
  for (const Pt& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  return hull;
}

// Whether two convex shapes (points, segments or polygons) overlap by more
// than a touch: no axis of an edge separates them.
bool ConvexMeet(const std::vector<Pt>& a, const std::vector<Pt>& b) {
  constexpr double kTouch = 1e-6;
  auto separated = [&](const std::vector<Pt>& edges) {
    const std::size_t n = edges.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Pt& p = edges[i];
      const Pt& q = edges[(i + 1) % n];
      const double nx = q.y - p.y, ny = p.x - q.x;
      const double length = std::hypot(nx, ny);
      if (length < 1e-12) continue;
      double amin = HUGE_VAL, amax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
      for (const Pt& v : a) {
        const double d = (v.x * nx + v.y * ny) / length;
        amin = std::min(amin, d);
        amax = std::max(amax, d);
      }
      for (const Pt& v : b) {
        const double d = (v.x * nx + v.y * ny) / length;
        bmin = std::min(bmin, d);
        bmax = std::max(bmax, d);
      }
      if (amax <= bmin + kTouch || bmax <= amin + kTouch) return true;
    }
    return false;
  };
  if (a.empty() || b.empty()) return false;
  // Boxes first: they are most of the answers.
  double ax0 = HUGE_VAL, ax1 = -HUGE_VAL, ay0 = HUGE_VAL, ay1 = -HUGE_VAL;
  for (const Pt& v : a) ax0 = std::min(ax0, v.x), ax1 = std::max(ax1, v.x), ay0 = std::min(ay0, v.y), ay1 = std::max(ay1, v.y);
  double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
  for (const Pt& v : b) bx0 = std::min(bx0, v.x), bx1 = std::max(bx1, v.x), by0 = std::min(by0, v.y), by1 = std::max(by1, v.y);
  const bool flatA = ax1 - ax0 < kTouch || ay1 - ay0 < kTouch;
  // A flat shape (a glyph of no width) meets what it lies inside of.
  if (!flatA && (ax1 <= bx0 + kTouch || bx1 <= ax0 + kTouch || ay1 <= by0 + kTouch || by1 <= ay0 + kTouch)) return false;
  if (flatA && (ax1 < bx0 || bx1 < ax0 || ay1 < by0 || by1 < ay0)) return false;
  if (flatA) {
    // Inside or across: a point of it inside, or crossing the hull's edges.
    for (const Pt& v : a) {
      bool inside = true;
      for (std::size_t i = 0; i < b.size() && inside; ++i) {
        const Pt& p = b[i];
        const Pt& q = b[(i + 1) % b.size()];
        inside = (q.x - p.x) * (v.y - p.y) - (q.y - p.y) * (v.x - p.x) > kTouch;
      }
      if (inside) return true;
    }
    return a.size() >= 2 && !separated(b);
  }
  return !separated(a) && !separated(b);
}

// One area of a page, in page space.
struct Area {
  std::vector<Pt> hull;  // counter-clockwise
  Rect box;
  std::vector<double> interior;  // the mark's interior color, or none
};

struct Areas {
  std::vector<Area> list;
  Rect box;
  BMultiPolygon shape;  // their union
  bool Meet(const std::vector<Pt>& hull) const {
    for (const Area& area : list) {
      if (ConvexMeet(hull, area.hull)) return true;
    }
    return false;
  }
  bool MeetBox(const Rect& r) const {
    if (r.empty || box.empty) return false;
    if (r.right < box.left || box.right < r.left || r.top < box.bottom || box.top < r.bottom) return false;
    return Meet({{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}});
  }
};

// One mark being applied: its dictionary and what it paints afterwards.
struct Mark {
  QPDFObjectHandle dict;
  std::vector<std::vector<Pt>> quads;  // as hulls
  Rect box;
};

std::vector<std::vector<Pt>> AreasOf(QPDFObjectHandle dict, Rect& box) {
  std::vector<std::vector<Pt>> found;
  QPDFObjectHandle quads = dict.getKey("/QuadPoints");
  if (quads.isArray()) {
    const int n = quads.getArrayNItems() / 8;
    for (int i = 0; i < n; ++i) {
      std::vector<Pt> points;
      bool numbers = true;
      for (int k = 0; k < 4 && numbers; ++k) {
        QPDFObjectHandle x = quads.getArrayItem(8 * i + 2 * k), y = quads.getArrayItem(8 * i + 2 * k + 1);
        numbers = x.isNumber() && y.isNumber() && std::isfinite(x.getNumericValue()) && std::isfinite(y.getNumericValue());
        if (numbers) points.push_back({x.getNumericValue(), y.getNumericValue()});
      }
      if (numbers) found.push_back(Hull(points));
    }
  }
  if (found.empty()) {
    QPDFObjectHandle rect = dict.getKey("/Rect");
    if (rect.isRectangle()) {
      const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
      const double x0 = std::min(r.llx, r.urx), x1 = std::max(r.llx, r.urx);
      const double y0 = std::min(r.lly, r.ury), y1 = std::max(r.lly, r.ury);
      if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
        found.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
      }
    }
  }
  // A quad of no extent covers nothing.
  std::vector<std::vector<Pt>> kept;
  for (auto& hull : found) {
    if (hull.size() < 3) continue;
    for (const Pt& p : hull) box.Add(p.x, p.y);
    kept.push_back(std::move(hull));
  }
  return kept;
}

BPolygon PolygonOf(const std::vector<Pt>& points) {
  BPolygon polygon;
  for (const Pt& p : points) bg::append(polygon.outer(), BPoint(p.x, p.y));
  if (!points.empty()) bg::append(polygon.outer(), BPoint(points.front().x, points.front().y));
  bg::correct(polygon);
  return polygon;
}

// ---- paths ----

// What a closed outline fills. One that crosses itself is not a polygon the
// set operations take (they would drop it whole): it is read as the even-odd
// sum of the triangles fanned from its first point, which for the plain
// crossings of practice is what both rules paint.
BMultiPolygon FilledBy(const std::vector<Pt>& points) {
  BPolygon whole = PolygonOf(points);
  if (bg::is_valid(whole)) return {whole};
  BMultiPolygon shape;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    const Pt& a = points[0];
    const Pt& b = points[i];
    const Pt& c = points[i + 1];
    if (std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < 1e-12) continue;
    BMultiPolygon next;
    bg::sym_difference(shape, BMultiPolygon{PolygonOf({a, b, c})}, next);
    shape = std::move(next);
  }
  return shape;
}

struct Subpath {
  std::vector<Pt> points;  // in page space, curves flattened
  bool closed = false;
};

double Num(const Op& op, std::size_t i) { return i < op.operands.size() ? op.operands[i].number : 0; }

// The subpaths of a path's construction operators in page space.
std::vector<Subpath> SubpathsOf(const std::vector<Op>& ops, const Matrix& m) {
  std::vector<Subpath> out;
  Pt current, start;
  auto point = [&](double x, double y) { return Map(m, x, y); };
  auto cubic = [&](Pt p0, Pt p1, Pt p2, Pt p3) {
    for (int i = 1; i <= kCurveSteps; ++i) {
      const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
      out.back().points.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
  };
  for (const Op& op : ops) {
    if (op.op == "m") {
      current = start = {Num(op, 0), Num(op, 1)};
      out.push_back({{point(current.x, current.y)}, false});
    } else if (op.op == "re") {
      const double x = Num(op, 0), y = Num(op, 1), w = Num(op, 2), h = Num(op, 3);
      out.push_back({{point(x, y), point(x + w, y), point(x + w, y + h), point(x, y + h)}, true});
      current = start = {x, y};
    } else if (op.op == "h") {
      if (!out.empty()) out.back().closed = true;
      current = start;
    } else {
      if (out.empty()) out.push_back({{point(current.x, current.y)}, false});
      if (out.back().closed) out.push_back({{point(start.x, start.y)}, false});
      if (op.op == "l") {
        current = {Num(op, 0), Num(op, 1)};
        out.back().points.push_back(point(current.x, current.y));
      } else if (op.op == "c" || op.op == "v" || op.op == "y") {
        Pt c1, c2, end;
        if (op.op == "c") {
          c1 = {Num(op, 0), Num(op, 1)}, c2 = {Num(op, 2), Num(op, 3)}, end = {Num(op, 4), Num(op, 5)};
        } else if (op.op == "v") {
          c1 = current, c2 = {Num(op, 0), Num(op, 1)}, end = {Num(op, 2), Num(op, 3)};
        } else {
          c1 = {Num(op, 0), Num(op, 1)}, c2 = {Num(op, 2), Num(op, 3)}, end = c2;
        }
        cubic(point(current.x, current.y), point(c1.x, c1.y), point(c2.x, c2.y), point(end.x, end.y));
        current = end;
      }
    }
  }
  return out;
}

Op NumberOp(const char* name, std::initializer_list<double> values) {
  Op op;
  op.op = name;
  for (double v : values) {
    Operand operand;
    operand.number = v;
    op.operands.push_back(operand);
  }
  return op;
}

// Segments of points given in page space, written in the element's space.
void AppendRing(std::vector<Op>& ops, const Matrix& back, const std::vector<BPoint>& ring, bool close) {
  if (ring.size() < 2) return;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Pt p = Map(back, ring[i].x(), ring[i].y());
    ops.push_back(NumberOp(i == 0 ? "m" : "l", {p.x, p.y}));
  }
  if (close) ops.push_back(Op{"h", {}, {}});
}

bool Fills(const std::string& paint) { return paint != "S" && paint != "s" && paint != "n"; }
bool Strokes(const std::string& paint) { return paint == "S" || paint == "s" || paint == "B" || paint == "B*" || paint == "b" || paint == "b*"; }

// A gray, RGB or CMYK color in another of those spaces, plainly
// converted; none for other counts.
std::vector<double> InSpaceOf(const std::vector<double>& c, int components) {
  if (c.empty() || static_cast<int>(c.size()) == components) return c;
  double r = 0, g = 0, b = 0;
  if (c.size() == 1) {
    r = g = b = c[0];
  } else if (c.size() == 3) {
    r = c[0], g = c[1], b = c[2];
  } else if (c.size() == 4) {
    r = (1 - c[0]) * (1 - c[3]), g = (1 - c[1]) * (1 - c[3]), b = (1 - c[2]) * (1 - c[3]);
  }
  if (components == 1) return {0.3 * r + 0.59 * g + 0.11 * b};
  if (components == 3) return {r, g, b};
  if (components == 4) {
    const double k = 1 - std::max({r, g, b});
    if (k >= 1) return {0, 0, 0, 1};
    return {(1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k};
  }
  return {};
}

// ---- the pass over one page ----

// The names that content uses with an operator (operator right after the
// name). Bytes of inline image data that look like a use keep an entry,
// which is the safe side.
std::set<std::string> DrawnNames(const std::string& data, const std::string& op) {
  std::set<std::string> names;
  for (std::size_t at = data.find(op); at != std::string::npos; at = data.find(op, at + op.size())) {
    const std::size_t after = at + op.size();
    if (after < data.size() && !std::isspace(static_cast<unsigned char>(data[after])) && data[after] != '/' &&
        data[after] != '[' && data[after] != '<' && data[after] != '(') {
      continue;
    }
    std::size_t end = at;
    while (end > 0 && std::isspace(static_cast<unsigned char>(data[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && data[begin - 1] != '/' && !std::isspace(static_cast<unsigned char>(data[begin - 1]))) --begin;
    if (begin > 0 && data[begin - 1] == '/') names.insert(data.substr(begin - 1, end - begin + 1));
  }
  return names;
}

// The font names a content sets with Tf (name, size, Tf).
std::set<std::string> FontNames(const std::string& data) {
  static const std::regex kTf(R"((/[^\s/\[\]<>(){}%]+)\s+[-+.0-9]+\s+Tf(?![^\s/\[\]<>(){}%]))");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(data.begin(), data.end(), kTf); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// Resources without the XObjects in replaced that the content no longer
// draws: kept, the originals would carry what lay under the areas into the
// saved file. The same handle when nothing goes, else a new dictionary.
QPDFObjectHandle WithoutReplaced(QPDFObjectHandle resources, const std::string& data, const std::set<QPDFObjGen>& replaced) {
  if (replaced.empty() || !resources.isDictionary()) return resources;
  QPDFObjectHandle out;
  for (const auto& [category, ops] : {std::pair<const char*, std::vector<std::string>>{"/XObject", {"Do"}},
                                      std::pair<const char*, std::vector<std::string>>{"/Pattern", {"scn", "SCN"}},
                                      std::pair<const char*, std::vector<std::string>>{"/Font", {"Tf"}}}) {
    QPDFObjectHandle entries = resources.getKey(category);
    if (!entries.isDictionary()) continue;
    std::set<std::string> used;
    for (const std::string& op : ops) used.merge(op == "Tf" ? FontNames(data) : DrawnNames(data, op));
    QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
    bool dropped = false;
    for (auto& [name, value] : entries.ditems()) {
      if (value.isIndirect() && replaced.count(value.getObjGen()) != 0 && used.count(name) == 0) {
        dropped = true;
        continue;
      }
      kept.replaceKey(name, value);
    }
    if (!dropped) continue;
    if (!out.isInitialized()) {
      out = QPDFObjectHandle::newDictionary();
      for (auto& [key, value] : resources.ditems()) out.replaceKey(key, value);
    }
    out.replaceKey(category, kept);
  }
  return out.isInitialized() ? out : resources;
}

// Adds an area (a convex hull, counter-clockwise) to areas.
void AddArea(Areas& areas, std::vector<Pt> hull, std::vector<double> interior = {}) {
  Area area;
  area.hull = std::move(hull);
  area.interior = std::move(interior);
  for (const Pt& p : area.hull) area.box.Add(p.x, p.y);
  areas.box.Unite(area.box);
  BMultiPolygon next;
  bg::union_(areas.shape, PolygonOf(area.hull), next);
  areas.shape = std::move(next);
  areas.list.push_back(std::move(area));
}

class Redactor {
 public:
  // nesting: how many tiling-pattern cells the areas were taken into.
  Redactor(const Areas& areas, cos::CosDocument& doc, int nesting = 0) : areas_(areas), doc_(doc), nesting_(nesting) {}

  // True when anything under the areas went.
  bool Walk(std::vector<ElementPtr>& elements, const Matrix& outer, int depth, bool* glyphsGone) {
    if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
    bool changed = false;
    std::vector<ElementPtr> kept;
    kept.reserve(elements.size());
    for (ElementPtr& element : elements) {
      switch (element->kind) {
        case kElementText: {
          auto text = std::static_pointer_cast<TextElement>(element);
          if (RedactText(text, outer)) {
            changed = true;
            *glyphsGone = true;
            // Glyphs painted with a tiling pattern: its cell may hold what
            // lay under the areas too.
            CutTiles(*text, outer);
            for (const TextRunPtr& run : text->runs) CutTiles(*run, outer);
          }
          kept.push_back(std::move(element));
          break;
        }
        case kElementPath: {
          auto& path = static_cast<PathElement&>(*element);
          std::vector<ElementPtr> pieces;
          if (CutPath(path, outer, pieces)) {
            changed = true;
            CutTiles(path, outer);
            for (ElementPtr& piece : pieces) {
              CutTiles(*piece, outer);
              kept.push_back(std::move(piece));
            }
          } else {
            kept.push_back(std::move(element));
          }
          break;
        }
        case kElementShading: {
          if (ClipOut(*element, outer)) changed = true;
          kept.push_back(std::move(element));
          break;
        }
        case kElementImage: {
          auto& image = static_cast<XObjectElement&>(*element);
          const QPDFObjGen was = Original(image);
          bool remove = false;
          if (RedactImage(image, outer, &remove)) {
            changed = true;
            replaced_.insert(was);
          }
          if (!remove) kept.push_back(std::move(element));
          break;
        }
        case kElementForm: {
          auto& form = static_cast<XObjectElement&>(*element);
          const QPDFObjGen was = Original(form);
          if (RedactForm(form, outer, depth, glyphsGone)) {
            changed = true;
            replaced_.insert(was);
          }
          kept.push_back(std::move(element));
          break;
        }
        case kElementPostScript: {
          // What it paints, and where, no reader can tell: it goes.
          replaced_.insert(Original(static_cast<XObjectElement&>(*element)));
          changed = true;
          break;
        }
        case kElementContainer:
        case kElementGroup: {
          auto& mark = static_cast<MarkElement&>(*element);
          bool inner = false;
          if (mark.content != nullptr && Walk(mark.content->elements, outer, depth + 1, &inner)) changed = true;
          if (inner) {
            *glyphsGone = true;
            NoteMarkedContent(mark);
            DropReplacementText(mark);
          }
          kept.push_back(std::move(element));
          break;
        }
        default:
          kept.push_back(std::move(element));
          break;
      }
    }
    elements = std::move(kept);
    return changed;
  }

  // The marked-content numbers of the page's own stream whose glyphs went.
  const std::set<long long>& GoneMarkedContent() const { return mcids_; }

  // The XObjects this pass drew as copies or dropped, as they were.
  const std::set<QPDFObjGen>& Replaced() const { return replaced_; }

  // An annotation's appearance stream placed on the page by its ctm: true
  // when a copy was cut (then it names the copy). Looked into whatever its
  // box: what it holds beyond its box is clipped, not gone.
  bool RedactAppearance(XObjectElement& appearance) {
    bool glyphs = false;
    return RedactForm(appearance, Matrix{}, 0, &glyphs, false);
  }

 private:
  // A tiling pattern painted where an area was keeps its cell, which may
  // hold what lay there. Its tiles repeat the cell, so what lies under an
  // area in one tile lies at the same place of the cell in each: the cell
  // is cut wherever a tile meets an area, and the element paints with the
  // copy. Where that would take too many tiles (or the pattern's steps or
  // matrix are degenerate), the copy paints nothing.
  void CutTiles(Element& element, const Matrix& outer) {
    GraphicState state = *element.state;
    bool swapped = false;
    for (Color* color : {&state.fill, &state.stroke}) {
      if (color->pattern == nullptr || !Has(color->pattern->object) || !color->pattern->object.isStream()) continue;
      QPDFObjectHandle original = color->pattern->object;
      if (!original.getDict().getKey("/PatternType").isInteger() || original.getDict().getKey("/PatternType").getIntValue() != 1) continue;
      Matrix matrix;
      if (QPDFObjectHandle m = original.getDict().getKey("/Matrix"); m.isMatrix()) {
        const QPDFObjectHandle::Matrix pm = m.getArrayAsMatrix();
        matrix = Matrix{{pm.a, pm.b, pm.c, pm.d, pm.e, pm.f}};
      }
      const Matrix toPage = matrix.Then(outer);
      ResourcePtr& cut = cutTiles_[Key{original.getObjGen(), toPage.m}];
      if (cut == nullptr) cut = CutCell(*color->pattern, toPage);
      if (original.isIndirect()) replaced_.insert(original.getObjGen());
      color->pattern = cut;
      swapped = true;
    }
    if (swapped) element.state = std::make_shared<const GraphicState>(std::move(state));
  }

  ResourcePtr Emptied(const Resource& pattern) {
    QPDFObjectHandle copy = pattern.object.copyStream();
    copy.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    copy.getDict().replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    auto resource = std::make_shared<Resource>(pattern);
    resource->object = copy;
    resource->holder = QPDFObjGen();
    return resource;
  }

  // The cell of a tiling pattern drawn on the page through toPage, cut by
  // the areas taken into each tile that meets them.
  ResourcePtr CutCell(const Resource& pattern, const Matrix& toPage) {
    constexpr std::size_t kMaxCutTiles = 256;
    constexpr int kMaxNesting = 8;
    QPDFObjectHandle dict = pattern.object.getDict();
    const std::optional<Matrix> back = toPage.Inverse();
    QPDFObjectHandle bbox = dict.getKey("/BBox");
    const double xs = dict.getKey("/XStep").isNumber() ? std::fabs(dict.getKey("/XStep").getNumericValue()) : 0;
    const double ys = dict.getKey("/YStep").isNumber() ? std::fabs(dict.getKey("/YStep").getNumericValue()) : 0;
    if (!back || !Finite(*back) || !bbox.isRectangle() || !(xs > 0) || !(ys > 0) || !std::isfinite(xs) ||
        !std::isfinite(ys) || nesting_ >= kMaxNesting) {
      return Emptied(pattern);
    }
    const QPDFObjectHandle::Rectangle b = bbox.getArrayAsRectangle();
    const double bx0 = std::min(b.llx, b.urx), bx1 = std::max(b.llx, b.urx);
    const double by0 = std::min(b.lly, b.ury), by1 = std::max(b.lly, b.ury);
    Areas cell;
    for (const Area& area : areas_.list) {
      std::vector<Pt> hull;
      Rect box;
      for (const Pt& p : area.hull) {
        hull.push_back(Map(*back, p.x, p.y));
        box.Add(hull.back().x, hull.back().y);
      }
      // Tile (i, j) covers the box moved by (i XStep, j YStep).
      const double i0 = std::ceil((box.left - bx1) / xs), i1 = std::floor((box.right - bx0) / xs);
      const double j0 = std::ceil((box.bottom - by1) / ys), j1 = std::floor((box.top - by0) / ys);
      if (!(i1 >= i0) || !(j1 >= j0)) continue;
      if ((i1 - i0 + 1) * (j1 - j0 + 1) > static_cast<double>(kMaxCutTiles - cell.list.size())) return Emptied(pattern);
      for (double i = i0; i <= i1; ++i) {
        for (double j = j0; j <= j1; ++j) {
          std::vector<Pt> moved;
          for (const Pt& p : hull) moved.push_back(Pt{p.x - i * xs, p.y - j * ys});
          AddArea(cell, Hull(std::move(moved)));
        }
      }
    }
    if (cell.list.empty()) return std::make_shared<Resource>(pattern);
    XObjectElement form(kElementForm);
    form.cosId = pattern.cosId;
    auto copy = std::make_shared<Resource>(pattern);
    copy->object = pattern.object.copyStream();
    copy->holder = QPDFObjGen();
    form.xobject = copy;
    Redactor inner(cell, doc_, nesting_ + 1);
    bool glyphs = false;
    inner.Walk(FormContent(form).elements, Matrix{}, formDepth_ + 1, &glyphs);
    RewriteForm(form);
    doc_.MarkChanged(copy->object.getObjGen());
    return form.xobject;
  }

  static QPDFObjGen Original(const XObjectElement& element) {
    return element.xobject != nullptr && Has(element.xobject->object) ? element.xobject->object.getObjGen() : QPDFObjGen();
  }

  Rect BoxIn(const Element& element, const Matrix& outer) const {
    const Rect local = element.Box();
    if (local.empty) return local;
    return Transform(outer, local.left, local.bottom, local.right, local.top);
  }

  bool RedactText(const std::shared_ptr<TextElement>& text, const Matrix& outer) {
    ReadTextRuns(text);
    std::vector<TextRunPtr> kept;
    bool removed = false;
    for (const TextRunPtr& run : text->runs) {
      // A run shown upright and written across lies within a band of its
      // baseline: far from every area, it is not laid out.
      const Matrix m = run->tm.Then(run->ctm).Then(outer);
      const bool across = run->measure.loaded != nullptr && run->measure.loaded->wMode != 1;
      if (across && m.m[1] == 0 && m.m[2] == 0 && std::isfinite(m.m[3]) && std::isfinite(m.m[5])) {
        const double size = std::abs(run->state->fontSize) * 2 + std::abs(run->state->rise);
        const double a = m.m[5] - std::abs(m.m[3]) * size, b = m.m[5] + std::abs(m.m[3]) * size;
        if (b < areas_.box.bottom || areas_.box.top < a) {
          kept.push_back(run);
          continue;
        }
      }
      if (run->measure.loaded == nullptr) {
        // A font the engine cannot measure: the run counts as an em a code
        // wide, and goes whole when that meets an area.
        const GraphicState& st = *run->state;
        const double width = static_cast<double>(run->bytes.size()) * std::abs(st.fontSize) * st.horizontalScale / 100;
        const double low = st.rise - std::abs(st.fontSize) * 0.3, high = st.rise + std::abs(st.fontSize) * 1.2;
        if (areas_.Meet(Hull({Map(m, 0, low), Map(m, width, low), Map(m, width, high), Map(m, 0, high)}))) {
          removed = true;
          NoteType3(*run);
        } else {
          kept.push_back(run);
        }
        continue;
      }
      const std::vector<RunGlyph> glyphs = GlyphsOfRun(*run);
      std::vector<bool> gone(glyphs.size(), false);
      bool any = false;
      const Rect& near = areas_.box;
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        Pt corners[4];
        double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
        for (int k = 0; k < 4; ++k) {
          corners[k] = Map(outer, glyphs[i].x[k], glyphs[i].y[k]);
          x0 = std::min(x0, corners[k].x), x1 = std::max(x1, corners[k].x);
          y0 = std::min(y0, corners[k].y), y1 = std::max(y1, corners[k].y);
        }
        // Most glyphs lie far from every area.
        if (x1 < near.left || near.right < x0 || y1 < near.bottom || near.top < y0) continue;
        gone[i] = areas_.Meet(Hull({corners[0], corners[1], corners[2], corners[3]}));
        any = any || gone[i];
      }
      if (!any) {
        kept.push_back(run);
        continue;
      }
      removed = true;
      NoteType3(*run);
      // What stays of the run: each stretch of kept glyphs, shown from the
      // place its first glyph had.
      for (std::size_t i = 0; i < glyphs.size();) {
        if (gone[i]) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j < glyphs.size() && !gone[j]) ++j;
        const std::size_t from = glyphs[i].byteOffset;
        const std::size_t to = glyphs[j - 1].byteOffset + glyphs[j - 1].byteLength;
        auto piece = std::static_pointer_cast<TextRunElement>(run->Clone());
        piece->bytes = run->bytes.substr(from, to > from ? to - from : 0);
        piece->tm = glyphs[i].tm;
        piece->owner = text;
        kept.push_back(piece);
        i = j;
      }
    }
    if (!removed) return false;
    text->runs = std::move(kept);
    text->edited = true;
    return true;
  }

  // A Type 3 font of the page's own content lost glyphs: its procedures
  // for them may show what lay under the areas.
  void NoteType3(const TextRunElement& run) {
    if (formDepth_ != 0 || run.state->font == nullptr) return;
    QPDFObjectHandle font = run.state->font->object;
    if (Has(font) && font.isDictionary() && font.isIndirect() && font.getKey("/Subtype").isNameAndEquals("/Type3")) {
      type3Cut_.insert(font.getObjGen());
    }
  }

 public:
  // The Type 3 fonts whose glyphs went from the page's own content: the
  // page shows a copy of each that holds the procedures of the codes it
  // still shows and no others (a font that other pages or forms also name
  // keeps its procedures there).
  void DropGoneType3Glyphs(std::vector<ElementPtr>& elements) {
    if (type3Cut_.empty()) return;
    struct Use {
      QPDFObjectHandle font;
      std::set<const Resource*> resources;
      std::set<unsigned char> codes;
    };
    std::map<QPDFObjGen, Use> uses;
    auto note = [&](const ResourcePtr& font) -> Use* {
      if (font == nullptr || !Has(font->object) || !font->object.isIndirect()) return nullptr;
      auto found = type3Cut_.find(font->object.getObjGen());
      if (found == type3Cut_.end()) return nullptr;
      Use& use = uses[*found];
      use.font = font->object;
      use.resources.insert(font.get());
      return &use;
    };
    std::vector<const std::vector<ElementPtr>*> lists{&elements};
    for (std::size_t at = 0; at < lists.size(); ++at) {
      if (lists.size() > static_cast<std::size_t>(limits::kMaxContentNesting) * 64) Fail(kErrContentTooDeep);
      for (const ElementPtr& element : *lists[at]) {
        if (const auto* mark = dynamic_cast<const MarkElement*>(element.get()); mark != nullptr && mark->content != nullptr) {
          lists.push_back(&mark->content->elements);
          continue;
        }
        if (element->kind != kElementText) continue;
        auto text = std::static_pointer_cast<TextElement>(element);
        ReadTextRuns(text);
        note(text->state->font);
        if (text->after != nullptr) note(text->after->font);
        for (const Op& op : text->ops) {
          for (const auto& [index, named] : op.resources) {
            if (named != nullptr && named->category == "/Font") note(named);
          }
        }
        for (const TextRunPtr& run : text->runs) {
          if (Use* use = note(run->state->font)) use->codes.insert(run->bytes.begin(), run->bytes.end());
        }
      }
    }
    for (auto& [id, use] : uses) {
      // The names of the codes still shown, through the font's differences.
      QPDFObjectHandle differences = use.font.getKey("/Encoding").isDictionary()
                                         ? use.font.getKey("/Encoding").getKey("/Differences")
                                         : QPDFObjectHandle();
      QPDFObjectHandle procs = use.font.getKey("/CharProcs");
      if (!differences.isArray() || !procs.isDictionary()) continue;
      std::set<std::string> shown;
      long long code = 0;
      for (auto& item : differences.aitems()) {
        if (item.isInteger()) {
          code = item.getIntValue();
        } else if (item.isName()) {
          if (code >= 0 && code < 256 && use.codes.count(static_cast<unsigned char>(code)) != 0) shown.insert(item.getName());
          ++code;
        }
      }
      QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
      for (auto& [name, proc] : procs.ditems()) {
        if (shown.count(name) != 0) kept.replaceKey(name, proc);
      }
      QPDFObjectHandle copy = doc_.Pdf().makeIndirectObject(use.font.shallowCopy());
      copy.replaceKey("/CharProcs", kept);
      doc_.MarkChanged(copy.getObjGen());
      for (const Resource* resource : use.resources) resource->object = copy;
      replaced_.insert(id);
    }
  }

 private:
  // Replacement texts said what the removed glyphs were.
  // A form's numbers belong to the form's own structure parents.
  void NoteMarkedContent(const MarkElement& mark) {
    if (formDepth_ != 0) return;
    QPDFObjectHandle properties = mark.properties;
    if ((!Has(properties) || !properties.isDictionary()) && mark.propertiesResource != nullptr) {
      properties = mark.propertiesResource->object;
    }
    if (Has(properties) && properties.isDictionary() && properties.getKey("/MCID").isInteger()) {
      mcids_.insert(properties.getKey("/MCID").getIntValue());
    }
  }

  void DropReplacementText(MarkElement& mark) {
    QPDFObjectHandle properties = mark.properties;
    if (!Has(properties) || !properties.isDictionary()) {
      if (mark.propertiesResource == nullptr || !Has(mark.propertiesResource->object) ||
          !mark.propertiesResource->object.isDictionary()) {
        return;
      }
      properties = mark.propertiesResource->object;
    }
    bool says = false;
    for (const char* key : {"/ActualText", "/Alt", "/E"}) says = says || properties.hasKey(key);
    if (!says) return;
    // Written inline from now on: a /Properties resource may be shared.
    QPDFObjectHandle copy = properties.shallowCopy();
    for (const char* key : {"/ActualText", "/Alt", "/E"}) copy.removeKey(key);
    mark.properties = copy;
    mark.propertiesResource = nullptr;
  }

  // A path cut at the areas: what it fills less the areas, the lines it
  // strokes less the areas; false when it does not meet them.
  bool CutPath(PathElement& path, const Matrix& outer, std::vector<ElementPtr>& pieces) {
    if (path.paint == "n" || path.segments.empty()) return false;
    const Matrix full = path.ctm.Then(outer);
    if (!areas_.MeetBox(BoxIn(path, outer))) return false;
    const std::optional<Matrix> back = full.Inverse();
    const std::vector<Subpath> subpaths = SubpathsOf(ConstructionOps(path), full);
    if (!back || !Finite(full)) {
      pieces.clear();  // drawn through a flat matrix it draws nothing
      return true;
    }
    bool met = false;
    for (const Subpath& sub : subpaths) {
      if (sub.points.size() == 1) {
        met = met || areas_.Meet(sub.points);
        continue;
      }
      for (std::size_t i = 0; i + 1 < sub.points.size() + (sub.closed ? 1 : 0) && !met; ++i) {
        met = areas_.Meet({sub.points[i], sub.points[(i + 1) % sub.points.size()]});
      }
      if (Fills(path.paint) && sub.points.size() >= 3) met = met || areas_.Meet(Hull(sub.points));
    }
    if (!met) return false;
    if (Fills(path.paint)) {
      const bool evenOdd = path.paint.back() == '*';
      BMultiPolygon shape;
      for (const Subpath& sub : subpaths) {
        if (sub.points.size() < 3) continue;
        const BMultiPolygon ring = FilledBy(sub.points);
        BMultiPolygon next;
        if (evenOdd) {
          bg::sym_difference(shape, ring, next);
        } else {
          bg::union_(shape, ring, next);
        }
        shape = std::move(next);
      }
      BMultiPolygon left;
      bg::difference(shape, areas_.shape, left);
      auto fill = std::static_pointer_cast<PathElement>(path.Clone());
      fill->segments.clear();
      fill->paintWord.reset();
      fill->clipsAs = nullptr;
      fill->paint = "f*";
      for (const BPolygon& polygon : left) {
        AppendRing(fill->segments, *back, polygon.outer(), true);
        for (const auto& inner : polygon.inners()) AppendRing(fill->segments, *back, inner, true);
      }
      if (!fill->segments.empty()) pieces.push_back(fill);
    }
    if (Strokes(path.paint)) {
      auto stroke = std::static_pointer_cast<PathElement>(path.Clone());
      stroke->segments.clear();
      stroke->paintWord.reset();
      stroke->clipsAs = nullptr;
      stroke->paint = "S";
      for (const Subpath& sub : subpaths) {
        BLine line;
        for (const Pt& p : sub.points) bg::append(line, BPoint(p.x, p.y));
        if (sub.closed && !sub.points.empty()) bg::append(line, BPoint(sub.points.front().x, sub.points.front().y));
        if (line.size() < 2) continue;
        BMultiLine left;
        bg::difference(line, areas_.shape, left);
        for (const BLine& piece : left) AppendRing(stroke->segments, *back, piece, false);
      }
      if (!stroke->segments.empty()) pieces.push_back(stroke);
    }
    if (path.clipsAs != nullptr) {
      // The clip the path also set stays as it was, drawing nothing.
      auto clip = std::static_pointer_cast<PathElement>(path.Clone());
      clip->paint = "n";
      clip->paintWord.reset();
      pieces.push_back(clip);
    }
    return true;
  }

  // A shading is painted over its clip: the areas are taken out of it.
  bool ClipOut(Element& element, const Matrix& outer) {
    const Rect box = BoxIn(element, outer);
    if (!box.empty && !areas_.MeetBox(box)) return false;
    const std::optional<Matrix> back = outer.Inverse();
    if (!back) return false;
    auto node = std::make_shared<ClipNode>();
    node->parent = element.clip;
    node->ctm = *back;
    node->evenOdd = true;
    node->depth = element.clip ? element.clip->depth + 1 : 1;
    if (node->depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
    // Everything, less each area.
    const double big = 1e6;
    node->path.push_back(NumberOp("re", {-big, -big, 2 * big, 2 * big}));
    for (const Area& area : areas_.list) {
      for (std::size_t i = 0; i < area.hull.size(); ++i) {
        node->path.push_back(NumberOp(i == 0 ? "m" : "l", {area.hull[i].x, area.hull[i].y}));
      }
      node->path.push_back(Op{"h", {}, {}});
    }
    element.clip = node;
    return true;
  }

  // The samples of an image whose cells meet an area are overwritten (the
  // mark's interior color where the image's space takes it, else white;
  // an image mask's samples no longer paint) and the image written anew;
  // an image that cannot be decoded goes whole (*remove). A soft mask's
  // cells there become transparent.
  bool RedactImage(XObjectElement& image, const Matrix& outer, bool* remove, bool softMask = false) {
    if (!areas_.MeetBox(BoxIn(image, outer))) return false;
    const Matrix full = image.ctm.Then(outer);
    const std::optional<Matrix> inverse = full.Inverse();
    images::Description d;
    std::string samples;
    try {
      if (!inverse || !Finite(full)) Fail(kErrBadImage);
      d = images::Describe(image);
      samples = images::DecodeSamples(image, d);
    } catch (const cos::CosError&) {
      *remove = true;
      return true;
    }
    const int components = d.mask ? 1 : d.components;
    const std::uint64_t rowBytes = d.RowBytes();
    const unsigned max = (1u << d.bits) - 1;
    std::string family = d.space.isName() ? d.space.getName() : "";
    if (d.space.isArray() && d.space.getArrayNItems() > 0 && d.space.getArrayItem(0).isName()) {
      family = d.space.getArrayItem(0).getName();
    }
    auto valuesFor = [&](const Area& area) {
      std::vector<unsigned> values(static_cast<std::size_t>(components), 0);
      if (softMask) return values;
      if (d.mask) {
        // Decode [1 0] paints with 1s: the sample that does not paint.
        const bool inverted = d.decode.size() >= 2 && d.decode[0] > d.decode[1];
        values[0] = inverted ? 0 : 1;
        return values;
      }
      const bool device = family == "/DeviceGray" || family == "/DeviceRGB" || family == "/DeviceCMYK" || family == "/ICCBased";
      const std::vector<double> color = InSpaceOf(area.interior, components);
      if (device && !color.empty()) {
        for (int k = 0; k < components; ++k) values[k] = static_cast<unsigned>(std::lround(color[k] * max));
        return values;
      }
      // White: full light, no ink.
      const bool light = family == "/DeviceGray" || family == "/DeviceRGB" || family == "/CalGray" ||
                         family == "/CalRGB" || (family == "/ICCBased" && components != 4);
      if (light) std::fill(values.begin(), values.end(), max);
      return values;
    };
    auto set = [&](long long row, long long column, const std::vector<unsigned>& values) {
      for (int k = 0; k < components; ++k) {
        const std::uint64_t bit = (static_cast<std::uint64_t>(column) * components + k) * d.bits;
        unsigned char* at = reinterpret_cast<unsigned char*>(samples.data()) + rowBytes * row + bit / 8;
        if (d.bits == 16) {
          at[0] = static_cast<unsigned char>(values[k] >> 8);
          at[1] = static_cast<unsigned char>(values[k]);
        } else if (d.bits == 8) {
          at[0] = static_cast<unsigned char>(values[k]);
        } else {
          const unsigned shift = 8 - d.bits - static_cast<unsigned>(bit % 8);
          at[0] = static_cast<unsigned char>((at[0] & ~(max << shift)) | (values[k] << shift));
        }
      }
    };
    const double w = static_cast<double>(d.width), h = static_cast<double>(d.height);
    bool any = false;
    for (const Area& area : areas_.list) {
      // Only the cells under the area's box in the image's own space.
      double c0 = HUGE_VAL, c1 = -HUGE_VAL, r0 = HUGE_VAL, r1 = -HUGE_VAL;
      for (const Pt& p : area.hull) {
        const Pt u = Map(*inverse, p.x, p.y);
        c0 = std::min(c0, u.x * w), c1 = std::max(c1, u.x * w);
        r0 = std::min(r0, (1 - u.y) * h), r1 = std::max(r1, (1 - u.y) * h);
      }
      if (!(c1 >= 0 && c0 <= w && r1 >= 0 && r0 <= h)) continue;
      const long long cFrom = std::max(0LL, static_cast<long long>(std::floor(c0)) - 1);
      const long long cTo = std::min(d.width - 1, static_cast<long long>(std::ceil(c1)) + 1);
      const long long rFrom = std::max(0LL, static_cast<long long>(std::floor(r0)) - 1);
      const long long rTo = std::min(d.height - 1, static_cast<long long>(std::ceil(r1)) + 1);
      const std::vector<unsigned> values = valuesFor(area);
      for (long long r = rFrom; r <= rTo; ++r) {
        for (long long c = cFrom; c <= cTo; ++c) {
          const double x0 = c / w, x1 = (c + 1) / w, y0 = 1 - (r + 1) / h, y1 = 1 - r / h;
          const std::vector<Pt> cell = Hull({Map(full, x0, y0), Map(full, x1, y0), Map(full, x1, y1), Map(full, x0, y1)});
          if (!ConvexMeet(cell, area.hull)) continue;
          set(r, c, values);
          any = true;
        }
      }
    }
    if (!any) return false;
    if (image.xobject != nullptr) {
      // Written as a copy: others may draw the image as it was.
      QPDFObjectHandle copy = image.xobject->object.copyStream();
      copy.replaceStreamData(CompressContent(samples), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
      copy.getDict().removeKey("/DecodeParms");
      if (d.IsJpx()) {
        // The samples are no longer a codestream's: the dictionary says
        // what the codestream did, and its opacity becomes a soft mask.
        copy.getDict().removeKey("/SMaskInData");
        if (!d.mask) {
          copy.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(d.bits));
          copy.getDict().replaceKey("/ColorSpace", d.space);
          copy.getDict().removeKey("/Decode");
        }
        QPDFObjectHandle softMask;
        try {
          softMask = images::JpxSoftMask(image, d);
        } catch (const cos::CosError&) {
          *remove = true;
          return true;
        }
        if (softMask.isStream()) copy.getDict().replaceKey("/SMask", softMask);
      }
      // Its soft mask or stencil mask would still show the shapes under
      // the area.
      for (const char* key : {"/SMask", "/Mask"}) {
        QPDFObjectHandle stencil = copy.getDict().getKey(key);
        if (!stencil.isStream()) continue;
        auto mask = std::make_shared<XObjectElement>(kElementImage);
        mask->ctm = image.ctm;
        mask->cosId = image.cosId;
        mask->xobject = std::make_shared<Resource>(Resource{"/XObject", "", stencil, image.xobject->cosId, {}});
        bool unreadable = false;
        if (RedactImage(*mask, outer, &unreadable, std::string(key) == "/SMask")) {
          if (unreadable) {
            *remove = true;
            return true;
          }
          copy.getDict().replaceKey(key, mask->xobject->object);
        }
      }
      auto resource = std::make_shared<Resource>(*image.xobject);
      resource->object = copy;
      resource->holder = QPDFObjGen();
      image.xobject = resource;
      return true;
    }
    // Inline: the samples in hexadecimal, which no "EI" can appear in.
    std::vector<Operand> entries;
    std::vector<std::pair<std::size_t, ResourcePtr>> resources;
    for (std::size_t i = 0; i + 1 < image.inlineEntries.size(); i += 2) {
      const Operand& key = image.inlineEntries[i];
      const std::string name = Has(key.object) && key.object.isName() ? key.object.getName() : "";
      if (name == "/F" || name == "/Filter" || name == "/DP" || name == "/DecodeParms") continue;
      for (const auto& [index, resource] : image.inlineResources) {
        if (index == i + 1) resources.emplace_back(entries.size() + 1, resource);
      }
      entries.push_back(key);
      entries.push_back(image.inlineEntries[i + 1]);
    }
    Operand filterKey, filterValue;
    filterKey.object = QPDFObjectHandle::newName("/F");
    filterValue.object = QPDFObjectHandle::newName("/AHx");
    entries.push_back(filterKey);
    entries.push_back(filterValue);
    static const char kHex[] = "0123456789ABCDEF";
    std::string data = " ";
    data.reserve(samples.size() * 2 + 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto c = static_cast<unsigned char>(samples[i]);
      data += kHex[c >> 4];
      data += kHex[c & 15];
      if (i % 40 == 39) data += '\n';
    }
    data += ">\n";
    image.inlineEntries = std::move(entries);
    image.inlineResources = std::move(resources);
    image.inlineData = std::move(data);
    return true;
  }

  bool RedactForm(XObjectElement& form, const Matrix& outer, int depth, bool* glyphsGone, bool byBox = true) {
    if (form.xobject == nullptr || !Has(form.xobject->object) || !form.xobject->object.isStream()) return false;
    // A form drawn again at the same place becomes the same; drawn
    // elsewhere, other parts of it lie under the areas.
    const Key id{form.xobject->object.getObjGen(), form.ctm.Then(outer).m};
    if (auto done = done_.find(id); done != done_.end()) {
      // Drawn before on this page: it is drawn as what it became.
      if (done->second == nullptr) return false;
      form.xobject = done->second;
      form.content = nullptr;
      return true;
    }
    // A form without a box to rule it out is looked into.
    const Rect box = BoxIn(form, outer);
    if (byBox && !box.empty && !areas_.MeetBox(box)) return false;
    done_[id] = nullptr;  // a form that draws itself is not entered again
    Matrix matrix;
    QPDFObjectHandle m = form.xobject->object.getDict().getKey("/Matrix");
    if (m.isMatrix()) {
      const QPDFObjectHandle::Matrix fm = m.getArrayAsMatrix();
      matrix = Matrix{{fm.a, fm.b, fm.c, fm.d, fm.e, fm.f}};
    }
    bool inner = false;
    ++formDepth_;
    const bool cut = Walk(FormContent(form).elements, matrix.Then(form.ctm).Then(outer), depth + 1, &inner);
    --formDepth_;
    if (!cut) return false;
    if (inner) *glyphsGone = true;
    // Others may draw the form as it was: this page draws a copy, written
    // now though nothing names it until the pages are committed.
    QPDFObjectHandle copy = form.xobject->object.copyStream();
    auto resource = std::make_shared<Resource>(*form.xobject);
    resource->object = copy;
    resource->holder = QPDFObjGen();
    form.xobject = resource;
    RewriteForm(form);
    QPDFObjectHandle dict = copy.getDict();
    const std::shared_ptr<Buffer> data = copy.getStreamData(qpdf_dl_generalized);
    QPDFObjectHandle resources = WithoutReplaced(
        dict.getKey("/Resources"), std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), replaced_);
    if (!resources.isSameObjectAs(dict.getKey("/Resources"))) {
      dict.replaceKey("/Resources", resources);
      doc_.Adopt(resources, copy.getObjGen());
    }
    done_[id] = form.xobject;
    return true;
  }

  using Key = std::pair<QPDFObjGen, std::array<double, 6>>;
  const Areas& areas_;
  cos::CosDocument& doc_;
  std::map<Key, ResourcePtr> done_;
  std::set<QPDFObjGen> replaced_;
  std::map<Key, ResourcePtr> cutTiles_;
  std::set<QPDFObjGen> type3Cut_;
  int nesting_ = 0;
  std::set<long long> mcids_;
  int formDepth_ = 0;
};

// The structure elements that own the page's marked contents numbered in
// mcids: their replacement texts spoke of the glyphs that went. A damaged
// parent tree names none.
std::vector<QPDFObjectHandle> StructureOf(QPDF& pdf, QPDFObjectHandle page, const std::set<long long>& mcids) {
  std::vector<QPDFObjectHandle> found;
  QPDFObjectHandle key = page.getKey("/StructParents");
  QPDFObjectHandle root = pdf.getRoot().getKey("/StructTreeRoot");
  if (mcids.empty() || !key.isInteger() || !root.isDictionary() || !root.getKey("/ParentTree").isDictionary()) return found;
  try {
    QPDFNumberTreeObjectHelper tree(root.getKey("/ParentTree"), pdf);
    QPDFObjectHandle owners;
    if (!tree.findObject(key.getIntValue(), owners) || !owners.isArray()) return found;
    for (long long mcid : mcids) {
      if (mcid < 0 || mcid >= owners.getArrayNItems()) continue;
      QPDFObjectHandle element = owners.getArrayItem(static_cast<int>(mcid));
      if (element.isDictionary()) found.push_back(element);
    }
  } catch (const std::exception&) {
    found.clear();
  }
  return found;
}

// ---- overlay ----

// The settings of the look a mark leaves.
struct Overlay {
  std::vector<double> interior;  // none: nothing painted
  std::string text;              // in the font's standard encoding
  std::vector<double> textColor{0};
  double fontSize = 12;
  std::string face = "Helvetica";
  int align = 0;
  bool repeat = false;
  bool scaleToFit = false;
};

std::vector<double> Numbers(QPDFObjectHandle array) {
  std::vector<double> out;
  if (!array.isArray()) return out;
  for (auto& item : array.aitems()) {
    if (!item.isNumber() || !std::isfinite(item.getNumericValue())) return {};
    out.push_back(std::clamp(item.getNumericValue(), 0.0, 1.0));
  }
  if (out.size() != 1 && out.size() != 3 && out.size() != 4) out.clear();
  return out;
}

Overlay OverlayOf(QPDFObjectHandle dict) {
  Overlay o;
  o.interior = Numbers(dict.getKey("/IC"));
  QPDFObjectHandle text = dict.getKey("/OverlayText");
  if (text.isString()) {
    const std::string utf8 = text.getUTF8Value();
    std::string ascii;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        ascii += (c >= 32 ? static_cast<char>(c) : ' ');
      } else if ((c & 0xC0) != 0x80) {
        ascii += '?';  // one mark for each character the font cannot show
      }
    }
    o.text = ascii;
  }
  QPDFObjectHandle da = dict.getKey("/DA");
  if (da.isString()) {
    std::istringstream words(da.getStringValue());
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    auto number = [&](std::size_t i, double fallback) {
      try {
        const double v = std::stod(tokens.at(i));
        return std::isfinite(v) ? v : fallback;
      } catch (const std::exception&) {
        return fallback;
      }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string& t = tokens[i];
      if (t == "Tf" && i >= 2) {
        o.fontSize = number(i - 1, 12);
        o.face = tokens[i - 2].substr(tokens[i - 2].empty() || tokens[i - 2][0] != '/' ? 0 : 1);
      }
      const std::size_t n = t == "g" ? 1 : t == "rg" ? 3 : t == "k" ? 4 : 0;
      if (n != 0 && i >= n) {
        o.textColor.clear();
        for (std::size_t k = i - n; k < i; ++k) o.textColor.push_back(std::clamp(number(k, 0), 0.0, 1.0));
      }
    }
  }
  QPDFObjectHandle own = dict.getKey("/RedactMark");
  if (own.isDictionary()) {
    if (own.getKey("/FontFace").isString()) o.face = own.getKey("/FontFace").getUTF8Value();
    o.scaleToFit = own.getKey("/ScaleToFit").isBool() && own.getKey("/ScaleToFit").getBoolValue();
  }
  if (dict.getKey("/Q").isInteger()) o.align = static_cast<int>(std::clamp<long long>(dict.getKey("/Q").getIntValue(), 0, 2));
  o.repeat = dict.getKey("/Repeat").isBool() && dict.getKey("/Repeat").getBoolValue();
  if (!(o.fontSize > 0) || o.fontSize > 1e4) o.fontSize = 12;
  return o;
}

std::string ColorOps(const std::vector<double>& values, bool stroke) {
  std::string out;
  for (double v : values) {
    AppendNumber(out, v);
    out += ' ';
  }
  const char* op = values.size() == 1 ? "g" : values.size() == 3 ? "rg" : "k";
  out += op;
  if (stroke) out.back() = static_cast<char>(out.back() - 32);
  return out;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The look a mark leaves, as a form drawn on top of the page.
QPDFObjectHandle OverlayForm(cos::CosDocument& doc, const Mark& mark) {
  const Overlay o = OverlayOf(mark.dict);
  std::shared_ptr<const fonts::StandardMetrics> metrics = fonts::FindStandardFont(o.face);
  std::string face = o.face;
  if (metrics == nullptr || metrics->symbolic) {
    face = "Helvetica";
    metrics = fonts::FindStandardFont(face);
  }
  auto widthOf = [&](const std::string& text, double size) {
    double width = 0;
    for (unsigned char c : text) {
      if (metrics == nullptr) {
        width += 500;
        continue;
      }
      auto found = metrics->widthOfName.find(metrics->builtIn[c]);
      width += found != metrics->widthOfName.end() ? found->second : 500;
    }
    return width / 1000 * size;
  };
  std::string out;
  auto num = [&](double v) {
    AppendNumber(out, v);
    out += ' ';
  };
  if (!o.interior.empty()) {
    out += ColorOps(o.interior, false) + "\n";
    for (const std::vector<Pt>& hull : mark.quads) {
      for (std::size_t i = 0; i < hull.size(); ++i) {
        num(hull[i].x);
        num(hull[i].y);
        out += i == 0 ? "m " : "l ";
      }
      out += "h\n";
    }
    out += "f\n";
  }
  const Rect& box = mark.box;
  if (!o.text.empty() && !box.empty) {
    const double w = box.right - box.left, h = box.top - box.bottom;
    double size = o.fontSize;
    const double natural = widthOf(o.text, size);
    if (o.scaleToFit && natural > 0) size = std::min(size * w / natural, h);
    if (size > 0) {
      const double lineWidth = widthOf(o.text, size);
      std::vector<std::string> lines;
      if (o.repeat && lineWidth > 0) {
        // The text again and again, line after line, as far as the area goes.
        const std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(w / (widthOf(o.text + " ", size))));
        const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(h / size), 200));
        std::string line;
        for (std::size_t i = 0; i < std::min<std::size_t>(perLine, 200); ++i) line += (i == 0 ? "" : " ") + o.text;
        lines.assign(count, line);
      } else {
        lines.push_back(o.text);
      }
      out += "BT /F0 ";
      num(size);
      out += "Tf " + ColorOps(o.textColor, false) + "\n";
      const double top = box.bottom + h / 2 + size * lines.size() / 2;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const double width = widthOf(lines[i], size);
        const double x = o.align == 1 ? box.left + (w - width) / 2 : o.align == 2 ? box.right - width : box.left;
        out += "1 0 0 1 ";
        num(x);
        num(top - size * (i + 1) + size * 0.22);
        out += "Tm (" + Escaped(lines[i]) + ") Tj\n";
      }
      out += "ET\n";
    }
  }
  QPDFObjectHandle font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 >>");
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + face));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F0", font);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  QPDFObjectHandle form = doc.Pdf().newStream(CompressContent(out));
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.left, box.bottom, box.right, box.top)));
  dict.replaceKey("/Resources", resources);
  return form;
}

// ---- annotations ----

bool RectMeets(const Areas& areas, QPDFObjectHandle annot) {
  QPDFObjectHandle rect = annot.getKey("/Rect");
  if (!rect.isRectangle()) return false;
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  Rect box;
  box.Add(r.llx, r.lly);
  box.Add(r.urx, r.ury);
  return areas.MeetBox(box);
}

bool IsSubtype(QPDFObjectHandle annot, const char* name) {
  return annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals(name);
}

// Takes an item out of an array by identity; true when it was there.
bool RemoveFrom(QPDFObjectHandle array, QPDFObjectHandle item) {
  if (!array.isArray() || !item.isIndirect()) return false;
  bool found = false;
  for (int i = array.getArrayNItems(); i-- > 0;) {
    QPDFObjectHandle entry = array.getArrayItem(i);
    if (entry.isIndirect() && entry.getObjGen() == item.getObjGen()) {
      array.eraseItem(i);
      found = true;
    }
  }
  return found;
}

// A widget that goes leaves its field; a field left with no widgets goes
// with its value, and so on up the field tree.
void RemoveWidget(cos::CosDocument& doc, QPDFObjectHandle widget) {
  QPDFObjectHandle acroForm = doc.Pdf().getRoot().getKey("/AcroForm");
  QPDFObjectHandle fields = acroForm.isDictionary() ? acroForm.getKey("/Fields") : QPDFObjectHandle();
  QPDFObjectHandle node = widget;
  for (int depth = 0; depth < limits::kMaxContentNesting && node.isDictionary(); ++depth) {
    QPDFObjectHandle parent = node.getKey("/Parent");
    if (parent.isDictionary()) {
      QPDFObjectHandle kids = parent.getKey("/Kids");
      if (RemoveFrom(kids, node)) {
        if (kids.isIndirect()) doc.MarkChanged(kids.getObjGen());
        doc.MarkChanged(parent);
      }
      if (kids.isArray() && kids.getArrayNItems() > 0) return;
      node = parent;
      continue;
    }
    if (RemoveFrom(fields, node)) {
      if (fields.isIndirect()) doc.MarkChanged(fields.getObjGen());
      doc.MarkChanged(acroForm);
    }
    return;
  }
}

// What a page becomes, made before anything is committed.
// An appearance stream of an annotation that stays, to be replaced by its
// redacted copy: in holder (the /AP dictionary or a dictionary of states)
// under key.
struct AppearanceCut {
  QPDFObjectHandle annot;
  QPDFObjectHandle holder;
  std::string key;
  QPDFObjectHandle stream;
};

struct PagePlan {
  QPDFObjectHandle page;
  std::vector<Mark> marks;
  std::shared_ptr<Content> content;
  Written written;
  bool rewritten = false;
  std::vector<QPDFObjectHandle> structure;  // whose replacement texts go
  std::vector<AppearanceCut> appearances;
};

// Where readers draw an appearance stream: its /BBox taken through its
// /Matrix, fitted onto the annotation's /Rect (none for a box or a
// rectangle without area).
std::optional<Matrix> AppearancePlacement(QPDFObjectHandle stream, QPDFObjectHandle rect) {
  QPDFObjectHandle dict = stream.getDict();
  if (!rect.isRectangle() || !dict.getKey("/BBox").isRectangle()) return std::nullopt;
  const QPDFObjectHandle::Rectangle b = dict.getKey("/BBox").getArrayAsRectangle();
  Matrix matrix;
  if (QPDFObjectHandle m = dict.getKey("/Matrix"); m.isMatrix()) {
    const QPDFObjectHandle::Matrix fm = m.getArrayAsMatrix();
    matrix = Matrix{{fm.a, fm.b, fm.c, fm.d, fm.e, fm.f}};
  }
  const Rect box = Transform(matrix, b.llx, b.lly, b.urx, b.ury);
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  const double x0 = std::min(r.llx, r.urx), y0 = std::min(r.lly, r.ury);
  const double width = std::fabs(r.urx - r.llx), height = std::fabs(r.ury - r.lly);
  const double boxWidth = box.right - box.left, boxHeight = box.top - box.bottom;
  if (box.empty || !(boxWidth > 0) || !(boxHeight > 0) || !(width > 0) || !(height > 0)) return std::nullopt;
  const double sx = width / boxWidth, sy = height / boxHeight;
  return Matrix{{sx, 0, 0, sy, x0 - sx * box.left, y0 - sy * box.bottom}};
}

// The appearances of the annotations that stay on the page (those whose
// /Rect meets an area go): a stream may draw beyond its /Rect, over an
// area, so each is cut as a form placed where readers draw it.
void CutAppearances(Redactor& redactor, PagePlan& plan, const Areas& areas, cos::CosDocument& doc) {
  QPDFObjectHandle annots = plan.page.getKey("/Annots");
  if (!annots.isArray()) return;
  std::set<QPDFObjGen> applied;
  for (const Mark& mark : plan.marks) applied.insert(mark.dict.getObjGen());
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (!annot.isDictionary() || (annot.isIndirect() && applied.count(annot.getObjGen()) != 0)) continue;
    if (IsSubtype(annot, "/Redact") || IsSubtype(annot, "/Popup") || RectMeets(areas, annot)) continue;
    QPDFObjectHandle appearances = annot.getKey("/AP");
    if (!appearances.isDictionary()) continue;
    auto cut = [&](QPDFObjectHandle holder, const std::string& key) {
      QPDFObjectHandle stream = holder.getKey(key);
      if (!stream.isStream()) return;
      const std::optional<Matrix> placed = AppearancePlacement(stream, annot.getKey("/Rect"));
      if (!placed) return;
      XObjectElement form(kElementForm);
      form.cosId = doc.Id();
      form.ctm = *placed;
      form.xobject = std::make_shared<Resource>(Resource{"/XObject", "/Appearance", stream, doc.Id(), {}});
      if (redactor.RedactAppearance(form)) plan.appearances.push_back({annot, holder, key, form.xobject->object});
    };
    for (const char* which : {"/N", "/R", "/D"}) {
      QPDFObjectHandle entry = appearances.getKey(which);
      if (entry.isStream()) {
        cut(appearances, which);
      } else if (entry.isDictionary()) {
        for (const std::string& state : entry.getKeys()) cut(entry, state);
      }
    }
  }
}

void Commit(pages::Opened& opened, PagePlan& plan, const Areas& areas) {
  cos::CosDocument& doc = opened.cos;
  QPDFObjectHandle page = plan.page;
  if (plan.rewritten) {
    QPDFObjectHandle stream = doc.Pdf().newStream();
    stream.replaceStreamData(CompressContent(plan.written.data), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    doc.MarkChanged(stream.getObjGen());
    page.replaceKey("/Contents", stream);
    if (plan.written.changed) {
      page.replaceKey("/Resources", plan.written.resources);
      doc.Adopt(plan.written.resources, page.getObjGen());
    }
  }
  // The marks applied, what else meets their areas, and the popups of
  // both, go from the page.
  std::set<QPDFObjGen> applied;
  for (const Mark& mark : plan.marks) applied.insert(mark.dict.getObjGen());
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (annots.isArray()) {
    std::set<QPDFObjGen> gone;
    std::vector<QPDFObjectHandle> widgets;
    for (auto& annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      const bool mark = annot.isIndirect() && applied.count(annot.getObjGen()) != 0;
      // Marks not applied now stay for a later apply.
      const bool meets = !mark && !IsSubtype(annot, "/Redact") && !IsSubtype(annot, "/Popup") && RectMeets(areas, annot);
      if (!mark && !meets) continue;
      if (annot.isIndirect()) gone.insert(annot.getObjGen());
      QPDFObjectHandle popup = annot.getKey("/Popup");
      if (popup.isIndirect()) gone.insert(popup.getObjGen());
      if (IsSubtype(annot, "/Widget")) widgets.push_back(annot);
    }
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      const bool parentGone = annot.isDictionary() && annot.getKey("/Parent").isIndirect() && IsSubtype(annot, "/Popup") &&
                              gone.count(annot.getKey("/Parent").getObjGen()) != 0;
      if ((annot.isIndirect() && gone.count(annot.getObjGen()) != 0) || parentGone) continue;
      kept.appendItem(annot);
    }
    for (QPDFObjectHandle& widget : widgets) RemoveWidget(doc, widget);
    page.replaceKey("/Annots", kept);
  }
  for (QPDFObjectHandle& element : plan.structure) {
    for (const char* key : {"/ActualText", "/Alt", "/E"}) element.removeKey(key);
    if (element.isIndirect()) doc.MarkChanged(element.getObjGen());
  }
  for (AppearanceCut& cut : plan.appearances) {
    cut.holder.replaceKey(cut.key, cut.stream);
    if (cut.holder.isIndirect()) doc.MarkChanged(cut.holder.getObjGen());
    if (cut.annot.isIndirect()) doc.MarkChanged(cut.annot.getObjGen());
  }
  page.removeKey("/Thumb");
  doc.NoteEdit(page);
  doc.MarkChanged(page);
  PageContentReplaced(opened.document, page);
}

// The originals of what the pass replaced where pages inherit them from the
// page tree: every page that inherits resources naming one gets resources
// of its own, without the originals it does not draw, and the node they
// were inherited from gives them up, so that no old bytes stay reachable.
void ReleaseInheritedOriginals(pages::Opened& opened, const std::set<QPDFObjGen>& replaced) {
  if (replaced.empty()) return;
  cos::CosDocument& doc = opened.cos;
  auto namesReplaced = [&](QPDFObjectHandle resources) {
    for (const char* category : {"/XObject", "/Pattern", "/Font"}) {
      QPDFObjectHandle entries = resources.getKey(category);
      if (!entries.isDictionary()) continue;
      for (auto& [name, value] : entries.ditems()) {
        if (value.isIndirect() && replaced.count(value.getObjGen()) != 0) return true;
      }
    }
    return false;
  };
  std::map<QPDFObjGen, QPDFObjectHandle> holders;
  const int count = pages::PageCount(opened);
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle page = pages::PageAt(opened, i);
    if (page.getKey("/Resources").isDictionary()) continue;
    QPDFObjectHandle holder;
    QPDFObjectHandle inherited = pages::Inherited(page, "/Resources", &holder);
    if (!inherited.isDictionary() || !holder.isInitialized() || !holder.isIndirect() || !namesReplaced(inherited)) {
      continue;
    }
    std::string data;
    QPDFObjectHandle contents = page.getKey("/Contents");
    for (QPDFObjectHandle& stream : contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents}) {
      if (!stream.isStream()) continue;
      try {
        const std::shared_ptr<Buffer> bytes = stream.getStreamData(qpdf_dl_generalized);
        data.append(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        data += '\n';
      } catch (const std::exception&) {
        // A stream that cannot be decoded draws nothing readers see.
      }
    }
    QPDFObjectHandle own = WithoutReplaced(inherited, data, replaced);
    if (own.isSameObjectAs(inherited)) own = inherited.shallowCopy();
    page.replaceKey("/Resources", own);
    doc.Adopt(own, page.getObjGen());
    doc.NoteEdit(page);
    doc.MarkChanged(page);
    holders.emplace(holder.getObjGen(), holder);
  }
  // Every page that inherited from them has resources of its own now.
  for (auto& [id, holder] : holders) {
    holder.removeKey("/Resources");
    doc.MarkChanged(id);
  }
}

}  // namespace
}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDModel {

using namespace content;

void RedactionsApply(PDDoc doc, const RedactionRecord* record) {
  if (record != nullptr && (record->numAnnots == 0 || record->annots == nullptr || record->numAnnots > kMaxMarks)) {
    Raise(kErrBadParameter);
  }
  pages::RequirePermission(doc, kPermOpModify);
  const int failAt = Thread().redactionFailAtPage;
  Thread().redactionFailAtPage = 0;
  cos::Run([&] {
    pages::Opened opened = pages::Open(doc);
    cos::CosDocument& cosDoc = opened.cos;
    cos::Hold(cosDoc.Lock());
    const int count = pages::PageCount(opened);
    // The marks of each page, in page order.
    std::map<int, PagePlan> plans;
    std::map<QPDFObjGen, int> pageOf;
    for (int i = 0; i < count; ++i) pageOf.emplace(pages::PageAt(opened, i).getObjGen(), i);
    auto add = [&](int index, QPDFObjectHandle dict) {
      PagePlan& plan = plans[index];
      plan.page = pages::PageAt(opened, index);
      for (const Mark& mark : plan.marks) {
        if (mark.dict.getObjGen() == dict.getObjGen()) return;
      }
      Mark mark;
      mark.dict = dict;
      mark.quads = AreasOf(dict, mark.box);
      plan.marks.push_back(std::move(mark));
    };
    if (record != nullptr) {
      for (ASUns32 i = 0; i < record->numAnnots; ++i) {
        cos::Resolved annot = cos::Resolve(record->annots[i]);
        if (annot.IsNull() || annot.doc != &cosDoc) Fail(kErrBadParameter);
        QPDFObjectHandle dict = annot.entry->object;
        if (!dict.isDictionary() || !dict.isIndirect() || !IsSubtype(dict, "/Redact")) Fail(kErrBadParameter);
        // The page that lists it: /P when it does, else the one whose
        // /Annots holds it.
        int index = -1;
        QPDFObjectHandle p = dict.getKey("/P");
        if (p.isIndirect()) {
          auto found = pageOf.find(p.getObjGen());
          if (found != pageOf.end()) {
            QPDFObjectHandle list = found->second >= 0 ? pages::PageAt(opened, found->second).getKey("/Annots") : QPDFObjectHandle();
            if (list.isArray()) {
              for (auto& item : list.aitems()) {
                if (item.isIndirect() && item.getObjGen() == dict.getObjGen()) index = found->second;
              }
            }
          }
        }
        for (int k = 0; k < count && index < 0; ++k) {
          QPDFObjectHandle list = pages::PageAt(opened, k).getKey("/Annots");
          if (!list.isArray()) continue;
          for (auto& item : list.aitems()) {
            if (item.isIndirect() && item.getObjGen() == dict.getObjGen()) index = k;
          }
        }
        if (index < 0) Fail(kErrBadParameter);
        add(index, dict);
      }
    } else {
      for (int i = 0; i < count; ++i) {
        QPDFObjectHandle list = pages::PageAt(opened, i).getKey("/Annots");
        if (!list.isArray()) continue;
        for (auto& item : list.aitems()) {
          if (item.isIndirect() && IsSubtype(item, "/Redact")) add(i, item);
        }
      }
    }
    if (plans.size() > kMaxMarks) Fail(kErrBadParameter);
    // Every page is cut before any is committed.
    std::map<int, Areas> areasOf;
    std::set<QPDFObjGen> replacedAll;
    int done = 0;
    for (auto& [index, plan] : plans) {
      Areas& areas = areasOf[index];
      for (const Mark& mark : plan.marks) {
        for (const std::vector<Pt>& hull : mark.quads) AddArea(areas, hull, Numbers(QPDFObjectHandle(mark.dict).getKey("/IC")));
      }
      plan.content = ReadPageContentCopy(doc, plan.page);
      bool glyphs = false;
      Redactor redactor(areas, cosDoc);
      if (!areas.list.empty()) {
        redactor.Walk(plan.content->elements, Matrix{}, 0, &glyphs);
        redactor.DropGoneType3Glyphs(plan.content->elements);
        CutAppearances(redactor, plan, areas, cosDoc);
      }
      const std::set<QPDFObjGen> replaced = redactor.Replaced();
      replacedAll.insert(replaced.begin(), replaced.end());
      plan.structure = StructureOf(cosDoc.Pdf(), plan.page, redactor.GoneMarkedContent());
      for (const Mark& mark : plan.marks) {
        auto overlay = std::make_shared<XObjectElement>(kElementForm);
        overlay->xobject = std::make_shared<Resource>(Resource{"/XObject", "/Overlay", OverlayForm(cosDoc, mark), cosDoc.Id(), {}});
        overlay->cosId = cosDoc.Id();
        plan.content->elements.push_back(overlay);
      }
      CopyCache copies;
      plan.written = WriteContent(*plan.content, cosDoc, copies, true);
      QPDFObjectHandle resources = WithoutReplaced(plan.written.resources, plan.written.data, replaced);
      if (!resources.isSameObjectAs(plan.written.resources)) {
        plan.written.resources = resources;
        plan.written.changed = true;
      }
      plan.rewritten = true;
      if (failAt != 0 && ++done == failAt) Fail(kErrGeneral);
    }
    for (auto& [index, plan] : plans) Commit(opened, plan, areasOf[index]);
    ReleaseInheritedOriginals(opened, replacedAll);
    // The next save rewrites the file: an update would keep the old bytes.
    if (!plans.empty()) opened.document.flags |= kDocRequiresFullSave;
  });
}

}  // namespace kestrel::engine::slots::PDModel
