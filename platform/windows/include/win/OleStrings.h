// OLE automation strings: a 4-byte byte length, the UTF-16 units, a NUL unit.
// The BSTR points at the first unit.
#pragma once

#include "win/Types.h"

namespace win {

// A new string of len units copied from src (src null: zero-filled).
// Returns null when the memory cannot be had.
WIN_API BSTR SysAllocStringLen(const WCHAR* src, UINT len);
// A new string copied from the NUL-terminated src; null gives null.
WIN_API BSTR SysAllocString(const WCHAR* src);
// Units in the string, embedded NULs included; 0 for null.
WIN_API UINT SysStringLen(BSTR s);
WIN_API UINT SysStringByteLen(BSTR s);
// Frees a string made by SysAllocString*; null is harmless.
WIN_API void SysFreeString(BSTR s);

}  // namespace win
