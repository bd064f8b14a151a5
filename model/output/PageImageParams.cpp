/*
 * Checks and holds the settings for turning a page area into an image, and works out the image's
 * pixel size, scales and page-to-pixel matrix from them. One size rule serves both the plain size
 * query and the full geometry, so the two agree for the same input; only the geometry applies the
 * 32760-pixel limit. The geometry call also fills the engine's draw record with pointers into the
 * caller's geometry object, so that object must stay in place until the drawing is over.
 */
#include "model/output/PageImageParams.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/color/ColorSpace.h"
#include "model/documents/Page.h"

namespace kestrel {

namespace {

constexpr char kInvalidSpace[] = "Invalid Color Space for exporting a PDF page to an Image.";

std::string Family(const CColorSpace& space) { return binding::Core::AtomGetString(space.GetNameAtom()); }

// The constructor passes deviceOnly as true and the setter as false, so DeviceN and ICCBased
// spaces can only come in through the setter. Null is refused first because Family dereferences
// the space.
void CheckFamily(const CColorSpace* space, bool deviceOnly) {
  if (space == nullptr) throw std::runtime_error(kInvalidSpace);
  const std::string family = Family(*space);
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceRGBA" || family == "DeviceCMYK") return;
  if (!deviceOnly && (family == "DeviceN" || family == "ICCBased")) return;
  throw std::runtime_error(kInvalidSpace);
}

float F(double v) { return static_cast<float>(v); }

// A pixel count worked out in doubles; one no int holds is refused as too
// large (it is, by far). The sizes are products of single-precision
// factors, so a whole count can arrive a hair below itself (100 points at
// 72 pixels an inch as 99.999996): that rounding error is not a pixel less.
std::int32_t Pixels(double v) {
  // The allowance is a millionth of the value, since single-precision error grows with the value
  // too: 99.999996 becomes about 100.0001 and gives 100, while 99.9 still gives 99.
  const double t = std::trunc(v + std::fabs(v) * 1e-6);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too;
  // casting it or an out-of-range value to int would be undefined.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
    throw std::runtime_error("The resulting image's width or height is larger than 32760 pixels.");
  }
  return static_cast<std::int32_t>(t);
}

// sx and sy are pixels per point along the image's width and height, not along the page's x and y:
// after a quarter turn sx scales page y. x0 and y0 are the area's lower-left corner.
struct SizeRule {
  std::int32_t width = 0, height = 0;
  double w = 0, h = 0;  // points along the image's width and height
  double sx = 0, sy = 0;
  double x0 = 0, y0 = 0;
  std::int32_t rotation = 0;
};

// Chooses among four cases by which pixel sizes are zero. Both the size query and the geometry go
// through here, so a change to the rounding reaches both.
SizeRule ApplySizeRule(const CPage& page, const CRect& area, const CPageImageParams& params) {
  if (params.PixelWidth < 0 || params.PixelHeight < 0) {
    throw std::runtime_error("Image Pixel Width and Height should not be less than zero.");
  }
  SizeRule rule;
  rule.x0 = std::min(area.LLx, area.URx);
  rule.y0 = std::min(area.LLy, area.URy);
  // The corners may come in either order, so the extents are absolute. The negated comparisons in
  // the test below also catch NaN, which a plain test for zero or less would let through.
  const double across = std::fabs(area.URx - area.LLx), up = std::fabs(area.URy - area.LLy);
  // Every size below divides by or scales these: nothing to draw is refused.
  if (!(across > 0) || !(up > 0) || !std::isfinite(across) || !std::isfinite(up)) {
    throw std::runtime_error("The page area to export to an Image is empty.");
  }
  rule.rotation = page.GetRotation();
  // A quarter turn swaps the extents: an area 612 wide and 792 high at rotation 90 gives w = 792
  // and h = 612.
  const bool quarter = rule.rotation == 90 || rule.rotation == 270;
  rule.w = quarter ? up : across;
  rule.h = quarter ? across : up;
  const std::int32_t pw = params.PixelWidth, ph = params.PixelHeight;
  // With no pixel sizes the resolution decides: 612 points are 8.5 inches, which at 300 pixels an
  // inch makes 2550 pixels.
  if (pw == 0 && ph == 0) {
    rule.width = Pixels(static_cast<double>(F(rule.w / 72)) * params.GetHorizontalResolution());
    rule.height = Pixels(static_cast<double>(F(rule.h / 72)) * params.GetVerticalResolution());
    rule.sx = F(params.GetHorizontalResolution() / 72);
    rule.sy = F(params.GetVerticalResolution() / 72);
  } else if (pw == 0) {
    // One scale serves both directions, keeping the proportions: 612 by 792 points with a height
    // of 1584 gives scale 2 and width 1224. The added 0.5 rounds to the nearest pixel, where the
    // resolution case truncates.
    rule.sy = rule.sx = F(ph / rule.h);
    rule.height = ph;
    rule.width = Pixels(static_cast<double>(F(rule.w) * static_cast<float>(rule.sy)) + 0.5);
  } else if (ph == 0) {
    rule.sx = rule.sy = F(pw / rule.w);
    rule.width = pw;
    rule.height = Pixels(static_cast<double>(F(rule.h) * static_cast<float>(rule.sx)) + 0.5);
  } else {
    // Both sizes are taken as given, so the scales can differ and stretch the page: 612 by 792
    // points into 1224 by 792 pixels gives sx = 2 and sy = 1.
    rule.width = pw;
    rule.height = ph;
    rule.sx = F(pw / rule.w);
    rule.sy = F(ph / rule.h);
  }
  return rule;
}

}  // namespace

