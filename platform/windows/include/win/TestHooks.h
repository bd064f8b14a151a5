// Test-only controls of the Windows layer. Never used by the library itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/Types.h"

namespace win::test {

// Strings made by SysAllocString* and not yet freed, process-wide.
WIN_API long LiveBstrCount();

// On the calling thread, lets that many more SysAllocString* calls succeed
// and makes the next one fail; negative undoes it.
WIN_API void FailBstrAllocationAfter(long successes);

// Calls of MultiByteToWideChar and WideCharToMultiByte so far, process-wide.
WIN_API long ConversionCallCount();

// Replaces the file name GetModuleFileNameW reports for every module;
// an empty name makes it fail. ClearModuleFileName restores the real one.
WIN_API void SetModuleFileName(const std::u16string& name);
WIN_API void ClearModuleFileName();

// Collects the debugger output from now on; TakeDebugOutput returns what was
// collected and empties it.
WIN_API void CaptureDebugOutput(bool on);
WIN_API std::string TakeDebugOutput();

// One event written with ReportEventW: the source it was registered under,
// and its insertion strings joined by '\n'.
struct EventRecord {
  std::u16string source;
  WORD type;
  WORD category;
  DWORD eventId;
  std::u16string text;
};

// The events written and not yet taken, oldest first; taking empties the
// list. Only the latest few thousand are kept.
WIN_API std::vector<EventRecord> TakeEventRecords();

// Makes every RegisterEventSourceW fail (ERROR_ACCESS_DENIED) until undone.
WIN_API void FailEventSourceRegistration(bool fail);

// Calls of RegisterEventSourceW so far, failed ones included; event-source
// handles registered and not yet deregistered. Both process-wide.
WIN_API long EventSourceRegistrationCount();
WIN_API long OpenEventSourceCount();


// Global memory blocks allocated and not yet freed, process-wide.
WIN_API long LiveGlobalBlocks();

// How the test plays the user of the print dialog: PrintDlgW (not in
// return-default mode) then answers as if the user had chosen this and
// pressed OK, or Cancel.
struct PrintDialogAnswer {
  bool confirm = true;
  std::u16string printer;        // empty: the default queue
  std::uint16_t fromPage = 0;    // 0: all pages
  std::uint16_t toPage = 0;
  std::int16_t copies = 1;
  bool collate = false;
  std::int16_t duplex = 0;       // DMDUP_* value; 0: the queue's default
};
// From now on every dialog is answered so, process-wide, until
// StopAnsweringPrintDialogs.
WIN_API void AnswerPrintDialogs(const PrintDialogAnswer& answer);
WIN_API void StopAnsweringPrintDialogs();
// Dialogs answered so far, process-wide.
WIN_API long PrintDialogsShown();

// Makes the trays of a queue report these names, position by position, as
// a driver might (an empty name, say, which no CUPS queue can have); an
// empty list undoes it.
WIN_API void SetTrayNames(const std::string& queue, const std::vector<std::u16string>& names);

// Printer handles opened and not yet closed, process-wide.
WIN_API long OpenPrinterCount();

}  // namespace win::test
