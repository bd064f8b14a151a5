/*
 * Implements images that live in two states: pending, when samples, matrix, clip and color space
 * sit in CImageImpl, and built, when an engine element holds them. The CImage constructors check
 * the samples and store them as pending; getters and setters then ask which state applies and go
 * to the fields or to the engine. GetPDEElement makes the one-way change: it creates the element
 * with its soft mask, passes the clip on and frees the samples. Cloning, or asking for the engine
 * image, triggers that change even through const methods. The helpers here also build the DeviceN
 * space for colorant lists and strip row padding.
 */
#include "model/images/Image.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/color/Function.h"
#include "model/color/SeparationSpaces.h"
#include "model/content/Clip.h"
#include "model/framework/Strings.h"
#include "model/output/PageImageParams.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

// Handed to the CElement constructor, so that the base class creates a CImageImpl, which Bind then
// picks up as image_.
CElementImpl* MakeImageImpl(const Container& parent) { return new CImageImpl(parent); }

// Gives back one engine reference at the end of the scope, also when an exception leaves it.
struct ReleaseOnExit {
  PDEObject object;
  ~ReleaseOnExit() { ReleasePDEObject(object); }
};

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// Refuses sizes no image has and buffers shorter than their samples.
void CheckSamples(std::uint64_t length, std::int32_t width, std::int32_t height, std::int32_t components) {
  if (width <= 0 || height <= 0 || components <= 0) {
    throw std::runtime_error("Image width, height and components must be positive");
  }
  // Counts one byte per sample: 1000 by 500 pixels with 3 components need 1,500,000 bytes. A
  // longer buffer is accepted.
  const std::uint64_t needed = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                               static_cast<std::uint64_t>(components);
  if (length >= kFourGiB || needed >= kFourGiB) throw std::runtime_error("Image data of 4 GiB or more is not supported");
  if (length < needed) throw std::runtime_error("Image data is shorter than its width, height and components need");
}

// Text of a number for a calculator function, whatever the locale.
std::u16string Number(double value) {
  char digits[32];
  // Fixed notation with five decimals, so 0.5 becomes 0.50000 and no exponent appears. The values
  // passed in have been clamped to 0 to 1, which fits the array easily.
  const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 5);
  return ToWideString(std::string(digits, written.ptr));
}

// The space of a colorant list's samples: the one space of a list of one;
// else a DeviceN space of the inks over DeviceCMYK, whose tint transform
// adds up each ink's CMYK (a process ink's own channel) at its tint.
PDEColorSpaceRef ColorantSpace(const ColorSpaceList& colorants) {
  // A list of one is used as it is, whatever its kind; only longer lists insist on Separation
  // spaces below.
  if (colorants.size() == 1) return colorants.front()->GetPDEColorSpace();
  static const char16_t* const kProcess[] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};
  std::vector<std::u16string> names;
  std::vector<std::array<double, 4>> cmyk;
  for (const auto& space : colorants) {
    const auto* separation = dynamic_cast<const CSeparationColorSpace*>(space.get());
    if (separation == nullptr) throw std::runtime_error("Image has invalid ColorSpace.");
    const CInk ink = separation->GetInk();
    names.push_back(separation->GetSeparationName());
    std::array<double, 4> values{ink.GetCyan(), ink.GetMagenta(), ink.GetYellow(), ink.GetBlack()};
    for (int c = 0; c < 4; ++c) {
      if (names.back() == kProcess[c]) {
        values = {0, 0, 0, 0};
        values[c] = 1;
      }
    }
    // The finite test comes first because clamp would let a NaN through into the function text.
    for (double& v : values) v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    cmyk.push_back(values);
  }
  const std::size_t n = names.size();
  // The program starts with the n tints on the stack, the last on top, and builds four sums above
  // them, one per CMYK channel.
  std::u16string code = u"{ ";
  for (std::size_t j = 0; j < 4; ++j) {
    code += u"0 ";
    for (std::size_t i = 0; i < n; ++i) {
      // Index counts down from the top, where the running sum lies at 0. With n = 2 and j = 0, ink
      // 0 is at index 2 and ink 1 at index 1; each finished channel adds one more value above the
      // tints, hence the + j.
      code += ToWideString(std::to_string(n - i + j)) + u" index " + Number(cmyk[i][j]) + u" mul add ";
    }
    // Inks can add up to more than full coverage, 0.7 and 0.6 to 1.3 for example, while the
    // function's range ends at 1.
    code += u"dup 1 gt { pop 1 } if ";
  }
  // Rolls the four sums beneath the tints, which are then popped, leaving C, M, Y, K with K on
  // top. For n = 2 this is "6 4 roll pop pop".
  code += ToWideString(std::to_string(n + 4)) + u" 4 roll ";
  for (std::size_t i = 0; i < n; ++i) code += u"pop ";
  code += u"}";
  std::vector<double> domain;
  for (std::size_t i = 0; i < n; ++i) domain.insert(domain.end(), {0.0, 1.0});
  const CPostScriptCalculatorFunction tint(domain, {0, 1, 0, 1, 0, 1, 0, 1}, code);
  const std::unique_ptr<CColorSpace> alternate(CNamedColorSpace::MakeDeviceCMYK());
  const CDeviceNColorSpace deviceN(names, *alternate, tint);
  return deviceN.GetPDEColorSpace();
}

}  // namespace

