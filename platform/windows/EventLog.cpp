/*
 * Keeps an event log in memory: sources are registered under numeric handles, reports through a
 * live handle are appended to a bounded queue, and test hooks drain the queue or force
 * registration to fail. One mutex guards all of this state, and each function takes it for its
 * whole run.
 */
#include "win/EventLog.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win/System.h"
#include "win/TestHooks.h"

namespace win {
namespace {

// Like a system log set to overwrite as needed: the oldest records go first.
constexpr std::size_t kMaxRecords = 4096;

struct EventLogState {
  std::mutex mutex;
  // Handles are numbers that are never reused, so a stale handle is refused.
  std::uintptr_t nextHandle = 1;
  std::map<std::uintptr_t, std::u16string> sources;
  std::deque<test::EventRecord> records;
  bool failRegistration = false;
  // Counts attempts, so a refused registration is included.
  long registrations = 0;
};

EventLogState& State() {
  static EventLogState state;
  return state;
}

std::uintptr_t HandleKey(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

HANDLE RegisterEventSourceW(const WCHAR* serverName, const WCHAR* sourceName) {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.registrations;
  // Only the local log exists, so naming a server fails as an unreachable one.
  if (serverName != nullptr && *serverName != 0) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  if (sourceName == nullptr || *sourceName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Checked after the arguments, so a forced failure does not hide a bad name.
  if (s.failRegistration) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::uintptr_t key = s.nextHandle++;
  s.sources.emplace(key, sourceName);
  return reinterpret_cast<HANDLE>(key);
}

BOOL ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, void*, WORD numStrings, DWORD,
                  const WCHAR** strings, void*) {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto source = s.sources.find(HandleKey(eventLog));
  if (source == s.sources.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (numStrings != 0 && strings == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source's name is copied, so the record outlives deregistration.
  test::EventRecord record{source->second, type, category, eventId, {}};
  // Strings are joined by line feeds and a null one counts as empty: "a", null, "b" gives "a", an
  // empty line, "b".
  for (WORD i = 0; i < numStrings; ++i) {
    if (i != 0) record.text += u'\n';
    if (strings[i] != nullptr) record.text += strings[i];
  }
  // Dropping one before adding one keeps the queue at kMaxRecords or fewer.
  if (s.records.size() == kMaxRecords) s.records.pop_front();
  s.records.push_back(std::move(record));
  return 1;
}

BOOL DeregisterEventSource(HANDLE eventLog) {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.sources.erase(HandleKey(eventLog)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return 1;
}

namespace test {

// Returns the records oldest first and empties the log, so each is taken once.
std::vector<EventRecord> TakeEventRecords() {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<EventRecord> taken(s.records.begin(), s.records.end());
  s.records.clear();
  return taken;
}

void FailEventSourceRegistration(bool fail) {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failRegistration = fail;
}

long EventSourceRegistrationCount() {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.registrations;
}

long OpenEventSourceCount() {
  EventLogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<long>(s.sources.size());
}

}  // namespace test
}  // namespace win
