// Images: the image element of page content, CImage, over CImageImpl. An
// image made from samples is pending (its samples, sizes, color space,
// matrix and clip wait in the implementation) until the first operation
// that needs the engine image builds it as a Flate image XObject; an image
// found in content, or built, works on the engine image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelImageTypes.h"
#include "model/content/Element.h"

namespace kestrel {

class CColorSpace;
using kestrel::framework::WrappedSharedPtr;
class CDocument;
class CDotNetStreamFile;
class CGraphicState;
class CPDFStream;

using ColorSpaceList = std::vector<std::shared_ptr<CColorSpace>>;
// An image element of the engine.
using PDEImage = PDEObject;

// The compression codes of images.
enum ImageCompression : std::int32_t {
  kCompressionDefault = 0,
  kCompressionNone = 1,
  kCompressionFlate = 2,
  kCompressionLZW = 3,
  kCompressionG3 = 4,
  kCompressionG4 = 5,
  kCompressionDCT = 6,
};

class CImageSaveParams;
class CPageImageParams;
struct TiffOutput;

class CImageImpl : public CElementImpl {
 public:
  explicit CImageImpl(const Container& parent);
  ~CImageImpl() override;

  void OnDispose() override;
  CMatrix GetMatrix() override;
  void SetMatrix(CMatrix matrix) override;
  void Translate(double x, double y) override;
  void Rotate(double degrees) override;
  void Scale(double sx, double sy) override;
  CClip* GetClip() override;
  void SetClip(const CClip* clip) override;
  // The engine image, built from the pending samples on first use.
  PDEObject GetPDEElement() override;

  bool IsPending() const { return element == nullptr; }
  void FreePendingData() noexcept;
  bool IsSeparated() const;
  ColorSpaceList GetColorants() const;
  void SetColorants(const ColorSpaceList& spaces);
  double GetHorizontalResolution();
  double GetVerticalResolution();
  double GetEffectiveHorizontalResolution();
  double GetEffectiveVerticalResolution();

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerComponent = 0;
  std::int32_t numComponents = 0;
  std::uint8_t* data = nullptr;      // owned: array new
  std::uint8_t* maskData = nullptr;  // inside data's allocation
  std::uint64_t dataLength = 0;
  std::uint64_t maskLength = 0;
  CMatrix matrix;
  CClip* clip = nullptr;
  CColorSpace* colorSpace = nullptr;
  ColorSpaceList colorants;
  double naturalWidth = 0;
  double naturalHeight = 0;
  std::u16string intent = u"RelativeColorimetric";
  double horizontalResolution = 0;
  double verticalResolution = 0;
  bool jpegImport = false;

