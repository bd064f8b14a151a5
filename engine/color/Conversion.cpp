// Colors of content color spaces converted to device profiles, and the
// inks of separation spaces (see catalogue/Color.h), over LittleCMS.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/Limits.h"
#include "engine/color/Convert.h"
#include "engine/color/Profiles.h"
#include "engine/color/Spaces.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using profiles::Profile;

// Color spaces inside others are at most this deep (Indexed over
// ICCBased over its Alternate, Separation over ICCBased over its own).
constexpr int kMaxDepth = 8;

// A space handle of this call, given back when it ends.
class HeldSpace {
 public:
  // The handle made here carries one reference, which the destructor gives back. If
  // ColorSpaceFromCosObj raises, no HeldSpace comes to exist and nothing is released.
  explicit HeldSpace(CosObj object) : handle_(slots::PDFEditWrite::ColorSpaceFromCosObj(&object)) {}
  ~HeldSpace() {
    // ReleaseObject raises for a handle that no longer names a live object. A destructor is
    // noexcept by default, so letting that error out would end the process, even when the scope is
    // being left because of another error.
    try {
      slots::PDFEditRead::ReleaseObject(handle_);
    } catch (...) {
      // Gone already; nothing is left to give back.
    }
  }
  // A copy would release the same single reference a second time.
  HeldSpace(const HeldSpace&) = delete;
  HeldSpace& operator=(const HeldSpace&) = delete;
  PDEColorSpace Get() const { return handle_; }

 private:
  PDEColorSpace handle_;
};

std::string FamilyOf(const ColorSpace& space) { return slots::Core::AtomGetString(space.family); }

// Names the space for an error report. A space made from a name, or one whose object is null or
// direct, has no object number to show and gives an empty string.
std::string NameOfSpace(const ColorSpace& space) {
  if (space.fromName) return {};
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(space.object);
    return resolved.IsNull() || !resolved.entry->object.isIndirect() ? std::string()
                                                                      : cos::NameOf(resolved.entry->object.getObjGen());
  });
}

// Being noreturn, it can stand as the last statement of a function that must return a value, as it
// does in Resolver::Resolve.
[[noreturn]] void Bad(const ColorSpace& space) { Fail(kErrBadColorSpace, NameOfSpace(space)); }

// The numbers of an array entry of a dictionary, or the defaults when it
// is missing or not an array of that many numbers.
std::vector<double> Numbers(QPDFObjectHandle dict, const char* key, std::vector<double> defaults) {
  QPDFObjectHandle array = dict.getKey(key);
  // The size of defaults fixes the length asked for, and the answer is all or nothing: a
  // /WhitePoint of two numbers, or one with a name among its three entries, gives the three
  // defaults, never a mix of both.
  if (!array.isArray() || static_cast<std::size_t>(array.getArrayNItems()) != defaults.size()) return defaults;
  std::vector<double> values;
  for (int i = 0; i < array.getArrayNItems(); ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isInteger() && !item.isReal()) return defaults;
    values.push_back(item.getNumericValue());
  }
  return values;
}

// A CIE-based space's dictionary as LittleCMS needs it.
struct CIE {
  // gamma has one number for CalGray and three for CalRGB. matrix is filled for CalRGB alone, and
  // range (lowest a, highest a, lowest b, highest b) for Lab alone; whatever a family does not use
  // stays empty.
  std::vector<double> white, gamma, matrix, range;
};

// The dictionary is the second entry of the space's array. Its absence makes the space bad, while
// a missing or malformed entry inside it only falls back to a default.
CIE ReadCIE(const ColorSpace& space, const std::string& family) {
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(space.object);
    if (resolved.IsNull() || !resolved.entry->object.isArray()) Bad(space);
    QPDFObjectHandle dict = resolved.entry->object.getArrayItem(1);
    if (!dict.isDictionary()) Bad(space);
    CIE cie;
    cie.white = Numbers(dict, "/WhitePoint", {0.9642, 1.0, 0.8249});
    if (family == "CalGray") {
      QPDFObjectHandle gamma = dict.getKey("/Gamma");
      // CalGray gives its gamma as a plain number, not an array, so Numbers cannot read it.
      cie.gamma = {gamma.isInteger() || gamma.isReal() ? gamma.getNumericValue() : 1.0};
    } else if (family == "CalRGB") {
      cie.gamma = Numbers(dict, "/Gamma", {1, 1, 1});
      cie.matrix = Numbers(dict, "/Matrix", {1, 0, 0, 0, 1, 0, 0, 0, 1});
    } else {
      cie.range = Numbers(dict, "/Range", {-100, 100, -100, 100});
    }
    return cie;
  });
}

