// JBIG2Decode, with a decoder of our own (ITU-T T.88): generic, refinement,
// text and halftone regions and their dictionaries, as PDF embeds them.
#pragma once

#include <string>

namespace kestrel::engine::images {

namespace jbig2 {
struct Budget;
}

// The stream's segments (embedded organisation: no file header) and those
// of its /JBIG2Globals (empty when it has none), decoded to the PDF samples
// of a width x height image: 1 bit a pixel, rows starting on byte
// boundaries, 0 black, as the filter's output is read. The first page of
// the stream is the image. Damaged data fail with kErrImageDataDamaged,
// sizes beyond the image budgets with kErrImageTooLarge.
std::string DecodeJbig2(const std::string& data, const std::string& globals, long width, long height);
// The same within a caller's budget (the fuzz target's small one).
std::string DecodeJbig2(const std::string& data, const std::string& globals, long width, long height,
                        jbig2::Budget& budget);

}  // namespace kestrel::engine::images
