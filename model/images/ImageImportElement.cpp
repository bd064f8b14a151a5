// The import: an image file read by its reader and made an engine image,
// which becomes the element's; the image color space of a channel count
// and an embedded profile.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/color/HeldBytes.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/images/Image.h"
#include "model/images/ImageImport.h"
#include "model/images/ImageReaders.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

struct ReleaseOnExit {
  PDEObject object;
  ~ReleaseOnExit() { ReleasePDEObject(object); }
};

void CloseFile(ASFile file) { binding::release::OrbiSupport::FileClose(file); }
void CloseStream(ASStm stream) { binding::release::OrbiSupport::ReadStreamClose(stream); }
void ReleaseProfile(ICCProfile profile) { binding::release::OrbiColorHFT::ProfileRelease(profile); }

PDEColorSpace FromName(const char* family) {
  return binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString(family));
}

PDEColorSpace Create(const char* family, const void* record) {
  const void* cell = record;
  return binding::PDFEditWrite::ColorSpaceCreate(binding::Core::AtomFromString(family), &cell);
}

constexpr ASUns32 Signature(const char (&text)[5]) {
  return (ASUns32(std::uint8_t(text[0])) << 24) | (ASUns32(std::uint8_t(text[1])) << 16) |
         (ASUns32(std::uint8_t(text[2])) << 8) | ASUns32(std::uint8_t(text[3]));
}

// The placed size as the image matrix holds it: 16.16 fixed point cannot
// hold more than 32767 units, and a size it cannot hold is refused rather
// than clamped.
double PlacedSize(double size) {
  if (!(size > 0) || size > 32767.0) {
    throw std::runtime_error("The image's placed size does not fit its matrix.");
  }
  return size;
}

PDEColorSpace ColorSpaceOf(const images::DecodedImage& image) {
  if (image.family != images::ImageColorFamily::Indexed) {
    return MakeImageColorSpace(image.components, image.icc.empty() ? nullptr : image.icc.data(),
                               static_cast<std::int32_t>(image.icc.size()));
  }
  const PDEColorSpace base = FromName("DeviceRGB");
  ReleaseOnExit releaseBase{base};
  const std::size_t colors = std::min<std::size_t>(image.palette.size() / 3, 256);
  if (colors == 0) throw std::runtime_error("This is not a valid GIF file");
  IndexedSpaceRecord record;
  record.base = base;
  record.hival = static_cast<ASUns16>(colors - 1);
  record.lookup = image.palette.data();
  record.lookupLength = static_cast<ASInt32>(colors * 3);
  return Create("Indexed", &record);
}

// A filter's parameters as a new direct dictionary; the null object when
// there are none.
CosObj ParamsDict(const std::vector<images::FilterParam>& params, CosDoc doc) {
  if (params.empty() || doc == nullptr) return CosObj{};
  const CosObj dict = binding::Cos::NewDict(doc, 0, static_cast<ASInt32>(params.size()));
  for (const images::FilterParam& param : params) {
    binding::Cos::DictPutByText(dict, param.key.c_str(),
                               param.isBool ? binding::Cos::NewBoolean(doc, 0, param.value != 0)
                                            : binding::Cos::NewInteger(doc, 0, param.value));
  }
  return dict;
}

// The engine image of a decoded file, with one reference for the caller.
PDEObject CreateEngineImage(const images::DecodedImage& image, CosDoc doc) {
  ImageAttrs attrs;
  attrs.flags = 1;
  attrs.width = image.width;
  attrs.height = image.height;
  attrs.bitsPerComponent = image.bitsPerComponent;
  if (image.invertedCmyk) {
    for (int k = 0; k < 4; ++k) attrs.decode[2 * k] = 0x10000;  // [1 0 1 0 1 0 1 0]
  }
  const CMatrix placed(PlacedSize(image.naturalWidth), 0, 0, PlacedSize(image.naturalHeight), 0, 0);
  FixedMatrix fixed;
  placed.ToFixed(fixed);
  // Encoded data are stored as they are; raw samples are encoded by the
  // filter the reader chose, with its parameters.
  ImageFilterList filters;
  filters.count = 1;
  filters.entries[0].name = binding::Core::AtomFromString(image.filter.c_str());
  filters.entries[0].encodeParams = ParamsDict(image.encodeParams, doc);
  filters.entries[0].decodeParams = ParamsDict(image.decodeParams, doc);
  const PDEColorSpace space = ColorSpaceOf(image);
  ReleaseOnExit releaseSpace{space};
  const PDEObject made =
      binding::PDFEditWrite::ImageCreate(&attrs, sizeof attrs, &fixed, image.encoded ? kImageCreateEncoded : 0, space,
                                        nullptr, &filters, nullptr, image.data.data(), image.data.size(), doc);
  try {
    if (!image.mask.empty()) {
      ImageAttrs maskAttrs = attrs;
      maskAttrs.bitsPerComponent = 8;
      std::fill(std::begin(maskAttrs.decode), std::end(maskAttrs.decode), 0);
      // The mask takes the image's Flate or LZW coding with its own
      // parameters; CCITT and DCT codings are not for alpha.
      const bool shared = !image.encoded && (image.filter == "FlateDecode" || image.filter == "LZWDecode");
      ImageFilterList flate;
      flate.count = 1;
      flate.entries[0].name = binding::Core::AtomFromString(shared ? image.filter.c_str() : "FlateDecode");
      if (shared) flate.entries[0].encodeParams = flate.entries[0].decodeParams = ParamsDict(image.maskParams, doc);
      const PDEColorSpace gray = FromName("DeviceGray");
      ReleaseOnExit releaseGray{gray};
      const PDEObject mask = binding::PDFEditWrite::ImageCreate(&maskAttrs, sizeof maskAttrs, &fixed, 0, gray, nullptr,
                                                               &flate, nullptr, image.mask.data(), image.mask.size(), doc);
      ReleaseOnExit releaseMask{mask};
      binding::PDFEditWrite::ImageSetSMask(made, mask);
    }
  } catch (...) {
    ReleasePDEObject(made);
    throw;
  }
  return made;
}

}  // namespace

