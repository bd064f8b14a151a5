/*
 * Reads a color space object into a converter that maps component values to sRGB or to ink amounts
 * on named plates. ConverterOf parses the object and recurses for nested spaces, so the Indexed,
 * ICC and ink converters each hold another converter and hand their values on to it. Profile
 * conversions go through LittleCMS transforms from a cache that each thread keeps for itself. A
 * converter without its own plate logic goes from sRGB to naive CMYK and then to the plates.
 */
#include "engine/render/Colors.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/color/Profiles.h"
#include "engine/cos/StreamData.h"

namespace kestrel::engine::render {
namespace {

// NaN and both infinities become 0, so positive infinity does not end up as 1. The finiteness test
// is needed because std::clamp would hand NaN back unchanged.
double Clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// LittleCMS transforms of the calling thread, by profiles, formats, intent
// and black-point compensation; a few dozen at most.
struct TransformKey {
  // Profiles are compared by address, not by content. This works only because the cached value
  // holds both profiles: while an entry exists, no new profile can take over its address and match
  // the wrong transform.
  const void* source;
  const void* target;
  cmsUInt32Number in, out, intent, flags;
  bool operator<(const TransformKey& o) const {
    return std::tie(source, target, in, out, intent, flags) < std::tie(o.source, o.target, o.in, o.out, o.intent, o.flags);
  }
};
struct HeldTransform {
  profiles::Profile source, target;  // kept alive with the transform
  std::shared_ptr<profiles::CmsTransform> transform;
};
constexpr std::size_t kCachedTransforms = 32;

std::shared_ptr<profiles::CmsTransform> TransformOf(const profiles::Profile& source, cmsUInt32Number in,
                                                    const profiles::Profile& target, cmsUInt32Number out,
                                                    const ColorOptions& options) {
  thread_local std::map<TransformKey, HeldTransform> cache;
  // LittleCMS numbers the four ICC intents 0 to 3, so a value such as 7 is treated as 3. Clamping
  // before the key is built lets out-of-range values share the entry of the intent they fall back
  // to.
  const cmsUInt32Number intent = static_cast<cmsUInt32Number>(std::clamp(options.intent, 0, 3));
  // NOCACHE turns off the transform's one-pixel cache, state that would otherwise change during
  // cmsDoTransform even though converters call it from const methods.
  const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (options.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
  const TransformKey key{source.get(), target.get(), in, out, intent, flags};
  auto found = cache.find(key);
  if (found != cache.end()) return found->second.transform;
  cmsHTRANSFORM made = cmsCreateTransform(source->handle, in, target->handle, out, intent, flags);
  // A failure is not cached, so the next request for the same key tries again. Callers take null
  // as a sign to use their fallback.
  if (made == nullptr) return nullptr;
  // The cache is emptied as a whole when a new key arrives at the limit. Converters hold their own
  // shared_ptr to a transform, so those in use outlive the clearing.
  if (cache.size() >= kCachedTransforms) cache.clear();
  auto transform = std::make_shared<profiles::CmsTransform>(made);
  cache[key] = HeldTransform{source, target, transform};
  return transform;
}

profiles::Profile TryDevice(ASUns32 code) {
  try {
    return profiles::Device(code);
  } catch (...) {
    return nullptr;  // no such profile installed: the naive conversion stands in
  }
}

class GrayConverter final : public SpaceConverter {
 public:
  GrayConverter() {
    components = 1;
    initial = {0};
  }
  void ToRgb(const double* in, double* rgb) const override { rgb[0] = rgb[1] = rgb[2] = Clamp01(in[0]); }
  // Gray is additive and ink subtractive, so gray 0.25 puts 0.75 on Black. The other plates get 0
  // but still count as painted.
  void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts, bool* painted) const override {
    for (std::size_t i = 0; i < plates.size(); ++i) {
      amounts[i] = plates[i] == "Black" ? 1 - Clamp01(in[0]) : 0;
      painted[i] = true;
    }
  }
};

// Has no ToPlates of its own, so plates are served by the base class through RgbToCmyk.
class RgbConverter final : public SpaceConverter {
 public:
  RgbConverter() {
    components = 3;
    initial = {0, 0, 0};
  }
  void ToRgb(const double* in, double* rgb) const override {
    for (int i = 0; i < 3; ++i) rgb[i] = Clamp01(in[i]);
  }
};

// The order must match the CMYK component order, since CmykToPlates uses the position here as the
// index into the color. Plate names have to match exactly, including case.
const char* const kProcess[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// A plate that is not one of the four process inks gets amount 0 and is still marked painted,
// unlike the plates an InksConverter does not name.
void CmykToPlates(const double* cmyk, const std::vector<std::string>& plates, double* amounts, bool* painted) {
  for (std::size_t i = 0; i < plates.size(); ++i) {
    amounts[i] = 0;
    for (int k = 0; k < 4; ++k) {
      if (plates[i] == kProcess[k]) amounts[i] = Clamp01(cmyk[k]);
    }
    painted[i] = true;
  }
}

class CmykConverter final : public SpaceConverter {
 public:
  explicit CmykConverter(const ColorOptions& options) {
    components = 4;
    // Black is full K with no other ink; four zeros would be paper white.
    initial = {0, 0, 0, 1};
    cmyk = true;
    const profiles::Profile source = TryDevice(kProfileCMYK);
    const profiles::Profile target = TryDevice(kProfileSRGB);
    // Both profiles are needed. If either is absent, transform_ and row_ stay null, ToRgb uses the
    // naive formula and RowToRgb returns false.
    if (source != nullptr && target != nullptr) {
      transform_ = TransformOf(source, TYPE_CMYK_DBL, target, TYPE_RGB_DBL, options);
      // Must be set before MakeRow, which builds the 8-bit transform from these two profiles and
      // does nothing while the first is null.
      keep_ = {source, target};
      MakeRow(options);
    }
  }
  void ToRgb(const double* in, double* rgb) const override {
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = Clamp01(in[i]);
    if (transform_ != nullptr) {
      // LittleCMS takes floating-point CMYK as ink percentages, so 0.5 is passed as 50. The RGB
      // doubles it returns run from 0 to 1 and need no scaling.
      double percent[4] = {c[0] * 100, c[1] * 100, c[2] * 100, c[3] * 100};
      cmsDoTransform(transform_->handle, percent, rgb, 1);
      for (int i = 0; i < 3; ++i) rgb[i] = Clamp01(rgb[i]);
      return;
    }
    // Without a profile, black is added to each ink: C 0.3 with K 0.5 gives red 1 - 0.8 = 0.2.
    // Sums above 1 are capped, so the result does not go below 0.
    for (int i = 0; i < 3; ++i) rgb[i] = 1 - std::min(1.0, c[i] + c[3]);
  }
  void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts, bool* painted) const override {
    CmykToPlates(in, plates, amounts, painted);
  }
  bool RowToRgb(const unsigned char* in, unsigned char* rgb, int count) const override {
    // On false nothing has been written to rgb, and the caller has to convert pixel by pixel. On
    // success each pixel takes four bytes in and gives three bytes out.
    if (row_ == nullptr) return false;
    cmsDoTransform(row_->handle, in, rgb, static_cast<cmsUInt32Number>(count));
    return true;
  }
  void MakeRow(const ColorOptions& options) {
    if (keep_.first != nullptr) row_ = TransformOf(keep_.first, TYPE_CMYK_8, keep_.second, TYPE_RGB_8, options);
  }

 private:
  std::shared_ptr<profiles::CmsTransform> transform_, row_;
  std::pair<profiles::Profile, profiles::Profile> keep_;
};

// An ICC-based space: its profile through LittleCMS to sRGB; its alternate
// (or the device family of its count) when the profile cannot be used.
class IccConverter final : public SpaceConverter {
 public:
  // The alternate must not be null, because the component count, initial color and cmyk flag are
  // copied from it. ConverterOf makes sure its count equals the stream's /N.
  IccConverter(profiles::Profile profile, std::shared_ptr<const SpaceConverter> alternate, const ColorOptions& options,
               std::vector<double> range)
      : profile_(std::move(profile)), alternate_(std::move(alternate)), range_(std::move(range)) {
    components = alternate_->components;
    initial = alternate_->initial;
    cmyk = alternate_->cmyk;
    if (profile_ != nullptr) {
      target_ = TryDevice(kProfileSRGB);
      const ASUns32 kind = profiles::KindOf(profile_);
      // Zero means that the profile does not fit the space. An RGB profile in a space of four
      // components, for example, matches none of the cases below, so no transform is made and
      // ToRgb uses the alternate.
      cmsUInt32Number in = 0;
      if (kind == kColorKindRGB && components == 3) in = TYPE_RGB_DBL;
      if (kind == kColorKindGray && components == 1) in = TYPE_GRAY_DBL;
      if (kind == kColorKindCMYK && components == 4) in = TYPE_CMYK_DBL;
      if (kind == kColorKindLab && components == 3) in = TYPE_Lab_DBL;
      lab_ = kind == kColorKindLab;
      if (in != 0 && target_ != nullptr) transform_ = TransformOf(profile_, in, target_, TYPE_RGB_DBL, options);
      cmsUInt32Number in8 = 0;
      if (kind == kColorKindRGB && components == 3) in8 = TYPE_RGB_8;
      if (kind == kColorKindGray && components == 1) in8 = TYPE_GRAY_8;
      if (kind == kColorKindCMYK && components == 4) in8 = TYPE_CMYK_8;
      // The row path assumes samples that decode to 0 to 1, so a space with a /Range does without
      // it. A Lab profile gets no 8-bit format above and also goes through ToRgb.
      if (in8 != 0 && target_ != nullptr && range_.empty()) row_ = TransformOf(profile_, in8, target_, TYPE_RGB_8, options);
    }
  }
  bool RowToRgb(const unsigned char* in, unsigned char* rgb, int count) const override {
    if (row_ == nullptr) return false;
    cmsDoTransform(row_->handle, in, rgb, static_cast<cmsUInt32Number>(count));
    return true;
  }
  void DefaultDecode(std::vector<double>& decode, int bits) const override {
    // The range is used only when it holds a pair for each component; an empty one falls through
    // to the base class's 0 to 1.
    if (range_.size() == static_cast<std::size_t>(2 * components)) {
      decode = range_;
      return;
    }
    SpaceConverter::DefaultDecode(decode, bits);
  }
  void ToRgb(const double* in, double* rgb) const override {
    if (transform_ == nullptr) return alternate_->ToRgb(in, rgb);
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < components && i < 4; ++i) v[i] = in[i];
    if (components == 4) {
      // CMYK goes in as percentages, as in CmykConverter. Lab values are passed on unclamped,
      // since L runs to 100 and a and b can be negative; clamping them to 0 to 1 would destroy the
      // color.
      for (double& x : v) x = Clamp01(x) * 100;
    } else if (!lab_) {
      for (double& x : v) x = Clamp01(x);
    }
    cmsDoTransform(transform_->handle, v, rgb, 1);
    for (int i = 0; i < 3; ++i) rgb[i] = Clamp01(rgb[i]);
  }
  void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts, bool* painted) const override {
    // Plates bypass the profile: with a DeviceCMYK alternate, the four components go to the
    // process plates as they are.
    alternate_->ToPlates(in, plates, amounts, painted);
  }

