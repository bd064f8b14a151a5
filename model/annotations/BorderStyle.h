// The border of the bordered annotation kinds: a width, a style name and a
// dash pattern, kept in the annotation's border style dictionary "BS". Each
// bordered kind derives from CAnnotation first and from HasBorderStyle
// second; the part finds its annotation by a cast, so a class that is not
// also an annotation fails every call.
#pragma once

#include <string>
#include <vector>

#include "engine/include/KestrelCosTypes.h"

namespace kestrel {

class CAnnotation;

class HasBorderStyle {
 public:
  virtual ~HasBorderStyle() = default;

  // 1.0 unless "W" is a number.
  double GetWidth() const;
  // Written as a single-precision real.
  void SetWidth(double width) const;
  // "S" unless "S" is a name; any name is kept as it is.
  std::u16string GetStyle() const;
  void SetStyle(const std::u16string& style) const;
  // The dash lengths of "D", or the one length 3.0 when "D" is no array.
  std::vector<double> GetDashPattern() const;
  // Written as 16.16 fixed-point numbers.
  void SetDashPattern(const std::vector<double>& pattern) const;

 protected:
  HasBorderStyle() = default;
  HasBorderStyle(const HasBorderStyle&) = default;
  HasBorderStyle& operator=(const HasBorderStyle&) = default;

  CosObj GetAnnotationDict() const;
  // "BS" when it is a dictionary, else the null object.
  CosObj GetBorderStyleDict() const;
  CosObj GetBorderStyleEntry(const char* key) const;
  // Makes "BS" a new direct dictionary first when it is none.
  void PutBorderStyleEntry(const char* key, CosObj value) const;
};

// What the bordered kinds share when they draw: a width this small draws
// nothing, and an empty "C" array (PDF's "no color") strokes nothing.
inline constexpr double kZeroWidth = 6.1035e-05;
bool HasNoStrokeColor(const CAnnotation& annotation);

}  // namespace kestrel
