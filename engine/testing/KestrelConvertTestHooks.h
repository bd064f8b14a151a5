// Test-only controls of the conversion extensions (see KestrelTestHooks.h).
#pragma once

#include <string>

#include "engine/include/KestrelConvertTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

enum class ExtensionFault {
  kNone,
  kInitializeFails,  // initialise answers 0
  kTableCheckFails,  // the table check answers 0 for the extension's table
  kEngineError,      // the conversion raises kErrConvertFindings
  kAnswerZero,       // the conversion answers 0 (nothing made) without an error
};
// For the extension of that name ("VNTR:PDFProcessor" ...), process-wide,
// until ResetHooks.
KESTREL_TEST_API void SetExtensionFault(const char* extension, ExtensionFault fault);

// Calls of an extension's initialise and terminate, process-wide.
struct ExtensionCalls {
  long initialized = 0;  // answered nonzero
  long terminated = 0;
};
KESTREL_TEST_API ExtensionCalls ExtensionCallCounts(const char* extension);

// Each PDF/A or PDF/X conversion lasts at least this long; the most that
// ran at once, process-wide.
KESTREL_TEST_API void SetConversionDelay(int milliseconds);
KESTREL_TEST_API int MostConversionsAtOnce();

// The save flags the PDF/A and PDF/X conversions answer from now on.
KESTREL_TEST_API void ForceConversionSaveFlags(ASUns16 flags, ASUns32 flags2);

// What the flattener was last given, process-wide.
struct FlattenCall {
  int calls = 0;
  ASInt32 first = 0, last = 0;
  FlattenerRecord record;
  FlattenerSettingsRecord settings;
  std::u16string description;
  bool hadDescription = false;
};
KESTREL_TEST_API FlattenCall LastFlattenCall();

// What the engine's check of the PDF/A (pdfx false) or PDF/X rules finds
// in a document, one line a finding; empty when it is clean.
KESTREL_TEST_API std::string ConformanceFindings(PDDoc doc, bool pdfx, ASInt32 type);

}  // namespace kestrel::test