 private:
  profiles::Profile profile_, target_;
  std::shared_ptr<const SpaceConverter> alternate_;
  std::vector<double> range_;
  std::shared_ptr<profiles::CmsTransform> transform_, row_;
  bool lab_ = false;
};

class LabConverter final : public SpaceConverter {
 public:
  // The methods index three white values and four range values without checking. ConverterOf meets
  // this by passing results of NumbersOf, which have the length of its defaults.
  LabConverter(std::vector<double> white, std::vector<double> range) : white_(std::move(white)), range_(std::move(range)) {
    components = 3;
    initial = {0, 0, 0};
  }
  void DefaultDecode(std::vector<double>& decode, int) const override {
    decode = {0, 100, range_[0], range_[1], range_[2], range_[3]};
  }
  void ToRgb(const double* in, double* rgb) const override {
    const double l = std::clamp(in[0], 0.0, 100.0);
    const double a = std::clamp(in[1], range_[0], range_[1]);
    const double b = std::clamp(in[2], range_[2], range_[3]);
    // Inverse of the CIE Lab curve: a cube above 6/29 and a straight line below, both giving
    // 216/24389 at the joint. L = 0 gives m = 4/29 and so 0.
    auto g = [](double x) { return x >= 6.0 / 29 ? x * x * x : 108.0 / 841 * (x - 4.0 / 29); };
    const double m = (l + 16) / 116;
    // L = 100 with a = b = 0 gives m = 1, so XYZ is the white point itself. With the default
    // white, the matrix below turns that into about 1, 1, 1.
    const double x = white_[0] * g(m + a / 500), y = white_[1] * g(m), z = white_[2] * g(m - b / 200);
    // XYZ (D50 white of the space, adapted simply) to linear sRGB, then its curve.
    double lin[3] = {3.1339 * x - 1.6169 * y - 0.4906 * z, -0.9785 * x + 1.9160 * y + 0.0334 * z,
                     0.0720 * x - 0.2290 * y + 1.4057 * z};
    for (int i = 0; i < 3; ++i) {
      const double v = Clamp01(lin[i]);
      rgb[i] = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    }
  }

