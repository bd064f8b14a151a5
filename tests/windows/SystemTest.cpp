#include "win/System.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "win/Printing.h"
#include "win/TestHooks.h"
#include "tests/support/LoadedLibrary.h"

namespace {

// The print system's library (and the two dozen it needs) is loaded on the
// first call to the print system, not with the library; a call then works
// as before: here no print system answers and the queue is not found.
TEST(System, PrintSystemLoadsOnFirstUse) {
  ASSERT_FALSE(testsupport::Loaded("libcups.so.2"));
  ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  win::HANDLE printer = nullptr;
  EXPECT_EQ(win::OpenPrinterW(u"no such queue", &printer, nullptr), 0);
  EXPECT_EQ(printer, nullptr);
  const win::DWORD error = win::GetLastError();
  EXPECT_TRUE(error == win::RPC_S_SERVER_UNAVAILABLE || error == win::ERROR_INVALID_PRINTER_NAME) << error;
  EXPECT_FALSE(win::LastPrintSystemMessage().empty());
  EXPECT_TRUE(testsupport::Loaded("libcups.so.2"));
}

TEST(System, LastErrorIsPerThread) {
  win::SetLastError(win::ERROR_ACCESS_DENIED);
  win::DWORD other = 1;
  std::thread([&] { other = win::GetLastError(); }).join();
  EXPECT_EQ(other, win::ERROR_SUCCESS);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::SetLastErrorFromErrno(ENOENT);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST(System, FormatMessageAllocatesTheSystemText) {
  char* text = nullptr;
  const win::DWORD n =
      win::FormatMessageA(win::FORMAT_MESSAGE_ALLOCATE_BUFFER | win::FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                          win::ERROR_ACCESS_DENIED, win::LANG_NEUTRAL_DEFAULT, reinterpret_cast<char*>(&text), 0,
                          nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "Access is denied.\r\n");
  EXPECT_EQ(n, 19u);
  win::LocalFree(text);

  text = nullptr;
  EXPECT_EQ(win::FormatMessageA(0x1100, nullptr, 0xDEADu, 0x400, reinterpret_cast<char*>(&text), 0, nullptr), 0u);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_MR_MID_NOT_FOUND);
}

TEST(System, ModuleFileNameOfThisProgram) {
  char16_t buffer[4096];
  const win::HMODULE self = win::GetModuleHandleFromAddress(reinterpret_cast<const void*>(&win::GetLastError));
  ASSERT_NE(self, nullptr);
  const win::DWORD n = win::GetModuleFileNameW(self, buffer, 4096);
  ASSERT_GT(n, 0u);
  const std::u16string name(buffer, n);
  EXPECT_EQ(name[0], u'/');
  EXPECT_NE(name.find(u"libQM150KestrelWin.so"), std::u16string::npos);

  // A buffer too small gets the cut name and the buffer's size.
  char16_t small[4];
  EXPECT_EQ(win::GetModuleFileNameW(self, small, 4), 4u);
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);

  win::test::SetModuleFileName(u"");
  EXPECT_EQ(win::GetModuleFileNameW(self, buffer, 4096), 0u);
  win::test::ClearModuleFileName();
}

TEST(System, DebugOutputCanBeCaptured) {
  win::test::CaptureDebugOutput(true);
  win::OutputDebugStringA("one\n");
  win::OutputDebugStringA(nullptr);
  win::OutputDebugStringA("two\n");
  EXPECT_EQ(win::test::TakeDebugOutput(), "one\ntwo\n");
  EXPECT_EQ(win::test::TakeDebugOutput(), "");
  win::test::CaptureDebugOutput(false);
  win::OutputDebugStringA("dropped");
  EXPECT_EQ(win::test::TakeDebugOutput(), "");
}

TEST(System, ThreadIdsDiffer) {
  const win::DWORD mine = win::GetCurrentThreadId();
  EXPECT_EQ(mine, win::GetCurrentThreadId());
  win::DWORD other = mine;
  std::thread([&] { other = win::GetCurrentThreadId(); }).join();
  EXPECT_NE(other, mine);
}

TEST(System, TlsValuesArePerThreadAndDieWithTheSlot) {
  const win::DWORD index = win::TlsAlloc();
  ASSERT_NE(index, win::TLS_OUT_OF_INDEXES);
  int value = 0;
  EXPECT_EQ(win::TlsGetValue(index), nullptr);
  EXPECT_TRUE(win::TlsSetValue(index, &value));
  EXPECT_EQ(win::TlsGetValue(index), &value);
  void* seen = &value;
  std::thread([&] { seen = win::TlsGetValue(index); }).join();
  EXPECT_EQ(seen, nullptr);

  EXPECT_TRUE(win::TlsFree(index));
  EXPECT_FALSE(win::TlsFree(index));
  EXPECT_FALSE(win::TlsSetValue(index, &value));
  const win::DWORD again = win::TlsAlloc();
  EXPECT_EQ(win::TlsGetValue(again), nullptr);  // the old value is not inherited
  win::TlsFree(again);
  EXPECT_EQ(win::TlsGetValue(5000), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

}  // namespace
