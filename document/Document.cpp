#include "document/Document.h"

#include <boost/thread/tss.hpp>
#include <map>

#include "Source/Support/Framework/Exceptions.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/Library.h"

namespace kestrel {

using QM::Framework::WrappedWeakPtr;

namespace {

using DocumentMap = std::map<PDDoc, WrappedWeakPtr<CDocumentImpl>>;

// Never destroyed, so nothing is released from it at process exit (see
// HasPerThreadImplementation).
boost::thread_specific_ptr<DocumentMap>& MapSlot() {
  static auto* slot = new boost::thread_specific_ptr<DocumentMap>;
  return *slot;
}

// The thread's map; created on demand only when create is set.
DocumentMap* LookUpDocumentMap(bool create) {
  auto& slot = MapSlot();
  if (slot.get() == nullptr && create) slot.reset(new DocumentMap);
  return slot.get();
}

void ReleaseDocumentReference(PDDoc doc) { engine::PDModel::ReleaseDocument(doc); }

// A stopped engine's document handles mean nothing to the next engine of
// the thread; its map goes with it, so no new handle can find a disposed
// implementation.
const bool kDropsMapAtEngineStop = [] {
  AddEngineStopHook([] { MapSlot().reset(); });
  return true;
}();

}  // namespace

// ---- CDocumentImpl ----

CDocumentImpl::CDocumentImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

CDocumentImpl::~CDocumentImpl() {
  try {
    OnDispose();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  }
}

void CDocumentImpl::OnDispose() {
  DisposeConnectedChildren();
  bool missing = false;
  if (pdDoc_ != nullptr) {
    if (DocumentMap* map = LookUpDocumentMap(false)) {
      auto entry = map->find(pdDoc_);
      if (entry != map->end()) {
        map->erase(entry);
      } else {
        missing = true;
      }
    }
    const PDDoc doc = pdDoc_;
    pdDoc_ = nullptr;
    const ASFile file = engineFile;
    engineFile = nullptr;
    try {
      engine::PDModel::CloseDocument(doc);
    } catch (...) {
      // The file goes all the same; the document's failure is the one reported.
      if (file != nullptr) {
        try {
          engine::OrbiSupport::FileClose(file);
        } catch (...) {
        }
      }
      throw;
    }
    if (file != nullptr) engine::OrbiSupport::FileClose(file);
  }
  password.reset();
  if (missing) throw QM::Framework::InternalError("Document not found in known documents");
}

// ---- the map ----

DocumentLink RegisterDocumentImpl(PDDoc doc) {
  EngineHandleGuard<PDDoc> reference(&ReleaseDocumentReference, doc);
  QM::Framework::GetThreadDisposalManager()->ProcessPending(true);
  DocumentMap& map = *LookUpDocumentMap(true);

  auto entry = map.find(doc);
  if (entry != map.end()) {
    if (boost::shared_ptr<CDocumentImpl> known = entry->second.Lock()) {
      if (auto disposer = known->GetDisposer()) return {known, disposer};
      // No handle holds it any more and its disposal has not run yet.
      known->OnDispose();
    }
  }

  boost::shared_ptr<CDocumentImpl> impl = QM::Framework::AdoptImplementation(new CDocumentImpl);
  boost::shared_ptr<Disposable::Disposer> disposer = impl->CreateDisposer();
  map[doc] = WrappedWeakPtr<CDocumentImpl>(boost::weak_ptr<CDocumentImpl>(impl));
  impl->Bind(doc);
  reference.Dismiss();
  return {impl, disposer};
}

boost::shared_ptr<CDocumentImpl> LookUpDocumentImpl(PDDoc doc) {
  DocumentMap* map = LookUpDocumentMap(false);
  if (map == nullptr) return nullptr;
  auto entry = map->find(doc);
  return entry == map->end() ? nullptr : entry->second.Lock();
}

void RaiseDocumentError(std::int32_t code, const std::u16string& title) {
  throw QM::Framework::KestrelLibraryError(code, title, u"", u"");
}

// ---- CDocument ----

CDocument::CDocument(DocumentLink link) : HasImplementation(link.impl, std::move(link.disposer)), Container(ContainerPart()) {}

CDocument::CDocument() : CDocument(RegisterDocumentImpl(engine::PDModel::CreateDocument())) {}

CDocument::CDocument(PDDoc doc) : CDocument(RegisterDocumentImpl(doc)) {}

CDocument::CDocument(const boost::shared_ptr<CDocumentImpl>& impl)
    : HasImplementation(impl), Container(ContainerPart()) {}

CDocument::~CDocument() { FacadeWatch::FacadeDeleted(this); }

PDDoc CDocument::GetPDDoc() const { return Impl()->GetPDDoc(); }

void CDocument::Close() { Impl()->OnDispose(); }

CDocument* CDocument::FindByPDDoc(PDDoc doc) {
  boost::shared_ptr<CDocumentImpl> impl = LookUpDocumentImpl(doc);
  if (!impl) return nullptr;
  impl->CheckValid();
  return new CDocument(impl);
}

}  // namespace kestrel
