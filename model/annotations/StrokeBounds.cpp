#include "model/annotations/StrokeBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Segment.h"

namespace kestrel {

namespace {

constexpr std::int32_t kMiterJoin = 0;
constexpr std::uint32_t kStrokeFlag = 1;
// Below this a direction is no direction: the points coincide, or the
// line turns straight back.
constexpr double kTiny = 1e-9;

struct Unit {
  double x = 0, y = 0;
};

Unit Towards(const CPoint& from, const CPoint& to) {
  const double dx = to.H - from.H, dy = to.V - from.V, length = std::hypot(dx, dy);
  return {dx / length, dy / length};
}

bool Same(const CPoint& a, const CPoint& b) { return a.H == b.H && a.V == b.V; }

}  // namespace

StrokeBounds::StrokeBounds(const CGraphicState& state)
    : half_(std::fabs(state.GetWidth()) / 2),
      miter_(state.GetLineJoin() == kMiterJoin),
      limit_(state.GetMiterLimit()) {}

void StrokeBounds::Add(double x, double y) {
  if (!any_) {
    left_ = right_ = x;
    bottom_ = top_ = y;
    any_ = true;
    return;
  }
  left_ = std::min(left_, x);
  right_ = std::max(right_, x);
  bottom_ = std::min(bottom_, y);
  top_ = std::max(top_, y);
}

void StrokeBounds::AddPolyline(const CPoint* points, std::size_t count, bool closed) {
  if (half_ == 0 || !miter_) return;
  // Repeated points draw no segment and make no join.
  std::vector<CPoint> p;
  p.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (p.empty() || !Same(p.back(), points[i])) p.push_back(points[i]);
  }
  if (closed && p.size() > 1 && Same(p.back(), p.front())) p.pop_back();
  const std::size_t m = p.size();
  if (m < 2) return;
  const std::size_t first = closed ? 0 : 1, last = closed ? m : m - 1;
  for (std::size_t i = first; i < last; ++i) {
    const CPoint& at = p[i];
    const Unit a = Towards(p[(i + m - 1) % m], at), b = Towards(at, p[(i + 1) % m]);
    // The tip lies on the outer bisector, half the width over the sine of
    // half the corner's angle away; past the limit the join is beveled,
    // inside half a width.
    const double sum = std::hypot(a.x + b.x, a.y + b.y), difference = std::hypot(a.x - b.x, a.y - b.y);
    if (sum < kTiny || difference < kTiny || 2 / sum > limit_) continue;
    const double reach = half_ * 2 / sum;
    Add(at.H + (a.x - b.x) / difference * reach, at.V + (a.y - b.y) / difference * reach);
  }
}

void StrokeBounds::AddPath(const CPath& path) {
  if ((path.GetPaintOp() & kStrokeFlag) == 0) return;
  std::vector<CPoint> line;
  const auto flush = [&](bool closed) {
    AddPolyline(line.data(), line.size(), closed);
    line.clear();
  };
  CPoint start;
  for (const auto& segment : path.GetSegments()) {
    const CSegment* s = segment.get();
    if (const auto* move = dynamic_cast<const CMoveTo*>(s)) {
      flush(false);
      start = move->Point;
      line.push_back(start);
    } else if (const auto* to = dynamic_cast<const CLineTo*>(s)) {
      line.push_back(to->Point);
    } else if (dynamic_cast<const CClosePath*>(s) != nullptr) {
      flush(true);
      line.push_back(start);  // the next segment starts where this one began
    } else if (const auto* rect = dynamic_cast<const CRectSegment*>(s)) {
      flush(false);
      const CPoint& o = rect->Point;
      const CPoint corners[] = {o, {o.H + rect->Width, o.V}, {o.H + rect->Width, o.V + rect->Height},
                                {o.H, o.V + rect->Height}};
      AddPolyline(corners, 4, true);
      start = o;
      line.push_back(start);
    } else {
      // A curve: its end point begins the next polyline.
      CPoint end;
      if (const auto* c = dynamic_cast<const CCurveTo*>(s)) end = c->Point3;
      if (const auto* v = dynamic_cast<const CCurveToV*>(s)) end = v->Point3;
      if (const auto* y = dynamic_cast<const CCurveToY*>(s)) end = y->Point3;
      flush(false);
      line.push_back(end);
    }
  }
  flush(false);
}

CRect StrokeBounds::Enclose(const CRect& box) const {
  if (!any_) return box;
  return CRect(std::min(box.LLx, left_), std::min(box.LLy, bottom_), std::max(box.URx, right_),
               std::max(box.URy, top_));
}

}  // namespace kestrel
