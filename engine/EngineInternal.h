// What the engine's own sources share: the slot functions, the calling
// thread's state, error raising and the test hooks' settings.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/include/KestrelCatalogue.h"
#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelReportTypes.h"

namespace kestrel::engine {

// One function per catalogue slot: kestrel::engine::slots::<table>::<name>.
namespace slots {
#define KESTREL_SLOT_DECLARATION(table, offset, name, result, params) \
  namespace table {                                                   \
  result name params;                                                 \
  }
KESTREL_SLOTS(KESTREL_SLOT_DECLARATION)
#undef KESTREL_SLOT_DECLARATION
}  // namespace slots

struct InjectedFault {
  bool armed = false;
  TableId table = TableId::Core;
  unsigned offset = 0;
  ASErrorCode code = 0;
};

// Plain data, so it stays usable while the thread's other clean-up runs at
// its end (the library may shut the engine down from there).
struct ThreadState {
  static constexpr int kMaxFrames = 256;
  ASExceptionHandler frames[kMaxFrames];  // innermost last
  int depth = 0;
  ASErrorCode error = 0;  // the last error raised
  char detail[192] = {};  // what it was about ("object 12 0"); mostly empty
  bool started = false;   // KestrelInit ran, no shutdown since
  InjectedFault fault;
  int readsBeforeNoMemory = 0;  // the test hooks' countdown; 0 when not armed
  int redactionFailAtPage = 0;  // the test hooks' page of a failing redaction pass; 0 when not armed
  long long appendFailAfter = -1;  // the test hooks' bytes before an in-place append fails; -1 when not armed
};

ThreadState& Thread();

// Raises an engine error: the innermost frame's handler is called (it
// throws); outside any frame a std::runtime_error is thrown.
[[noreturn]] void Raise(ASErrorCode code);
// The same, naming what the error is about (an object, a path).
[[noreturn]] void Raise(ASErrorCode code, const std::string& detail);

// Raises the injected error when the calling thread armed one for this slot
// (defined with the test hooks, called only by the test-only engine).
void CheckInjectedFault(TableId table, unsigned offset);
// Whether the calling thread's read of a document's file bytes is the one
// the test hooks made run out of memory.
bool TakeFileReadFault();

// The table of a name, if the catalogue has one.
std::optional<TableId> FindTableId(const std::string& name);
const char* TableName(TableId table);

// Settings of the test hooks, process-wide.
struct Hooks {
  std::mutex mutex;
  std::set<std::string> removedTables;
  std::map<std::string, ASUns32> forcedVersions;
  ASErrorCode failInit = 0;
  bool failThreadBlock = false;
  bool initOutOfMemory = false;
  std::map<ASErrorCode, std::optional<std::string>> messages;
  std::optional<ASInt32> permStatus;  // the answer of every permission request
};
Hooks& GetHooks();

// Live objects, for the test hooks.
long LiveMemoryBlockCount();
long LivePathNameCount();
long LiveDocumentCount();
long LiveTextObjectCount();
long LiveCollectionSchemaCount();

// Text objects for the engine's own slots: a new one holding units, and a
// copy of the units of one (NULs included). Both raise engine errors.
ASText NewTextObject(std::u16string units);
std::u16string TextObjectUnits(ASText text);

// A new path name for the same file.
ASPathName CopyPathName(ASPathName path);
// The POSIX path (UTF-8) of a default-file-system path name; raises
// kErrBadParameter for a dead one.
std::string PathNameText(ASPathName path);
// The POSIX path (UTF-8) of a disk path name, or null for an unknown one;
// it stays valid when the path name is released meanwhile.
std::shared_ptr<const std::string> FindDiskPath(ASPathName path);

// Keeps what the start-up record said, for the test hooks.
void RecordStartup(const KestrelInitRecord& record);
// The resource directories given at start-up (the font folders among them).
std::vector<std::u16string> ResourceDirs();
// The color-profile directories given at start-up.
std::vector<std::u16string> ColorProfileDirs();

// A text of a cabinet (core/Reports.cpp), if it holds one under key;
// raises kErrBadParameter for a dead cabinet.
std::optional<std::u16string> CabinetText(ASCab cabinet, const std::string& key);

// The table of a conversion extension by name, when version is one it
// provides (convert/); null otherwise.
EngineTable FindExtensionTable(const char* name, ASUns32 version);
// Undoes the conversion extensions' test hooks.
void ResetConvertHooks();

// Atoms of the names the engine itself compares against.
ASAtom Atom(const char* text);

}  // namespace kestrel::engine
