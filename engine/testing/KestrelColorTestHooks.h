// Test-only views of the engine's content objects.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// The references a content object holds; 0 once it is freed.
KESTREL_TEST_API int ContentObjectReferences(PDEObject object);
// Live content objects, process-wide.
KESTREL_TEST_API long LiveContentObjects();
// Live color-profile and color-transform handles, process-wide.
KESTREL_TEST_API long LiveColorProfiles();
KESTREL_TEST_API long LiveColorTransforms();

}  // namespace kestrel::test