cmsCIExyY XyYOf(double x, double y, double z, const ColorSpace& space) {
  const double sum = x + y + z;
  // The checks come before the division. A sum of zero would divide by zero, and the negated test
  // on y also refuses NaN. For 0.9642, 1, 0.8249 the sum is 2.7891, giving x 0.3457 and y 0.3585;
  // the luminance is set to 1 whatever y was.
  if (!std::isfinite(sum) || sum <= 0 || !(y > 0)) Bad(space);
  return cmsCIExyY{x / sum, y / sum, 1.0};
}

// Profiles made from CIE-based dictionaries, per thread, by their numbers.
Profile CIEProfile(const ColorSpace& space, const std::string& family, const CIE& cie) {
  // Being per thread, the cache needs no lock. Range is left out of the key because it does not
  // shape the profile; it only bounds the values that CIESpace clips, so spaces differing in Range
  // alone share one profile.
  thread_local std::map<std::vector<double>, Profile> cache;
  // The leading number keeps the families apart, since their remaining numbers are simply laid end
  // to end.
  std::vector<double> key = {family == "CalGray" ? 1.0 : family == "CalRGB" ? 2.0 : 3.0};
  for (const auto* part : {&cie.white, &cie.gamma, &cie.matrix}) key.insert(key.end(), part->begin(), part->end());
  auto found = cache.find(key);
  // A key found here has passed the checks below before: a dictionary that fails them raises
  // before it is stored, and so is checked again at each use.
  if (found != cache.end()) return found->second;
  const cmsCIExyY white = XyYOf(cie.white[0], cie.white[1], cie.white[2], space);
  cmsHPROFILE handle = nullptr;
  if (family == "Lab") {
    handle = cmsCreateLab4ProfileTHR(nullptr, &white);
  } else {
    std::vector<cmsToneCurve*> curves;
    for (double gamma : cie.gamma) {
      if (!std::isfinite(gamma) || gamma <= 0) {
        // The curves are raw LittleCMS allocations that no destructor frees, so those built so far
        // must go before Bad throws.
        for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
        Bad(space);
      }
      curves.push_back(cmsBuildGamma(nullptr, gamma));
    }
    // A curve that could not be built leaves handle null. The failure is raised only after the
    // loop below has freed the others.
    const bool built = std::all_of(curves.begin(), curves.end(), [](cmsToneCurve* c) { return c != nullptr; });
    if (built && family == "CalGray") {
      handle = cmsCreateGrayProfileTHR(nullptr, &white, curves[0]);
    } else if (built) {
      const std::vector<double>& m = cie.matrix;
      bool valid = true;
      // Row i of the matrix holds the X, Y and Z of component i at full value. A row of 0.4, 0.2,
      // 0 sums to 0.6 and becomes x 0.667, y 0.333 with luminance 0.2. A bad row only clears
      // valid, because raising from here would leak the curves.
      auto primary = [&](int i) {
        const double sum = m[3 * i] + m[3 * i + 1] + m[3 * i + 2];
        if (!std::isfinite(sum) || sum <= 0) {
          valid = false;
          return cmsCIExyY{0, 0, 0};
        }
        return cmsCIExyY{m[3 * i] / sum, m[3 * i + 1] / sum, m[3 * i + 1]};
      };
      const cmsCIExyYTRIPLE primaries{primary(0), primary(1), primary(2)};
      if (valid) handle = cmsCreateRGBProfileTHR(nullptr, &white, &primaries, curves.data());
    }
    for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  }
  if (handle == nullptr) Bad(space);
  Profile profile = std::make_shared<const profiles::CmsProfile>(handle);
  // A full cache is emptied whole. Profiles still in use survive, since each Leaf shares ownership
  // of its own.
  if (cache.size() >= 32) cache.clear();
  cache.emplace(std::move(key), profile);
  return profile;
}

