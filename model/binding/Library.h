// The per-thread handle on the engine: the first CLibrary on a thread starts
// the engine there, the last one to terminate disposes everything made under
// it and shuts the engine down. It also holds the library-wide settings.
#pragma once

#include <atomic>
#include <boost/shared_ptr.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelTypes.h"
#include "model/framework/HasImplementation.h"
#include "model/framework/LogParams.h"

namespace kestrel {

using kestrel::framework::CLogParams;

// Temporary storage types.
inline constexpr std::int32_t kTempStoreDisk = 1;
inline constexpr std::int32_t kTempStoreMemory = 2;

// The state of one thread's libraries; the root container of the thread.
// Runs on the thread whose engine stops, after everything under its
// library was disposed and before the engine goes: state that names engine
// handles is dropped there, since a later engine may reuse nothing of it.
void AddEngineStopHook(void (*hook)());

class CLibraryImpl : public kestrel::framework::ContainerImpl {
 public:
  CLibraryImpl();
  ~CLibraryImpl();

  // Counts one more library; the first starts the engine. Returns 0 or the
  // engine's start-up error (the count is then taken back).
  ASErrorCode Init(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
                   const std::u16string& unicodeDir, const std::u16string& colorProfileDir, std::int32_t flags);
  // Gives one count back; the last one on the starting thread shuts down.
  void Release();
  void ApplyLogParams();

  bool HasCount();
  PDDoc GetScratchDocument();

  CLogParams logParams;

 private:
  // Disposes everything under the library and stops the engine.
  void ShutDown(bool runPendingCalls);

  boost::recursive_mutex lock_;
  std::uint32_t owningThread_;
  // Changed under the lock; read without it by the frame of every call.
  std::atomic<std::int32_t> count_{0};
  bool engineStarted_ = false;
  boost::shared_ptr<kestrel::framework::DisposalManager> manager_;
  bool scratchMade_ = false;
  boost::shared_ptr<PDDocRec> scratch_;
};

class CLibrary : public kestrel::framework::Container, public kestrel::framework::HasPerThreadImplementation<CLibraryImpl> {
 public:
  CLibrary();
  explicit CLibrary(std::int32_t flags);
  explicit CLibrary(const std::vector<std::u16string>& resourceDirs, std::int32_t flags = 0);
  CLibrary(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
           const std::u16string& unicodeDir, std::int32_t flags);
  CLibrary(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
           const std::u16string& unicodeDir, const std::u16string& colorProfileDir, std::int32_t flags);
  // Terminates this handle; an error is logged, as a destructor cannot throw.
  ~CLibrary() override;
  // Each handle holds one count; copies would give one count back twice.
  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;

  // Gives back this handle's count; a second call does nothing.
  void Terminate();

  static bool Initialized();
  static void CheckInitialized();
  // A new handle on the calling thread's library.
  static CLibrary GetCurrentLibrary();
  static PDDoc GetScratchDocument();

  static std::string GetKestrelVersion();
  static std::u16string GetQMXVersion();
  static std::u16string GetResourceDirectory();
  static std::u16string GetInstallLocation();
  static void UseLocalResourceDirectory();

  static CLogParams GetLogParams();
  static void SetLogParams(CLogParams params);

  // The folder of the engine's temporary files; null when it has none.
  static std::unique_ptr<std::u16string> GetDefaultTempPath();
  // Null restores the engine's default.
  static void SetDefaultTempPath(const std::u16string* path);

  std::int32_t GetDefaultTempStore() const { return tempStore_; }
  void SetDefaultTempStore(std::int32_t type);
  std::int32_t GetDefaultTempStoreMemLimit() const { return memLimit_; }
  void SetDefaultTempStoreMemLimit(std::int32_t limit);

  static bool GetAllowRelaxedSyntax();
  static void SetAllowRelaxedSyntax(bool allow);
  static bool GetAllowOpeningXFA();
  static void SetAllowOpeningXFA(bool allow);

 private:
  void Start(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
             const std::u16string& unicodeDir, const std::u16string& colorProfileDir, std::int32_t flags);
  // The calling thread's implementation; throws the not-initialised error
  // when the thread has none.
  static CLibraryImpl& ThreadImpl();

  bool attached_ = true;
  std::int32_t tempStore_ = kTempStoreDisk;
  std::int32_t memLimit_ = 0;
};

}  // namespace kestrel
