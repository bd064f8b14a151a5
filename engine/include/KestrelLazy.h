// Libraries reached through dlopen on first use rather than linked, so that
// a process that never uses their feature does not map them (they were a
// large share of every process's start-up). A namespace per library names
// it with KESTREL_LAZY_LIBRARY("libname.so.N") and each function it calls
// with KESTREL_LAZY_CALL(name); callers write ns::name(...) where the plain
// function would be called, and its types and macros stay the library's.
// Without the library every call returns its type's zero, or the value
// KESTREL_LAZY_CALL_OR gives.
#pragma once

#include <dlfcn.h>

namespace kestrel::lazy {

template <class F>
F* Find(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

}  // namespace kestrel::lazy

// The library's handle, kept for the process's life; null if it is missing.
#define KESTREL_LAZY_LIBRARY(soname)                                     \
  inline void* Library() {                                               \
    static void* const library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);  \
    return library;                                                      \
  }

#define KESTREL_LAZY_CALL_OR(name, missing)                                                      \
  template <class... Args>                                                                       \
  auto name(Args... args) -> decltype(::name(args...)) {                                         \
    using Function = decltype(::name);                                                           \
    static Function* const function = ::kestrel::lazy::Find<Function>(Library(), #name);         \
    if (function == nullptr) return missing;                                                     \
    return function(args...);                                                                    \
  }
#define KESTREL_LAZY_CALL(name) KESTREL_LAZY_CALL_OR(name, decltype(::name(args...))())
