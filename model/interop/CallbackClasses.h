// Callback classes: small interfaces whose operations long operations call,
// each with a harmless default. .NET implements them through director
// classes that call one .NET delegate per operation.
//
// The rule for every member that calls into .NET (a director's delegate, a
// monitor, a cancel or report procedure, an enumeration procedure, a .NET
// stream or nozzle): the delegate may do anything the exports allow. It may
// delete the object it was called for, close its document, terminate the
// library, throw, or fail (answer null where a vector is due). So the
// caller
//   - holds, before the call, strong references to all it needs after it
//     (the implementation link, not the public object: see
//     CPDFObject::EnumPDFObjects and CDocument::Save), and copies what it
//     reads from a public object into locals;
//   - touches no member of a public object after the call (a facade that
//     must be written afterwards is watched, as FacadeWatch does);
//   - lets a library torn down during the call end in one clean error: the
//     engine frames pop only on the engine they were pushed on, releases go
//     through binding::release, and the next engine call reports the
//     not-initialised error;
//   - reports a delegate's failure through interop::FailDelegate, which ends
//     the export with that one exception and hands nothing over.
// The callbacks of later areas (word, render, print procedures) follow it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelReportTypes.h"
#include "win/Types.h"

namespace Swig {

// Marks the classes whose operations may be .NET delegates.
class Director {
 public:
  virtual ~Director() = default;
};

}  // namespace Swig

namespace kestrel {

class CPDFObject;

// Watches one call into .NET for a .NET exception it left pending on the
// thread: the call then counts as having thrown (interop::HeldManagedException).
class HeldExceptionWatch {
 public:
  HeldExceptionWatch() noexcept;
  // Throws interop::HeldManagedException when one was left.
  void Check() const;

 private:
  std::uint64_t start_;
};

// A holder of a callback object, handed to the engine as client data. It
// never owns the object: an object deleted while a holder names it is
// forgotten (the holder names none from then on), so it is never called.
class CallbackHolder {
 public:
  explicit CallbackHolder(void* target);
  ~CallbackHolder();
  CallbackHolder(const CallbackHolder&) = delete;
  CallbackHolder& operator=(const CallbackHolder&) = delete;
  void* Target() const { return target_.load(); }
  // The first exception the object threw while the engine ran: the engine
  // is told to stop instead, and the caller raises it once the engine has
  // returned.
  std::exception_ptr error;

 private:
  friend void ForgetCallbackTarget(const void* target) noexcept;
  std::atomic<void*> target_;
};
// Clears every holder of an object (its destructor calls it).
void ForgetCallbackTarget(const void* target) noexcept;

class CCancelProc {
 public:
  virtual ~CCancelProc();
  virtual bool Call() { return false; }

  // The holder a drawing gives the engine with EngineCancelCallback.
  struct Callback : CallbackHolder {
    explicit Callback(CCancelProc* proc) : CallbackHolder(proc) {}
    CCancelProc* Proc() const { return static_cast<CCancelProc*>(Target()); }
  };
  static std::shared_ptr<Callback> MakeDrawCallback(CCancelProc* proc);

  // The holder of the procedure that the engine gets as the client data of
  // EngineCancelProc; the caller owns it for the operation.
  static std::shared_ptr<CCancelProc*> MakeCallback(CCancelProc* proc);
  static ASBool EngineCancelProc(void* holder);
};

class CPrintCancelProc {
 public:
  virtual ~CPrintCancelProc();
  virtual bool Call() { return false; }

  // The holder a print job gives the engine with EnginePrintCancelCallback.
  struct Callback : CallbackHolder {
    explicit Callback(CPrintCancelProc* proc) : CallbackHolder(proc) {}
    CPrintCancelProc* Proc() const { return static_cast<CPrintCancelProc*>(Target()); }
  };
  static std::shared_ptr<Callback> MakeCallback(CPrintCancelProc* proc);
};

class CRenderProgressProc {
 public:
  virtual ~CRenderProgressProc();
  virtual void Call(float, const std::u16string&, std::int32_t) {}

  struct Callback : CallbackHolder {
    explicit Callback(CRenderProgressProc* proc) : CallbackHolder(proc) {}
    CRenderProgressProc* Proc() const { return static_cast<CRenderProgressProc*>(Target()); }
  };
  static std::shared_ptr<Callback> MakeCallback(CRenderProgressProc* proc);
};

// The engine's cancel and progress procedures of drawing (client data: a
// CCancelProc::Callback or CRenderProgressProc::Callback). An exception of
// the callback is kept in the holder and stops the drawing; a forgotten
// callback is not called.
ASBool EngineCancelCallback(void* data);
std::int32_t EngineRenderProgressCallback(float fraction, const char* stage, std::int32_t number, void* data);

class CPrintProgressProc {
 public:
  virtual ~CPrintProgressProc();
  virtual void Call(std::int32_t, std::int32_t, float, const std::u16string&, std::int32_t) {}

  // The holder a print job gives the engine with EnginePrintProgressCallback
  // and the page callbacks.
  struct Callback : CallbackHolder {
    explicit Callback(CPrintProgressProc* proc) : CallbackHolder(proc) {}
    CPrintProgressProc* Proc() const { return static_cast<CPrintProgressProc*>(Target()); }
  };
  static std::shared_ptr<Callback> MakeCallback(CPrintProgressProc* proc);
};

class CReportProc {
 public:
  virtual ~CReportProc() = default;
  virtual void Call(std::int32_t, const std::u16string&, const std::u16string&) {}

