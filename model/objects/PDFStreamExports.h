// The exports of PDFStream.
#pragma once

#include "model/interop/StreamExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFStream.h"

// The nozzle stays the caller's and is read during the call only; dict and
// params may be null (none). So for SetDataInternal.
KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_0(kestrel::BaseInputNozzle* nozzle, kestrel::CDocument* document,
                                                kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT int CSharp_new_PDFStream__SWIG_1(kestrel::BaseInputNozzle* nozzle, kestrel::CPDFObject* neighbour,
                                                kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT void CSharp_delete_PDFStream(kestrel::CPDFStream* self);
// A new handle on the stream's own dictionary, owned by .NET.
KESTREL_EXPORT int CSharp_PDFStream_Dict_get(kestrel::CPDFStream* self);
KESTREL_EXPORT void CSharp_PDFStream_DisposeChildren(kestrel::CPDFStream* self);
// A new nozzle over the data, owned by .NET and disposed with the document.
KESTREL_EXPORT int CSharp_PDFStream_GetOutputNozzle(kestrel::CPDFStream* self, int mode);
KESTREL_EXPORT int CSharp_PDFStream_Length_get(kestrel::CPDFStream* self);
KESTREL_EXPORT void CSharp_PDFStream_SetDataInternal(kestrel::CPDFStream* self, kestrel::BaseInputNozzle* nozzle,
                                                     kestrel::CPDFObject* dict, kestrel::CPDFObject* params);
KESTREL_EXPORT int CSharp_PDFStream_StreamPos_get(kestrel::CPDFStream* self);
KESTREL_EXPORT win::BSTR CSharp_PDFStream_ToString(kestrel::CPDFStream* self);

// OutputNozzle: the bytes of a stream, read as .NET asks for them.
// A new vector of at most count bytes, empty once the data has ended.
KESTREL_EXPORT KestrelByteVector* CSharp_OutputNozzle_read(kestrel::OutputNozzle* self, int count);
KESTREL_EXPORT void CSharp_OutputNozzle_DisposeChildren(kestrel::OutputNozzle* self);
KESTREL_EXPORT void CSharp_delete_OutputNozzle(kestrel::OutputNozzle* self);
