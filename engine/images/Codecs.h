// The image codecs the engine applies itself, over bytes in memory: LZW
// encoding (qpdf decodes it), DCT through libjpeg and CCITT fax through
// libtiff's codec. Each fails with an engine error (Fail), never aborts,
// and checks the image budgets before it allocates.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace kestrel::engine::images
