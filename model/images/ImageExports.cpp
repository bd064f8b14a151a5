/*
 * Flat C entry points through which .NET works on a native CImage. Apart from the upcast, an
 * export lists its pointer arguments for the frame, does its work in a lambda and, where the
 * result is not a plain number, names a converter that turns it into what .NET receives. The
 * lambda runs inside the frame call, so dereferences and string conversions belong in it, not
 * before it. New native objects travel from lambda to converter in a unique_ptr, so they have an
 * owner at each step. Nothing is kept between calls here; lasting changes are made through the
 * CImage's own methods.
 */
#include "model/images/ImageExports.h"

#include <cstring>
#include <memory>

#include "model/color/ColorExports.h"
#include "model/content/GraphicState.h"
#include "model/documents/Document.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFStream.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

constexpr char kImage[] = "CImage";

// Color spaces go through MakeManagedColorSpace instead of a FactoryClass value, hence a converter
// of their own. After release() nothing here frees the space any more; kOwned passes that duty on.
// An image without a space arrives as an empty unique_ptr, and a null pointer is handed over.
struct DeliverSpace {
  int operator()(std::unique_ptr<CColorSpace> space) const { return MakeManagedColorSpace(space.release(), kOwned); }
};

// Copies the bytes into a vector on the heap, since a pointer to the by-value parameter would
// dangle after the return. No bytes still give a valid pointer to an empty vector, not null. The
// receiver has to free the vector.
struct ToHeapBytes {
  KestrelImageBytes* operator()(std::vector<std::uint8_t> bytes) const {
    return new KestrelImageBytes(bytes.begin(), bytes.end());
  }
};

}  // namespace

// Ends the native object, so it may be called once per image; afterwards self, and a CElement
// pointer gained by upcasting it, must not be used.
KESTREL_EXPORT void CSharp_delete_Image(CImage* self) {
  frame::Plain({Self(self, kImage)}, [&] { delete self; });
}

KESTREL_UPCAST(Image, CImage, CElement)

KESTREL_EXPORT void CSharp_Image_DisposeChildren(CImage* self) {
  // Reaches the children through the image's disposable; the CImage itself is not deleted here.
  frame::Standard({Self(self, kImage)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Image_Clone__SWIG_0(CImage* self) {
  // The raw pointer from Clone is wrapped at once, so the copy is freed if anything throws before
  // it is delivered.
  return frame::Standard({Self(self, kImage)}, [&] { return std::unique_ptr<CImage>(self->Clone()); },
                         frame::DeliverNew{FactoryClass::Image});
}

// C exports cannot be overloaded, so the numeric suffix tells this form with flags from the one
// without.
KESTREL_EXPORT int CSharp_Image_Clone__SWIG_1(CImage* self, int flags) {
  return frame::Standard({Self(self, kImage)}, [&] { return std::unique_ptr<CImage>(self->Clone(flags)); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_Image_ColorConvert(CImage* self, CDocument* document, int profile, int intent,
                                             unsigned int flag) {
  // document is dereferenced in the body and must therefore stand in the argument list as well.
  // flag is a 32-bit truth value: 0 is false, and 1 or 2 are both true.
  return frame::Standard({Self(self, kImage), frame::Ref(document, "CDocument")},
                         [&] { return std::unique_ptr<CImage>(self->ColorConvert(*document, profile, intent, flag != 0)); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_Image_ChangeResolution(CImage* self, int resolution) {
  // Here a heap CImage is constructed from the result, where Clone and ColorConvert wrap a pointer
  // they were given.
  return frame::Standard({Self(self, kImage)}, [&] { return std::make_unique<CImage>(self->ChangeResolution(resolution)); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT unsigned int CSharp_Image_DidWarningsOccurDuringImport_get(CImage* self) {
  // The bool is widened to 32 bits because a C++ bool is normally one byte, while .NET marshals a
  // bool as four by default.
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetDidWarningsOccurDuringImport(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Image_BitsPerComponent_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetBitsPerComponent(); });
}

KESTREL_EXPORT int CSharp_Image_Width_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetWidth(); });
}

KESTREL_EXPORT int CSharp_Image_Height_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetHeight(); });
}

KESTREL_EXPORT int CSharp_Image_NumberComponents_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetNumberComponents(); });
}

KESTREL_EXPORT unsigned int CSharp_Image_IsImageMask_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetIsImageMask(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Image_ColorSpace_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return std::unique_ptr<CColorSpace>(self->GetColorSpace()); },
                         DeliverSpace{});
}

