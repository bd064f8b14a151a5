// What an image holds and how it is compressed: sizes, color spaces,
// samples, pixels for a caller's bitmap, recompression, soft masks,
// intent, graphic state and the matrix operations in the image's frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "engine/include/KestrelImageLimits.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/color/ColorSpaceKinds.h"
#include "model/color/SeparationSpaces.h"
#include "model/content/GraphicState.h"
#include "model/framework/Exceptions.h"
#include "engine/include/KestrelLargeBuffers.h"
#include "model/framework/Strings.h"
#include "model/images/Image.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFStream.h"

namespace kestrel {

using kestrel::framework::InternalError;
using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

// Drops one engine reference when the scope ends, also by a throw. It serves images and color
// spaces alike, and must only get objects whose reference the scope owns.
struct ReleaseOnExit {
  PDEObject object;
  ~ReleaseOnExit() { ReleasePDEObject(object); }
};

std::string Family(const CColorSpace& space) { return binding::Core::AtomGetString(space.GetNameAtom()); }

std::string Format(const char* format, unsigned long a, unsigned long b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string Format(const char* format, int a) {
  char text[160];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

ImageAttrs AttrsOf(PDEObject image) {
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(image, &attrs, sizeof attrs);
  return attrs;
}

// Holds its own reference while reading and checks the length against the limit before allocating.
// The result is cut to what the engine delivered, so it can be shorter than the announced length
// and callers must not assume full rows.
std::vector<std::uint8_t> SamplesOf(PDEObject image) {
  binding::PDFEditRead::AcquireObject(image);
  ReleaseOnExit release{image};
  const std::uint64_t length = binding::PDFEditWrite::ImageGetDataLen(image);
  if (length > limits::kMaxImageBytes) throw std::runtime_error("Invalid image");
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(length));
  const std::uint64_t read = binding::PDFEditRead::ImageGetData(image, 0, samples.data(), length);
  samples.resize(static_cast<std::size_t>(read));
  return samples;
}

// The image's first filter, as its compression code.
std::int32_t CompressionOf(const ImageFilterList& filters) {
  if (filters.count == 0) return kCompressionNone;
  const ImageFilterEntry& first = filters.entries[0];
  const std::string name = first.name == 0 ? "" : binding::Core::AtomGetString(first.name);
  if (name.empty()) return kCompressionNone;
  if (name == "DCTDecode") return kCompressionDCT;
  if (name == "LZWDecode") return kCompressionLZW;
  if (name == "FlateDecode") return kCompressionFlate;
  if (name == "CCITTFaxDecode") {
    // A missing K counts as 0, the default in PDF, and so reads as G3. A K of -1 is G4; any other
    // value, such as 4 for mixed coding, falls through to the throw.
    std::int32_t k = 0;
    if (binding::Cos::ObjGetType(first.decodeParams) != 0) {
      const CosObj value = binding::Cos::DictGetByText(first.decodeParams, "K");
      if (binding::Cos::ObjGetType(value) != 0) k = binding::Cos::IntegerValue(value);
    }
    if (k == 0) return kCompressionG3;
    if (k == -1) return kCompressionG4;
  }
  throw std::runtime_error("Compression type not supported");
}

}  // namespace

// Follows a space down to the device space behind it, recursing through alternates and bases; the
// caller owns the result. An Indexed space over an ICCBased one with three components and no
// alternate ends as DeviceRGB. Families outside the list, Lab among them, throw.
CColorSpace* DeviceColorSpaceOf(const CColorSpace& cs) {
  const std::string family = Family(cs);
  if (family == "ICCBased") {
    const auto* icc = dynamic_cast<const CICCBasedColorSpace*>(&cs);
    std::unique_ptr<CColorSpace> alternate(icc != nullptr ? icc->GetAlternate() : nullptr);
    if (alternate != nullptr) return DeviceColorSpaceOf(*alternate);
    // Without an alternate only the component count is left to choose by; a count other than 1, 3
    // or 4 leaves the switch and reaches the throw at the end.
    switch (cs.GetNumComponents()) {
      case 1: return CNamedColorSpace::MakeDeviceGray();
      case 3: return CNamedColorSpace::MakeDeviceRGB();
      case 4: return CNamedColorSpace::MakeDeviceCMYK();
      default: break;
    }
  } else if (family == "Indexed") {
    // An Indexed space is an array of name, base, highest index and table, so element 1 is the
    // base.
    std::unique_ptr<CColorSpace> base(CColorSpace::MakeFromCosObj(binding::Cos::ArrayGet(cs.GetCosObj(), 1)));
    return DeviceColorSpaceOf(*base);
  } else if (family == "DeviceN") {
    const auto* deviceN = dynamic_cast<const CDeviceNColorSpace*>(&cs);
    if (deviceN != nullptr) {
      std::unique_ptr<CColorSpace> alternate(deviceN->GetAlternate());
      return DeviceColorSpaceOf(*alternate);
    }
  } else if (family == "Separation") {
    const auto* separation = dynamic_cast<const CSeparationColorSpace*>(&cs);
    if (separation != nullptr) {
      std::unique_ptr<CColorSpace> alternate(separation->GetAlternate());
      return DeviceColorSpaceOf(*alternate);
    }
  } else if (family == "DeviceRGB" || family == "CalRGB") {
    return CNamedColorSpace::MakeDeviceRGB();
  } else if (family == "DeviceRGBA") {
    return CNamedColorSpace::MakeDeviceRGBA();
  } else if (family == "DeviceGray" || family == "CalGray") {
    return CNamedColorSpace::MakeDeviceGray();
  } else if (family == "DeviceCMYK" || family == "CalCMYK") {
    return CNamedColorSpace::MakeDeviceCMYK();
  }
  throw std::runtime_error("Unknown color space: " + family);
}

CColorSpace* CImage::GetDeviceColorSpace() const {
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  // An image with no color space of its own counts as gray. The caller owns the returned space.
  if (cs == nullptr) return CNamedColorSpace::MakeDeviceGray();
  return DeviceColorSpaceOf(*cs);
}

bool CImage::HasSoftMask() const {
  const auto impl = ImageImpl();
  // Answered from the pending fields, so that asking does not build the engine image.
  if (impl->IsPending()) return impl->maskData != nullptr;
  return binding::PDFEditRead::ImageHasSMask(impl->element) != 0;
}

std::vector<std::uint8_t> CImage::GetData() const {
  const auto impl = ImageImpl();
  if (impl->IsPending()) {
    if (impl->data == nullptr) return {};
    std::vector<std::uint8_t> copy;
    copy.reserve(impl->dataLength);
    // Reserving first gives AdviseLarge the buffer before anything is written to it; assign then
    // stays within that capacity and does not move it.
    AdviseLarge(copy.data(), impl->dataLength);
    copy.assign(impl->data, impl->data + impl->dataLength);
    return copy;
  }
  return SamplesOf(impl->element);
}

std::vector<std::uint8_t> CImage::GetDecodedData(bool invert) const {
  std::vector<std::uint8_t> data = GetData();
  // Inversion comes before the Decode tables, so the two can cancel out: with 8-bit gray and
  // Decode [1 0], a sample of 0 becomes 255 here and 0 again below.
  if (invert) InvertBytes(data);
  if (!ImageImpl()->IsPending()) {
    DecodeTables tables;
    if (BuildDecodeTables(*this, tables)) ApplyDecodeTables(tables, data.data(), data.data() + data.size());
  }
  return data;
}

std::int32_t CImage::GetCompression() const {
  // Asking builds a pending image, so one made from samples answers with the Flate code it is
  // built with.
  const PDEObject image = ImageImpl()->GetPDEElement();
  ImageFilterList filters;
  binding::PDFEditRead::ImageGetFilters(image, &filters);
  return CompressionOf(filters);
}

// Re-encodes by creating a second engine image from the samples of the first and swapping it into
// the implementation. The checks and the creation come before the swap, so a throw leaves the old
// element in place. Copies of this CImage share the implementation and see the new element too.
void CImage::SetCompression(std::int32_t compression) const {
  const auto impl = ImageImpl();
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  std::string family = "DeviceGray";
  if (cs != nullptr) {
    // A space that reduces to no device family (Lab) cannot be re-encoded.
    std::unique_ptr<CColorSpace> device;
    try {
      device.reset(DeviceColorSpaceOf(*cs));
    } catch (const std::runtime_error&) {
      throw std::runtime_error("Re-Compression of this image not supported.");
    }
    family = Family(*device);
  }
  // The device family serves only as a test. An ICCBased space that reduces to DeviceRGB passes
  // here and the new image still gets the ICCBased space itself; DeviceRGBA is turned away.
  if (family != "DeviceRGB" && family != "DeviceCMYK" && family != "DeviceGray") {
    throw std::runtime_error("Re-Compression of this image not supported.");
  }
  const PDEObject old = impl->GetPDEElement();
  const ImageAttrs attrs = AttrsOf(old);
  if ((compression == kCompressionG3 || compression == kCompressionG4) &&
      (family != "DeviceGray" || attrs.bitsPerComponent != 1)) {
    throw std::runtime_error("Image colorspace must be DeviceGray and 1 Bit Per Component to apply G3/G4 Compression.");
  }
  // The new element is created with the current matrix, so it stays where the old one was placed.
  FixedMatrix matrix;
  GetMatrix().ToFixed(matrix);
  CosObj stream{};
  binding::PDFEditRead::ImageGetCosObj(old, &stream);
  if (binding::Cos::ObjGetType(stream) == 0) throw std::runtime_error("The image is not XObject.");
  // The filter parameters and the new image have to live in the document that holds the old
  // stream.
  const CosDoc doc = binding::Cos::ObjGetDoc(stream);
  // An image mask has no space of its own: its samples are gray.
  std::unique_ptr<CColorSpace> gray;
  if (cs == nullptr || GetIsImageMask()) {
    gray.reset(CNamedColorSpace::MakeDeviceGray());
  }
  const PDEColorSpaceRef space = (gray != nullptr ? gray : cs)->GetPDEColorSpace();
  ImageFilterList current;
  binding::PDFEditRead::ImageGetFilters(old, &current);
  ImageFilterList filters;
  auto Entry = [&](const char* name) {
    filters.count = 1;
    filters.entries[0].name = binding::Core::AtomFromString(name);
  };
  switch (compression) {
    case kCompressionNone: break;
    case kCompressionFlate: Entry("FlateDecode"); break;
    case kCompressionLZW: Entry("LZWDecode"); break;
    case kCompressionG3:
    case kCompressionG4: {
      Entry("CCITTFaxDecode");
      const CosObj params = binding::Cos::NewDict(doc, 1, 2);
      binding::Cos::DictPutByText(params, "K", binding::Cos::NewInteger(doc, 0, compression == kCompressionG3 ? 0 : -1));
      // An existing BlackIs1 is carried over so that the polarity of the coding stays the same;
      // without one the key is left out, which PDF reads as false.
      CosObj blackIs1{};
      if (current.count > 0 && binding::Cos::ObjGetType(current.entries[0].decodeParams) != 0) {
        blackIs1 = binding::Cos::DictGetByText(current.entries[0].decodeParams, "BlackIs1");
      }
      if (binding::Cos::ObjGetType(blackIs1) != 0) {
        binding::Cos::DictPutByText(params, "BlackIs1", binding::Cos::NewBoolean(doc, 0, binding::Cos::BooleanValue(blackIs1)));
      }
      // One dictionary is used for both directions, so decoding reads the very parameters the
      // samples were encoded with.
      filters.entries[0].decodeParams = filters.entries[0].encodeParams = params;
      break;
    }
    case kCompressionDCT: {
      Entry("DCTDecode");
      const CosObj params = binding::Cos::NewDict(doc, 1, 4);
      // The DCT parameters describe the image's own height, width and components.
      binding::Cos::DictPutByText(params, "Rows", binding::Cos::NewInteger(doc, 0, GetHeight()));
      binding::Cos::DictPutByText(params, "Colors", binding::Cos::NewInteger(doc, 0, GetNumberComponents()));
      binding::Cos::DictPutByText(params, "Columns", binding::Cos::NewInteger(doc, 0, GetWidth()));
      binding::Cos::DictPutByText(params, "QFactor", binding::Cos::NewReal(doc, 0, 0.5f));
      filters.entries[0].decodeParams = filters.entries[0].encodeParams = params;
      break;
    }
    // Any other code, kCompressionDefault included, re-encodes with the filters the image already
    // has.
    default: filters = current; break;
  }
  // The element exists by now, so these are the engine's samples and not the pending buffer. No
  // Decode values are applied to them, because attrs hands those on to the new image.
  const std::vector<std::uint8_t> samples = GetData();
  const PDEObject made = binding::PDFEditWrite::ImageCreate(&attrs, sizeof attrs, &matrix, 0, space.get(), nullptr,
                                                           &filters, nullptr, samples.data(), samples.size(), doc);
  // Until the swap at the end nothing else owns the new image, so a failure while copying the mask
  // must release it here.
  try {
    if (binding::PDFEditRead::ImageHasSMask(old) != 0) {
      const PDEObject oldMask = binding::PDFEditRead::ImageGetSMask(old);
      ReleaseOnExit releaseOld{oldMask};
      // The mask keeps its own size and depth; a lossy or bilevel coding of
      // the image would damage its alpha, so it is Flate-encoded then.
      const ImageAttrs maskAttrs = AttrsOf(oldMask);
      // With no compression, Flate or LZW the mask simply follows the image's new filters.
      ImageFilterList maskFilters = filters;
      if (compression == kCompressionG3 || compression == kCompressionG4 || compression == kCompressionDCT) {
        maskFilters = ImageFilterList{};
        maskFilters.count = 1;
        maskFilters.entries[0].name = binding::Core::AtomFromString("FlateDecode");
      } else if (compression != kCompressionNone && compression != kCompressionFlate &&
                 compression != kCompressionLZW) {
        // The image kept its filters in this case, so the mask keeps its own as well.
        binding::PDFEditRead::ImageGetFilters(oldMask, &maskFilters);
      }
      const std::vector<std::uint8_t> maskSamples = SamplesOf(oldMask);
      const PDEColorSpace maskSpace = MakeDeviceColorSpaceForComponents(1);
      ReleaseOnExit releaseSpace{maskSpace};
      const PDEObject newMask =
          binding::PDFEditWrite::ImageCreate(&maskAttrs, sizeof maskAttrs, &matrix, 0, maskSpace, nullptr, &maskFilters,
                                            nullptr, maskSamples.data(), maskSamples.size(), doc);
      ReleaseOnExit releaseNew{newMask};
      binding::PDFEditWrite::ImageSetSMask(made, newMask);
    }
  } catch (...) {
    ReleasePDEObject(made);
    throw;
  }
  // Only now is the old element given up; it was needed for its samples, filters and mask until
  // this point. The qualified call runs just the base class's step and not CImageImpl's override.
  impl->FreePendingData();
  impl->CElementImpl::OnDispose();
  impl->element = made;
}

// Fills a caller's bitmap, top row first, with rows stride bytes apart and RGB pixels in blue,
// green, red order. Packed XObject samples go straight into the buffer; everything else is read
// whole and then copied row by row. Samples that are missing come out as zeros.
void CImage::InternalGetData(std::uint8_t* buffer, std::uint64_t size, std::uint64_t stride) const {
  if (buffer == nullptr) throw InternalError("Buffer must not be null");
  const auto impl = ImageImpl();
  const PDEObject img = GetRGBOrGrayPDEImage();
  ReleaseOnExit release{img};
  const bool mask = GetIsImageMask();
  const ImageAttrs attrs = AttrsOf(img);
  std::int32_t components = 1;
  // A mask has no color space to ask, so it keeps the single component set above.
  if (!mask) {
    const PDEColorSpace space = binding::PDFEditRead::ImageGetColorSpace(img);
    ReleaseOnExit releaseSpace{space};
    components = binding::PDFEditRead::ColorSpaceGetNumComps(space);
  }
  const std::uint64_t width = static_cast<std::uint64_t>(attrs.width);
  const std::uint64_t height = static_cast<std::uint64_t>(attrs.height);
  const std::int32_t bits = attrs.bitsPerComponent;
  const bool invertOne = components == 1 && bits == 1 && attrs.decode[0] == 0x10000 && attrs.decode[1] == 0;
  // Rows start on whole bytes, so the bits are rounded up: ten 1-bit gray pixels take 2 bytes, and
  // five 4-bit RGB pixels are 60 bits, or 8 bytes. Widened, the latter deliver 16 bytes, of which
  // the last is the padding nibble.
  const std::uint64_t rowBytes = (width * bits * components + 7) / 8;
  // A widened 4-bit RGB row takes two bytes for every byte read.
  const bool widen = components == 3 && bits == 4;
  const std::uint64_t delivered = widen ? 2 * rowBytes : rowBytes;
  if (bits == 4 || bits == 8) {
    if (stride < delivered) {
      throw std::runtime_error(Format("Unsupported image (stride (%lu) cannot be less than row bytes (%lu))",
                                      static_cast<unsigned long>(stride), static_cast<unsigned long>(delivered)));
    }
  } else if (bits != 1) {
    throw std::runtime_error(Format("Unsupported image (%d bits per component out of range)", bits));
  }
  const bool xobject = binding::PDFEditRead::ImageIsXObject(img) != 0;
  DecodeTables tables;
  bool haveTables = false;
  std::vector<std::uint8_t> data;
  if (xobject) {
    // The tables come from this image's own Decode array and color space, so they fit only when
    // the engine image read is its own element and not a converted one.
    if (img == impl->element) haveTables = BuildDecodeTables(*this, tables);
    // Packed rows that all fit: the samples go straight into the bitmap,
    // in its order, with nothing in between.
    if (!widen && !haveTables && stride == rowBytes && height * rowBytes <= size) {
      const bool bgr = components == 3 && bits == 8;
      const std::uint64_t written =
          binding::PDFEditRead::ImageGetData(img, bgr ? kImageDataBGR : 0, buffer, height * rowBytes);
      if (invertOne) {
        for (std::uint64_t i = 0; i < written; ++i) buffer[i] = static_cast<std::uint8_t>(~buffer[i]);
      }
      // A short read would otherwise leave the caller's old bytes at the end of the bitmap.
      if (written < height * rowBytes) std::memset(buffer + written, 0, static_cast<std::size_t>(height * rowBytes - written));
      return;
    }
    data = SamplesOf(img);
  } else {
    if (widen) throw std::runtime_error(Format("Unsupported image (%d bits per component)", 4));
    // GetDecodedData has already applied the tables here, so haveTables stays false and the loop
    // does not apply them a second time.
    data = GetDecodedData(false);
  }
  for (std::uint64_t r = 0; r < height; ++r) {
    const std::uint64_t o = r * stride;
    // Checked for each row before it is written. The last row needs only its delivered bytes and
    // not a full stride: two rows of 12 bytes at stride 16 fit in 28. Rows before the failing one
    // have been written by then.
    if (o + delivered > size) throw InternalError("Attempt to write beyond reception buffer");
    const std::uint64_t from = r * rowBytes;
    // When the samples end early, the row they end in is copied in part and later rows get a
    // length of 0, which leaves them to the zero fill below.
    const std::uint64_t len = from < data.size() ? std::min<std::uint64_t>(rowBytes, data.size() - from) : 0;
    std::uint8_t* row = buffer + o;
    std::uint64_t written = len;
    if (len > 0) {
      if (!widen) std::memcpy(row, data.data() + from, static_cast<std::size_t>(len));
      // The tables are in component order, red first, so they must run before red and blue are
      // swapped. Starting at the row's first byte keeps the component count in step.
      if (haveTables && !widen) ApplyDecodeTables(tables, row, row + len);
      if (components == 1) {
        if (invertOne) {
          for (std::uint64_t i = 0; i < len; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        }
      } else if (components == 3 && bits == 8) {
        // Stopping at i + 2 keeps a broken pixel at the end of a short row from reaching past the
        // copied bytes.
        for (std::uint64_t i = 0; i + 2 < len; i += 3) std::swap(row[i], row[i + 2]);
      } else if (widen) {
        // The widening reads from a separate copy of the packed row, since it writes two bytes for
        // each one it reads.
        std::vector<std::uint8_t> source(data.begin() + from, data.begin() + from + len);
        if (haveTables) ApplyDecodeTables(tables, source.data(), source.data() + source.size());
        for (std::uint64_t i = 0; i < len; ++i) {
          // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes
          // 255.
          row[2 * i] = static_cast<std::uint8_t>((source[i] >> 4) * 17);
          row[2 * i + 1] = static_cast<std::uint8_t>((source[i] & 0x0F) * 17);
        }
        written = 2 * len;
        for (std::uint64_t i = 0; i + 2 < written; i += 3) std::swap(row[i], row[i + 2]);
      }
    }
    // Clears the rest of the stride. In a last row whose stride runs past the buffer, the second
    // branch clears only up to size.
    if (written < stride && o + stride <= size) std::memset(row + written, 0, static_cast<std::size_t>(stride - written));
    else if (written < stride && o + written < size) std::memset(row + written, 0, static_cast<std::size_t>(size - o - written));
  }
}

CImage* CImage::GetSoftMask() const {
  const PDEObject image = ImageImpl()->GetPDEElement();
  if (binding::PDFEditRead::ImageHasSMask(image) == 0) return nullptr;
  const PDEObject mask = binding::PDFEditRead::ImageGetSMask(image);
  // The new CImage takes its own reference, so the one fetched here is dropped on return. The
  // caller owns the CImage.
  ReleaseOnExit release{mask};
  return new CImage(mask);
}

void CImage::SetSoftMask(const CImage* mask) const {
  const PDEObject image = ImageImpl()->GetPDEElement();
  // A null mask means removal. Otherwise GetPDEImage supplies the engine image of the mask.
  if (mask != nullptr) {
    binding::PDFEditWrite::ImageSetSMask(image, mask->GetPDEImage());
    return;
  }
  binding::PDFEditWrite::ImageRemoveSMask(image);
}

CPDFStream* CImage::GetStream() const {
  const PDEObject image = ImageImpl()->GetPDEElement();
  // An image that is not an XObject has no stream object of its own, so the caller gets null. Any
  // other result is the caller's to delete.
  if (binding::PDFEditRead::ImageIsXObject(image) == 0) return nullptr;
  CosObj stream{};
  binding::PDFEditRead::ImageGetCosObj(image, &stream);
  const Container library = CLibrary::GetCurrentLibrary();
  return new CPDFStream(*GetCosObjContainer(stream, &library), stream);
}

namespace {

// Returns the live dictionary of the image's stream and not a copy, so what SetIntent puts into it
// changes the image itself.
CosObj ImageDictionary(PDEObject image) {
  if (binding::PDFEditRead::ImageIsXObject(image) == 0) throw std::runtime_error("The image is not XObject.");
  CosObj stream{};
  binding::PDFEditRead::ImageGetCosObj(image, &stream);
  const CosObj dict = binding::Cos::StreamDict(stream);
  if (binding::Cos::ObjGetType(dict) != kCosDict) throw std::runtime_error("Image dictionary is wrong");
  return dict;
}

}  // namespace

// Looks in the order PDF gives precedence: the image's own Intent entry wins over the rendering
// intent of the graphic state. A pending image answers from its field, and an empty string means
// that neither place names an intent.
std::u16string CImage::GetIntent() const {
  const auto impl = ImageImpl();
  if (impl->IsPending()) return impl->intent;
  const CosObj dict = ImageDictionary(impl->element);
  if (binding::Cos::DictHasKeyByText(dict, "Intent") != 0) {
    const CosObj value = binding::Cos::DictGetByText(dict, "Intent");
    if (binding::Cos::ObjGetType(value) != kCosName) {
      throw std::runtime_error("Unexpected dictionary type. Expected type is a CosName.");
    }
    return ToWideString(binding::Core::AtomGetString(binding::Cos::NameAtom(value)));
  }
  const CGraphicState state = GetGraphicState();
  const GraphicStateRecord record = state.GetRecord();
  if (record.renderIntent == ASAtomNull) return u"";
  return ToWideString(binding::Core::AtomGetString(record.renderIntent));
}

void CImage::SetIntent(const std::u16string& intent) const {
  const auto impl = ImageImpl();
  if (impl->IsPending()) {
    impl->intent = intent;
    return;
  }
  // Writes the entry that GetIntent looks at first, so it takes effect whatever the graphic state
  // says.
  const CosObj dict = ImageDictionary(impl->element);
  const CosObj name = binding::Cos::NewNameFromAtom(binding::Cos::ObjGetDoc(dict), 0,
                                                   binding::Core::AtomFromString(ToNarrowString(intent).c_str()));
  binding::Cos::DictPutByText(dict, "Intent", name);
}

CGraphicState CImage::GetGraphicState() const {
  const PDEObject image = ImageImpl()->GetPDEElement();
  GraphicStateRecord record;
  if (binding::PDFEditRead::ElementGetGState(image, &record, sizeof record) != 0) {
    return CGraphicState(CLibrary::GetCurrentLibrary(), record);  // the element lends its objects
  }
  // Drawn with no state of its own: PDF's initial one, whose spaces are ours.
  binding::PDFEditRead::DefaultGState(&record, sizeof record);
  // The returned object is constructed before these guards run, so the record's spaces are still
  // held while CGraphicState is made from it.
  ReleaseOnExit fill{record.fillColorSpec.space};
  ReleaseOnExit stroke{record.strokeColorSpec.space};
  return CGraphicState(CLibrary::GetCurrentLibrary(), record);
}

void CImage::SetGraphicState(const CGraphicState& state) const {
  const PDEObject image = ImageImpl()->GetPDEElement();
  const GraphicStateRecord record = state.GetRecord();
  binding::PDFEditWrite::ElementSetGState(image, &record, sizeof record);
}

void CImage::SetResolution(double horizontal, double vertical) const {
  const auto impl = ImageImpl();
  // Only records the two numbers; neither the samples nor the matrix change here.
  impl->horizontalResolution = horizontal;
  impl->verticalResolution = vertical;
}

void CImage::Translate(double x, double y) const { ImageImpl()->Translate(x, y); }

void CImage::Rotate(double degrees) const { ImageImpl()->Rotate(degrees); }

// Appends the decoded profile to out. An image with colorants, or one whose space is not ICCBased,
// adds nothing and leaves out as it was.
void CImage::GetICCProfileData(std::vector<std::uint8_t>& out) const {
  if (!ImageImpl()->colorants.empty()) return;
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  if (cs == nullptr || Family(*cs) != "ICCBased") return;
  const CosObj object = cs->GetCosObj();
  if (binding::Cos::ObjGetType(object) != kCosArray) return;
  try {
    const ASStm stm = binding::Cos::StreamOpen(binding::Cos::ArrayGet(object, 1), kStreamDecoded);
    struct Close {
      ASStm stm;
      ~Close() { binding::OrbiSupport::ReadStreamClose(stm); }
    } close{stm};
    std::vector<char> piece(65536);
    for (;;) {
      const ASInt32 n = binding::OrbiSupport::ReadStreamRead(piece.data(), 1, static_cast<ASInt32>(piece.size()), stm);
      if (n > 0) out.insert(out.end(), piece.begin(), piece.begin() + n);
      // A read shorter than the piece marks the end. A profile of 70000 bytes arrives as 65536 and
      // 4464; one of exactly 65536 needs a second read that returns 0.
      if (n < static_cast<ASInt32>(piece.size())) break;
    }
  } catch (const kestrel::framework::KestrelLibraryError&) {
    // A stream that fails partway must not pass for a profile, so out ends up empty, whatever it
    // held before the call.
    out.clear();
  }
}

// ---- sample routines ----

std::vector<std::uint8_t> ExpandRgbNibbles(std::vector<std::uint8_t> samples, std::int32_t width) {
  std::vector<std::uint8_t> out;
  // Counts samples per row, three to a pixel, to find the padding nibble. With width 1 the bytes
  // 0x12 0x30 give 0x11, 0x22, 0x33 and the final 0 is dropped. A width of zero or less yields an
  // empty result.
  const std::uint64_t perRow = static_cast<std::uint64_t>(std::max(width, 0)) * 3;
  if (perRow == 0) return out;
  out.reserve(samples.size() * 2);
  std::uint64_t count = 0;
  for (std::uint8_t byte : samples) {
    out.push_back(static_cast<std::uint8_t>((byte >> 4) * 17));
    if (++count == perRow) {
      count = 0;  // the low nibble pads the row
      continue;
    }
    out.push_back(static_cast<std::uint8_t>((byte & 0x0F) * 17));
    // With an even width the row ends on a low nibble, so there is no padding to skip and the next
    // byte starts a new row.
    if (++count == perRow) count = 0;
  }
  return out;
}

void InvertBytes(std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
}

// Turns the image's Decode array into lookup tables from stored sample to decoded sample. False
// means there is no Decode array and the samples can be used as they are; an array that does not
// fit the color space throws.
bool BuildDecodeTables(const CImage& image, DecodeTables& tables) {
  tables.clear();
  const PDEObject element = image.GetPDEImage();
  // The call without a buffer only asks for the count. Values come in pairs of minimum and
  // maximum, so an odd count is invalid.
  const ASInt32 n = binding::PDFEditRead::ImageGetDecode(element, nullptr, 0);
  if (n % 2 != 0) throw std::runtime_error("Invalid image");
  if (n == 0) return false;
  std::vector<ASFixed> fixed(static_cast<std::size_t>(n), 0);
  if (binding::PDFEditRead::ImageGetDecode(element, fixed.data(), n) == 0) return false;
  std::vector<double> decode;
  for (ASFixed v : fixed) decode.push_back(binding::OrbiSupport::FixedToDouble(v));
  std::unique_ptr<CColorSpace> cs(image.GetColorSpace());
  const std::string family = cs != nullptr ? Family(*cs) : "DeviceGray";
  const std::int32_t bits = image.GetBitsPerComponent();
  if (bits != 1 && bits != 8) {
    throw std::runtime_error("Images with Decode arrays and not 8 bits per component are not currently supported");
  }
  const int entries = 1 << bits;
  const double top = entries - 1;
  if (family == "Indexed") {
    // A Decode array of an indexed image maps samples onto indices, up to
    // the highest the space has.
    const PDEColorSpace space = binding::PDFEditRead::ImageGetColorSpace(element);
    ReleaseOnExit release{space};
    const double hival = binding::PDFEditRead::ColorSpaceGetHiVal(space);
    std::vector<std::uint8_t> table(entries, 0);
    for (int i = 0; i < entries; ++i) {
      // Indices are rounded and then held within the palette. With 8 bits, Decode [255 0] and a
      // highest index of 15, sample 250 becomes index 5, while sample 0 would be 255 and is cut to
      // 15.
      const double index = decode[0] + i * (decode[1] - decode[0]) / top;
      table[i] = static_cast<std::uint8_t>(std::clamp(std::floor(index + 0.5), 0.0, std::min(hival, 255.0)));
    }
    tables.push_back(std::move(table));
    return true;
  }
  // The defaults are the ranges that leave a sample unchanged. Lab and ICCBased spaces bring their
  // own; elsewhere each component runs from 0 to 1.
  std::vector<double> defaults;
  if (family == "Lab") {
    defaults = {0, 100};
    const auto* lab = dynamic_cast<const CLabColorSpace*>(cs.get());
    const std::vector<double> range = lab != nullptr ? lab->GetRange() : std::vector<double>{-100, 100, -100, 100};
    defaults.insert(defaults.end(), range.begin(), range.end());
  } else if (family == "ICCBased") {
    const auto* icc = dynamic_cast<const CICCBasedColorSpace*>(cs.get());
    if (icc != nullptr) defaults = icc->GetRange();
  } else {
    for (ASInt32 i = 0; i < n / 2; ++i) defaults.insert(defaults.end(), {0.0, 1.0});
  }
  // Catches a Decode array whose number of pairs differs from the components of a Lab or ICCBased
  // space, before the loop indexes both lists together.
  if (defaults.size() != decode.size()) throw std::runtime_error("Invalid image");
  for (ASInt32 k = 0; k < n / 2; ++k) {
    const double dmin = decode[2 * k], dmax = decode[2 * k + 1];
    const double lmin = defaults[2 * k], lmax = defaults[2 * k + 1];
    // An empty default range would make the division below one by zero.
    if (!(lmax != lmin)) throw std::runtime_error("Invalid image");
    // One linear map from the Decode range, scaled into the default range,
    // onto the sample's values; saturated, never wrapped.
    std::vector<std::uint8_t> table(entries, 0);
    for (int i = 0; i < entries; ++i) {
      // For 8-bit gray with Decode [1 0], sample 51 is 0.2 of the range, decodes to 0.8 and is
      // stored as 204. For Lab lightness with Decode [0 50], sample 255 gives 127.5, which rounds
      // to 128.
      const double value = ((i / top) * (dmax - dmin) + dmin - lmin) * top / (lmax - lmin);
      table[i] = static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, top));
    }
    tables.push_back(std::move(table));
  }
  return true;
}

