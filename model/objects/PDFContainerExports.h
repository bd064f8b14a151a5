// The exports of PDFArray, PDFDict and PDFObjectPtrVector.
#pragma once

#include "model/interop/Vector.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"

using PDFObjectVectorPass = kestrel::interop::PassShared<kestrel::CPDFObject, &kestrel::interop::MakeManagedPDFObject>;
#define KESTREL_PDF_OBJECT_VECTORS(V) V(PDFObjectPtrVector, PDFObjectVectorPass, "boost::shared_ptr<CPDFObject >")
KESTREL_VECTOR_DECLARATIONS(PDFObjectPtrVector, PDFObjectVectorPass)

KESTREL_EXPORT int CSharp_new_PDFArray__SWIG_0(kestrel::CDocument* document, int indirect);
KESTREL_EXPORT int CSharp_new_PDFArray__SWIG_1(kestrel::CPDFObject* neighbour, int indirect);
KESTREL_EXPORT int CSharp_PDFArray_Length_get(kestrel::CPDFArray* self);
// A new object of the element's class that .NET owns; none for a PDF null.
KESTREL_EXPORT int CSharp_PDFArray_Get(kestrel::CPDFArray* self, int index);
// A null value stores a PDF null (so for Insert and Put).
KESTREL_EXPORT void CSharp_PDFArray_Add(kestrel::CPDFArray* self, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_PDFArray_Insert(kestrel::CPDFArray* self, int index, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_PDFArray_Put(kestrel::CPDFArray* self, int index, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_PDFArray_Remove(kestrel::CPDFArray* self, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_PDFArray_RemoveAt(kestrel::CPDFArray* self, int index);
KESTREL_EXPORT win::BSTR CSharp_PDFArray_ToString(kestrel::CPDFArray* self);
KESTREL_EXPORT void CSharp_PDFArray_DisposeChildren(kestrel::CPDFArray* self);
KESTREL_EXPORT void CSharp_delete_PDFArray(kestrel::CPDFArray* self);

KESTREL_EXPORT int CSharp_new_PDFDict__SWIG_0(kestrel::CDocument* document, int indirect);
KESTREL_EXPORT int CSharp_new_PDFDict__SWIG_1(kestrel::CPDFObject* neighbour, int indirect);
// A null key object, or an empty key text, is present nowhere and changes
// nothing, in every member below.
KESTREL_EXPORT unsigned int CSharp_PDFDict_Contains__SWIG_0(kestrel::CPDFDict* self, kestrel::CPDFObject* key);
KESTREL_EXPORT unsigned int CSharp_PDFDict_Contains__SWIG_1(kestrel::CPDFDict* self, win::BSTR key);
// A new object of the value's class that .NET owns; none when absent.
KESTREL_EXPORT int CSharp_PDFDict_Get__SWIG_0(kestrel::CPDFDict* self, kestrel::CPDFObject* key);
KESTREL_EXPORT int CSharp_PDFDict_Get__SWIG_1(kestrel::CPDFDict* self, win::BSTR key);
KESTREL_EXPORT void CSharp_PDFDict_Remove__SWIG_0(kestrel::CPDFDict* self, kestrel::CPDFObject* key);
KESTREL_EXPORT void CSharp_PDFDict_Remove__SWIG_1(kestrel::CPDFDict* self, win::BSTR key);
// A null value stores a PDF null, which removes the key.
KESTREL_EXPORT void CSharp_PDFDict_Put__SWIG_0(kestrel::CPDFDict* self, kestrel::CPDFObject* key,
                                               kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_PDFDict_Put__SWIG_1(kestrel::CPDFDict* self, win::BSTR key, kestrel::CPDFObject* value);
// A new vector of the key names, in the engine's order.
KESTREL_EXPORT PDFObjectPtrVectorNative* CSharp_PDFDict_Keys_get(kestrel::CPDFDict* self);
// Null when the dictionary has no metadata; setting null removes it.
KESTREL_EXPORT win::BSTR CSharp_PDFDict_XMPMetadata_get(kestrel::CPDFDict* self);
KESTREL_EXPORT void CSharp_PDFDict_XMPMetadata_set(kestrel::CPDFDict* self, win::BSTR metadata);
KESTREL_EXPORT win::BSTR CSharp_PDFDict_ToString(kestrel::CPDFDict* self);
KESTREL_EXPORT void CSharp_PDFDict_DisposeChildren(kestrel::CPDFDict* self);
KESTREL_EXPORT void CSharp_delete_PDFDict(kestrel::CPDFDict* self);
