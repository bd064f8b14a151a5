/*
 * Keeps four-byte-per-pixel memory surfaces behind integer handles in one mutex-guarded registry.
 * Creation fills a surface with 0xFF bytes, and lookup returns a raw pointer into it, which is
 * valid only until the handle is deleted. The mutex covers the registry, not the pixels.
 */
#include "win/DeviceContext.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace win {
namespace {

struct Surface {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Registry {
  std::mutex mutex;
  std::int32_t next = 0x1000;
  std::map<std::int32_t, std::shared_ptr<Surface>> live;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every static destructor
  return *registry;
}

}  // namespace

std::int32_t CreateMemoryDC(std::int32_t width, std::int32_t height) {
  // Zero reports failure; each side must be in 1..32767.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return 0;
  auto surface = std::make_shared<Surface>();
  surface->width = width;
  surface->height = height;
  // The cast makes the whole product std::size_t; 32767 * 32767 * 4 would overflow a 32-bit int.
  surface->pixels.assign(static_cast<std::size_t>(width) * height * 4, 0xFF);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const std::int32_t handle = registry.next++;
  registry.live[handle] = std::move(surface);
  return handle;
}

BOOL DeleteMemoryDC(std::int32_t dc) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.live.erase(dc) != 0 ? 1 : 0;
}

std::uint8_t* MemoryDCPixels(std::int32_t dc, std::int32_t* width, std::int32_t* height) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.live.find(dc);
  if (found == registry.live.end()) return nullptr;
  if (width != nullptr) *width = found->second->width;
  if (height != nullptr) *height = found->second->height;
  return found->second->pixels.data();
}

}  // namespace win
