// The callbacks .NET registers when it loads the library: exceptions it
// raises when an export returns, and the builders of .NET strings.
#pragma once

#include <cstdint>
#include <string>

#include "win/Types.h"

#define KESTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace kestrel::interop {

using ExceptionCallback = void (*)(const char* message);
using ArgumentExceptionCallback = void (*)(const char* message, const char* paramName);
using LibraryExceptionCallback = void (*)(const char* text, std::int32_t code, win::BSTR title, win::BSTR info);
// Builds a .NET string from narrow text; the export returns what it returns.
using StringCallback = void* (*)(const char* text);
using WStringCallback = void* (*)(const char16_t* text);

// Exception callbacks, in registration order.
enum class ExceptionCode : int {
  Application,
  Arithmetic,
  DivideByZero,
  IndexOutOfRange,
  InvalidCast,
  InvalidOperation,
  IO,
  NullReference,
  OutOfMemory,
  Overflow,
  System,
};
inline constexpr int kExceptionCallbackCount = 11;

enum class ArgumentExceptionCode : int { Argument, ArgumentNull, ArgumentOutOfRange };
inline constexpr int kArgumentCallbackCount = 3;

// Raising pending .NET exceptions. A callback .NET never registered is not
// called: the debugger output says so instead.
void RaiseException(ExceptionCode code, const char* message);
void RaiseArgumentException(ArgumentExceptionCode code, const char* message, const char* paramName);
void RaiseLibraryException(const char* text, std::int32_t code, const std::u16string& title,
                           const std::u16string& info);
// A narrow string result as .NET's string; null when no callback is registered.
void* MakeNarrowStringResult(const std::string& text);

}  // namespace kestrel::interop