// Used for the color samples and the soft mask alike, so both are stored with the same
// compression.
ImageFilterList FlateImageFilters() {
  ImageFilterList filters;
  filters.count = 1;
  filters.entries[0].name = binding::Core::AtomFromString("FlateDecode");
  return filters;
}

CosDoc ImageBuildDocument() { return binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument()); }

// ---- CImageImpl ----

CImageImpl::CImageImpl(const Container& parent) : CElementImpl(parent) {}

// The color space and clip outlive the samples: neither disposal nor building deletes them, so it
// happens here.
CImageImpl::~CImageImpl() {
  FreePendingData();
  delete colorSpace;
  delete clip;
}

void CImageImpl::OnDispose() {
  FreePendingData();
  CElementImpl::OnDispose();
}

// maskData points into the block owned by data, so it is cleared and never deleted by itself.
// Resetting the pointer makes a second call harmless, which matters because building, disposal and
// destruction each make one.
void CImageImpl::FreePendingData() noexcept {
  delete[] data;
  data = nullptr;
  maskData = nullptr;
  dataLength = maskLength = 0;
  numComponents = bitsPerComponent = width = height = 0;
}

// The matrix field counts only while the image is pending; afterwards the engine element holds the
// placement.
CMatrix CImageImpl::GetMatrix() { return IsPending() ? matrix : CElementImpl::GetMatrix(); }

void CImageImpl::SetMatrix(CMatrix m) {
  if (IsPending()) {
    matrix = m;
  } else {
    CElementImpl::SetMatrix(m);
  }
}

void CImageImpl::Scale(double sx, double sy) { SetMatrix(GetMatrix().Scale(sx, sy)); }

namespace {

// The pixel size of an image, pending or built.
void PixelSize(CImageImpl& impl, double& w, double& h) {
  if (impl.IsPending()) {
    w = impl.width;
    h = impl.height;
    return;
  }
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(impl.element, &attrs, sizeof attrs);
  w = attrs.width;
  h = attrs.height;
}

}  // namespace

void CImageImpl::Rotate(double degrees) {
  double w = naturalWidth, h = naturalHeight;
  // Written as a negation so that a NaN size also falls back to the pixel size. Both values are
  // divisors below.
  if (!(w > 0 && h > 0)) PixelSize(*this, w, h);
  // The size is divided out, the turn applied and the size multiplied back. The three steps build
  // on each other's result and must stay in this order.
  SetMatrix(GetMatrix().Scale(1 / w, 1 / h));
  SetMatrix(GetMatrix().Rotate(degrees));
  SetMatrix(GetMatrix().Scale(w, h));
}

