// What the image slots share: an image element's description, read from
// its XObject dictionary or its inline entries, its decoded samples, and
// the making of a new image XObject from samples.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentTree.h"
#include "engine/include/KestrelImageTypes.h"

namespace kestrel::engine::images {

struct Description {
  long long width = 0;
  long long height = 0;
  long long bits = 0;
  bool mask = false;
  int components = 1;
  // The color space: a name ("/DeviceRGB") or an array, abbreviations of
  // inline images spelt out; null for an image mask.
  QPDFObjectHandle space;
  std::vector<double> decode;
  // Filters outermost first, full names with their solidus, and their
  // parameters (null when none).
  std::vector<std::pair<std::string, QPDFObjectHandle>> filters;
  std::string intent;  // without the solidus; empty when none
  QPDFObjectHandle smask;  // the soft mask stream, or null
  // A JPEG 2000 image: how its components become the samples. Its depth
  // and, without /ColorSpace, its color space are its codestream's.
  struct Jpx {
    bool ycc = false;          // YCbCr components delivered as RGB
    bool indices = false;      // an indexed image's values are not scaled
    int alphaChannel = -1;     // the opacity channel that is the soft mask (/SMaskInData)
    bool premultiplied = false;  // /SMaskInData 2: colors multiplied by the opacity
  } jpx;
  bool IsJpx() const { return !filters.empty() && filters.back().first == "/JPXDecode"; }
  // Bytes of the decoded samples: rows start on byte boundaries.
  std::uint64_t RowBytes() const;
  std::uint64_t Length() const { return RowBytes() * static_cast<std::uint64_t>(height); }
};

std::shared_ptr<content::XObjectElement> ImageOf(PDEElement handle);

// Runs with the lock of the image's document held (inside cos::Run); fails
// with kErrBadImage for sizes no image has and kErrImageTooLarge beyond
// the budgets.
Description Describe(const content::XObjectElement& image);
// What the dictionary alone says, unchecked, the data unread (a JPEG 2000
// image's depth and, without /ColorSpace, its space stay unknown): enough
// to choose what to do with an image whose data cannot be read. Inside
// cos::Run.
Description DescribeDictionary(const content::XObjectElement& image);
// The decoded samples, exactly Length() bytes; inside cos::Run.
std::string DecodeSamples(const content::XObjectElement& image, const Description& description);
// The same into out, at most size bytes (BGR order for 8-bit RGB with bgr);
// answers the bytes written. Inside cos::Run.
std::uint64_t ReadSamples(const content::XObjectElement& image, const Description& description, bool bgr,
                          unsigned char* out, std::uint64_t size);
// The samples to draw, with the soft mask a JPEG 2000 image carries in
// its codestream (one byte a pixel; empty when there is none). A JPEG 2000
// image is decoded at the smallest resolution that still gives at least
// minWidth by minHeight pixels (0 by 0: full size), and the description's
// width and height become the decoded ones. Inside cos::Run.
struct DrawnSamples {
  Description description;
  std::string samples;
  std::string alpha;
};
DrawnSamples DecodeForDrawing(const content::XObjectElement& image, const Description& description, long minWidth,
                              long minHeight);
// A JPEG 2000 image's opacity (/SMaskInData) as a soft-mask image XObject
// of its document (8-bit DeviceGray, Flate), for when its samples are
// written anew without their codestream or handed out as its soft mask
// (then left unmarked: the document is not changed until something places
// it); null when it has none. Inside cos::Run.
QPDFObjectHandle JpxSoftMask(const content::XObjectElement& image, const Description& description,
                             bool markChanged = true);
// The components of a color space object (names spelt out); 0 when the
// engine cannot tell.
int ComponentsOf(QPDFObjectHandle space, int depth = 0);

// A new image XObject of doc from raw samples (exactly the description's
// length, which the caller checked), Flate-encoded, with the matrix; the
// new element with one reference for the caller. Outside cos::Run.
PDEElement MakeImage(CosDoc doc, const Description& description, const std::string& samples,
                     const content::Matrix& matrix);

}  // namespace kestrel::engine::images
