// Saving images to files: the save-parameter record, the file types, and
// the sample routines the writers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

// The file types of a save.
enum ImageType : std::int32_t {
  kImageTypeInvalid = 0,
  kImageTypeTIFF = 1,
  kImageTypeJPEG = 2,
  kImageTypeBMP = 3,
  kImageTypePNG = 4,
  kImageTypeGIF = 5,
};

// A plain value record, copied wherever it goes.
class CImageSaveParams {
 public:
  CImageSaveParams() = default;

  bool GetReverseGray() const { return reverseGray_; }
  void SetReverseGray(bool value) { reverseGray_ = value; }
  bool GetTIFFBlackIsOne() const { return tiffBlackIsOne_; }
  void SetTIFFBlackIsOne(bool value) { tiffBlackIsOne_ = value; }
  bool GetHalftoneGrayImages() const { return halftoneGrayImages_; }
  void SetHalftoneGrayImages(bool value) { halftoneGrayImages_ = value; }
  std::int32_t GetCompression() const { return compression_; }
  void SetCompression(std::int32_t value) { compression_ = value; }
  std::int32_t GetJPEGQuality() const { return jpegQuality_; }
  // 0 to 100; anything else throws "Invalid value for JPEGQuality.".
  void SetJPEGQuality(std::int32_t value);
  std::uint8_t GetMonochromeThreshold() const { return monochromeThreshold_; }
  void SetMonochromeThreshold(std::uint8_t value) { monochromeThreshold_ = value; }
  bool GetTIFFCMYKAlpha() const { return tiffCMYKAlpha_; }
  void SetTIFFCMYKAlpha(bool value) { tiffCMYKAlpha_ = value; }

 private:
  bool reverseGray_ = false;
  bool tiffBlackIsOne_ = false;
  bool halftoneGrayImages_ = false;
  std::int32_t compression_ = 0;
  std::int32_t jpegQuality_ = 0;
  std::uint8_t monochromeThreshold_ = 128;
  bool tiffCMYKAlpha_ = false;
};

// 8-bit gray rows (rowBytes apart) to 1-bit rows through the 8 × 8
// halftone screen; rowBytes becomes the new rows' length.
std::vector<std::uint8_t> HalftoneGray(std::vector<std::uint8_t> samples, std::int32_t rows, std::int32_t width,
                                       std::int32_t& rowBytes);
// 8-bit gray rows without padding to 1-bit rows: 1 where a sample is above
// the threshold; rowBytes receives the new rows' length.
std::vector<std::uint8_t> ThresholdToMonochrome(const std::vector<std::uint8_t>& samples, std::int32_t rows,
                                                std::int32_t width, std::int32_t& rowBytes, std::uint8_t threshold);
// One resource of an image-resource block: "8BIM", number, empty name,
// size and data, big-endian, padded to an even length.
void AppendImageResource(std::vector<std::uint8_t>& block, std::uint16_t number, const std::vector<std::uint8_t>& data);

}  // namespace kestrel
