/*
 * Flat C entry points through which .NET builds, reads and changes a CPageImageParams and asks a
 * CPage for bitmaps, images and ink separations. Apart from two short overloads that forward to
 * longer ones, the work runs as a lambda inside a frame call, which is given descriptors of the
 * arguments and, where an object goes back, a functor that hands it over. The parameters object
 * made here comes back in as params on the page calls, so what the setters stored shapes the later
 * result.
 */
#include "model/output/PageImageExports.h"

#include "model/color/ColorExports.h"
#include "model/color/ColorSpace.h"
#include "model/color/SeparationSpaces.h"
#include "model/images/Image.h"
#include "model/images/ImageCollection.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

// Type names handed to the argument descriptors along with the pointers, kept in one place so that
// exports taking the same type use the same text.
constexpr char kParams[] = "CPageImageParams";
constexpr char kPage[] = "CPage";
constexpr char kInks[] = "std::vector<boost::shared_ptr<CSeparationColorSpace > >";

// Ends the getter's ownership: release() empties the unique_ptr, and kOwned passes the space on as
// an object its receiver frees. The object travels through MakeManagedColorSpace, so the int
// result carries nothing and is 0.
struct DeliverSpace {
  int operator()(std::unique_ptr<CColorSpace> space) const {
    MakeManagedColorSpace(space.release(), kOwned);
    return 0;
  }
};

}  // namespace

// The object leaves the body in a unique_ptr, so it has an owner until DeliverNew gets it.
KESTREL_EXPORT int CSharp_new_PageImageParams__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CPageImageParams>(); },
                         frame::DeliverNew{FactoryClass::PageImageParams});
}

KESTREL_EXPORT int CSharp_new_PageImageParams__SWIG_1(CColorSpace* colorSpace, int smoothing, int pixelWidth,
                                                      int pixelHeight, double horizontalResolution,
                                                      double verticalResolution, int pageDrawFlags) {
  // A null space is refused by the constructor, as any other it takes not.
  return frame::Standard({},
                         [&] {
                           // The constructor clones colorSpace, so the caller keeps its own
                           // object. If one of the constructor's checks throws, make_unique frees
                           // the storage and nothing is delivered.
                           return std::make_unique<CPageImageParams>(colorSpace, smoothing, pixelWidth, pixelHeight,
                                                                     horizontalResolution, verticalResolution,
                                                                     pageDrawFlags);
                         },
                         frame::DeliverNew{FactoryClass::PageImageParams});
}

// Without an engine frame.
KESTREL_EXPORT void CSharp_delete_PageImageParams(CPageImageParams* self) {
  // Drops this object's hold on its color space; a copied CPageImageParams shares that space and
  // keeps it alive.
  frame::Plain({Self(self, kParams)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_PageImageParams_DisposeChildren(CPageImageParams* self) {
  frame::FramedNoHandlers({Self(self, kParams)}, [] {});
}

KESTREL_EXPORT int CSharp_PageImageParams_ImageColorSpace_get(CPageImageParams* self) {
  // GetImageColorSpace returns a raw clone, so it goes into a unique_ptr at once. .NET receives
  // that clone and not the held space; to replace the held one, the setter has to be called.
  return frame::Standard({Self(self, kParams)},
                         [&] { return std::unique_ptr<CColorSpace>(self->GetImageColorSpace()); }, DeliverSpace{});
}

KESTREL_EXPORT void CSharp_PageImageParams_ImageColorSpace_set(CPageImageParams* self, CColorSpace* value) {
  // value remains the caller's to free, since only a clone of it is stored.
  frame::Standard({Self(self, kParams)}, [&] { self->SetImageColorSpace(value); });
}

KESTREL_EXPORT double CSharp_PageImageParams_HorizontalResolution_get(CPageImageParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetHorizontalResolution(); });
}

KESTREL_EXPORT void CSharp_PageImageParams_HorizontalResolution_set(CPageImageParams* self, double value) {
  // Zero is stored as zero here; the constructor's change of two zeros to 300 is not repeated.
  frame::Standard({Self(self, kParams)}, [&] { self->SetHorizontalResolution(value); });
}

KESTREL_EXPORT double CSharp_PageImageParams_VerticalResolution_get(CPageImageParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetVerticalResolution(); });
}

KESTREL_EXPORT void CSharp_PageImageParams_VerticalResolution_set(CPageImageParams* self, double value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetVerticalResolution(value); });
}

// The int setter stores its value unchecked, so a negative pixel size is refused only when the
// image size is worked out. One pixel size may also be set without the other, which the
// constructor does not allow; the missing one is then derived from the area's proportions.
#define KESTREL_PAGE_IMAGE_INT(Name)                                                                \
  KESTREL_EXPORT int CSharp_PageImageParams_##Name##_get(CPageImageParams* self) {                  \
    return frame::Standard({Self(self, kParams)}, [&] { return self->Name; });                      \
  }                                                                                                 \
  KESTREL_EXPORT void CSharp_PageImageParams_##Name##_set(CPageImageParams* self, int value) {      \
    frame::Standard({Self(self, kParams)}, [&] { self->Name = value; });                            \
  }
