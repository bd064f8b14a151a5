// Colour profiles through LittleCMS: loaded from memory or one of the
// engine's defaults, and what their headers say.
#pragma once

#include <string>

#include "EngineInternal.h"
#include "KestrelColourTypes.h"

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

}  // namespace kestrel::engine::profiles
