// The engine's text objects as both sides see them.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A text object: UTF-16 text held by the engine. Handles are never reused;
// a destroyed or unknown one raises kErrBadParameter.
struct ASTextRec;
using ASText = ASTextRec*;

// How UTF-16 code units are laid out in memory when they enter or leave a
// text object.
inline constexpr ASInt32 kTextUTF16BigEndian = 0;  // high byte first
inline constexpr ASInt32 kTextUTF16HostEndian = 1;  // char16_t as the machine holds it

// Byte encodings a text can be rendered in (TextGetEncoded).
inline constexpr ASInt32 kTextEncodingUTF8 = 2;

}  // namespace kestrel
