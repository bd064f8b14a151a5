/*
 * Keeps a line annotation's end points and ending styles in its dictionary and draws the
 * appearance from them. The point accessors share one reader and one writer of "L", told apart by
 * the offset of the point's first number, and the style accessors pass an index into "LE" to the
 * shared helpers. Nothing is cached here, so drawing sees whatever the dictionary holds at that
 * moment. Drawing also writes: it replaces "Rect" once there is something to enclose. The feature
 * level is worked out from the keys present, and lowering it removes the keys that are too new.
 */
#include "model/annotations/LineAnnotation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>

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

constexpr char kBadEndpoints[] = "Error reading annotation endpoints, possibly invalid.";
// These are bits of the paint operator, so they can be combined and masked.
constexpr std::uint32_t kStrokeFlag = 1;
constexpr std::uint32_t kFillFlag = 2;

ASInt32 TypeOf(CosObj obj) { return binding::Cos::ObjGetType(obj); }

// PDF numbers may be stored as integers or reals, and "L" may mix the two.
bool IsNumber(CosObj obj) { return TypeOf(obj) == kCosInteger || TypeOf(obj) == kCosReal; }

}  // namespace

// Wraps an existing dictionary without reading "L", so a malformed one shows only when a point is
// asked for.
CLineAnnotation::CLineAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}

CLineAnnotation::CLineAnnotation(CPage& page, const CRect& rect, const CPoint& start, const CPoint& end)
    : CLineAnnotation(page, rect, start, end, kAnnotAppend) {}

CLineAnnotation::CLineAnnotation(CPage& page, const CRect& rect, const CPoint& start, const CPoint& end,
                                 std::int32_t position)
    : CAnnotation(page, u"Line", rect, position) {
  // Each call rewrites "L" whole: the first stores the start with a zero end, and the second reads
  // that start back and keeps it.
  SetStartPoint(start);
  SetEndPoint(end);
}

// ---- "L" ----

CPoint CLineAnnotation::GetPoint(ASInt32 first) const {
  const CosObj line = binding::Cos::DictGetByText(GetCosObj(), "L");
  // Only the requested pair has to exist: with two numbers in "L" the start point reads, while the
  // end point, at offset 2, throws.
  if (TypeOf(line) != kCosArray || binding::Cos::ArrayLength(line) < first + 2) {
    throw kestrel::framework::InternalError(kBadEndpoints);
  }
  const CosObj x = binding::Cos::ArrayGet(line, first), y = binding::Cos::ArrayGet(line, first + 1);
  if (!IsNumber(x) || !IsNumber(y)) throw kestrel::framework::InternalError(kBadEndpoints);
  return CPoint(FixedPoint{binding::Cos::FixedValue(x), binding::Cos::FixedValue(y)});
}

// "L" is written whole, four numbers, keeping the other point's numbers
// (zero where "L" had none).
void CLineAnnotation::SetPoint(ASInt32 first, const CPoint& point) const {
  const CosObj dict = GetCosObj();
  FixedPoint fixed;
  point.ToFixed(fixed);
  // With "L" at [10 20 30 40], setting the end point (offset 2) to (50, 60) loads all four
  // numbers, replaces the last two and writes [10 20 50 60].
  ASFixed values[4] = {0, 0, 0, 0};
  const CosObj old = binding::Cos::DictGetByText(dict, "L");
  if (TypeOf(old) == kCosArray) {
    const ASInt32 n = std::min<ASInt32>(binding::Cos::ArrayLength(old), 4);
    for (ASInt32 i = 0; i < n; ++i) {
      const CosObj item = binding::Cos::ArrayGet(old, i);
      // An item that is not a number leaves its zero in place, so a damaged "L" is repaired by
      // writing instead of being refused.
      if (IsNumber(item)) values[i] = binding::Cos::FixedValue(item);
    }
  }
  values[first] = fixed.h;
  values[first + 1] = fixed.v;
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  const CosObj line = binding::Cos::NewArray(doc, 0, 4);
  for (ASInt32 i = 0; i < 4; ++i) binding::Cos::ArrayPut(line, i, binding::Cos::NewFixed(doc, 0, values[i]));
  binding::Cos::DictPutByText(dict, "L", line);
}

CPoint CLineAnnotation::GetStartPoint() const { return GetPoint(0); }
CPoint CLineAnnotation::GetEndPoint() const { return GetPoint(2); }
void CLineAnnotation::SetStartPoint(const CPoint& point) const { SetPoint(0, point); }
void CLineAnnotation::SetEndPoint(const CPoint& point) const { SetPoint(2, point); }

// ---- "LE" ----

std::int32_t CLineAnnotation::GetEndingStyle(ASInt32 index) const { return ReadLineEndingStyle(GetCosObj(), index); }

void CLineAnnotation::SetEndingStyle(ASInt32 index, std::int32_t style) const {
  WriteLineEndingStyle(GetCosObj(), index, style);
}

