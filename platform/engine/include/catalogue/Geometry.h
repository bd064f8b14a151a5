// Slots of the geometry conversions between doubles and the engine's
// fixed-point and single-precision records.
#pragma once

#define KESTREL_SLOTS_GEOMETRY(S)