KESTREL_EXPORT int CSharp_Image_Compression_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetCompression(); });
}

KESTREL_EXPORT void CSharp_Image_Compression_set(CImage* self, int compression) {
  frame::Standard({Self(self, kImage)}, [&] { self->SetCompression(compression); });
}

KESTREL_EXPORT KestrelImageBytes* CSharp_Image_Data_get(CImage* self) {
  // .NET gets its own copy, so editing these bytes does not alter the image.
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetData(); }, ToHeapBytes{});
}

// The record is .NET's bitmap data: width, height, stride, pixel format,
// then the pointer to the first row.
KESTREL_EXPORT void CSharp_Image_InternalGetData(const CImage* self, void* record) {
  frame::Standard({frame::ConstSelf(self, kImage), Value(record, "BitmapData")}, [&] {
    const auto* words = static_cast<const std::int32_t*>(record);
    const std::int32_t height = words[1];
    const std::int32_t stride = words[2];
    std::uint8_t* pixels = nullptr;
    std::memcpy(&pixels, static_cast<const unsigned char*>(record) + 16, sizeof pixels);
    if (height < 0 || stride < 0) throw std::runtime_error("Invalid bitmap data");
    self->InternalGetData(pixels, static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(stride),
                          static_cast<std::uint64_t>(stride));
  });
}

KESTREL_EXPORT int CSharp_Image_GraphicState_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetGraphicState(); },
                         frame::Deliver{FactoryClass::GraphicState});
}

KESTREL_EXPORT void CSharp_Image_GraphicState_set(CImage* self, CGraphicState* state) {
  // state is dereferenced, so null cannot stand for "none" here as it does for a soft mask.
  frame::Standard({Self(self, kImage), Value(state, "CGraphicState")}, [&] { self->SetGraphicState(*state); });
}

KESTREL_EXPORT win::BSTR CSharp_Image_Intent_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return self->GetIntent(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Image_Intent_set(CImage* self, win::BSTR intent) {
  // The conversion sits in the body so that a failure in it is raised inside the frame. By the COM
  // convention the caller still owns the BSTR it passed in.
  frame::Standard({Self(self, kImage), frame::String(intent)}, [&] { self->SetIntent(BstrToWString(intent)); });
}

KESTREL_EXPORT int CSharp_Image_SoftMask_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return std::unique_ptr<CImage>(self->GetSoftMask()); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT void CSharp_Image_SoftMask_set(CImage* self, CImage* mask) {
  // mask is not named in the argument list because null is a legal value for it.
  frame::Standard({Self(self, kImage)}, [&] { self->SetSoftMask(mask); });
}

KESTREL_EXPORT int CSharp_Image_Stream_get(CImage* self) {
  return frame::Standard({Self(self, kImage)}, [&] { return std::unique_ptr<CPDFStream>(self->GetStream()); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT void CSharp_Image_Rotate(CImage* self, double degrees) {
  // Works on the image itself and returns nothing, unlike ColorConvert or ChangeResolution, which
  // yield a new image.
  frame::Standard({Self(self, kImage)}, [&] { self->Rotate(degrees); });
}

KESTREL_EXPORT void CSharp_Image_Translate(CImage* self, double x, double y) {
  frame::Standard({Self(self, kImage)}, [&] { self->Translate(x, y); });
}
