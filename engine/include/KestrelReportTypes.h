// Reports that long operations (conversions) make to their client.
#pragma once

#include "engine/include/KestrelTextTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A container of further details of a report. The client that receives one
// owns it and destroys it (ASExtra DestroyCabinet).
struct ASCabRec;
using ASCab = ASCabRec*;

// A report: its kind, an engine error code, a message and a second text
// (text objects the engine keeps, or null), details (or null) and the
// client's data. A null message means the engine's message for the code.
using ReportProc = void (*)(ASInt16 kind, ASErrorCode code, ASText message, ASText text, ASCab details,
                            void* data);

}  // namespace kestrel
