// Typed calls of every catalogue slot through the calling thread's tables:
//   kestrel::binding::Cos::DictGetByText(dict, "Key")
// looks the table up in the thread's record and calls its entry.
#pragma once

#include <utility>

#include "engine/include/KestrelCatalogue.h"
#include "model/binding/EngineTables.h"

namespace kestrel::binding {

#define KESTREL_SLOT_CALL(table, offset, name, result, params)                                         \
  namespace table {                                                                                    \
  template <class... Args>                                                                             \
  inline result name(Args&&... args) {                                                                 \
    auto* fn = reinterpret_cast<slot_types::table::name*>(                                             \
        const_cast<void*>(GetEngineTables().Table(TableId::table)[offset / 4]));                       \
    return fn(std::forward<Args>(args)...);                                                            \
  }                                                                                                    \
  }
KESTREL_SLOTS(KESTREL_SLOT_CALL)
#undef KESTREL_SLOT_CALL

// The same calls for giving back what an operation holds (a read stream, a
// file, a block, a text) when its end comes: they reach the engine also
// after a .NET callback terminated the library under the operation, since
// the engine keeps the thread's block after a shutdown. Only for releases.
namespace release {
#define KESTREL_SLOT_RELEASE(table, offset, name, result, params)                                      \
  namespace table {                                                                                    \
  template <class... Args>                                                                             \
  inline result name(Args&&... args) {                                                                 \
    auto* fn = reinterpret_cast<slot_types::table::name*>(                                             \
        const_cast<void*>(GetEngineTablesForRelease().Table(TableId::table)[offset / 4]));             \
    return fn(std::forward<Args>(args)...);                                                            \
  }                                                                                                    \
  }
KESTREL_SLOTS(KESTREL_SLOT_RELEASE)
#undef KESTREL_SLOT_RELEASE
}  // namespace release

// Typed calls of the extensions' slots through the tables the thread's
// record last fetched (GetExtensionTable), which the caller has checked:
//   kestrel::binding::ext::PDFProcessor::Initialize()
namespace ext {
#define KESTREL_EXTENSION_SLOT_CALL(extension, offset, name, result, params)                          \
  namespace extension {                                                                               \
  template <class... Args>                                                                            \
  inline result name(Args&&... args) {                                                                \
    auto* fn = reinterpret_cast<extension_types::extension::name*>(const_cast<void*>(                 \
        GetEngineTables().extensions[static_cast<unsigned>(ExtensionId::extension)][offset / 4]));     \
    return fn(std::forward<Args>(args)...);                                                           \
  }                                                                                                   \
  }
KESTREL_EXTENSION_SLOTS(KESTREL_EXTENSION_SLOT_CALL)
#undef KESTREL_EXTENSION_SLOT_CALL
}  // namespace ext

// Calls a slot of a given table pointer, for tables not in the record.
template <class Fn, class... Args>
inline auto CallSlot(EngineTable table, unsigned offset, Args&&... args) {
  auto* fn = reinterpret_cast<Fn*>(const_cast<void*>(table[offset / 4]));
  return fn(std::forward<Args>(args)...);
}

}  // namespace kestrel::binding
