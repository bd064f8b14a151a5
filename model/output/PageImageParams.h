// What a page becomes as an image: its color space, its size in pixels or
// its resolution, the engine's draw flags and switches; and the geometry
// that turns a page area and these parameters into the image's size and
// the engine's memory draw record.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/include/KestrelRenderTypes.h"
#include "model/binding/Geometry.h"

namespace kestrel {

class CColorSpace;
class CPage;

class CPageImageParams {
 public:
  // DeviceRGB at 300 by 300 pixels per inch.
  CPageImageParams();
  // Refuses a color space other than DeviceGray, DeviceRGB, DeviceRGBA or
  // DeviceCMYK, one pixel size without the other, and one resolution
  // without the other or below zero; two zero resolutions become 300.
  CPageImageParams(const CColorSpace* colorSpace, std::int32_t smoothing, std::int32_t pixelWidth,
                   std::int32_t pixelHeight, double horizontalResolution, double verticalResolution,
                   std::int32_t pageDrawFlags);
  // Copies share the color-space object.
  CPageImageParams(const CPageImageParams&) = default;
  CPageImageParams& operator=(const CPageImageParams&) = default;
  ~CPageImageParams() = default;

  // A new clone; the caller owns it.
  CColorSpace* GetImageColorSpace() const;
  // The constructor's spaces, DeviceN and ICCBased; a clone is kept.
  void SetImageColorSpace(const CColorSpace* colorSpace);
  // The held space itself, for the drawing.
  const CColorSpace& ImageColorSpace() const { return *imageColorSpace_; }

  double GetHorizontalResolution() const { return horizontalResolution_; }
  double GetVerticalResolution() const { return verticalResolution_; }
  // Zero is taken; below zero is refused.
  void SetHorizontalResolution(double value);
  void SetVerticalResolution(double value);

  std::int32_t Smoothing = 0;
  std::int32_t PixelWidth = 0;
  std::int32_t PixelHeight = 0;
  std::int32_t PageDrawFlags = 0;
  std::int32_t RenderIntent = 1;
  bool BlackPointCompensation = false;
  bool ThinLineHeuristics = false;
  bool BypassCopyPerm = false;
  bool CalibrateDeviceSpacesWhenPrinting = false;

 private:
  std::shared_ptr<CColorSpace> imageColorSpace_;
  double horizontalResolution_ = 300;
  double verticalResolution_ = 300;
};

// What the geometry works out; the engine record points into it, so it
// lives until the engine has drawn.
struct PageImageGeometry {
  std::int32_t width = 0;   // W, pixels
  std::int32_t height = 0;  // H, pixels
  double widthPoints = 0;   // w, along the image's width
  double widthInches = 0;
  double heightPoints = 0;  // h
  double heightInches = 0;
  FloatMatrix matrix;
  FloatRect updateRect;
  FloatRect destRect;
};

// The image size in pixels of a page area (rotation decides which extent
// is the width) by the parameters; no limit on the size. Negative pixel
// sizes and an empty area are refused first.
void PageImageSize(const CPage& page, const CRect& area, const CPageImageParams& params, std::int32_t& width,
                   std::int32_t& height);

// The size, the scales and the matrix from page space to the image's
// pixels (y down from its top-left corner), and the record's rectangles,
// matrix, 8 bits and color space. Refuses images over 32760 pixels a side.
void ComputePageImageGeometry(const CPage& page, const CRect& area, CPageImageParams params,
                              EngineMemoryDrawRecord& record, PageImageGeometry& geometry);

}  // namespace kestrel
