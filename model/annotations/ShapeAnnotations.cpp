#include "model/annotations/ShapeAnnotations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kStrokeFlag = 1;
constexpr std::uint32_t kFillFlag = 2;

bool Has(const CAnnotation& annotation, const char* key) {
  return binding::Cos::DictHasKeyByText(annotation.GetCosObj(), key) != 0;
}

// The ellipse inside the rectangle inset by h, from the top clockwise.
void AddEllipse(const CPath& path, const CRect& rect, double h) {
  const double left = rect.LLx + h, right = rect.URx - h, bottom = rect.LLy + h, top = rect.URy - h;
  const double rx = ((rect.URx - rect.LLx) - 2 * h) / 2, ry = ((rect.URy - rect.LLy) - 2 * h) / 2;
  const double cx = left + rx, cy = top - ry;
  const double kx = 0.552 * rx, ky = 0.552 * ry;
  path.MoveTo(cx, top);
  path.AddCurve(cx + kx, top, right, cy + ky, right, cy);
  path.AddCurve(right, cy - ky, cx + kx, bottom, cx, bottom);
  path.AddCurve(cx - kx, bottom, left, cy - ky, left, cy);
  path.AddCurve(left, cy + ky, cx - kx, top, cx, top);
  path.ClosePath();
}

// Stroked with the border when it has a width and "C" a color, filled
// with "IC" when it has one; a filled shape without a border is still
// drawn, filled only.
CForm* DrawShape(const CAnnotation& annotation, bool circle) {
  CPath path;
  CGraphicState state;
  std::uint32_t paint = 0;
  state.SetStrokeColor(annotation.GetColor());
  if (Has(annotation, "IC")) {
    const std::unique_ptr<CColor> interior(annotation.GetInteriorColor());
    if (interior != nullptr) {
      state.SetFillColor(*interior);
      paint |= kFillFlag;
    }
  }
  if (!annotation.ApplyBorderStyle(state)) return nullptr;
  if (!circle) path.SetGraphicState(&state);
  CContent content;
  // The inset follows the width drawn, whichever entry gave it, so the
  // stroke stays inside "Rect".
  const double width = state.GetWidth();
  const bool bordered = std::fabs(width) >= kZeroWidth;
  if (bordered && !HasNoStrokeColor(annotation)) paint |= kStrokeFlag;
  if (paint != 0) {
    const CRect rect = annotation.GetRect();
    const double h = 0.5 * (bordered ? width : 0.0) + 0.5;
    if (circle) {
      AddEllipse(path, rect, h);
    } else {
      path.AddRect(rect.LLx + h, rect.LLy + h, (rect.URx - rect.LLx) - 2 * h, (rect.URy - rect.LLy) - 2 * h);
    }
    path.SetPaintOp(paint);
    if (circle) content.AddElement(path);
  }
  if (!circle) content.AddElement(path);
  // The content shares the path's element, so the state given now styles
  // the ellipse already appended.
  if (circle) path.SetGraphicState(&state);
  return new CForm(content);
}

double ShapeLevel(const CAnnotation& annotation) {
  double level = 1.3;
  if (Has(annotation, "BE") || Has(annotation, "RD")) {
    level = 1.5;
  } else if (Has(annotation, "IC")) {
    level = 1.4;
  }
  return std::max(level, annotation.CAnnotation::GetAnnotationFeatureLevel());
}

void SetShapeLevel(const CAnnotation& annotation, double level) {
  // Refused before anything is removed.
  if (level < 1.3) throw std::runtime_error(kBelowSpecializedLevel);
  const CosObj dict = annotation.GetCosObj();
  if (level < 1.5) {
    binding::Cos::DictRemoveByText(dict, "BE");
    binding::Cos::DictRemoveByText(dict, "RD");
  }
  if (level < 1.4) binding::Cos::DictRemoveByText(dict, "IC");
  annotation.CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace

// ---- CCircleAnnotation ----

CCircleAnnotation::CCircleAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}
CCircleAnnotation::CCircleAnnotation(CPage& page, const CRect& rect) : CAnnotation(page, u"Circle", rect) {}
CCircleAnnotation::CCircleAnnotation(CPage& page, const CRect& rect, std::int32_t position)
    : CAnnotation(page, u"Circle", rect, position) {}

CForm* CCircleAnnotation::GenerateAppearance() const { return DrawShape(*this, true); }
double CCircleAnnotation::GetAnnotationFeatureLevel() const { return ShapeLevel(*this); }
void CCircleAnnotation::SetAnnotationFeatureLevel(double level) const { SetShapeLevel(*this, level); }

// ---- CSquareAnnotation ----

CSquareAnnotation::CSquareAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}
CSquareAnnotation::CSquareAnnotation(CPage& page, const CRect& rect) : CAnnotation(page, u"Square", rect) {}
CSquareAnnotation::CSquareAnnotation(CPage& page, const CRect& rect, std::int32_t position)
    : CAnnotation(page, u"Square", rect, position) {}

CForm* CSquareAnnotation::GenerateAppearance() const { return DrawShape(*this, false); }
double CSquareAnnotation::GetAnnotationFeatureLevel() const { return ShapeLevel(*this); }
void CSquareAnnotation::SetAnnotationFeatureLevel(double level) const { SetShapeLevel(*this, level); }

}  // namespace kestrel
