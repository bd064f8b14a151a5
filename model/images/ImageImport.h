// What the import shares with the image writers and collections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelFileSys.h"

namespace kestrel {

// The color space of an image of channels (1, 3 or 4) components: ICC-based
// over the profile when its color space fits the count, else the device
// space of the count. Owned by the caller. Other counts: "Bad Parameter: channels".
PDEColorSpace MakeImageColorSpace(std::int32_t channels, const std::uint8_t* profile, std::int32_t length);

// Every page of an open TIFF file as an engine image made in doc, in file
// order, each with one reference for the caller.
std::vector<PDEObject> ImportTiffPages(ASFile file, const std::u16string& path, CosDoc doc);

}  // namespace kestrel
