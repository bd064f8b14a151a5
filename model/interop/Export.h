// The one frame of every export: argument checks, the engine exception
// frame, the translation of exceptions into pending .NET exceptions, and the
// conversion of the result after the frame. An export is then a few lines:
//
//   KESTREL_EXPORT int CSharp_Page_Rotation_get(CPage* self) {
//     return frame::Standard({frame::ConstSelf(self, "CPage")}, [&] { return self->GetRotation(); });
//   }
//
// No exception ever leaves an export: whatever no handler of the variant
// takes is reported to .NET as an application exception.
//
// What every export promises .NET:
//
// Objects go to the factory callback of their class (the most derived one
// for the polymorphic families), and the export returns 0. Flag 1: .NET owns
// the object (a new object, a new handle on a shared implementation, or a
// heap copy of a value) and frees it with the class's delete_ export, from
// any thread: a model object is then released on its own thread. An owned
// object that no callback takes is freed at once. Flag 0: a part of another
// native object (a corner of a quad, a point of a segment), valid while that
// object lives; .NET never frees it. Vectors, and the few pointers a header
// marks, are the export's result instead: new ones, freed with their
// delete_, unless the header says they are borrowed.
//
// Strings. A BSTR argument stays .NET's and is read during the call: null
// reads as empty, as absent where the member takes an optional string, or is
// refused ("null string"). A BSTR result is new (SysAllocStringLen) and .NET
// frees it (SysFreeString); an absent optional string is a null BSTR. Narrow
// results are .NET strings from the string callback. The title and details
// given to the library-exception callback are freed here when it returns.
//
// Null. A failed call returns its default (0, false, null) and hands nothing
// over. Without a pending exception, no factory call, or a null pointer or
// BSTR, means the value is absent.
//
// Errors travel as pending .NET exceptions raised through the registered
// callbacks (Callbacks.h), exactly one per failing call: a null argument, an
// engine error (library-exception callback), a standard exception (the
// handlers below), a delegate's failure, or the .NET exception a callback
// left pending, to which nothing is added.
//
// Threads. A thread creates its Library first, which starts the engine
// there, and deletes it there too; without it an export that reaches the
// engine fails with the not-initialised error. An object, and all that is
// reached through it, works only on the thread that made it; elsewhere its
// calls fail. Objects under the global root (named color spaces and
// functions) take calls from any thread, one at a time.
#pragma once

#include <initializer_list>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "model/binding/EngineTables.h"
#include "model/framework/Exceptions.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

