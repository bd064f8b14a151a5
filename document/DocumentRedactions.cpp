// Applying redaction marks to a document.
#include "KestrelRedactionTypes.h"
#include "Source/Support/Framework/Exceptions.h"
#include "annotations/Redaction.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/EngineTables.h"

namespace kestrel {

bool CDocument::ApplyRedactions(CRedaction* redaction) {
  RedactionRecord record;
  const RedactionRecord* named = nullptr;
  if (redaction != nullptr) {
    record.annots = redaction->GetCosObjRef();
    record.numAnnots = 1;
    named = &record;
  }
  const PDDoc doc = GetPDDoc();
  try {
    const EngineExceptionFrame frame;
    engine::PDModel::RedactionsApply(doc, named);
  } catch (const QM::Framework::KestrelLibraryError& error) {
    RaiseDocumentError(error.errorCode, u"Applying redactions generated an error.");
  }
  return true;
}

}  // namespace kestrel
