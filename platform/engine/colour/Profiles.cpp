// Colour profiles (see catalogue/Colour.h), over LittleCMS 2.
#include "colour/Profiles.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <lcms2.h>
#include <memory>

#include "Handles.h"
#include "text/TextCodec.h"

namespace kestrel::engine {
namespace {

// Opens colour profiles with LittleCMS and gives clients registry handles for them. Bytes from a
// client pass through Load and the built-in defaults through MakeDefault; either way the LittleCMS
// handle ends up in a Profile, which closes it when the last shared pointer goes. The slots that
// read a profile look it up with Find and hold that pointer for the whole call, so a release
// meanwhile cannot close it under them. OpenDefault stays outside the registry: it returns the
// bare LittleCMS handle, and the caller has to close it.
class Profile {
 public:
  explicit Profile(cmsHPROFILE handle) : handle(handle) {}
  ~Profile() { cmsCloseProfile(handle); }
  // A copy would close the same LittleCMS handle a second time.
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  const cmsHPROFILE handle;
};

HandleRegistry<Profile, ICCProfile>& Registry() { return Lasting<HandleRegistry<Profile, ICCProfile>>(); }

std::shared_ptr<Profile> Find(ICCProfile handle) {
  std::shared_ptr<Profile> profile = Registry().Find(handle);
  if (profile == nullptr) Raise(kErrBadParameter);
  return profile;
}

ASUns32 BigEndian32(const unsigned char* bytes) {
  // Each byte is widened before its shift, since a first byte of 0x80 or more shifted as an int
  // would reach the sign bit. Bytes 00 00 02 0C give 524.
  return (ASUns32{bytes[0]} << 24) | (ASUns32{bytes[1]} << 16) | (ASUns32{bytes[2]} << 8) | ASUns32{bytes[3]};
}

// A profile LittleCMS loads from data. LittleCMS skips tags that lie beyond
// the data, so a profile cut short is caught by the size its header gives.
std::unique_ptr<Profile> Load(const void* data, std::size_t size) {
  constexpr std::size_t kHeaderBytes = 128;
  // The lower bound has to come first, because the next check reads the header's first four bytes.
  // The upper bound keeps the later cast to 32 bits exact.
  if (data == nullptr || size < kHeaderBytes || size > 0x7fffffff) Raise(kErrBadProfile);
  // Only a shortfall is refused: a header that says 3000 fails with 2900 bytes given, while 3100
  // bytes pass.
  if (BigEndian32(static_cast<const unsigned char*>(data)) > size) Raise(kErrBadProfile);
  cmsHPROFILE handle = cmsOpenProfileFromMemTHR(nullptr, data, static_cast<cmsUInt32Number>(size));
  if (handle == nullptr) Raise(kErrBadProfile);
  return std::make_unique<Profile>(handle);
}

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
  // The address of this very function leads dladdr to the shared object that contains it. An empty
  // result is skipped by OpenCMYK.
  if (dladdr(reinterpret_cast<const void*>(&OwnProfileDir), &info) == 0 || info.dli_fname == nullptr) return {};
  return (std::filesystem::path(info.dli_fname).parent_path() / "Resources" / "Color" / "Profiles").string();
}

// The made CMYK output profile, from the first colour-profile directory
// given at start-up that holds it, else from the engine's own; a missing
// one is an error naming the last place looked.
cmsHPROFILE OpenCMYK() {
  std::vector<std::string> dirs;
  for (const std::u16string& dir : ColorProfileDirs()) dirs.push_back(Utf16ToUtf8(dir));
  dirs.push_back(OwnProfileDir());
  std::string tried;
  for (const std::string& dir : dirs) {
    // An empty directory would leave the bare file name, which would be looked up in the working
    // directory.
    if (dir.empty()) continue;
    tried = (std::filesystem::path(dir) / kCMYKProfileFile).string();
    // With an error code given, a directory that cannot be read counts as not holding the file
    // instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(tried, error)) continue;
    cmsHPROFILE handle = cmsOpenProfileFromFileTHR(nullptr, tried.c_str(), "r");
    // A file that is there but does not load ends the search; later directories are not tried in
    // its place.
    if (handle == nullptr) Raise(kErrBadProfile, tried);
    return handle;
  }
  Raise(kErrProfileMissing, tried.empty() ? std::string(kCMYKProfileFile) : tried);
}

// A null result means LittleCMS could not make the profile, and both callers turn it into
// kErrNoMemory. An unknown code raises here.
cmsHPROFILE MakeDefault(ASUns32 code) {
  switch (code) {
    case kProfileSRGB: return cmsCreate_sRGBProfileTHR(nullptr);
    case kProfileGray22: {
      cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
      if (gamma == nullptr) Raise(kErrNoMemory);
      cmsHPROFILE handle = cmsCreateGrayProfileTHR(nullptr, cmsD50_xyY(), gamma);
      // The profile keeps its own copy of the curve, so this one is freed whether or not the
      // profile was made.
      cmsFreeToneCurve(gamma);
      return handle;
    }
    case kProfileLabD50: return cmsCreateLab4ProfileTHR(nullptr, cmsD50_xyY());
    case kProfileCMYK: return OpenCMYK();
    default: Raise(kErrBadParameter);
  }
}

}  // namespace

