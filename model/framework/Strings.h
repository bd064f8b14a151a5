// Text conversions used throughout the library, and the directories the
// library finds next to its own module file.
//
// Wide strings are UTF-16. Narrow strings handed to the engine and held by
// standard exceptions are in the ANSI code page (Windows-1252), not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel::framework {

// Narrow (ANSI code page) to wide. Embedded NUL bytes are kept. Raises
// InternalError "Can't convert string to wide string" when the system fails.
std::u16string ToWideString(const std::string& text);
std::u16string ToWideString(const char* text);  // null gives an empty string
std::u16string ToWideString(const char* text, std::size_t byteCount);

// Wide to narrow (ANSI code page); a character the code page lacks becomes
// '?'. Raises InternalError "Can't convert wide string to string" when the
// system fails.
std::string ToNarrowString(const std::u16string& text);

// Wide to narrow (ANSI code page) for the text of a PDF name or key, where a
// '?' in place of a lost character would make two names one: a character
// the code page lacks raises std::invalid_argument kNameOutsideCodePage.
inline constexpr char kNameOutsideCodePage[] =
    "The name has a character outside the ANSI code page (Windows-1252)";
std::string ToNarrowNameString(const std::u16string& text);

// Wide to narrow (ANSI code page) for a password, where a '?' in place of a
// lost character would let other passwords match it: a character the code
// page lacks raises std::runtime_error "Can't convert wide string to
// string". The message never holds the password.
std::string ToNarrowPasswordString(const std::u16string& text);

// Transcoders between the Unicode encoding forms. Each converts the whole
// input or raises InternalError with its own message.
std::u16string UTF8ToUTF16(const std::string& text);
std::u32string UTF8ToUTF32(const std::string& text);
std::string UTF16ToUTF8(const std::u16string& text);
std::u32string UTF16ToUTF32(const std::u16string& text);
std::u16string UTF32ToUTF16(const std::u32string& text);
std::string UTF32ToUTF8(const std::u32string& text);
// For text from outside whose bytes may not be UTF-8 (the engine's error
// details name objects and paths): each ill-formed byte becomes U+FFFD.
std::u16string UTF8ToUTF16Lenient(const std::string& text);

// The directory of the library's own module, ending in a separator; "./"
// when the module name has no directory, empty when it cannot be had.
std::u16string GetModuleDirectory();
std::string GetModuleDirectoryA();

// The default resource directory, ending in a separator: two directories
// above the module directory ("../../Resources/") in the installed layout
// (flag 1), or beside it ("Resources/") in the local layout (flag 0). The
// path is not normalised.
std::u16string GetDefaultResourceDirectory();
std::string GetDefaultResourceDirectoryA();

// The process-wide resource-layout flag; 1 when the library starts.
void SetResourceLayout(std::uint32_t layout);
std::uint32_t GetResourceLayout();

}  // namespace kestrel::framework
