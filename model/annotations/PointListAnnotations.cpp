#include "model/annotations/PointListAnnotations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/annotations/LineEndings.h"
#include "model/annotations/ShapeAnnotations.h"
#include "model/annotations/StrokeBounds.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/framework/Exceptions.h"

namespace kestrel {

namespace {

constexpr char kBadVertices[] = "Error reading annotation vertices, possibly invalid.";
constexpr char kBadInkList[] = "Error reading annotation inklist, possibly invalid.";
constexpr char kFewPolygonVertices[] = "Cannot create a PolygonAnnotation with less than 2 vertices.";
constexpr char kFewPolyLineVertices[] = "Cannot create a PolyLineAnnotation with less than 2 vertices.";
constexpr char kPolygonBelowLevel[] = "Polygon annotations cannot be set to a version below 1.5";
constexpr char kPolyLineBelowLevel[] = "PolyLine annotations cannot be set to a version below 1.5";
constexpr std::uint32_t kStrokeFlag = 1;
constexpr std::uint32_t kFillFlag = 2;

ASInt32 TypeOf(CosObj obj) { return binding::Cos::ObjGetType(obj); }

bool Has(const CAnnotation& annotation, const char* key) {
  return binding::Cos::DictHasKeyByText(annotation.GetCosObj(), key) != 0;
}

// ---- lists of points as arrays of numbers ----

// The x y pairs from the start up to the first number missing (past the
// end, or a PDF null); a last number without its partner is left out.
// Anything else reads as the engine's 16.16 read of it gives.
std::vector<CPoint> ReadPairs(CosObj array) {
  const ASInt32 length = binding::Cos::ArrayLength(array);
  std::vector<CPoint> points;
  points.reserve(static_cast<std::size_t>(length / 2));
  for (ASInt32 i = 0; i + 1 < length; i += 2) {
    const CosObj x = binding::Cos::ArrayGet(array, i), y = binding::Cos::ArrayGet(array, i + 1);
    if (TypeOf(x) == kCosNull || TypeOf(y) == kCosNull) break;
    points.emplace_back(FixedPoint{binding::Cos::FixedValue(x), binding::Cos::FixedValue(y)});
  }
  return points;
}

// A new direct array of the points' 2n numbers, in the annotation's
// document.
CosObj PointArray(CosObj annotation, const std::vector<CPoint>& points) {
  const CosDoc doc = binding::Cos::ObjGetDoc(annotation);
  const CosObj array = binding::Cos::NewArray(doc, 0, 4);
  ASInt32 at = 0;
  for (const CPoint& point : points) {
    FixedPoint fixed;
    point.ToFixed(fixed);
    binding::Cos::ArrayPut(array, at++, binding::Cos::NewFixed(doc, 0, fixed.h));
    binding::Cos::ArrayPut(array, at++, binding::Cos::NewFixed(doc, 0, fixed.v));
  }
  return array;
}

std::vector<CPoint> ReadVertices(CosObj annotation) {
  const CosObj vertices = binding::Cos::DictGetByText(annotation, "Vertices");
  if (TypeOf(vertices) != kCosArray) throw kestrel::framework::InternalError(kBadVertices);
  return ReadPairs(vertices);
}

void WriteVertices(CosObj annotation, const std::vector<CPoint>& vertices) {
  binding::Cos::DictPutByText(annotation, "Vertices", PointArray(annotation, vertices));
}

// The subtype, once the list is long enough to make the annotation.
std::u16string Checked(const std::vector<CPoint>& vertices, const char16_t* subtype, const char* refusal) {
  if (vertices.size() < 2) throw std::runtime_error(refusal);
  return subtype;
}

// A subpath through the points: a move to the first, a line to each after it.
void AddPolyline(const CPath& path, const std::vector<CPoint>& points) {
  path.MoveTo(points.front().H, points.front().V);
  for (std::size_t i = 1; i < points.size(); ++i) path.AddLine(points[i].H, points[i].V);
}

// The vertex an ending at vertices[at] points away from: the nearest one
// along the line (towards higher indexes when step is 1, lower when -1) in
// another place, as vertices drawn twice in a row give no direction. When
// all lie in one place, the next one.
const CPoint& Away(const std::vector<CPoint>& vertices, std::size_t at, std::ptrdiff_t step) {
  const CPoint& from = vertices[at];
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(vertices.size()); i += step) {
    const CPoint& other = vertices[static_cast<std::size_t>(i)];
    if (other.H != from.H || other.V != from.V) return other;
  }
  return vertices[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + step)];
}

