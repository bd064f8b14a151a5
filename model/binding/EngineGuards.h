// Scope guards over engine resources: unless released, they give the
// resource back when the scope ends, also during unwinding, and swallow any
// error of that release.
#pragma once

#include "model/binding/EngineCalls.h"

namespace kestrel {

template <class Word>
class EngineGuard {
 public:
  using Release = void (*)(Word);
  EngineGuard(Release release, Word word) : release_(release), word_(word) {}
  ~EngineGuard() { SafeExecute(); }
  EngineGuard(const EngineGuard&) = delete;
  EngineGuard& operator=(const EngineGuard&) = delete;

  Word Get() const { return word_; }
  // Keeps the resource: nothing is released at the end.
  void Dismiss() { released_ = true; }
  void SafeExecute() noexcept {
    if (released_) return;
    released_ = true;
    try {
      release_(word_);
    } catch (...) {
      // The scope is ending already; a failed release cannot be reported.
    }
  }

 private:
  bool released_ = false;
  Release release_;
  Word word_;
};

// Over an engine handle (a document, for instance).
template <class Handle>
using EngineHandleGuard = EngineGuard<Handle>;

// Over a block of engine memory that an engine call handed over, or that
// was taken with OrbiSupport Malloc; given back with OrbiSupport Free.
class EngineMemoryGuard : public EngineGuard<void*> {
 public:
  explicit EngineMemoryGuard(void* block) : EngineGuard(&FreeBlock, block) {}
  char* Bytes() const { return static_cast<char*>(Get()); }

 private:
  static void FreeBlock(void* block) { binding::release::OrbiSupport::Free(block); }
};

}  // namespace kestrel
