// The exports of Element and Content, and the element dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/Clip.h"
#include "content/Content.h"
#include "content/Element.h"
#include "interop/Callbacks.h"
#include "win/Types.h"

namespace kestrel {
// Forward declarations are enough here because the exports name these classes only through
// pointers. A source that calls their members needs the full headers.
class CColorSpace;
class CDocument;
class CPage;
class COptionalContentContext;
}  // namespace kestrel

namespace kestrel::interop {
// Hands an element to .NET as the class of its exact type.
std::int32_t MakeManagedElement(CElement* element, std::int32_t owned);
}  // namespace kestrel::interop

// A rectangle does not fit into an int, so the result only stands for the object handed to .NET.
// The other getters and creators below that yield objects return an int for the same reason, while
// NumElements is a plain count.
KESTREL_EXPORT int CSharp_Element_BoundingBox_get(kestrel::CElement* self);
KESTREL_EXPORT int CSharp_Element_Clip_get(kestrel::CElement* self);
KESTREL_EXPORT void CSharp_Element_Clip_set(kestrel::CElement* self, kestrel::CClip* clip);
// .NET binds an export by its name, so overloads of one method need the __SWIG_n suffix to be told
// apart. A suffix must stay with its parameter list: P/Invoke does not compare the two sides, and
// a swapped pair would misread its arguments.
KESTREL_EXPORT int CSharp_Element_Clone__SWIG_0(kestrel::CElement* self);
KESTREL_EXPORT int CSharp_Element_Clone__SWIG_1(kestrel::CElement* self, int flags);
KESTREL_EXPORT void CSharp_Element_DisposeChildren(kestrel::CElement* self);
KESTREL_EXPORT int CSharp_Element_Matrix_get(kestrel::CElement* self);
KESTREL_EXPORT void CSharp_Element_Matrix_set(kestrel::CElement* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT void CSharp_Element_Rotate(kestrel::CElement* self, double degrees);
KESTREL_EXPORT void CSharp_Element_Scale(kestrel::CElement* self, double sx, double sy);
KESTREL_EXPORT void CSharp_Element_Translate(kestrel::CElement* self, double dx, double dy);
// Takes the base class; Form and PostScript have delete exports of their own, each taking its
// exact class.
KESTREL_EXPORT void CSharp_delete_Element(kestrel::CElement* self);

KESTREL_EXPORT int CSharp_new_Content__SWIG_0();
KESTREL_EXPORT int CSharp_new_Content__SWIG_1(kestrel::CElement* element);
KESTREL_EXPORT void CSharp_delete_Content(kestrel::CContent* self);
KESTREL_EXPORT void CSharp_Content_DisposeChildren(kestrel::CContent* self);
KESTREL_EXPORT int CSharp_Content_NumElements_get(kestrel::CContent* self);
KESTREL_EXPORT int CSharp_Content_GetElement(kestrel::CContent* self, int index);
// Here __SWIG_0 appends without an index and __SWIG_1 takes one. Clip numbers the same pair the
// other way round, so the suffixes cannot be carried over from one class to the other.
KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_0(kestrel::CContent* self, kestrel::CElement* element);
KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_1(kestrel::CContent* self, kestrel::CElement* element, int index);
KESTREL_EXPORT void CSharp_Content_RemoveElement(kestrel::CContent* self, int index);
// The names arrive as a pointer to a C++ vector, which .NET cannot lay out itself, so the vector
// must have been built on the native side before this call. Note that the index comes first, ahead
// of the document and page.
KESTREL_EXPORT void CSharp_Content_AddPage(kestrel::CContent* self, int index, kestrel::CDocument* document,
                                           kestrel::CPage* page, kestrel::CMatrix* matrix,
                                           std::vector<std::u16string>* names, int flags, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_Content_BoundingBox_get(kestrel::CContent* self);
KESTREL_EXPORT int CSharp_Content_GetDefaultColorSpace(kestrel::CContent* self, win::BSTR name);
KESTREL_EXPORT void CSharp_Content_SetDefaultColorSpace(kestrel::CContent* self, win::BSTR name,
                                                        kestrel::CColorSpace* space);
KESTREL_EXPORT unsigned int CSharp_Content_FlattenOptionalContent(kestrel::CContent* self,
                                                                  kestrel::COptionalContentContext* context);
KESTREL_EXPORT win::BSTR CSharp_Content_ToString(kestrel::CContent* self);

KESTREL_EXPORT int CSharp_new_Clip();
KESTREL_EXPORT void CSharp_delete_Clip(kestrel::CClip* self);
// The form with the index is __SWIG_0 here, the reverse of Content.
KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_0(kestrel::CClip* self, kestrel::CElement* element, int index);
KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_1(kestrel::CClip* self, kestrel::CElement* element);
KESTREL_EXPORT int CSharp_Clip_Clone(kestrel::CClip* self);
KESTREL_EXPORT void CSharp_Clip_DisposeChildren(kestrel::CClip* self);
KESTREL_EXPORT int CSharp_Clip_GetElement(kestrel::CClip* self, int index);
// Exported as a method, without the _get suffix that Content's count carries.
KESTREL_EXPORT int CSharp_Clip_NumElements(kestrel::CClip* self);
// Both removal forms take nothing but ints after self, so only the suffix tells a lone index from
// an index with a count.
KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_0(kestrel::CClip* self, int index);
KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_1(kestrel::CClip* self, int index, int count);
KESTREL_EXPORT win::BSTR CSharp_Clip_ToString(kestrel::CClip* self);
