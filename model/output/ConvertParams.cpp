/*
 * Holds the range tests behind the setters of the conversion records, and the default settings
 * path of the XPS one. A setter hands its limits and message to CheckRange first and assigns
 * afterwards, so a throw comes before the field is touched. The seven-argument constructor goes
 * through the same setters, which keeps one set of limits for both ways in.
 */
#include "model/output/ConvertParams.h"

#include <stdexcept>

#include "model/framework/Strings.h"

namespace kestrel {
namespace {

// Compared without sign: a negative value is refused like one above.
void CheckRange(int value, unsigned low, unsigned high, const char* message) {
  // The cast turns -1 into 4294967295, which is above every limit used here, so the comparison
  // with high also catches negatives, even where low is 0.
  const unsigned v = static_cast<unsigned>(value);
  if (v < low || v > high) throw std::runtime_error(message);
}

}  // namespace

CFlattenTransparencyParams::CFlattenTransparencyParams(bool useTextOutlines, bool convertStrokesToOutlines,
                                                       bool clipComplexRegions, int internalDPI, int externalDPI,
                                                       bool preserveOverprint, int quality)
    : useTextOutlines_(useTextOutlines),
      convertStrokesToOutlines_(convertStrokesToOutlines),
      clipComplexRegions_(clipComplexRegions),
      preserveOverprint_(preserveOverprint) {
  // These run over the member defaults from the header; a throw from here means that no object
  // comes into being.
  SetInternalDPI(internalDPI);
  SetExternalDPI(externalDPI);
  SetQuality(quality);
}

void CFlattenTransparencyParams::SetInternalDPI(int value) {
  CheckRange(value, 1, 9600, "InternalDPI must be in the range 1 to 9600, inclusive.");
  internalDPI_ = value;
}

void CFlattenTransparencyParams::SetExternalDPI(int value) {
  CheckRange(value, 1, 1200, "ExternalDPI must be in the range 1 to 1200, inclusive.");
  externalDPI_ = value;
}

void CFlattenTransparencyParams::SetQuality(int value) {
  CheckRange(value, 0, 100, "Quality must be in the range 0 to 100, inclusive.");
  quality_ = value;
}

void CFlattenTransparencyParams::SetColorCompressionScheme(int value) {
  CheckRange(value, 0, 2,
             "Color Compression Scheme must be JPEGCompression, ZIPCompression or JPEG2000Compression\n");
  colorCompressionScheme_ = value;
}

void CFlattenTransparencyParams::SetGrayCompressionScheme(int value) {
  CheckRange(value, 0, 2,
             "Gray Compression Scheme must be GrayJPEGCompression, GrayZIPCompression or "
             "GrayJPEG2000Compression\n");
  grayCompressionScheme_ = value;
}

void CFlattenTransparencyParams::SetMonoCompressionScheme(int value) {
  // One more value than the color and gray schemes have: 3 passes here and is refused there.
  CheckRange(value, 0, 3,
             "Mono Compression Scheme must be MonoCCITTGroup3Compression, MonoCCITTGroup4Compression, "
             "MonoRunLengthCompression or MonoZIPCompression\n");
  monoCompressionScheme_ = value;
}

void CFlattenTransparencyParams::SetColorImageQuality(int value) {
  CheckRange(value, 0, 5, "ColorImageQuality must be Minimum, Low, Medium, High, Maximum or JPEG2000Lossless\n");
  colorImageQuality_ = value;
}

void CFlattenTransparencyParams::SetGrayImageQuality(int value) {
  CheckRange(value, 0, 5, "GrayImageQuality must be Minimum, Low, Medium, High, Maximum or JPEG2000Lossless\n");
  grayImageQuality_ = value;
}

void CPDFAConvertParams::SetRasterizationResolution(int value) {
  CheckRange(value, 1, 65535, "RasterizationResolution must be in the range 1 to 65535, inclusive.");
  // The cast loses nothing, because the test has capped the value at 65535; without it 65537 would
  // be stored as 1.
  rasterizationResolution_ = static_cast<std::uint16_t>(value);
}

// The directory is narrowed, joined and widened again. The join adds no separator, so the
// directory text must bring its own trailing one. Whether the file exists is not tested here but
// in ConvertXPSToPDF.
CXPSConvertParams::CXPSConvertParams()
    : path_(kestrel::framework::ToWideString(kestrel::framework::ToNarrowString(kestrel::framework::GetDefaultResourceDirectory()) +
                                        "joboptions/Standard.joboptions")) {}

}  // namespace kestrel
