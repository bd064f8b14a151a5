// Circle and square annotations: an ellipse or a rectangle inscribed in the
// annotation's "Rect", stroked with "C" and filled with "IC". The two are
// twins that differ in their subtype and the shape they draw.
#pragma once

#include "model/annotations/Annotation.h"
#include "model/annotations/BorderStyle.h"

namespace kestrel {

class CCircleAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CCircleAnnotation(const Container& parent, CosObj annotation);
  CCircleAnnotation(CPage& page, const CRect& rect);
  CCircleAnnotation(CPage& page, const CRect& rect, std::int32_t position);

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
};

class CSquareAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CSquareAnnotation(const Container& parent, CosObj annotation);
  CSquareAnnotation(CPage& page, const CRect& rect);
  CSquareAnnotation(CPage& page, const CRect& rect, std::int32_t position);

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
};

// The bound below which no kind of its own may be set.
inline constexpr char kBelowSpecializedLevel[] =
    "Specialized annotations (e.g., circle, square, line, etc.) cannot be set to a version below 1.3";

}  // namespace kestrel
