// The exports of the document's conversions: PDF/A and PDF/X copies, their
// save flags, transparency flattening, and the XPS constructor.
#pragma once

#include "model/documents/Document.h"
#include "model/interop/Callbacks.h"
#include "model/output/ConvertParams.h"
#include "win/Types.h"

KESTREL_EXPORT int CSharp_new_Document__SWIG_3(win::BSTR path, kestrel::CXPSConvertParams* params);
// A new document .NET owns; none when the extension made none. The save
// flags to save it with are read from this document afterwards.
KESTREL_EXPORT int CSharp_Document_CloneAsPDFADocumentInternal(kestrel::CDocument* self, int type,
                                                               kestrel::CPDFAConvertParams* params);
KESTREL_EXPORT int CSharp_Document_CloneAsPDFXDocumentInternal(kestrel::CDocument* self, int type,
                                                               kestrel::CPDFXConvertParams* params);
KESTREL_EXPORT int CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_RetrieveCloneAsPDFXDocumentSaveFlags(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_0(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_1(kestrel::CDocument* self,
                                                               kestrel::CFlattenTransparencyParams* params);
KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_2(kestrel::CDocument* self,
                                                               kestrel::CFlattenTransparencyParams* params, int first,
                                                               int last);
