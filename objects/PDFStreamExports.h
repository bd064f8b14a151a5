// The exports of PDFStream.
#pragma once

#include "interop/StreamExports.h"
#include "objects/PDFObjectExports.h"

// The number at the end tells the overloads apart: this one takes the document, the next takes
// another object in its place.
KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_0(kestrel::BaseInputNozzle* nozzle, kestrel::CDocument* document,
                                                kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_1(kestrel::BaseInputNozzle* nozzle, kestrel::CPDFObject* neighbour,
                                                kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT void CSharp_delete_PDFStream(kestrel::CPDFStream* self);
KESTREL_EXPORT int CSharp_PDFStream_Dict_get(kestrel::CPDFStream* self);
KESTREL_EXPORT void CSharp_PDFStream_DisposeChildren(kestrel::CPDFStream* self);
KESTREL_EXPORT int CSharp_PDFStream_GetOutputNozzle(kestrel::CPDFStream* self, int mode);
KESTREL_EXPORT int CSharp_PDFStream_Length_get(kestrel::CPDFStream* self);
// Takes the same nozzle, dictionary and parameters as the constructors, but applies to a stream
// that already exists.
KESTREL_EXPORT void CSharp_PDFStream_SetDataInternal(kestrel::CPDFStream* self, kestrel::BaseInputNozzle* nozzle,
                                                     kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT int CSharp_PDFStream_StreamPos_get(kestrel::CPDFStream* self);
// A BSTR keeps its length in front of its characters, so it must be released through the BSTR
// allocator, not with free or delete.
KESTREL_EXPORT win::BSTR CSharp_PDFStream_ToString(kestrel::CPDFStream* self);
