// The exports of NameTree and NumberTree.
#pragma once

#include "model/objects/NameTree.h"
#include "model/objects/PDFObjectExports.h"

KESTREL_EXPORT int CSharp_new_NameTree(kestrel::CDocument* document);
// Frees the handle only: the tree stays in the document.
KESTREL_EXPORT void CSharp_delete_NameTree(kestrel::CNameTree* self);
KESTREL_EXPORT void CSharp_NameTree_DisposeChildren(kestrel::CNameTree* self);
KESTREL_EXPORT void CSharp_NameTree_EnumEntries(kestrel::CNameTree* self, kestrel::CPDFObjectEnumProc* proc);
// A new object of the value's class that .NET owns, made under the document
// so that it outlives the tree's handle; none when the key is absent.
KESTREL_EXPORT int CSharp_NameTree_Get(kestrel::CNameTree* self, kestrel::CPDFString* key);
// A new handle on the root dictionary, made under the document.
KESTREL_EXPORT int CSharp_NameTree_PDFDict_get(kestrel::CNameTree* self);
KESTREL_EXPORT void CSharp_NameTree_Put(kestrel::CNameTree* self, kestrel::CPDFString* key, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_NameTree_Remove(kestrel::CNameTree* self, kestrel::CPDFString* key);
KESTREL_EXPORT unsigned int CSharp_NameTree_SameTypeEquals(kestrel::CNameTree* self, kestrel::CNameTree* other);

KESTREL_EXPORT int CSharp_new_NumberTree(kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_delete_NumberTree(kestrel::CNumberTree* self);
KESTREL_EXPORT void CSharp_NumberTree_DisposeChildren(kestrel::CNumberTree* self);
// As for NameTree: a new object .NET owns, or none for an absent key.
KESTREL_EXPORT int CSharp_NumberTree_Get(kestrel::CNumberTree* self, int key);
KESTREL_EXPORT int CSharp_NumberTree_PDFDict_get(kestrel::CNumberTree* self);
KESTREL_EXPORT void CSharp_NumberTree_Put(kestrel::CNumberTree* self, int key, kestrel::CPDFObject* value);
KESTREL_EXPORT void CSharp_NumberTree_Remove(kestrel::CNumberTree* self, int key);
KESTREL_EXPORT unsigned int CSharp_NumberTree_SameTypeEquals(kestrel::CNumberTree* self, kestrel::CNumberTree* other);