 private:
  std::vector<double> white_, range_;
};

class IndexedConverter final : public SpaceConverter {
 public:
  IndexedConverter(std::shared_ptr<const SpaceConverter> base, int hival, std::string lookup)
      : base_(std::move(base)), hival_(hival), lookup_(std::move(lookup)) {
    components = 1;
    initial = {0};
    indexed = true;
  }
  void DefaultDecode(std::vector<double>& decode, int bits) const override {
    // A sample is its own index, so the range follows the bit depth: 4 bits give 0 to 15, and
    // scaling to 0 to 1 would reach only the first two entries.
    decode = {0, static_cast<double>((1 << bits) - 1)};
  }
  void Entry(const double* in, double* values) const {
    const int n = base_->components;
    // The index is rounded and held within 0 to hival, so 2.6 picks entry 3 if there is one, and a
    // non-finite value picks entry 0.
    const long index = std::clamp(std::lround(std::isfinite(in[0]) ? in[0] : 0), 0L, static_cast<long>(hival_));
    std::vector<double> decode;
    base_->DefaultDecode(decode, 8);
    for (int i = 0; i < n; ++i) {
      // Entries lie one after another with n bytes each: with three components, component 1 of
      // entry 2 is byte 7. Bytes past the end of a short table count as 0.
      const std::size_t at = static_cast<std::size_t>(index) * n + i;
      const double byte = at < lookup_.size() ? static_cast<unsigned char>(lookup_[at]) : 0;
      // Table bytes span the base's own decode range. For a Lab component from -100 to 100, byte
      // 128 becomes -100 + 128 / 255 * 200, about 0.39.
      values[i] = decode[2 * i] + byte / 255.0 * (decode[2 * i + 1] - decode[2 * i]);
    }
  }
  void ToRgb(const double* in, double* rgb) const override {
    double values[limits::kMaxFunctionValues];
    Entry(in, values);
    base_->ToRgb(values, rgb);
  }
  void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts, bool* painted) const override {
    double values[limits::kMaxFunctionValues];
    Entry(in, values);
    base_->ToPlates(values, plates, amounts, painted);
  }

 private:
  std::shared_ptr<const SpaceConverter> base_;
  int hival_;
  std::string lookup_;
};

