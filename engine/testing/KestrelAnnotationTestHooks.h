// Test-only hooks of the engine's annotations, outside the library's exports.
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Adds code to the document's recorded errors, as the engine records a
// problem it meets while drawing a page.
KESTREL_TEST_API void RecordDocumentError(PDDoc doc, ASErrorCode code);

// Annotation copy data made and not yet released, and the calls that
// released copy data or tried to, process-wide.
KESTREL_TEST_API long LiveAnnotCopyData();
KESTREL_TEST_API long AnnotCopyDataReleaseCalls();

}  // namespace kestrel::test
