// Symbol dictionaries, text regions and their code tables.
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

Stored DecodeSymbolDictionary(Reader&, const Referred&, Budget&) {
  throw Jbig2Error("JBIG2 symbol dictionaries are not decoded");
}

Bitmap DecodeTextRegion(const RegionInfo&, Reader&, const Referred&, Budget&) {
  throw Jbig2Error("JBIG2 text regions are not decoded");
}

Stored DecodeTableSegment(Reader&) { throw Jbig2Error("JBIG2 code tables are not decoded"); }

}  // namespace kestrel::engine::images::jbig2
