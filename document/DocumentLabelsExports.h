// The exports of PageLabel and PageLabelVector, and of Document's page
// labels, lookups and name trees, for callers in C++.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "document/PageLabel.h"
#include "interop/Export.h"
#include "interop/Vector.h"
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
KESTREL_EXPORT PageLabelVectorNative* CSharp_Document_PageLabels_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_PageLabels_set(kestrel::CDocument* self, PageLabelVectorNative* labels);
KESTREL_EXPORT win::BSTR CSharp_Document_FindLabelForPageNum(kestrel::CDocument* self, int page);
KESTREL_EXPORT int CSharp_Document_FindPageNumForLabel(kestrel::CDocument* self, win::BSTR label);
KESTREL_EXPORT int CSharp_Document_Root_get(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_FindPDFObjectByID(kestrel::CDocument* self, int id);
KESTREL_EXPORT unsigned int CSharp_Document_EnumIndirectPDFObjects(kestrel::CDocument* self,
                                                                   kestrel::CPDFObjectEnumProc* proc);
KESTREL_EXPORT int CSharp_Document_GetNameTree(kestrel::CDocument* self, win::BSTR name);
KESTREL_EXPORT int CSharp_Document_CreateNameTree(kestrel::CDocument* self, win::BSTR name);
KESTREL_EXPORT void CSharp_Document_RemoveNameTree(kestrel::CDocument* self, win::BSTR name);
