// The save rules of an image and the sample routines of the writers.
#include "model/images/ImageSave.h"

#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/color/ColorSpace.h"
#include "model/images/Image.h"

namespace kestrel {

namespace {

using Rule = std::runtime_error;

// The 8 × 8 threshold screen of the halftone, row by row.
constexpr std::uint8_t kScreen[8][8] = {
    {7, 54, 193, 239, 231, 185, 77, 30},     {38, 100, 146, 208, 170, 139, 123, 92},
    {162, 131, 115, 85, 46, 108, 154, 216},  {224, 177, 69, 23, 15, 61, 200, 247},
    {231, 185, 77, 30, 7, 54, 193, 239},     {170, 139, 123, 92, 38, 100, 146, 208},
    {46, 108, 154, 216, 162, 131, 115, 85},  {15, 61, 200, 247, 224, 177, 69, 23},
};

// The family the rules judge by, as an engine atom.
ASAtom RuleFamily(const CImage& image) {
  // Four or more colorants count as Separation whatever the device space says, so such an image
  // fails every rule that asks for DeviceGray.
  if (image.ImageImpl()->colorants.size() >= 4) return binding::Core::AtomFromString("Separation");
  const std::unique_ptr<CColorSpace> device(image.GetDeviceColorSpace());
  return device->GetNameAtom();
}

}  // namespace

void CImageSaveParams::SetJPEGQuality(std::int32_t value) {
  // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, which is above
  // 100.
  if (static_cast<std::uint32_t>(value) > 100) throw std::runtime_error("Invalid value for JPEGQuality.");
  jpegQuality_ = value;
}

// Tests the parameters against the file type and the color family and throws at the first rule
// broken, so the order of the tests decides which message the caller sees. The parameters come by
// value; the returned copy may differ from what was given, and the writers must get that copy.
CImageSaveParams CImage::CheckSaveRules(std::int32_t type, CImageSaveParams params) const {
  if (type == kImageTypeInvalid) throw Rule("This is not an acceptable image type for saving to a file.");
  const ASAtom family = RuleFamily(*this);
  const ASAtom gray = binding::Core::AtomFromString("DeviceGray");
  const bool isGray = family == gray;
  const std::int32_t compression = params.GetCompression();
  if (params.GetHalftoneGrayImages() && (!isGray || type != kImageTypeTIFF)) {
    throw Rule("HalftoneGrayImages can only be set to true for saving an image as a TIFF file with a DeviceGray "
               "Colorspace.");
  }
  if (params.GetTIFFBlackIsOne() && (!isGray || type != kImageTypeTIFF)) {
    throw Rule("TIFFBlackIsOne can only be set to true for saving a TIFF image with a DeviceGray Colorspace.");
  }
  // Judges the color family only; the next test judges the file type. G4 for a gray PNG passes
  // here and is refused there.
  if ((compression == kCompressionG3 || compression == kCompressionG4) && !isGray) {
    throw Rule("This Compression type can only be set with saving a TIFF image with a DeviceGray Colorspace.");
  }
  if ((compression == kCompressionLZW || compression == kCompressionG3 || compression == kCompressionG4) &&
      type != kImageTypeTIFF) {
    throw Rule("Compression type can only be set to this value when saving a TIFF image.");
  }
  if (compression == kCompressionDCT && type != kImageTypeJPEG) {
    throw Rule("Compression can only be set to DCT when saving a JPEG image.");
  }
  if (compression == kCompressionFlate && type != kImageTypePNG) {
    throw Rule("Compression can only be set to FLATE when saving a PNG image.");
  }
  if (compression == kCompressionNone && type != kImageTypeTIFF && type != kImageTypeBMP && type != kImageTypePNG) {
    throw Rule("Compression can only be set to NONE when saving a PNG, BMP or TIFF image.");
  }
  if (ImageImpl()->IsSeparated() && type != kImageTypeTIFF) {
    throw Rule("Only TIFF image can be saved with DeviceN ColorSpace");
  }
  if (params.GetJPEGQuality() != 0 && type != kImageTypeJPEG) {
    throw Rule("JPEGQuality can only be set to a non-zero value when saving a JPEG image.");
  }
  // Zero means that no quality was set, so a JPEG gets 75. A caller therefore cannot ask for a
  // JPEG of quality 0.
  if (params.GetJPEGQuality() == 0 && type == kImageTypeJPEG) params.SetJPEGQuality(75);
  if (params.GetReverseGray() && !isGray) {
    throw Rule("ReverseGray can only be set to true for an image with a ColorSpace of DeviceGray.");
  }
  // A type no writer takes would write nothing and report success.
  if (type < kImageTypeTIFF || type > kImageTypeGIF) {
    throw Rule("This is not an acceptable image type for saving to a file.");
  }
  return params;
}

void CImage::Save(const std::u16string& path, std::int32_t type) const { Save(path, type, CImageSaveParams()); }

void CImage::Save(const std::u16string& path, std::int32_t type, const CImageSaveParams& given) const {
  // A refused save throws here, before any writer is called. The writers get the checked copy, not
  // the given parameters.
  const CImageSaveParams params = CheckSaveRules(type, given);
  switch (type) {
    case kImageTypeTIFF: WriteTIFF(path, params, false); break;
    case kImageTypeJPEG: WriteJPEG(path, params); break;
    case kImageTypeBMP: WriteBMP(path, params); break;
    case kImageTypePNG: WritePNG(path, params); break;
    case kImageTypeGIF: WriteGIF(path, params); break;
    // Not reached, as CheckSaveRules lets through only the five types above.
    default: break;
  }
}

// Turns gray into a dot pattern by comparing each sample with the screen value at its place,
// repeating every 8 rows and columns. The screen runs from 7 to 247, so a 0 never sets a bit and a
// 255 always does; an even gray of 128 sets 32 of every 64 bits. rowBytes is read as the input's
// row length before it is overwritten with the output's.
std::vector<std::uint8_t> HalftoneGray(std::vector<std::uint8_t> samples, std::int32_t rows, std::int32_t width,
                                       std::int32_t& rowBytes) {
  const std::size_t outRow = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t inRow = static_cast<std::size_t>(rowBytes);
  // The last row may lack its padding: 3 rows of 10 samples, 12 bytes apart, need 2 * 12 + 10 = 34
  // bytes.
  if (samples.size() < inRow * (rows - 1) + width) throw std::runtime_error("Image data is shorter than its size");
  std::vector<std::uint8_t> out(outRow * rows, 0);
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = samples.data() + r * inRow;
    const std::uint8_t* screen = kScreen[r % 8];
    std::uint8_t* line = out.data() + r * outRow;
    for (std::int32_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit. In row 0 a sample of 100 sets bit 0x40 at column 1,
      // where the screen has 54, but nothing at column 2, where it has 193.
      if (in[x] >= screen[x % 8]) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  rowBytes = static_cast<std::int32_t>(outRow);
  return out;
}

std::vector<std::uint8_t> ThresholdToMonochrome(const std::vector<std::uint8_t>& samples, std::int32_t rows,
                                                std::int32_t width, std::int32_t& rowBytes, std::uint8_t threshold) {
  const std::size_t outRow = (static_cast<std::size_t>(width) + 7) / 8;
  // Input rows lie directly after one another here, so rowBytes is only an output, unlike in
  // HalftoneGray.
  if (samples.size() < static_cast<std::size_t>(width) * rows) {
    throw std::runtime_error("Image data is shorter than its size");
  }
  std::vector<std::uint8_t> out(outRow * rows, 0);
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = samples.data() + static_cast<std::size_t>(r) * width;
    std::uint8_t* line = out.data() + r * outRow;
    for (std::int32_t x = 0; x < width; ++x) {
      // A sample equal to the threshold stays 0: with 128, a 128 gives 0 and a 129 gives 1. A
      // threshold of 255 sets no bits at all.
      if (in[x] > threshold) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  rowBytes = static_cast<std::int32_t>(outRow);
  return out;
}

// Adds to the end of block, so repeated calls build up the resources in call order. Five data
// bytes add 4 + 2 + 2 + 4 + 5 + 1 = 18 bytes.
void AppendImageResource(std::vector<std::uint8_t>& block, std::uint16_t number, const std::vector<std::uint8_t>& data) {
  const auto put16 = [&](std::uint32_t v) {
    block.push_back(static_cast<std::uint8_t>(v >> 8));
    block.push_back(static_cast<std::uint8_t>(v));
  };
  block.insert(block.end(), {'8', 'B', 'I', 'M'});
  put16(number);
  put16(0);  // an empty name, padded to two bytes
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  // The 32-bit size goes out as two halves, the high one first: 70000 is written as 0x0001, then
  // 0x1170.
  put16(size >> 16);
  put16(size & 0xFFFF);
  block.insert(block.end(), data.begin(), data.end());
  // The padding byte is not counted in the size written above, so a reader has to round an odd
  // size up to find the next resource.
  if (data.size() % 2 != 0) block.push_back(0);
}

}  // namespace kestrel