std::int32_t CLineAnnotation::GetStartPointEndingStyle() const { return GetEndingStyle(0); }
std::int32_t CLineAnnotation::GetEndPointEndingStyle() const { return GetEndingStyle(1); }
void CLineAnnotation::SetStartPointEndingStyle(std::int32_t style) const { SetEndingStyle(0, style); }
void CLineAnnotation::SetEndPointEndingStyle(std::int32_t style) const { SetEndingStyle(1, style); }

// ---- the appearance ----

CForm* CLineAnnotation::GenerateAppearance() const {
  CGraphicState state;
  // Stays true unless "IC" yields a color; closed endings are then outlined but not filled.
  bool strokeOnly = true;
  if (binding::Cos::DictHasKeyByText(GetCosObj(), "IC") != 0) {
    const std::unique_ptr<CColor> interior(GetInteriorColor());
    if (interior != nullptr) {
      state.SetFillColor(*interior);
      strokeOnly = false;
    }
  }
  // Leaving here returns no form and leaves "Rect" as it was.
  if (!ApplyBorderStyle(state)) return nullptr;
  CContent content;
  const double width = state.GetWidth();
  // A segment has no joins: only the endings' corners reach past the box.
  StrokeBounds bounds(state);
  // At zero width nothing is drawn and "L" is not even read; the result is an empty form.
  if (std::fabs(width) >= kZeroWidth) {
    state.SetStrokeColor(GetColor());
    // Without a color in "C" nothing is stroked: only closed endings
    // filled with "IC" remain.
    const std::uint32_t strokes = HasNoStrokeColor(*this) ? 0 : kStrokeFlag;
    const CPoint start = GetStartPoint(), end = GetEndPoint();
    CPath segment;
    segment.SetGraphicState(&state);
    segment.SetPaintOp(strokes);
    segment.MoveTo(start.H, start.V);
    segment.AddLine(end.H, end.V);
    if (strokes != 0) content.AddElement(segment);
    // Each ending is drawn at one point and directed towards the other, so the two entries swap
    // the points.
    const struct {
      std::int32_t style;
      const CPoint& other;
      const CPoint& at;
    } endings[] = {{GetStartPointEndingStyle(), end, start}, {GetEndPointEndingStyle(), start, end}};
    for (const auto& ending : endings) {
      if (ending.style == kLineEndingNone) continue;
      const std::unique_ptr<CPath> path(DrawLineEnding(ending.style, ending.other, ending.at, width, strokeOnly));
      // The mask drops stroking when there is no "C": a filled closed arrow goes from 3 to 2 and
      // is kept, while an open arrow goes from 1 to 0 and is skipped.
      const std::uint32_t paint = path->GetPaintOp() & (kFillFlag | strokes);
      if (paint == 0) continue;
      path->SetPaintOp(paint);
      path->SetGraphicState(&state);
      content.AddElement(*path);
      bounds.AddPath(*path);
    }
  }
  // With no elements there is no box to enclose, so "Rect" keeps its value.
  if (content.GetNumElements() > 0) SetRect(bounds.Enclose(content.GetBoundingBox()));
  return new CForm(content);
}

// The level is that of the newest key present, at least 1.3, and is raised further if the base
// class asks for more.
double CLineAnnotation::GetAnnotationFeatureLevel() const {
  const CosObj dict = GetCosObj();
  struct Level {
    double version;
    std::initializer_list<const char*> keys;
  };
  // Newest first, because the search stops at the first match: a line with both "LE" and "Cap"
  // gives 1.6, not 1.4. The key groups must agree with those removed in SetAnnotationFeatureLevel.
  static const Level kLevels[] = {
      {1.7, {"LLO", "CP", "Measure", "CO"}}, {1.6, {"LL", "LLE", "Cap", "IT"}}, {1.4, {"LE", "IC"}}};
  double level = 1.3;
  for (const Level& candidate : kLevels) {
    const bool present = std::any_of(candidate.keys.begin(), candidate.keys.end(), [&](const char* key) {
      return binding::Cos::DictHasKeyByText(dict, key) != 0;
    });
    if (present) {
      level = candidate.version;
      break;
    }
  }
  return std::max(level, CAnnotation::GetAnnotationFeatureLevel());
}

void CLineAnnotation::SetAnnotationFeatureLevel(double level) const {
  // Refused before anything is removed.
  if (level < 1.3) throw std::runtime_error(kBelowSpecializedLevel);
  const CosObj dict = GetCosObj();
  const auto remove = [&](std::initializer_list<const char*> keys) {
    for (const char* key : keys) binding::Cos::DictRemoveByText(dict, key);
  };
  // The tests are cumulative: level 1.5 removes the first two groups and keeps "LE" and "IC",
  // while 1.3 removes all three.
  if (level < 1.7) remove({"LLO", "CP", "Measure", "CO"});
  if (level < 1.6) remove({"LL", "LLE", "Cap", "IT"});
  if (level < 1.4) remove({"LE", "IC"});
  CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace kestrel
