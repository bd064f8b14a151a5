// Test-only controls of the Windows layer. Never used by the library itself.
#pragma once

#include <string>

#include "win/Types.h"

namespace win::test {

// Strings made by SysAllocString* and not yet freed, process-wide.
WIN_API long LiveBstrCount();

// Calls of MultiByteToWideChar and WideCharToMultiByte so far, process-wide.
WIN_API long ConversionCallCount();

// Replaces the file name GetModuleFileNameW reports for every module;
// an empty name makes it fail. ClearModuleFileName restores the real one.
WIN_API void SetModuleFileName(const std::u16string& name);
WIN_API void ClearModuleFileName();

// Collects the debugger output from now on; TakeDebugOutput returns what was
// collected and empties it.
WIN_API void CaptureDebugOutput(bool on);
WIN_API std::string TakeDebugOutput();

}  // namespace win::test
