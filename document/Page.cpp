#include "document/Page.h"

#include <stdexcept>

#include "Source/Support/Framework/Exceptions.h"
#include "KestrelErrors.h"
#include "content/Content.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "objects/PDFDict.h"

namespace kestrel {

namespace {

void ReleaseEnginePage(PDPage page) { engine::PDModel::ReleasePage(page); }

// Builds the implementation over a page reference, giving the reference
// back when that fails.
CPageImpl* MakeImpl(const CDocument& document, PDPage page) {
  EngineHandleGuard<PDPage> reference(&ReleaseEnginePage, page);
  auto* impl = new CPageImpl(document, page);
  reference.Dismiss();
  return impl;
}

}  // namespace

// ---- CPageImpl ----

CPageImpl::CPageImpl(const Container& document, PDPage page) : Disposable(document), page_(page) {}

CPageImpl::~CPageImpl() {
  try {
    DisposeConnectedChildren();
    ReleasePage();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  }
}

void CPageImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleasePage();
}

void CPageImpl::ReleasePage() {
  if (page_ == nullptr) return;
  // Cleared first: the reference is given back once, even when that fails.
  const PDPage page = page_;
  page_ = nullptr;
  engine::PDModel::ReleasePage(page);
}

// ---- CPage ----

CPage::CPage(const CDocument& document, std::int32_t index)
    : HasImplementation([&] { return MakeImpl(document, engine::PDModel::AcquirePage(document.GetPDDoc(), index)); }),
      Container(ContainerPart()) {}

CPage::CPage(const CDocument& document, std::int32_t index, const CRect& mediaBox)
    : HasImplementation([&] {
        const PDDoc doc = document.GetPDDoc();
        // -2 stands for the current last page, so the new page comes last.
        const std::int32_t after = index == -2 ? document.GetNumPages() - 1 : index;
        FixedRect box;
        mediaBox.ToFixed(box);
        return MakeImpl(document, engine::PDModel::CreatePage(doc, after, box));
      }),
      Container(ContainerPart()) {}

CRect* CPage::GetBox(const std::string& key) const {
  const PDPage page = Impl()->GetPDPage();
  FixedRect box;
  if (engine::PDModel::GetPageBox(page, engine::Core::AtomFromString(key.c_str()), &box) == 0) return nullptr;
  return new CRect(box);
}

void CPage::SetBox(const std::string& key, const CRect* rect) const {
  const PDPage page = Impl()->GetPDPage();
  if (rect == nullptr) throw std::runtime_error("Not currently possible to remove a box from a page");
  FixedRect box;
  rect->ToFixed(box);
  engine::PDModel::SetPageBox(page, engine::Core::AtomFromString(key.c_str()), box);
}

CRect* CPage::GetBBox() const {
  FixedRect box;
  engine::PDModel::GetPageBBox(Impl()->GetPDPage(), &box);
  return new CRect(box);
}

std::int32_t CPage::GetRotation() const { return engine::PDModel::GetPageRotate(Impl()->GetPDPage()); }

void CPage::SetRotation(std::int32_t rotation) const { engine::PDModel::SetPageRotate(Impl()->GetPDPage(), rotation); }

std::int32_t CPage::GetPageNumber() const { return engine::PDModel::GetPageNumber(Impl()->GetPDPage()); }

CPDFDict* CPage::GetPDFDict() const {
  const auto impl = Impl();
  const CosObj dict = engine::PDModel::GetPageCosObj(impl->GetPDPage());
  return new CPDFDict(impl->GetParentContainer(), dict);
}

PDPage CPage::GetPDPage() const { return Impl()->GetPDPage(); }

CContent CPage::GetContent() const {
  const PDPage page = Impl()->GetPDPage();
  const PDDoc doc = engine::PDModel::GetPageDoc(page);
  if (engine::PDModel::PermRequest(doc, kPermTargetDocument, kPermOpPageContent, nullptr) != kPermGranted) {
    engine::Core::RaiseError(kErrNoPermission);
  }
  const PDEObject content = engine::PagePDEContent::AcquirePageContent(page, 0);
  try {
    return CContent(*this, content, [page] { engine::release::PagePDEContent::ReleasePageContent(page); });
  } catch (...) {
    try {
      engine::PagePDEContent::ReleasePageContent(page);
    } catch (...) {
    }
    throw;
  }
}

void CPage::UpdateContent() const { engine::PagePDEContent::UpdatePageContent(Impl()->GetPDPage(), 0); }

}  // namespace kestrel
