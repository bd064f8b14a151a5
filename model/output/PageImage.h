// Page images, over the page's own handle: an area of the page drawn as an
// image element by the page-image parameters (one channel per ink when
// inks are given), one gray image per ink, and drawing into a .NET bitmap
// of the page-image size. The page's page-image members forward here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "model/binding/Geometry.h"

namespace kestrel {

class CImage;
class CImageCollection;
class CPage;
class CPageImageParams;
class CRenderProgressProc;
class CSeparationColorSpace;
struct CallerBitmap;

class PageImage {
 public:
  using Inks = std::vector<boost::shared_ptr<CSeparationColorSpace>>;

  explicit PageImage(const CPage& page) : page_(page) {}

  void CalculateBufferDimension(std::int32_t* width, std::int32_t* height, const CRect& area,
                                const CPageImageParams& params) const;
  // By the default parameters.
  std::unique_ptr<CImage> GetImage(const CRect& area) const;
  std::unique_ptr<CImage> GetImage(const CRect& area, const CPageImageParams& params) const;
  // The ink amounts as drawn (0 = no ink).
  std::unique_ptr<CImage> GetImage(const CRect& area, const CPageImageParams& params, const Inks& inks) const;
  std::unique_ptr<CImageCollection> GetImageSeparations(const CRect& area, const CPageImageParams& params,
                                                        const Inks& inks, CRenderProgressProc* progress) const;
  std::unique_ptr<CImage> Render(const CRect& area, CPageImageParams params, const Inks& inks, bool keepInkAmounts,
                                 CRenderProgressProc* progress) const;
  void DrawToBitmap(CallerBitmap* bitmap, const CRect& area, CPageImageParams& params,
                    CRenderProgressProc* progress) const;

 private:
  const CPage& page_;
};

}  // namespace kestrel
