// Pattern dictionaries and halftone regions.
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

Stored DecodePatternDictionary(Reader&, Budget&) { throw Jbig2Error("JBIG2 pattern dictionaries are not decoded"); }

Bitmap DecodeHalftoneRegion(const RegionInfo&, Reader&, const Referred&, Budget&) {
  throw Jbig2Error("JBIG2 halftone regions are not decoded");
}

}  // namespace kestrel::engine::images::jbig2
