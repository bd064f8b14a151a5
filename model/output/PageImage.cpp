// Page images: an area of a page drawn by the engine into memory and made
// an image element (with a soft mask for RGBA, one channel per ink when
// inks are given), image separations (one gray image per ink), and drawing
// into a .NET bitmap of the page-image size.
#include "model/output/PageImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/color/ColorSpace.h"
#include "model/color/Ink.h"
#include "model/color/SeparationSpaces.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "engine/include/KestrelLargeBuffers.h"
#include "model/framework/Strings.h"
#include "model/images/Image.h"
#include "model/images/ImageCollection.h"
#include "model/output/DrawParams.h"
#include "model/output/DrawingSupport.h"
#include "model/output/PageImageParams.h"
#include "model/output/Pixels.h"

namespace kestrel {

using kestrel::framework::InternalError;
using namespace drawing;

namespace {

// Image separations split one drawing among at most this many inks.
constexpr std::size_t kMaxSeparationInks = 32;

constexpr char kBufferSizeDisagreement[] =
    "Bitmap buffer size disagreement! Check the calculation for the bitmap height in the PageImageParams.";

// The intent atom of images made from a drawing.
ASAtom IntentAtom(std::int32_t intent) {
  static const char* const kNames[] = {"Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};
  if (intent == 4) throw std::runtime_error("UseProfileIntent not permitted for graphic state.");
  if (intent < 0 || intent > 3) throw std::runtime_error("Unknown rendering intent.");
  return binding::Core::AtomFromString(kNames[intent]);
}

std::string Family(const CColorSpace& space) { return binding::Core::AtomGetString(space.GetNameAtom()); }

// Releases an engine color profile when not null, on every exit.
class ColorResourceGuard {
 public:
  ColorResourceGuard() = default;
  ColorResourceGuard(const ColorResourceGuard&) = delete;
  ColorResourceGuard& operator=(const ColorResourceGuard&) = delete;
  ~ColorResourceGuard() {
    if (profile == nullptr) return;
    try {
      binding::OrbiColorHFT::ProfileRelease(profile);
    } catch (...) {
      // The engine went away meanwhile: the profile went with it.
    }
  }
  ICCProfile profile = nullptr;
};

// The profile of an ICC-based space, from its stream read in pieces of
// 1024 bytes; null for a space whose object is no array.
ICCProfile ProfileOf(PDEColorSpace space) {
  CosObj object;
  binding::PDFEditRead::ColorSpaceGetCosObj(space, &object);
  if (binding::Cos::ObjGetType(object) != kCosArray) return nullptr;
  std::vector<char> bytes;
  try {
    const ASStm stm = binding::Cos::StreamOpen(binding::Cos::ArrayGet(object, 1), kStreamDecoded);
    struct Close {
      ASStm stm;
      ~Close() {
        try {
          binding::OrbiSupport::ReadStreamClose(stm);
        } catch (...) {
          // Nothing is left to close once the engine has gone.
        }
      }
    } close{stm};
    char piece[1024];
    for (;;) {
      const ASInt32 n = binding::OrbiSupport::ReadStreamRead(piece, 1, sizeof piece, stm);
      if (n <= 0) break;
      bytes.insert(bytes.end(), piece, piece + n);
    }
    return binding::OrbiColorHFT::ProfileFromMemory(bytes.data(), static_cast<ASInt32>(bytes.size()));
  } catch (const kestrel::framework::KestrelLibraryError&) {
    throw InternalError("Can't create or use ICC based color profile.");
  }
}

// The position of a process ink's plate in a CMYK pixel (0 for a name
// that is none of the four).
std::size_t PlatePosition(const std::u16string& name) {
  static const char16_t* const kNames[4] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};
  for (std::size_t k = 0; k < 4; ++k) {
    if (name == kNames[k]) return k;
  }
  return 0;
}

bool ExactlyCmyk(const PageImage::Inks& inks) {
  static const char16_t* const kOrder[4] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};
  if (inks.size() != 4) return false;
  for (std::size_t k = 0; k < 4; ++k) {
    if (inks[k]->GetInk().GetColorantName() != kOrder[k]) return false;
  }
  return true;
}

// An engine image of samples, in the scratch document, Flate-encoded.
PDEObject MakeEngineImage(const ImageAttrs& attrs, const FixedMatrix& matrix, PDEColorSpace space,
                          const std::uint8_t* data, std::uint64_t length) {
  const ImageFilterList filters = FlateImageFilters();
  return binding::PDFEditWrite::ImageCreate(&attrs, sizeof attrs, &matrix, 0, space, nullptr, &filters, nullptr, data,
                                           length, ImageBuildDocument());
}

struct ReleaseOnExit {
  PDEObject object;
  ~ReleaseOnExit() { ReleasePDEObject(object); }
};

}  // namespace

