// Line annotations: one segment between the two points of "L", with an
// ending shape at either end ("LE"), stroked with "C"; closed endings are
// filled with "IC". Drawing the appearance moves "Rect" to enclose it.
#pragma once

#include "model/annotations/Annotation.h"
#include "model/annotations/BorderStyle.h"

namespace kestrel {

class CLineAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CLineAnnotation(const Container& parent, CosObj annotation);
  CLineAnnotation(CPage& page, const CRect& rect, const CPoint& start, const CPoint& end);
  CLineAnnotation(CPage& page, const CRect& rect, const CPoint& start, const CPoint& end, std::int32_t position);

  // InternalError when "L" lacks the point's two numbers.
  CPoint GetStartPoint() const;
  CPoint GetEndPoint() const;
  void SetStartPoint(const CPoint& point) const;
  void SetEndPoint(const CPoint& point) const;
  // LineEndingStyle codes; any code outside the drawn ones writes "None".
  std::int32_t GetStartPointEndingStyle() const;
  std::int32_t GetEndPointEndingStyle() const;
  void SetStartPointEndingStyle(std::int32_t style) const;
  void SetEndPointEndingStyle(std::int32_t style) const;

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;

 private:
  CPoint GetPoint(ASInt32 first) const;
  void SetPoint(ASInt32 first, const CPoint& point) const;
  std::int32_t GetEndingStyle(ASInt32 index) const;
  void SetEndingStyle(ASInt32 index, std::int32_t style) const;
};

}  // namespace kestrel
