// Applying redaction marks to a document; the document's redaction member
// forwards here.
#pragma once

namespace kestrel {

class CDocument;
class CRedaction;

// One mark, or every mark of the document when none is given: what lies
// under it is removed for good. True on success; an engine error keeps
// its code under the title "Applying redactions generated an error.".
bool ApplyRedactions(const CDocument& document, CRedaction* redaction);

}  // namespace kestrel
