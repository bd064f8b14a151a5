#include "engine/documents/Documents.h"

#include <limits>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/FileInputSource.hh>

#include "engine/Handles.h"
#include "engine/cos/CosInternal.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine {
namespace {

// Holds the bytes for the reader below; a base, so that it is made before
// the reader and outlives it.
struct SharedBytes {
  std::shared_ptr<Buffer> bytes;
};

// A reader of a buffer that owns a share of it: qpdf reads stream data
// from its source long after the open, at every save.
class SharedBufferSource final : private SharedBytes, public BufferInputSource {
 public:
  explicit SharedBufferSource(std::shared_ptr<Buffer> shared)
      : SharedBytes{std::move(shared)}, BufferInputSource("stream", bytes.get()) {}
};

HandleRegistry<Document, PDDoc>& Registry() { return Lasting<HandleRegistry<Document, PDDoc>>(); }

// Enters a document that its lock scope holds from now on.
PDDoc Enter(std::shared_ptr<Document> document) {
  cos::Hold(*document->lock);
  return Registry().Add(std::move(document));
}

// Gives one reference back; the last one closes the document, its Cos
// document and every handle of it.
void DropReference(PDDoc doc) {
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (--document.references > 0) return;
    pages::ForgetDocumentPages(doc);  // page handles end with their document
    cos::CloseCosDocument(document.cos);
    document.closed = true;
    // Freed when the last thread using it lets go, after the lock is released.
    Registry().Remove(doc);
  });
}

}  // namespace

Document& GetDocument(PDDoc doc) {
  Document* document = cos::Run([&] { return &LiveDocument(doc); });
  return *document;
}

Document* FindDocument(PDDoc doc) {
  std::shared_ptr<Document> document = Registry().Find(doc);
  if (document == nullptr) return nullptr;
  cos::Hold(*document->lock);
  // Closed while this thread waited for the lock.
  if (document->closed) return nullptr;
  return document.get();  // the registry keeps it while the lock is held
}

Document& LiveDocument(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) cos::Fail(kErrBadParameter);
  return *document;
}

cos::CosDocument& OpenedCosDocument(PDDoc doc) {
  Document& document = LiveDocument(doc);
  if (document.cos == nullptr) cos::Fail(kErrNeedPassword);
  return cos::GetCosDocument(document.cos);
}

cos::LockRef LockOf(PDDoc doc) {
  std::shared_ptr<Document> document = Registry().Find(doc);
  return document == nullptr ? nullptr : document->lock;
}

SourceMaker DiskSource(const std::string& file) {
  return [file] { return std::make_shared<::FileInputSource>(file.c_str()); };
}

SourceMaker MemorySource(std::shared_ptr<Buffer> bytes) {
  return [bytes = std::move(bytes)] { return std::make_shared<SharedBufferSource>(bytes); };
}

PDDoc AddDocument(std::unique_ptr<Document> document) { return Enter(std::move(document)); }

long LiveDocumentCount() { return Registry().LiveCount(); }

namespace slots::PDModel {

PDDoc CreateDocument() {
  return cos::Run([&] {
    auto pdf = std::make_unique<QPDF>();
    pdf->emptyPDF();
    auto document = std::make_shared<Document>();
    Document* made = document.get();
    const PDDoc handle = Enter(std::move(document));
    try {
      ReadDocumentProperties(*made, *pdf);
      made->cos = cos::OpenCosDocument(std::move(pdf), handle);
    } catch (...) {
      made->closed = true;
      Registry().Remove(handle);
      throw;
    }
    return handle;
  });
}

void AcquireDocument(PDDoc doc) {
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (document.references == std::numeric_limits<int>::max()) cos::Fail(kErrBadParameter);
    ++document.references;
  });
}

void ReleaseDocument(PDDoc doc) { DropReference(doc); }

void CloseDocument(PDDoc doc) { DropReference(doc); }

CosDoc GetCosDoc(PDDoc doc) {
  return cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (document.cos == nullptr) cos::Fail(kErrNeedPassword);
    return document.cos;
  });
}

ASUns32 GetDocumentFlags(PDDoc doc) {
  return cos::Run([&] { return LiveDocument(doc).flags; });
}

PDDoc GetDocFromCosDoc(CosDoc doc) {
  return cos::Run([&] {
    const PDDoc owner = cos::GetCosDocument(doc).Owner();
    if (owner == nullptr) cos::Fail(kErrNoPDDoc);
    return owner;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
