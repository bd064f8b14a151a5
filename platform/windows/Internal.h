// Shared state of the Windows layer's own sources.
#pragma once

#include <string>
#include <string_view>

namespace win::detail {

void CountConversion();

// File-system names are UTF-8; these convert without counting as a
// conversion call (a lone surrogate or a bad byte becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(const char16_t* text);  // null gives ""

}  // namespace win::detail
