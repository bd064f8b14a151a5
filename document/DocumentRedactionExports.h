// The exports that apply redaction marks to a document.
#pragma once

#include "annotations/Redaction.h"
#include "document/Document.h"
#include "interop/Callbacks.h"

KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_0(kestrel::CDocument* self,
                                                                    kestrel::CRedaction* redaction);
KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_1(kestrel::CDocument* self);
