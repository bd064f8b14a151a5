// Paths: a content element of path-construction segments painted by
// stroking, filling, both or neither, over one engine path. Its geometry
// crosses as segments: read as new values, replaced from a list of them.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "model/content/Element.h"
#include "model/content/Segment.h"

namespace kestrel {

class CDocument;

class CGraphicState;
using SegmentPtrVectorType = std::vector<boost::shared_ptr<CSegment>>;

class CPath : public CElement {
 public:
  // A new, empty path with the default graphic state, under the thread's
  // library.
  CPath();
  // The same with the given graphic state (a copy of its record).
  explicit CPath(const CGraphicState& state);
  // Over an existing engine path; takes one engine reference.
  CPath(const Container& parent, PDEObject path);

  void MoveTo(double x, double y) const;
  void AddLine(double x, double y) const;
  void AddCurve(double x1, double y1, double x2, double y2, double x3, double y3) const;
  void AddCurveV(double x2, double y2, double x3, double y3) const;
  void AddCurveY(double x1, double y1, double x3, double y3) const;
  void AddRect(double x, double y, double width, double height) const;
  void ClosePath() const;

  SegmentPtrVectorType GetSegments() const;
  void SetSegments(const SegmentPtrVectorType& segments) const;
  std::uint32_t GetPaintOp() const;
  void SetPaintOp(std::uint32_t flags) const;
  // A new state under the thread's library, or null when the engine has
  // none for the path; the setter copies the state's record.
  CGraphicState* GetGraphicState() const;
  void SetGraphicState(const CGraphicState* state) const;

  // A copy under the thread's library (flags: clone flags).
  CPath* Clone(std::int32_t flags = 0) const;
  // The element color conversion, or null when its result is no path.
  CPath* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;

 private:
  void AddSegment(ASInt32 code, std::initializer_list<double> values) const;
};

}  // namespace kestrel
