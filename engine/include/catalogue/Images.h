// Slots of image elements: image XObjects made from samples and read back,
// and inline images read from page content.
//
// ImageCreate makes an image XObject in doc (an indirect stream with /Type
// /XObject, /Subtype /Image, /Width, /Height, /BitsPerComponent, /ColorSpace
// (the space's object copied into doc; none for an image mask, which gets
// /ImageMask true), /Intent when the attributes name one, and /Decode when
// the attributes' decode values are not all 0) and an image element over it
// drawn through matrix (null: identity), with one reference for the caller.
// With flags 0 the data are raw samples, rows starting on byte boundaries,
// which the engine encodes with the filter list (null or count 0: none):
// FlateDecode, LZWDecode, RunLengthDecode, DCTDecode (8 bits, 1, 3 or 4
// components; /QFactor of the encode parameters, 0 to 1, sets the quality)
// and CCITTFaxDecode (1 bit, 1 component; /K and /BlackIs1 of the encode
// parameters), outermost first. With kImageCreateEncoded the data are stored
// as given. Sizes outside the image budgets (KestrelImageLimits.h) raise
// kErrImageTooLarge before anything is allocated; raw data shorter than the
// samples need, kErrBadImage. stream is reserved (null).
//
// An image element answers its attributes (ImageGetAttrs: the record's
// size is sizeof(ImageAttrs); decode values are those of /Decode, 0 when it
// has none), its color space (a new space with one reference for the
// caller; DeviceGray for an image mask), its filters (ImageGetFilters:
// outermost first, at most kMaxImageFilters, parameters as Cos objects of
// the image's document), its /Decode array (ImageGetDecode writes at most
// count values and answers how many there are), its soft mask (a new
// element with one reference for the caller, or null) and its stream
// (ImageGetCosObj; inline images have none: ImageIsXObject answers 0).
// Inline images are read from their entries as written in content, the
// abbreviations included.
//
// ImageGetDataLen answers the length of the decoded samples; ImageGetData
// copies at most size of them into buffer and answers how many it copied
// (flags: kImageDataBGR or 0).
// Decoding: Flate, LZW, RunLength, the ASCII filters and predictors (qpdf),
// DCTDecode (libjpeg), CCITTFaxDecode (libtiff's fax codec), JPXDecode
// (OpenJPEG), JBIG2Decode (our own decoder, with the /JBIG2Globals of the
// decode parameters; the first page is the image). A JPXDecode image's
// depth is its codestream's (precisions other than 1, 2, 4, 8 and 16
// scaled to the next of them), and so is its color space when the
// dictionary names none (the JP2 color box: gray, sRGB, sYCC delivered as
// RGB, CMYK, an ICC profile as ICCBased; else by the component count); its
// /Decode counts only for an image mask; with /SMaskInData 1 or 2 (and no
// /SMask) the codestream's opacity channel is its soft mask (ImageHasSMask,
// ImageGetSMask: a new 8-bit gray image, unplaced), without it an extra
// channel is dropped. Sizes outside the budgets raise kErrImageTooLarge
// before decoding (a JPEG 2000 codestream's on its header, before OpenJPEG
// decodes anything; a JBIG2 page or region before it is made); damaged or
// cut DCT, CCITT, JPEG 2000 and JBIG2 data, and data no filter can decode,
// kErrImageDataDamaged; a DCT frame or JPEG 2000 codestream of other sizes
// than the image's dictionary, or a codestream with fewer components than
// its color space needs (or more than one beyond them), kErrBadImage. Data
// that decode to fewer bytes than the samples need are read as readers
// draw them, the missing samples 0;
// extra decoded bytes are dropped. CCITT data are encoded with /K,
// /Columns and /Rows (and /EndOfLine for Group 3) written into the decode
// parameters.
//
// ImageSetSMask makes mask (an image XObject of the image's document, or
// copied there) the image's /SMask; ImageRemoveSMask takes it out (and a
// JPEG 2000 image's /SMaskInData).
//
// ImageToBaseSpace (an Indexed image) and ImageToSRGB (any image) make a
// new image element, not placed, in the image's document with one reference
// for the caller: its samples looked up in the table into 8-bit samples of
// the base space, or converted through LittleCMS to 8-bit DeviceRGB (sRGB;
// DeviceCMYK through the engine's CMYK profile, Lab and ICC-based spaces
// through their own, Cal spaces as their device families, Separation and
// DeviceN through their tint transforms), with the image's matrix and its
// Decode array applied.
#pragma once

#include "engine/include/KestrelContentTypes.h"
#include "engine/include/KestrelImageTypes.h"

#define KESTREL_SLOTS_IMAGES(S)                                                                                 \
  S(PDFEditWrite, 0x2880, ImageCreate, kestrel::PDEElement,                                                     \
    (const kestrel::ImageAttrs* attrs, kestrel::ASInt32 attrsSize, const kestrel::FixedMatrix* matrix,          \
     kestrel::ASUns32 flags, kestrel::PDEColorSpace space, const void* colorValue,                              \
     const kestrel::ImageFilterList* filters, const kestrel::CosObj* stream, const kestrel::ASUns8* data,       \
     kestrel::ASUns64 length, kestrel::CosDoc doc))                                                             \
  S(PDFEditWrite, 0x2884, ImageSetSMask, void, (kestrel::PDEElement image, kestrel::PDEElement mask))          \
  S(PDFEditWrite, 0x2888, ImageGetDataLen, kestrel::ASUns64, (kestrel::PDEElement image))                      \
  S(PDFEditWrite, 0x288c, ImageRemoveSMask, void, (kestrel::PDEElement image))                                 \
  S(PDFEditRead, 0x2880, ImageGetAttrs, void,                                                                   \
    (kestrel::PDEElement image, kestrel::ImageAttrs * attrs, kestrel::ASInt32 size))                            \
  S(PDFEditRead, 0x2884, ImageGetColorSpace, kestrel::PDEColorSpace, (kestrel::PDEElement image))              \
  S(PDFEditRead, 0x2888, ImageHasSMask, kestrel::ASBool, (kestrel::PDEElement image))                          \
  S(PDFEditRead, 0x288c, ImageGetSMask, kestrel::PDEElement, (kestrel::PDEElement image))                      \
  S(PDFEditRead, 0x2890, ImageGetData, kestrel::ASUns64,                                                        \
    (kestrel::PDEElement image, kestrel::ASUns32 flags, kestrel::ASUns8 * buffer, kestrel::ASUns64 size))       \
  S(PDFEditRead, 0x2894, ImageIsXObject, kestrel::ASBool, (kestrel::PDEElement image))                         \
  S(PDFEditRead, 0x2898, ImageGetCosObj, void, (kestrel::PDEElement image, kestrel::CosObj * stream))          \
  S(PDFEditRead, 0x289c, ImageGetFilters, void, (kestrel::PDEElement image, kestrel::ImageFilterList * filters)) \
  S(PDFEditRead, 0x28a0, ImageGetDecode, kestrel::ASInt32,                                                      \
    (kestrel::PDEElement image, kestrel::ASFixed * values, kestrel::ASInt32 count))                             \
  S(QMExtras, 0x2880, ImageToBaseSpace, kestrel::PDEElement, (kestrel::PDEElement image))                      \
  S(QMExtras, 0x2884, ImageToSRGB, kestrel::PDEElement, (kestrel::PDEElement image))
