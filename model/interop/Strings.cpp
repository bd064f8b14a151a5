/*
 * Converts strings in both directions by explicit length, not by terminator; the optional forms
 * deal with null and pass everything else to the plain ones.
 */
#include "model/interop/Strings.h"

#include <new>

#include "win/OleStrings.h"

namespace kestrel::interop {

std::u16string BstrToWString(win::BSTR text) {
  return text == nullptr ? std::u16string() : std::u16string(text, win::SysStringLen(text));
}

std::unique_ptr<std::u16string> BstrToOptionalWString(win::BSTR text) {
  if (text == nullptr) return nullptr;
  return std::make_unique<std::u16string>(BstrToWString(text));
}

win::BSTR WStringToBstr(const std::u16string& text) {
  win::BSTR result = win::SysAllocStringLen(text.data(), static_cast<win::UINT>(text.size()));
  // Null can only mean a failed allocation here, since empty text still yields a BSTR.
  if (result == nullptr) throw std::bad_alloc();
  return result;
}

win::BSTR OptionalWStringToBstr(const std::u16string* text) { return text == nullptr ? nullptr : WStringToBstr(*text); }

}  // namespace kestrel::interop
