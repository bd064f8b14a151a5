// The exports of free-text annotations.
#pragma once

#include "model/annotations/BorderStyleExports.h"
#include "model/annotations/FreeTextAnnotation.h"

namespace kestrel {
// Only pointers to these two classes appear below, so incomplete types are enough here.
class CColor;
class CPage;
}  // namespace kestrel

KESTREL_EXPORT int CSharp_new_FreeTextAnnotation__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect,
                                                         win::BSTR appearance);
KESTREL_EXPORT int CSharp_new_FreeTextAnnotation__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect,
                                                         win::BSTR appearance, int position);
KESTREL_EXPORT void CSharp_delete_FreeTextAnnotation(kestrel::CFreeTextAnnotation* self);
// A bare pointer carries no type across the boundary, so the conversion to the base is made in
// C++, where the compiler can adjust the address if the base part does not start the object.
KESTREL_EXPORT kestrel::CAnnotation* CSharp_FreeTextAnnotationUpcast(kestrel::CFreeTextAnnotation* object);
KESTREL_EXPORT void CSharp_FreeTextAnnotation_DisposeChildren(kestrel::CFreeTextAnnotation* self);
// A new form .NET owns, or none.
KESTREL_EXPORT int CSharp_FreeTextAnnotation_GenerateAppearance(kestrel::CFreeTextAnnotation* self);
KESTREL_EXPORT int CSharp_FreeTextAnnotation_Color_get(kestrel::CFreeTextAnnotation* self);
KESTREL_EXPORT void CSharp_FreeTextAnnotation_Color_set(kestrel::CFreeTextAnnotation* self, kestrel::CColor* color);
// Text color, font face and font size are this object's own drawing
// settings, read when it was made and never written to the dictionary.
KESTREL_EXPORT int CSharp_FreeTextAnnotation_TextColor_get(kestrel::CFreeTextAnnotation* self);
// The color becomes the fill color of the text when the appearance is generated.
KESTREL_EXPORT void CSharp_FreeTextAnnotation_TextColor_set(kestrel::CFreeTextAnnotation* self,
                                                           kestrel::CColor* color);
KESTREL_EXPORT win::BSTR CSharp_FreeTextAnnotation_DefaultAppearance_get(kestrel::CFreeTextAnnotation* self);
KESTREL_EXPORT void CSharp_FreeTextAnnotation_DefaultAppearance_set(kestrel::CFreeTextAnnotation* self,
                                                                   win::BSTR appearance);
KESTREL_EXPORT win::BSTR CSharp_FreeTextAnnotation_FontFace_get(kestrel::CFreeTextAnnotation* self);
// The face is resolved when the appearance is generated: first as a font name in the AcroForm's
// resources, then as a short name such as "Helv" for Helvetica, and last as a system font.
KESTREL_EXPORT void CSharp_FreeTextAnnotation_FontFace_set(kestrel::CFreeTextAnnotation* self, win::BSTR face);
KESTREL_EXPORT double CSharp_FreeTextAnnotation_FontSize_get(kestrel::CFreeTextAnnotation* self);
// The size also sets the layout: the first baseline lies 0.85 of it below the top of "Rect" and
// lines are 1.2 of it apart, so size 10 gives 8.5 and 12.
KESTREL_EXPORT void CSharp_FreeTextAnnotation_FontSize_set(kestrel::CFreeTextAnnotation* self, double size);
KESTREL_EXPORT int CSharp_FreeTextAnnotation_Quadding_get(kestrel::CFreeTextAnnotation* self);
// The generated appearance centers lines for 1, aligns them right for 2 and left for any other
// value.
KESTREL_EXPORT void CSharp_FreeTextAnnotation_Quadding_set(kestrel::CFreeTextAnnotation* self, int quadding);
KESTREL_BORDER_STYLE_EXPORTS_DECL(FreeTextAnnotation, kestrel::CFreeTextAnnotation)