CPageImageParams::CPageImageParams() : imageColorSpace_(CNamedColorSpace::MakeDeviceRGB()) {}

CPageImageParams::CPageImageParams(const CColorSpace* colorSpace, std::int32_t smoothing, std::int32_t pixelWidth,
                                   std::int32_t pixelHeight, double horizontalResolution, double verticalResolution,
                                   std::int32_t pageDrawFlags)
    : Smoothing(smoothing),
      PixelWidth(pixelWidth),
      PixelHeight(pixelHeight),
      PageDrawFlags(pageDrawFlags),
      horizontalResolution_(horizontalResolution),
      verticalResolution_(verticalResolution) {
  // Must come before the clone, which dereferences the pointer.
  CheckFamily(colorSpace, true);
  imageColorSpace_.reset(colorSpace->QM_SWIG_Internal_Clone());
  if ((pixelWidth == 0) != (pixelHeight == 0)) {
    throw std::runtime_error("Image Pixel Width and Height have to be either both zero or both non-zero.");
  }
  if ((horizontalResolution == 0) != (verticalResolution == 0)) {
    throw std::runtime_error("Horizontal and Vertical Resolution have to be either both zero or both non-zero.");
  }
  // Testing one value is enough, as the check above has made sure that both are zero or neither
  // is.
  if (horizontalResolution == 0) horizontalResolution_ = verticalResolution_ = 300;
  if (horizontalResolution < 0 || verticalResolution < 0) {
    throw std::runtime_error("Horizontal and Vertical Resolution should not be less than zero.");
  }
}

CColorSpace* CPageImageParams::GetImageColorSpace() const { return imageColorSpace_->QM_SWIG_Internal_Clone(); }

void CPageImageParams::SetImageColorSpace(const CColorSpace* colorSpace) {
  // Checked before the reset, so a refused space leaves the held one in place. The reset swaps the
  // pointer and does not alter the shared object, so copies of these parameters keep the former
  // space.
  CheckFamily(colorSpace, false);
  imageColorSpace_.reset(colorSpace->QM_SWIG_Internal_Clone());
}

