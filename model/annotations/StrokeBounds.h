// What "Rect" becomes once a stroked appearance is drawn. The content's box
// holds every point drawn with half the line width around it, which holds
// butt and round caps and round and bevel joins; miter joins reach farther,
// at a sharp corner up to the miter limit times half the width. The kinds
// that draw lines from their points tell the polylines they stroke, and the
// box grows to hold those joins too. (The appearances draw with butt caps.)
#pragma once

#include <cstddef>

#include "model/binding/Geometry.h"

namespace kestrel {

class CGraphicState;
class CPath;

class StrokeBounds {
 public:
  // The width, joins and miter limit of the state the lines are stroked
  // with.
  explicit StrokeBounds(const CGraphicState& state);

  // One polyline stroked with the state; a closed one joins its last point
  // to its first.
  void AddPolyline(const CPoint* points, std::size_t count, bool closed);
  // The polylines a path draws with line segments (an ending's shape);
  // curves end a polyline, as their joins are smooth.
  void AddPath(const CPath& path);

  // box (the content's) grown to hold what was added.
  CRect Enclose(const CRect& box) const;

 private:
  void Add(double x, double y);

  double half_ = 0;
  bool miter_ = false;
  double limit_ = 0;
  bool any_ = false;
  double left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
};

}  // namespace kestrel
