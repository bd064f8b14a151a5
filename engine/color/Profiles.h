// Color profiles and transforms through LittleCMS: loaded from memory or
// one of the engine's device profiles, what their headers say, and the
// per-thread caches that conversions share.
#pragma once

#include <lcms2.h>
#include <memory>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/include/KestrelColorTypes.h"

namespace kestrel::engine::profiles {

// The header of a profile held in data; raises kErrBadProfile when
// LittleCMS cannot load it or it is shorter than its header says.
ICCProfileHeader ReadHeader(const std::string& data);

// The components of a profile's data space ('GRAY' 1; 'RGB ', 'Lab ' and
// the other three-component spaces 3; 'CMYK', '4CLR' 4); 0 for any other.
int ComponentsOf(ASUns32 dataSpace);

// A LittleCMS profile (cmsHPROFILE) of one of the defaults by code, which
// the caller closes; raises as ProfileDefault does.
void* OpenDefault(ASUns32 code);

// One LittleCMS profile, shared by handles and caches; closed with the last.
class CmsProfile {
 public:
  explicit CmsProfile(cmsHPROFILE handle) : handle(handle) {}
  ~CmsProfile() { cmsCloseProfile(handle); }
  CmsProfile(const CmsProfile&) = delete;
  CmsProfile& operator=(const CmsProfile&) = delete;
  const cmsHPROFILE handle;
};

class CmsTransform {
 public:
  explicit CmsTransform(cmsHTRANSFORM handle) : handle(handle) {}
  ~CmsTransform() { cmsDeleteTransform(handle); }
  CmsTransform(const CmsTransform&) = delete;
  CmsTransform& operator=(const CmsTransform&) = delete;
  const cmsHTRANSFORM handle;
};

using Profile = std::shared_ptr<const CmsProfile>;

// A device profile by its four-character code, from the calling thread's
// cache; null for a code the engine has none for. A missing CMYK file
// raises kErrProfileMissing.
Profile Device(ASUns32 code);
// A profile read from data, from the calling thread's cache; raises
// kErrBadProfile when LittleCMS cannot read it.
Profile FromData(const std::string& data);
// The same, null (with the reason kept) when LittleCMS cannot read it.
Profile TryFromData(const std::string& data);
// The profile of a live handle; raises kErrBadParameter for any other.
Profile OfHandle(ICCProfile handle);

// A transform from the calling thread's cache (made on first use, without
// LittleCMS's pixel cache, so sharing it is safe); null when LittleCMS
// makes none. intent is LittleCMS's (0 to 3).
// flags are LittleCMS's (cmsFLAGS_BLACKPOINTCOMPENSATION), beside its own.
std::shared_ptr<const CmsTransform> Transform(const Profile& source, cmsUInt32Number inFormat, const Profile& destination,
                                              cmsUInt32Number outFormat, cmsUInt32Number intent,
                                              cmsUInt32Number flags = 0);

// The 8-bit and float formats of a profile's data space, 0 for a space the
// conversions do not take.
cmsUInt32Number Format8(const Profile& profile);
cmsUInt32Number FormatFloat(const Profile& profile);
// The kind of 8-bit buffer of a profile's data space (kColorKindRGB ...), 0 for none.
ASUns32 KindOf(const Profile& profile);

// LittleCMS's words about the calling thread's last failure, cleared by Clear.
void ClearReason();
const std::string& Reason();
void SetReason(std::string text);

}  // namespace kestrel::engine::profiles
