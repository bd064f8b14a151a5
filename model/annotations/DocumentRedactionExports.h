// The exports that apply redaction marks to a document.
#pragma once

#include "model/annotations/Redaction.h"
#include "model/documents/Document.h"
#include "model/interop/Callbacks.h"

// Applies the one mark (every mark of the document when it is null, or in
// the overload without one); true on success, an engine error otherwise.
KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_0(kestrel::CDocument* self,
                                                                    kestrel::CRedaction* redaction);
KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_1(kestrel::CDocument* self);