// Turns a null profile into an error, so that callers can use the result unchecked.
Profile DeviceProfile(ASUns32 code) {
  Profile profile = profiles::Device(code);
  if (profile == nullptr) Raise(kErrBadParameter);
  return profile;
}

float Clip(double value, double low, double high) {
  if (!(value >= low)) return static_cast<float>(low);  // NaN too
  return static_cast<float>(std::min(value, high));
}

// Colors in a space LittleCMS converts: its profile, its float format and
// the values in that format's ranges (CMYK 0 to 100, Lab as it is, the
// others 0 to 1).
struct Leaf {
  Profile profile;
  cmsUInt32Number format = 0;
  std::vector<float> values;
};

// Walks from a content space to one LittleCMS can convert. Device and CIE-based spaces end the
// walk, as does ICCBased with a usable profile; Indexed, Separation, DeviceN and an ICCBased
// space's Alternate rewrite the colors for the space inside and call Resolve one level deeper. An
// index into a table of Separation tints over DeviceCMYK becomes a tint, then four values from the
// tint function, then percentages, at depths 0, 1 and 2.
class Resolver {
 public:
  Resolver() = default;
  // Only the pointer is kept, so the defaults must outlive the resolver.
  explicit Resolver(const color::DeviceDefaults* defaults) : defaults_(defaults) {}
  // values holds count colors of the space's components.
  Leaf Resolve(PDEColorSpace handle, const std::vector<float>& values, std::size_t count, int depth,
               std::vector<ASUns8>* marks) {
    // Depths 0 to 8 pass and 9 raises. This also ends the walk for a space that leads back to
    // itself, which nothing else here detects.
    if (depth > kMaxDepth) Fail(kErrColorSpaceTooDeep);
    std::shared_ptr<ColorSpace> space = SpaceOf(handle);
    const std::string family = FamilyOf(*space);
    const std::size_t n = static_cast<std::size_t>(space->components);
    if (family == "DeviceGray") return Device(kProfileGray22, values, count, n, 1, 1.0);
    // The step between colors stays the space's own n, while three components are used, so
    // whatever follows the first three in a DeviceRGBA color is dropped.
    if (family == "DeviceRGB" || family == "DeviceRGBA") return Device(kProfileSRGB, values, count, n, 3, 1.0);
    if (family == "DeviceCMYK") return Device(kProfileCMYK, values, count, n, 4, 100.0);
    if (family == "CalGray" || family == "CalRGB" || family == "Lab") return CIESpace(*space, family, values);
    if (family == "ICCBased") return ICCBased(*space, values, count, depth, marks);
    if (family == "Indexed") return Indexed(*space, values, count, depth, marks);
    if (family == "Separation" || family == "DeviceN") return Tinted(*space, family, values, count, depth, marks);
    Bad(*space);  // Pattern: its colors are the pattern's
  }

 private:
  const color::DeviceDefaults* defaults_ = nullptr;

