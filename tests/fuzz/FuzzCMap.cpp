// The CMap parser: the input is an embedded CMap or ToUnicode stream's
// data, parsed alone and over Identity-H; the result decodes the input's
// own bytes and maps what it decoded to CIDs and text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/cos/CosInternal.h"
#include "engine/fonts/CMaps.h"

namespace {

namespace fonts = kestrel::engine::fonts;

void Exercise(std::string_view data, const std::shared_ptr<const fonts::CMap>& base) {
  std::shared_ptr<const fonts::CMap> map;
  try {
    map = fonts::ParseCMap(data, base);
  } catch (const kestrel::engine::cos::CosError&) {
    return;  // refused: a limit, a loop or an unknown CMap it uses
  }
  const std::string_view sample = data.substr(0, 256);
  for (const fonts::CodeRun& run : map->Decode(sample)) {
    if (run.length < 1 || run.length > 4) __builtin_trap();
    map->UnicodeOf(run.code, run.length);
  }
  map->CidOf(0x41, 1);
  map->UnicodeOf(0x41, 1);
  map->UnicodeOf(0x0041, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::shared_ptr<const fonts::CMap> identity = fonts::PredefinedCMap("Identity-H");
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  Exercise(data, nullptr);
  Exercise(data, identity);
  return 0;
}
