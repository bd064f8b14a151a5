// The callbacks .NET registers when it loads the library: exceptions it
// raises when an export returns, and the builders of .NET strings.
#pragma once

#include <cstdint>
#include <stdexcept>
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
// Thrown when a call into .NET returned with a .NET exception pending on
// the thread: the call counts as having thrown, and the export ends
// without reporting anything more (the pending exception is the one).
struct HeldManagedException {};
// How many pending exceptions the library has raised on the calling
// thread: a call into .NET during which it grew left one pending.
std::uint64_t PendingRaisedCount() noexcept;
// A narrow string result as .NET's string; null when no callback is registered.
void* MakeNarrowStringResult(const std::string& text);

// A delegate that fails (answers null where a vector is due) ends the
// library call that reached it. FailDelegate records the failure for the
// export running on this thread and throws DelegateFailure; whatever the
// throw becomes on its way out (a file procedure's error code, the engine
// error that follows) gives way to it: the export reports the delegate's
// failure alone, hands nothing over and returns its default. Outside any
// export the failure is raised at once before the throw.
class DelegateFailure : public std::runtime_error {
 public:
  DelegateFailure(ArgumentExceptionCode code, const char* message) : std::runtime_error(message), code(code) {}
  ArgumentExceptionCode code;
};
// message is a text that lives as long as the program (a literal).
[[noreturn]] void FailDelegate(ArgumentExceptionCode code, const char* message);

// The record of one export's delegate failures, opened by the export frame
// for the export's length (nested exports have their own).
class DelegateFailures {
 public:
  DelegateFailures() noexcept;
  ~DelegateFailures();
  DelegateFailures(const DelegateFailures&) = delete;
  DelegateFailures& operator=(const DelegateFailures&) = delete;

  bool Any() const { return failed_; }
  // Raises the first failure as the export's one pending exception.
  void Report() const;

 private:
  friend void FailDelegate(ArgumentExceptionCode, const char*);
  DelegateFailures* outer_;
  bool failed_ = false;
  ArgumentExceptionCode code_ = ArgumentExceptionCode::Argument;
  const char* message_ = "";
};

}  // namespace kestrel::interop
