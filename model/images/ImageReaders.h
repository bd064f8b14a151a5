// The image file readers: each reads an open engine file and decodes it to
// a DecodedImage, the neutral record from which the image element is made.
// Every size, depth, count and offset of a file is checked against the data
// and the budgets below before anything is allocated for it; a bad file is a
// std::runtime_error with a plain message, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/include/KestrelFileSys.h"

struct jpeg_decompress_struct;

namespace kestrel::images {

// The format test's codes.
enum ImageFileFormat : std::int32_t {
  kFormatUnknown = 0,
  kFormatTiff = 1,
  kFormatJpeg = 2,
  kFormatBmp = 3,
  kFormatPng = 4,
  kFormatGif = 5,
};

// The budgets of one image: far above any real photograph or scan, far
// below what a crafted header could ask for.
inline constexpr std::int64_t kMaxImageSide = 1 << 17;
inline constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 28;
// Working memory of the JPEG decompressor.
inline constexpr long kMaxJpegMemory = 209715200;

enum class ImageColorFamily { Gray, RGB, CMYK, Indexed };

// A decode parameter of a filter: a name with an integer or boolean value.
struct FilterParam {
  std::string key;
  std::int32_t value = 0;
  bool isBool = false;
};

struct DecodedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerComponent = 8;
  ImageColorFamily family = ImageColorFamily::RGB;
  // Components of the color space (1 for Indexed).
  std::int32_t components = 3;
  // Indexed: the base's colors, three bytes each; highest index is size/3 - 1.
  std::vector<std::uint8_t> palette;
  // The embedded ICC profile, when the file has one.
  std::vector<std::uint8_t> icc;
  // Rows top first. Raw samples unless encoded is set: then the bytes are
  // already in filter's form (DCT data, a TIFF strip).
  std::vector<std::uint8_t> data;
  bool encoded = false;
  // The filter the image is stored with and the parameters of its encoding
  // and decoding.
  std::string filter = "FlateDecode";
  std::vector<FilterParam> encodeParams;
  std::vector<FilterParam> decodeParams;
  // One 8-bit alpha sample per pixel, or empty.
  std::vector<std::uint8_t> mask;
  std::vector<FilterParam> maskParams;
  // The placed size in points (1/72 inch).
  double naturalWidth = 0;
  double naturalHeight = 0;
  // CMYK samples stored inverted (Adobe JPEG files): the image's Decode
  // array maps them back.
  bool invertedCmyk = false;
  // JPEG: libjpeg warned while reading.
  bool warnings = false;
};

// The first four bytes decide; the file is left at its start.
ImageFileFormat SniffImageFormat(ASFile file);

DecodedImage ReadBmp(ASFile file);
DecodedImage ReadGif(ASFile file);
DecodedImage ReadPng(ASFile file);
DecodedImage ReadJpeg(ASFile file);
// One record per page in file order; the first page only unless allPages.
// name appears in nothing the caller sees; it only labels the file for libtiff.
std::vector<DecodedImage> ReadTiff(ASFile file, const std::string& name, bool allPages);

// Any of the five, by the format test; an unrecognised file is refused.
DecodedImage ReadImageFile(ASFile file);

// The quality (0 to 100) a JPEG was written at, judged from its
// quantization tables, and the sum of all their entries.
struct JpegQuality {
  int quality = 0;
  std::uint32_t sum = 0;
};
JpegQuality EstimateJpegQuality(const jpeg_decompress_struct& info);

// The placed size of n pixels at a resolution, when a resolution is given:
// points = n * 72 / perInch.
double PointsAt(std::int64_t pixels, double perInch);

}  // namespace kestrel::images
