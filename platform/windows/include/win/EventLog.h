// The event log. There is no system event log here: records go to an
// in-memory log of the layer that tests can read (win/TestHooks.h).
#pragma once

#include "win/Types.h"

namespace win {

// Event types.
inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

// A handle on the event source sourceName of the computer serverName (null
// or empty: the local one, the only one there is). Returns null on failure
// and sets the last error.
WIN_API HANDLE RegisterEventSourceW(const WCHAR* serverName, const WCHAR* sourceName);

// Writes one event with numStrings insertion strings. The user and the
// binary data are accepted and not kept. Returns 0 on failure and sets the
// last error.
WIN_API BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, void* userSid,
                          WORD numStrings, DWORD dataSize, const WCHAR** strings, void* rawData);

// Closes a handle made by RegisterEventSourceW.
WIN_API BOOL DeregisterEventSource(HANDLE eventLog);

}  // namespace win