// Separation and DeviceN: the inks a plate is named for go straight to it;
// anything else through the tint transform into the alternate space.
class InksConverter final : public SpaceConverter {
 public:
  InksConverter(std::vector<std::string> names, std::shared_ptr<const SpaceConverter> alternate, CosObj function,
                bool none)
      : names_(std::move(names)), alternate_(std::move(alternate)), function_(function), none_(none) {
    components = static_cast<int>(names_.size());
    // Tints start at full ink, unlike the zeros of the gray and RGB spaces.
    initial.assign(components, 1.0);
  }
  void Alternate(const double* in, double* out) const {
    float x[limits::kMaxFunctionValues];
    float y[limits::kMaxFunctionValues];
    for (int i = 0; i < components; ++i) x[i] = static_cast<float>(Clamp01(in[i]));
    try {
      const ASInt32 n = slots::PDModel::FunctionEvaluate(function_, x, components, y, limits::kMaxFunctionValues);
      // The function may return fewer values than the alternate has components; the rest are set
      // to 0 so that the alternate does not read uninitialized values.
      for (int j = 0; j < alternate_->components; ++j) out[j] = j < n ? y[j] : 0;
    } catch (...) {
      // A tint transform that cannot be evaluated paints its alternate's initial color.
      for (int j = 0; j < alternate_->components; ++j) out[j] = alternate_->initial[j];
    }
  }
  void ToRgb(const double* in, double* rgb) const override {
    // When all inks are None the color leaves no marks, so it shows as white and the tint
    // transform is not evaluated.
    if (none_) {
      rgb[0] = rgb[1] = rgb[2] = 1;
      return;
    }
    double out[limits::kMaxFunctionValues];
    Alternate(in, out);
    alternate_->ToRgb(out, rgb);
  }
  void ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts, bool* painted) const override {
    // It is all or nothing: one ink without a plate sends the whole color through the alternate.
    // Cyan and Gold on process plates alone are both converted, while adding a Gold plate sends
    // each tint straight to its own. None needs no plate.
    bool all = true;
    for (const std::string& name : names_) {
      if (name != "None" && std::find(plates.begin(), plates.end(), name) == plates.end()) all = false;
    }
    if (!all) {
      double out[limits::kMaxFunctionValues];
      Alternate(in, out);
      return alternate_->ToPlates(out, plates, amounts, painted);
    }
    for (std::size_t p = 0; p < plates.size(); ++p) {
      amounts[p] = 0;
      // Plates the color does not name stay unpainted, which differs from being painted with 0. If
      // a name occurs twice, the later component wins.
      painted[p] = false;
      for (int i = 0; i < components; ++i) {
        if (names_[i] == plates[p]) {
          amounts[p] = Clamp01(in[i]);
          painted[p] = true;
        }
      }
    }
  }

 private:
  std::vector<std::string> names_;
  std::shared_ptr<const SpaceConverter> alternate_;
  CosObj function_;
  bool none_;
};