// Turns a shift on the page into one in the image's own units, then applies it to the current
// matrix. For an upright image of natural size 200 by 100, a move of (20, 10) becomes (0.1, 0.1).
// Only upright or quarter-turn matrices are accepted; a skewed or freely rotated one throws before
// anything changes.
void CImageImpl::Translate(double x, double y) {
  double w, h;
  if (naturalWidth > 0 && naturalHeight > 0) {
    w = std::trunc(naturalWidth);
    h = std::trunc(naturalHeight);
  } else {
    PixelSize(*this, w, h);
  }
  const CMatrix m = GetMatrix();
  CMatrix base;
  if (m.B == 0 && m.C == 0) {
    if (m.A > 0) {
      base.A = w;
      base.D = m.D > 0 ? h : -h;
    } else if (m.A < 0) {
      base.A = -w;
      base.D = m.D > 0 ? -h : h;
    } else {
      throw std::runtime_error("Invalid element matrix");
    }
  } else if (m.A == 0 && m.D == 0) {
    // In a quarter turn, width and height act through B and C, so the diagonal must be cleared to
    // keep base invertible in the expected way.
    base.A = base.D = 0;
    if (m.B > 0) {
      base.B = h;
      base.C = m.C > 0 ? -w : w;
    } else if (m.B < 0) {
      base.B = -h;
      base.C = m.C > 0 ? w : -w;
    } else {
      throw std::runtime_error("Invalid element matrix");
    }
  } else {
    throw std::runtime_error("Can't determine original image rotation");
  }
  const CPoint d = CPoint(x, y).DistanceTransform(base.Invert());
  SetMatrix(m.Translate(d.H, d.V));
}

// While pending, the caller gets a copy of its own, or null if no clip was set; changing it leaves
// the image untouched.
CClip* CImageImpl::GetClip() {
  if (!IsPending()) return CElementImpl::GetClip();
  return clip != nullptr ? clip->Clone() : nullptr;
}

void CImageImpl::SetClip(const CClip* given) {
  // A built image is an element like any other: null takes its clip away.
  if (!IsPending()) {
    CElementImpl::SetClip(given);
    return;
  }
  // For a pending image null is ignored and an earlier clip stays in place.
  if (given == nullptr) return;
  // Copying before deleting keeps the old clip if the copy throws, and allows the stored clip
  // itself to be passed in.
  CClip* copy = given->Clone();
  delete clip;
  clip = copy;
}

// Builds the element on first use and returns the same one afterwards. It needs samples and either
// a color space or colorants; the color space wins if both are set.
PDEObject CImageImpl::GetPDEElement() {
  if (element != nullptr) return element;
  if ((colorSpace == nullptr && colorants.empty()) || data == nullptr) {
    throw std::runtime_error("The image has no samples in a color space to build it from");
  }
  ImageAttrs attrs;
  attrs.flags = 1;
  attrs.width = width;
  attrs.height = height;
  attrs.bitsPerComponent = bitsPerComponent;
  attrs.intent = binding::Core::AtomFromString(ToNarrowString(intent).c_str());
  const ImageFilterList filters = FlateImageFilters();
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  const PDEColorSpaceRef space = colorSpace != nullptr ? colorSpace->GetPDEColorSpace() : ColorantSpace(colorants);
  // Both the image and its mask are created in this one document.
  const CosDoc doc = ImageBuildDocument();
  PDEObject image = binding::PDFEditWrite::ImageCreate(&attrs, sizeof attrs, &fixed, 0, space.get(), nullptr, &filters,
                                                      nullptr, data, dataLength, doc);
  try {
    if (maskData != nullptr) {
      const PDEColorSpace gray = binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString("DeviceGray"));
      ReleaseOnExit releaseGray{gray};
      // The mask reuses the attributes and matrix of the image, so it has the same pixel size and
      // depth, but one gray component.
      const PDEObject mask = binding::PDFEditWrite::ImageCreate(&attrs, sizeof attrs, &fixed, 0, gray, nullptr,
                                                               &filters, nullptr, maskData, maskLength, doc);
      ReleaseOnExit releaseMask{mask};
      binding::PDFEditWrite::ImageSetSMask(image, mask);
    }
  } catch (...) {
    // The element field is still unset here, so after a failure the samples are still held and
    // building can be tried again.
    ReleasePDEObject(image);
    throw;
  }
  // From here on the order matters. With the element set, SetClip passes the clip to the base
  // class instead of copying it into the field, and the samples are freed only once nothing needs
  // them.
  element = image;
  if (clip != nullptr) SetClip(clip);
  FreePendingData();
  return element;
}

