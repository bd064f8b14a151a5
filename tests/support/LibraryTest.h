// A test that plays .NET on a thread with its library made: every callback
// registered and the library handed over first; at the end no exception may
// be pending, and every proxy handed over (the library's too) is released.
#pragma once

#include <gtest/gtest.h>

#include "model/binding/Library.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"

namespace kestrel::test {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(kestrel::interop::FactoryClass::Library);
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }
};

}  // namespace kestrel::test