  // The caller's default for a device family, else the engine's own.
  Profile DeviceOf(ASUns32 code) const {
    // A default is taken only if its profile has as many components as the device family. An RGB
    // profile given for gray is passed over without an error, because one value per color would
    // not fill its format.
    if (defaults_ != nullptr) {
      const Profile& given = code == kProfileGray22 ? defaults_->gray : code == kProfileSRGB ? defaults_->rgb : defaults_->cmyk;
      if (given != nullptr && profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(given->handle))) ==
                                  (code == kProfileGray22 ? 1 : code == kProfileSRGB ? 3 : 4)) {
        return given;
      }
    }
    return DeviceProfile(code);
  }

  // n is the step between colors in values and used is how many components of each are kept. scale
  // brings 0 to 1 into the profile's float range: with 100 for CMYK, 0.25 becomes 25 and 1.3 is
  // clipped to 1, then becomes 100.
  Leaf Device(ASUns32 code, const std::vector<float>& values, std::size_t count, std::size_t n, std::size_t used,
              double scale) const {
    Leaf leaf;
    leaf.profile = DeviceOf(code);
    leaf.format = profiles::FormatFloat(leaf.profile);
    leaf.values.resize(count * used);
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t c = 0; c < used; ++c) leaf.values[i * used + c] = Clip(values[i * n + c], 0, 1) * scale;
    }
    return leaf;
  }

  static Leaf CIESpace(const ColorSpace& space, const std::string& family, const std::vector<float>& values) {
    const CIE cie = ReadCIE(space, family);
    Leaf leaf;
    leaf.profile = CIEProfile(space, family, cie);
    leaf.format = profiles::FormatFloat(leaf.profile);
    leaf.values = values;
    // Lab values keep their own units and are clipped to L 0 to 100 and the dictionary's a and b
    // ranges. The other two families are clipped to 0 to 1.
    if (family == "Lab") {
      for (std::size_t i = 0; i + 2 < leaf.values.size(); i += 3) {
        leaf.values[i] = Clip(values[i], 0, 100);
        leaf.values[i + 1] = Clip(values[i + 1], cie.range[0], cie.range[1]);
        leaf.values[i + 2] = Clip(values[i + 2], cie.range[2], cie.range[3]);
      }
    } else {
      for (float& value : leaf.values) value = Clip(value, 0, 1);
    }
    return leaf;
  }

  // Uses the embedded profile when it can be read, has a float format and fits the component
  // count. Otherwise the same values are resolved in the Alternate or a device space, so a damaged
  // profile need not make the color fail.
  Leaf ICCBased(const ColorSpace& space, const std::vector<float>& values, std::size_t count, int depth,
                std::vector<ASUns8>* marks) {
    const CosObj stream = slots::Cos::ArrayGet(space.object, 1);
    std::string data;
    const bool read = cos::Run([&] {
      cos::Resolved resolved = cos::Resolve(stream);
      return !resolved.IsNull() && resolved.entry->object.isStream() && cos::ReadDecoded(resolved.entry->object, data);
    });
    Profile profile = read ? profiles::TryFromData(data) : nullptr;
    const cmsUInt32Number format = profile != nullptr ? profiles::FormatFloat(profile) : 0;
    // The component count must agree with the space's, because values is laid out by the latter
    // and LittleCMS would step through it by the former.
    if (profile != nullptr && format != 0 &&
        profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(profile->handle))) == space.components) {
      Leaf leaf;
      leaf.profile = profile;
      leaf.format = format;
      leaf.values = values;
      const ASUns32 kind = profiles::KindOf(profile);
      if (kind == kColorKindLab) {
        // Here a and b are held to the fixed bounds -128 and 127, unlike a Lab space, whose
        // dictionary gives its own.
        for (std::size_t i = 0; i + 2 < leaf.values.size(); i += 3) {
          leaf.values[i] = Clip(values[i], 0, 100);
          leaf.values[i + 1] = Clip(values[i + 1], -128, 127);
          leaf.values[i + 2] = Clip(values[i + 2], -128, 127);
        }
      } else {
        const float scale = kind == kColorKindCMYK ? 100.0f : 1.0f;
        for (float& value : leaf.values) value = Clip(value, 0, 1) * scale;
      }
      return leaf;
    }
    // An unreadable profile: its Alternate, else the device space of /N.
    const CosObj alternate = slots::Cos::DictGetByText(stream, "Alternate");
    if (slots::Cos::ObjGetType(alternate) != kCosNull) {
      // held must live until the nested Resolve returns. The Leaf that comes back owns its profile
      // and values, so releasing the handle then does it no harm.
      const HeldSpace held(alternate);
      // The values go on to the Alternate unchanged, so both spaces must have the same number of
      // components.
      if (slots::PDFEditRead::ColorSpaceGetNumComps(held.Get()) != space.components) Bad(space);
      return Resolve(held.Get(), values, count, depth + 1, marks);
    }
    const std::size_t n = static_cast<std::size_t>(space.components);
    if (n == 1) return Device(kProfileGray22, values, count, n, 1, 1.0);
    if (n == 3) return Device(kProfileSRGB, values, count, n, 3, 1.0);
    return Device(kProfileCMYK, values, count, n, 4, 100.0);
  }

  // Each index becomes its table entry, decoded to the base's ranges.
  Leaf Indexed(const ColorSpace& space, const std::vector<float>& values, std::size_t count, int depth,
               std::vector<ASUns8>* marks) {
    const HeldSpace base(slots::Cos::ArrayGet(space.object, 1));
    const std::size_t m = static_cast<std::size_t>(slots::PDFEditRead::ColorSpaceGetNumComps(base.Get()));
    std::vector<double> low(m, 0.0), high(m, 1.0);
    const std::string baseFamily = slots::Core::AtomGetString(slots::PDFEditRead::ColorSpaceGetName(base.Get()));
    if (baseFamily == "Lab" && m == 3) {
      const CIE cie = ReadCIE(*SpaceOf(base.Get()), "Lab");
      // Table bytes spread over the base's range, which is 0 to 1 except for Lab. With an a range
      // of -100 to 100, byte 0 gives -100, byte 255 gives 100 and byte 128 gives about 0.39.
      low = {0, cie.range[0], cie.range[2]};
      high = {100, cie.range[1], cie.range[3]};
    }
    // Checked once here, so the lookups below need no test of their own: hival 255 over a base of
    // three components needs 768 bytes.
    if (space.lookup.size() < (static_cast<std::size_t>(space.hival) + 1) * m) Bad(space);
    std::vector<float> decoded(count * m);
    for (std::size_t i = 0; i < count; ++i) {
      const double v = values[i];
      // An index is clamped to the table and then rounded: with hival 3, 2.6 gives 3, 9 gives 3
      // and -1 gives 0. NaN and both infinities give entry 0, as lround has no defined answer for
      // them.
      const long index = std::isfinite(v) ? std::lround(std::clamp(v, 0.0, static_cast<double>(space.hival))) : 0;
      for (std::size_t c = 0; c < m; ++c) {
        // Through a signed char, bytes above 127 would come out negative.
        const auto byte = static_cast<unsigned char>(space.lookup[static_cast<std::size_t>(index) * m + c]);
        decoded[i * m + c] = static_cast<float>(low[c] + byte * (high[c] - low[c]) / 255.0);
      }
    }
    return Resolve(base.Get(), decoded, count, depth + 1, marks);
  }

  // Runs each color's tints through the tint function, the array's fourth entry, to get a color of
  // the alternate space, its third entry, and then resolves all of those together.
  Leaf Tinted(const ColorSpace& space, const std::string& family, const std::vector<float>& values,
              std::size_t count, int depth, std::vector<ASUns8>* marks) {
    const CosObj array = space.object;
    const HeldSpace alternate(slots::Cos::ArrayGet(array, 2));
    const CosObj tint = slots::Cos::ArrayGet(array, 3);
    const std::size_t n = static_cast<std::size_t>(space.components);
    const std::size_t m = static_cast<std::size_t>(slots::PDFEditRead::ColorSpaceGetNumComps(alternate.Get()));
    // A space of only the colorant None paints nothing.
    bool none = true;
    const CosObj names = slots::Cos::ArrayGet(array, 1);
    if (family == "Separation") {
      none = slots::Cos::ObjGetType(names) == kCosName &&
             std::string(slots::Core::AtomGetString(slots::Cos::NameAtom(names))) == "None";
    } else {
      // One colorant other than None is enough for the space to paint.
      for (ASInt32 i = 0; i < slots::Cos::ArrayLength(names); ++i) {
        const CosObj name = slots::Cos::ArrayGet(names, i);
        if (std::string(slots::Core::AtomGetString(slots::Cos::NameAtom(name))) != "None") none = false;
      }
    }
    // The marks depend on the space and not on the tint, so all are cleared at once. The colors
    // are still converted, and output is filled as for any other space.
    if (none && marks != nullptr) std::fill(marks->begin(), marks->end(), 0);
    std::vector<float> converted(count * m);
    // Room beyond m lets a function with too many outputs return its count and be refused as a bad
    // space below, instead of raising for lack of capacity.
    std::vector<float> outputs(std::max<std::size_t>(m, limits::kMaxFunctionValues));
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<float> inputs(values.begin() + static_cast<std::ptrdiff_t>(i * n),
                                values.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
      // Clipping also turns NaN into 0, so FunctionEvaluate, which refuses NaN, does not see one.
      for (float& input : inputs) input = Clip(input, 0, 1);
      const ASInt32 got = slots::PDModel::FunctionEvaluate(tint, inputs.data(), static_cast<ASInt32>(n), outputs.data(),
                                                           static_cast<ASInt32>(outputs.size()));
      if (static_cast<std::size_t>(got) != m) Bad(space);
      std::copy(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(m),
                converted.begin() + static_cast<std::ptrdiff_t>(i * m));
    }
    return Resolve(alternate.Get(), converted, count, depth + 1, marks);
  }
};