 private:
  // Samples per inch along one axis as placed.
  double EffectiveResolution(bool horizontal);
};

class CImage : public CElement {
 public:
  // Over an image the engine has; takes one engine reference.
  CImage(const Container& parent, PDEObject image);
  explicit CImage(PDEObject image);
  // An empty pending image.
  CImage();
  // Pending images over samples of 8 bits a component, rows without
  // padding: the buffer (made with array new) becomes the image's in every
  // case, also when the constructor refuses it. A buffer shorter than
  // width × height × components, sizes that are not positive, and buffers of
  // 4 GiB or more are refused.
  CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height,
         const ColorSpaceList& colorants);
  CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height,
         const CColorSpace& colorSpace);
  // A rendered page: samples in the parameters' color space, placed by
  // the matrix, at the parameters' resolution. DeviceRGBA samples are all
  // the color samples (three bytes a pixel) followed by the alpha plane,
  // which becomes a DeviceGray soft mask.
  CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height, CMatrix matrix,
         const CPageImageParams& params);
  // A copy of the bytes, whose rows may be padded to 4 bytes.
  CImage(const std::vector<std::uint8_t>& bytes, std::int32_t width, std::int32_t height,
         const CColorSpace& colorSpace);
  // An image file (BMP, GIF, JPEG, PNG or TIFF, its first page) imported by
  // path, or from an engine file that the caller opened on a .NET stream
  // and that the import closes in every case. With a document the image's
  // objects are made in it.
  explicit CImage(const std::u16string& path, const CDocument* document = nullptr);
  CImage(ASFile file, CDotNetStreamFile* stream, const CDocument* document = nullptr);
  // The format of a file by its first four bytes: 0 unknown, 1 TIFF, 2 JPEG,
  // 3 BMP, 4 PNG, 5 GIF. The file is left at its start.
  static std::int32_t SniffImageFormat(ASFile file);
  CImage(const CImage&) = default;
  CImage& operator=(const CImage&) = default;
  ~CImage() override = default;

  const WrappedSharedPtr<CImageImpl>& ImageImpl() const { return image_; }

  void SetPendingData(std::uint8_t* data, std::uint64_t length, std::int32_t width, std::int32_t height,
                      std::int32_t components) const;
  PDEImage GetPDEImage() const;
  // An image whose samples read as 8-bit RGB or gray (1, 4 or 8 bits), with
  // one engine reference for the caller.
  PDEImage GetRGBOrGrayPDEImage() const;
  CImage* Clone(std::int32_t flags = 0) const;
  CImage* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;
  CImage ChangeResolution(std::int32_t resolution) const;

  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  std::int32_t GetBitsPerComponent() const;
  std::int32_t GetNumberComponents() const;
  bool GetIsImageMask() const;
  CColorSpace* GetColorSpace() const;
  CColorSpace* GetDeviceColorSpace() const;
  bool HasSoftMask() const;
  std::vector<std::uint8_t> GetData() const;
  std::vector<std::uint8_t> GetDecodedData(bool invert) const;
  std::int32_t GetCompression() const;
  void SetCompression(std::int32_t compression) const;
  void InternalGetData(std::uint8_t* buffer, std::uint64_t size, std::uint64_t stride) const;
  CImage* GetSoftMask() const;
  void SetSoftMask(const CImage* mask) const;
  CPDFStream* GetStream() const;
  std::u16string GetIntent() const;
  void SetIntent(const std::u16string& intent) const;
  CGraphicState GetGraphicState() const;
  void SetGraphicState(const CGraphicState& state) const;
  void SetResolution(double horizontal, double vertical) const;
  void Translate(double x, double y) const;
  void Rotate(double degrees) const;
  void GetICCProfileData(std::vector<std::uint8_t>& out) const;
  bool GetDidWarningsOccurDuringImport() const { return importWarnings_; }

  // Writes the image to an image file of the type (ImageType) after the
  // save rules; a failed save leaves what was at the path as it was.
  void Save(const std::u16string& path, std::int32_t type) const;
  void Save(const std::u16string& path, std::int32_t type, const CImageSaveParams& params) const;
  // The rules alone: throws the first one broken, with the parameters the
  // writer gets (a JPEG quality of 0 made the default).
  CImageSaveParams CheckSaveRules(std::int32_t type, CImageSaveParams params) const;
  void WriteBMP(const std::u16string& path, const CImageSaveParams& params) const;
  void WriteGIF(const std::u16string& path, const CImageSaveParams& params) const;
  void WriteJPEG(const std::u16string& path, const CImageSaveParams& params) const;
  void WritePNG(const std::u16string& path, const CImageSaveParams& params) const;
  // append: one more page of the TIFF that tiffOutput holds.
  void WriteTIFF(const std::u16string& path, const CImageSaveParams& params, bool append) const;

  // The color table of an indexed image.
  std::int32_t internalGetColorSpaceHival() const;
  std::int32_t internalGetNumColorSpaceComps() const;
  std::vector<std::uint8_t>& internalGetColorSpaceTable(std::vector<std::uint8_t>& out) const;

  // The multi-page TIFF a collection is writing, only during its save.
  TiffOutput* tiffOutput = nullptr;

  double naturalWidth = 0;
  double naturalHeight = 0;

 protected:
  bool importWarnings_ = false;

 private:
  void Bind();
  void Import(ASFile file, const std::u16string& path, const CDocument* document);
  WrappedSharedPtr<CImageImpl> image_;
};

// Decode tables: one per component, 2^bits entries each.
using DecodeTables = std::vector<std::vector<std::uint8_t>>;

PDEColorSpace MakeDeviceColorSpaceForComponents(std::int32_t components);
// What images made from samples are built with: one FlateDecode filter, in
// the library's scratch document (placing one copies it where it goes).
ImageFilterList FlateImageFilters();
CosDoc ImageBuildDocument();
bool RemoveRowPadding(std::uint8_t* buffer, std::uint32_t size, std::int32_t width, std::int32_t components);
CColorSpace* DeviceColorSpaceOf(const CColorSpace& space);
// 4-bit RGB rows of width pixels widened to 8 bits; a row's trailing half
// byte is padding.
std::vector<std::uint8_t> ExpandRgbNibbles(std::vector<std::uint8_t> samples, std::int32_t width);
void InvertBytes(std::vector<std::uint8_t>& bytes);
bool BuildDecodeTables(const CImage& image, DecodeTables& tables);
void ApplyDecodeTables(const DecodeTables& tables, std::uint8_t* first, std::uint8_t* end);

}  // namespace kestrel
