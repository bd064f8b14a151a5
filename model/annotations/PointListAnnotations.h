// Annotations drawn through lists of points. Polygons and polylines keep
// one list in "Vertices": the polygon closes it and may fill it with "IC",
// the polyline leaves it open and may end in a shape at either end ("LE").
// Ink annotations keep any number of freehand scribbles in "InkList", each
// stroked as a polyline of its own. The numbers are stored as 16.16 fixed
// point, so coordinates come back at that precision. Drawing the
// appearance moves "Rect" to enclose what was drawn.
#pragma once

#include <vector>

#include "model/annotations/Annotation.h"
#include "model/annotations/BorderStyle.h"

namespace kestrel {

class CPolygonAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CPolygonAnnotation(const Container& parent, CosObj annotation);
  // A list of fewer than two vertices is refused before anything is made.
  CPolygonAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices);
  CPolygonAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices, std::int32_t position);

  // InternalError when "Vertices" is no array.
  std::vector<CPoint> GetVertices() const;
  // Writes "Vertices" whole; any count, none included.
  void SetVertices(const std::vector<CPoint>& vertices) const;

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
};

class CPolyLineAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CPolyLineAnnotation(const Container& parent, CosObj annotation);
  CPolyLineAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices);
  CPolyLineAnnotation(CPage& page, const CRect& rect, const std::vector<CPoint>& vertices, std::int32_t position);

  std::vector<CPoint> GetVertices() const;
  void SetVertices(const std::vector<CPoint>& vertices) const;
  // LineEndingStyle codes, as the line annotation's.
  std::int32_t GetStartPointEndingStyle() const;
  std::int32_t GetEndPointEndingStyle() const;
  void SetStartPointEndingStyle(std::int32_t style) const;
  void SetEndPointEndingStyle(std::int32_t style) const;

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
};

class CInkAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CInkAnnotation(const Container& parent, CosObj annotation);
  // A new annotation with an empty "InkList".
  CInkAnnotation(CPage& page, const CRect& rect);
  CInkAnnotation(CPage& page, const CRect& rect, std::int32_t position);

  // Appends one scribble, also an empty one.
  void AddScribble(const std::vector<CPoint>& points) const;
  // 0 when "InkList" is no array.
  std::int32_t GetNumScribbles() const;
  // A new list owned by the caller, or null for an index outside the list.
  std::vector<CPoint>* GetScribble(std::int32_t index) const;
  // An index outside the list changes nothing.
  void RemoveScribble(std::int32_t index) const;

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;
};

}  // namespace kestrel