// The leaf's colors in the destination's float format.
std::vector<float> Transform(const Leaf& leaf, std::size_t count, const Profile& destination, cmsUInt32Number intent,
                             std::size_t k, cmsUInt32Number flags = 0) {
  const cmsUInt32Number out = profiles::FormatFloat(destination);
  // A zero format means the destination has no float layout to write, so it is refused before a
  // transform is made.
  if (out == 0) Raise(kErrBadParameter);
  std::shared_ptr<const profiles::CmsTransform> transform =
      profiles::Transform(leaf.profile, leaf.format, destination, out, intent, flags);
  if (transform == nullptr) Raise(kErrBadProfile, profiles::Reason());
  std::vector<float> result(count * k);
  // k must be the destination's component count, since LittleCMS writes that many floats per color
  // into result. With no colors the call is skipped and the result is empty.
  if (count > 0) cmsDoTransform(transform->handle, leaf.values.data(), result.data(), static_cast<cmsUInt32Number>(count));
  return result;
}

// Intents 0 to 3 pass through as LittleCMS numbers them. 4 takes the intent in the source
// profile's header, or perceptual when the header holds a number above 3.
cmsUInt32Number IntentOf(ASInt32 intent, const Profile& source) {
  if (intent < 0 || intent > 4) Raise(kErrBadParameter);
  if (intent < 4) return static_cast<cmsUInt32Number>(intent);
  const cmsUInt32Number header = cmsGetHeaderRenderingIntent(source->handle);
  return header > 3 ? INTENT_PERCEPTUAL : header;
}

