// Images made from other images: an indexed image in its base space, and
// any image in sRGB through LittleCMS (see catalogue/Images.h).
#include <lcms2.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/color/Profiles.h"
#include "engine/cos/CosInternal.h"
#include "engine/images/ImagesInternal.h"

namespace kestrel::engine::images {

using content::XObjectElement;
using cos::Fail;

namespace {

// What a conversion reads of an image, with the lock held.
struct Source {
  // Gives the layout of samples: width, height, bits, components and Decode.
  Description description;
  std::string samples;
  CosDoc doc = nullptr;
  content::Matrix matrix;
  std::string family;  // without the solidus
  // Stays an empty handle unless Read finds an Indexed space with an entry after its name.
  QPDFObjectHandle base;  // an Indexed space's base
  std::string profile;  // an ICC-based space's profile
  // Read leaves exactly four numbers here, so ImageToSRGB can index it without a test.
  std::vector<double> range;  // Lab: amin amax bmin bmax
  std::vector<double> white{0.9642, 1.0, 0.8249};
};

// A space is a bare name or an array headed by its name: /DeviceRGB and [/ICCBased stream] give
// "DeviceRGB" and "ICCBased". Anything else gives an empty string, which ImageToSRGB refuses.
std::string FamilyOf(QPDFObjectHandle space) {
  if (space.isName()) return space.getName().substr(1);
  if (space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName()) {
    return space.getArrayItem(0).getName().substr(1);
  }
  return {};
}

// One cos::Run gathers the description, the samples and the profile bytes, so the arithmetic on
// them can run outside it. The base stays a live object: callers that look into it again go back
// through cos::Run.
Source Read(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  return cos::Run([&] {
    Source source;
    cos::CosDocument* doc = cos::FindCosDocument(image->cosId);
    if (doc == nullptr) Fail(kErrCosInvalidObject);
    source.doc = doc->Handle();
    source.description = Describe(*image);
    source.samples = DecodeSamples(*image, source.description);
    source.matrix = image->ctm;
    QPDFObjectHandle space = source.description.space;
    // A mask is taken as one gray component whatever its space says, so it goes the same way as a
    // DeviceGray image.
    source.family = source.description.mask ? "DeviceGray" : FamilyOf(space);
    if (source.family == "Indexed" && space.isArray() && space.getArrayNItems() > 1) {
      source.base = space.getArrayItem(1);
    }
    if (source.family == "ICCBased" && space.isArray() && space.getArrayItem(1).isStream()) {
      std::shared_ptr<Buffer> data = space.getArrayItem(1).getStreamData(qpdf_dl_generalized);
      source.profile.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    if (source.family == "Lab" && space.isArray() && space.getArrayItem(1).isDictionary()) {
      QPDFObjectHandle dict = space.getArrayItem(1);
      QPDFObjectHandle range = dict.getKey("/Range");
      if (range.isArray() && range.getArrayNItems() == 4) {
        // An entry that is no number counts as 0, so that the array keeps its four places.
        for (auto& v : range.aitems()) source.range.push_back(v.isInteger() || v.isReal() ? v.getNumericValue() : 0);
      }
      QPDFObjectHandle white = dict.getKey("/WhitePoint");
      if (white.isArray() && white.getArrayNItems() == 3) {
        source.white.clear();
        for (auto& v : white.aitems()) source.white.push_back(v.isInteger() || v.isReal() ? v.getNumericValue() : 1);
      }
    }
    // Covers both a missing /Range and images that are not Lab.
    if (source.range.size() != 4) source.range = {-100, 100, -100, 100};
    return source;
  });
}

// Sample k of the image (row r, component index within the row) as read.
unsigned SampleAt(const std::string& samples, std::uint64_t rowStart, std::uint64_t index, long long bits) {
  // rowStart counts bytes and index counts samples, since each row begins on a byte boundary.
  const auto* row = reinterpret_cast<const unsigned char*>(samples.data()) + rowStart;
  switch (bits) {
    case 8: return row[index];
    // High byte first: the bytes 0x12 0x34 give 0x1234, which is 4660.
    case 16: return (static_cast<unsigned>(row[2 * index]) << 8) | row[2 * index + 1];
    default: {
      // Samples under 8 bits are packed from the high end of the byte. With 4 bits and index 3,
      // bit is 12, the byte is row[1] and the shift is 8 - 4 - 4 = 0, so the low half is taken.
      const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
      const unsigned byte = row[bit / 8];
      const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
      return (byte >> shift) & ((1u << bits) - 1);
    }
  }
}

// Every sample mapped through the Decode array into [lo, hi] of each
// component (default ranges where none is given), as doubles.
std::vector<double> Values(const Source& s, const std::vector<std::pair<double, double>>& defaults) {
  const Description& d = s.description;
  const std::uint64_t pixels = static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height);
  const int n = d.components;
  std::vector<double> values(pixels * static_cast<std::uint64_t>(n));
  // The largest sample value, 255 for 8 bits; it maps exactly to hi, as 0 maps to lo.
  const double top = static_cast<double>((1ull << d.bits) - 1);
  std::vector<std::pair<double, double>> ranges = defaults;
  // A Decode array with fewer than two numbers for each component is ignored whole, and the
  // defaults stand.
  if (d.decode.size() >= 2 * static_cast<std::size_t>(n)) {
    for (int c = 0; c < n; ++c) ranges[c] = {d.decode[2 * c], d.decode[2 * c + 1]};
  }
  const std::uint64_t rowBytes = d.RowBytes();
  std::size_t out = 0;
  for (long long y = 0; y < d.height; ++y) {
    const std::uint64_t start = static_cast<std::uint64_t>(y) * rowBytes;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(d.width) * n; ++i) {
      // Components are interleaved, so i % n names the component: with n = 3, sample 4 is the
      // second component of the second pixel.
      const auto& [lo, hi] = ranges[i % n];
      // lo may exceed hi, which inverts: sample 51 of 8 bits under Decode [1 0] gives 1 + 51 * (0
      // - 1) / 255 = 0.8.
      values[out++] = lo + SampleAt(s.samples, start, i, d.bits) * (hi - lo) / top;
    }
  }
  return values;
}

unsigned char Byte(double unit) {
  // Written as a negation so that NaN gives 0 too and never reaches lround.
  if (!(unit > 0)) return 0;
  if (unit >= 1) return 255;
  return static_cast<unsigned char>(std::lround(unit * 255.0));
}

// An Indexed image's samples looked up in its table: 8-bit samples of
// the base, which has components.
std::string LookedUp(const Source& s, PDEElement handle, int& components) {
  PDEColorSpace space = slots::PDFEditRead::ImageGetColorSpace(handle);
  // Gives the color space back on return and also when an exception unwinds the function.
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const ASInt32 hival = slots::PDFEditRead::ColorSpaceGetHiVal(space);
  components = ComponentsOf(s.base);
  if (components <= 0 || hival < 0) Raise(kErrBadColorSpace);
  // One entry for each index from 0 to hival: a hival of 255 over a three-component base takes 768
  // bytes.
  std::string table(static_cast<std::size_t>(hival + 1) * components, '\0');
  slots::PDFEditRead::ColorSpaceGetIndexLookup(space, reinterpret_cast<ASUns8*>(table.data()),
                                               static_cast<ASInt32>(table.size()));
  // The default range makes each index map to itself: with 4 bits, sample 9 gives 0 + 9 * 15 / 15
  // = 9. A Decode array in the image still takes precedence.
  const std::vector<double> indexes = Values(s, {{0.0, static_cast<double>((1ull << s.description.bits) - 1)}});
  std::string out(indexes.size() * components, '\0');
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // A sample or a Decode range can point past the table; the clamp keeps the copy below inside
    // it, using the nearest end entry.
    const long index = std::clamp(std::lround(indexes[i]), 0L, static_cast<long>(hival));
    std::memcpy(out.data() + i * components, table.data() + index * components, components);
  }
  return out;
}

