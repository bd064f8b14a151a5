// The image codecs the engine applies itself, over bytes in memory: LZW
// encoding (qpdf decodes it), DCT through libjpeg and CCITT fax through
// libtiff's codec, JPEG 2000 through OpenJPEG. Each fails with an engine error (Fail), never aborts,
// and checks the image budgets before it allocates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::engine::images {

// LZW as PDF's LZWDecode reads it with /EarlyChange 1.
std::string EncodeLzw(const unsigned char* data, std::size_t size);

// A DCT stream's frame: its sizes and components.
struct DctFrame {
  long width = 0;
  long height = 0;
  int components = 0;
  bool adobe = false;  // the stream has an Adobe marker
};
DctFrame ReadDctFrame(const std::string& encoded);
// Decodes into out (width × components bytes a row, at least size bytes
// of room, which the caller checked against the frame); damaged data raise
// kErrImageDataDamaged. With bgr, three components arrive blue first.
void DecodeDct(const std::string& encoded, const DctFrame& frame, unsigned char* out, std::size_t size, bool bgr);
// 8-bit samples of 1, 3 or 4 components; quality 1 to 100.
std::string EncodeDct(const unsigned char* data, long width, long height, int components, int quality);

// CCITT fax data as CCITTFaxDecode reads it: k < 0 Group 4, 0 Group 3
// one-dimensional, > 0 Group 3 two-dimensional; rows of width bits. Decoded
// rows are PDF's samples (0 is black unless blackIs1).
struct FaxParams {
  long k = 0;
  long columns = 1728;
  long rows = 0;
  bool blackIs1 = false;
  bool endOfLine = false;
  bool byteAlign = false;
};
void DecodeFax(const std::string& encoded, const FaxParams& params, std::string& out);
std::string EncodeFax(const unsigned char* data, const FaxParams& params);

// A JPEG 2000 stream (a JP2 file or a bare codestream, told by its first
// bytes) as its header describes it, read without decoding; damaged or
// unreadable data raise kErrImageDataDamaged, sizes beyond the image
// budget kErrImageTooLarge.
enum class JpxColor { kUnspecified, kGray, kRgb, kYcc, kCmyk, kIcc };
struct JpxHeader {
  long width = 0;
  long height = 0;
  int channels = 0;                // every component, opacity included
  std::vector<int> precision;      // bits of each component
  JpxColor color = JpxColor::kUnspecified;
  std::string icc;                 // the profile, for kIcc
  int alphaChannel = -1;           // the component the file marks as opacity
};
JpxHeader ReadJpxHeader(const std::string& encoded, bool ignorePalette);

struct JpxRequest {
  int channels = 1;         // color components delivered: the first ones, opacity left out
  int alphaChannel = -1;    // the component delivered as 8-bit opacity, or none
  bool premultiplied = false;  // the colors were multiplied by the opacity
  int bits = 8;             // 1, 2, 4, 8 or 16 bits a sample, rows on byte boundaries
  bool scale = true;        // values scaled to bits (false: indices, kept as they are)
  bool ycc = false;         // the first three components are YCbCr, delivered as RGB
  bool ignorePalette = false;  // a JP2 palette is left to the color space
  // The smallest size wanted: the largest resolution reduction that still
  // gives at least these many pixels each way is decoded (0: full size).
  long minWidth = 0;
  long minHeight = 0;
};
struct JpxImage {
  long width = 0;
  long height = 0;
  std::string samples;  // interleaved
  std::string alpha;    // one byte a pixel, when asked for
};
JpxImage DecodeJpx(const std::string& encoded, const JpxRequest& request);

}  // namespace kestrel::engine::images