// Answers for pending images alone: once built, the result is false even if the samples were
// separations.
bool CImageImpl::IsSeparated() const {
  if (!IsPending()) return false;
  if (!colorants.empty()) return true;
  return colorSpace != nullptr && colorSpace->GetName() == u"Separation";
}

ColorSpaceList CImageImpl::GetColorants() const {
  // Any colorant makes the list set: a list of one to three channels is as
  // real as one of four.
  if (colorants.empty()) throw std::runtime_error("Color spaces collection is not initialized");
  return colorants;
}

void CImageImpl::SetColorants(const ColorSpaceList& spaces) {
  // The copies are gathered in a local list first, so a failing clone leaves the former colorants
  // in place.
  ColorSpaceList made;
  for (const auto& space : spaces) made.emplace_back(space->QM_SWIG_Internal_Clone());
  colorants = std::move(made);
}

double CImageImpl::GetHorizontalResolution() {
  // Zero means that no resolution was recorded. A built image then measures it from its placement,
  // while a pending one returns the zero.
  if (horizontalResolution == 0 && !IsPending()) return GetEffectiveHorizontalResolution();
  return horizontalResolution;
}

double CImageImpl::GetVerticalResolution() {
  if (verticalResolution == 0 && !IsPending()) return GetEffectiveVerticalResolution();
  return verticalResolution;
}

// Samples per inch as placed: 600 samples across 144 units are 600 / (144 / 72) = 300. The two
// states differ only in where the box and sample counts come from.
double CImageImpl::EffectiveResolution(bool horizontal) {
  const CMatrix m = GetMatrix();
  CRect box;
  double samples = 0;
  if (IsPending()) {
    // The unit square the samples fill, placed by the matrix, as the
    // engine boxes a built image.
    CPoint corners[4] = {CPoint(0, 0).Transform(m), CPoint(1, 0).Transform(m), CPoint(0, 1).Transform(m),
                         CPoint(1, 1).Transform(m)};
    // Starts from the first corner and not from an empty rectangle, so the origin is not drawn
    // into the box of an image placed elsewhere.
    box = CRect(corners[0].H, corners[0].V, corners[0].H, corners[0].V);
    for (const CPoint& p : corners) box = box.Union(CRect(p.H, p.V, p.H, p.V));
    samples = horizontal ? width : height;
  } else {
    FixedRect fixed = kFixedRectEmpty;
    binding::PDFEditRead::ElementGetBBox(element, &fixed);
    box = CRect(fixed);
    ImageAttrs attrs;
    binding::PDFEditRead::ImageGetAttrs(element, &attrs, sizeof attrs);
    samples = horizontal ? attrs.width : attrs.height;
  }
  double extent;
  if (m.B == 0 && m.C == 0) {
    extent = horizontal ? box.GetWidth() : box.GetHeight();
  } else if (m.A == 0 && m.D == 0) {
    // After a quarter turn the image's rows run up the page, so its horizontal samples are
    // measured along the height of the box.
    extent = horizontal ? box.GetHeight() : box.GetWidth();
  } else {
    // At any other angle the box no longer matches the image's sides, so a fixed 72 is returned.
    return 72;
  }
  // The negated test catches NaN as well as zero, both of which would spoil the division.
  if (!(std::fabs(extent) > 0)) throw std::runtime_error("The image has no extent to measure its resolution by");
  return samples / (extent / 72);
}

