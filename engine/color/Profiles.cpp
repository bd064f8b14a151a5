// Color profiles (see catalogue/Color.h), over LittleCMS 2.
#include "engine/color/Profiles.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <lcms2.h>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "engine/Handles.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using profiles::CmsProfile;
using profiles::CmsTransform;
using profiles::Profile;

// Functions that raise and functions that return a status share this one table, so a handle from
// ProfileOpenMemory also works in ProfileGetHeader and in TransformCreate.
HandleRegistry<const CmsProfile, ICCProfile>& Registry() {
  return Lasting<HandleRegistry<const CmsProfile, ICCProfile>>();
}

// A transform handle keeps its profiles alive and knows its kinds.
struct TransformEntry {
  // Shared with the cache of the thread that made it, so clearing that cache does not end a
  // transform that still has a handle.
  std::shared_ptr<const CmsTransform> transform;
  Profile source, destination;
  // Kept at creation so that TransformApply can check its caller's kinds without asking LittleCMS
  // again.
  ASUns32 sourceKind = 0, destinationKind = 0;
};

HandleRegistry<const TransformEntry, ICCTransform>& Transforms() {
  return Lasting<HandleRegistry<const TransformEntry, ICCTransform>>();
}

// ICC data stores its numbers with the high byte first, so the bytes 00 00 02 0C give 524 on any
// host. The widening before each shift keeps a high first byte out of the sign bit of an int.
ASUns32 BigEndian32(const unsigned char* bytes) {
  return (ASUns32{bytes[0]} << 24) | (ASUns32{bytes[1]} << 16) | (ASUns32{bytes[2]} << 8) | ASUns32{bytes[3]};
}

// Packs a four-letter code with the first letter in the high byte: "GG18" becomes 0x47473138.
// Being constexpr, it can stand in a case label, and the array length of 5 rejects at compile time
// a literal that is not four characters and its terminator.
constexpr ASUns32 Code(const char (&text)[5]) {
  return (ASUns32(static_cast<unsigned char>(text[0])) << 24) | (ASUns32(static_cast<unsigned char>(text[1])) << 16) |
         (ASUns32(static_cast<unsigned char>(text[2])) << 8) | ASUns32(static_cast<unsigned char>(text[3]));
}

// LittleCMS's error messages, kept for the thread that caused them.
thread_local std::string tReason;

// LittleCMS calls this from its own C code, through which no exception may pass, so even a failed
// string allocation has to end here.
void KeepReason(cmsContext, cmsUInt32Number, const char* text) {
  try {
    tReason = text == nullptr ? std::string() : std::string(text);
  } catch (...) {
    // Out of memory while keeping a message: it is lost, the status stays.
  }
}

// The handler belongs to LittleCMS's default context, the one that the null context argument
// selects in the calls below. One installation serves all threads because the text itself goes
// into a thread_local.
void InstallReasonHandler() {
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(&KeepReason); });
}

// A profile LittleCMS loads from data, or null with the reason kept.
// LittleCMS skips tags that lie beyond the data, so a profile cut short is
// caught by the size its header gives.
cmsHPROFILE TryLoad(const void* data, std::size_t size) {
  InstallReasonHandler();
  constexpr std::size_t kHeaderBytes = 128;
  // This check must come before the size field is read, since that read needs at least four bytes.
  // The upper bound also keeps the later cast to cmsUInt32Number exact.
  if (data == nullptr || size < kHeaderBytes || size > 0x7fffffff) {
    profiles::SetReason("the data is shorter than a profile header");
    return nullptr;
  }
  // The first four bytes of an ICC profile give its whole size. With 3144 there, 3000 bytes are
  // refused, while 3200 pass: extra bytes at the end are allowed.
  if (BigEndian32(static_cast<const unsigned char*>(data)) > size) {
    profiles::SetReason("the profile is shorter than its header says");
    return nullptr;
  }
  // Cleared so that an empty reason after the call really means that LittleCMS said nothing; an
  // older message would otherwise suppress the general one below.
  tReason.clear();
  // LittleCMS copies a memory block opened for reading, so the profile may outlive the caller's
  // buffer.
  cmsHPROFILE handle = cmsOpenProfileFromMemTHR(nullptr, data, static_cast<cmsUInt32Number>(size));
  if (handle == nullptr && tReason.empty()) profiles::SetReason("LittleCMS cannot read the profile");
  return handle;
}

