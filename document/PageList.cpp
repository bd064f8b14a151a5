// The page list of a document: each member is one engine call, with the
// arguments as given; the engine checks them.
#include "document/Document.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"

namespace kestrel {

// Forwards page-list requests to the engine on the handle that GetPDDoc gives at each call, so
// nothing about the list is cached here: GetNumPages asks the engine again after an insertion or
// deletion. Single pages come back as CPage values built from this document, while inserting and
// replacing also pass the source document's handle. Engine errors are not caught and reach the
// caller.
std::int32_t CDocument::GetNumPages() const { return engine::PDModel::GetNumPages(GetPDDoc()); }

CPage CDocument::GetPage(std::int32_t index) const { return CPage(*this, index); }

CPage CDocument::CreatePage(std::int32_t index, const CRect& mediaBox) const { return CPage(*this, index, mediaBox); }

void CDocument::InsertPages(std::int32_t afterPage, const CDocument& source, std::int32_t sourceFirstPage,
                            std::int32_t pageCount, std::int32_t flags) {
  const PDDoc doc = GetPDDoc();
  engine::PDModel::InsertPages(doc, afterPage, source.GetPDDoc(), sourceFirstPage, pageCount, flags, nullptr, nullptr,
                               nullptr, nullptr);
}

void CDocument::ReplacePages(std::int32_t firstPage, const CDocument& source, std::int32_t sourceFirstPage,
                             std::int32_t pageCount, bool mergeFlag) {
  const PDDoc doc = GetPDDoc();
  // The engine takes the flag as an integer, so the bool is spelled out as 1 or 0.
  engine::PDModel::ReplacePages(doc, firstPage, source.GetPDDoc(), sourceFirstPage, pageCount, mergeFlag ? 1 : 0,
                                nullptr, nullptr, nullptr, nullptr);
}

void CDocument::DeletePages(std::int32_t firstPage, std::int32_t lastPage) {
  engine::PDModel::DeletePages(GetPDDoc(), firstPage, lastPage, nullptr, nullptr);
}

void CDocument::MovePage(std::int32_t afterPage, std::int32_t page) {
  engine::PDModel::MovePage(GetPDDoc(), afterPage, page);
}

}  // namespace kestrel
