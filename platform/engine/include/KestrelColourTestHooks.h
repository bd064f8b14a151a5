// Test-only views of the engine's content objects.
#pragma once

#include "KestrelColourTypes.h"
#include "KestrelTestHooks.h"

namespace kestrel::test {

// The references a content object holds; 0 once it is freed.
KESTREL_TEST_API int ContentObjectReferences(PDEObject object);
// Live content objects, process-wide.
KESTREL_TEST_API long LiveContentObjects();
// Live colour-profile and colour-transform handles, process-wide.
KESTREL_TEST_API long LiveColourProfiles();
KESTREL_TEST_API long LiveColourTransforms();

}  // namespace kestrel::test
