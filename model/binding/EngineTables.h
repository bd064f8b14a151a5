// The calling thread's record of engine function tables, engine start and
// termination, and the engine exception frames around calls.
#pragma once

#include <string>

#include "engine/include/KestrelCatalogue.h"

namespace kestrel {

// One per thread, in the engine's thread block.
struct EngineTables {
  struct Entry {
    EngineTable table;
    ASUns32 version;
  };
  Entry entries[kTableCount];
  EngineTable extensions[kExtensionCount];

  EngineTable Table(TableId id) const { return entries[static_cast<unsigned>(id)].table; }
  ASUns32 Version(TableId id) const { return entries[static_cast<unsigned>(id)].version; }
};

inline constexpr char kNotInitializedMessage[] = "The Kestrel Library is not initialized on the current thread.";

// The calling thread's record; throws std::runtime_error
// kNotInitializedMessage unless this thread started the engine.
EngineTables& GetEngineTables();

// The calling thread's record also after its engine was shut down (the
// engine keeps the thread's block): for releases only, see
// binding::release. Throws the not-initialised error on a thread that never
// started the engine.
EngineTables& GetEngineTablesForRelease();

// Whether GetEngineTables would succeed on this thread.
bool EngineStarted();

// Names the calling thread's running engine: a number that changes with
// every start and stop; 0 while none runs.
unsigned EngineSession();

// Starts the engine on the calling thread and fetches its tables. Returns 0,
// KestrelInit's error code, or 1 when the thread block or a table cannot be
// had; on failure the engine is left stopped.
ASErrorCode StartEngine(const KestrelInitRecord& record);

// Looks a table up by name and wanted version; stores the table and the
// version obtained (0 when none) and returns whether one was found.
bool FetchEngineTable(const char* name, ASUns32 wanted, ASUns32& version, EngineTable& table);

// Shuts the engine down for the calling thread.
void TerminateEngine();

// Fetches an extension table afresh (version 1) into the thread's record;
// null when the engine has none.
EngineTable GetExtensionTable(ExtensionId id);

// The handler of the export frames: throws KestrelLibraryError for the
// engine's current error.
[[noreturn]] void ThrowEngineError();

// Opens an engine exception frame for its lifetime when the thread's
// library is initialised; an engine error inside it calls handler, which
// throws (by default KestrelLibraryError, as the exports want). A call into
// .NET made inside it may terminate the library: the frame is then gone
// with the engine, and the destructor pops nothing (and never throws).
class EngineExceptionFrame {
 public:
  explicit EngineExceptionFrame(ASExceptionHandler handler = &ThrowEngineError);
  ~EngineExceptionFrame();
  EngineExceptionFrame(const EngineExceptionFrame&) = delete;
  EngineExceptionFrame& operator=(const EngineExceptionFrame&) = delete;

 private:
  unsigned session_;  // 0: no frame was pushed
};

}  // namespace kestrel
