// Test-only views of the fonts the engine makes from system fonts.
#pragma once

#include "engine/include/KestrelFontTypes.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::test {

// The creation flags a content font was made with from a system font; -1
// for a font not made so.
KESTREL_TEST_API ASInt32 MadeFontFlags(PDEFont font);
// How many font-completion calls the engine has had, process-wide.
KESTREL_TEST_API long FontCompletionCalls();
// How many font dictionaries the engine has read, process-wide.
KESTREL_TEST_API long FontDictionaryReads();
// How many records of made fonts the engine keeps (by font and by dictionary).
KESTREL_TEST_API long MadeFontRecords();
// How many font readings the engine keeps for dictionaries of no document's
// (those of fonts it made).
KESTREL_TEST_API long ScratchFontReadings();

}  // namespace kestrel::test
