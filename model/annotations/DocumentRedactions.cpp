/*
 * Applies one redaction mark or all of them through a single engine call, and turns a library
 * error into a document error that keeps the engine's code.
 */
#include "model/annotations/DocumentRedactions.h"

#include "engine/include/KestrelRedactionTypes.h"
#include "model/annotations/Redaction.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineTables.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"

namespace kestrel {

bool ApplyRedactions(const CDocument& document, CRedaction* redaction) {
  RedactionRecord record;
  const RedactionRecord* named = nullptr;
  if (redaction != nullptr) {
    record.annots = redaction->GetCosObjRef();
    record.numAnnots = 1;
    // The engine gets a pointer into this stack frame, so record is declared outside the if and
    // outlives the call. Without a mark, named stays null.
    named = &record;
  }
  const PDDoc doc = document.GetPDDoc();
  try {
    const EngineExceptionFrame frame;
    binding::PDModel::RedactionsApply(doc, named);
  } catch (const kestrel::framework::KestrelLibraryError& error) {
    RaiseDocumentError(error.errorCode, u"Applying redactions generated an error.");
  }
  return true;
}

}  // namespace kestrel
