// Test-only controls of the engine, outside the library's exports. The
// library never calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelReportTypes.h"
#include "engine/include/KestrelTypes.h"

#define KESTREL_TEST_API __attribute__((visibility("default")))

namespace kestrel::test {

// Undoes every hook below, process-wide.
KESTREL_TEST_API void ResetHooks();

// Table lookups: hide a table, or make GetTableVersion report a version
// (kUnknownVersion for "cannot tell").
KESTREL_TEST_API void RemoveTable(const char* name);
KESTREL_TEST_API void ForceTableVersion(const char* name, ASUns32 version);

// Start-up: KestrelInit fails with code (0: succeeds again); the thread
// block cannot be had.
KESTREL_TEST_API void FailInit(ASErrorCode code);
KESTREL_TEST_API void FailThreadBlock(bool fail);
// KestrelInit runs out of memory while it records the start-up record.
KESTREL_TEST_API void RunOutOfMemoryInInit(bool fail);

// The calling thread's next call of the slot raises code.
KESTREL_TEST_API void RaiseAtNextCall(const char* table, ASUns32 offset, ASErrorCode code);


// The engine's budgets by name ("ContentOperators", "FormNesting", ...):
// sets one process-wide (false for an unknown name); ResetBudgets, and
// ResetHooks, bring back every default.
KESTREL_TEST_API bool SetBudget(const char* name, std::uint64_t value);
KESTREL_TEST_API void ResetBudgets();

// The calling thread's open exception frames.
KESTREL_TEST_API int FrameDepth();

// Replaces the engine's message for code; null leaves the code without one.
KESTREL_TEST_API void SetErrorMessage(ASErrorCode code, const char* message);

// Live engine objects, process-wide: memory blocks and path names.
KESTREL_TEST_API long LiveMemoryBlocks();
KESTREL_TEST_API long LivePathNames();
// Engine streams (read and write) not yet closed, process-wide.
KESTREL_TEST_API long LiveStreams();

// Every permission request answers status, without looking at the
// document, until ResetHooks.
KESTREL_TEST_API void ForcePermStatus(ASInt32 status);

// The calling thread's nth read from now on (1: the next) of a document's
// file bytes by an update runs out of memory; 0 arms none.
KESTREL_TEST_API void RunOutOfMemoryAtFileRead(int nth);

// The calling thread's next update appended to its document's own file
// fails (kErrFileWrite) once it has written bytes of its section; -1
// disarms.
KESTREL_TEST_API void FailAppendAfter(long long bytes);

// Makes the calling thread's next redaction pass fail (kErrGeneral) once
// it has redacted its nth page, before anything is committed; 0 disarms.
KESTREL_TEST_API void FailRedactionAtPage(int nth);

// A copy of the record the last save was given, process-wide.
KESTREL_TEST_API PDSaveRecord LastSaveRecord();

// Optimizers made, destroyed and live, process-wide.
struct OptimizerCounts {
  long made = 0;
  long destroyed = 0;
  long live = 0;
};
KESTREL_TEST_API OptimizerCounts OptimizerCount();

// Calls a report procedure as a long operation would: the texts as engine
// text objects (null for none), with a details container when asked.
KESTREL_TEST_API void SendReport(ReportProc proc, void* data, ASInt16 kind, ASErrorCode code,
                                 const char16_t* message, const char16_t* text, bool withDetails);
// Report details containers not yet destroyed, process-wide.
KESTREL_TEST_API long LiveCabinets();

// Live documents, process-wide.
KESTREL_TEST_API long LiveDocuments();
// Closed documents whose qpdf state the engine's reaper thread freed,
// since the process started; and a wait until it freed all it was given.
KESTREL_TEST_API long DocumentsFreedLater();
KESTREL_TEST_API void WaitForFreedDocuments();
// Engine objects alive that may hold qpdf objects of a document (contents,
// elements, resources), process-wide.
KESTREL_TEST_API long LiveQpdfHolders();

// Live text objects, process-wide.
KESTREL_TEST_API long LiveTextObjects();

// Collection schema handles not yet given back, process-wide.
KESTREL_TEST_API long LiveCollectionSchemas();

// What the last KestrelInit was given.
struct StartupRecord {
  ASUns32 flags = 0;
  std::vector<std::u16string> resourceDirs;
  std::u16string cmapDir;
  std::u16string unicodeDir;
  std::vector<std::u16string> moduleDirs;
  std::vector<std::u16string> colorProfileDirs;
};

// The engine-wide settings.
struct EngineSettings {
  bool tempFileSysIsRam = false;
  ASInt32 ramLimit = 0;
  bool relaxedSyntax = false;
  bool openXFA = true;
  StartupRecord startup;
};
KESTREL_TEST_API EngineSettings Settings();

// Whether the calling thread's engine is started (KestrelInit without a
// later shutdown).
KESTREL_TEST_API bool ThreadStarted();

}  // namespace kestrel::test
