// MMR coded regions: two-dimensional coding of rows, each against the one above.
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

Bitmap DecodeMmr(std::uint32_t, std::uint32_t, Reader&, Budget&) { throw Jbig2Error("JBIG2 MMR data are not decoded"); }

}  // namespace kestrel::engine::images::jbig2
