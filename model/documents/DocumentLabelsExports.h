// The exports of PageLabel and PageLabelVector, and of Document's page
// labels, lookups and name trees, for callers in C++.
#pragma once

#include <cstdint>

#include "model/documents/Document.h"
#include "model/documents/PageLabel.h"
#include "model/interop/Export.h"
#include "model/interop/Vector.h"
#include "win/Types.h"

namespace kestrel {
class CNameTree;
class CPDFObjectEnumProc;
}  // namespace kestrel

#define KESTREL_PAGE_LABEL_VECTORS(V) V(PageLabelVector, kestrel::interop::PassRecord<kestrel::CPageLabel>, "CPageLabel")

#define KESTREL_PAGE_LABEL_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_PAGE_LABEL_VECTORS(KESTREL_PAGE_LABEL_VECTOR_DECLARE)
#undef KESTREL_PAGE_LABEL_VECTOR_DECLARE

KESTREL_EXPORT int CSharp_new_PageLabel__SWIG_0(int start, int style, win::BSTR prefix, int firstNumber);
KESTREL_EXPORT int CSharp_new_PageLabel__SWIG_1(int start, int style);
KESTREL_EXPORT void CSharp_delete_PageLabel(kestrel::CPageLabel* self);
KESTREL_EXPORT void CSharp_PageLabel_DisposeChildren(kestrel::CPageLabel* self);
KESTREL_EXPORT int CSharp_PageLabel_StartPageIndex_get(kestrel::CPageLabel* self);
KESTREL_EXPORT void CSharp_PageLabel_StartPageIndex_set(kestrel::CPageLabel* self, int value);
KESTREL_EXPORT int CSharp_PageLabel_EndPageIndex_get(kestrel::CPageLabel* self);
KESTREL_EXPORT int CSharp_PageLabel_FirstNumberInRange_get(kestrel::CPageLabel* self);
KESTREL_EXPORT void CSharp_PageLabel_FirstNumberInRange_set(kestrel::CPageLabel* self, int value);
KESTREL_EXPORT int CSharp_PageLabel_NumberStyle_get(kestrel::CPageLabel* self);
KESTREL_EXPORT void CSharp_PageLabel_NumberStyle_set(kestrel::CPageLabel* self, int value);
KESTREL_EXPORT win::BSTR CSharp_PageLabel_Prefix_get(kestrel::CPageLabel* self);
KESTREL_EXPORT void CSharp_PageLabel_Prefix_set(kestrel::CPageLabel* self, win::BSTR value);
KESTREL_EXPORT win::BSTR CSharp_PageLabel_ToString(kestrel::CPageLabel* self);
// A new vector of copies of the ranges, in page order; setting replaces
// every range from copies of the vector's labels.
KESTREL_EXPORT PageLabelVectorNative* CSharp_Document_PageLabels_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_PageLabels_set(kestrel::CDocument* self, PageLabelVectorNative* labels);
KESTREL_EXPORT win::BSTR CSharp_Document_FindLabelForPageNum(kestrel::CDocument* self, int page);
// The first page with the label, or -1.
KESTREL_EXPORT int CSharp_Document_FindPageNumForLabel(kestrel::CDocument* self, win::BSTR label);
// A new dictionary object over the catalog, owned by .NET.
KESTREL_EXPORT int CSharp_Document_Root_get(kestrel::CDocument* self);
// A new object of its class that .NET owns; none for a free or deleted
// number.
KESTREL_EXPORT int CSharp_Document_FindPDFObjectByID(kestrel::CDocument* self, int id);
// proc stays the caller's; the objects it is given are temporary.
KESTREL_EXPORT unsigned int CSharp_Document_EnumIndirectPDFObjects(kestrel::CDocument* self,
                                                                   kestrel::CPDFObjectEnumProc* proc);
// A new tree handle .NET owns; none when the document has no tree of the
// name. CreateNameTree makes the tree when there is none.
KESTREL_EXPORT int CSharp_Document_GetNameTree(kestrel::CDocument* self, win::BSTR name);
KESTREL_EXPORT int CSharp_Document_CreateNameTree(kestrel::CDocument* self, win::BSTR name);
KESTREL_EXPORT void CSharp_Document_RemoveNameTree(kestrel::CDocument* self, win::BSTR name);