// The lists in the header drive both the declarations and these definitions, so a name added there
// gets both, provided CPageImageParams has an accessible member spelled the same. The bool variant
// below crosses the boundary as unsigned int: any nonzero value, such as 2, is stored as true.
KESTREL_PAGE_IMAGE_INTS(KESTREL_PAGE_IMAGE_INT)
#undef KESTREL_PAGE_IMAGE_INT

#define KESTREL_PAGE_IMAGE_BOOL(Name)                                                                       \
  KESTREL_EXPORT unsigned int CSharp_PageImageParams_##Name##_get(CPageImageParams* self) {                 \
    return frame::Standard({Self(self, kParams)}, [&] { return self->Name; }, frame::ToInt32Bool{});        \
  }                                                                                                         \
  KESTREL_EXPORT void CSharp_PageImageParams_##Name##_set(CPageImageParams* self, unsigned int value) {     \
    frame::Standard({Self(self, kParams)}, [&] { self->Name = value != 0; });                               \
  }
KESTREL_PAGE_IMAGE_BOOLS(KESTREL_PAGE_IMAGE_BOOL)
#undef KESTREL_PAGE_IMAGE_BOOL

// ---- the page's images ----

KESTREL_EXPORT void CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(CPage* self, CallerBitmap* bitmap, CRect* area,
                                                                   CPageImageParams* params) {
  // Null is an ordinary value for progress, which is why the longer overload leaves it out of its
  // argument list.
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_1(self, bitmap, area, params, nullptr);
}

KESTREL_EXPORT void CSharp_Page_DrawContentsToCSharpBitmap__SWIG_1(CPage* self, CallerBitmap* bitmap, CRect* area,
                                                                   CPageImageParams* params,
                                                                   CRenderProgressProc* progress) {
  // The body dereferences area and params without a test of its own, so both belong in the
  // descriptor list. params is a Ref and not a ConstRef, in keeping with a drawing that can write
  // resolutions back into it.
  frame::Standard({Self(self, kPage), ConstRef(area, "CRect"), Ref(params, kParams), Value(bitmap, "BitmapData")},
                  [&] { self->DrawContentsToCSharpBitmap(bitmap, *area, *params, progress); });
}

KESTREL_EXPORT void CSharp_Page_CalculateBufferDimension(CPage* self, int* width, int* height, CRect* area,
                                                         CPageImageParams* params) {
  // width and height are the caller's own ints, passed on as pointers for the page to fill, and
  // are described to the frame like the inputs.
  frame::Standard({Self(self, kPage), ConstRef(area, "CRect"), Ref(params, kParams), Value(width, "int"),
                   Value(height, "int")},
                  [&] { self->CalculateBufferDimension(width, height, *area, *params); });
}

KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_0(CPage* self, CRect* area, CPageImageParams* params) {
  return frame::Standard({Self(self, kPage), Value(area, "CRect"), Value(params, kParams)},
                         [&] { return self->GetImage(*area, *params); }, frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_1(CPage* self, CRect* area) {
  // No parameters object is made up here: the choice of settings is left to CPage::GetImage.
  return frame::Standard({Self(self, kPage), Value(area, "CRect")}, [&] { return self->GetImage(*area); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_Page_GetImage__SWIG_2(CPage* self, CRect* area, CPageImageParams* params,
                                                KestrelPageInks* inks) {
  // The inks vector is only dereferenced, not taken over, so the caller still has to free it.
  return frame::Standard({Self(self, kPage), Value(area, "CRect"), Value(params, kParams), ConstRef(inks, kInks)},
                         [&] { return self->GetImage(*area, *params, *inks); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_Page_GetImageSeparations__SWIG_0(CPage* self, CRect* area, CPageImageParams* params,
                                                           KestrelPageInks* inks) {
  // Forwards without a frame of its own, so the argument handling and the delivery happen once, in
  // the longer overload.
  return CSharp_Page_GetImageSeparations__SWIG_1(self, area, params, inks, nullptr);
}

KESTREL_EXPORT int CSharp_Page_GetImageSeparations__SWIG_1(CPage* self, CRect* area, CPageImageParams* params,
                                                           KestrelPageInks* inks, CRenderProgressProc* progress) {
  // The images travel inside one collection, so a single delivery covers all the inks.
  return frame::Standard({Self(self, kPage), Value(area, "CRect"), Value(params, kParams), ConstRef(inks, kInks)},
                         [&] { return self->GetImageSeparations(*area, *params, *inks, progress); },
                         frame::DeliverNew{FactoryClass::ImageCollection});
}
