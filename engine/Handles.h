// Handles of engine objects. A handle is a number that is never reused, so a
// handle of an object that is gone is recognised instead of misread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace kestrel::engine {

// A process-wide object made on first use and never destroyed: the engine's
// registries stay usable, and what they still hold is left to the operating
// system, when the process exits. Destroying them from an exit handler would
// destroy live qpdf objects after qpdf's own statics are gone.
template <class T>
T& Lasting() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* object = new (storage) T();
  return *object;
}

// The registry's lock is held only to look a handle up, add or remove it.
// Lookups hand out shared references, so an object removed (its handle
// closed) on one thread stays alive for a thread that is still using it;
// objects that can change guard themselves (a lock of their own, or their
// document's).
template <class Object, class Handle>
class HandleRegistry {
 public:
  Handle Add(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uintptr_t id = next_++;
    objects_.emplace(id, std::move(object));
    return reinterpret_cast<Handle>(id);
  }

  // The live object of a handle, or null.
  std::shared_ptr<Object> Find(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == objects_.end() ? nullptr : found->second;
  }

  // Removes and returns the object; null when the handle is not live.
  std::shared_ptr<Object> Remove(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects_.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(found->second);
    objects_.erase(found);
    return object;
  }

  long LiveCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<long>(objects_.size());
  }

 private:
  std::mutex mutex_;
  std::uintptr_t next_ = 1;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects_;
};

}  // namespace kestrel::engine