  // The client record of EngineReportProc for a procedure; the caller owns
  // it for the operation.
  static std::shared_ptr<CReportProc*> MakeEngineClientData(CReportProc* proc);
  // The engine's report procedure: destroys the report's details at once,
  // then calls the procedure with the kind and the two texts (a missing
  // message becomes the engine's message for the code).
  static void EngineReportProc(ASInt16 kind, ASErrorCode code, ASText message, ASText text, ASCab details,
                               void* data);
};

class CPDFObjectEnumProc {
 public:
  virtual ~CPDFObjectEnumProc() = default;
  // Whether the walk goes on; the default stops nothing and says no.
  virtual std::uint16_t Call(CPDFObject*, CPDFObject*) { return 0; }
};

class CProgressMonitor {
 public:
  virtual ~CProgressMonitor() = default;
  virtual void BeginOperation() {}
  virtual void EndOperation() {}
  virtual void SetDuration(std::int32_t duration) { Duration = duration; }
  virtual void SetCurrentValue(std::int32_t value) { CurrentValue = value; }
  virtual std::int32_t GetDuration() { return Duration; }
  virtual std::int32_t GetCurrentValue() { return CurrentValue; }
  virtual void SetText(const std::u16string&) {}

  std::int32_t Duration = 0;
  std::int32_t CurrentValue = 0;

  // The engine's progress record for a monitor, handed to the engine as
  // the monitor and as its client data; the caller owns it for the
  // operation.
  static std::shared_ptr<ProgressMonitorRecord> MakeEngineMonitor(CProgressMonitor* monitor);
};

// ---- directors ----

// Calls a delegate with a wide string as a new BSTR, which the library
// frees when the delegate returns: the delegate copies what it keeps.
class DelegateBstr {
 public:
  explicit DelegateBstr(const std::u16string& text);
  ~DelegateBstr();
  DelegateBstr(const DelegateBstr&) = delete;
  DelegateBstr& operator=(const DelegateBstr&) = delete;
  operator win::BSTR() const { return text_; }

 private:
  win::BSTR text_;
};

class SwigDirector_CancelProc : public CCancelProc, public Swig::Director {
 public:
  using CallDelegate = std::uint32_t (*)();
  bool Call() override { return call_ ? call_() != 0 : CCancelProc::Call(); }
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_PrintCancelProc : public CPrintCancelProc, public Swig::Director {
 public:
  using CallDelegate = std::uint32_t (*)();
  bool Call() override { return call_ ? call_() != 0 : CPrintCancelProc::Call(); }
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_RenderProgressProc : public CRenderProgressProc, public Swig::Director {
 public:
  using CallDelegate = void (*)(float, win::BSTR, std::int32_t);
  void Call(float progress, const std::u16string& text, std::int32_t stage) override;
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_PrintProgressProc : public CPrintProgressProc, public Swig::Director {
 public:
  using CallDelegate = void (*)(std::int32_t, std::int32_t, float, win::BSTR, std::int32_t);
  void Call(std::int32_t page, std::int32_t total, float progress, const std::u16string& text,
            std::int32_t stage) override;
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_ReportProc : public CReportProc, public Swig::Director {
 public:
  using CallDelegate = void (*)(std::int32_t, win::BSTR, win::BSTR);
  void Call(std::int32_t kind, const std::u16string& message, const std::u16string& text) override;
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_PDFObjectEnumProc : public CPDFObjectEnumProc, public Swig::Director {
 public:
  // Takes over the two objects (null for an absent one).
  using CallDelegate = std::uint32_t (*)(CPDFObject*, CPDFObject*);
  std::uint16_t Call(CPDFObject* key, CPDFObject* value) override;
  void Connect(CallDelegate call) { call_ = call; }

 private:
  CallDelegate call_ = nullptr;
};

class SwigDirector_ProgressMonitor : public CProgressMonitor, public Swig::Director {
 public:
  using VoidDelegate = void (*)();
  using IntInDelegate = void (*)(std::int32_t);
  using IntOutDelegate = std::int32_t (*)();
  using TextDelegate = void (*)(win::BSTR);

  void BeginOperation() override;
  void EndOperation() override;
  void SetDuration(std::int32_t duration) override;
  void SetCurrentValue(std::int32_t value) override;
  std::int32_t GetDuration() override;
  std::int32_t GetCurrentValue() override;
  void SetText(const std::u16string& text) override;

  void Connect(VoidDelegate begin, VoidDelegate end, IntInDelegate setDuration, IntInDelegate setCurrentValue,
               IntOutDelegate getDuration, IntOutDelegate getCurrentValue, TextDelegate setText);

 private:
  VoidDelegate begin_ = nullptr;
  VoidDelegate end_ = nullptr;
  IntInDelegate setDuration_ = nullptr;
  IntInDelegate setCurrentValue_ = nullptr;
  IntOutDelegate getDuration_ = nullptr;
  IntOutDelegate getCurrentValue_ = nullptr;
  TextDelegate setText_ = nullptr;
};

}  // namespace kestrel
