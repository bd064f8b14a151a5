#include "model/fonts/DocumentFonts.h"

#include <memory>

#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelSysFontTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Log.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

namespace {

// The model's own bit: embed a list's content fonts at once, without the
// engine's document-wide embedding.
constexpr std::uint32_t kEmbedImmediately = 0x10000;

// The engine's record, with what it points to held for the call.
struct EmbedRequest {
  EmbedFontsRecord record;
  std::shared_ptr<ProgressMonitorRecord> monitor;
  std::shared_ptr<CCancelProc*> cancel;
  std::shared_ptr<CReportProc*> report;

  EmbedRequest(CProgressMonitor* progress, CCancelProc* cancelProc, CReportProc* reportProc) {
    if (progress != nullptr) {
      monitor = CProgressMonitor::MakeEngineMonitor(progress);
      record.progressMonitor = monitor.get();
      record.progressClientData = monitor.get();
    }
    if (cancelProc != nullptr) {
      cancel = CCancelProc::MakeCallback(cancelProc);
      record.cancelProc = &CCancelProc::EngineCancelProc;
      record.cancelClientData = cancel.get();
    }
    if (reportProc != nullptr) {
      report = CReportProc::MakeEngineClientData(reportProc);
      record.reportProc = &CReportProc::EngineReportProc;
      record.reportClientData = report.get();
    }
  }
};

struct FontRecord {
  const CDocument* document;
  std::vector<CFont>* fonts;
};

ASBool CollectDocumentFont(PDFont font, void* clientData) {
  auto* record = static_cast<FontRecord*>(clientData);
  CFont made(*record->document, font);
  record->fonts->push_back(made);
  return 1;
}

void ReleaseFont(PDEObject font) {
  if (font != nullptr) binding::release::PDFEditRead::ReleaseObject(font);
}

}  // namespace

std::vector<CFont> DocumentFonts::GetFonts(std::int32_t firstPage, std::int32_t lastPage) const {
  std::vector<CFont> fonts;
  FontRecord record{&document_, &fonts};
  binding::PDModel::EnumPageRangeFonts(document_.GetPDDoc(), firstPage, lastPage, &CollectDocumentFont, &record);
  return fonts;
}

std::vector<CFont> DocumentFonts::GetLoadedFonts() const {
  std::vector<CFont> fonts;
  FontRecord record{&document_, &fonts};
  binding::PDModel::EnumLoadedFonts(document_.GetPDDoc(), &CollectDocumentFont, &record);
  return fonts;
}

void DocumentFonts::CompleteForSave() const {
  const PDDoc doc = document_.GetPDDoc();
  // Only the fonts made from system fonts have anything to complete; the
  // engine lists those the document holds without reading any page, so a
  // save costs what changed, not what the pages hold.
  std::vector<CFont> fonts;
  FontRecord record{&document_, &fonts};
  binding::PDModel::EnumFontsToComplete(doc, &CollectDocumentFont, &record);
  const CosDoc cos = binding::PDModel::GetCosDoc(doc);
  for (const CFont& font : fonts) {
    const CosObj dict = binding::PDModel::FontGetCosObj(font.GetPDFont());
    const PDEFont content = binding::PDFEditWrite::FontFromCosObj(&dict);
    if (content == nullptr) continue;
    EngineGuard<PDEObject> held(&ReleaseFont, content);
    // A font left incomplete stays as it was, valid without a program: the
    // save goes on, and the failure is logged.
    for (int step = 0; step < 2; ++step) {
      const ASErrorCode error = CatchEngineError([&] {
        if (step == 0) {
          binding::PDFEditWrite::FontCompleteMetrics(content, cos);
        } else {
          binding::PDFEditWrite::FontCompleteProgram(content, cos);
        }
      });
      if (error != 0) {
        kestrel::framework::GetFrameworkLog().Write(
            kestrel::framework::kLogWarning,
            u"Font " + font.GetName() + u" could not be completed: " +
                kestrel::framework::ToWideString(kestrel::framework::GetEngineErrorMessage(error)));
      }
    }
  }
}

void DocumentFonts::Embed(std::vector<CFont>& fonts, std::int32_t flags, CProgressMonitor* monitor,
                          CCancelProc* cancel, CReportProc* report) const {
  const CosDoc cos = binding::PDModel::GetCosDoc(document_.GetPDDoc());
  auto refuse = [&](std::size_t i) {
    throw std::runtime_error("Font " + kestrel::framework::ToNarrowString(fonts[i].GetName()) + " at position " +
                             std::to_string(i) + " was not obtained from this Document.");
  };
  if (static_cast<std::uint32_t>(flags) & kEmbedImmediately) {
    // Fonts of another document are refused here too, or their programs
    // would be written into this one under the other's dictionaries; fonts
    // made from system fonts belong to no document and are welcome.
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      if (!fonts[i].HasPDEFont() && !fonts[i].HasSysFontPDEFont()) continue;
      const PDFont handle = fonts[i].GetPDFont();
      if (handle == nullptr) continue;
      const CosDoc theirs = binding::Cos::ObjGetDoc(binding::PDModel::FontGetCosObj(handle));
      if (theirs == cos) continue;
      const ASErrorCode error = CatchEngineError([&] { binding::PDModel::GetDocFromCosDoc(theirs); });
      if (error != kErrNoPDDoc) refuse(i);
    }
    for (const CFont& font : fonts) {
      if (font.HasPDEFont()) binding::PDFEditWrite::FontEmbedNow(font.GetPDEFont(), cos);
      if (font.HasSysFontPDEFont()) binding::PDFEditWrite::FontEmbedNow(font.GetPDEFontFromSysFont(), cos);
    }
    return;
  }
  std::vector<PDFont> handles;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const PDFont handle = fonts[i].GetPDFont();
    const bool ours =
        handle != nullptr && binding::Cos::ObjGetDoc(binding::PDModel::FontGetCosObj(handle)) == cos;
    if (!ours) refuse(i);
    handles.push_back(handle);
  }
  EmbedRequest request(monitor, cancel, report);
  binding::QMExtras::EmbedListedFonts(document_.GetPDDoc(), handles.data(), static_cast<ASInt32>(handles.size()),
                                     static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) & ~kEmbedImmediately),
                                     &request.record);
}

void DocumentFonts::Embed(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel,
                          CReportProc* report) const {
  EmbedRequest request(monitor, cancel, report);
  const auto engineFlags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) & ~kEmbedImmediately);
  binding::QMExtras::EmbedDocumentFonts(document_.GetPDDoc(), engineFlags, &request.record);
}

}  // namespace kestrel