// A float of the destination's format as its 8-bit byte.
ASUns8 ToByte(float value, ASUns32 kind, std::size_t component) {
  // Full scale differs by kind: CMYK 100 and L 100 both give 255, while a and b are shifted by
  // 128, so 0 gives 128 and -128 gives 0. NaN and negatives give 0, and the cap at 255 comes
  // before rounding so the cast cannot wrap.
  double v = value;
  if (kind == kColorKindCMYK) v = v / 100.0 * 255.0;
  else if (kind == kColorKindLab) v = component == 0 ? v * 255.0 / 100.0 : v + 128.0;
  else v *= 255.0;
  if (!(v >= 0)) return 0;
  return static_cast<ASUns8>(std::lround(std::min(v, 255.0)));
}

// Resolves with the engine's own device profiles and returns floats in the destination's ranges,
// not bytes. marks may be null when the caller has no use for them.
std::vector<float> ConvertToFloats(PDEColorSpace space, const float* values, std::size_t count, const Profile& destination,
                                   ASInt32 intent, std::vector<ASUns8>* marks) {
  const std::size_t n = static_cast<std::size_t>(slots::PDFEditRead::ColorSpaceGetNumComps(space));
  std::vector<float> input(values, values + count * n);
  const Leaf leaf = Resolver().Resolve(space, input, count, 0, marks);
  const std::size_t k = static_cast<std::size_t>(profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(destination->handle))));
  return Transform(leaf, count, destination, IntentOf(intent, leaf.profile), k);
}

}  // namespace

