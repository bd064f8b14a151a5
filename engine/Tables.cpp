// The engine's function tables, filled from the catalogue, and their lookup
// by name and version.
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/include/KestrelEntry.h"

namespace kestrel::engine {
namespace {

// Every slot is entered through a trampoline. Engine errors leave a slot
// through the frame's handler, by design; memory running out anywhere in a
// slot becomes the engine's own error too, raised once the catch is left, so
// the handler never runs from inside a catch of ours. In the test-only
// engine the trampoline also lets a test make the next call of a slot fail.
template <TableId Table, unsigned Offset, auto Fn>
struct Trampoline;

template <TableId Table, unsigned Offset, class R, class... P, R (*Fn)(P...)>
struct Trampoline<Table, Offset, Fn> {
  static R Call(P... args) {
    try {
#ifdef KESTREL_ENGINE_TEST_HOOKS
      CheckInjectedFault(Table, Offset);
#endif
      return Fn(args...);
    } catch (const std::bad_alloc&) {
    }
    Raise(kErrNoMemory);
  }
};

constexpr unsigned EntryCount(TableId table) {
  unsigned count = 0;
#define KESTREL_SLOT_COUNT(t, offset, name, result, params) \
  if (table == TableId::t && offset / 4 + 1 > count) count = offset / 4 + 1;
  KESTREL_SLOTS(KESTREL_SLOT_COUNT)
#undef KESTREL_SLOT_COUNT
  return count;
}

struct Table {
  const char* name;
  ASUns32 version;
  std::vector<void*> entries;
};

std::array<Table, kTableCount> BuildTables() {
  std::array<Table, kTableCount> tables{{
#define KESTREL_TABLE_ENTRY(id, name, version) \
  {name, version, std::vector<void*>(EntryCount(TableId::id) == 0 ? 1 : EntryCount(TableId::id))},
      KESTREL_TABLES(KESTREL_TABLE_ENTRY)
#undef KESTREL_TABLE_ENTRY
  }};
#define KESTREL_SLOT_FILL(t, offset, name, result, params)                                                  \
  tables[static_cast<unsigned>(TableId::t)].entries[offset / 4] = reinterpret_cast<void*>(                  \
      &Trampoline<TableId::t, offset, static_cast<slot_types::t::name*>(&slots::t::name)>::Call);
  KESTREL_SLOTS(KESTREL_SLOT_FILL)
#undef KESTREL_SLOT_FILL
  return tables;
}

std::array<Table, kTableCount>& Tables() {
  static std::array<Table, kTableCount> tables = BuildTables();
  return tables;
}

}  // namespace

std::optional<TableId> FindTableId(const std::string& name) {
  for (unsigned i = 0; i < kTableCount; ++i) {
    if (name == Tables()[i].name) return static_cast<TableId>(i);
  }
  return std::nullopt;
}

const char* TableName(TableId table) { return Tables()[static_cast<unsigned>(table)].name; }

namespace slots::Core {

EngineTable GetTable(ASAtom name, ASUns32 version) {
  const char* text = AtomGetString(name);
  Hooks& hooks = GetHooks();
  {
    std::lock_guard<std::mutex> lock(hooks.mutex);
    if (hooks.removedTables.count(text) != 0) return nullptr;
  }
  for (Table& table : Tables()) {
    if (std::strcmp(table.name, text) == 0) {
      return version <= table.version ? table.entries.data() : nullptr;
    }
  }
  return FindExtensionTable(text, version);
}

}  // namespace slots::Core

namespace slots::OrbiSupport {

ASUns32 GetTableVersion(EngineTable table) {
  for (Table& t : Tables()) {
    if (t.entries.data() != table) continue;
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    auto forced = hooks.forcedVersions.find(t.name);
    return forced != hooks.forcedVersions.end() ? forced->second : t.version;
  }
  return kUnknownVersion;
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine

kestrel::EngineTable KestrelGetCoreHFT() {
  try {
    return kestrel::engine::Tables()[static_cast<unsigned>(kestrel::TableId::Core)].entries.data();
  } catch (...) {  // the tables could not be built: no engine
    return nullptr;
  }
}
