// The exports of text markup annotations: the shared base and its
// underline and highlight kinds.
#pragma once

#include "model/annotations/TextMarkupAnnotations.h"
#include "model/interop/Callbacks.h"
#include "model/interop/VectorExports.h"

namespace kestrel {
class CPage;
}  // namespace kestrel

// TextMarkupAnnotation
KESTREL_EXPORT void CSharp_delete_TextMarkupAnnotation(kestrel::CTextMarkupAnnotation* self);
KESTREL_EXPORT kestrel::CAnnotation* CSharp_TextMarkupAnnotationUpcast(kestrel::CTextMarkupAnnotation* object);
KESTREL_EXPORT void CSharp_TextMarkupAnnotation_DisposeChildren(kestrel::CTextMarkupAnnotation* self);
// A new vector of copies; setting refuses an empty list.
KESTREL_EXPORT QuadVectorNative* CSharp_TextMarkupAnnotation_Quads_get(kestrel::CTextMarkupAnnotation* self);
KESTREL_EXPORT void CSharp_TextMarkupAnnotation_Quads_set(kestrel::CTextMarkupAnnotation* self,
                                                          QuadVectorNative* quads);
KESTREL_EXPORT win::BSTR CSharp_TextMarkupAnnotation_GetAnnotatedText(kestrel::CTextMarkupAnnotation* self,
                                                                      unsigned int lineBreaks);

// The two kinds have the same exports under their own names.
// GenerateAppearance gives a new form .NET owns, or none.
#define KESTREL_TEXT_MARKUP_EXPORTS_DECL(Net, Class)                                                            \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(kestrel::CPage* page, QuadVectorNative* quads);                 \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(kestrel::CPage* page, int position, QuadVectorNative* quads);   \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self);                                                         \
  KESTREL_EXPORT kestrel::CTextMarkupAnnotation* CSharp_##Net##Upcast(Class* object);                           \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self);                                              \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self);

KESTREL_TEXT_MARKUP_EXPORTS_DECL(UnderlineAnnotation, kestrel::CUnderlineAnnotation)
KESTREL_TEXT_MARKUP_EXPORTS_DECL(HighlightAnnotation, kestrel::CHighlightAnnotation)
