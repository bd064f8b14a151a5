// Test-only control of path data, outside the library's exports.
#pragma once

#include <vector>

#include "engine/include/KestrelContentTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// Until the path's data is next set, PathGetData answers words for it as
// they are, unchecked: data no path could hold, for the readers' checks.
KESTREL_TEST_API void SetRawPathData(PDEObject path, const std::vector<ASInt32>& words);

}  // namespace kestrel::test
