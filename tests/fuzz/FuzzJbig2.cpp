// The JBIG2 decoder on its own, within a small budget: the input's first
// two bytes give the length of the globals that follow them, the next two
// the image's width and height less one; the rest is the stream. Every
// input decodes to samples of that size or fails with an engine error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/cos/CosInternal.h"
#include "engine/images/Jbig2.h"
#include "engine/images/Jbig2Internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t globalsLength = std::min<std::size_t>((std::size_t{data[0]} << 8) | data[1], size - 4);
  const long width = long{data[2]} + 1;
  const long height = long{data[3]} + 1;
  const std::string globals(reinterpret_cast<const char*>(data + 4), globalsLength);
  const std::string stream(reinterpret_cast<const char*>(data + 4 + globalsLength), size - 4 - globalsLength);
  namespace jbig2 = kestrel::engine::images::jbig2;
  jbig2::Budget budget;
  budget.maxPixels = std::uint64_t{1} << 22;
  budget.maxSymbols = std::uint64_t{1} << 14;
  budget.work = std::uint64_t{1} << 25;
  try {
    const std::string samples = kestrel::engine::images::DecodeJbig2(stream, globals, width, height, budget);
    if (samples.size() != static_cast<std::size_t>((width + 7) / 8 * height)) __builtin_trap();
  } catch (const kestrel::engine::cos::CosError&) {
  }
  return 0;
}
