#include "model/binding/EngineTables.h"

#include <cstdio>
#include <stdexcept>

#include "engine/include/KestrelEntry.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "win/System.h"

namespace kestrel {
namespace {

// Whether the calling thread's tables are usable: -1 until the thread's
// first start, then 0 or 1. Plain data, so it can still be read while the
// thread's clean-up shuts the library down.
thread_local signed char t_engineStarted = -1;
// The record in the engine's thread block while the flag is 1, so that the
// lookup of every engine call is a plain thread-local read.
thread_local EngineTables* t_tables = nullptr;
// Counts the starts and stops of the calling thread's engine, so that a
// frame can tell whether the engine it was pushed on still runs.
thread_local unsigned t_session = 0;
// The record of an engine shut down on this thread (not one that failed to
// start), whose releases still reach it.
thread_local EngineTables* t_shutDownTables = nullptr;

// Where the engine keeps each thread's block; written by the engine.
ASUns32 g_tlsIndex = win::TLS_OUT_OF_INDEXES;

constexpr ASUns32 kFallbackVersions[] = {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002, 0x20001};
constexpr ASUns32 kBetaBit = 0x80000000u;

struct TableRequest {
  TableId id;
  ASUns32 version;
};

// The order in which start-up fetches the tables.
constexpr TableRequest kStartupFetches[] = {
    {TableId::OrbiSupport, 0x80000}, {TableId::Core, 0x50000},           {TableId::KestrelLibrary, 0x60000},
    {TableId::Cos, 0x60000},         {TableId::PDModel, 0x60000},        {TableId::PDFEditWrite, 0x60000},
    {TableId::PDFEditRead, 0x60000}, {TableId::PDSysFont, 0x40000},      {TableId::PagePDEContent, 0x60000},
    {TableId::PDSWrite, 0x60000},    {TableId::PDSRead, 0x60000},        {TableId::ASExtra, 0x60000},
    {TableId::PDMetadata, 0x60000},  {TableId::OrbiColorHFT, 0x60000},   {TableId::QMExtras, 0x90001},
};

constexpr const char* kTableNames[] = {
#define KESTREL_TABLE_NAME(id, name, version) name,
    KESTREL_TABLES(KESTREL_TABLE_NAME)
#undef KESTREL_TABLE_NAME
};

constexpr const char* kExtensionNames[] = {
#define KESTREL_EXTENSION_NAME(id, name) name,
    KESTREL_EXTENSIONS(KESTREL_EXTENSION_NAME)
#undef KESTREL_EXTENSION_NAME
};

void SetStarted(bool started) {
  ++t_session;
  t_shutDownTables = nullptr;
  t_engineStarted = started ? 1 : 0;
  t_tables = started ? static_cast<EngineTables*>(win::TlsGetValue(g_tlsIndex)) : nullptr;
  if (t_tables == nullptr) t_engineStarted = 0;
}

EngineTables::Entry& EntryOf(EngineTables& tables, TableId id) { return tables.entries[static_cast<unsigned>(id)]; }

}  // namespace

bool EngineStarted() { return t_engineStarted == 1 && t_tables != nullptr; }

unsigned EngineSession() { return EngineStarted() ? t_session : 0; }

EngineTables& GetEngineTables() {
  if (t_engineStarted == 1 && t_tables != nullptr) return *t_tables;
  throw std::runtime_error(kNotInitializedMessage);
}

EngineTables& GetEngineTablesForRelease() {
  if (t_engineStarted == 1 && t_tables != nullptr) return *t_tables;
  if (t_engineStarted == 0 && t_shutDownTables != nullptr) return *t_shutDownTables;
  throw std::runtime_error(kNotInitializedMessage);
}

bool FetchEngineTable(const char* name, ASUns32 wanted, ASUns32& version, EngineTable& table) {
  const ASAtom atom = binding::Core::AtomFromString(name);
  EngineTable found = nullptr;
  ASUns32 obtained = 0;

  // Modern lookup: only an engine whose support table is recent enough
  // reports the versions of its tables.
  if (GetEngineTables().Version(TableId::OrbiSupport) >= 0x60000) {
    found = binding::Core::GetTable(atom, wanted);
    if (found != nullptr) {
      const ASUns32 reported = binding::OrbiSupport::GetTableVersion(found);
      if (reported != kUnknownVersion) obtained = reported;
    }
  }
  if (obtained == 0) {
    // Walk the known versions down to the wanted one. A table of unknown
    // version found above is kept only when the walk stops at once.
    for (ASUns32 entry : kFallbackVersions) {
      if (entry < wanted) {
        if (found != nullptr) obtained = entry;
        break;
      }
      found = binding::Core::GetTable(atom, entry);
      if (found != nullptr) {
        obtained = entry;
        break;
      }
    }
    if (obtained == 0) found = nullptr;
  }

  table = found;
  version = obtained;
  if (version == 0) {
    char text[256];
    std::snprintf(text, sizeof text, "failed on %s version %s%x\n", name, (wanted & kBetaBit) ? "(beta)" : "",
                  wanted & ~kBetaBit);
    win::OutputDebugStringA(text);
  }
  return version != 0;
}

namespace {

// Stops an engine whose start failed after KestrelInit, reaching the
// shutdown entry without the record when the record cannot help.
void StopFailedStart() {
  try {
    EngineTable library = nullptr;
    if (EngineStarted()) library = GetEngineTables().Table(TableId::KestrelLibrary);
    if (library == nullptr) {
      namespace core = slot_types::Core;
      const EngineTable coreTable = KestrelGetCoreHFT();
      const ASAtom atom = binding::CallSlot<core::AtomFromString>(coreTable, core::AtomFromString_offset, "KestrelLibrary");
      for (ASUns32 version : {0x60000u, 0x50001u, 0x50000u}) {
        library = binding::CallSlot<core::GetTable>(coreTable, core::GetTable_offset, atom, version);
        if (library != nullptr) break;
      }
    }
    if (library != nullptr) {
      binding::CallSlot<slot_types::KestrelLibrary::Shutdown>(library, slot_types::KestrelLibrary::Shutdown_offset);
    }
  } catch (...) {
    // The start failed already; a failure to stop must not hide that.
  }
  SetStarted(false);
}

ASErrorCode FetchStartupTables() {
  EngineTables& tables = GetEngineTables();
  EntryOf(tables, TableId::Core) = {KestrelGetCoreHFT(), 0x20000};

  // Probe the support table: its own version decides how the lookups work.
  EngineTables::Entry& support = EntryOf(tables, TableId::OrbiSupport);
  support.table = binding::Core::GetTable(binding::Core::AtomFromString("OrbiSupport"), 0x60000);
  if (support.table != nullptr) {
    support.version = 0x60000;
    support.version = binding::OrbiSupport::GetTableVersion(support.table);
  }

  for (const TableRequest& request : kStartupFetches) {
    EngineTables::Entry& entry = EntryOf(tables, request.id);
    if (!FetchEngineTable(kTableNames[static_cast<unsigned>(request.id)], request.version, entry.version,
                          entry.table)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

ASErrorCode StartEngine(const KestrelInitRecord& record) {
  if (t_engineStarted == -1) t_engineStarted = 0;

  if (const ASErrorCode result = KestrelInit(&record); result != 0) return result;

  if (KestrelInitThreadLocalData(&g_tlsIndex, sizeof(EngineTables)) == 0) {
    StopFailedStart();
    return 1;
  }
  SetStarted(true);
  try {
    if (FetchStartupTables() == 0) return 0;
  } catch (...) {
    StopFailedStart();
    throw;
  }
  StopFailedStart();
  return 1;
}

void TerminateEngine() {
  EngineTables* tables = t_tables;
  binding::KestrelLibrary::Shutdown();
  SetStarted(false);
  t_shutDownTables = tables;
}

EngineTable GetExtensionTable(ExtensionId id) {
  EngineTables& tables = GetEngineTables();
  const unsigned index = static_cast<unsigned>(id);
  const ASAtom atom = binding::Core::AtomFromString(kExtensionNames[index]);
  EngineTable table = binding::Core::GetTable(atom, 1);
  tables.extensions[index] = table;
  return table;
}

void ThrowEngineError() {
  // What the error is about (an object, a path), when the engine names it.
  const char* detail = binding::Core::GetErrorDetail();
  const std::u16string about = detail != nullptr ? kestrel::framework::UTF8ToUTF16Lenient(detail) : std::u16string();
  throw kestrel::framework::KestrelLibraryError(binding::Core::GetErrorCode(), u"Kestrel Library Error", about, u"");
}

EngineExceptionFrame::EngineExceptionFrame(ASExceptionHandler handler)
    : session_(CLibrary::Initialized() ? EngineSession() : 0) {
  if (session_ != 0) binding::Core::PushExceptionFrame(0, handler);
}

EngineExceptionFrame::~EngineExceptionFrame() {
  // A callback may have terminated the library meanwhile: its frames went
  // with that engine, and a later start has frames of its own.
  if (session_ == 0 || EngineSession() != session_) return;
  try {
    binding::Core::PopExceptionFrame();
  } catch (...) {
    // Popping a frame the running engine holds does not fail.
  }
}

}  // namespace kestrel