// ---- feature levels of polygons and polylines ----

double VertexLevel(const CAnnotation& annotation) {
  double level = 1.5;
  if (Has(annotation, "Measure")) {
    level = 1.7;
  } else if (Has(annotation, "IT")) {
    level = 1.6;
  }
  return std::max(level, annotation.CAnnotation::GetAnnotationFeatureLevel());
}

void SetVertexLevel(const CAnnotation& annotation, double level, const char* refusal) {
  // Refused before anything is removed.
  if (level < 1.5) throw std::runtime_error(refusal);
  const CosObj dict = annotation.GetCosObj();
  if (level < 1.7) binding::Cos::DictRemoveByText(dict, "Measure");
  if (level < 1.6) binding::Cos::DictRemoveByText(dict, "IT");
  annotation.CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace

// ---- CPolygonAnnotation ----

CPolygonAnnotation::CPolygonAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}

CPolygonAnnotation::CPolygonAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices)
    : CPolygonAnnotation(page, rect, vertices, kAnnotAppend) {}

CPolygonAnnotation::CPolygonAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices,
                                       std::int32_t position)
    : CAnnotation(page, Checked(vertices, u"Polygon", kFewPolygonVertices), rect, position) {
  SetVertices(vertices);
}

std::vector<CPoint> CPolygonAnnotation::GetVertices() const { return ReadVertices(GetCosObj()); }
void CPolygonAnnotation::SetVertices(const std::vector<CPoint>& vertices) const { WriteVertices(GetCosObj(), vertices); }

// The closed outline, stroked with the border when it has a width and "C"
// a color, and filled with "IC" when it has one, also without a border,
// as circles and squares are.
CForm* CPolygonAnnotation::GenerateAppearance() const {
  CPath path;
  CGraphicState state;
  std::uint32_t paint = 0;
  if (Has(*this, "IC")) {
    const std::unique_ptr<CColor> interior(GetInteriorColor());
    if (interior != nullptr) {
      state.SetFillColor(*interior);
      paint |= kFillFlag;
    }
  }
  if (!ApplyBorderStyle(state)) return nullptr;
  CContent content;
  if (std::fabs(state.GetWidth()) >= kZeroWidth) {
    state.SetStrokeColor(GetColor());
    if (!HasNoStrokeColor(*this)) paint |= kStrokeFlag;
  }
  if (paint != 0) {
    const std::vector<CPoint> vertices = GetVertices();
    if (vertices.size() >= 2) {
      AddPolyline(path, vertices);
      path.ClosePath();
      path.SetPaintOp(paint);
      // Before the box is taken, so it holds the stroke's own width.
      path.SetGraphicState(&state);
      content.AddElement(path);
      StrokeBounds bounds(state);
      if ((paint & kStrokeFlag) != 0) bounds.AddPolyline(vertices.data(), vertices.size(), true);
      SetRect(bounds.Enclose(content.GetBoundingBox()));
    }
  }
  return new CForm(content);
}

double CPolygonAnnotation::GetAnnotationFeatureLevel() const { return VertexLevel(*this); }
void CPolygonAnnotation::SetAnnotationFeatureLevel(double level) const {
  SetVertexLevel(*this, level, kPolygonBelowLevel);
}

// ---- CPolyLineAnnotation ----

CPolyLineAnnotation::CPolyLineAnnotation(const Container& parent, CosObj annotation)
    : CAnnotation(parent, annotation) {}

