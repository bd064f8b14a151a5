// The exports of Element and Content, and the element dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/content/Clip.h"
#include "model/content/Content.h"
#include "model/content/Element.h"
#include "model/interop/Callbacks.h"
#include "win/Types.h"

namespace kestrel {
class CColorSpace;
class CDocument;
class CPage;
class COptionalContentContext;
}  // namespace kestrel

namespace kestrel::interop {
// Hands an element to .NET as the class of its exact type.
std::int32_t MakeManagedElement(CElement* element, std::int32_t owned);
}  // namespace kestrel::interop

KESTREL_EXPORT int CSharp_Element_BoundingBox_get(kestrel::CElement* self);
// A new clip object over the element's clip, owned by .NET; none when the
// element has none. Setting gives the clip as it is now; null removes it.
KESTREL_EXPORT int CSharp_Element_Clip_get(kestrel::CElement* self);
KESTREL_EXPORT void CSharp_Element_Clip_set(kestrel::CElement* self, kestrel::CClip* clip);
// A new element of the same kind, in no content, owned by .NET.
KESTREL_EXPORT int CSharp_Element_Clone__SWIG_0(kestrel::CElement* self);
KESTREL_EXPORT int CSharp_Element_Clone__SWIG_1(kestrel::CElement* self, int flags);
KESTREL_EXPORT void CSharp_Element_DisposeChildren(kestrel::CElement* self);
KESTREL_EXPORT int CSharp_Element_Matrix_get(kestrel::CElement* self);
KESTREL_EXPORT void CSharp_Element_Matrix_set(kestrel::CElement* self, kestrel::CMatrix* matrix);
KESTREL_EXPORT void CSharp_Element_Rotate(kestrel::CElement* self, double degrees);
KESTREL_EXPORT void CSharp_Element_Scale(kestrel::CElement* self, double sx, double sy);
KESTREL_EXPORT void CSharp_Element_Translate(kestrel::CElement* self, double dx, double dy);
KESTREL_EXPORT void CSharp_delete_Element(kestrel::CElement* self);

KESTREL_EXPORT int CSharp_new_Content__SWIG_0();
// A new content holding the element itself, not a copy.
KESTREL_EXPORT int CSharp_new_Content__SWIG_1(kestrel::CElement* element);
KESTREL_EXPORT void CSharp_delete_Content(kestrel::CContent* self);
KESTREL_EXPORT void CSharp_Content_DisposeChildren(kestrel::CContent* self);
KESTREL_EXPORT int CSharp_Content_NumElements_get(kestrel::CContent* self);
// A new element object of its kind, owned by .NET, with an engine reference
// of its own: it outlives the content.
KESTREL_EXPORT int CSharp_Content_GetElement(kestrel::CContent* self, int index);
// The element joins itself, not a copy: later edits through it show here.
KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_0(kestrel::CContent* self, kestrel::CElement* element);
KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_1(kestrel::CContent* self, kestrel::CElement* element, int index);
KESTREL_EXPORT void CSharp_Content_RemoveElement(kestrel::CContent* self, int index);
// matrix, names and rect may be null (identity, none, the page's crop box).
KESTREL_EXPORT void CSharp_Content_AddPage(kestrel::CContent* self, int index, kestrel::CDocument* document,
                                           kestrel::CPage* page, kestrel::CMatrix* matrix,
                                           std::vector<std::u16string>* names, int flags, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_Content_BoundingBox_get(kestrel::CContent* self);
// A new color space .NET owns; none when the content has no such default.
// Setting copies the space in; null removes the entry.
KESTREL_EXPORT int CSharp_Content_GetDefaultColorSpace(kestrel::CContent* self, win::BSTR name);
KESTREL_EXPORT void CSharp_Content_SetDefaultColorSpace(kestrel::CContent* self, win::BSTR name,
                                                        kestrel::CColorSpace* space);
KESTREL_EXPORT unsigned int CSharp_Content_FlattenOptionalContent(kestrel::CContent* self,
                                                                  kestrel::COptionalContentContext* context);
KESTREL_EXPORT win::BSTR CSharp_Content_ToString(kestrel::CContent* self);

KESTREL_EXPORT int CSharp_new_Clip();
KESTREL_EXPORT void CSharp_delete_Clip(kestrel::CClip* self);
KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_0(kestrel::CClip* self, kestrel::CElement* element, int index);
KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_1(kestrel::CClip* self, kestrel::CElement* element);
// A new clip over the engine's copy, owned by .NET.
KESTREL_EXPORT int CSharp_Clip_Clone(kestrel::CClip* self);
KESTREL_EXPORT void CSharp_Clip_DisposeChildren(kestrel::CClip* self);
// A new element .NET owns, or none.
KESTREL_EXPORT int CSharp_Clip_GetElement(kestrel::CClip* self, int index);
KESTREL_EXPORT int CSharp_Clip_NumElements(kestrel::CClip* self);
KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_0(kestrel::CClip* self, int index);
KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_1(kestrel::CClip* self, int index, int count);
KESTREL_EXPORT win::BSTR CSharp_Clip_ToString(kestrel::CClip* self);
