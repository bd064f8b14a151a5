// Handles of optional content: groups, configurations, membership
// dictionaries and contexts.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A group, a configuration and a membership dictionary are named by their
// dictionary: the handle carries that dictionary's CosObj words, so one
// object has one handle, and it dies with the object or its document.
struct PDOCGRec;
using PDOCG = PDOCGRec*;
struct PDOCConfigRec;
using PDOCConfig = PDOCConfigRec*;
struct PDOCMDRec;
using PDOCMD = PDOCMDRec*;
// A context is the engine's own record; its handle is never reused.
struct PDOCContextRec;
using PDOCContext = PDOCContextRec*;

// Called by DocEnumOCConfigs with each configuration; zero stops the walk.
using PDOCConfigEnumProc = ASBool (*)(PDOCConfig config, void* data);

// Base states of a configuration.
inline constexpr ASInt32 kOCBaseStateOn = 0;
inline constexpr ASInt32 kOCBaseStateOff = 1;
inline constexpr ASInt32 kOCBaseStateUnchanged = 2;

// Visibility policies of a membership dictionary.
inline constexpr ASInt32 kOCPolicyAllOn = 0;
inline constexpr ASInt32 kOCPolicyAnyOn = 1;
inline constexpr ASInt32 kOCPolicyAnyOff = 2;
inline constexpr ASInt32 kOCPolicyAllOff = 3;

// Drawing modes of a context.
inline constexpr ASInt32 kOCDrawVisible = 0;    // by the groups' states
inline constexpr ASInt32 kOCDrawAll = 1;        // everything, whatever the states
inline constexpr ASInt32 kOCDrawNoOptional = 2; // nothing that is optional

}  // namespace kestrel