CPolyLineAnnotation::CPolyLineAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices)
    : CPolyLineAnnotation(page, rect, vertices, kAnnotAppend) {}

CPolyLineAnnotation::CPolyLineAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices,
                                         std::int32_t position)
    : CAnnotation(page, Checked(vertices, u"PolyLine", kFewPolyLineVertices), rect, position) {
  SetVertices(vertices);
}

std::vector<CPoint> CPolyLineAnnotation::GetVertices() const { return ReadVertices(GetCosObj()); }
void CPolyLineAnnotation::SetVertices(const std::vector<CPoint>& vertices) const {
  WriteVertices(GetCosObj(), vertices);
}

std::int32_t CPolyLineAnnotation::GetStartPointEndingStyle() const { return ReadLineEndingStyle(GetCosObj(), 0); }
std::int32_t CPolyLineAnnotation::GetEndPointEndingStyle() const { return ReadLineEndingStyle(GetCosObj(), 1); }
void CPolyLineAnnotation::SetStartPointEndingStyle(std::int32_t style) const {
  WriteLineEndingStyle(GetCosObj(), 0, style);
}
void CPolyLineAnnotation::SetEndPointEndingStyle(std::int32_t style) const {
  WriteLineEndingStyle(GetCosObj(), 1, style);
}

// The open line stroked with "C", and its endings as the line annotation
// draws them, the closed ones filled with "IC" when it has a color.
CForm* CPolyLineAnnotation::GenerateAppearance() const {
  CGraphicState state;
  bool strokeOnly = true;
  state.SetStrokeColor(GetColor());
  if (Has(*this, "IC")) {
    const std::unique_ptr<CColor> interior(GetInteriorColor());
    if (interior != nullptr) {
      state.SetFillColor(*interior);
      strokeOnly = false;
    }
  }
  if (!ApplyBorderStyle(state)) return nullptr;
  CContent content;
  const double width = state.GetWidth();
  StrokeBounds bounds(state);
  if (std::fabs(width) >= kZeroWidth) {
    // Without a color in "C" nothing is stroked: only closed endings
    // filled with "IC" remain.
    const std::uint32_t strokes = HasNoStrokeColor(*this) ? 0 : kStrokeFlag;
    const std::vector<CPoint> vertices = GetVertices();
    // Fewer than two vertices give no line and no direction to aim an
    // ending along.
    if (vertices.size() >= 2) {
      if (strokes != 0) {
        CPath line;
        line.SetPaintOp(strokes);
        line.SetGraphicState(&state);
        AddPolyline(line, vertices);
        content.AddElement(line);
        bounds.AddPolyline(vertices.data(), vertices.size(), false);
      }
      const std::size_t n = vertices.size();
      const struct {
        std::int32_t style;
        const CPoint& other;
        const CPoint& at;
      } endings[] = {{GetStartPointEndingStyle(), Away(vertices, 0, 1), vertices[0]},
                     {GetEndPointEndingStyle(), Away(vertices, n - 1, -1), vertices[n - 1]}};
      for (const auto& ending : endings) {
        if (ending.style == kLineEndingNone) continue;
        const std::unique_ptr<CPath> path(DrawLineEnding(ending.style, ending.other, ending.at, width, strokeOnly));
        const std::uint32_t paint = path->GetPaintOp() & (kFillFlag | strokes);
        if (paint == 0) continue;
        path->SetPaintOp(paint);
        path->SetGraphicState(&state);
        content.AddElement(*path);
        bounds.AddPath(*path);
      }
    }
  }
  if (content.GetNumElements() > 0) SetRect(bounds.Enclose(content.GetBoundingBox()));
  return new CForm(content);
}

double CPolyLineAnnotation::GetAnnotationFeatureLevel() const { return VertexLevel(*this); }
void CPolyLineAnnotation::SetAnnotationFeatureLevel(double level) const {
  SetVertexLevel(*this, level, kPolyLineBelowLevel);
}

// ---- CInkAnnotation ----

CInkAnnotation::CInkAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}