// The raising form of TryLoad: it never returns null, so callers can wrap the result without a
// check.
cmsHPROFILE Load(const void* data, std::size_t size) {
  cmsHPROFILE handle = TryLoad(data, size);
  if (handle == nullptr) Raise(kErrBadProfile);
  return handle;
}

// Signatures are passed on as LittleCMS gives them, as plain numbers, so the result does not
// depend on the handle staying open. ComponentsOf takes the dataSpace value in this same form.
ICCProfileHeader HeaderOf(cmsHPROFILE handle) {
  ICCProfileHeader header;
  header.dataSpace = static_cast<ASUns32>(cmsGetColorSpace(handle));
  header.profileClass = static_cast<ASUns32>(cmsGetDeviceClass(handle));
  header.pcs = static_cast<ASUns32>(cmsGetPCS(handle));
  header.version = static_cast<ASUns32>(cmsGetEncodedICCversion(handle));
  return header;
}

// Where the engine's own profiles are: Resources/Color/Profiles beside
// the engine's shared object.
std::string OwnProfileDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnProfileDir), &info) == 0 || info.dli_fname == nullptr) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / "Resources" / "Color" / "Profiles").string();
}

// The made CMYK output profile, from the first color-profile directory
// given at start-up that holds it, else from the engine's own; a missing
// one is an error naming the last place looked.
cmsHPROFILE OpenCMYK() {
  std::vector<std::string> dirs;
  for (const std::u16string& dir : ColorProfileDirs()) dirs.push_back(Utf16ToUtf8(dir));
  dirs.push_back(OwnProfileDir());
  std::string tried;
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    tried = (std::filesystem::path(dir) / kCMYKProfileFile).string();
    // With an error_code the test does not throw: a directory that cannot be read counts as one
    // without the file, and the search goes on.
    std::error_code error;
    if (!std::filesystem::is_regular_file(tried, error)) continue;
    cmsHPROFILE handle = cmsOpenProfileFromFileTHR(nullptr, tried.c_str(), "r");
    // A file that is there but cannot be read as a profile ends the search with an error naming
    // it; later directories are not tried in its place.
    if (handle == nullptr) Raise(kErrBadProfile, tried);
    return handle;
  }
  // With no usable directory at all, tried is still empty and the bare file name has to serve as
  // the detail.
  Raise(kErrProfileMissing, tried.empty() ? std::string(kCMYKProfileFile) : tried);
}

// Owns one LittleCMS curve for the time a profile is being built. A null curve raises in the
// constructor, so code holding a ToneCurve can use the pointer unchecked. Copying is deleted
// because two owners would free the same curve twice.
struct ToneCurve {
  explicit ToneCurve(cmsToneCurve* curve) : curve(curve) {
    if (curve == nullptr) Raise(kErrNoMemory);
  }
  ~ToneCurve() { cmsFreeToneCurve(curve); }
  ToneCurve(const ToneCurve&) = delete;
  ToneCurve& operator=(const ToneCurve&) = delete;
  cmsToneCurve* const curve;
};

cmsHPROFILE Gray(const ToneCurve& curve) { return cmsCreateGrayProfileTHR(nullptr, cmsD50_xyY(), curve.curve); }

// The temporary ToneCurve lives until Gray has returned. Freeing it then is fine, as LittleCMS
// stores its own duplicate of the curve in the profile.
cmsHPROFILE GrayGamma(double gamma) { return Gray(ToneCurve(cmsBuildGamma(nullptr, gamma))); }