// Owns a LittleCMS transform for one scope. A failed creation leaves null, which callers test and
// the destructor skips.
struct Transform {
  cmsHTRANSFORM handle = nullptr;
  ~Transform() {
    if (handle != nullptr) cmsDeleteTransform(handle);
  }
};
// Closes a profile opened here. ToRgb leaves its input handle null when it borrows the engine's
// shared CMYK profile, so that one is not closed with it.
struct ProfileHandle {
  cmsHPROFILE handle = nullptr;
  ~ProfileHandle() {
    if (handle != nullptr) cmsCloseProfile(handle);
  }
};

// 8-bit samples of a device family (1, 3 or 4 components, or an ICC
// profile's) converted to 8-bit RGB.
std::string ToRgb(const std::string& samples, int components, const std::string& family, const std::string& profile) {
  // Only gray, RGB and CMYK samples convert; a profile of another count
  // than the space's would read past the samples.
  if (components != 1 && components != 3 && components != 4) Raise(kErrBadColorSpace);
  const std::size_t pixels = samples.size() / std::max(components, 1);
  std::string rgb(pixels * 3, '\0');
  // Without a profile, RGB bytes are taken as sRGB already and gray is repeated in three channels;
  // CMYK goes on to need a profile.
  if (profile.empty() && components == 3) return samples;
  if (profile.empty() && components == 1) {
    for (std::size_t i = 0; i < pixels; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = samples[i];
    return rgb;
  }
  ProfileHandle input;
  if (!profile.empty()) {
    input.handle = cmsOpenProfileFromMemTHR(nullptr, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  }
  cmsHPROFILE source = input.handle;
  profiles::Profile cmyk;  // the engine's, shared
  // Reached with no profile, or with one LittleCMS could not open: the samples are then treated as
  // the device family of the same component count.
  if (source == nullptr) {
    if (components == 3) return samples;
    // With an empty profile the call ends in the gray branch above, so it recurses once at most.
    if (components == 1) return ToRgb(samples, 1, family, {});
    if (components != 4) Raise(kErrBadColorSpace);
    cmyk = profiles::Device(kProfileCMYK);
    if (cmyk == nullptr) Raise(kErrProfileMissing);
    source = cmyk->handle;
  }
  ProfileHandle output{cmsCreate_sRGBProfileTHR(nullptr)};
  const cmsUInt32Number format = components == 1 ? TYPE_GRAY_8 : components == 3 ? TYPE_RGB_8 : TYPE_CMYK_8;
  Transform transform{cmsCreateTransformTHR(nullptr, source, format, output.handle, TYPE_RGB_8,
                                            INTENT_RELATIVE_COLORIMETRIC, 0)};
  if (transform.handle == nullptr) Raise(kErrBadProfile);
  cmsDoTransform(transform.handle, samples.data(), rgb.data(), static_cast<cmsUInt32Number>(pixels));
  return rgb;
}

// The default Decode of 0 to 1 for each of n components.
std::vector<std::pair<double, double>> Units(int n) { return std::vector<std::pair<double, double>>(n, {0.0, 1.0}); }

std::string Bytes(const std::vector<double>& units) {
  std::string out(units.size(), '\0');
  for (std::size_t i = 0; i < units.size(); ++i) out[i] = static_cast<char>(Byte(units[i]));
  return out;
}

// The new description takes no Decode from the source, because Values has already applied it;
// passing it on would apply it twice. Size, intent and matrix carry over, so the image keeps its
// place.
PDEElement MakeRgb(const Source& s, const std::string& rgb) {
  Description d;
  d.width = s.description.width;
  d.height = s.description.height;
  d.bits = 8;
  d.components = 3;
  d.space = QPDFObjectHandle::newName("/DeviceRGB");
  d.intent = s.description.intent;
  return MakeImage(s.doc, d, rgb, s.matrix);
}

}  // namespace

}  // namespace kestrel::engine::images