// Maps samples in place. The range must begin at the first component of a pixel, because the
// tables are taken in turn from there.
void ApplyDecodeTables(const DecodeTables& tables, std::uint8_t* first, std::uint8_t* end) {
  if (tables.empty() || first >= end) return;
  // Two entries mean 1-bit samples, eight to a byte, so a byte cannot serve as a table index. The
  // only possible maps are identity, which changes nothing, and inversion, which flips whole bytes
  // along with any padding bits.
  if (tables[0].size() == 2) {
    if (tables.size() != 1) throw InternalError("Number of channels should be 1");
    const std::vector<std::uint8_t>& t = tables[0];
    // Equal entries would turn every pixel into the same value.
    if (t[0] == t[1]) throw std::runtime_error("Incorrect values in DecodeArray.");
    if (t[0] == 1) {
      for (std::uint8_t* p = first; p < end; ++p) *p = static_cast<std::uint8_t>(~*p);
    }
    return;
  }
  std::size_t component = 0;
  for (std::uint8_t* p = first; p < end; ++p) {
    const std::vector<std::uint8_t>& t = tables[component];
    if (*p < t.size()) *p = t[*p];
    // Wraps after the last component, so with three tables byte 3 uses the first table again.
    if (++component == tables.size()) component = 0;
  }
}

}  // namespace kestrel