void CPageImageParams::SetHorizontalResolution(double value) {
  if (value < 0) throw std::runtime_error("Horizontal resolution should not be less than zero.");
  horizontalResolution_ = value;
}

void CPageImageParams::SetVerticalResolution(double value) {
  if (value < 0) throw std::runtime_error("Vertical resolution should not be less than zero.");
  verticalResolution_ = value;
}

void PageImageSize(const CPage& page, const CRect& area, const CPageImageParams& params, std::int32_t& width,
                   std::int32_t& height) {
  // The outputs are written only after the rule has succeeded; on a refusal they keep their
  // values.
  const SizeRule rule = ApplySizeRule(page, area, params);
  width = rule.width;
  height = rule.height;
}

void ComputePageImageGeometry(const CPage& page, const CRect& area, CPageImageParams params,
                              EngineMemoryDrawRecord& record, PageImageGeometry& geometry) {
  const SizeRule rule = ApplySizeRule(page, area, params);
  geometry.width = rule.width;
  geometry.height = rule.height;
  geometry.widthPoints = rule.w;
  geometry.widthInches = rule.w / 72;
  geometry.heightPoints = rule.h;
  geometry.heightInches = rule.h / 72;
  // The sizes are already in geometry when this throws, but record has not been touched.
  if (rule.width > 32760 || rule.height > 32760) {
    throw std::runtime_error("The resulting image's width or height is larger than 32760 pixels.");
  }
  const double W = rule.width, H = rule.height, sx = rule.sx, sy = rule.sy, x0 = rule.x0, y0 = rule.y0;
  // X = a x + c y + h, Y = b x + d y + v.
  double m[6];
  // The area's lower-left corner shows the turn: it lands at the image's bottom left (0, H) by
  // default, top left (0, 0) at 90, top right (W, 0) at 180 and bottom right (W, H) at 270.
  switch (rule.rotation) {
    case 90:  // X = sx (y - y0), Y = sy (x - x0)
      m[0] = 0, m[1] = sy, m[2] = sx, m[3] = 0, m[4] = -sx * y0, m[5] = -sy * x0;
      break;
    case 180:  // X = W - sx (x - x0), Y = sy (y - y0)
      m[0] = -sx, m[1] = 0, m[2] = 0, m[3] = sy, m[4] = W + sx * x0, m[5] = -sy * y0;
      break;
    case 270:  // X = W - sx (y - y0), Y = H - sy (x - x0)
      m[0] = 0, m[1] = -sy, m[2] = -sx, m[3] = 0, m[4] = W + sx * y0, m[5] = H + sy * x0;
      break;
    default:  // X = sx (x - x0), Y = H - sy (y - y0)
      m[0] = sx, m[1] = 0, m[2] = 0, m[3] = -sy, m[4] = -sx * x0, m[5] = H + sy * y0;
      break;
  }
  geometry.matrix = FloatMatrix{F(m[0]), F(m[1]), F(m[2]), F(m[3]), F(m[4]), F(m[5])};
  // Page space has y going up, so top takes the larger y and bottom the smaller, whichever way the
  // area's corners were given.
  geometry.updateRect.left = F(std::min(area.LLx, area.URx));
  geometry.updateRect.top = F(std::max(area.LLy, area.URy));
  geometry.updateRect.right = F(std::max(area.LLx, area.URx));
  geometry.updateRect.bottom = F(std::min(area.LLy, area.URy));
  geometry.destRect.left = 0;
  geometry.destRect.top = F(H);
  geometry.destRect.right = F(W);
  geometry.destRect.bottom = 0;
  // These pointers tie record to this very geometry object; a copy of geometry would not be what
  // the record refers to.
  record.matrix = &geometry.matrix;
  record.updateRect = &geometry.updateRect;
  record.destRect = &geometry.destRect;
  record.bitsPerComponent = 8;
  record.colorSpace = params.ImageColorSpace().GetNameAtom();
}

}  // namespace kestrel
