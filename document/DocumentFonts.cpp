// Embedding the fonts of a document.
#include <memory>

#include "KestrelSysFontTypes.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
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

}  // namespace

void CDocument::EmbedFonts() { EmbedFonts(0, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags) { EmbedFonts(flags, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel, CReportProc* report) {
  EmbedRequest request(monitor, cancel, report);
  const auto engineFlags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) & ~kEmbedImmediately);
  engine::QMExtras::EmbedDocumentFonts(GetPDDoc(), engineFlags, &request.record);
}

}  // namespace kestrel