void PageImage::CalculateBufferDimension(std::int32_t* width, std::int32_t* height, const CRect& area,
                                         const CPageImageParams& params) const {
  if (params.PixelWidth < 0 || params.PixelHeight < 0) {
    throw std::runtime_error("Image Pixel Width and Height should not be less than zero.");
  }
  std::int32_t w = params.PixelWidth, h = params.PixelHeight;
  // Both sizes given: nothing to read of the page.
  if (w == 0 || h == 0) PageImageSize(page_, area, params, w, h);
  *width = w;
  *height = h;
}

std::unique_ptr<CImage> PageImage::GetImage(const CRect& area) const { return GetImage(area, CPageImageParams()); }

std::unique_ptr<CImage> PageImage::GetImage(const CRect& area, const CPageImageParams& params) const {
  return Render(area, params, {}, false, nullptr);
}

std::unique_ptr<CImage> PageImage::GetImage(const CRect& area, const CPageImageParams& params,
                                            const Inks& inks) const {
  return Render(area, params, inks, true, nullptr);
}

std::unique_ptr<CImage> PageImage::Render(const CRect& area, CPageImageParams params, const Inks& inks,
                                          bool keepInkAmounts, CRenderProgressProc* progress) const {
  const PDPage page = page_.GetPDPage();
  for (const auto& ink : inks) {
    if (ink == nullptr) throw std::runtime_error("Data buffer can't be NULL");
  }
  // Inks decide the output: DeviceRGBA parameters with inks draw the inks.
  const bool alpha = inks.empty() && Family(params.ImageColorSpace()) == "DeviceRGBA";
  if (params.GetHorizontalResolution() <= 0) params.SetHorizontalResolution(72);
  if (params.GetVerticalResolution() <= 0) params.SetVerticalResolution(72);

  EngineMemoryDrawRecord record;
  record.smoothFlags = params.Smoothing;
  record.drawFlags = static_cast<ASUns32>(params.PageDrawFlags) | (alpha ? 0 : kDrawAnnotations);
  record.bypassCopyPerm = params.BypassCopyPerm ? 1 : 0;
  record.intent = params.RenderIntent;
  std::shared_ptr<CRenderProgressProc::Callback> progressHolder;
  if (progress != nullptr) {
    progressHolder = CRenderProgressProc::MakeCallback(progress);
    record.progress = &EngineRenderProgressCallback;
    record.progressData = progressHolder.get();
  }
  PageImageGeometry geometry;
  ComputePageImageGeometry(page_, area, params, record, geometry);
  const std::int32_t W = geometry.width, H = geometry.height;

  // The parameters' engine space (DeviceRGBA has none: its image is RGB).
  PDEColorSpaceRef space;
  std::size_t n = 4;
  if (!alpha) {
    space = params.ImageColorSpace().GetPDEColorSpace();
    n = static_cast<std::size_t>(std::max(0, binding::PDFEditRead::ColorSpaceGetNumComps(space.get())));
  }
  // Samples a pixel as drawn: process inks are drawn as CMYK whatever
  // their number and order, and the plates asked for are taken out of it.
  MallocBlockList blocks;
  const bool processInks = !inks.empty() && AllProcessInks(inks);
  if (!inks.empty()) {
    SetSeparatedInks(record, blocks, inks);
    n = processInks ? 4 : inks.size();
  }

  const SettingRestoreGuard bpc(&GetBpc, &SetBpc);
  SetBpc(params.BlackPointCompensation ? 1 : 0);
  const SettingRestoreGuard thin(&GetThin, &SetThin);
  SetThin(params.ThinLineHeuristics ? 1 : 0);
  std::unique_ptr<SettingRestoreGuard> calibrate;
  if ((static_cast<std::uint32_t>(params.PageDrawFlags) & 0x80) != 0) {
    calibrate = std::make_unique<SettingRestoreGuard>(&GetCalibrate, &SetCalibrate);
    SetCalibrate(params.CalibrateDeviceSpacesWhenPrinting ? 1 : 0);
  }
  // An ICC-based image is drawn through its profile.
  ColorResourceGuard profile;
  if (record.colorSpace == binding::Core::AtomFromString("ICCBased")) {
    profile.profile = ProfileOf(space.get());
    if (profile.profile != nullptr) {
      record.profile = profile.profile;
    } else {
      // No profile to go by: the device space of as many components.
      static const char* const kDevice[] = {nullptr, "DeviceGray", nullptr, "DeviceRGB", "DeviceCMYK"};
      if (n < 1 || n > 4 || kDevice[n] == nullptr) throw InternalError("Can't create or use ICC based color profile.");
      record.colorSpace = binding::Core::AtomFromString(kDevice[n]);
    }
  }
  if ((static_cast<std::uint32_t>(params.PageDrawFlags) & kDrawGenerateAppearances) != 0) {
    page_.GenerateMissingAnnotationAppearances();
  }

  const std::uint64_t rowBytes = static_cast<std::uint64_t>(W) * n;
  const std::uint64_t expected = (rowBytes * 8 + 31) / 32 * 4 * static_cast<std::uint64_t>(H);
  std::unique_ptr<std::uint8_t[]> buffer;
  std::uint64_t size = 0;
  drawing::WithCallbacks({progressHolder.get()}, [&] {
    const ASInt32 asked = binding::QMExtras::DrawPageToMemory(page, &record);
    if (asked < 0 || static_cast<std::uint64_t>(asked) != expected) throw InternalError(kBufferSizeDisagreement);
    size = static_cast<std::uint64_t>(asked);
    // The engine writes every byte of the other layouts, padding too; RGBA
    // is drawn over what the buffer holds.
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    AdviseLarge(buffer.get(), size);
    if (alpha) pixels::FillTransparentWhite(buffer.get(), size);
    record.buffer = buffer.get();
    record.bufferSize = asked;
    binding::QMExtras::DrawPageToMemory(page, &record);
  });

  std::uint64_t length = size;
  std::unique_ptr<std::uint8_t[]> maskBytes;
  if (alpha) {
    // The color samples packed, three bytes a pixel; the alpha plane apart.
    const std::uint64_t pixelCount = size / 4;
    maskBytes = std::make_unique<std::uint8_t[]>(pixelCount);
    for (std::uint64_t p = 0; p < pixelCount; ++p) {
      maskBytes[p] = buffer[4 * p + 3];
      std::memmove(buffer.get() + 3 * p, buffer.get() + 4 * p, 3);
    }
  } else if (pixels::CompactPaddedRows(rowBytes, buffer.get(), size)) {
    length = rowBytes * static_cast<std::uint64_t>(H);
  }
  if (processInks && !ExactlyCmyk(inks)) {
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(W) * H;
    auto picked = std::make_unique<std::uint8_t[]>(pixelCount * inks.size());
    std::vector<std::size_t> positions;
    for (const auto& ink : inks) positions.push_back(PlatePosition(ink->GetInk().GetColorantName()));
    for (std::uint64_t p = 0; p < pixelCount; ++p) {
      for (std::size_t i = 0; i < positions.size(); ++i) picked[p * positions.size() + i] = buffer[p * 4 + positions[i]];
    }
    buffer = std::move(picked);
    length = pixelCount * inks.size();
  }
  if (!inks.empty() && !keepInkAmounts) pixels::InvertBytes(buffer.get(), length);

  const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  const CMatrix matrix(f(f(W / params.GetHorizontalResolution()) / f(geometry.widthInches)) * geometry.widthPoints, 0,
                       0, f(f(H / params.GetVerticalResolution()) / f(geometry.heightInches)) * geometry.heightPoints,
                       0, 0);
  ImageAttrs attrs;
  attrs.flags = 1;
  attrs.width = W;
  attrs.height = H;
  attrs.bitsPerComponent = 8;
  attrs.intent = IntentAtom(params.RenderIntent);

  if (!inks.empty() || keepInkAmounts) {
    ColorSpaceList colorants;
    for (const auto& ink : inks) colorants.emplace_back(ink->QM_SWIG_Internal_Clone());
    return std::make_unique<CImage>(buffer.release(), static_cast<std::uint32_t>(length), W, H, colorants);
  }
  // The samples stay as drawn until something needs the image encoded
  // (placed in a document, saved): an image read back at once is not
  // compressed only to be decompressed.
  if (alpha) {
    // The color samples, then the alpha plane, in one allocation.
    std::memcpy(buffer.get() + size / 4 * 3, maskBytes.get(), size / 4);
    length = size;
  }
  auto image = std::make_unique<CImage>(buffer.release(), static_cast<std::uint32_t>(length), W, H, matrix, params);
  image->SetIntent(framework::UTF8ToUTF16(binding::Core::AtomGetString(attrs.intent)));
  return image;
}