namespace kestrel::interop::frame {

// ---- argument checks ----

enum class CheckKind : unsigned char {
  Self,          // "Attempt to dereference null C *"
  ConstSelf,     // "Attempt to dereference null C const *"
  Ref,           // "T & type is null"
  ConstRef,      // "T const & type is null"
  Value,         // "Attempt to dereference null T"
  String,        // "null string"
};

struct Check {
  const void* pointer;
  CheckKind kind;
  const char* name;
};

inline Check Self(const void* p, const char* cls) { return {p, CheckKind::Self, cls}; }
inline Check ConstSelf(const void* p, const char* cls) { return {p, CheckKind::ConstSelf, cls}; }
inline Check Ref(const void* p, const char* type) { return {p, CheckKind::Ref, type}; }
inline Check ConstRef(const void* p, const char* type) { return {p, CheckKind::ConstRef, type}; }
inline Check Value(const void* p, const char* cls) { return {p, CheckKind::Value, cls}; }
inline Check String(const void* p) { return {p, CheckKind::String, nullptr}; }

// Reports the first null argument to .NET; false when one was null.
bool PassChecks(std::initializer_list<Check> checks);

// ---- exception translation ----

void SetPendingLibraryException(const kestrel::framework::KestrelLibraryError& error);
// For the exception being handled: whatever no handler took, and
// non-standard exceptions. Memory running out is an out-of-memory
// exception, anything else an application exception with its text.
void ReportUnexpected() noexcept;

// The handlers of the standard frame, in their order; the standard
// exceptions they do not name are reported by ReportUnexpected. Without the
// library clause (the library variant: an engine start failure reaches .NET
// as an application exception with its text) a KestrelLibraryError is
// handled as the runtime error it also is.
template <bool kLibraryClause, class F>
bool WithHandlers(F&& f) {
  try {
    if constexpr (kLibraryClause) {
      try {
        f();
      } catch (const kestrel::framework::KestrelLibraryError& e) {
        SetPendingLibraryException(e);
        return false;
      }
    } else {
      f();
    }
    return true;
  } catch (const std::invalid_argument& e) {
    RaiseArgumentException(ArgumentExceptionCode::ArgumentOutOfRange, e.what(), nullptr);
  } catch (const std::domain_error& e) {
    RaiseArgumentException(ArgumentExceptionCode::ArgumentOutOfRange, e.what(), nullptr);
  } catch (const std::overflow_error& e) {
    RaiseException(ExceptionCode::Overflow, e.what());
  } catch (const std::out_of_range& e) {
    RaiseException(ExceptionCode::IndexOutOfRange, e.what());
  } catch (const std::length_error& e) {
    RaiseException(ExceptionCode::IndexOutOfRange, e.what());
  } catch (const std::exception&) {
    ReportUnexpected();
  }
  return false;
}

template <class F>
bool WithStandardHandlers(F&& f) {
  return WithHandlers<true>(std::forward<F>(f));
}

template <class F>
bool WithLibraryHandlers(F&& f) {
  return WithHandlers<false>(std::forward<F>(f));
}

// The vector variant: an index error names its parameter and has no
// message (null, as .NET then words its own); an inconsistent range is an
// argument error; a vector too long is an index error, as in the standard
// frame.
template <class F>
bool WithVectorHandlers(F&& f) {
  try {
    f();
    return true;
  } catch (const std::out_of_range& e) {
    RaiseArgumentException(ArgumentExceptionCode::ArgumentOutOfRange, nullptr, e.what());
  } catch (const std::invalid_argument& e) {
    RaiseArgumentException(ArgumentExceptionCode::Argument, e.what(), "");
  } catch (const std::length_error& e) {
    RaiseException(ExceptionCode::IndexOutOfRange, e.what());
  }
  return false;
}

template <class F>
bool WithoutHandlers(F&& f) {
  f();
  return true;
}

// ---- the frame ----

struct NoConversion {
  template <class T>
  T operator()(T&& value) const {
    return std::forward<T>(value);
  }
};

enum class Variant { Standard, FramedNoHandlers, Library, Plain, Vector };

// Thrown past the handlers when a delegate failed during the body; not a
// standard exception, so no handler takes it.
struct DelegateFailed {};

struct NoResult {};
template <class T>
using NonVoid = std::conditional_t<std::is_void_v<T>, NoResult, T>;

template <class T, class Convert>
struct ResultOf {
  using type = std::decay_t<std::invoke_result_t<Convert&, T>>;
};
template <class Convert>
struct ResultOf<void, Convert> {
  using type = void;
};

template <class R>
R Default() {
  if constexpr (!std::is_void_v<R>) return R{};
}

template <class Body, class T>
void Invoke(Body& body, std::optional<T>& result) {
  if constexpr (std::is_same_v<T, NoResult>) {
    body();
  } else {
    result.emplace(body());
  }
}

// Runs the checks, then the body (inside an engine frame for the framed
// variants) under the variant's handlers, then converts the result outside
// the frame. On any failure the result is the default one. A delegate that
// failed during the body ends the export with its own exception alone,
// whatever else its failure caused on the way out.
template <Variant V, class Body, class Convert = NoConversion>
auto Run(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  using T = std::invoke_result_t<Body&>;
  using R = typename ResultOf<T, Convert>::type;
  std::optional<NonVoid<T>> result;
  try {
    if (!PassChecks(checks)) return Default<R>();
    const DelegateFailures failures;
    auto call = [&] {
      try {
        if constexpr (V == Variant::Standard || V == Variant::FramedNoHandlers) {
          EngineExceptionFrame engineFrame;
          Invoke(body, result);
        } else {
          Invoke(body, result);
        }
      } catch (...) {
        if (failures.Any()) throw DelegateFailed{};
        throw;
      }
      if (failures.Any()) throw DelegateFailed{};
    };
    bool ok;
    try {
      if constexpr (V == Variant::Standard) {
        ok = WithStandardHandlers(call);
      } else if constexpr (V == Variant::Library) {
        ok = WithLibraryHandlers(call);
      } else if constexpr (V == Variant::Vector) {
        ok = WithVectorHandlers(call);
      } else {
        ok = WithoutHandlers(call);
      }
    } catch (const DelegateFailed&) {
      failures.Report();
      return Default<R>();
    }
    catch (const HeldManagedException&) {
      return Default<R>();
    }
    if (!ok) return Default<R>();
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return R(convert(std::move(*result)));
    }
  } catch (...) {
    ReportUnexpected();
    return Default<R>();
  }
}

template <class Body, class Convert = NoConversion>
auto Standard(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  return Run<Variant::Standard>(checks, std::forward<Body>(body), std::forward<Convert>(convert));
}
template <class Body, class Convert = NoConversion>
auto FramedNoHandlers(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  return Run<Variant::FramedNoHandlers>(checks, std::forward<Body>(body), std::forward<Convert>(convert));
}
template <class Body, class Convert = NoConversion>
auto Library(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  return Run<Variant::Library>(checks, std::forward<Body>(body), std::forward<Convert>(convert));
}
template <class Body, class Convert = NoConversion>
auto Plain(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  return Run<Variant::Plain>(checks, std::forward<Body>(body), std::forward<Convert>(convert));
}
template <class Body, class Convert = NoConversion>
auto Vector(std::initializer_list<Check> checks, Body&& body, Convert&& convert = {}) noexcept {
  return Run<Variant::Vector>(checks, std::forward<Body>(body), std::forward<Convert>(convert));
}

// ---- result conversions ----

// A wide string result as a new BSTR.
struct ToBstr {
  win::BSTR operator()(const std::u16string& text) const { return WStringToBstr(text); }
};

// A narrow string result through .NET's string callback.
struct ToNetString {
  void* operator()(const std::string& text) const { return MakeNarrowStringResult(text); }
};

// A value or new object handed to .NET through its class's factory callback
// with ownership; the export itself returns 0.
struct Deliver {
  FactoryClass cls;
  template <class T>
  int operator()(T&& value) const {
    HandOverCopy(cls, value);
    return 0;
  }
};

// A new object (owned by the body's unique_ptr) handed to .NET with
// ownership; null hands nothing.
struct DeliverNew {
  FactoryClass cls;
  template <class T>
  int operator()(std::unique_ptr<T> object) const {
    HandOverNew(cls, std::move(object));
    return 0;
  }
};

// bool as 0 or 1.
struct ToInt32Bool {
  unsigned int operator()(bool value) const { return value ? 1u : 0u; }
};

}  // namespace kestrel::interop::frame
