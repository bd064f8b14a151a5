// Embedding the fonts of a document.
#include <memory>

#include "KestrelErrors.h"
#include "KestrelSysFontTypes.h"
#include "document/Document.h"
#include "Source/Support/Framework/Exceptions.h"
#include "Source/Support/Framework/Log.h"
#include "Source/Support/Framework/Strings.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "fonts/Font.h"
#include "objects/PDFObject.h"
#include "interop/CallbackClasses.h"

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
  if (font != nullptr) engine::release::PDFEditRead::ReleaseObject(font);
}

}  // namespace

std::vector<CFont> CDocument::GetFonts(std::int32_t firstPage, std::int32_t lastPage) const {
  std::vector<CFont> fonts;
  FontRecord record{this, &fonts};
  engine::PDModel::EnumPageRangeFonts(GetPDDoc(), firstPage, lastPage, &CollectDocumentFont, &record);
  return fonts;
}

std::vector<CFont> CDocument::GetLoadedFonts() {
  std::vector<CFont> fonts;
  FontRecord record{this, &fonts};
  engine::PDModel::EnumLoadedFonts(GetPDDoc(), &CollectDocumentFont, &record);
  return fonts;
}

void CDocument::CompleteFontsForSave() {
  const PDDoc doc = GetPDDoc();
  // A page tree the engine refuses to walk (too large, damaged) still
  // saves as it is: the fonts are then left as they are.
  std::int32_t count = 0;
  if (const ASErrorCode error = CatchEngineError([&] { count = engine::PDModel::GetNumPages(doc); }); error != 0) {
    QM::Framework::GetFrameworkLog().Write(
        QM::Framework::kLogWarning,
        u"The fonts were not completed: " + QM::Framework::ToWideString(QM::Framework::GetEngineErrorMessage(error)));
    return;
  }
  // A document without pages uses no fonts (and has no range to list).
  if (count <= 0) return;
  const std::vector<CFont> fonts = GetFonts(0, count - 1);
  const CosDoc cos = engine::PDModel::GetCosDoc(doc);
  for (const CFont& font : fonts) {
    const CosObj dict = engine::PDModel::FontGetCosObj(font.GetPDFont());
    const PDEFont content = engine::PDFEditWrite::FontFromCosObj(&dict);
    if (content == nullptr) continue;
    EngineGuard<PDEObject> held(&ReleaseFont, content);
    // A font left incomplete stays as it was, valid without a program: the
    // save goes on, and the failure is logged.
    for (int step = 0; step < 2; ++step) {
      const ASErrorCode error = CatchEngineError([&] {
        if (step == 0) {
          engine::PDFEditWrite::FontCompleteMetrics(content, cos);
        } else {
          engine::PDFEditWrite::FontCompleteProgram(content, cos);
        }
      });
      if (error != 0) {
        QM::Framework::GetFrameworkLog().Write(
            QM::Framework::kLogWarning,
            u"Font " + font.GetName() + u" could not be completed: " +
                QM::Framework::ToWideString(QM::Framework::GetEngineErrorMessage(error)));
      }
    }
  }
}

void CDocument::EmbedFonts(std::vector<CFont>& fonts) { EmbedFonts(fonts, 0, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags) {
  EmbedFonts(fonts, flags, nullptr, nullptr, nullptr);
}

void CDocument::EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags, CProgressMonitor* monitor,
                           CCancelProc* cancel, CReportProc* report) {
  const CosDoc cos = engine::PDModel::GetCosDoc(GetPDDoc());
  auto refuse = [&](std::size_t i) {
    throw std::runtime_error("Font " + QM::Framework::ToNarrowString(fonts[i].GetName()) + " at position " +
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
      const CosDoc theirs = engine::Cos::ObjGetDoc(engine::PDModel::FontGetCosObj(handle));
      if (theirs == cos) continue;
      const ASErrorCode error = CatchEngineError([&] { engine::PDModel::GetDocFromCosDoc(theirs); });
      if (error != kErrNoPDDoc) refuse(i);
    }
    for (const CFont& font : fonts) {
      if (font.HasPDEFont()) engine::PDFEditWrite::FontEmbedNow(font.GetPDEFont(), cos);
      if (font.HasSysFontPDEFont()) engine::PDFEditWrite::FontEmbedNow(font.GetPDEFontFromSysFont(), cos);
    }
    return;
  }
  std::vector<PDFont> handles;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const PDFont handle = fonts[i].GetPDFont();
    const bool ours =
        handle != nullptr && engine::Cos::ObjGetDoc(engine::PDModel::FontGetCosObj(handle)) == cos;
    if (!ours) refuse(i);
    handles.push_back(handle);
  }
  EmbedRequest request(monitor, cancel, report);
  engine::QMExtras::EmbedListedFonts(GetPDDoc(), handles.data(), static_cast<ASInt32>(handles.size()),
                                     static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) & ~kEmbedImmediately),
                                     &request.record);
}

void CDocument::EmbedFonts() { EmbedFonts(0, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags) { EmbedFonts(flags, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel, CReportProc* report) {
  EmbedRequest request(monitor, cancel, report);
  const auto engineFlags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) & ~kEmbedImmediately);
  engine::QMExtras::EmbedDocumentFonts(GetPDDoc(), engineFlags, &request.record);
}

}  // namespace kestrel
