// Conversions between the encodings the engine meets: UTF-16 inside text
// objects, UTF-8 in XMP packets and names, the ANSI code page in passwords.
#pragma once

#include <string>
#include <string_view>

#include "engine/EngineInternal.h"
#include "engine/include/KestrelTextTypes.h"

namespace kestrel::engine {

// Replaces the text of a text object.
void SetTextObjectUnits(ASText text, std::u16string units);

// Conversions; ill-formed input becomes U+FFFD, never an error.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
// To the ANSI code page: a character it lacks becomes '?'.
std::string UnitsToAnsi(std::u16string_view units);

}  // namespace kestrel::engine
