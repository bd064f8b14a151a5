// Test-only counts of the engine's word finders and word lists.
#pragma once

#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Word finders not yet destroyed, and page word lists held, process-wide.
KESTREL_TEST_API long LiveWordFinders();
KESTREL_TEST_API long LiveWordLists();
// The version the last word finder was made with.
KESTREL_TEST_API long LastWordFinderVersion();

}  // namespace kestrel::test
