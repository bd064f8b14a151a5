// Handles of engine objects. A handle is a number that is never reused, so a
// handle of an object that is gone is recognised instead of misread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kestrel::engine {

template <class Object, class Handle>
class HandleRegistry {
 public:
  Handle Add(std::unique_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uintptr_t id = next_++;
    objects_.emplace(id, std::move(object));
    return reinterpret_cast<Handle>(id);
  }

  // The live object of a handle, or null.
  Object* Find(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == objects_.end() ? nullptr : found->second.get();
  }

  // Removes and returns the object; null when the handle is not live.
  std::unique_ptr<Object> Remove(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects_.end()) return nullptr;
    std::unique_ptr<Object> object = std::move(found->second);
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
  std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> objects_;
};

}  // namespace kestrel::engine
