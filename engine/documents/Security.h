// The security a document's next save writes. The save asks
// HasSecurityChange whether the file's encryption changes (an incremental
// update cannot change it: the file is then written in full), and calls
// ConfigureWriterSecurity on its writer before writing.
#pragma once

#include <qpdf/QPDFWriter.hh>

#include "engine/documents/Documents.h"

namespace kestrel::engine {

// Callers hold the object layer's lock (cos::Run).
//
// Applies the security chosen with SetCryptHandler and SetSecurityData:
// the record set last, or no encryption; when nothing was chosen, the
// file's own encryption is kept.
void ConfigureWriterSecurity(Document& document, QPDFWriter& writer);
// The same for a writer of another qpdf document made of the document's
// decrypted objects (an optimised copy): the security chosen, or else the
// encryption of original, the document's own qpdf document.
void ConfigureCopySecurity(Document& document, QPDFWriter& writer, QPDF& original);
// Whether the next full save writes an encrypted file.
bool WritesEncrypted(const Document& document);
// Whether the next save writes another encryption than the file has.
bool HasSecurityChange(const Document& document);

}  // namespace kestrel::engine
