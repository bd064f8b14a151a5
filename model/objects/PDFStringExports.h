// The exports of PDFString; its upcast is with the exports of PDFObject.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/interop/VectorExports.h"
#include "model/objects/PDFString.h"
#include "win/Types.h"

// In all six constructors a nonzero int flag means true. The vector stays the caller's and is only
// read.
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_0(ByteVectorNative* bytes, kestrel::CDocument* document,
                                                int indirect, int hex);
// The forms with neighbour make the string in that object's document.
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_1(ByteVectorNative* bytes, kestrel::CPDFObject* neighbour,
                                                int indirect, int hex);
// A nonzero unicode stores the mark FE FF and UTF-16 units high byte first; zero stores
// PDFDocEncoding.
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_2(win::BSTR text, kestrel::CDocument* document, int indirect,
                                                int hex, int unicode);
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_3(win::BSTR text, kestrel::CPDFObject* neighbour,
                                                int indirect, int hex, int unicode);
// Without the flag, the text is stored as with unicode 0.
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_4(win::BSTR text, kestrel::CDocument* document, int indirect,
                                                int hex);
KESTREL_EXPORT int CSharp_new_PDFString__SWIG_5(win::BSTR text, kestrel::CPDFObject* neighbour,
                                                int indirect, int hex);
// A new vector on each call, NUL bytes included, for the caller to free.
KESTREL_EXPORT ByteVectorNative* CSharp_PDFString_Bytes_get(kestrel::CPDFString* self);
KESTREL_EXPORT unsigned int CSharp_PDFString_StoredAsHex_get(kestrel::CPDFString* self);
// The bytes decoded as a PDF text string, up to the first NUL unit.
KESTREL_EXPORT win::BSTR CSharp_PDFString_Value_get(kestrel::CPDFString* self);
KESTREL_EXPORT win::BSTR CSharp_PDFString_ToString(kestrel::CPDFString* self);
// Leaves the string itself in place.
KESTREL_EXPORT void CSharp_PDFString_DisposeChildren(kestrel::CPDFString* self);
// A null self is accepted and does nothing.
KESTREL_EXPORT void CSharp_delete_PDFString(kestrel::CPDFString* self);
