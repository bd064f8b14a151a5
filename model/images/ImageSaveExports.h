// The exports of ImageSaveParams, ImageCollection, and Image's save and
// color-table members.
#pragma once

#include <vector>

#include "model/images/ImageCollection.h"
#include "model/images/ImageExports.h"
#include "model/images/ImageSave.h"
#include "model/interop/Callbacks.h"
#include "win/Types.h"

// Returns an int although the functions below take the object by pointer; the DeliverNew hand-over
// stands between the two.
KESTREL_EXPORT int CSharp_new_ImageSaveParams();
KESTREL_EXPORT void CSharp_delete_ImageSaveParams(kestrel::CImageSaveParams* self);
KESTREL_EXPORT void CSharp_ImageSaveParams_DisposeChildren(kestrel::CImageSaveParams* self);

// One row per property: its name, then the type it has at the .NET boundary. The list is expanded
// twice, for the declarations here and for the definitions in the .cpp, so a new row yields both.
// It needs matching Get and Set members on CImageSaveParams.
#define KESTREL_IMAGE_SAVE_FIELDS(F)  \
  F(ReverseGray, unsigned int)        \
  F(TIFFBlackIsOne, unsigned int)     \
  F(HalftoneGrayImages, unsigned int) \
  F(Compression, int)                 \
  F(JPEGQuality, int)                 \
  F(MonochromeThreshold, unsigned char) \
  F(TIFFCMYKAlpha, unsigned int)

// The last declaration carries its own semicolon, since the list is expanded without one after it.
#define KESTREL_IMAGE_SAVE_FIELD_DECL(name, net)                                              \
  KESTREL_EXPORT net CSharp_ImageSaveParams_##name##_get(kestrel::CImageSaveParams* self);    \
  KESTREL_EXPORT void CSharp_ImageSaveParams_##name##_set(kestrel::CImageSaveParams* self, net value);
KESTREL_IMAGE_SAVE_FIELDS(KESTREL_IMAGE_SAVE_FIELD_DECL)

KESTREL_EXPORT void CSharp_Image_Save__SWIG_0(kestrel::CImage* self, win::BSTR path, int type,
                                              kestrel::CImageSaveParams* params);
KESTREL_EXPORT void CSharp_Image_Save__SWIG_1(kestrel::CImage* self, win::BSTR path, int type);
// The highest valid index, not the number of entries: a palette of 256 colors gives 255.
KESTREL_EXPORT int CSharp_Image_internalGetColorSpaceHival(kestrel::CImage* self);
// A new vector of the indexed space's lookup table.
KESTREL_EXPORT KestrelImageBytes* CSharp_Image_internalGetColorSpaceTable(kestrel::CImage* self);
// Counts the components of the base space, so an RGB palette gives 3 although a pixel holds a
// single index.
KESTREL_EXPORT int CSharp_Image_internalGetNumColorSpaceComps(kestrel::CImage* self);

KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_0();
KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_1(win::BSTR path);
KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_2(win::BSTR path, kestrel::CDocument* document);
// The collection holds the image itself (the same element), as Append does.
KESTREL_EXPORT int CSharp_new_ImageCollection__SWIG_3(kestrel::CImage* image);
KESTREL_EXPORT void CSharp_delete_ImageCollection(kestrel::CImageCollection* self);
KESTREL_EXPORT void CSharp_ImageCollection_DisposeChildren(kestrel::CImageCollection* self);
// image is passed on by reference, so null is not a way to append nothing.
KESTREL_EXPORT void CSharp_ImageCollection_Append(kestrel::CImageCollection* self, kestrel::CImage* image);
KESTREL_EXPORT int CSharp_ImageCollection_Count_get(kestrel::CImageCollection* self);
// A new handle on the collection's image at index, owned by .NET.
KESTREL_EXPORT int CSharp_ImageCollection_GetImage(kestrel::CImageCollection* self, int index);
// Saves without a parameter object; the overload below takes one and dereferences it.
KESTREL_EXPORT void CSharp_ImageCollection_Save__SWIG_0(kestrel::CImageCollection* self, win::BSTR path, int type);
KESTREL_EXPORT void CSharp_ImageCollection_Save__SWIG_1(kestrel::CImageCollection* self, win::BSTR path, int type,
                                                        kestrel::CImageSaveParams* params);
