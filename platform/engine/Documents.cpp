/*
 * Keeps engine documents in one registry under handles that are never reused. Creating a document
 * wraps an empty qpdf document and adds it, lookup raises kErrBadParameter when the handle is not
 * live, and closing drops one reference, the last one removing the document.
 */
#include "Documents.h"

#include "Handles.h"

namespace kestrel::engine {
namespace {

HandleRegistry<Document, PDDoc>& Registry() {
  static HandleRegistry<Document, PDDoc> registry;
  return registry;
}

}  // namespace

Document& GetDocument(PDDoc doc) {
  Document* document = Registry().Find(doc);
  if (document == nullptr) Raise(kErrBadParameter);
  return *document;
}

long LiveDocumentCount() { return Registry().LiveCount(); }

namespace slots::PDModel {

PDDoc CreateDocument() {
  auto document = std::make_unique<Document>();
  document->pdf = std::make_unique<QPDF>();
  document->pdf->emptyPDF();
  return Registry().Add(std::move(document));
}

void CloseDocument(PDDoc doc) {
  Document& document = GetDocument(doc);
  if (--document.references == 0) Registry().Remove(doc);
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
