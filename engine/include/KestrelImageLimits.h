// What one image may hold: the budgets the engine's decoders and encoders
// and the library's image readers and writers check, in 64-bit arithmetic,
// before they allocate anything for an image.
#pragma once

#include <cstdint>

namespace kestrel::limits {

// Samples of one image (width times height): far above a 600 dpi A0 scan
// (about 700 million would be 30,000 squared; real images stay below a
// quarter of that).
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;

// Bytes the decoded samples of one image may take (and any one buffer made
// for them): the most one stream may decode to.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 30;

// Whether an image of these sizes stays inside both budgets; components
// and bits per component are those of one sample.
inline constexpr bool ImageWithinBudget(std::uint64_t width, std::uint64_t height, std::uint64_t components,
                                        std::uint64_t bits) {
  if (width == 0 || height == 0 || width > kMaxImagePixels || height > kMaxImagePixels) return false;
  if (width * height > kMaxImagePixels || components > 64 || bits > 32) return false;
  const std::uint64_t rowBytes = (width * components * bits + 7) / 8;
  return rowBytes * height <= kMaxImageBytes;
}

}  // namespace kestrel::limits
