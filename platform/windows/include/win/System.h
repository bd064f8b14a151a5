// Kernel services: last error, system messages, module file names, the
// debugger output, thread ids and thread-local storage.
#pragma once

#include "win/Types.h"

namespace win {

// The calling thread's last error.
WIN_API DWORD GetLastError();
WIN_API void SetLastError(DWORD code);
// Sets the last error from a C library errno value.
WIN_API void SetLastErrorFromErrno(int errnoValue);

// With FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, stores in
// *reinterpret_cast<char**>(buffer) a new text for messageId, ending in
// "\r\n", to be freed with LocalFree; returns its length. Returns 0 and sets
// ERROR_MR_MID_NOT_FOUND when the code has no message.
WIN_API DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer,
                             DWORD size, void* arguments);
WIN_API void* LocalFree(void* memory);

// The module that contains the given address; null when none does.
WIN_API HMODULE GetModuleHandleFromAddress(const void* address);
// The full file name of the module (null: the program). Returns the units
// written without the NUL; size when the name was cut to fit; 0 on failure.
WIN_API DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size);

// Sends text to the debugger output.
WIN_API void OutputDebugStringA(const char* text);

// A 32-bit id of the calling thread, unique among running threads.
WIN_API DWORD GetCurrentThreadId();

// Thread-local storage: an index names one pointer-sized value per thread.
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
WIN_API DWORD TlsAlloc();
WIN_API BOOL TlsFree(DWORD index);
WIN_API void* TlsGetValue(DWORD index);
WIN_API BOOL TlsSetValue(DWORD index, void* value);

}  // namespace win
