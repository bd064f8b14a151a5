// Test-only views of the engine's pages, outside the library's exports.
#pragma once

#include <string>

#include "engine/include/KestrelPageTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// The references a page handle holds; 0 once it has ended.
KESTREL_TEST_API int PageReferences(PDPage page);
// Live page handles, process-wide.
KESTREL_TEST_API long LivePages();

}  // namespace kestrel::test