// Gray whose ink spreads: a coverage of 50% prints as 50% plus the gain,
// along a power curve through black and paper white.
cmsHPROFILE GrayDotGain(double gain) {
  constexpr int kPoints = 1024;
  // Chosen so that 0.5 raised to it gives 0.5 + gain. For a gain of 0.20 it is ln 0.7 / ln 0.5,
  // about 0.515, and a coverage of 0.5 prints as 0.7. The ends 0 and 1 stay put under any positive
  // exponent.
  const double exponent = std::log(0.5 + gain) / std::log(0.5);
  std::vector<cmsFloat32Number> table(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    // The table runs over gray values, where 0 is black, while the gain is defined on ink, so the
    // value is turned into coverage and back. Entry 0 has coverage 1 and yields 0; entry 1023 has
    // coverage 0 and yields 1. Near the middle, a 20% gain yields about 0.3.
    const double coverage = 1.0 - static_cast<double>(i) / (kPoints - 1);
    table[static_cast<std::size_t>(i)] = static_cast<cmsFloat32Number>(1.0 - std::pow(coverage, exponent));
  }
  return Gray(ToneCurve(cmsBuildTabulatedToneCurveFloat(nullptr, kPoints, table.data())));
}

// RGB from published chromaticities of its primaries and white point and
// one gamma for the three channels.
cmsHPROFILE RGB(const double (&xy)[6], double whiteX, double whiteY, double gamma) {
  const cmsCIExyY white{whiteX, whiteY, 1.0};
  const cmsCIExyYTRIPLE primaries{{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
  const ToneCurve curve(cmsBuildGamma(nullptr, gamma));
  // All three channels point at one curve, which has a single owner and is freed once, when curve
  // goes out of scope.
  cmsToneCurve* curves[3] = {curve.curve, curve.curve, curve.curve};
  return cmsCreateRGBProfileTHR(nullptr, &white, &primaries, curves);
}

constexpr double kD65x = 0.3127, kD65y = 0.3290;

// The engine's device profiles by code; null for a code it has none for.
cmsHPROFILE MakeDevice(ASUns32 code) {
  InstallReasonHandler();
  switch (code) {
    case kProfileLabD50: return cmsCreateLab4ProfileTHR(nullptr, cmsD50_xyY());
    case Code("pXYZ"):
    case Code("fXYZ"): return cmsCreateXYZProfileTHR(nullptr);
    case kProfileSRGB:
    case Code("mRGB"):
    case Code("sysR"):
    case Code("wRGB"): return cmsCreate_sRGBProfileTHR(nullptr);
    case Code("aRGB"): {
      constexpr double kPrimaries[6] = {0.625, 0.340, 0.280, 0.595, 0.155, 0.070};
      return RGB(kPrimaries, kD65x, kD65y, 1.8);
    }
    case Code("AS98"): {
      constexpr double kPrimaries[6] = {0.640, 0.330, 0.210, 0.710, 0.150, 0.060};
      // 563 / 256 is 2.19921875, a gamma that a fixed-point number with eight fraction bits holds
      // exactly.
      return RGB(kPrimaries, kD65x, kD65y, 563.0 / 256.0);
    }
    case Code("cmat"): {
      constexpr double kPrimaries[6] = {0.630, 0.340, 0.295, 0.605, 0.150, 0.075};
      return RGB(kPrimaries, 0.3457, 0.3585, 1.8);
    }
    case Code("GG18"): return GrayGamma(1.8);
    case kProfileGray22:
    case Code("GG22"):
    case Code("sysG"):
    case Code("wGry"): return GrayGamma(2.2);
    case Code("DG10"): return GrayDotGain(0.10);
    case Code("DG15"): return GrayDotGain(0.15);
    case Code("DG20"): return GrayDotGain(0.20);
    case Code("DG25"): return GrayDotGain(0.25);
    case Code("DG30"): return GrayDotGain(0.30);
    case kProfileCMYK:
    case Code("sysC"):
    case Code("wCMY"):
    case Code("orb5"):
    case Code("orb9"): return OpenCMYK();
    default: return nullptr;
  }
}

// Profiles and transforms each thread made, so repeated conversions make
// nothing anew. Bounded: when full, a cache starts again.
struct Caches {
  // Has no size limit of its own: only codes that MakeDevice knows get in, since null results are
  // not stored.
  std::map<ASUns32, Profile> device;
  // Keyed by the complete profile bytes and searched from front to back, which the small limit
  // keeps short.
  std::vector<std::pair<std::string, Profile>> data;
  std::map<std::tuple<const void*, const void*, cmsUInt32Number, cmsUInt32Number, cmsUInt32Number, cmsUInt32Number>,
           std::shared_ptr<const CmsTransform>>
      transforms;
  // What the keys point at stays alive while the entry is kept.
  std::vector<Profile> held;
};
constexpr std::size_t kCachedDataProfiles = 16;
constexpr std::size_t kCachedTransforms = 64;

// One set for each thread, so the lookups and insertions need no lock. Profiles and transforms
// handed out are shared pointers and survive the end of the thread.
Caches& ThreadCaches() {
  thread_local Caches caches;
  return caches;
}

// 0 means that the engine does not convert this space; Format8 and FormatFloat turn it into a
// format of 0.
ASUns32 KindOfSpace(cmsColorSpaceSignature space) {
  switch (space) {
    case cmsSigRgbData: return kColorKindRGB;
    case cmsSigLabData: return kColorKindLab;
    case cmsSigGrayData: return kColorKindGray;
    case cmsSigCmykData: return kColorKindCMYK;
    default: return 0;
  }
}

// Sets the words and hands back the status, so that a caller can do both in one return statement.
ASInt32 Status(ASInt32 status, const char* text) {
  profiles::SetReason(text);
  return status;
}

// The status of an engine error raised by fn, kept with its words.
template <class F>
ASInt32 Guarded(ASInt32 failure, F&& fn) {
  try {
    fn();
    return kColorOK;
  } catch (const std::bad_alloc&) {
    return Status(kColorBadParameter, "out of memory");
  } catch (...) {
    // The engine's error, with what it was about (the missing file).
    std::string text = slots::Core::GetErrorDetail();
    profiles::SetReason(text.empty() ? "the engine could not make the profile" : text);
    return failure;
  }
}

}  // namespace

namespace profiles {

// Raises if the data is no profile. It goes through Load rather than FromData, so looking at a
// header does not fill the thread's data cache.
ICCProfileHeader ReadHeader(const std::string& data) {
  const CmsProfile profile(Load(data.data(), data.size()));
  return HeaderOf(profile.handle);
}

// Knows more spaces than Format8 does: a result above 0 does not mean that a transform can be
// made. 0 stands for a space not listed here.
int ComponentsOf(ASUns32 dataSpace) {
  switch (dataSpace) {
    case cmsSigGrayData: return 1;
    case cmsSigRgbData:
    case cmsSigLabData:
    case cmsSigXYZData:
    case cmsSigLuvData:
    case cmsSigYCbCrData:
    case cmsSigHsvData:
    case cmsSigHlsData:
    case cmsSigCmyData:
    case cmsSig3colorData: return 3;
    case cmsSigCmykData:
    case cmsSig4colorData: return 4;
    default: return 0;
  }
}

// Bypasses the thread's cache: each call gives a new bare handle, which nothing here closes, so it
// is the caller's to close.
void* OpenDefault(ASUns32 code) {
  cmsHPROFILE handle = MakeDevice(code);
  if (handle == nullptr) Raise(kErrNoMemory);
  return handle;
}

Profile Device(ASUns32 code) {
  Caches& caches = ThreadCaches();
  auto found = caches.device.find(code);
  if (found != caches.device.end()) return found->second;
  cmsHPROFILE handle = MakeDevice(code);
  // Neither a null nor an error raised by MakeDevice leaves an entry behind. A CMYK profile file
  // put in place after a failure is therefore found by the next call.
  if (handle == nullptr) return nullptr;
  Profile profile = std::make_shared<const CmsProfile>(handle);
  caches.device.emplace(code, profile);
  return profile;
}

// Same lookup and cache as TryFromData, for callers that want an error raised instead of a null.
Profile FromData(const std::string& data) {
  Profile profile = TryFromData(data);
  if (profile == nullptr) Raise(kErrBadProfile);
  return profile;
}

Profile TryFromData(const std::string& data) {
  Caches& caches = ThreadCaches();
  for (const auto& entry : caches.data) {
    // A hit needs every byte to be equal and leaves the kept reason untouched.
    if (entry.first == data) return entry.second;
  }
  cmsHPROFILE handle = TryLoad(data.data(), data.size());
  if (handle == nullptr) return nullptr;
  Profile profile = std::make_shared<const CmsProfile>(handle);
  // The 17th different profile empties the list and becomes its only entry. Profiles still in use
  // elsewhere are held by their own shared pointers.
  if (caches.data.size() >= kCachedDataProfiles) caches.data.clear();
  caches.data.emplace_back(data, profile);
  return profile;
}

Profile OfHandle(ICCProfile handle) {
  Profile profile = Registry().Find(handle);
  if (profile == nullptr) Raise(kErrBadParameter);
  return profile;
}

// Finds or makes the transform for this exact pair of profile objects, formats, intent and flags.
// Two profiles loaded apart from equal data count as different. Both profiles must be non-null. A
// null result means LittleCMS refused; it is not cached, so the next call tries again.
std::shared_ptr<const CmsTransform> Transform(const Profile& source, cmsUInt32Number inFormat, const Profile& destination,
                                              cmsUInt32Number outFormat, cmsUInt32Number intent,
                                              cmsUInt32Number flags) {
  Caches& caches = ThreadCaches();
  const auto key = std::make_tuple(static_cast<const void*>(source.get()), static_cast<const void*>(destination.get()),
                                   inFormat, outFormat, intent, flags);
  auto found = caches.transforms.find(key);
  if (found != caches.transforms.end()) return found->second;
  InstallReasonHandler();
  // NOCACHE turns off LittleCMS's memory of the last pixel, which would otherwise be part of an
  // object shared by this cache and by any number of handles. It is added to every transform, so
  // the key can do without it.
  cmsHTRANSFORM handle = cmsCreateTransformTHR(nullptr, source->handle, inFormat, destination->handle, outFormat,
                                               intent, cmsFLAGS_NOCACHE | flags);
  if (handle == nullptr) return nullptr;
  auto transform = std::make_shared<const CmsTransform>(handle);
  // Full at 64 transforms, with two held profiles for each. The check comes before the insertion,
  // so the new entry and its profiles survive the clearing.
  if (caches.transforms.size() >= kCachedTransforms) {
    caches.transforms.clear();
    caches.held.clear();
  }
  caches.transforms.emplace(key, transform);
  caches.held.push_back(source);
  caches.held.push_back(destination);
  return transform;
}

// Packed 8-bit samples without padding: 3 bytes a pixel for RGB and Lab, 1 for gray, 4 for CMYK. 0
// means no format, and callers must test for it before they ask for a transform.
cmsUInt32Number Format8(const Profile& profile) {
  switch (KindOf(profile)) {
    case kColorKindRGB: return TYPE_RGB_8;
    case kColorKindLab: return TYPE_Lab_8;
    case kColorKindGray: return TYPE_GRAY_8;
    case kColorKindCMYK: return TYPE_CMYK_8;
    default: return 0;
  }
}

// LittleCMS's float ranges differ by space: RGB and gray run from 0 to 1, CMYK from 0 to 100, and
// L of Lab from 0 to 100.
cmsUInt32Number FormatFloat(const Profile& profile) {
  switch (KindOf(profile)) {
    case kColorKindRGB: return TYPE_RGB_FLT;
    case kColorKindLab: return TYPE_Lab_FLT;
    case kColorKindGray: return TYPE_GRAY_FLT;
    case kColorKindCMYK: return TYPE_CMYK_FLT;
    default: return 0;
  }
}

ASUns32 KindOf(const Profile& profile) { return KindOfSpace(cmsGetColorSpace(profile->handle)); }

void ClearReason() { tReason.clear(); }
const std::string& Reason() { return tReason; }
void SetReason(std::string text) { tReason = std::move(text); }

}  // namespace profiles

namespace slots::OrbiColorHFT {

ICCProfile ProfileFromMemory(const void* data, ASInt32 size) {
  // Must come before the cast below, which would turn a negative size into a huge one. A size of 0
  // goes on and fails in Load as a bad profile.
  if (size < 0) Raise(kErrBadParameter);
  // Loads anew on each call, without the thread's data cache that ProfileOpenMemory uses.
  Profile profile = std::make_shared<const CmsProfile>(Load(data, static_cast<std::size_t>(size)));
  return Registry().Add(std::move(profile));
}

// The raising counterpart of ProfileOpenDevice. The handle refers to the profile in the thread's
// cache, so repeated calls do not build it again.
ICCProfile ProfileDefault(ASUns32 code) {
  Profile profile = profiles::Device(code);
  if (profile == nullptr) Raise(kErrBadParameter);
  return Registry().Add(std::move(profile));
}

void ProfileGetHeader(ICCProfile profile, ICCProfileHeader* header) {
  if (header == nullptr) Raise(kErrBadParameter);
  *header = HeaderOf(profiles::OfHandle(profile)->handle);
}

// Returns the length of the whole description without its terminator, even when less fits. For
// "Gray" and a size of 3, the buffer gets "Gr" and a terminator, and the result is 4. A null
// buffer with size 0 only measures.
ASInt32 ProfileGetDescription(ICCProfile handle, char* buffer, ASInt32 size) {
  Profile profile = profiles::OfHandle(handle);
  if (size < 0 || (buffer == nullptr && size > 0)) Raise(kErrBadParameter);
  const cmsUInt32Number needed = cmsGetProfileInfoASCII(profile->handle, cmsInfoDescription, "en", "US", nullptr, 0);
  if (needed == 0) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  std::string text(needed, '\0');
  cmsGetProfileInfoASCII(profile->handle, cmsInfoDescription, "en", "US", text.data(), needed);
  // needed counts the terminator; cutting at the first zero byte leaves just the characters.
  text.resize(std::strlen(text.c_str()));
  if (size > 0) {
    // size is at least 1 here, so the subtraction cannot wrap, and one byte is left for the
    // terminator.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<ASInt32>(text.size());
}

// Null is ignored, but a handle that is not live, such as one already released, raises. The
// profile itself lives on while a cache or a transform entry still holds it.
void ProfileRelease(ICCProfile profile) {
  if (profile == nullptr) return;
  if (Registry().Remove(profile) == nullptr) Raise(kErrBadParameter);
}

ASInt32 ProfileOpenDevice(ICCProfile* result, ASUns32 code) {
  profiles::ClearReason();
  if (result == nullptr) return Status(kColorBadParameter, "no place for the profile");
  *result = nullptr;
  Profile profile;
  // Only a missing or unreadable CMYK file, or a failure while building, ends up here as an error;
  // an unknown code comes back as null and gets its own status below.
  const ASInt32 status = Guarded(kColorBadProfile, [&] { profile = profiles::Device(code); });
  if (status != kColorOK) return status;
  if (profile == nullptr) return Status(kColorNoSuchProfile, "the engine has no device profile of this code");
  *result = Registry().Add(std::move(profile));
  return kColorOK;
}

ASInt32 ProfileOpenMemory(ICCProfile* result, const void* data, ASInt32 size) {
  profiles::ClearReason();
  if (result == nullptr || size < 0 || (data == nullptr && size > 0)) {
    return Status(kColorBadParameter, "no data or no place for the profile");
  }
  *result = nullptr;
  // The copy of the bytes serves as the key of the data cache. Null data with size 0 gets this far
  // and fails as shorter than a header.
  Profile profile = profiles::TryFromData(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
  // TryLoad has already kept a reason, either LittleCMS's or its own, so none is set here.
  if (profile == nullptr) return kColorBadProfile;
  *result = Registry().Add(std::move(profile));
  return kColorOK;
}

ASInt32 ProfileGetColorSpace(ICCProfile handle, ASUns32* signature) {
  profiles::ClearReason();
  Profile profile = Registry().Find(handle);
  if (profile == nullptr || signature == nullptr) return Status(kColorBadParameter, "not a live profile");
  *signature = static_cast<ASUns32>(cmsGetColorSpace(profile->handle));
  return kColorOK;
}

ASInt32 TransformCreate(ICCTransform* result, ICCProfile sourceHandle, ICCProfile destinationHandle, ASInt32 intent) {
  profiles::ClearReason();
  if (result == nullptr) return Status(kColorBadParameter, "no place for the transform");
  *result = nullptr;
  Profile source = Registry().Find(sourceHandle);
  Profile destination = Registry().Find(destinationHandle);
  if (source == nullptr || destination == nullptr) return Status(kColorBadParameter, "not a live profile");
  if (intent < 0 || intent > 4) return Status(kColorBadIntent, "the rendering intent is not 0 to 4");
  // 4: the intent the source profile's header asks for.
  cmsUInt32Number lcmsIntent = static_cast<cmsUInt32Number>(intent);
  if (intent == 4) {
    // The header field can hold any number; values above 3 are not ICC intents and fall back to
    // perceptual.
    lcmsIntent = cmsGetHeaderRenderingIntent(source->handle);
    if (lcmsIntent > 3) lcmsIntent = INTENT_PERCEPTUAL;
  }
  const cmsUInt32Number in = profiles::Format8(source);
  const cmsUInt32Number out = profiles::Format8(destination);
  if (in == 0 || out == 0) return Status(kColorBadKind, "a profile's data space is not RGB, Lab, gray or CMYK");
  std::shared_ptr<const CmsTransform> transform = profiles::Transform(source, in, destination, out, lcmsIntent);
  if (transform == nullptr) {
    // The reason was cleared on entry, so any text here is LittleCMS's message about this attempt,
    // and it is more exact than the general one.
    if (profiles::Reason().empty()) profiles::SetReason("LittleCMS made no transform between the profiles");
    return kColorNoTransform;
  }
  auto entry = std::make_shared<TransformEntry>();
  entry->transform = std::move(transform);
  // The kinds have to be read before source and destination are moved into the entry, which leaves
  // both null.
  entry->sourceKind = profiles::KindOf(source);
  entry->destinationKind = profiles::KindOf(destination);
  entry->source = std::move(source);
  entry->destination = std::move(destination);
  *result = Transforms().Add(std::move(entry));
  return kColorOK;
}

// count is in pixels, not bytes: 10 pixels from CMYK to RGB read 40 bytes and write 30. With a
// count of 0, null buffers are accepted and nothing is converted.
ASInt32 TransformApply(ICCTransform handle, const void* input, void* output, ASInt32 count, ASUns32 sourceKind,
                       ASUns32 destinationKind) {
  profiles::ClearReason();
  std::shared_ptr<const TransformEntry> entry = Transforms().Find(handle);
  if (entry == nullptr || count < 0 || (count > 0 && (input == nullptr || output == nullptr))) {
    return Status(kColorBadParameter, "not a live transform, or no buffers");
  }
  // The buffers carry no layout of their own. Were an RGB buffer run through a CMYK transform,
  // four bytes would be read for each three supplied, past its end.
  if (sourceKind != entry->sourceKind || destinationKind != entry->destinationKind) {
    return Status(kColorBadKind, "the kinds are not those of the transform's profiles");
  }
  if (count > 0) cmsDoTransform(entry->transform->handle, input, output, static_cast<cmsUInt32Number>(count));
  return kColorOK;
}

// Follows ProfileRelease: null is ignored and a handle that is not live raises. The entry's hold
// on its two profiles ends with the entry.
void TransformRelease(ICCTransform transform) {
  if (transform == nullptr) return;
  if (Transforms().Remove(transform) == nullptr) Raise(kErrBadParameter);
}

// Points into this thread's own string, so it holds only until the next call on the thread that
// clears or sets the reason. A caller who needs the text longer must copy it.
const char* GetStatusReason() { return tReason.c_str(); }

}  // namespace slots::OrbiColorHFT

}  // namespace kestrel::engine

namespace kestrel::test {

// Counts handles not yet released; profiles held only by a thread's cache are not in the registry
// and do not show up.
long LiveColorProfiles() { return engine::Registry().LiveCount(); }
long LiveColorTransforms() { return engine::Transforms().LiveCount(); }

}  // namespace kestrel::test
