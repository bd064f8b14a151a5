// Whether the process has a shared library mapped, without loading it: the
// tests of the libraries the engine loads on first use ask it before any
// test runs and after the feature has been used.
#pragma once

#include <dlfcn.h>

namespace testsupport {

inline bool Loaded(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

}  // namespace testsupport