namespace color {

void ConvertToBytes(PDEColorSpace space, const float* values, std::size_t count, const Profile& destination,
                    ASInt32 intent, const DeviceDefaults& defaults, cmsUInt32Number flags, ASUns8* output,
                    ASUns8* marks) {
  const ASUns32 kind = profiles::KindOf(destination);
  if (kind == 0) Raise(kErrBadParameter);
  const std::size_t n = static_cast<std::size_t>(slots::PDFEditRead::ColorSpaceGetNumComps(space));
  std::vector<float> input(values, values + count * n);
  // Each color counts as marking until Resolve finds a space of None alone and clears them all.
  std::vector<ASUns8> marked(count, 1);
  const Leaf leaf = Resolver(&defaults).Resolve(space, input, count, 0, &marked);
  const std::size_t k =
      static_cast<std::size_t>(profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(destination->handle))));
  // The space is resolved first because intent 4 is read from the profile that the walk ended on.
  const std::vector<float> floats = Transform(leaf, count, destination, IntentOf(intent, leaf.profile), k, flags);
  for (std::size_t i = 0; i < floats.size(); ++i) output[i] = ToByte(floats[i], kind, k == 0 ? 0 : i % k);
  // Both output and marks are written only after the conversion has succeeded, so an error leaves
  // the caller's buffers as they were.
  if (marks != nullptr && count > 0) std::memcpy(marks, marked.data(), count);
}

}  // namespace color
}  // namespace kestrel::engine

