#include "model/binding/EngineText.h"

#include "model/binding/EngineCalls.h"

#include <cstdint>
#include <stdexcept>

namespace kestrel {

EngineText::EngineText() : text_(binding::ASExtra::NewText()) {}

// Both ways with explicit lengths: a NUL is a character like any other.
EngineText::EngineText(const std::u16string& text) : text_(FromUnits(text)) {}

ASText EngineText::FromUnits(const std::u16string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) throw std::length_error("The text is too long.");
  return binding::ASExtra::TextFromSizedUnicode(text.data(), kTextUTF16HostEndian,
                                               static_cast<ASInt32>(text.size() * 2));
}

EngineText::~EngineText() {
  if (text_ == nullptr) return;
  try {
    binding::release::ASExtra::DestroyText(text_);
  } catch (...) {
    // A destructor cannot report it; the engine keeps the object.
  }
}

std::u16string EngineText::GetWString() const {
  if (text_ == nullptr) return {};
  const char16_t* units = binding::ASExtra::TextUnicode(text_);
  const ASInt32 length = binding::ASExtra::TextLength(text_);
  return std::u16string(units, static_cast<std::size_t>(length));
}

EngineText CopyEngineText(ASText source) {
  EngineText copy;
  binding::ASExtra::TextCopy(copy.Get(), source);
  return copy;
}

}  // namespace kestrel