PDEColorSpace MakeImageColorSpace(std::int32_t channels, const std::uint8_t* profile, std::int32_t length) {
  if (channels != 1 && channels != 3 && channels != 4) throw std::runtime_error("Bad Parameter: channels");
  if (profile == nullptr || length < 1) return MakeDeviceColorSpaceForComponents(channels);
  ICCProfile loaded = nullptr;
  if (CatchEngineError([&] { loaded = binding::OrbiColorHFT::ProfileFromMemory(profile, length); }) != 0 ||
      loaded == nullptr) {
    // A profile the engine cannot read is dropped, as one of another space is.
    return MakeDeviceColorSpaceForComponents(channels);
  }
  EngineGuard<ICCProfile> held(&ReleaseProfile, loaded);
  ICCProfileHeader header;
  binding::OrbiColorHFT::ProfileGetHeader(loaded, &header);
  PDEColorSpace alternate = nullptr;
  if (header.dataSpace == Signature("GRAY") && channels == 1) {
    alternate = FromName("DeviceGray");
  } else if (header.dataSpace == Signature("RGB ") && channels == 3) {
    alternate = FromName("DeviceRGB");
  } else if (header.dataSpace == Signature("Lab ") && channels == 3) {
    LabSpaceRecord lab{{0.9505f, 1.0f, 1.089f}, {0, 0, 0}, {-128, 127, -128, 127}};
    alternate = Create("Lab", &lab);
  } else if (header.dataSpace == Signature("CMYK") && channels == 4) {
    alternate = FromName("DeviceCMYK");
  } else {
    return MakeDeviceColorSpaceForComponents(channels);
  }
  ReleaseOnExit releaseAlternate{alternate};
  HeldBytes cell{std::string_view(reinterpret_cast<const char*>(profile), static_cast<std::size_t>(length))};
  EngineGuard<ASStm> opened(&CloseStream, OpenHeldBytes(cell));
  ICCBasedSpaceRecord record;
  record.stream = opened.Get();
  record.components = channels;
  record.alternate = alternate;
  return Create("ICCBased", &record);
}

std::vector<PDEObject> ImportTiffPages(ASFile file, const std::u16string& path, CosDoc doc) {
  std::string name;
  try {
    name = ToNarrowString(path);
  } catch (...) {
    name = "<file>";
  }
  const std::vector<images::DecodedImage> pages = images::ReadTiff(file, name, true);
  std::vector<PDEObject> made;
  try {
    for (const images::DecodedImage& page : pages) made.push_back(CreateEngineImage(page, doc));
  } catch (...) {
    for (PDEObject image : made) ReleasePDEObject(image);
    throw;
  }
  return made;
}

CImage::CImage(const std::u16string& path, const CDocument* document) : CImage() { Import(nullptr, path, document); }

CImage::CImage(ASFile file, CDotNetStreamFile*, const CDocument* document) : CImage() {
  Import(file, u"<Stream>", document);
}

std::int32_t CImage::SniffImageFormat(ASFile file) { return images::SniffImageFormat(file); }

void CImage::Import(ASFile file, const std::u16string& path, const CDocument* document) {
  if (file == nullptr) {
    const EnginePathName name(path);
    const ASErrorCode code = CatchEngineError([&] { file = binding::OrbiSupport::FileOpen(nullptr, name.Get(), kFileRead); });
    if (code != 0) throw kestrel::framework::KestrelLibraryError(code, path, u"", u"");
  }
  // Closed in every case, also when the caller handed it in.
  EngineGuard<ASFile> closing(&CloseFile, file);
  // Without a document the image lives in the library's scratch document,
  // as images made from samples do; placing it copies it where it goes.
  const CosDoc doc = binding::PDModel::GetCosDoc(document != nullptr ? document->GetPDDoc()
                                                                   : CLibrary::GetScratchDocument());
  const images::DecodedImage decoded = images::ReadImageFile(file);
  const PDEObject made = CreateEngineImage(decoded, doc);
  naturalWidth = decoded.naturalWidth;
  naturalHeight = decoded.naturalHeight;
  importWarnings_ = decoded.warnings;
  image_->naturalWidth = std::trunc(naturalWidth);
  image_->naturalHeight = std::trunc(naturalHeight);
  image_->jpegImport = false;
  image_->element = made;
}

}  // namespace kestrel
