/*
 * Passes errors and strings to .NET through function pointers that .NET registers. Each Raise
 * function adds to a per-thread count and then calls the matching pointer, or writes a debug line
 * if there is none; it returns normally, so the caller must end its own work. A failing delegate
 * takes another way: FailDelegate notes the failure in the thread's innermost DelegateFailures, or
 * raises it at once if there is none, and then throws DelegateFailure to unwind the native frames.
 */
#include "model/interop/Callbacks.h"

#include <memory>

#include "model/interop/Strings.h"
#include "win/OleStrings.h"
#include "win/System.h"

namespace kestrel::interop {
namespace {

// Written when .NET loads the library, read afterwards.
struct Registry {
  ExceptionCallback exceptions[kExceptionCallbackCount] = {};
  ArgumentExceptionCallback arguments[kArgumentCallbackCount] = {};
  LibraryExceptionCallback library = nullptr;
  StringCallback string = nullptr;
  WStringCallback wstring = nullptr;
} g_registry;

// A BSTR has to go back through SysFreeString; the default delete of unique_ptr would be the wrong
// way to free it.
struct BstrFree {
  void operator()(char16_t* text) const { win::SysFreeString(text); }
};
using OwnedBstr = std::unique_ptr<char16_t, BstrFree>;

void Unregistered(const char* what) {
  std::string text = "Kestrel: no ";
  text += what;
  text += " callback is registered\n";
  win::OutputDebugStringA(text.c_str());
}

thread_local std::uint64_t t_raised = 0;

}  // namespace

// Two readings on one thread that differ show that something was raised in between; nothing here
// lowers the count.
std::uint64_t PendingRaisedCount() noexcept { return t_raised; }

void RaiseException(ExceptionCode code, const char* message) {
  // Counted before the lookup, so a raise without a registered callback counts too: 4 becomes 5
  // although only a debug line is written.
  ++t_raised;
  if (ExceptionCallback callback = g_registry.exceptions[static_cast<int>(code)]) {
    callback(message);
  } else {
    Unregistered("exception");
  }
}

void RaiseArgumentException(ArgumentExceptionCode code, const char* message, const char* paramName) {
  ++t_raised;
  if (ArgumentExceptionCallback callback = g_registry.arguments[static_cast<int>(code)]) {
    callback(message, paramName);
  } else {
    Unregistered("argument exception");
  }
}

void RaiseLibraryException(const char* text, std::int32_t code, const std::u16string& title,
                           const std::u16string& info) {
  ++t_raised;
  if (g_registry.library == nullptr) {
    Unregistered("library exception");
    return;
  }
  // Held so that a failure of the second conversion frees the first.
  const OwnedBstr titleBstr(WStringToBstr(title));
  const OwnedBstr infoBstr(WStringToBstr(info));
  // Both BSTRs are freed when this function returns, so the callback must copy what it keeps.
  g_registry.library(text, code, titleBstr.get(), infoBstr.get());
}

namespace {
thread_local DelegateFailures* t_failures = nullptr;
}  // namespace

// Collectors form a stack per thread through outer_, so they must be destroyed in reverse order,
// on the thread that made them.
DelegateFailures::DelegateFailures() noexcept : outer_(t_failures) { t_failures = this; }

DelegateFailures::~DelegateFailures() { t_failures = outer_; }

// Does not look at failed_, so the caller must know that a failure was recorded.
void DelegateFailures::Report() const { RaiseArgumentException(code_, message_, nullptr); }

void FailDelegate(ArgumentExceptionCode code, const char* message) {
  if (DelegateFailures* failures = t_failures) {
    // The first failure wins: if a second follows before the collector reports, its code and
    // message are dropped, yet it still throws. message_ keeps the pointer, so the text must
    // outlive the collector, as a literal does.
    if (!failures->failed_) {
      failures->failed_ = true;
      failures->code_ = code;
      failures->message_ = message;
    }
  } else {
    RaiseArgumentException(code, message, nullptr);
  }
  throw DelegateFailure(code, message);
}

void* MakeNarrowStringResult(const std::string& text) {
  if (g_registry.string == nullptr) {
    Unregistered("string");
    return nullptr;
  }
  return g_registry.string(text.c_str());
}

}  // namespace kestrel::interop

using namespace kestrel::interop;

KESTREL_EXPORT void SWIGRegisterExceptionCallbacks_Kestrel(
    ExceptionCallback application, ExceptionCallback arithmetic, ExceptionCallback divideByZero,
    ExceptionCallback indexOutOfRange, ExceptionCallback invalidCast, ExceptionCallback invalidOperation,
    ExceptionCallback io, ExceptionCallback nullReference, ExceptionCallback outOfMemory, ExceptionCallback overflow,
    ExceptionCallback system) {
  // The position here is the index RaiseException looks up, so the order must follow the values of
  // ExceptionCode: io, the seventh, lands at 6.
  const ExceptionCallback all[kExceptionCallbackCount] = {application,      arithmetic, divideByZero,  indexOutOfRange,
                                                          invalidCast,      invalidOperation, io,        nullReference,
                                                          outOfMemory,      overflow,   system};
  for (int i = 0; i < kExceptionCallbackCount; ++i) g_registry.exceptions[i] = all[i];
}

KESTREL_EXPORT void SWIGRegisterExceptionArgumentCallbacks_Kestrel(ArgumentExceptionCallback argument,
                                                                   ArgumentExceptionCallback argumentNull,
                                                                   ArgumentExceptionCallback argumentOutOfRange) {
  g_registry.arguments[0] = argument;
  g_registry.arguments[1] = argumentNull;
  g_registry.arguments[2] = argumentOutOfRange;
}

KESTREL_EXPORT void LibraryExceptionRegisterCallback(LibraryExceptionCallback callback) {
  g_registry.library = callback;
}

KESTREL_EXPORT void SWIGRegisterStringCallback_Kestrel(StringCallback callback) { g_registry.string = callback; }

KESTREL_EXPORT void SWIGRegisterWStringCallback_Kestrel(WStringCallback callback) { g_registry.wstring = callback; }
