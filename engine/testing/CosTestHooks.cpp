/*
 * Lets tests count the object layer's documents and handles, and make or read objects without
 * going through the slots. The two lookups that take a document only hold a Scope and answer -1 or
 * 0 when it is not found. The hooks that build or read objects work inside Run and report a wrong
 * argument through Fail.
 */
#include <qpdf/Buffer.hh>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/testing/KestrelCosTestHooks.h"

namespace kestrel::test {

using namespace kestrel::engine::cos;

long LiveCosDocuments() { return CosDocumentCount(); }

long LiveCosHandles() { return CosHandleCount(); }

long LiveCosHandles(CosDoc doc) {
  Scope scope;
  const auto id = reinterpret_cast<std::uintptr_t>(doc);
  // The handle is a number carried in a pointer. Without the range check the cast would drop the
  // high bits, and 0x100000001 would find document 1.
  CosDocument* document = id > 0xFFFFFFFFu ? nullptr : FindCosDocument(static_cast<ASUns32>(id));
  return document == nullptr ? -1 : document->HandleCount();
}

int DocumentReferences(PDDoc doc) {
  Scope scope;
  engine::Document* document = engine::FindDocument(doc);
  return document == nullptr ? 0 : document->references;
}

CosDoc NewCosDocWithoutPDDoc() {
  return Run([] {
    auto pdf = std::make_unique<QPDF>();
    pdf->emptyPDF();
    return OpenCosDocument(std::move(pdf), nullptr);
  });
}

void CloseCosDocWithoutPDDoc(CosDoc doc) {
  Run([&] {
    // A document that has an owner is refused, as closing it here would take it from under its
    // PDDoc.
    if (GetCosDocument(doc).Owner() != nullptr) Fail(kErrBadParameter);
    CloseCosDocument(doc);
  });
}

CosObj NewStream(CosDoc doc, const std::string& data) {
  return Run([&] {
    CosDocument& document = GetCosDocument(doc);
    QPDFObjectHandle stream = document.Pdf().newStream(data);
    document.MarkChanged(stream.getObjGen());
    return document.Intern(stream);
  });
}

std::string StreamData(CosObj stream) {
  return Run([&] {
    Resolved object = Resolve(stream);
    if (object.IsNull() || !object.entry->object.isStream()) Fail(kErrCosWrongType);
    // Raw data is the stream's bytes before any filter is undone. The answer is a copy, so it
    // outlives the buffer.
    std::shared_ptr<Buffer> data = object.entry->object.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  });
}

long ReservedObjects(CosDoc doc) {
  return Run([&] {
    long count = 0;
    for (QPDFObjectHandle& object : GetCosDocument(doc).Pdf().getAllObjects()) count += object.isReserved() ? 1 : 0;
    return count;
  });
}

std::string ObjectText(CosObj obj) {
  return Run([&] {
    Resolved object = Resolve(obj);
    return object.IsNull() ? std::string("null") : WriteObject(*object.doc, object.entry->object);
  });
}

}  // namespace kestrel::test