double CImageImpl::GetEffectiveHorizontalResolution() { return EffectiveResolution(true); }
double CImageImpl::GetEffectiveVerticalResolution() { return EffectiveResolution(false); }

// ---- CImage ----

void CImage::Bind() { image_ = WrappedSharedPtr<CImageImpl>(Impl()); }

CImage::CImage(const Container& parent, PDEObject image) : CElement(parent, &MakeImageImpl, image) { Bind(); }

CImage::CImage(PDEObject image) : CImage(CLibrary::GetCurrentLibrary(), image) {}

CImage::CImage() : CElement(CLibrary::GetCurrentLibrary(), &MakeImageImpl) { Bind(); }

// Takes over data, which must come from new[]. The holder frees it if a check or clone in the body
// throws; release hands it to the implementation at the last step. One component is expected per
// colorant, so an empty list is refused.
CImage::CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height,
               const ColorSpaceList& colorants)
    : CElement(CLibrary::GetCurrentLibrary(), &MakeImageImpl) {
  std::unique_ptr<std::uint8_t[]> held(data);
  Bind();
  CheckSamples(length, width, height, static_cast<std::int32_t>(colorants.size()));
  image_->SetColorants(colorants);
  SetPendingData(held.release(), length, width, height, static_cast<std::int32_t>(colorants.size()));
}

CImage::CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height,
               const CColorSpace& colorSpace)
    : CElement(CLibrary::GetCurrentLibrary(), &MakeImageImpl) {
  std::unique_ptr<std::uint8_t[]> held(data);
  Bind();
  const std::int32_t components = colorSpace.GetNumComponents();
  CheckSamples(length, width, height, components);
  // The image keeps its own clone, so the caller's color space need not outlive it.
  image_->colorSpace = colorSpace.QM_SWIG_Internal_Clone();
  SetPendingData(held.release(), length, width, height, components);
}

// Unlike the other constructors from samples, this one takes placement and resolution from the
// caller instead of deriving them from the pixel size. It also takes over data.
CImage::CImage(std::uint8_t* data, std::uint32_t length, std::int32_t width, std::int32_t height, CMatrix matrix,
               const CPageImageParams& params)
    : CElement(CLibrary::GetCurrentLibrary(), &MakeImageImpl) {
  std::unique_ptr<std::uint8_t[]> held(data);
  Bind();
  const std::unique_ptr<CColorSpace> space(params.GetImageColorSpace());
  const bool alpha = space->GetName() == u"DeviceRGBA";
  const std::int32_t components = space->GetNumComponents();
  CheckSamples(length, width, height, components);
  const auto impl = image_;
  if (alpha) {
    impl->maskLength = length / 4;
    // With alpha, the color samples come first and the alpha plane follows in the same block. For
    // 100 by 50 pixels, 20,000 bytes split into 15,000 of color and 5,000 of mask starting at
    // offset 15,000.
    impl->maskData = held.get() + 3 * (length / 4);
  }
  impl->numComponents = components;
  impl->dataLength = alpha ? (length / 4) * 3 : length;
  impl->bitsPerComponent = 8;
  impl->width = width;
  // The alpha plane travels as a soft mask, so the color space kept is plain DeviceRGB.
  impl->height = height;
  impl->colorSpace = alpha ? CNamedColorSpace::MakeDeviceRGB()
                           : CColorSpace::MakeFromPDEColorSpace(space->GetPDEColorSpace().get());
  impl->data = held.release();
  impl->SetMatrix(matrix);
  // The natural size comes from the matrix diagonal. Where a quarter turn leaves it at zero,
  // Rotate and Translate fall back to the pixel size.
  impl->naturalWidth = std::trunc(matrix.A);
  impl->naturalHeight = std::trunc(matrix.D);
  impl->horizontalResolution = params.GetHorizontalResolution();
  impl->verticalResolution = params.GetVerticalResolution();
}

