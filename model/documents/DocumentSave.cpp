// Saving documents to paths and streams.
#include "model/documents/DocumentSave.h"

#include <boost/make_shared.hpp>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/documents/Document.h"
#include "model/interop/CallbackClasses.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kFull = 0x1;
constexpr std::uint32_t kCopy = 0x2;
constexpr std::uint32_t kCloseAfterSave = 0x4000;
constexpr std::uint32_t kBit15 = 0x8000;
constexpr std::uint32_t kSkipFonts = 0x40000000;

// What every save hands the engine besides its target.
struct SaveRequest {
  PDSaveRecord record;
  std::shared_ptr<ProgressMonitorRecord> monitor;
  std::shared_ptr<CCancelProc*> cancel;
};

void Fill(SaveRequest& request, std::uint32_t flags, bool bit15, const CDocument& document, CProgressMonitor* monitor,
          CCancelProc* cancel) {
  PDSaveRecord& record = request.record;
  record.flags = static_cast<ASUns16>(flags & 0xFFFF);
  if (monitor != nullptr) {
    request.monitor = CProgressMonitor::MakeEngineMonitor(monitor);
    record.monitor = request.monitor.get();
    record.monitorData = request.monitor.get();
  }
  if (cancel != nullptr) {
    request.cancel = CCancelProc::MakeCallback(cancel);
    record.cancel = &CCancelProc::EngineCancelProc;
    record.cancelData = request.cancel.get();
  }
  record.major = document.PendingMajorVersion >= 0 ? document.PendingMajorVersion : 0;
  record.minor = document.PendingMinorVersion >= 0 ? document.PendingMinorVersion : 0;
  record.deterministicID = bit15 ? 1 : 0;
  record.flags2 = flags >> 16;
}

// After a full save the document is of what was written, not of the stream
// file it was read from. The engine read that file whole when it opened the
// document and keeps nothing of it, so it is closed here rather than left
// open with no owner.
void LetGoOfEngineFile(CDocumentImpl& impl) {
  if (impl.engineFile == nullptr) return;
  const ASFile file = impl.engineFile;
  impl.engineFile = nullptr;
  binding::OrbiSupport::FileClose(file);
}

thread_local FacadeWatch* t_watches = nullptr;

}  // namespace

FacadeWatch::FacadeWatch(CDocument& facade) : facade_(&facade), outer_(t_watches) { t_watches = this; }

FacadeWatch::~FacadeWatch() { t_watches = outer_; }

void FacadeWatch::ClearPendingVersions() const {
  if (facade_ == nullptr) return;
  facade_->PendingMajorVersion = -1;
  facade_->PendingMinorVersion = -1;
}

void FacadeWatch::FacadeDeleted(const CDocument* facade) noexcept {
  for (FacadeWatch* watch = t_watches; watch != nullptr; watch = watch->outer_) {
    if (watch->facade_ == facade) watch->facade_ = nullptr;
  }
}

void SaveDocumentToPath(CDocument& document, std::int32_t flags, const std::u16string& path, CProgressMonitor* monitor,
                        CCancelProc* cancel) {
  auto word = static_cast<std::uint32_t>(flags);
  const bool closeAfterSave = (word & kCloseAfterSave) != 0;
  const bool bit15 = (word & kBit15) != 0;
  word &= ~(kCloseAfterSave | kBit15);
  // The monitor and the cancel procedure may close the document or delete
  // the facade: what the save needs after the engine call is held here.
  const WrappedSharedPtr<CDocumentImpl> impl = document.Impl();
  const FacadeWatch facade(document);
  const ASErrorCode code = CatchEngineError([&] {
    if (!(word & kSkipFonts)) document.CompleteFontsForSave();
    EnginePathName name(path);
    SaveRequest request;
    Fill(request, word, bit15, document, monitor, cancel);
    request.record.target = (word & kFull) ? name.Get() : nullptr;
    request.record.fs = binding::OrbiSupport::DefaultFileSys();
    const PDDoc doc = impl->GetPDDoc();
    binding::PDModel::SaveDocument(doc, &request.record);
    if (!(word & kCopy)) binding::PDFEditWrite::AfterSave(doc);
    facade.ClearPendingVersions();
    if ((word & kFull) && !(word & kCopy)) LetGoOfEngineFile(*impl.Get());
  });
  if (code != 0) RaiseDocumentError(code, path);
  // A copy leaves the document of its own file, so its name stays: saves
  // to the stored name go where the document's own saves go.
  if ((word & kFull) && !(word & kCopy)) {
    impl->fileName = boost::make_shared<UTF16String>(path);
    impl->fileNameIsXps = false;
  }
  if (closeAfterSave) impl->OnDispose();
}

void CheckFlagsForStreamSave(const CDocument& document, std::int32_t flags) {
  const auto word = static_cast<std::uint32_t>(flags);
  if ((word & kCloseAfterSave) || !(word & kFull) || (word & kCopy)) return;
  const CosDoc cos = binding::PDModel::GetCosDoc(document.GetPDDoc());
  if (binding::Cos::DocHasObjectStreams(cos) != 0 || binding::Cos::DocHasFlateStreams(cos) != 0) {
    throw std::runtime_error(
        "When writing a compressed Document to a stream, the CloseAfterSave (.NET) or CLOSE_AFTER_SAVE (Java) flag "
        "is required.");
  }
}

void SaveDocumentToStream(CDocument& document, std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem,
                          CProgressMonitor* monitor, CCancelProc* cancel) {
  CheckFlagsForStreamSave(document, flags);
  auto word = static_cast<std::uint32_t>(flags);
  const bool closeAfterSave = (word & kCloseAfterSave) != 0;
  const bool bit15 = (word & kBit15) != 0;
  // As for a path save: callbacks (the stream's too) may close the
  // document or delete the facade.
  const WrappedSharedPtr<CDocumentImpl> impl = document.Impl();
  const FacadeWatch facade(document);
  const ASErrorCode code = CatchEngineError([&] {
    if (!(word & kSkipFonts)) document.CompleteFontsForSave();
    word &= ~(kCloseAfterSave | kBit15);
    // A stream is written whole unless the document goes with it.
    const std::uint32_t engineWord = closeAfterSave ? word : (word | kFull | kCopy);
    SaveRequest request;
    Fill(request, engineWord, bit15, document, monitor, cancel);
    request.record.target = stream;
    request.record.fs = fileSystem;
    const PDDoc doc = impl->GetPDDoc();
    binding::PDModel::SaveDocument(doc, &request.record);
    if (!(word & kCopy)) binding::PDFEditWrite::AfterSave(doc);
    facade.ClearPendingVersions();
    if ((word & kFull) && !(word & kCopy)) LetGoOfEngineFile(*impl.Get());
  });
  if (code != 0) RaiseDocumentError(code, u"Saving to stream failed.");
  if (closeAfterSave) impl->OnDispose();
}

}  // namespace kestrel