namespace kestrel::engine::slots::PDFEditRead {

void ColorSpaceConvert(PDEColorSpace space, const float* values, ASInt32 count, ICCProfile destinationHandle,
                       ASInt32 intent, ASUns8* output, ASUns8* marks) {
  // Null buffers are accepted when count is 0.
  if (count < 0 || (count > 0 && (values == nullptr || output == nullptr))) Raise(kErrBadParameter);
  const Profile destination = profiles::OfHandle(destinationHandle);
  const ASUns32 kind = profiles::KindOf(destination);
  if (kind == 0) Raise(kErrBadParameter);
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<ASUns8> marked(n, 1);
  const std::vector<float> floats = ConvertToFloats(space, values, n, destination, intent, &marked);
  // The floats lie color by color, so i % k is the component within a color, which ToByte needs to
  // tell L from a and b. The zero cases keep both divisions from dividing by zero.
  const std::size_t k = n == 0 ? 0 : floats.size() / n;
  for (std::size_t i = 0; i < floats.size(); ++i) output[i] = ToByte(floats[i], kind, k == 0 ? 0 : i % k);
  if (marks != nullptr && n > 0) std::memcpy(marks, marked.data(), n);
}

// Returns how many inks there are, even when capacity is smaller, so a call with null and 0 tells
// the caller how many records to make room for. A space of another family has 0.
ASInt32 ColorSpaceGetInks(PDEColorSpace handle, InkRec* inks, ASInt32 capacity) {
  if (capacity < 0 || (inks == nullptr && capacity > 0)) Raise(kErrBadParameter);
  std::shared_ptr<ColorSpace> space = SpaceOf(handle);
  const std::string family = FamilyOf(*space);
  if (family != "Separation" && family != "DeviceN") return 0;
  const CosObj array = space->object;
  std::vector<std::string> names;
  // These four names count as process inks in either family. A DeviceN space can add more through
  // the Components of its Process dictionary.
  std::vector<std::string> process = {"Cyan", "Magenta", "Yellow", "Black"};
  auto text = [](CosObj name) { return std::string(Core::AtomGetString(Cos::NameAtom(name))); };
  const CosObj colorants = Cos::ArrayGet(array, 1);
  if (family == "Separation") {
    names.push_back(text(colorants));
  } else {
    for (ASInt32 i = 0; i < Cos::ArrayLength(colorants); ++i) names.push_back(text(Cos::ArrayGet(colorants, i)));
    if (Cos::ArrayLength(array) >= 5) {
      const CosObj processDict = Cos::DictGetByText(Cos::ArrayGet(array, 4), "Process");
      if (Cos::ObjGetType(processDict) == kCosDict) {
        const CosObj components = Cos::DictGetByText(processDict, "Components");
        if (Cos::ObjGetType(components) == kCosArray) {
          for (ASInt32 i = 0; i < Cos::ArrayLength(components); ++i) {
            const CosObj name = Cos::ArrayGet(components, i);
            if (Cos::ObjGetType(name) == kCosName) process.push_back(text(name));
          }
        }
      }
    }
  }
  std::vector<InkRec> result;
  std::unique_ptr<HeldSpace> alternate;
  Profile cmyk, rgb;
  const CosObj tint = Cos::ArrayGet(array, 3);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Skipped names still hold their place in the tint function's inputs, which is why the loop
    // runs on the index in names and not on the inks found.
    if (name == "All" || name == "None") continue;
    InkRec ink;
    ink.name = Core::AtomFromString(name.c_str());
    ink.isProcess = std::find(process.begin(), process.end(), name) != process.end() ? 1 : 0;
    if (ink.isProcess == 0) {
      // Made at the first ink that is not a process ink and kept for the rest, so a space of
      // process inks alone needs neither the alternate space nor the profiles.
      if (alternate == nullptr) {
        alternate = std::make_unique<HeldSpace>(Cos::ArrayGet(array, 2));
        cmyk = DeviceProfile(kProfileCMYK);
        rgb = DeviceProfile(kProfileSRGB);
      }
      // This colorant at full tint, the others at none.
      std::vector<float> inputs(names.size(), 0.0f);
      // With the names Cyan and Orange, Orange is evaluated at 0, 1.
      inputs[i] = 1.0f;
      const std::size_t m = static_cast<std::size_t>(ColorSpaceGetNumComps(alternate->Get()));
      std::vector<float> outputs(std::max<std::size_t>(m, limits::kMaxFunctionValues));
      const ASInt32 got = PDModel::FunctionEvaluate(tint, inputs.data(), static_cast<ASInt32>(inputs.size()),
                                                    outputs.data(), static_cast<ASInt32>(outputs.size()));
      if (static_cast<std::size_t>(got) != m) Bad(*space);
      const std::string altFamily = Core::AtomGetString(ColorSpaceGetName(alternate->Get()));
      std::vector<float> values;
      // A DeviceCMYK alternate already gives the ink's CMYK, so its outputs are only clipped.
      // Sending them through a profile could alter them. Other alternates are converted, and their
      // 0 to 100 is brought back to 0 to 1.
      if (altFamily == "DeviceCMYK") {
        for (std::size_t c = 0; c < 4; ++c) values.push_back(Clip(outputs[c], 0, 1));
      } else {
        values = ConvertToFloats(alternate->Get(), outputs.data(), 1, cmyk, INTENT_RELATIVE_COLORIMETRIC, nullptr);
        for (float& value : values) value = Clip(value / 100.0, 0, 1);
      }
      ink.cyan = values[0];
      ink.magenta = values[1];
      ink.yellow = values[2];
      ink.black = values[3];
      const std::vector<float> shown =
          ConvertToFloats(alternate->Get(), outputs.data(), 1, rgb, INTENT_RELATIVE_COLORIMETRIC, nullptr);
      ink.red = ToByte(shown[0], kColorKindRGB, 0);
      ink.green = ToByte(shown[1], kColorKindRGB, 1);
      ink.blue = ToByte(shown[2], kColorKindRGB, 2);
    }
    result.push_back(ink);
  }
  // Only the records that fit are copied; the count returned below is still the full one.
  const std::size_t written = std::min(result.size(), static_cast<std::size_t>(capacity));
  if (written > 0) std::memcpy(inks, result.data(), written * sizeof(InkRec));
  return static_cast<ASInt32>(result.size());
}

}  // namespace kestrel::engine::slots::PDFEditRead
