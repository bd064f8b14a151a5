#include "engine/EngineText.h"

#include "engine/EngineCalls.h"

namespace kestrel {

EngineText::EngineText() : text_(engine::ASExtra::NewText()) {}

EngineText::EngineText(const std::u16string& text)
    : text_(engine::ASExtra::TextFromUnicode(text.c_str(), kTextUTF16HostEndian)) {}

EngineText::~EngineText() {
  if (text_ == nullptr) return;
  try {
    engine::ASExtra::DestroyText(text_);
  } catch (...) {
    // A destructor cannot report it; the engine keeps the object.
  }
}

std::u16string EngineText::GetWString() const {
  if (text_ == nullptr) return {};
  return std::u16string(engine::ASExtra::TextUnicode(text_));
}

EngineText CopyEngineText(ASText source) {
  EngineText copy;
  engine::ASExtra::TextCopy(copy.Get(), source);
  return copy;
}

}  // namespace kestrel
