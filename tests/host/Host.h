// The test host plays the part of .NET: it registers every callback the
// library expects before the first export, records the exceptions the
// library leaves pending on each thread, keeps the proxies it is handed and
// frees the BSTRs it receives.
//
//   host::Install();                       // once, before any export
//   CSharp_Something(...);
//   EXPECT_TRUE(host::NoPending());        // or:
//   host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CPage *");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/interop/FactoryClasses.h"
#include "win/Types.h"

namespace host {

using kestrel::interop::FactoryClass;

enum class Kind {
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
  Argument,
  ArgumentNull,
  ArgumentOutOfRange,
  Library,
};

const char* KindName(Kind kind);

struct Pending {
  Kind kind = Kind::Application;
  std::string message;
  bool nullMessage = false;  // the library passed no message at all
  std::optional<std::string> paramName;  // argument exceptions; nullopt for null
  // The library exception's other fields.
  std::int32_t code = 0;
  std::u16string title;
  std::u16string info;
};

struct Proxy {
  FactoryClass cls;
  void* object;
  std::int32_t owned;
};

// Registers every callback with the library; harmless to call again.
void Install();

// The calling thread's pending exceptions, taken (emptied).
std::vector<Pending> TakePending();
// True when nothing is pending; otherwise reports what is.
bool NoPending();
// Exactly one pending exception of that kind and message (and parameter
// name, when given); reports otherwise. Returns the exception.
Pending ExpectPending(Kind kind, const std::string& message,
                      std::optional<std::optional<std::string>> paramName = std::nullopt);

// The proxies handed to this thread and not yet looked at, oldest first;
// taking one removes it without freeing the object.
std::vector<Proxy>& Proxies();
Proxy TakeProxy();
// Exactly one new proxy, of that class and ownership; returns its object,
// which stays alive (as .NET's proxy would) until ReleaseProxies.
void* ExpectProxy(FactoryClass cls, std::int32_t owned);
// The oldest proxy not yet looked at, of whatever class, kept alive as
// ExpectProxy keeps it; null when there is none.
void* KeepNext();
template <class T>
T* Expect(FactoryClass cls, std::int32_t owned = 1) {
  return static_cast<T*>(ExpectProxy(cls, owned));
}
// Frees every owned proxy through its class's delete export, then forgets
// all.
void ReleaseProxies();

using Deleter = void (*)(void*);
// The delete export of a class, for ReleaseProxies.
void SetDeleter(FactoryClass cls, Deleter deleter);

// A BSTR result as a string; frees it. Null gives nullopt.
std::optional<std::u16string> TakeBstr(win::BSTR text);
// A .NET string made by the string callback.
std::string StringResult(void* handle);

// A BSTR argument the test owns.
class Bstr {
 public:
  explicit Bstr(const std::u16string& text);
  ~Bstr();
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator win::BSTR() const { return text_; }

 private:
  win::BSTR text_;
};

}  // namespace host
