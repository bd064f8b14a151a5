/*
 * These tests drive the exports that start, configure and terminate the library, and those of its
 * log parameters. A constructor export delivers its CLibrary as a proxy, after which the library
 * counts as initialised on the calling thread, and calls from another thread are refused. Engine
 * hooks let a test make the start fail or look at the settings the engine was given. Refused
 * values leave a pending exception, which a test must claim before TearDown looks for leftovers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/testing/KestrelTestHooks.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;
using kestrel::CLibrary;
using kestrel::CLogParams;
using kestrel::interop::FactoryClass;

class LibraryExports : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
    kestrel::test::ResetHooks();
  }
  static CLibrary* NewLibrary() {
    EXPECT_EQ(CSharp_new_Library__SWIG_0(), 0);
    return host::Expect<CLibrary>(FactoryClass::Library);
  }
};

TEST_F(LibraryExports, LifeOfTwoLibrariesOnOneThread) {
  std::thread([] {
    EXPECT_EQ(CSharp_Library_Initialized(), 0u);  // a fresh thread; no callback
    EXPECT_TRUE(host::NoPending());
    CLibrary* first = NewLibrary();
    CLibrary* second = NewLibrary();
    CSharp_Library_Terminate(first);
    // The thread holds two libraries and one termination has been made, so the engine has to stay
    // up. It goes down with the second, and terminating that one again must not disturb the count.
    EXPECT_EQ(CSharp_Library_Initialized(), 1u);
    CSharp_Library_Terminate(second);
    EXPECT_EQ(CSharp_Library_Initialized(), 0u);
    CSharp_Library_Terminate(second);  // again: nothing
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();  // the deletes of detached handles do nothing more
    EXPECT_TRUE(host::NoPending());
  }).join();
}

TEST_F(LibraryExports, FailedStartHandsNothingOver) {
  kestrel::test::FailInit(0x40000005);
  EXPECT_EQ(CSharp_new_Library__SWIG_1(0), 0);
  // The number is the injected code in decimal: 0x40000005 is 1073741829. The constructor reports
  // it as Application, not as the Library kind, and the thread is left uninitialised.
  host::ExpectPending(Kind::Application, "Kestrel Library Error: Error during initialization, Error number: 1073741829");
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(CSharp_Library_Initialized(), 0u);
}

TEST_F(LibraryExports, TerminateWhereNotInitialised) {
  CLibrary* library = NewLibrary();
  // The library is up on the test's thread but not on this one, so the refusal depends on the
  // calling thread and not on the state of the object.
  std::thread([&] {
    CSharp_Library_Terminate(library);
    host::ExpectPending(Kind::Application, "The Kestrel Library is not initialized on the current thread.");
  }).join();
  CSharp_Library_Terminate(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLibrary *");
}

TEST_F(LibraryExports, ConstructorArgumentsAreChecked) {
  CSharp_new_Library__SWIG_2(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<std::wstring > const & type is null");
  std::vector<std::u16string> dirs;
  host::Bstr cmap(u"/cmap");
  CSharp_new_Library__SWIG_4(&dirs, cmap, nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_Library__SWIG_5(&dirs, cmap, cmap, nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  EXPECT_TRUE(host::Proxies().empty());
  host::Bstr unicode(u"/unicode");
  CSharp_new_Library__SWIG_4(&dirs, cmap, unicode, 0);
  host::Expect<CLibrary>(FactoryClass::Library);
  // Reading the engine's startup settings shows that the second string landed in the right place.
  // An exchange of the two directories inside the export would put /cmap here.
  EXPECT_EQ(kestrel::test::Settings().startup.unicodeDir, u"/unicode");
}

TEST_F(LibraryExports, PropertiesAndTheirMessages) {
  EXPECT_EQ(host::StringResult(CSharp_Library_VKestrelVersion_get()), "15.0.4P3d");  // no library needed
  EXPECT_EQ(host::TakeBstr(CSharp_Library_QMXVersion_get()), u"15.7.41");
  CLibrary* library = NewLibrary();

  host::Bstr folder(u"/tmp/kestrel-exports");
  CSharp_Library_DefaultTempPath_set(library, folder);
  EXPECT_EQ(host::TakeBstr(CSharp_Library_DefaultTempPath_get(library)), u"/tmp/kestrel-exports");
  host::Bstr empty(u"");
  // Empty and null mean different things for this setter. An empty string is refused and the old
  // path stays, while null is accepted and brings back the engine's default path.
  CSharp_Library_DefaultTempPath_set(library, empty);
  host::ExpectPending(Kind::Application, "Can't set temporary path to an empty file name");
  CSharp_Library_DefaultTempPath_set(library, nullptr);  // back to the engine's own
  EXPECT_TRUE(host::NoPending());
  EXPECT_NE(host::TakeBstr(CSharp_Library_DefaultTempPath_get(library)), u"/tmp/kestrel-exports");

  CSharp_Library_DefaultTempStore_set(library, 3);
  host::ExpectPending(Kind::Application, "Unsupported temporary storage type");
  // The memory limit is tied to the storage type, so the order of calls matters: the limit is
  // refused while the type is Disk and accepted once type 2 is set. The refused type 3 above
  // changed nothing.
  CSharp_Library_DefaultTempStoreMemLimit_set(library, 5);
  host::ExpectPending(Kind::Application, "You can't change memory amount for Disk storage type");
  CSharp_Library_DefaultTempStore_set(library, 2);
  CSharp_Library_DefaultTempStoreMemLimit_set(library, 1000);
  EXPECT_EQ(CSharp_Library_DefaultTempStoreMemLimit_get(library), 1000);
  CSharp_Library_DefaultTempStoreMemLimit_set(library, -1);
  host::ExpectPending(Kind::Application, "Memory limit can't be less than 0");

  // The setter takes a flag as an integer, and a nonzero value counts as true: 7 goes in and 1
  // comes back.
  CSharp_Library_AllowRelaxedSyntax_set(library, 7);
  EXPECT_EQ(CSharp_Library_AllowRelaxedSyntax_get(library), 1u);
  EXPECT_EQ(CSharp_Library_AllowOpeningXFA_get(nullptr), 0u);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLibrary *");
  CSharp_Library_LogParams_set(library, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLogParams");
}

TEST_F(LibraryExports, LogParamsAreACopyUntilSetAgain) {
  CSharp_new_LogParams();
  CLogParams* params = host::Expect<CLogParams>(FactoryClass::LogParams);
  EXPECT_EQ(CSharp_LogParams_LogOutputFlags_get(params), 2);
  EXPECT_EQ(host::TakeBstr(CSharp_LogParams_LogFileName_get(params)), u"");
  EXPECT_EQ(host::TakeBstr(CSharp_LogParams_LogFormat_get(params)), u"%T | %s | %e | %m");

  CLibrary* library = NewLibrary();
  CSharp_LogParams_LogOutputFlags_set(params, 0);
  CSharp_Library_LogParams_set(library, params);
  // The library took its copy while the flags were 0, so this 7 stays in the caller's object.
  // LogParams_get then hands out another object that still reads 0; to apply a change, the
  // parameters must be set again.
  CSharp_LogParams_LogOutputFlags_set(params, 7);
  EXPECT_EQ(CSharp_LogParams_LogOutputFlags_get(params), 7);
  CSharp_Library_LogParams_get(library);
  EXPECT_EQ(CSharp_LogParams_LogOutputFlags_get(host::Expect<CLogParams>(FactoryClass::LogParams)), 0);

  CSharp_LogParams_LogFormat_set(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_LogParams_LogFileName_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLogParams *");
  CSharp_delete_LogParams(nullptr);  // does nothing
}

}  // namespace