CInkAnnotation::CInkAnnotation(CPage& page, const CRect& rect) : CInkAnnotation(page, rect, kAnnotAppend) {}

CInkAnnotation::CInkAnnotation(CPage& page, const CRect& rect, std::int32_t position)
    : CAnnotation(page, u"Ink", rect, position) {
  const CosObj dict = GetCosObj();
  binding::Cos::DictPutByText(dict, "InkList", binding::Cos::NewArray(binding::Cos::ObjGetDoc(dict), 0, 4));
}

void CInkAnnotation::AddScribble(const std::vector<CPoint>& points) const {
  const CosObj dict = GetCosObj();
  CosObj list = binding::Cos::DictGetByText(dict, "InkList");
  if (TypeOf(list) != kCosArray) {
    list = binding::Cos::NewArray(binding::Cos::ObjGetDoc(dict), 0, 4);
    binding::Cos::DictPutByText(dict, "InkList", list);
  }
  binding::Cos::ArrayPut(list, binding::Cos::ArrayLength(list), PointArray(dict, points));
}

std::int32_t CInkAnnotation::GetNumScribbles() const {
  const CosObj list = binding::Cos::DictGetByText(GetCosObj(), "InkList");
  return TypeOf(list) == kCosArray ? binding::Cos::ArrayLength(list) : 0;
}

std::vector<CPoint>* CInkAnnotation::GetScribble(std::int32_t index) const {
  const CosObj list = binding::Cos::DictGetByText(GetCosObj(), "InkList");
  if (TypeOf(list) != kCosArray || index < 0 || index >= binding::Cos::ArrayLength(list)) return nullptr;
  const CosObj scribble = binding::Cos::ArrayGet(list, index);
  // A scribble that is no array holds no points.
  if (TypeOf(scribble) != kCosArray) return new std::vector<CPoint>();
  return new std::vector<CPoint>(ReadPairs(scribble));
}

void CInkAnnotation::RemoveScribble(std::int32_t index) const {
  const CosObj list = binding::Cos::DictGetByText(GetCosObj(), "InkList");
  if (TypeOf(list) != kCosArray || index < 0 || index >= binding::Cos::ArrayLength(list)) return;
  binding::Cos::ArrayRemoveAt(list, index);
}

// Every scribble a polyline of its own in one path, stroked with "C" only.
CForm* CInkAnnotation::GenerateAppearance() const {
  CGraphicState state;
  if (!ApplyBorderStyle(state)) return nullptr;
  CContent content;
  if (std::fabs(state.GetWidth()) >= kZeroWidth) {
    CPath path;
    state.SetStrokeColor(GetColor());
    path.SetGraphicState(&state);
    path.SetPaintOp(kStrokeFlag);
    const CosObj list = binding::Cos::DictGetByText(GetCosObj(), "InkList");
    if (TypeOf(list) != kCosArray) throw kestrel::framework::InternalError(kBadInkList);
    StrokeBounds bounds(state);
    bool drawn = false;
    const ASInt32 count = binding::Cos::ArrayLength(list);
    for (ASInt32 i = 0; i < count; ++i) {
      const CosObj scribble = binding::Cos::ArrayGet(list, i);
      if (TypeOf(scribble) != kCosArray) continue;
      // A scribble of one point or none has no segment to draw.
      const std::vector<CPoint> points = ReadPairs(scribble);
      if (points.size() < 2) continue;
      AddPolyline(path, points);
      bounds.AddPolyline(points.data(), points.size(), false);
      drawn = true;
    }
    if (drawn && !HasNoStrokeColor(*this)) {
      content.AddElement(path);
      SetRect(bounds.Enclose(content.GetBoundingBox()));
    }
  }
  return new CForm(content);
}

double CInkAnnotation::GetAnnotationFeatureLevel() const {
  return std::max(1.3, CAnnotation::GetAnnotationFeatureLevel());
}

void CInkAnnotation::SetAnnotationFeatureLevel(double level) const {
  if (level < 1.3) throw std::runtime_error(kBelowSpecializedLevel);
  CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace kestrel