// Copies the bytes, so the caller keeps its vector. A row whose length is no multiple of four is
// taken to be padded to one, and the padding is removed from the copy.
CImage::CImage(const std::vector<std::uint8_t>& bytes, std::int32_t width, std::int32_t height,
               const CColorSpace& colorSpace)
    : CElement(CLibrary::GetCurrentLibrary(), &MakeImageImpl) {
  Bind();
  const std::int32_t components = colorSpace.GetNumComponents();
  // Padded rows need only as many bytes as the last row uses.
  CheckSamples(bytes.size(), width, height, components);
  image_->colorSpace = colorSpace.QM_SWIG_Internal_Clone();
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  const std::uint64_t compact = static_cast<std::uint64_t>(components) * width * height;
  // The cast to 32 bits loses nothing, since CheckSamples has refused 4 GiB or more.
  const bool compacted = RemoveRowPadding(copy.get(), static_cast<std::uint32_t>(bytes.size()), width, components);
  if (compacted) {
    // Rows were padded: every row must have been there.
    const std::uint64_t padded = (static_cast<std::uint64_t>(width) * components + 3) / 4 * 4;
    // The last row may come without its padding. Five pixels of 3 components make rows of 15 bytes
    // padded to 16, so ten rows need at least 16 * 9 + 15 = 159 bytes.
    if (bytes.size() < padded * (height - 1) + static_cast<std::uint64_t>(width) * components) {
      throw std::runtime_error("Image data is shorter than its width, height and components need");
    }
  }
  SetPendingData(copy.release(), compacted ? compact : bytes.size(), width, height, components);
}

// Common end of the constructors without a matrix of their own. It takes ownership of data and
// needs image_ bound. The image starts at one unit per pixel with its corner at the origin, and
// 300 is recorded as its resolution in both directions.
void CImage::SetPendingData(std::uint8_t* data, std::uint64_t length, std::int32_t width, std::int32_t height,
                            std::int32_t components) const {
  const auto impl = image_;
  impl->data = data;
  impl->dataLength = impl->maskData != nullptr ? (length / 4) * 3 : length;
  impl->numComponents = components;
  impl->width = width;
  impl->height = height;
  impl->bitsPerComponent = 8;
  impl->horizontalResolution = impl->verticalResolution = 300;
  impl->SetMatrix(CMatrix(width, 0, 0, height, 0, 0));
  impl->naturalWidth = width;
  impl->naturalHeight = height;
}

PDEImage CImage::GetPDEImage() const { return image_->GetPDEElement(); }

// Building comes first, so GetColorSpace below reads the engine's color space, and an image made
// from colorants has one to report.
PDEImage CImage::GetRGBOrGrayPDEImage() const {
  const PDEImage img = image_->GetPDEElement();
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  const std::string family = binding::Core::AtomGetString(cs->GetNameAtom());
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(img, &attrs, sizeof attrs);
  const bool usable = attrs.bitsPerComponent == 1 || attrs.bitsPerComponent == 4 || attrs.bitsPerComponent == 8;
  // Indexed images always come back converted, whatever their base.
  if (family != "Indexed" && (family == "DeviceRGB" || (family == "DeviceGray" && usable))) {
    // The image itself is returned, so a reference is added for the caller to release without
    // taking away the one held here.
    binding::PDFEditRead::AcquireObject(img);
    return img;
  }
  return binding::QMExtras::ImageToSRGB(img);
}

// Builds a pending image first, because the engine copies elements and not loose samples. The
// reference from the copy is released here once the new CImage has been constructed.
CImage* CImage::Clone(std::int32_t flags) const {
  ValidateCloneFlags(flags);
  const PDEObject copy = binding::PDFEditWrite::ElementCopy(image_->GetPDEElement(), static_cast<ASUns32>(flags));
  ReleaseOnExit release{copy};
  return new CImage(copy);
}