namespace kestrel::engine::slots::QMExtras {

using namespace images;

// Expands indexes to 8-bit samples of the base without converting color, so any base whose
// components can be counted will do.
PDEElement ImageToBaseSpace(PDEElement handle) {
  Source s = Read(handle);
  if (s.family != "Indexed") Raise(kErrBadColorSpace);
  int components = 0;
  const std::string samples = LookedUp(s, handle, components);
  Description d;
  d.width = s.description.width;
  d.height = s.description.height;
  d.bits = 8;
  d.components = components;
  d.space = cos::Run([&] {
    cos::GetCosDocument(s.doc);
    // An indirect base is shared by reference; a direct one is copied, so the two images do not
    // hold the same object.
    return s.base.isIndirect() ? s.base : s.base.shallowCopy();
  });
  d.intent = s.description.intent;
  return MakeImage(s.doc, d, samples, s.matrix);
}

// Takes one of three ways: Indexed images go through their table first, Lab images are transformed
// as doubles, and the rest become bytes for ToRgb.
PDEElement ImageToSRGB(PDEElement handle) {
  Source s = Read(handle);
  const Description& d = s.description;
  std::string family = s.family;
  if (family == "Indexed") {
    int components = 0;
    const std::string samples = LookedUp(s, handle, components);
    // Looking into the base touches document objects, hence cos::Run again.
    const std::string baseFamily = cos::Run([&] {
      cos::GetCosDocument(s.doc);
      return FamilyOf(s.base);
    });
    std::string profile;
    if (baseFamily == "ICCBased") {
      profile = cos::Run([&] {
        cos::GetCosDocument(s.doc);
        if (!s.base.isArray() || !s.base.getArrayItem(1).isStream()) return std::string();
        std::shared_ptr<Buffer> data = s.base.getArrayItem(1).getStreamData(qpdf_dl_generalized);
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      });
    }
    // Table bytes of these bases are not gray, RGB or CMYK values, so ToRgb would misread them by
    // their count alone.
    if (baseFamily == "Lab" || baseFamily == "Separation" || baseFamily == "DeviceN") {
      Raise(kErrBadColorSpace, "Indexed " + baseFamily);
    }
    return MakeRgb(s, ToRgb(samples, components, baseFamily, profile));
  }
  if (family == "Lab") {
    // The defaults scale L to 0..100 and a and b to the space's range: with -100..100, an 8-bit 0
    // gives -100 and 255 gives 100.
    const std::vector<double> lab = Values(s, {{0.0, 100.0}, {s.range[0], s.range[1]}, {s.range[2], s.range[3]}});
    cmsCIExyY white;
    cmsCIEXYZ xyz{s.white[0], s.white[1], s.white[2]};
    // LittleCMS takes the white point of a Lab profile as xyY, while the dictionary gives XYZ.
    cmsXYZ2xyY(&white, &xyz);
    ProfileHandle input{cmsCreateLab4ProfileTHR(nullptr, &white)};
    ProfileHandle output{cmsCreate_sRGBProfileTHR(nullptr)};
    Transform transform{cmsCreateTransformTHR(nullptr, input.handle, TYPE_Lab_DBL, output.handle, TYPE_RGB_8,
                                              INTENT_RELATIVE_COLORIMETRIC, 0)};
    if (transform.handle == nullptr) Raise(kErrBadProfile);
    // Three doubles in and three bytes out for each pixel, so both buffers have the same count of
    // elements.
    std::string rgb(lab.size(), '\0');
    cmsDoTransform(transform.handle, lab.data(), rgb.data(), static_cast<cmsUInt32Number>(lab.size() / 3));
    return MakeRgb(s, rgb);
  }
  // Separation and DeviceN need a tint transform, which is not evaluated here; an empty family is
  // a space that could not be named.
  if (family == "Separation" || family == "DeviceN" || family.empty()) Raise(kErrBadColorSpace, family);
  // Device, calibrated and ICC-based samples: 8 bits with Decode applied.
  const std::string samples = Bytes(Values(s, Units(d.components)));
  return MakeRgb(s, ToRgb(samples, d.components, family, s.profile));
}

}  // namespace kestrel::engine::slots::QMExtras