namespace profiles {

// The loaded profile is a temporary that lasts to the end of the statement, so it is still open
// while HeaderOf reads it and closed right after.
ICCProfileHeader ReadHeader(const std::string& data) { return HeaderOf(Load(data.data(), data.size())->handle); }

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

void* OpenDefault(ASUns32 code) {
  cmsHPROFILE handle = MakeDefault(code);
  if (handle == nullptr) Raise(kErrNoMemory);
  return handle;
}

}  // namespace profiles

namespace slots::OrbiColorHFT {

ICCProfile ProfileFromMemory(const void* data, ASInt32 size) {
  // Checked before the cast, which would turn -1 into a huge size and have Load report a bad
  // profile rather than a bad parameter.
  if (size < 0) Raise(kErrBadParameter);
  std::shared_ptr<Profile> profile = Load(data, static_cast<std::size_t>(size));
  return Registry().Add(std::move(profile));
}

ICCProfile ProfileDefault(ASUns32 code) {
  cmsHPROFILE handle = MakeDefault(code);
  if (handle == nullptr) Raise(kErrNoMemory);
  return Registry().Add(std::make_shared<Profile>(handle));
}

void ProfileGetHeader(ICCProfile profile, ICCProfileHeader* header) {
  if (header == nullptr) Raise(kErrBadParameter);
  *header = HeaderOf(Find(profile)->handle);
}

// Returns the full length of the description without its NUL, however little fits. For a text of
// 13 characters and a size of 5, the buffer gets 4 characters and a NUL and the result is 13, so a
// result of size or more means the text was cut. A size of 0 just asks for the length.
ASInt32 ProfileGetDescription(ICCProfile handle, char* buffer, ASInt32 size) {
  std::shared_ptr<Profile> profile = Find(handle);
  if (size < 0 || (buffer == nullptr && size > 0)) Raise(kErrBadParameter);
  const cmsUInt32Number needed = cmsGetProfileInfoASCII(profile->handle, cmsInfoDescription, "en", "US", nullptr, 0);
  if (needed == 0) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  std::string text(needed, '\0');
  cmsGetProfileInfoASCII(profile->handle, cmsInfoDescription, "en", "US", text.data(), needed);
  // The length LittleCMS asked for includes the terminator, which must not count in the result.
  text.resize(std::strlen(text.c_str()));
  if (size > 0) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<ASInt32>(text.size());
}

void ProfileRelease(ICCProfile profile) {
  if (profile == nullptr) return;
  // A handle the registry does not hold is an error, while null is let through above.
  if (Registry().Remove(profile) == nullptr) Raise(kErrBadParameter);
}

}  // namespace slots::OrbiColorHFT


}  // namespace kestrel::engine