std::unique_ptr<CImageCollection> PageImage::GetImageSeparations(const CRect& area, const CPageImageParams& params,
                                                                 const Inks& inks,
                                                                 CRenderProgressProc* progress) const {
  if (inks.size() > kMaxSeparationInks) {
    throw std::runtime_error("The number of specified inks (" + std::to_string(inks.size()) +
                             ") is higher than the implementation limit of (" + std::to_string(kMaxSeparationInks) +
                             ").");
  }
  // No plate can be split among no inks.
  if (inks.empty()) throw std::runtime_error("Image separations need at least one ink.");
  // Checked before the page is drawn, not after.
  const ASAtom intent = IntentAtom(params.RenderIntent);
  const std::unique_ptr<CImage> separated = Render(area, params, inks, false, progress);
  const std::vector<std::uint8_t> samples = separated->GetData();
  const std::size_t plateSize = samples.size() / inks.size();
  std::vector<std::vector<unsigned char>> plates(inks.size(), std::vector<unsigned char>(plateSize));
  std::vector<unsigned char*> buffers;
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < inks.size(); ++i) {
    buffers.push_back(plates[i].data());
    names.push_back(inks[i]->GetInk().GetColorantName());
  }
  // The samples hold one byte per ink in the inks' order, process inks too.
  pixels::SplitPlates(samples, buffers, names, std::vector<bool>(inks.size(), false));

  ImageAttrs attrs;
  attrs.flags = 1;
  attrs.width = separated->GetWidth();
  attrs.height = separated->GetHeight();
  attrs.bitsPerComponent = separated->GetBitsPerComponent();
  attrs.intent = intent;
  FixedMatrix fixed;
  CMatrix(attrs.width, 0, 0, attrs.height, 0, 0).ToFixed(fixed);
  const PDEColorSpaceRef gray =
      AdoptPDEColorSpace(binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString("DeviceGray")));
  auto collection = std::make_unique<CImageCollection>();
  // The resolution the plates were drawn at: 0 or less drew at 72.
  const double horizontal = params.GetHorizontalResolution() > 0 ? params.GetHorizontalResolution() : 72;
  const double vertical = params.GetVerticalResolution() > 0 ? params.GetVerticalResolution() : 72;
  for (std::vector<unsigned char>& plate : plates) {
    const PDEObject element = MakeEngineImage(attrs, fixed, gray.get(), plate.data(), plate.size());
    ReleaseOnExit release{element};
    CImage image(element);
    image.SetResolution(horizontal, vertical);
    collection->Append(image);
    std::vector<unsigned char>().swap(plate);
  }
  return collection;
}

