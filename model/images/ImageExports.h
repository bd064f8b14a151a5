// The exports of Image.
#pragma once

#include <vector>

#include "model/images/Image.h"
#include "model/interop/Callbacks.h"
#include "win/Types.h"

namespace kestrel {
class CGraphicState;
}  // namespace kestrel

using KestrelImageBytes = std::vector<unsigned char>;

KESTREL_EXPORT void CSharp_delete_Image(kestrel::CImage* self);
KESTREL_EXPORT kestrel::CElement* CSharp_ImageUpcast(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_DisposeChildren(kestrel::CImage* self);
// Clone, ColorConvert and ChangeResolution give new images .NET owns; the
// image itself stays as it is.
KESTREL_EXPORT int CSharp_Image_Clone__SWIG_0(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_Clone__SWIG_1(kestrel::CImage* self, int flags);
KESTREL_EXPORT int CSharp_Image_ColorConvert(kestrel::CImage* self, kestrel::CDocument* document, int profile,
                                             int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Image_ChangeResolution(kestrel::CImage* self, int resolution);
KESTREL_EXPORT unsigned int CSharp_Image_DidWarningsOccurDuringImport_get(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_BitsPerComponent_get(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_Width_get(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_Height_get(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_NumberComponents_get(kestrel::CImage* self);
KESTREL_EXPORT unsigned int CSharp_Image_IsImageMask_get(kestrel::CImage* self);
// A new space .NET owns; none for a pending image made without one.
KESTREL_EXPORT int CSharp_Image_ColorSpace_get(kestrel::CImage* self);
KESTREL_EXPORT int CSharp_Image_Compression_get(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_Compression_set(kestrel::CImage* self, int compression);
// A new vector of the samples as stored (empty for an image without data).
KESTREL_EXPORT KestrelImageBytes* CSharp_Image_Data_get(kestrel::CImage* self);
// Writes the pixels into .NET's bitmap record: height rows of stride bytes
// from its first-row pointer, which must have that room.
KESTREL_EXPORT void CSharp_Image_InternalGetData(const kestrel::CImage* self, void* record);
// A detached copy (PDF's initial state when the image has none of its
// own); changes reach the image only when it is set back.
KESTREL_EXPORT int CSharp_Image_GraphicState_get(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_GraphicState_set(kestrel::CImage* self, kestrel::CGraphicState* state);
KESTREL_EXPORT win::BSTR CSharp_Image_Intent_get(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_Intent_set(kestrel::CImage* self, win::BSTR intent);
// A new image .NET owns, or none; setting null removes the soft mask.
KESTREL_EXPORT int CSharp_Image_SoftMask_get(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_SoftMask_set(kestrel::CImage* self, kestrel::CImage* mask);
// A new handle on the image XObject's stream.
KESTREL_EXPORT int CSharp_Image_Stream_get(kestrel::CImage* self);
KESTREL_EXPORT void CSharp_Image_Rotate(kestrel::CImage* self, double degrees);
KESTREL_EXPORT void CSharp_Image_Translate(kestrel::CImage* self, double x, double y);
