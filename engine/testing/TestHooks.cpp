/*
 * Sets up faults and answers for tests, and reports counts of the engine's live objects. Settings
 * that all threads share sit in one record behind its mutex, and each setter holds that lock while
 * it writes. One-shot faults and countdowns sit in the calling thread's own state, so they are set
 * without the lock. CheckInjectedFault consumes what RaiseAtNextCall armed, and ResetHooks puts
 * both kinds of setting back to their idle values.
 */
#include "engine/testing/KestrelTestHooks.h"

#include "engine/EngineInternal.h"
#include "engine/documents/Holders.h"
#include "engine/documents/Reaper.h"
#include "engine/files/ReadStreams.h"

namespace kestrel::engine {

// Called by the test-only engine's trampolines before every slot.
void CheckInjectedFault(TableId table, unsigned offset) {
  // A fault fires once: it is disarmed before Raise, which does not come back here, or the next
  // call of the same slot would fail too.
  InjectedFault& fault = Thread().fault;
  if (fault.armed && fault.table == table && fault.offset == offset) {
    fault.armed = false;
    Raise(fault.code);
  }
}

}  // namespace kestrel::engine

namespace kestrel::test {

using engine::GetHooks;

void ResetHooks() {
  engine::ResetConvertHooks();
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.removedTables.clear();
  hooks.forcedVersions.clear();
  hooks.failInit = 0;
  hooks.failThreadBlock = false;
  hooks.initOutOfMemory = false;
  hooks.messages.clear();
  hooks.permStatus.reset();
  ResetBudgets();
  engine::Thread().fault = {};
  engine::Thread().readsBeforeNoMemory = 0;
  engine::Thread().redactionFailAtPage = 0;
  engine::Thread().appendFailAfter = -1;
}

void RemoveTable(const char* name) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.removedTables.insert(name);
}

void ForceTableVersion(const char* name, ASUns32 version) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.forcedVersions[name] = version;
}

void FailInit(ASErrorCode code) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.failInit = code;
}

void RunOutOfMemoryInInit(bool fail) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.initOutOfMemory = fail;
}

void FailThreadBlock(bool fail) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.failThreadBlock = fail;
}

// A thread holds one pending fault, so a second call replaces the first. An unknown table name
// changes nothing, and a fault armed earlier stays armed.
void RaiseAtNextCall(const char* table, ASUns32 offset, ASErrorCode code) {
  auto id = engine::FindTableId(table);
  if (!id) return;
  engine::Thread().fault = {true, *id, offset, code};
}

void RunOutOfMemoryAtFileRead(int nth) { engine::Thread().readsBeforeNoMemory = nth > 0 ? nth : 0; }

// Idle is -1 here, not 0 as for the two counters beside it, because 0 is a real limit: no bytes at
// all. An argument of -5 is stored as -1.
void FailAppendAfter(long long bytes) { engine::Thread().appendFailAfter = bytes >= 0 ? bytes : -1; }

void FailRedactionAtPage(int nth) { engine::Thread().redactionFailAtPage = nth > 0 ? nth : 0; }

int FrameDepth() { return engine::Thread().depth; }

// Null stores an empty optional instead of erasing the entry, so "no message" stays distinct from
// "not replaced", the state ResetHooks restores.
void SetErrorMessage(ASErrorCode code, const char* message) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.messages[code] = message ? std::optional<std::string>(message) : std::nullopt;
}

long LiveMemoryBlocks() { return engine::LiveMemoryBlockCount(); }
long LiveStreams() { return engine::streams::LiveStreamCount(); }

long LivePathNames() { return engine::LivePathNameCount(); }

void ForcePermStatus(ASInt32 status) {
  auto& hooks = GetHooks();
  std::lock_guard<std::mutex> lock(hooks.mutex);
  hooks.permStatus = status;
}

long LiveDocuments() { return engine::LiveDocumentCount(); }
long DocumentsFreedLater() { return engine::reaper::FreedCount(); }
void WaitForFreedDocuments() { engine::reaper::WaitUntilFreed(); }
long LiveQpdfHolders() { return engine::LiveHolders(); }

long LiveTextObjects() { return engine::LiveTextObjectCount(); }

long LiveCollectionSchemas() { return engine::LiveCollectionSchemaCount(); }

bool ThreadStarted() { return engine::Thread().started; }

}  // namespace kestrel::test
