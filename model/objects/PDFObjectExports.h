// The exports of PDFObject and the hand-over of PDF objects to .NET.
#pragma once

#include "model/interop/CallbackClasses.h"
#include "model/interop/Callbacks.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFScalars.h"
#include "model/objects/PDFStream.h"
#include "model/objects/PDFString.h"

namespace kestrel::interop {

// Hands a PDF object to .NET as the class of its exact type; returns 0.
std::int32_t MakeManagedPDFObject(CPDFObject* object, std::int32_t owned);

}  // namespace kestrel::interop

// A new copy in the engine, handed over as the class of its type, owned by
// .NET; none when the copy is the PDF null.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_0(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_1(kestrel::CPDFObject* self, kestrel::CDocument* document);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_2(kestrel::CPDFObject* self, kestrel::CDocument* document,
                                                  unsigned int indirect);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_3(kestrel::CPDFObject* self, kestrel::CPDFObject* neighbour);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_4(kestrel::CPDFObject* self, kestrel::CPDFObject* neighbour,
                                                  unsigned int indirect);
KESTREL_EXPORT int CSharp_PDFObject_CompareTo(kestrel::CPDFObject* self, kestrel::CPDFObject* other);
// Deletes the engine object; the handles sharing this object are disposed.
KESTREL_EXPORT void CSharp_PDFObject_Destroy(kestrel::CPDFObject* self);
KESTREL_EXPORT void CSharp_PDFObject_DisposeChildren(kestrel::CPDFObject* self);
// A new handle on the document; none when this thread has no model
// document for the object's engine document.
KESTREL_EXPORT int CSharp_PDFObject_Document_get(kestrel::CPDFObject* self);
// proc stays the caller's; the entries it is given are temporary, valid
// during its call only.
KESTREL_EXPORT unsigned int CSharp_PDFObject_EnumPDFObjects(kestrel::CPDFObject* self,
                                                             kestrel::CPDFObjectEnumProc* proc);
KESTREL_EXPORT int CSharp_PDFObject_Generation_get(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_ID_get(kestrel::CPDFObject* self);
KESTREL_EXPORT unsigned int CSharp_PDFObject_Indirect_get(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_PDFHashValue_get(kestrel::CPDFObject* self);
KESTREL_EXPORT unsigned int CSharp_PDFObject_SameTypeEquals(kestrel::CPDFObject* self, kestrel::CPDFObject* other);
KESTREL_EXPORT win::BSTR CSharp_PDFObject_ToString(kestrel::CPDFObject* self);
// A new handle of .NET's own on the object (none for null), so two owning
// proxies never free one object.
KESTREL_EXPORT int CSharp_PDFObject_fromCPtr(kestrel::CPDFObject* object);
KESTREL_EXPORT void CSharp_delete_PDFObject(kestrel::CPDFObject* self);

#define KESTREL_PDF_KINDS(X) \
  X(PDFArray)                \
  X(PDFBoolean)              \
  X(PDFDict)                 \
  X(PDFInteger)              \
  X(PDFName)                 \
  X(PDFReal)                 \
  X(PDFStream)               \
  X(PDFString)

#define KESTREL_PDF_KIND_UPCAST_DECL(Net) KESTREL_EXPORT kestrel::CPDFObject* CSharp_##Net##Upcast(kestrel::C##Net* object);
KESTREL_PDF_KINDS(KESTREL_PDF_KIND_UPCAST_DECL)
#undef KESTREL_PDF_KIND_UPCAST_DECL
