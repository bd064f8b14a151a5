// The three entry points the library links against. Everything else is
// reached through the function tables.
#pragma once

#include "engine/include/KestrelTypes.h"

#define KESTREL_ENTRY extern "C" __attribute__((visibility("default")))

// Starts the engine for the calling thread. Returns 0 or an error code.
KESTREL_ENTRY kestrel::ASErrorCode KestrelInit(const kestrel::KestrelInitRecord* record);

// Gives the calling thread a zeroed block of blockSize bytes, reachable by
// win::TlsGetValue(*tlsIndex). Returns non-zero on success.
KESTREL_ENTRY kestrel::ASInt32 KestrelInitThreadLocalData(kestrel::ASUns32* tlsIndex, kestrel::ASUns32 blockSize);

// The "Core" table.
KESTREL_ENTRY kestrel::EngineTable KestrelGetCoreHFT();
