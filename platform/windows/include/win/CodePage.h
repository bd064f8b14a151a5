// Code-page conversions. The ANSI code page (CP_ACP) is Windows-1252.
#pragma once

#include "win/Types.h"

namespace win {

// Converts srcLen bytes (-1: up to and including the NUL) of code page
// codePage to UTF-16. With dstLen 0 returns the number of units needed.
// Returns 0 on failure and sets the last error.
WIN_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst,
                                int dstLen);

// Converts srcLen UTF-16 units (-1: up to and including the NUL) to code page
// codePage. A character the code page lacks becomes defaultChar (null: '?')
// and sets *usedDefault. With dstLen 0 returns the number of bytes needed.
// Returns 0 on failure and sets the last error.
WIN_API int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst,
                                int dstLen, const char* defaultChar, BOOL* usedDefault);

}  // namespace win