// The result has the fallback's length, which LabConverter relies on. An array of another length
// is ignored entirely, while a bad item in a fitting one keeps only its own default: [-50 50 null
// 80] over -100, 100, -100, 100 gives -50, 50, -100, 80.
std::vector<double> NumbersOf(QPDFObjectHandle array, std::vector<double> fallback) {
  if (!array.isArray() || array.getArrayNItems() != static_cast<int>(fallback.size())) return fallback;
  for (int i = 0; i < array.getArrayNItems(); ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (item.isNumber() && std::isfinite(item.getNumericValue())) fallback[i] = item.getNumericValue();
  }
  return fallback;
}

std::string NameOf(QPDFObjectHandle name) {
  // qpdf returns names with their leading slash, which is cut off here. Anything that is not a
  // name gives an empty string, which matches no family in ConverterOf.
  if (name.isName()) return name.getName().substr(1);
  return {};
}

}  // namespace

void SpaceConverter::DefaultDecode(std::vector<double>& decode, int) const {
  decode.assign(2 * components, 0);
  for (int i = 0; i < components; ++i) decode[2 * i + 1] = 1;
}

// Among the converters here, RGB and Lab use this path.
void SpaceConverter::ToPlates(const double* in, const std::vector<std::string>& plates, double* amounts,
                              bool* painted) const {
  double rgb[3];
  ToRgb(in, rgb);
  double cmykValues[4];
  RgbToCmyk(rgb, cmykValues);
  CmykToPlates(cmykValues, plates, amounts, painted);
}

void RgbToCmyk(const double* rgb, double* cmyk) {
  const double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
  // The black shared by all three is taken out first: 0.5, 0.25, 0 gives K 0.5, then C 0, M 0.5
  // and Y 1. Pure black has K 1 and would divide by zero, so its other inks are set to 0.
  for (int i = 0; i < 3; ++i) cmyk[i] = k >= 1 ? 0 : Clamp01((1 - rgb[i] - k) / (1 - k));
  cmyk[3] = Clamp01(k);
}

std::shared_ptr<const SpaceConverter> DeviceConverter(const std::string& family, const ColorOptions& options) {
  if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB") return std::make_shared<RgbConverter>();
  if (family == "DeviceCMYK" || family == "CMYK") return std::make_shared<CmykConverter>(options);
  // Any other family name gives gray, so the result is not null.
  return std::make_shared<GrayConverter>();
}

