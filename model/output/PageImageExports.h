// The exports of PageImageParams, and of the page's image members.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "model/binding/Geometry.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"
#include "model/output/PageImageParams.h"

namespace kestrel {
class CColorSpace;
class CRenderProgressProc;
class CSeparationColorSpace;
}  // namespace kestrel

using KestrelPageInks = std::vector<boost::shared_ptr<kestrel::CSeparationColorSpace>>;

KESTREL_EXPORT int CSharp_new_PageImageParams__SWIG_0();
KESTREL_EXPORT int CSharp_new_PageImageParams__SWIG_1(kestrel::CColorSpace* colorSpace, int smoothing, int pixelWidth,
                                                      int pixelHeight, double horizontalResolution,
                                                      double verticalResolution, int pageDrawFlags);
KESTREL_EXPORT void CSharp_delete_PageImageParams(kestrel::CPageImageParams* self);
KESTREL_EXPORT void CSharp_PageImageParams_DisposeChildren(kestrel::CPageImageParams* self);
// A new space object .NET owns; setting copies in a device, DeviceN or
// ICC-based space (others, and null, are refused).
KESTREL_EXPORT int CSharp_PageImageParams_ImageColorSpace_get(kestrel::CPageImageParams* self);
KESTREL_EXPORT void CSharp_PageImageParams_ImageColorSpace_set(kestrel::CPageImageParams* self,
                                                               kestrel::CColorSpace* value);
KESTREL_EXPORT double CSharp_PageImageParams_HorizontalResolution_get(kestrel::CPageImageParams* self);
KESTREL_EXPORT void CSharp_PageImageParams_HorizontalResolution_set(kestrel::CPageImageParams* self, double value);
KESTREL_EXPORT double CSharp_PageImageParams_VerticalResolution_get(kestrel::CPageImageParams* self);
KESTREL_EXPORT void CSharp_PageImageParams_VerticalResolution_set(kestrel::CPageImageParams* self, double value);

#define KESTREL_PAGE_IMAGE_INTS(F) F(PixelWidth) F(PixelHeight) F(Smoothing) F(PageDrawFlags) F(RenderIntent)
#define KESTREL_PAGE_IMAGE_BOOLS(F) \
  F(BlackPointCompensation) F(ThinLineHeuristics) F(BypassCopyPerm) F(CalibrateDeviceSpacesWhenPrinting)

#define KESTREL_PAGE_IMAGE_INT_DECLARE(Name)                                                    \
  KESTREL_EXPORT int CSharp_PageImageParams_##Name##_get(kestrel::CPageImageParams* self);      \
  KESTREL_EXPORT void CSharp_PageImageParams_##Name##_set(kestrel::CPageImageParams* self, int value);
KESTREL_PAGE_IMAGE_INTS(KESTREL_PAGE_IMAGE_INT_DECLARE)
#undef KESTREL_PAGE_IMAGE_INT_DECLARE

#define KESTREL_PAGE_IMAGE_BOOL_DECLARE(Name)                                                        \
  KESTREL_EXPORT unsigned int CSharp_PageImageParams_##Name##_get(kestrel::CPageImageParams* self);  \
  KESTREL_EXPORT void CSharp_PageImageParams_##Name##_set(kestrel::CPageImageParams* self, unsigned int value);
KESTREL_PAGE_IMAGE_BOOLS(KESTREL_PAGE_IMAGE_BOOL_DECLARE)
#undef KESTREL_PAGE_IMAGE_BOOL_DECLARE

// The page's image members. The .NET bitmap is .NET's bitmap-data record:
// width, height, stride, pixel format, first-row pointer.
KESTREL_EXPORT void CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                                   kestrel::CRect* area,
                                                                   kestrel::CPageImageParams* params);
// Draws through the bitmap's first-row pointer; resolutions of 0 or less
// become 72 in the caller's parameters. progress may be null.
KESTREL_EXPORT void CSharp_Page_DrawContentsToCSharpBitmap__SWIG_1(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                                   kestrel::CRect* area,
                                                                   kestrel::CPageImageParams* params,
                                                                   kestrel::CRenderProgressProc* progress);
// Writes the image size in pixels through width and height.
KESTREL_EXPORT void CSharp_Page_CalculateBufferDimension(kestrel::CPage* self, int* width, int* height,
                                                         kestrel::CRect* area, kestrel::CPageImageParams* params);
// A new image element .NET owns (with inks, one channel per ink); the
// separations a new collection of one gray image per ink.
KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_0(kestrel::CPage* self, kestrel::CRect* area,
                                                kestrel::CPageImageParams* params);
KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_1(kestrel::CPage* self, kestrel::CRect* area);
KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_2(kestrel::CPage* self, kestrel::CRect* area,
                                                kestrel::CPageImageParams* params, KestrelPageInks* inks);
KESTREL_EXPORT int CSharp_Page_GetImageSeparations__SWIG_0(kestrel::CPage* self, kestrel::CRect* area,
                                                           kestrel::CPageImageParams* params, KestrelPageInks* inks);
KESTREL_EXPORT int CSharp_Page_GetImageSeparations__SWIG_1(kestrel::CPage* self, kestrel::CRect* area,
                                                           kestrel::CPageImageParams* params, KestrelPageInks* inks,
                                                           kestrel::CRenderProgressProc* progress);
