// A document's fonts, over the document's own handle: listing them,
// completing them before a save, and embedding them. The document's font
// members forward here.
#pragma once

#include <cstdint>
#include <vector>

#include "model/fonts/Font.h"

namespace kestrel {

class CCancelProc;
class CDocument;
class CProgressMonitor;
class CReportProc;

class DocumentFonts {
 public:
  explicit DocumentFonts(const CDocument& document) : document_(document) {}

  // Of pages firstPage to lastPage, each once.
  std::vector<CFont> GetFonts(std::int32_t firstPage, std::int32_t lastPage) const;
  std::vector<CFont> GetLoadedFonts() const;
  // Gives every font of the pages its metrics and program where it can;
  // what fails is logged and left as it is, so the save goes on.
  void CompleteForSave() const;
  // The listed fonts, each of this document unless flags ask for their
  // content fonts to be embedded at once; each callback may be null.
  void Embed(std::vector<CFont>& fonts, std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel,
             CReportProc* report) const;
  // Every font without a program, by the engine.
  void Embed(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel, CReportProc* report) const;

 private:
  const CDocument& document_;
};

}  // namespace kestrel