std::shared_ptr<const SpaceConverter> ConverterOf(cos::CosDocument* doc, QPDFObjectHandle space,
                                                  const ColorOptions& options, bool* unreadable, int depth) {
  auto bad = [&] {
    if (unreadable != nullptr) *unreadable = true;
    return std::make_shared<GrayConverter>();
  };
  // Bounds the recursion through alternates and bases, which a space that refers to itself would
  // otherwise keep going.
  if (depth > limits::kMaxColorSpaceDepth) return bad();
  if (space.isName()) {
    const std::string name = NameOf(space);
    if (name == "DeviceGray" || name == "G" || name == "DeviceRGB" || name == "RGB" || name == "DeviceCMYK" ||
        name == "CMYK") {
      return DeviceConverter(name, options);
    }
    // Only device names are resolved here. A name that stands for a space defined elsewhere is
    // reported as unreadable.
    return bad();
  }
  if (!space.isArray() || space.getArrayNItems() < 1) return bad();
  const std::string family = NameOf(space.getArrayItem(0));
  // A one-element array gives a null object here, so the type checks of each family can reject it
  // or use defaults.
  QPDFObjectHandle second = space.getArrayNItems() > 1 ? space.getArrayItem(1) : QPDFObjectHandle::newNull();
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK" || family == "CalRGB") {
    return DeviceConverter(family, options);
  }
  if (family == "CalGray") return std::make_shared<GrayConverter>();
  if (family == "Lab") {
    QPDFObjectHandle dict = second.isDictionary() ? second : QPDFObjectHandle::newDictionary();
    return std::make_shared<LabConverter>(NumbersOf(dict.getKey("/WhitePoint"), {0.9642, 1, 0.8249}),
                                          NumbersOf(dict.getKey("/Range"), {-100, 100, -100, 100}));
  }
  if (family == "ICCBased") {
    if (!second.isStream()) return bad();
    QPDFObjectHandle dict = second.getDict();
    const int n = dict.getKey("/N").isInteger() ? static_cast<int>(dict.getKey("/N").getIntValue()) : 0;
    std::shared_ptr<const SpaceConverter> alternate;
    QPDFObjectHandle alt = dict.getKey("/Alternate");
    // Passes null for unreadable because a bad alternate does not spoil the space: the profile may
    // still work, and a count that differs from /N is replaced by the device family below.
    if (!alt.isNull()) alternate = ConverterOf(doc, alt, options, nullptr, depth + 1);
    if (alternate == nullptr || alternate->components != n) {
      if (n != 1 && n != 3 && n != 4) return bad();
      alternate = DeviceConverter(n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : "DeviceCMYK", options);
    }
    std::string data;
    profiles::Profile profile;
    // If the data cannot be read, the profile stays null and IccConverter works through the
    // alternate alone.
    if (cos::ReadDecoded(second, data, limits::kMaxDecodedStreamBytes)) profile = profiles::TryFromData(data);
    std::vector<double> range;
    QPDFObjectHandle rangeObject = dict.getKey("/Range");
    if (rangeObject.isArray()) range = NumbersOf(rangeObject, std::vector<double>(2 * n, 0));
    return std::make_shared<IccConverter>(profile, alternate, options, range);
  }
  if (family == "Indexed" || family == "I") {
    if (space.getArrayNItems() < 4) return bad();
    // Here unreadable is passed on, since an index has no meaning without its base: a bad base
    // marks the whole space.
    auto base = ConverterOf(doc, second, options, unreadable, depth + 1);
    QPDFObjectHandle hivalObject = space.getArrayItem(2);
    if (!hivalObject.isInteger()) return bad();
    const int hival = static_cast<int>(std::clamp<long long>(hivalObject.getIntValue(), 0, 255));
    QPDFObjectHandle table = space.getArrayItem(3);
    std::string lookup;
    if (table.isString()) {
      lookup = table.getStringValue();
    } else if (table.isStream()) {
      cos::ReadDecoded(table, lookup, 256 * 4 * 16);
    }
    return std::make_shared<IndexedConverter>(base, hival, lookup);
  }
  if (family == "Separation" || family == "DeviceN") {
    // The document is needed to intern the tint function as the CosObj that FunctionEvaluate
    // takes.
    if (space.getArrayNItems() < 4 || doc == nullptr) return bad();
    std::vector<std::string> names;
    if (family == "Separation") {
      names.push_back(NameOf(second));
    } else {
      if (!second.isArray()) return bad();
      for (QPDFObjectHandle& item : second.aitems()) names.push_back(NameOf(item));
    }
    // InksConverter copies its tints into arrays of kMaxFunctionValues elements, so a longer list
    // of names would overrun them.
    if (names.empty() || names.size() > static_cast<std::size_t>(limits::kMaxFunctionValues)) return bad();
    auto alternate = ConverterOf(doc, space.getArrayItem(2), options, unreadable, depth + 1);
    const CosObj function = doc->Intern(space.getArrayItem(3));
    const bool none = std::all_of(names.begin(), names.end(), [](const std::string& n) { return n == "None"; });
    return std::make_shared<InksConverter>(names, alternate, function, none);
  }
  if (family == "Pattern") return bad();
  return bad();
}

}  // namespace kestrel::engine::render
