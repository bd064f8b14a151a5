// Resampling: a new image XObject whose sample grid shows the requested
// resolution as the image is placed, by nearest-neighbour sampling of
// 8-bit samples (4-bit RGB widened first), its soft mask alike.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/include/KestrelImageLimits.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorSpace.h"
#include "model/images/Image.h"

namespace kestrel {

namespace {

// Releases an engine object when its scope ends, so a throw part-way through the resampling leaks
// none of the guarded objects.
struct ReleaseOnExit {
  PDEObject object;
  ~ReleaseOnExit() { ReleasePDEObject(object); }
};

std::vector<std::uint8_t> Samples(PDEObject image) {
  const std::uint64_t length = binding::PDFEditWrite::ImageGetDataLen(image);
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(length));
  // The buffer is sized by the reported length, then cut to the count the engine actually
  // delivered.
  samples.resize(static_cast<std::size_t>(binding::PDFEditRead::ImageGetData(image, 0, samples.data(), length)));
  return samples;
}

// A soft mask's samples as one byte a pixel, whatever its depth.
std::vector<std::uint8_t> MaskBytes(PDEObject mask, const ImageAttrs& attrs) {
  const std::vector<std::uint8_t> raw = Samples(mask);
  const int bits = attrs.bitsPerComponent;
  const std::uint64_t w = static_cast<std::uint64_t>(attrs.width), h = static_cast<std::uint64_t>(attrs.height);
  // Rows are packed in bits but start on a whole byte: 10 pixels of 1 bit take (10 + 7) / 8 = 2
  // bytes.
  const std::uint64_t rowBytes = (w * bits + 7) / 8;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h), 0);
  const unsigned top = (1u << std::min(bits, 16)) - 1;
  for (std::uint64_t y = 0; y < h; ++y) {
    for (std::uint64_t x = 0; x < w; ++x) {
      // A sample beyond the end of short data keeps this 0.
      unsigned v = 0;
      const std::uint64_t at = y * rowBytes;
      if (bits == 8) {
        if (at + x < raw.size()) v = raw[at + x];
      } else if (bits == 16) {
        // A 16-bit sample is reduced to its first byte, the high one.
        if (at + 2 * x < raw.size()) v = raw[at + 2 * x];
      } else {
        const std::uint64_t bit = x * bits;
        // Shifts the sample down to the low bits and masks off its neighbours. With 2 bits and x =
        // 5, bit is 10, so the sample is in byte 1 and moves right by 8 - 2 - 2 = 4.
        if (at + bit / 8 < raw.size()) v = (raw[at + bit / 8] >> (8 - bits - bit % 8)) & top;
        // Stretches the sample's range to 0 to 255: a 4-bit 10 becomes 10 * 255 / 15 = 170, and 15
        // becomes 255.
        v = v * 255 / top;
      }
      out[y * w + x] = static_cast<std::uint8_t>(v);
    }
  }
  return out;
}

}  // namespace

