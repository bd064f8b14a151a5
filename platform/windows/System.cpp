#include "win/System.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Internal.h"
#include "win/TestHooks.h"

namespace win {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

std::atomic<long> g_conversions{0};

struct MessageEntry {
  DWORD code;
  const char* text;
};

// The system messages the library can meet; each ends as Windows ends them.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {1, "The function is not valid.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The path cannot be found.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available to process this command.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {80, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_MR_MID_NOT_FOUND, "The system cannot find message text for the message number.\r\n"},
    {ERROR_INVALID_FLAGS, "The flags are not valid.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1722, "The server is unavailable.\r\n"},
    {1801, "The printer name is not valid.\r\n"},
};

// Debugger output capture.
std::mutex g_debugMutex;
bool g_captureDebug = false;
std::string g_debugText;

// Module file name override for tests.
std::mutex g_moduleMutex;
std::optional<std::u16string> g_moduleName;

// Thread-local storage: each slot carries a generation so a value set before
// the slot was freed is not seen by the slot's next owner. The per-thread
// values are plain data, so they stay readable while the thread's other
// clean-up runs at its end.
constexpr DWORD kTlsSlots = 64;
// An odd generation marks an allocated slot. Read without the lock on the
// fast path; changed only under it.
std::mutex g_tlsMutex;
std::atomic<std::uint32_t> g_tlsGeneration[kTlsSlots];
struct TlsEntry {
  std::uint32_t generation = 0;
  void* value = nullptr;
};
thread_local TlsEntry t_tls[kTlsSlots];

std::u16string RealModuleFileName(HMODULE module) {
  std::string path;
  if (module != nullptr) {
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) return {};
    path = info.dli_fname;
  }
  if (path.empty() || path.find('/') == std::string::npos) {
    // The program itself, or a name the loader kept without a directory.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    if (path.empty()) path.assign(buffer, static_cast<std::size_t>(n));
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) path = resolved;
  return detail::Utf8ToUtf16(path);
}

}  // namespace

namespace detail {
void CountConversion() { g_conversions.fetch_add(1, std::memory_order_relaxed); }
}  // namespace detail

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

void SetLastErrorFromErrno(int e) {
  DWORD code;
  switch (e) {
    case 0: code = ERROR_SUCCESS; break;
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EROFS: code = ERROR_ACCESS_DENIED; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EEXIST: code = 80; break;
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case ENOSPC: code = 112; break;
    default: code = 31; break;
  }
  t_lastError = code;
}

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = nullptr;
  for (const auto& m : kMessages) {
    if (m.code == messageId) text = m.text;
  }
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::size_t len = std::strlen(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(copy, text, len + 1);
    *reinterpret_cast<char**>(buffer) = copy;
  } else {
    if (size <= len) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, text, len + 1);
  }
  return static_cast<DWORD>(len);
}

void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}

HMODULE GetModuleHandleFromAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return info.dli_fbase;
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size) {
  std::optional<std::u16string> overridden;
  {
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    overridden = g_moduleName;
  }
  const std::u16string name = overridden ? *overridden : RealModuleFileName(module);
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() >= size) {
    std::memcpy(buffer, name.data(), (size - 1) * sizeof(WCHAR));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  return static_cast<DWORD>(name.size());
}

void OutputDebugStringA(const char* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> lock(g_debugMutex);
  // Without a debugger listening, Windows drops the text; so do we.
  if (g_captureDebug) g_debugText += text;
}

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

DWORD TlsAlloc() {
  std::lock_guard<std::mutex> lock(g_tlsMutex);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if ((g_tlsGeneration[i].load(std::memory_order_relaxed) & 1) == 0) {
      g_tlsGeneration[i].fetch_add(1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(g_tlsMutex);
  if (index >= kTlsSlots || (g_tlsGeneration[index].load(std::memory_order_relaxed) & 1) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  g_tlsGeneration[index].fetch_add(1, std::memory_order_release);
  return 1;
}

void* TlsGetValue(DWORD index) {
  if (index >= kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  t_lastError = ERROR_SUCCESS;
  const TlsEntry& e = t_tls[index];
  return e.generation == g_tlsGeneration[index].load(std::memory_order_acquire) ? e.value : nullptr;
}

BOOL TlsSetValue(DWORD index, void* value) {
  if (index >= kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::uint32_t generation = g_tlsGeneration[index].load(std::memory_order_acquire);
  if ((generation & 1) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  t_tls[index] = {generation, value};
  return 1;
}

namespace test {

long ConversionCallCount() { return g_conversions.load(std::memory_order_relaxed); }

void SetModuleFileName(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(g_moduleMutex);
  g_moduleName = name;
}

void ClearModuleFileName() {
  std::lock_guard<std::mutex> lock(g_moduleMutex);
  g_moduleName.reset();
}

void CaptureDebugOutput(bool on) {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  g_captureDebug = on;
  g_debugText.clear();
}

std::string TakeDebugOutput() {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  return std::exchange(g_debugText, {});
}

}  // namespace test
}  // namespace win
