/*
 * Starts the engine for a thread when its first handle is made and stops it when the last one
 * goes. The CLibrary constructors all go through Start, which finds or makes the thread's
 * CLibraryImpl and has Init count the handle; Terminate gives that count back through Release.
 * ShutDown disposes what hangs under the library and only then lets the engine go. The remaining
 * members read or change settings, held by the thread's implementation, by the engine or, for
 * temporary storage, also by the handle.
 */
#include "model/binding/Library.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "win/System.h"

namespace kestrel {

using kestrel::framework::GetThreadDisposalManager;
using kestrel::framework::ToWideString;

namespace {

// Serialises engine starts of different threads.
std::mutex g_startupLock;

constexpr char kUnsupportedStore[] = "Unsupported temporary storage type";

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

// ---- CLibraryImpl ----

CLibraryImpl::CLibraryImpl() : owningThread_(win::GetCurrentThreadId()), manager_(GetThreadDisposalManager()) {}

// Covers an engine still running when the implementation goes, for instance because the last
// Release came from another thread. ProcessPending gets true here, where Release passes false.
CLibraryImpl::~CLibraryImpl() {
  if (!engineStarted_) return;
  try {
    ShutDown(true);
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

ASErrorCode CLibraryImpl::Init(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
                               const std::u16string& unicodeDir, const std::u16string& colorProfileDir,
                               std::int32_t flags) {
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  const std::int32_t oldCount = count_++;
  // An engine can outlive a count of 0 when the last Release ran on another thread; a new handle
  // then joins it instead of starting a second one. In both cases the directories and flags passed
  // are ignored.
  if (oldCount != 0 || engineStarted_) return 0;

  KestrelInitRecord record;
  // Bit 3 is cleared whatever the caller asks, the others pass unchanged: flags of 12 reach the
  // engine as 4.
  record.flags = static_cast<ASUns32>(flags) & ~ASUns32{8};

  const std::u16string resources = kestrel::framework::GetDefaultResourceDirectory();
  const std::u16string fontDir = resources + u"Font";
  const std::u16string cmap = cmapDir.empty() ? resources + u"CMap" : cmapDir;
  const std::u16string unicode = unicodeDir.empty() ? resources + u"Unicode" : unicodeDir;
  const std::u16string profiles = colorProfileDir.empty() ? resources + u"Color/Profiles" : colorProfileDir;

  std::vector<std::u16string> dirs{fontDir, cmap};
  if (const char* extra = std::getenv("QMX_ADDITIONAL_FONTS")) dirs.push_back(ToWideString(extra));
  dirs.insert(dirs.end(), resourceDirs.begin(), resourceDirs.end());
  std::vector<const char16_t*> dirPointers;
  // The pointers are taken only once dirs is complete, since a growing vector moves its strings
  // and could leave earlier pointers dangling. They and the other strings are locals, valid until
  // Init returns.
  for (const auto& dir : dirs) dirPointers.push_back(dir.c_str());

  const std::u16string moduleDir = kestrel::framework::GetModuleDirectory();
  const char16_t* moduleDirs[] = {moduleDir.c_str()};
  const char16_t* profileDirs[] = {profiles.c_str()};

  record.resourceDirs = dirPointers.data();
  record.resourceDirCount = static_cast<ASUns32>(dirPointers.size());
  record.cmapDir = cmap.c_str();
  record.unicodeDir = unicode.c_str();
  record.moduleDirCount = 1;
  record.moduleDirs = moduleDirs;
  record.colorProfileDirCount = 1;
  record.colorProfileDirs = profileDirs;

  std::lock_guard<std::mutex> startup(g_startupLock);
  const ASErrorCode result = StartEngine(record);
  if (result == 0) {
    engineStarted_ = true;
    // Set only at a real start, so a handle that joins a running engine leaves the current choice
    // alone.
    binding::QMExtras::SetAllowRelaxedSyntax(0);
  } else {
    --count_;
  }
  return result;
}

void CLibraryImpl::Release() {
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  --count_;
  // The engine belongs to the thread that made this implementation; a last count given back
  // elsewhere leaves it running for a later Init or the destructor.
  if (count_ == 0 && win::GetCurrentThreadId() == owningThread_ && engineStarted_) ShutDown(false);
}

namespace {

std::mutex& StopHookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<void (*)()>& StopHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

// Works on a copy, so the mutex is free while hooks run and a hook may itself call
// AddEngineStopHook; one added that way waits for the next stop. A std::exception from one hook is
// logged and the rest still run.
void RunEngineStopHooks() {
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> lock(StopHookMutex());
    hooks = StopHooks();
  }
  for (auto hook : hooks) {
    try {
      hook();
    } catch (const std::exception& e) {
      kestrel::framework::LogDisposalFailure(e.what());
    }
  }
}

}  // namespace

void AddEngineStopHook(void (*hook)()) {
  std::lock_guard<std::mutex> lock(StopHookMutex());
  StopHooks().push_back(hook);
}

// The children and pending disposals go first, in the body; the destructor of stop then ends the
// engine, also when the body throws. Objects can thus still reach the engine while they are
// disposed.
void CLibraryImpl::ShutDown(bool runPendingCalls) {
  // Whatever happens to the objects, the engine must be stopped.
  struct Stop {
    CLibraryImpl& impl;
    ~Stop() {
      // The scratch document is closed while the engine still runs; clearing the flag lets a later
      // engine get a new one.
      if (impl.scratchMade_) {
        try {
          impl.scratch_.reset();
        } catch (const std::exception& e) {
          kestrel::framework::LogDisposalFailure(e.what());
        }
        impl.scratchMade_ = false;
      }
      RunEngineStopHooks();
      try {
        TerminateEngine();
      } catch (const std::exception& e) {
        kestrel::framework::LogDisposalFailure(e.what());
      }
      impl.engineStarted_ = false;
    }
  } stop{*this};
  DisposeConnectedChildren();
  manager_->ProcessPending(runPendingCalls);
}

void CLibraryImpl::ApplyLogParams() { kestrel::framework::ApplyLogParams(logParams); }

bool CLibraryImpl::HasCount() {
  // Asked before every call: one read, no lock. The count changes only on
  // this implementation's own thread, so the answer is never stale there.
  return count_.load(std::memory_order_acquire) > 0;
}

// Makes the document on first request and hands out the same one until ShutDown; the pointer is
// borrowed, so callers must not close it.
PDDoc CLibraryImpl::GetScratchDocument() {
  std::lock_guard<boost::recursive_mutex> lock(lock_);
  if (!scratchMade_) {
    scratchMade_ = true;
    scratch_.reset(binding::PDModel::CreateDocument(), [](PDDoc doc) {
      try {
        binding::PDModel::CloseDocument(doc);
      } catch (const std::exception& e) {
        kestrel::framework::LogDisposalFailure(e.what());
      }
    });
  }
  return scratch_.get();
}

// ---- CLibrary ----

CLibrary::CLibrary() { Start({}, u"", u"", u"", 0); }
CLibrary::CLibrary(std::int32_t flags) { Start({}, u"", u"", u"", flags); }
CLibrary::CLibrary(const std::vector<std::u16string>& resourceDirs, std::int32_t flags) {
  Start(resourceDirs, u"", u"", u"", flags);
}
CLibrary::CLibrary(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
                   const std::u16string& unicodeDir, std::int32_t flags) {
  Start(resourceDirs, cmapDir, unicodeDir, u"", flags);
}
CLibrary::CLibrary(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
                   const std::u16string& unicodeDir, const std::u16string& colorProfileDir, std::int32_t flags) {
  Start(resourceDirs, cmapDir, unicodeDir, colorProfileDir, flags);
}

void CLibrary::Start(const std::vector<std::u16string>& resourceDirs, const std::u16string& cmapDir,
                     const std::u16string& unicodeDir, const std::u16string& colorProfileDir, std::int32_t flags) {
  // One implementation serves the thread: later handles find the link and only add to its count.
  if (ThreadLink() == nullptr) SetThreadImplementation(boost::shared_ptr<CLibraryImpl>(new CLibraryImpl));
  const boost::shared_ptr<CLibraryImpl>& impl = ThreadLink()->Get();
  SetContainerLink(kestrel::framework::WrappedWeakPtr<kestrel::framework::ContainerImpl>(
                       boost::weak_ptr<kestrel::framework::ContainerImpl>(impl)),
                   {});
  if (const ASErrorCode result = impl->Init(resourceDirs, cmapDir, unicodeDir, colorProfileDir, flags); result != 0) {
    attached_ = false;
    throw kestrel::framework::KestrelLibraryError(result, u"", u"", u"Error during initialization");
  }
}

CLibrary::~CLibrary() {
  try {
    Terminate();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

// Looks up the calling thread's implementation rather than a remembered one, so a handle must be
// terminated on the thread that made it.
void CLibrary::Terminate() {
  if (!attached_) return;
  if (!Initialized()) throw std::runtime_error(kNotInitializedMessage);
  ThreadLink()->Get()->Release();
  attached_ = false;
}

bool CLibrary::Initialized() {
  const kestrel::framework::WrappedSharedPtr<CLibraryImpl>* link = ThreadLink();
  return link != nullptr && link->Get() && link->Get()->HasCount();
}

void CLibrary::CheckInitialized() {
  if (!Initialized()) throw std::runtime_error(kNotInitializedMessage);
}

// The check comes first because making a CLibrary on a thread without one would start an engine
// with default settings. The result adds a count of its own and gives it back when destroyed.
CLibrary CLibrary::GetCurrentLibrary() {
  CheckInitialized();
  return CLibrary();
}

CLibraryImpl& CLibrary::ThreadImpl() {
  const kestrel::framework::WrappedSharedPtr<CLibraryImpl>* link = ThreadLink();
  if (link == nullptr || !link->Get()) throw std::runtime_error(kNotInitializedMessage);
  return *link->Get();
}

PDDoc CLibrary::GetScratchDocument() { return ThreadImpl().GetScratchDocument(); }

std::string CLibrary::GetKestrelVersion() { return "15.0.4P3d"; }

std::u16string CLibrary::GetQMXVersion() { return u"15.7.41"; }

std::u16string CLibrary::GetResourceDirectory() { return kestrel::framework::GetDefaultResourceDirectory(); }

std::u16string CLibrary::GetInstallLocation() { return kestrel::framework::GetModuleDirectory(); }

void CLibrary::UseLocalResourceDirectory() { kestrel::framework::SetResourceLayout(0); }

CLogParams CLibrary::GetLogParams() { return ThreadImpl().logParams; }

void CLibrary::SetLogParams(CLogParams params) {
  CLibraryImpl& impl = ThreadImpl();
  impl.logParams = std::move(params);
  impl.ApplyLogParams();
}

// Cuts the engine's path at its last separator: "/tmp/filename" gives "/tmp". A path without a
// separator is returned whole.
std::unique_ptr<std::u16string> CLibrary::GetDefaultTempPath() {
  const ASPathName path = binding::KestrelLibrary::GetTempPath(nullptr);
  if (path == nullptr) return nullptr;
  std::u16string folder = PathNameToWideString(path);
  for (std::size_t i = folder.size(); i-- > 0;) {
    if (IsSeparator(folder[i])) {
      folder.erase(i);
      break;
    }
  }
  return std::make_unique<std::u16string>(std::move(folder));
}

void CLibrary::SetDefaultTempPath(const std::u16string* path) {
  if (path == nullptr) {
    binding::KestrelLibrary::SetTempPath(nullptr, nullptr);
    return;
  }
  // Checked before file.back(), which is undefined on an empty string.
  if (path->empty()) throw std::runtime_error("Can't set temporary path to an empty file name");
  std::u16string file = *path;
  if (!IsSeparator(file.back())) file += u'/';
  // The engine is given a file path, so a placeholder name follows the folder: "/tmp" and "/tmp/"
  // both become "/tmp/filename", and GetDefaultTempPath cuts the last part off again.
  file += u"filename";
  const EnginePathName name(file);
  binding::KestrelLibrary::SetTempPath(nullptr, name.Get());
}

// Changes the engine's setting but records the type in this handle only. An unsupported type
// throws before anything is changed, and a switch resets the recorded limit to 0.
void CLibrary::SetDefaultTempStore(std::int32_t type) {
  if (type == kTempStoreDisk) {
    binding::OrbiSupport::SetTempFileSys(nullptr);
  } else if (type == kTempStoreMemory) {
    binding::OrbiSupport::SetRamFileSysLimit(0);
    binding::OrbiSupport::SetTempFileSys(binding::OrbiSupport::GetRamFileSys());
  } else {
    throw std::runtime_error(kUnsupportedStore);
  }
  tempStore_ = type;
  memLimit_ = 0;
}

// Goes by the type recorded in this handle, which starts as disk, so
// SetDefaultTempStore(kTempStoreMemory) has to come first on the same handle.
void CLibrary::SetDefaultTempStoreMemLimit(std::int32_t limit) {
  if (limit < 0) throw std::runtime_error("Memory limit can't be less than 0");
  if (tempStore_ == kTempStoreDisk) throw std::runtime_error("You can't change memory amount for Disk storage type");
  binding::OrbiSupport::SetRamFileSysLimit(limit);
  memLimit_ = limit;
}

bool CLibrary::GetAllowRelaxedSyntax() { return binding::QMExtras::GetAllowRelaxedSyntax() != 0; }

// Init turns this off whenever it starts an engine, so the choice must be made again after a
// restart.
void CLibrary::SetAllowRelaxedSyntax(bool allow) { binding::QMExtras::SetAllowRelaxedSyntax(allow ? 1 : 0); }

bool CLibrary::GetAllowOpeningXFA() { return binding::QMExtras::GetAllowOpeningXFA() != 0; }

void CLibrary::SetAllowOpeningXFA(bool allow) { binding::QMExtras::SetAllowOpeningXFA(allow ? 1 : 0); }

}  // namespace kestrel
