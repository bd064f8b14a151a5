// The exports of PDFObject and the hand-over of PDF objects to .NET.
#pragma once

#include "document/Document.h"
#include "interop/CallbackClasses.h"
#include "interop/Callbacks.h"
#include "objects/PDFArray.h"
#include "objects/PDFDict.h"
#include "objects/PDFObject.h"
#include "objects/PDFScalars.h"
#include "objects/PDFStream.h"
#include "objects/PDFString.h"

namespace kestrel::interop {

// Hands a PDF object to .NET as the class of its exact type; returns 0.
std::int32_t MakeManagedPDFObject(CPDFObject* object, std::int32_t owned);

}  // namespace kestrel::interop

// C exports can't be overloaded, so the five Clone forms carry numbered suffixes. The number
// selects the argument list and must match the one the .NET side imports.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_0(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_1(kestrel::CPDFObject* self, kestrel::CDocument* document);
// The flag is an unsigned int instead of a bool, which gives it a fixed width across the boundary.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_2(kestrel::CPDFObject* self, kestrel::CDocument* document,
                                                  unsigned int indirect);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_3(kestrel::CPDFObject* self, kestrel::CPDFObject* neighbour);
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_4(kestrel::CPDFObject* self, kestrel::CPDFObject* neighbour,
                                                  unsigned int indirect);
KESTREL_EXPORT int CSharp_PDFObject_CompareTo(kestrel::CPDFObject* self, kestrel::CPDFObject* other);
KESTREL_EXPORT void CSharp_PDFObject_Destroy(kestrel::CPDFObject* self);
KESTREL_EXPORT void CSharp_PDFObject_DisposeChildren(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_Document_get(kestrel::CPDFObject* self);
// The procedure sees each key and value as temporary objects that are freed when its call returns.
KESTREL_EXPORT unsigned int CSharp_PDFObject_EnumPDFObjects(kestrel::CPDFObject* self,
                                                             kestrel::CPDFObjectEnumProc* proc);
KESTREL_EXPORT int CSharp_PDFObject_Generation_get(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_ID_get(kestrel::CPDFObject* self);
KESTREL_EXPORT unsigned int CSharp_PDFObject_Indirect_get(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_PDFHashValue_get(kestrel::CPDFObject* self);
KESTREL_EXPORT unsigned int CSharp_PDFObject_SameTypeEquals(kestrel::CPDFObject* self, kestrel::CPDFObject* other);
KESTREL_EXPORT win::BSTR CSharp_PDFObject_ToString(kestrel::CPDFObject* self);
KESTREL_EXPORT int CSharp_PDFObject_fromCPtr(kestrel::CPDFObject* object);
KESTREL_EXPORT void CSharp_delete_PDFObject(kestrel::CPDFObject* self);

// Lists the concrete PDF kinds once, so that declarations made for each of them can't drift apart.
// A name added here needs a class of that name with a C in front, derived from CPDFObject.
#define KESTREL_PDF_KINDS(X) \
  X(PDFArray)                \
  X(PDFBoolean)              \
  X(PDFDict)                 \
  X(PDFInteger)              \
  X(PDFName)                 \
  X(PDFReal)                 \
  X(PDFStream)               \
  X(PDFString)

// For PDFArray this declares CSharp_PDFArrayUpcast, which takes a CPDFArray pointer and returns a
// CPDFObject pointer. The .NET side holds bare addresses and can't do the conversion itself; only
// C++ knows whether a base lies at another address.
#define KESTREL_PDF_KIND_UPCAST_DECL(Net) KESTREL_EXPORT kestrel::CPDFObject* CSharp_##Net##Upcast(kestrel::C##Net* object);
KESTREL_PDF_KINDS(KESTREL_PDF_KIND_UPCAST_DECL)
#undef KESTREL_PDF_KIND_UPCAST_DECL
