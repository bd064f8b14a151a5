// Strings at the boundary: .NET passes and receives wide strings as BSTRs.
#pragma once

#include <memory>
#include <string>

#include "win/Types.h"

namespace kestrel::interop {

// The units of a BSTR, embedded NULs included; null gives an empty string.
std::u16string BstrToWString(win::BSTR text);
// A string the member takes by pointer: null stays null.
std::unique_ptr<std::u16string> BstrToOptionalWString(win::BSTR text);
// A new BSTR that .NET frees; an empty string gives an empty BSTR, not null.
win::BSTR WStringToBstr(const std::u16string& text);
// Null for a null pointer.
win::BSTR OptionalWStringToBstr(const std::u16string* text);

}  // namespace kestrel::interop
