// Colors of content color spaces converted for the conversions of
// content (elements and pages), which may name their own profiles for the
// device families and LittleCMS's options.
#pragma once

#include <lcms2.h>
#include <cstddef>

#include "engine/color/Profiles.h"

namespace kestrel::engine::color {

// The profiles device colors are taken to be in; a null one (or one of
// another family) leaves the engine's own.
struct DeviceDefaults {
  profiles::Profile gray, rgb, cmyk;
};

// As ColorSpaceConvert: count colors of space (values as PDF gives them)
// to 8-bit colors of destination's kind in output, marks (when not null)
// 0 where a color makes no mark; flags are LittleCMS's transform flags.
void ConvertToBytes(PDEColorSpace space, const float* values, std::size_t count, const profiles::Profile& destination,
                    ASInt32 intent, const DeviceDefaults& defaults, cmsUInt32Number flags, ASUns8* output,
                    ASUns8* marks);

}  // namespace kestrel::engine::color