CImage* CImage::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const {
  std::unique_ptr<CElement> converted(CElement::ColorConvert(document, profile, intent, flag));
  // Conversion may yield an element that is no image; null is returned then and the holder deletes
  // the result. Ownership is let go only after the cast succeeds.
  auto* image = dynamic_cast<CImage*>(converted.get());
  if (image != nullptr) converted.release();
  return image;
}

std::int32_t CImage::GetWidth() const {
  const auto impl = image_;
  if (impl->IsPending()) return impl->width;
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(impl->element, &attrs, sizeof attrs);
  return attrs.width;
}

std::int32_t CImage::GetHeight() const {
  const auto impl = image_;
  if (impl->IsPending()) return impl->height;
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(impl->element, &attrs, sizeof attrs);
  return attrs.height;
}

std::int32_t CImage::GetBitsPerComponent() const {
  const auto impl = image_;
  if (impl->IsPending()) return impl->bitsPerComponent;
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(impl->element, &attrs, sizeof attrs);
  return attrs.bitsPerComponent;
}

bool CImage::GetIsImageMask() const {
  const auto impl = image_;
  // Pending samples always carry color or gray values, so only a built image can be a stencil
  // mask.
  if (impl->IsPending()) return false;
  ImageAttrs attrs;
  binding::PDFEditRead::ImageGetAttrs(impl->element, &attrs, sizeof attrs);
  return (attrs.flags & kImageIsMask) != 0;
}

std::int32_t CImage::GetNumberComponents() const {
  const auto impl = image_;
  if (impl->IsPending()) return impl->numComponents;
  // A stencil mask is answered before the engine is asked for a color space, as GetColorSpace does
  // too.
  if (GetIsImageMask()) return 1;
  const PDEColorSpace space = binding::PDFEditRead::ImageGetColorSpace(impl->element);
  ReleaseOnExit release{space};
  return binding::PDFEditRead::ColorSpaceGetNumComps(space);
}

// The caller owns the result. It is null for a pending image made from a colorant list, whose
// common space is made only when the element is built.
CColorSpace* CImage::GetColorSpace() const {
  const auto impl = image_;
  if (impl->IsPending()) return impl->colorSpace != nullptr ? impl->colorSpace->QM_SWIG_Internal_Clone() : nullptr;
  if (GetIsImageMask()) return CNamedColorSpace::MakeDeviceGray();
  const PDEColorSpace space = binding::PDFEditRead::ImageGetColorSpace(impl->element);
  ReleaseOnExit release{space};
  return CColorSpace::MakeFromPDEColorSpace(space);
}

// Accepts 1, 3 or 4 components; others, such as 2, throw. The caller releases the result, as
// GetPDEElement does with its gray space.
PDEColorSpace MakeDeviceColorSpaceForComponents(std::int32_t components) {
  const char* family = components == 1 ? "DeviceGray" : components == 3 ? "DeviceRGB" : components == 4 ? "DeviceCMYK" : nullptr;
  if (family == nullptr) throw std::runtime_error("Incompatible color space");
  return binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString(family));
}

// Packs the rows in place and returns whether the row length called for padding. It cannot tell
// whether the padding is really there, so the caller must know. With 5 pixels of 3 components,
// rows move from offsets 0, 16, 32 to 0, 15, 30.
bool RemoveRowPadding(std::uint8_t* buffer, std::uint32_t size, std::int32_t width, std::int32_t components) {
  const std::uint64_t row = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(components);
  const std::uint64_t padded = (row + 3) / 4 * 4;
  if (padded == row) return false;
  std::uint64_t write = 0;
  // Only whole rows move: a cut last row keeps what it has.
  for (std::uint64_t read = 0; read < size; read += padded) {
    const std::uint64_t n = std::min<std::uint64_t>(row, size - read);
    // Source and target overlap as soon as the gap is smaller than a row, which rules out memcpy.
    // Writing never gets ahead of reading, so no unread row is overwritten.
    std::memmove(buffer + write, buffer + read, static_cast<std::size_t>(n));
    write += n;
  }
  return true;
}

}  // namespace kestrel
