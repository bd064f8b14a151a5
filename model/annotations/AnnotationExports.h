// The exports of annotations and of the page's annotation list.
#pragma once

#include <memory>

#include "model/annotations/Annotation.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Handover.h"

namespace kestrel {
class CColor;
class CForm;
class COptionalContentContext;
class COptionalContentMembershipDict;
class CPage;
}  // namespace kestrel

namespace kestrel::interop {
// Hands an annotation to the factory callback of its exact class.
std::int32_t MakeManagedAnnotation(CAnnotation* annotation, std::int32_t owned);

// What the annotation exports hand to .NET with ownership: a new annotation
// of any kind, and a new form (nothing for null).
struct DeliverNewAnnotation {
  template <class T>
  int operator()(std::unique_ptr<T> annotation) const {
    return MakeManagedAnnotation(annotation.release(), kOwned);
  }
  int operator()(CAnnotation* annotation) const { return MakeManagedAnnotation(annotation, kOwned); }
};
struct DeliverNewForm {
  int operator()(CForm* form) const;
};
}  // namespace kestrel::interop

// Annotation
// A new annotation of the class of its subtype, added to the page (at
// position; -2 after the last), owned by .NET.
KESTREL_EXPORT int CSharp_new_Annotation__SWIG_0(kestrel::CPage* page, win::BSTR subtype, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_new_Annotation__SWIG_1(kestrel::CPage* page, win::BSTR subtype, kestrel::CRect* rect,
                                                 int position);
KESTREL_EXPORT void CSharp_delete_Annotation(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_DisposeChildren(kestrel::CAnnotation* self);
KESTREL_EXPORT int CSharp_Annotation_Rect_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Rect_set(kestrel::CAnnotation* self, kestrel::CRect* rect);
// A new color .NET owns; black gray when the annotation has none.
KESTREL_EXPORT int CSharp_Annotation_Color_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Color_set(kestrel::CAnnotation* self, kestrel::CColor* color);
// A new color .NET owns, or none; setting takes RGB colors only, and null
// removes the entry.
KESTREL_EXPORT int CSharp_Annotation_InteriorColor_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_InteriorColor_set(kestrel::CAnnotation* self, kestrel::CColor* color);
KESTREL_EXPORT win::BSTR CSharp_Annotation_Contents_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Contents_set(kestrel::CAnnotation* self, win::BSTR text);
KESTREL_EXPORT win::BSTR CSharp_Annotation_Title_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Title_set(kestrel::CAnnotation* self, win::BSTR text);
KESTREL_EXPORT win::BSTR CSharp_Annotation_Subtype_get(kestrel::CAnnotation* self);
KESTREL_EXPORT int CSharp_Annotation_Flags_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Flags_set(kestrel::CAnnotation* self, int flags);
KESTREL_EXPORT double CSharp_Annotation_Opacity_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_Opacity_set(kestrel::CAnnotation* self, double opacity);
KESTREL_EXPORT double CSharp_Annotation_AnnotationFeatureLevel_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_AnnotationFeatureLevel_set(kestrel::CAnnotation* self, double level);
// A new form .NET owns, or none when the kind draws nothing.
KESTREL_EXPORT int CSharp_Annotation_GenerateAppearance(kestrel::CAnnotation* self);
// A new form over the normal appearance, or none; setting stores the form's
// stream, and null removes the appearances.
KESTREL_EXPORT int CSharp_Annotation_NormalAppearance_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_NormalAppearance_set(kestrel::CAnnotation* self, kestrel::CForm* form);
KESTREL_EXPORT unsigned int CSharp_Annotation_HasRichTextData(kestrel::CAnnotation* self);
KESTREL_EXPORT unsigned int CSharp_Annotation_IsCurrentlyVisible(kestrel::CAnnotation* self,
                                                               kestrel::COptionalContentContext* context);
// A new dictionary object .NET owns, or none; setting null removes it.
KESTREL_EXPORT int CSharp_Annotation_OptionalContentMembershipDict_get(kestrel::CAnnotation* self);
KESTREL_EXPORT void CSharp_Annotation_OptionalContentMembershipDict_set(kestrel::CAnnotation* self,
                                                                      kestrel::COptionalContentMembershipDict* md);
// A new dictionary object, disposed with the annotation.
KESTREL_EXPORT int CSharp_Annotation_PDFDict_get(kestrel::CAnnotation* self);
KESTREL_EXPORT unsigned int CSharp_Annotation_SameTypeEquals(kestrel::CAnnotation* self, kestrel::CAnnotation* other);
KESTREL_EXPORT win::BSTR CSharp_Annotation_ToString(kestrel::CAnnotation* self);

// The page's annotation list
KESTREL_EXPORT int CSharp_Page_NumAnnotations_get(kestrel::CPage* self);
// A new annotation of the class of its subtype, owned by .NET; none for an
// entry that is no annotation dictionary.
KESTREL_EXPORT int CSharp_Page_GetAnnotation(kestrel::CPage* self, int index);
KESTREL_EXPORT void CSharp_Page_AddAnnotation(kestrel::CPage* self, int index, kestrel::CAnnotation* annotation);
// New annotations as for GetAnnotation; CreateAnnotation places it nowhere.
KESTREL_EXPORT int CSharp_Page_AddNewAnnotation(kestrel::CPage* self, int index, win::BSTR subtype,
                                                kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_Page_CreateAnnotation(kestrel::CPage* self, win::BSTR subtype, kestrel::CRect* rect);
KESTREL_EXPORT void CSharp_Page_RemoveAnnotation(kestrel::CPage* self, int index);
KESTREL_EXPORT int CSharp_Page_RenderWarnings_get(kestrel::CPage* self);
