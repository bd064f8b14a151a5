// What the page's drawings share: the engine-wide settings kept and given
// back around a drawing, and the callbacks' exceptions raised once the
// engine has returned.
#pragma once

#include <exception>
#include <initializer_list>
#include <utility>

#include "engine/include/KestrelTypes.h"
#include "model/interop/CallbackClasses.h"

namespace kestrel::drawing {

// Keeps an engine-wide setting and gives it back on every exit.
class SettingRestoreGuard {
 public:
  SettingRestoreGuard(ASUns16 (*get)(), void (*set)(ASUns16)) : set_(set), saved_(get()) {}
  ~SettingRestoreGuard() {
    try {
      set_(saved_);
    } catch (...) {
      // The engine went away meanwhile: nothing is left to restore.
    }
  }
  SettingRestoreGuard(const SettingRestoreGuard&) = delete;
  SettingRestoreGuard& operator=(const SettingRestoreGuard&) = delete;

 private:
  void (*set_)(ASUns16);
  ASUns16 saved_;
};

ASUns16 GetBpc();
void SetBpc(ASUns16 v);
ASUns16 GetThin();
void SetThin(ASUns16 v);
ASUns16 GetSmooth();
void SetSmooth(ASUns16 v);
ASUns16 GetCalibrate();
void SetCalibrate(ASUns16 v);

// Runs a drawing; an exception a callback threw meanwhile (which stopped
// the drawing) is what the caller gets, once. Null holders are skipped.
template <class Body>
void WithCallbacks(std::initializer_list<CallbackHolder*> holders, Body&& body) {
  for (CallbackHolder* holder : holders) {
    if (holder != nullptr) holder->error = nullptr;
  }
  auto held = [&]() -> std::exception_ptr {
    for (CallbackHolder* holder : holders) {
      if (holder != nullptr && holder->error) return std::exchange(holder->error, nullptr);
    }
    return nullptr;
  };
  try {
    body();
  } catch (...) {
    if (std::exception_ptr error = held()) std::rethrow_exception(error);
    throw;
  }
  if (std::exception_ptr error = held()) std::rethrow_exception(error);
}

}  // namespace kestrel::drawing
