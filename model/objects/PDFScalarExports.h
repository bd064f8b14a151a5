// The exports of PDFBoolean, PDFInteger, PDFReal and PDFName; their upcasts
// are with the exports of PDFObject.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/objects/PDFScalars.h"
#include "win/Types.h"

// X(.NET class, value type in, value type out)
#define KESTREL_SCALAR_KINDS(X)               \
  X(PDFBoolean, int, unsigned int)   \
  X(PDFInteger, int, int)                     \
  X(PDFReal, double, double)                  \
  X(PDFName, win::BSTR, win::BSTR)

#define KESTREL_SCALAR_EXPORT_DECLS(Net, In, Out)                                                                    \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(In value, kestrel::CDocument* document, int indirect);      \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(In value, kestrel::CPDFObject* neighbour, int indirect);    \
  KESTREL_EXPORT Out CSharp_##Net##_Value_get(kestrel::C##Net* self);                                                \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_ToString(kestrel::C##Net* self);                                           \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(kestrel::C##Net* self);                                         \
  KESTREL_EXPORT void CSharp_delete_##Net(kestrel::C##Net* self);
KESTREL_SCALAR_KINDS(KESTREL_SCALAR_EXPORT_DECLS)
#undef KESTREL_SCALAR_EXPORT_DECLS
