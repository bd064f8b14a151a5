// Printing and PostScript export: one engine print job with the user's
// settings, the callbacks hooked in for the job, and the settings given
// back as they were.
#include "model/output/DocumentPrint.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/objects/PDFObject.h"
#include "model/output/PrintCallbacks.h"
#include "model/output/PrintUserParams.h"

namespace kestrel {
namespace {

// The job's callbacks in the user's record, and the page notifications
// when there is a progress object; all taken away again on every exit, so
// the record never names a holder that is gone.
class JobHooks {
 public:
  JobHooks(EnginePrintUserParams& record, CPrintCancelProc* cancel, CPrintProgressProc* progress)
      : record_(record) {
    if (cancel != nullptr) {
      cancel_ = CPrintCancelProc::MakeCallback(cancel);
      record_.cancelProc = &EnginePrintCancelCallback;
      record_.cancelProcClientData = cancel_.get();
    }
    if (progress != nullptr) {
      progress_ = CPrintProgressProc::MakeCallback(progress);
      record_.progressProc = &EnginePrintProgressCallback;
      record_.progressProcClientData = progress_.get();
    }
  }
  ~JobHooks() {
    Unregister();
    record_.cancelProc = nullptr;
    record_.cancelProcClientData = nullptr;
    record_.progressProc = nullptr;
    record_.progressProcClientData = nullptr;
  }
  JobHooks(const JobHooks&) = delete;
  JobHooks& operator=(const JobHooks&) = delete;

  void Register() {
    if (!progress_) return;
    binding::KestrelLibrary::RegisterNotification(kNotifyPagePrinting, 0, Start(), progress_.get());
    registered_ = true;
    binding::KestrelLibrary::RegisterNotification(kNotifyPagePrinted, 0, End(), progress_.get());
  }
  void Unregister() noexcept {
    if (!registered_) return;
    registered_ = false;
    try {
      CatchEngineError([&] {
        binding::KestrelLibrary::UnregisterNotification(kNotifyPagePrinted, 0, End(), progress_.get());
        binding::KestrelLibrary::UnregisterNotification(kNotifyPagePrinting, 0, Start(), progress_.get());
      });
    } catch (...) {
      // The library ended during the job: its registrations went with it.
    }
  }
  // The first exception a callback threw during the job.
  std::exception_ptr CallbackError() const {
    if (cancel_ && cancel_->error) return cancel_->error;
    if (progress_ && progress_->error) return progress_->error;
    return nullptr;
  }

 private:
  static EngineNotificationProc Start() {
    return reinterpret_cast<EngineNotificationProc>(&EnginePrintPageStartCallback);
  }
  static EngineNotificationProc End() { return reinterpret_cast<EngineNotificationProc>(&EnginePrintPageEndCallback); }

  EnginePrintUserParams& record_;
  std::shared_ptr<CPrintCancelProc::Callback> cancel_;
  std::shared_ptr<CPrintProgressProc::Callback> progress_;
  bool registered_ = false;
};

// Runs a cleanup on every exit.
class Finally {
 public:
  explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
  ~Finally() { action_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  std::function<void()> action_;
};

// The common steps of a job: hooks in, the work inside an engine frame of
// the model's own, the hooks out; then a callback's exception, or the
// engine's error with its text as title (the fixed title without one).
void RunJob(EnginePrintUserParams& record, CPrintCancelProc* cancel, CPrintProgressProc* progress,
            const char16_t* title, const std::function<void()>& beforeFrame, const std::function<void()>& work) {
  JobHooks hooks(record, cancel, progress);
  if (beforeFrame) beforeFrame();
  std::array<char, 1024> message{};
  hooks.Register();
  const ASErrorCode code = CatchEngineError(work);
  if (code != 0) {
    CatchEngineError([&] { binding::OrbiSupport::GetErrorMessage(code, message.data(), message.size()); });
    message.back() = 0;
  }
  hooks.Unregister();
  if (std::exception_ptr error = hooks.CallbackError()) std::rethrow_exception(error);
  if (code != 0) RaiseDocumentError(code, message[0] != 0 ? kestrel::framework::ToWideString(message.data()) : title);
}

// The output switches a job sets for itself; after it, on every exit,
// they read as a print to the printer (EmitToFile 0, EmitToPrinter 1).
class OutputSwitches {
 public:
  OutputSwitches(EnginePrintUserParams& record, ASBool toFile, ASBool toPrinter) : record_(record) {
    record_.EmitToFile = toFile;
    record_.EmitToPrinter = toPrinter;
  }
  ~OutputSwitches() {
    record_.EmitToFile = 0;
    record_.EmitToPrinter = 1;
  }
  OutputSwitches(const OutputSwitches&) = delete;
  OutputSwitches& operator=(const OutputSwitches&) = delete;

 private:
  EnginePrintUserParams& record_;
};

}  // namespace

void ExportDocumentAsPostScript(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                                CPrintProgressProc* progress, const std::u16string& path) {
  const PDDoc doc = document.GetPDDoc();
  EnginePrintUserParams& record = params;
  const OutputSwitches switches(record, 1, 0);
  RunJob(record, cancel, progress, u"Document.ExportAsPostScript failed.", nullptr, [&] {
    ASFile file = nullptr;
    ASStm stream = nullptr;
    const Finally cleanup([&] {
      if (stream != nullptr) CatchEngineError([&] { binding::OrbiSupport::ReadStreamClose(stream); });
      if (file != nullptr) CatchEngineError([&] { binding::OrbiSupport::FileClose(file); });
      record.outputStream = nullptr;
    });
    const EnginePathName name(path);
    file = binding::OrbiSupport::FileOpen(nullptr, name.Get(), kFileWrite | kFileCreate);
    stream = binding::OrbiSupport::OpenFileWriteStream(file, 0);
    record.outputStream = stream;
    binding::KestrelLibrary::PrintDocument(doc, &record);
    ASStm done = std::exchange(stream, nullptr);
    binding::OrbiSupport::ReadStreamClose(done);
    ASFile closed = std::exchange(file, nullptr);
    binding::OrbiSupport::FileClose(closed);
  });
}

void PrintDocument(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                   CPrintProgressProc* progress) {
  const PDDoc doc = document.GetPDDoc();
  EnginePrintUserParams& record = params;
  RunJob(
      record, cancel, progress, u"Document.Print failed.",
      [&] { params.UpdateDevModeFromPrintUserParamsInternal(); },
      [&] { binding::KestrelLibrary::PrintDocument(doc, &record); });
}

void PrintDocumentToFile(const CDocument& document, CPrintUserParams& params, CPrintCancelProc* cancel,
                         CPrintProgressProc* progress, const std::u16string& path) {
  const PDDoc doc = document.GetPDDoc();
  EnginePrintUserParams& record = params;
  const OutputSwitches switches(record, 0, 1);
  RunJob(record, cancel, progress, u"Document.PrintToFile failed.", nullptr, [&] {
    // An empty name would read as no file at all and send the job to the
    // printer: it is refused as an export refuses it.
    if (path.empty()) throw std::runtime_error("empty file name");
    params.UpdateDevModeFromPrintUserParamsInternal();
    const char16_t* own = record.OutFileName;
    const Finally restore([&] { record.OutFileName = own; });
    record.OutFileName = path.c_str();
    binding::KestrelLibrary::PrintDocument(doc, &record);
  });
}

}  // namespace kestrel
