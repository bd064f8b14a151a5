#include "tests/host/Host.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>
#include <sstream>

#include "model/interop/Callbacks.h"
#include "model/interop/Handover.h"
#include "model/interop/RegistrationExports.h"
#include "win/OleStrings.h"

using kestrel::interop::FactoryCallback;

namespace host {
namespace {

struct ThreadState {
  std::vector<Pending> pending;
  std::vector<Proxy> proxies;  // handed over, not yet looked at
  std::vector<Proxy> kept;     // looked at; alive until ReleaseProxies
  std::deque<std::string> strings;  // .NET strings made by the string callback
};

ThreadState& State() {
  thread_local ThreadState state;
  return state;
}

std::mutex g_deletersMutex;
std::map<FactoryClass, Deleter> g_deleters;

template <Kind K>
void OnException(const char* message) {
  Pending p;
  p.kind = K;
  p.message = message ? message : "";
  p.nullMessage = message == nullptr;
  State().pending.push_back(std::move(p));
}

template <Kind K>
void OnArgumentException(const char* message, const char* paramName) {
  Pending p;
  p.kind = K;
  p.message = message ? message : "";
  p.nullMessage = message == nullptr;
  if (paramName != nullptr) p.paramName = std::string(paramName);
  State().pending.push_back(std::move(p));
}

void OnLibraryException(const char* text, std::int32_t code, win::BSTR title, win::BSTR info) {
  // The BSTRs belong to the library, which frees them after the call.
  Pending p;
  p.kind = Kind::Library;
  p.message = text ? text : "";
  p.code = code;
  if (title) p.title.assign(title, win::SysStringLen(title));
  if (info) p.info.assign(info, win::SysStringLen(info));
  State().pending.push_back(std::move(p));
}

void* OnString(const char* text) {
  auto& strings = State().strings;
  strings.emplace_back(text ? text : "");
  return &strings.back();
}

void* OnWString(const char16_t*) { return nullptr; }

template <FactoryClass C>
void OnObject(void* object, std::int32_t owned) {
  State().proxies.push_back({C, object, owned});
}

std::string Describe(const Pending& p) {
  std::ostringstream out;
  out << KindName(p.kind) << ": \"" << p.message << "\"";
  if (p.paramName) out << " (parameter \"" << *p.paramName << "\")";
  if (p.kind == Kind::Library) out << " code " << p.code;
  return out.str();
}

}  // namespace

const char* KindName(Kind kind) {
  static const char* const names[] = {"Application",      "Arithmetic", "DivideByZero", "IndexOutOfRange",
                                      "InvalidCast",      "InvalidOperation", "IO",     "NullReference",
                                      "OutOfMemory",      "Overflow",   "System",       "Argument",
                                      "ArgumentNull",     "ArgumentOutOfRange", "Library"};
  return names[static_cast<int>(kind)];
}

void RegisterKnownDeleters();

void Install() {
  RegisterKnownDeleters();
  SWIGRegisterExceptionCallbacks_Kestrel(
      &OnException<Kind::Application>, &OnException<Kind::Arithmetic>, &OnException<Kind::DivideByZero>,
      &OnException<Kind::IndexOutOfRange>, &OnException<Kind::InvalidCast>, &OnException<Kind::InvalidOperation>,
      &OnException<Kind::IO>, &OnException<Kind::NullReference>, &OnException<Kind::OutOfMemory>,
      &OnException<Kind::Overflow>, &OnException<Kind::System>);
  SWIGRegisterExceptionArgumentCallbacks_Kestrel(&OnArgumentException<Kind::Argument>,
                                                 &OnArgumentException<Kind::ArgumentNull>,
                                                 &OnArgumentException<Kind::ArgumentOutOfRange>);
  LibraryExceptionRegisterCallback(&OnLibraryException);
  SWIGRegisterStringCallback_Kestrel(&OnString);
  SWIGRegisterWStringCallback_Kestrel(&OnWString);
#define HOST_REGISTER(name) SWIGRegister##name##ObjectFactoryCallback_Kestrel(&OnObject<FactoryClass::name>);
  KESTREL_FACTORY_CLASSES(HOST_REGISTER)
#undef HOST_REGISTER
}

std::vector<Pending> TakePending() { return std::exchange(State().pending, {}); }

bool NoPending() {
  const auto pending = TakePending();
  for (const auto& p : pending) ADD_FAILURE() << "pending " << Describe(p);
  return pending.empty();
}

Pending ExpectPending(Kind kind, const std::string& message, std::optional<std::optional<std::string>> paramName) {
  auto pending = TakePending();
  if (pending.size() != 1) {
    ADD_FAILURE() << "expected one pending exception, found " << pending.size();
    for (const auto& p : pending) ADD_FAILURE() << "pending " << Describe(p);
    if (!pending.empty()) return pending.front();
    Pending none;
    none.kind = kind;
    return none;
  }
  const Pending& p = pending.front();
  EXPECT_EQ(KindName(p.kind), std::string(KindName(kind))) << Describe(p);
  EXPECT_EQ(p.message, message) << Describe(p);
  if (paramName) {
    EXPECT_EQ(p.paramName, *paramName) << Describe(p);
  }
  return p;
}

std::vector<Proxy>& Proxies() { return State().proxies; }

Proxy TakeProxy() {
  auto& proxies = State().proxies;
  if (proxies.empty()) {
    ADD_FAILURE() << "no proxy was handed over";
    return {FactoryClass::Container, nullptr, 0};
  }
  Proxy p = proxies.front();
  proxies.erase(proxies.begin());
  return p;
}

void* ExpectProxy(FactoryClass cls, std::int32_t owned) {
  auto& proxies = State().proxies;
  if (proxies.size() != 1) {
    ADD_FAILURE() << "expected one proxy, found " << proxies.size();
    if (proxies.empty()) return nullptr;
  }
  const Proxy p = TakeProxy();
  EXPECT_EQ(kestrel::interop::FactoryClassName(p.cls), std::string(kestrel::interop::FactoryClassName(cls)));
  EXPECT_EQ(p.owned, owned);
  State().kept.push_back(p);
  return p.object;
}

void* KeepNext() {
  auto& proxies = State().proxies;
  if (proxies.empty()) return nullptr;
  const Proxy p = TakeProxy();
  State().kept.push_back(p);
  return p.object;
}

void ReleaseProxies() {
  auto proxies = std::exchange(State().kept, {});
  for (const Proxy& p : std::exchange(State().proxies, {})) proxies.push_back(p);
  for (const Proxy& p : proxies) {
    if (!p.owned) continue;
    Deleter deleter = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_deletersMutex);
      auto found = g_deleters.find(p.cls);
      if (found != g_deleters.end()) deleter = found->second;
    }
    if (deleter == nullptr) {
      ADD_FAILURE() << "no delete export known for " << kestrel::interop::FactoryClassName(p.cls);
      continue;
    }
    deleter(p.object);
  }
}

void SetDeleter(FactoryClass cls, Deleter deleter) {
  std::lock_guard<std::mutex> lock(g_deletersMutex);
  g_deleters[cls] = deleter;
}

std::optional<std::u16string> TakeBstr(win::BSTR text) {
  if (text == nullptr) return std::nullopt;
  std::u16string value(text, win::SysStringLen(text));
  win::SysFreeString(text);
  return value;
}

std::string StringResult(void* handle) {
  return handle == nullptr ? std::string() : *static_cast<std::string*>(handle);
}

Bstr::Bstr(const std::u16string& text)
    : text_(win::SysAllocStringLen(text.data(), static_cast<win::UINT>(text.size()))) {}

Bstr::~Bstr() { win::SysFreeString(text_); }

}  // namespace host
