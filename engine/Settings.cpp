// Engine-wide settings: the temporary path and storage, relaxed syntax, the
// opening of XFA forms, and the directories given at start-up.
#include <cstdlib>
#include <mutex>

#include "engine/EngineInternal.h"
#include "engine/Handles.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::engine {
namespace {

// The engine's own file system for temporary files kept in memory.
struct RamFileSys {
  int unused;
} g_ramFileSys;

struct SettingsState {
  std::mutex mutex;
  ASPathName tempPath = nullptr;  // the engine's own copy
  ASFileSys tempFileSys = nullptr;
  ASInt32 ramLimit = 0;
  bool relaxedSyntax = false;
  bool openXFA = true;
  test::StartupRecord startup;
};

SettingsState& State() { return Lasting<SettingsState>(); }

ASPathName DefaultTempPath() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += "kestrel";
  return slots::OrbiSupport::PathFromText(nullptr, Atom("Cstring"), path.c_str(), nullptr);
}

std::u16string Copy(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

std::vector<std::u16string> CopyList(const char16_t* const* list, ASUns32 count) {
  std::vector<std::u16string> out;
  for (ASUns32 i = 0; list != nullptr && i < count; ++i) out.push_back(Copy(list[i]));
  return out;
}

}  // namespace

void RecordStartup(const KestrelInitRecord& record) {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.startup.flags = record.flags;
  state.startup.resourceDirs = CopyList(record.resourceDirs, record.resourceDirCount);
  state.startup.cmapDir = Copy(record.cmapDir);
  state.startup.unicodeDir = Copy(record.unicodeDir);
  state.startup.moduleDirs = CopyList(record.moduleDirs, record.moduleDirCount);
  state.startup.colorProfileDirs = CopyList(record.colorProfileDirs, record.colorProfileDirCount);
}

std::vector<std::u16string> ResourceDirs() {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.startup.resourceDirs;
}

std::vector<std::u16string> ColorProfileDirs() {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.startup.colorProfileDirs;
}

namespace slots::KestrelLibrary {

void SetTempPath(ASFileSys fs, ASPathName path) {
  if (fs != nullptr) Raise(kErrBadParameter);
  // The engine keeps its own copy; the caller releases the one it passed.
  ASPathName copy = path != nullptr ? CopyPathName(path) : nullptr;
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.tempPath != nullptr) OrbiSupport::ReleasePathName(nullptr, state.tempPath);
  state.tempPath = copy;
}

ASPathName GetTempPath(ASFileSys fs) {
  if (fs != nullptr) Raise(kErrBadParameter);
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.tempPath == nullptr) state.tempPath = DefaultTempPath();
  return state.tempPath;
}

}  // namespace slots::KestrelLibrary

namespace slots::OrbiSupport {

void SetTempFileSys(ASFileSys fs) {
  if (fs != nullptr && fs != reinterpret_cast<ASFileSys>(&g_ramFileSys)) Raise(kErrBadParameter);
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.tempFileSys = fs;
}

ASFileSys GetRamFileSys() { return reinterpret_cast<ASFileSys>(&g_ramFileSys); }

void SetRamFileSysLimit(ASInt32 limit) {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.ramLimit = limit;
}

}  // namespace slots::OrbiSupport

namespace slots::QMExtras {

void SetAllowRelaxedSyntax(ASBool allow) {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.relaxedSyntax = allow != 0;
}

ASBool GetAllowRelaxedSyntax() {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.relaxedSyntax ? 1 : 0;
}

void SetAllowOpeningXFA(ASBool allow) {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.openXFA = allow != 0;
}

ASBool GetAllowOpeningXFA() {
  SettingsState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.openXFA ? 1 : 0;
}

}  // namespace slots::QMExtras

}  // namespace kestrel::engine

namespace kestrel::test {

EngineSettings Settings() {
  auto& state = engine::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  EngineSettings out;
  out.tempFileSysIsRam = state.tempFileSys == reinterpret_cast<ASFileSys>(&engine::g_ramFileSys);
  out.ramLimit = state.ramLimit;
  out.relaxedSyntax = state.relaxedSyntax;
  out.openXFA = state.openXFA;
  out.startup = state.startup;
  return out;
}

}  // namespace kestrel::test
