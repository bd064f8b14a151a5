// Color spaces of content as the renderer needs them: colors to sRGB or
// to the ink amounts of plates, through LittleCMS where a profile says how.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>
#include <vector>

#include "engine/cos/CosInternal.h"

namespace kestrel::engine::render {

struct ColorOptions {
  int intent = 1;
  bool blackPointCompensation = false;
};

class SpaceConverter {
 public:
  virtual ~SpaceConverter() = default;
  int components = 1;
  // The initial color of the space.
  std::vector<double> initial;
  // The decode range of an image's samples of component i.
  virtual void DefaultDecode(std::vector<double>& decode, int bits) const;
  virtual void ToRgb(const double* in, double* rgb) const = 0;
  // 8-bit samples with the default decode straight to sRGB bytes, count
  // pixels at a time; false when the space has no such path.
  virtual bool RowToRgb(const unsigned char*, unsigned char*, int) const { return false; }
  // The ink amounts (0 to 1) of the plates, and whether the color paints
  // each of them (a spot color paints only its own plate).
  virtual void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts,
                        bool* painted) const;
  // The space is DeviceCMYK or an ICC space of four components.
  bool cmyk = false;
  bool indexed = false;
};

// The converter of a space object (a name or an array) of the document;
// inside cos::Run. A space the renderer cannot read gives DeviceGray's and
// sets *unreadable.
std::shared_ptr<const SpaceConverter> ConverterOf(cos::CosDocument* doc, QPDFObjectHandle space,
                                                  const ColorOptions& options, bool* unreadable, int depth = 0);
std::shared_ptr<const SpaceConverter> DeviceConverter(const std::string& family, const ColorOptions& options);

// Naive conversions between the device families, as devices without a
// profile make them.
void RgbToCmyk(const double* rgb, double* cmyk);

}  // namespace kestrel::engine::render