void PageImage::DrawToBitmap(CallerBitmap* bitmap, const CRect& area, CPageImageParams& params,
                             CRenderProgressProc* progress) const {
  if (params.GetHorizontalResolution() <= 0) params.SetHorizontalResolution(72);
  if (params.GetVerticalResolution() <= 0) params.SetVerticalResolution(72);
  const PDPage page = page_.GetPDPage();
  EngineMemoryDrawRecord record;
  record.smoothFlags = params.Smoothing;
  record.drawFlags = static_cast<ASUns32>(params.PageDrawFlags) | kDrawAnnotations | kDrawBlueFirst;
  record.bypassCopyPerm = params.BypassCopyPerm ? 1 : 0;
  record.intent = 0;
  const std::string family = Family(params.ImageColorSpace());
  if (family != "DeviceRGB" && family != "DeviceGray") throw std::runtime_error("Unsupported bitmap pixel format");
  if (bitmap->width > 32767) throw std::runtime_error("Bitmap is too wide");
  if (bitmap->height > 32767) throw std::runtime_error("Bitmap is too tall");
  std::shared_ptr<CRenderProgressProc::Callback> progressHolder;
  if (progress != nullptr) {
    progressHolder = CRenderProgressProc::MakeCallback(progress);
    record.progress = &EngineRenderProgressCallback;
    record.progressData = progressHolder.get();
  }
  PageImageGeometry geometry;
  ComputePageImageGeometry(page_, area, params, record, geometry);
  if (bitmap->width != geometry.width) throw InternalError("Bitmap width disagreement");
  if (bitmap->height != geometry.height) throw InternalError("Bitmap height disagreement");
  // A null first row would have the engine only answer the size.
  if (bitmap->scan0 == nullptr) throw std::runtime_error("Data buffer can't be NULL");
  if ((static_cast<std::uint32_t>(params.PageDrawFlags) & kDrawGenerateAppearances) != 0) {
    page_.GenerateMissingAnnotationAppearances();
  }
  drawing::WithCallbacks({progressHolder.get()}, [&] {
    const ASInt32 size = binding::QMExtras::DrawPageToMemory(page, &record);
    if (static_cast<std::int64_t>(size) != static_cast<std::int64_t>(bitmap->stride) * bitmap->height) {
      throw InternalError(kBufferSizeDisagreement);
    }
    record.buffer = bitmap->scan0;
    record.bufferSize = size;
    binding::QMExtras::DrawPageToMemory(page, &record);
  });
}

}  // namespace kestrel
