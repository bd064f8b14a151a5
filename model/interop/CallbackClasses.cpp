/*
 * Carries callbacks between the engine's C function pointers and the callback classes, in both
 * directions of ownership. An engine call enters a static adapter or lambda, which finds the C++
 * object through its data pointer and calls a virtual method; the SwigDirector_ overrides pass
 * that on to a connected delegate or fall back to the base class. Cancel and render progress
 * callbacks go through holders listed in one locked registry, so destroying the target clears
 * their pointers. Those two adapters also keep exceptions in the holder instead of letting them
 * enter the engine.
 */
#include "model/interop/CallbackClasses.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFObject.h"
#include "win/OleStrings.h"

namespace kestrel {

// Owns the BSTR for the length of one delegate call. It is freed when the calling method returns,
// so the pointer must not be kept after that.
DelegateBstr::DelegateBstr(const std::u16string& text) : text_(interop::WStringToBstr(text)) {}

DelegateBstr::~DelegateBstr() { win::SysFreeString(text_); }

void SwigDirector_RenderProgressProc::Call(float progress, const std::u16string& text, std::int32_t stage) {
  if (!call_) return CRenderProgressProc::Call(progress, text, stage);
  const DelegateBstr bstr(text);
  call_(progress, bstr, stage);
}

void SwigDirector_PrintProgressProc::Call(std::int32_t page, std::int32_t total, float progress,
                                          const std::u16string& text, std::int32_t stage) {
  if (!call_) return CPrintProgressProc::Call(page, total, progress, text, stage);
  const DelegateBstr bstr(text);
  call_(page, total, progress, bstr, stage);
}

void SwigDirector_ReportProc::Call(std::int32_t kind, const std::u16string& message, const std::u16string& text) {
  if (!call_) return CReportProc::Call(kind, message, text);
  const DelegateBstr first(message);
  const DelegateBstr second(text);
  call_(kind, first, second);
}

std::uint16_t SwigDirector_PDFObjectEnumProc::Call(CPDFObject* key, CPDFObject* value) {
  if (!call_) return CPDFObjectEnumProc::Call(key, value);
  // .NET takes over handles of its own; the caller's temporaries stay its.
  std::unique_ptr<CPDFObject> keyCopy(key ? key->QM_SWIG_Internal_Clone() : nullptr);
  std::unique_ptr<CPDFObject> valueCopy(value ? value->QM_SWIG_Internal_Clone() : nullptr);
  // Both copies exist before either is released, so if the second clone throws, the first is still
  // freed. Any nonzero answer is reduced to 1.
  return call_(keyCopy.release(), valueCopy.release()) != 0 ? 1 : 0;
}

void SwigDirector_ProgressMonitor::BeginOperation() {
  if (begin_) return begin_();
  CProgressMonitor::BeginOperation();
}

void SwigDirector_ProgressMonitor::EndOperation() {
  if (end_) return end_();
  CProgressMonitor::EndOperation();
}

void SwigDirector_ProgressMonitor::SetDuration(std::int32_t duration) {
  if (setDuration_) return setDuration_(duration);
  CProgressMonitor::SetDuration(duration);
}

void SwigDirector_ProgressMonitor::SetCurrentValue(std::int32_t value) {
  if (setCurrentValue_) return setCurrentValue_(value);
  CProgressMonitor::SetCurrentValue(value);
}

std::int32_t SwigDirector_ProgressMonitor::GetDuration() {
  return getDuration_ ? getDuration_() : CProgressMonitor::GetDuration();
}

std::int32_t SwigDirector_ProgressMonitor::GetCurrentValue() {
  return getCurrentValue_ ? getCurrentValue_() : CProgressMonitor::GetCurrentValue();
}

void SwigDirector_ProgressMonitor::SetText(const std::u16string& text) {
  if (!setText_) return CProgressMonitor::SetText(text);
  const DelegateBstr bstr(text);
  setText_(bstr);
}

// Replaces all seven delegates at once. A null one is allowed and leaves its method with the base
// class behaviour.
void SwigDirector_ProgressMonitor::Connect(VoidDelegate begin, VoidDelegate end, IntInDelegate setDuration,
                                           IntInDelegate setCurrentValue, IntOutDelegate getDuration,
                                           IntOutDelegate getCurrentValue, TextDelegate setText) {
  begin_ = begin;
  end_ = end;
  setDuration_ = setDuration;
  setCurrentValue_ = setCurrentValue;
  getDuration_ = getDuration;
  getCurrentValue_ = getCurrentValue;
  setText_ = setText;
}

// ---- engine adapters ----

namespace {

CProgressMonitor& MonitorOf(void* data) { return *static_cast<CProgressMonitor*>(static_cast<ProgressMonitorRecord*>(data)->monitor); }

}  // namespace

// The lambdas receive the record itself as data and reach the monitor through it. The record keeps
// a plain pointer, so the monitor has to outlive the engine's use of the record.
std::shared_ptr<ProgressMonitorRecord> CProgressMonitor::MakeEngineMonitor(CProgressMonitor* monitor) {
  auto record = std::make_shared<ProgressMonitorRecord>();
  // The size counts only the bytes in front of monitor, which leaves this added pointer out of
  // what the engine is told about. Fields meant for the engine must therefore stay ahead of it.
  record->size = offsetof(ProgressMonitorRecord, monitor);
  record->begin = [](void* data) { MonitorOf(data).BeginOperation(); };
  record->end = [](void* data) { MonitorOf(data).EndOperation(); };
  record->setDuration = [](ASInt32 duration, void* data) { MonitorOf(data).SetDuration(duration); };
  record->setCurrentValue = [](ASInt32 value, void* data) { MonitorOf(data).SetCurrentValue(value); };
  record->getDuration = [](void* data) { return MonitorOf(data).GetDuration(); };
  record->getCurrentValue = [](void* data) { return MonitorOf(data).GetCurrentValue(); };
  record->setText = [](void* text, void* data) {
    const EngineText copy = CopyEngineText(static_cast<ASText>(text));
    MonitorOf(data).SetText(copy.GetWString());
  };
  record->monitor = monitor;
  return record;
}

std::shared_ptr<CReportProc*> CReportProc::MakeEngineClientData(CReportProc* proc) {
  return std::make_shared<CReportProc*>(proc);
}

void CReportProc::EngineReportProc(ASInt16 kind, ASErrorCode code, ASText message, ASText text, ASCab details,
                                   void* data) {
  // The cabinet is released first, because the text conversions and the call below can throw.
  if (details != nullptr) binding::ASExtra::DestroyCabinet(details);
  // Without a message, the text is looked up from the error code.
  const std::u16string first = message != nullptr
                                   ? CopyEngineText(message).GetWString()
                                   : kestrel::framework::ToWideString(kestrel::framework::GetEngineErrorMessage(code));
  const std::u16string second = text != nullptr ? CopyEngineText(text).GetWString() : std::u16string();
  (*static_cast<CReportProc**>(data))->Call(kind, first, second);
}

namespace {

// Maps a target's address to its holders. It is a multimap because several holders can point at
// one target, and the mutex guards changes to the entries.
struct HolderRegistry {
  std::mutex mutex;
  std::unordered_multimap<const void*, CallbackHolder*> holders;
};

HolderRegistry& Holders() {
  static HolderRegistry* registry = new HolderRegistry;  // outlives every static destructor
  return *registry;
}

}  // namespace

CallbackHolder::CallbackHolder(void* target) : target_(target) {
  if (target == nullptr) return;
  HolderRegistry& registry = Holders();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.holders.emplace(target, this);
}

CallbackHolder::~CallbackHolder() {
  // Read before locking and used only as a key. If ForgetCallbackTarget clears the target in
  // between, it has also removed the entry, and the search below simply finds nothing.
  void* target = target_.load();
  if (target == nullptr) return;
  HolderRegistry& registry = Holders();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto [first, last] = registry.holders.equal_range(target);
  for (auto it = first; it != last; ++it) {
    // Other holders may share the target, so only the entry for this holder is erased.
    if (it->second == this) {
      registry.holders.erase(it);
      break;
    }
  }
}

// Clears the pointer in each holder of the target, then drops their entries. A holder being
// destroyed must take the same lock unless its pointer is already null, so each holder written to
// here still exists. A target without holders is no special case: the range is empty.
void ForgetCallbackTarget(const void* target) noexcept {
  HolderRegistry& registry = Holders();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto [first, last] = registry.holders.equal_range(target);
  for (auto it = first; it != last; ++it) it->second->target_.store(nullptr);
  registry.holders.erase(first, last);
}

// From here on the holders yield null, and a late engine callback takes its null branch instead of
// calling a destroyed object.
CCancelProc::~CCancelProc() { ForgetCallbackTarget(this); }

CRenderProgressProc::~CRenderProgressProc() { ForgetCallbackTarget(this); }

CPrintCancelProc::~CPrintCancelProc() { ForgetCallbackTarget(this); }

CPrintProgressProc::~CPrintProgressProc() { ForgetCallbackTarget(this); }

std::shared_ptr<CPrintCancelProc::Callback> CPrintCancelProc::MakeCallback(CPrintCancelProc* proc) {
  return std::make_shared<Callback>(proc);
}

std::shared_ptr<CPrintProgressProc::Callback> CPrintProgressProc::MakeCallback(CPrintProgressProc* proc) {
  return std::make_shared<Callback>(proc);
}

// Makes the data for EngineCancelCallback, which expects a holder. MakeCallback makes a bare
// pointer cell for EngineCancelProc, and the two can't be swapped.
std::shared_ptr<CCancelProc::Callback> CCancelProc::MakeDrawCallback(CCancelProc* proc) {
  return std::make_shared<Callback>(proc);
}

std::shared_ptr<CRenderProgressProc::Callback> CRenderProgressProc::MakeCallback(CRenderProgressProc* proc) {
  return std::make_shared<Callback>(proc);
}

HeldExceptionWatch::HeldExceptionWatch() noexcept : start_(interop::PendingRaisedCount()) {}

// A call can return normally and still have left a managed exception pending. A count of 2 at the
// start and 3 now means one was raised meanwhile, and it becomes a C++ exception here.
void HeldExceptionWatch::Check() const {
  if (interop::PendingRaisedCount() != start_) throw interop::HeldManagedException{};
}

// Returns 1 to stop and 0 to go on. Once an error is held, every later poll answers 1 without
// calling the proc again, while a proc that is gone answers 0.
ASBool EngineCancelCallback(void* data) {
  auto* holder = static_cast<CCancelProc::Callback*>(data);
  if (holder->error) return 1;
  CCancelProc* proc = holder->Proc();
  if (proc == nullptr) return 0;
  try {
    const HeldExceptionWatch watch;
    const bool stop = proc->Call();
    // Checked before the answer is used, since a result returned alongside a pending exception
    // means nothing.
    watch.Check();
    return stop ? 1 : 0;
  } catch (...) {
    holder->error = std::current_exception();
    return 1;
  }
}

// Returns 0 on every path, even after an error. The exception waits in the holder, and later
// progress reports are skipped.
std::int32_t EngineRenderProgressCallback(float fraction, const char* stage, std::int32_t number, void* data) {
  auto* holder = static_cast<CRenderProgressProc::Callback*>(data);
  if (stage == nullptr || holder->error) return 0;
  CRenderProgressProc* proc = holder->Proc();
  if (proc == nullptr) return 0;
  if (fraction < 0) fraction = 0;
  // Values above 1 are taken as percentages: 45 becomes 0.45, while exactly 1.0 stays as it is.
  if (fraction > 1.0f) fraction = static_cast<float>(static_cast<double>(fraction) / 100.0);
  try {
    const HeldExceptionWatch watch;
    const std::string name(stage);
    // rfind with position 0 tests for a prefix only, so text after the word doesn't matter.
    if (name.rfind("Kestrel", 0) == 0) {
      // Stage 0 is reported with a zero fraction whatever the engine sent; numbers outside 0 to 9
      // are dropped.
      if (number == 0) proc->Call(0, u"", 0);
      else if (number >= 1 && number <= 9) proc->Call(fraction, u"", number);
    } else if (name.rfind("Flattening", 0) == 0) {
      // Moved up by 100 to keep these stages apart from the 0 to 9 above: 3 is reported as 103.
      // Other numbers are dropped.
      if (number >= 0 && number <= 7) proc->Call(fraction, u"", number + 100);
    } else {
      proc->Call(fraction, kestrel::framework::ToWideString(name), number);
    }
    watch.Check();
  } catch (...) {
    holder->error = std::current_exception();
  }
  return 0;
}

std::shared_ptr<CCancelProc*> CCancelProc::MakeCallback(CCancelProc* proc) { return std::make_shared<CCancelProc*>(proc); }

ASBool CCancelProc::EngineCancelProc(void* holder) { return (*static_cast<CCancelProc**>(holder))->Call() ? 1 : 0; }

}  // namespace kestrel
