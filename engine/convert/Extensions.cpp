// The conversion extensions' tables, found by name through the Core lookup,
// their initialise and terminate on each thread, and their test hooks.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "engine/Handles.h"
#include "engine/convert/Convert.h"
#include "engine/testing/KestrelConvertTestHooks.h"

namespace kestrel::engine {
namespace {

// Hands out one table of function pointers per extension, found by name and built once for the
// whole process, with every filled slot wrapped so that running out of memory surfaces as an
// engine error. Initialise and terminate only flip a flag belonging to the calling thread, and
// RequireInitialized tests that same flag, so a thread has to initialise an extension before a
// conversion guarded by it. Tests steer all this through one ConvertHooks record behind a mutex:
// faults, a delay and forced save flags go in, call counts and the last flatten call come out.
// ConversionWatch applies the faults and the delay, and keeps the running counts in atomics
// outside that mutex.
constexpr ASUns32 kExtensionVersion = 1;

// A position in this list is used as an ExtensionId value and as a table index, so the order must
// match the enum's.
constexpr const char* kNames[] = {
#define KESTREL_EXTENSION_NAME(id, name) name,
    KESTREL_EXTENSIONS(KESTREL_EXTENSION_NAME)
#undef KESTREL_EXTENSION_NAME
};

// Memory running out in a slot becomes the engine's own error, as in the
// engine's other tables.
template <auto Fn>
struct Trampoline;

// Matching on the function pointer's own type recovers R and P, so Call gets exactly the signature
// of the slot it stands in for.
template <class R, class... P, R (*Fn)(P...)>
struct Trampoline<Fn> {
  static R Call(P... args) {
    try {
      return Fn(args...);
    } catch (const std::bad_alloc&) {
    }
    // Reached only after bad_alloc; other exceptions pass through untouched. Call has no value to
    // return here, so Raise must not come back.
    Raise(kErrNoMemory);
  }
};

// Offsets are in steps of 4 per slot: a highest offset of 12 is entry 3, giving a count of 4.
// Starting from 1 keeps each table non-empty, so its data() is a distinct, non-null address.
constexpr unsigned EntryCount(ExtensionId id) {
  unsigned count = 1;
#define KESTREL_EXTENSION_COUNT(extension, offset, name, result, params) \
  if (id == ExtensionId::extension && offset / 4 + 1 > count) count = offset / 4 + 1;
  KESTREL_EXTENSION_SLOTS(KESTREL_EXTENSION_COUNT)
#undef KESTREL_EXTENSION_COUNT
  return count;
}

using Tables = std::array<std::vector<void*>, kExtensionCount>;

// Entries whose offset no slot claims stay null.
Tables BuildTables() {
  Tables tables;
  for (unsigned i = 0; i < kExtensionCount; ++i) tables[i].assign(EntryCount(static_cast<ExtensionId>(i)), nullptr);
// The static_cast makes a slot function whose signature differs from its declared type fail to
// compile, before reinterpret_cast erases the type.
#define KESTREL_EXTENSION_FILL(extension, offset, name, result, params)                              \
  tables[static_cast<unsigned>(ExtensionId::extension)][offset / 4] = reinterpret_cast<void*>(        \
      &Trampoline<static_cast<extension_types::extension::name*>(&extensions::extension::name)>::Call);
  KESTREL_EXTENSION_SLOTS(KESTREL_EXTENSION_FILL)
#undef KESTREL_EXTENSION_FILL
  return tables;
}

// The vectors must not be resized once built: callers hold their data() pointers, and CheckTable
// recognises a table by that address.
Tables& ExtensionTables() {
  static Tables tables = BuildTables();
  return tables;
}

// Which extensions the calling thread has initialised.
thread_local bool t_initialized[kExtensionCount] = {};

struct ConvertHooks {
  std::mutex mutex;
  test::ExtensionFault faults[kExtensionCount] = {};
  test::ExtensionCalls calls[kExtensionCount];
  int delayMs = 0;
  // flags and flags2 count only while this is true.
  bool forceFlags = false;
  ASUns16 flags = 0;
  ASUns32 flags2 = 0;
  test::FlattenCall flatten;
};
ConvertHooks& GetConvertHooks() { return Lasting<ConvertHooks>(); }

std::atomic<int> g_running{0};
std::atomic<int> g_mostRunning{0};

int IndexOfName(const char* name) {
  for (unsigned i = 0; i < kExtensionCount; ++i) {
    if (std::strcmp(kNames[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

test::ExtensionFault FaultOf(ExtensionId id) {
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  return hooks.faults[static_cast<unsigned>(id)];
}

// The flag is no counter: two initialises followed by one terminate leave the thread
// uninitialised. An injected failure changes neither the flag nor the count. FaultOf has released
// the mutex before it is locked again here, which matters because std::mutex is not recursive.
ASUns16 Initialize(ExtensionId id) {
  if (FaultOf(id) == test::ExtensionFault::kInitializeFails) return 0;
  const unsigned index = static_cast<unsigned>(id);
  t_initialized[index] = true;
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  ++hooks.calls[index].initialized;
  return 1;
}

void Terminate(ExtensionId id) {
  const unsigned index = static_cast<unsigned>(id);
  t_initialized[index] = false;
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  ++hooks.calls[index].terminated;
}

}  // namespace

EngineTable FindExtensionTable(const char* name, ASUns32 version) {
  const int index = IndexOfName(name);
  // Versions up to 1, 0 included, get the same table; an unknown name or a higher version gets
  // null.
  if (index < 0 || version > kExtensionVersion) return nullptr;
  return ExtensionTables()[static_cast<unsigned>(index)].data();
}

// Call counts, the last flatten call and the highest number running carry on across a reset.
void ResetConvertHooks() {
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  for (auto& fault : hooks.faults) fault = test::ExtensionFault::kNone;
  hooks.delayMs = 0;
  hooks.forceFlags = false;
}

namespace convert {

void RequireInitialized(ExtensionId id) {
  if (!t_initialized[static_cast<unsigned>(id)]) Raise(kErrBadParameter);
}

ConversionWatch::ConversionWatch(ExtensionId id) {
  const test::ExtensionFault fault = FaultOf(id);
  // Raised before the count goes up: the destructor does not run for an unfinished constructor, so
  // a later raise would leave g_running one too high.
  if (fault == test::ExtensionFault::kEngineError) Raise(kErrConvertFindings);
  answerZero_ = fault == test::ExtensionFault::kAnswerZero;
  const int now = ++g_running;
  int most = g_mostRunning.load();
  // A failed exchange reloads most. With most 2 and now 3, if another thread stores 4 first, most
  // becomes 4 and the loop ends without lowering it.
  while (now > most && !g_mostRunning.compare_exchange_weak(most, now)) {
  }
  int delay = 0;
  {
    // The delay is copied under the lock and slept outside it, so other threads can reach the
    // hooks and overlap with this conversion, already counted.
    ConvertHooks& hooks = GetConvertHooks();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    delay = hooks.delayMs;
  }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

ConversionWatch::~ConversionWatch() { --g_running; }

bool ForcedSaveFlags(ASUns16& flags, ASUns32& flags2) {
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  // Both outputs are left as they were when nothing is forced.
  if (!hooks.forceFlags) return false;
  flags = hooks.flags;
  flags2 = hooks.flags2;
  return true;
}

void RecordFlattenCall(ASInt32 first, ASInt32 last, const FlattenerRecord& record) {
  test::FlattenCall call;
  call.first = first;
  call.last = last;
  call.record = record;
  // The copied record still holds the caller's pointers, so what they point at is copied
  // separately for tests that look after the call.
  if (record.settings != nullptr) call.settings = *record.settings;
  if (record.profileDescription != nullptr) {
    call.hadDescription = true;
    call.description = TextObjectUnits(record.profileDescription);
  }
  ConvertHooks& hooks = GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  // The whole stored call is replaced, so its running count has to be carried over first.
  call.calls = hooks.flatten.calls + 1;
  hooks.flatten = call;
}

}  // namespace convert

namespace slots::OrbiSupport {

// Answers 1 only for an address that is one of the known tables. The injected fault can turn that
// into 0 for an extension's table, not for the engine's own.
ASUns16 CheckTable(EngineTable table) {
  if (table == nullptr) return 0;
  for (unsigned i = 0; i < kExtensionCount; ++i) {
    if (ExtensionTables()[i].data() != table) continue;
    return FaultOf(static_cast<ExtensionId>(i)) == test::ExtensionFault::kTableCheckFails ? 0 : 1;
  }
  // The engine's own tables are whole too.
  for (unsigned i = 0; i < kTableCount; ++i) {
    if (Core::GetTable(Core::AtomFromString(TableName(static_cast<TableId>(i))), 0) == table) return 1;
  }
  return 0;
}

}  // namespace slots::OrbiSupport

namespace extensions {
// The engine:: qualifier is needed: inside the extension's namespace a plain Initialize would find
// the parameterless function being defined.
#define KESTREL_EXTENSION_LIFE(extension)                                       \
  namespace extension {                                                         \
  ASUns16 Initialize() { return engine::Initialize(ExtensionId::extension); }   \
  void Terminate() { engine::Terminate(ExtensionId::extension); }               \
  }
KESTREL_EXTENSION_LIFE(PDFProcessor)
KESTREL_EXTENSION_LIFE(XPS2PDF)
KESTREL_EXTENSION_LIFE(DIZavuderir)
#undef KESTREL_EXTENSION_LIFE
}  // namespace extensions

}  // namespace kestrel::engine

namespace kestrel::test {

void SetExtensionFault(const char* extension, ExtensionFault fault) {
  const int index = engine::IndexOfName(extension);
  // Unknown names are ignored, so a misspelt one sets no fault.
  if (index < 0) return;
  auto& hooks = engine::GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.faults[index] = fault;
}

ExtensionCalls ExtensionCallCounts(const char* extension) {
  const int index = engine::IndexOfName(extension);
  if (index < 0) return {};
  auto& hooks = engine::GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  return hooks.calls[index];
}

void SetConversionDelay(int milliseconds) {
  auto& hooks = engine::GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.delayMs = milliseconds;
}

int MostConversionsAtOnce() { return engine::g_mostRunning.load(); }

void ForceConversionSaveFlags(ASUns16 flags, ASUns32 flags2) {
  auto& hooks = engine::GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.forceFlags = true;
  hooks.flags = flags;
  hooks.flags2 = flags2;
}

FlattenCall LastFlattenCall() {
  auto& hooks = engine::GetConvertHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  return hooks.flatten;
}

}  // namespace kestrel::test
