#include "engine/EngineText.h"

#include "engine/EngineCalls.h"

#include <cstdint>
#include <stdexcept>

namespace kestrel {

EngineText::EngineText() : text_(engine::ASExtra::NewText()) {}

// Both ways with explicit lengths: a NUL is a character like any other.
EngineText::EngineText(const std::u16string& text) : text_(FromUnits(text)) {}

ASText EngineText::FromUnits(const std::u16string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) throw std::length_error("The text is too long.");
  return engine::ASExtra::TextFromSizedUnicode(text.data(), kTextUTF16HostEndian,
                                               static_cast<ASInt32>(text.size() * 2));
}

EngineText::~EngineText() {
  if (text_ == nullptr) return;
  try {
    engine::release::ASExtra::DestroyText(text_);
  } catch (...) {
    // A destructor cannot report it; the engine keeps the object.
  }
}

std::u16string EngineText::GetWString() const {
  if (text_ == nullptr) return {};
  const char16_t* units = engine::ASExtra::TextUnicode(text_);
  const ASInt32 length = engine::ASExtra::TextLength(text_);
  return std::u16string(units, static_cast<std::size_t>(length));
}

EngineText CopyEngineText(ASText source) {
  EngineText copy;
  engine::ASExtra::TextCopy(copy.Get(), source);
  return copy;
}

}  // namespace kestrel