// Builds a second image element with the same matrix and a different number of samples; the source
// element is only read. All refusals that depend on placement, format or size come before the
// sample buffers are made. Picture and soft mask are both sampled onto the same new grid.
CImage CImage::ChangeResolution(std::int32_t resolution) const {
  const auto impl = ImageImpl();
  const PDEObject source = impl->GetPDEElement();
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(source, &attrs, sizeof attrs);
  const CMatrix m = GetMatrix();
  // Passes upright, mirrored and quarter-turned placements, where one of the two diagonals of the
  // matrix is zero.
  if (!((m.B == 0 && m.C == 0) || (m.A == 0 && m.D == 0))) {
    throw std::runtime_error("Resampling of images not aligned to axes not supported.");
  }
  const double xres = impl->GetEffectiveHorizontalResolution();
  const double yres = impl->GetEffectiveVerticalResolution();
  const double t = resolution;
  const Container& parent = impl->GetParentContainer();
  // Both axes must already show the resolution for nothing to change.
  if (std::fabs(xres - t) < 0.1 && std::fabs(yres - t) < 0.1) return CImage(parent, source);
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  std::unique_ptr<CColorSpace> device(GetDeviceColorSpace());
  const std::string family = binding::Core::AtomGetString(device->GetNameAtom());
  const std::int32_t n = GetNumberComponents();
  const std::int32_t bits = attrs.bitsPerComponent;
  // The loops below copy whole bytes, so samples must be 8 bits deep. The one exception is 4-bit
  // RGB with three components, which ExpandRgbNibbles widens first.
  const bool supported = !GetIsImageMask() && ((family == "DeviceRGB" && (bits == 8 || (bits == 4 && n == 3))) ||
                                               (family == "DeviceCMYK" && bits == 8) ||
                                               (family == "DeviceGray" && bits == 8));
  if (!supported) throw std::runtime_error("Resampling of this image not supported.");
  // New samples per old sample on each axis. Going from 300 to 150 gives 0.5, so 1000 columns
  // become 500. The axes are scaled separately, so an image with unequal resolutions ends with the
  // requested one on both.
  const double sx = t / xres, sy = t / yres;
  const std::uint64_t W = static_cast<std::uint64_t>(attrs.width), H = static_cast<std::uint64_t>(attrs.height);
  const double wide = std::trunc(W * sx), high = std::trunc(H * sy);
  // The negated test also catches a NaN, which fails every comparison. A resolution of 0 gives a
  // size of 0 and stops here.
  if (!(wide >= 1 && high >= 1)) throw std::runtime_error("Conversion of this image to this new resolution will fail.");
  // Sizes past the image budgets are refused before anything is allocated.
  if (!(wide <= static_cast<double>(limits::kMaxImagePixels) && high <= static_cast<double>(limits::kMaxImagePixels)) ||
      !limits::ImageWithinBudget(static_cast<std::uint64_t>(wide), static_cast<std::uint64_t>(high),
                                 static_cast<std::uint64_t>(n), 8)) {
    throw std::runtime_error("Conversion of this image to this new resolution will fail.");
  }
  const std::uint64_t newW = static_cast<std::uint64_t>(wide), newH = static_cast<std::uint64_t>(high);
  // Starts from the source's attributes so that whatever is not reset here carries over to the new
  // image.
  ImageAttrs made = attrs;
  made.width = static_cast<std::int32_t>(newW);
  made.height = static_cast<std::int32_t>(newH);
  made.bitsPerComponent = 8;
  std::vector<std::uint8_t> src = GetData();
  if (bits == 4) src = ExpandRgbNibbles(std::move(src), attrs.width);
  const std::uint64_t nn = static_cast<std::uint64_t>(n);
  // Pads short data with zero samples, so the copy below cannot read past the end.
  if (src.size() < W * H * nn) src.resize(static_cast<std::size_t>(W * H * nn), 0);
  std::vector<std::uint8_t> destination(static_cast<std::size_t>(newW * newH * nn), 0);
  for (std::uint64_t y = 0; y < newH; ++y) {
    // Each new row takes the old row at y / sy, cut to a whole number: at 0.5 rows 0, 1, 2 take 0,
    // 2, 4, and at 2 they take 0, 0, 1. The cap at H - 1 holds the index inside the picture if the
    // division rounds up.
    const std::uint64_t srcY = std::min<std::uint64_t>(static_cast<std::uint64_t>(y / sy), H - 1);
    for (std::uint64_t x = 0; x < newW; ++x) {
      const std::uint64_t srcX = std::min<std::uint64_t>(static_cast<std::uint64_t>(x / sx), W - 1);
      // Whole pixels are copied unmixed, so no new colors arise and the samples remain valid in
      // the source's color space.
      std::memcpy(&destination[(y * newW + x) * nn], &src[(srcY * W + srcX) * nn], static_cast<std::size_t>(nn));
    }
  }
  FixedMatrix fixed;
  m.ToFixed(fixed);
  CosObj stream{};
  binding::PDFEditRead::ImageGetCosObj(source, &stream);
  // The new elements are created in the document that holds the source image's object.
  const CosDoc doc = binding::Cos::ObjGetDoc(stream);
  // The image's own color space is used for the result; the device space served only for the
  // format test above.
  const PDEColorSpaceRef space = cs->GetPDEColorSpace();
  const PDEObject image = binding::PDFEditWrite::ImageCreate(&made, sizeof made, &fixed, 0, space.get(), nullptr,
                                                            nullptr, nullptr, destination.data(), destination.size(), doc);
  ReleaseOnExit releaseImage{image};
  if (binding::PDFEditRead::ImageHasSMask(source) != 0) {
    const PDEObject mask = binding::PDFEditRead::ImageGetSMask(source);
    ReleaseOnExit releaseMask{mask};
    // The mask is sampled at the same places of the picture, on its own grid.
    ImageAttrs maskAttrs;
    binding::PDFEditRead::ImageGetAttrs(mask, &maskAttrs, sizeof maskAttrs);
    const std::vector<std::uint8_t> maskSource = MaskBytes(mask, maskAttrs);
    const std::uint64_t mw = static_cast<std::uint64_t>(maskAttrs.width), mh = static_cast<std::uint64_t>(maskAttrs.height);
    std::vector<std::uint8_t> maskDestination(static_cast<std::size_t>(newW * newH), 0);
    for (std::uint64_t y = 0; y < newH; ++y) {
      // Finds the picture row first, then scales it to the mask's height. Picture row 30 of 100
      // falls on row 15 of a 50-row mask. As the picture row is below H, the result is below mh.
      const std::uint64_t srcY = std::min<std::uint64_t>(static_cast<std::uint64_t>(y / sy), H - 1) * mh / H;
      for (std::uint64_t x = 0; x < newW; ++x) {
        const std::uint64_t srcX = std::min<std::uint64_t>(static_cast<std::uint64_t>(x / sx), W - 1) * mw / W;
        maskDestination[y * newW + x] = maskSource[srcY * mw + srcX];
      }
    }
    // The mask shares the new picture's size and 8-bit depth. The image-mask flag and the Decode
    // values copied along with them belong to the picture and are cleared.
    ImageAttrs newMask = made;
    newMask.flags &= ~kImageIsMask;
    for (ASFixed& v : newMask.decode) v = 0;
    const PDEColorSpace gray = MakeDeviceColorSpaceForComponents(1);
    ReleaseOnExit releaseGray{gray};
    const PDEObject maskImage = binding::PDFEditWrite::ImageCreate(&newMask, sizeof newMask, &fixed, 0, gray, nullptr,
                                                                  nullptr, nullptr, maskDestination.data(),
                                                                  maskDestination.size(), doc);
    ReleaseOnExit releaseMaskImage{maskImage};
    // Must come before the end of this block, where the guards release the mask image and its
    // color space.
    binding::PDFEditWrite::ImageSetSMask(image, maskImage);
  }
  // The result is constructed before releaseImage runs, so the element is still held while CImage
  // takes it.
  return CImage(parent, image);
}

}  // namespace kestrel
