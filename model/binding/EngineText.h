// Holder of one engine text object (ASExtra): UTF-16 text that the engine
// converts to and from the forms PDF strings take.
#pragma once

#include <string>

#include "engine/include/KestrelTextTypes.h"

namespace kestrel {

class EngineText {
 public:
  // A new, empty text object.
  EngineText();
  // A new text object with all of the text, NULs included.
  explicit EngineText(const std::u16string& text);
  // Takes over a handle as it is; null holds nothing.
  explicit EngineText(ASText handle) : text_(handle) {}
  EngineText(EngineText&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
  EngineText& operator=(EngineText&&) = delete;
  EngineText(const EngineText&) = delete;
  EngineText& operator=(const EngineText&) = delete;
  ~EngineText();

  ASText Get() const { return text_; }
  // Hands the text object over: the caller destroys it.
  ASText Release() {
    ASText text = text_;
    text_ = nullptr;
    return text;
  }
  // All of the text, NULs included; empty when nothing is held.
  std::u16string GetWString() const;

 private:
  static ASText FromUnits(const std::u16string& text);
  ASText text_ = nullptr;
};

// A new text object holding a copy of the source's text.
EngineText CopyEngineText(ASText source);

}  // namespace kestrel
