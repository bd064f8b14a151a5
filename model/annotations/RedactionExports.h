// The exports of redaction marks.
#pragma once

#include "model/annotations/Redaction.h"
#include "model/interop/Export.h"
#include "model/interop/VectorExports.h"
#include "win/Types.h"

namespace kestrel {
// Forward declarations are enough here, since these types appear only behind pointers. The source
// file includes the full definitions, which it needs to dereference and construct them.
class CColor;
class CPage;
}  // namespace kestrel

// The page constructor takes its arguments in this order; each overload
// stops after one more of them and the rest take their defaults.
#define KESTREL_REDACTION_ARGS_15                                                                             \
  kestrel::CPage *page, QuadVectorNative *quads, kestrel::CColor *internalColor, unsigned int fillRedacted,  \
      unsigned int drawBorder, kestrel::CColor *borderColor, unsigned int fillNormal, kestrel::CColor *fillColor, \
      double fillOpacity, win::BSTR overlayText, kestrel::CColor *textColor, win::BSTR fontFace, double fontSize, \
      unsigned int repeat, unsigned int scaleToFit

// A new mark on the page, owned by .NET; quads, colors and texts are copied
// (null ones refused), and what an overload lacks takes the defaults.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_0(KESTREL_REDACTION_ARGS_15);
// Lacks scaleToFit, which is then false.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_1(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity,
                                                win::BSTR overlayText, kestrel::CColor* textColor, win::BSTR fontFace,
                                                double fontSize, unsigned int repeat);
// Lacks the two trailing flags, repeat and scaleToFit; both are then false.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_2(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity,
                                                win::BSTR overlayText, kestrel::CColor* textColor, win::BSTR fontFace,
                                                double fontSize);
// Lacks the font size and what follows it. The size is then 12.0, whatever face is named.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_3(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity,
                                                win::BSTR overlayText, kestrel::CColor* textColor, win::BSTR fontFace);
// Lacks the font altogether, so the overlay text is set up with Helvetica at 12.0. The text color
// is still the caller's.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_4(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity,
                                                win::BSTR overlayText, kestrel::CColor* textColor);
// Takes the overlay text but none of its styling: the text color is white, with the default font
// and size.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_5(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity,
                                                win::BSTR overlayText);
// The last argument is the opacity of the fill color before it. Nothing about the overlay text can
// be given, so it has to be set later through the properties.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_6(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor, double fillOpacity);
// The fill color is taken but its opacity is 0.0. Callers who want another opacity use the longer
// overload or CSharp_Redaction_SetFillColor afterwards.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_7(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal, kestrel::CColor* fillColor);
// Chooses whether the normal fill is on, while its color is white and its opacity 0.0.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_8(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor,
                                                unsigned int fillNormal);
// The normal fill is off, as that flag is false by default.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_9(kestrel::CPage* page, QuadVectorNative* quads,
                                                kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                unsigned int drawBorder, kestrel::CColor* borderColor);
// The border color is black; drawBorder decides whether that matters.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_10(kestrel::CPage* page, QuadVectorNative* quads,
                                                 kestrel::CColor* internalColor, unsigned int fillRedacted,
                                                 unsigned int drawBorder);
// The border is on by default, so a caller who wants none needs the five-argument overload or the
// DrawBorder setter.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_11(kestrel::CPage* page, QuadVectorNative* quads,
                                                 kestrel::CColor* internalColor, unsigned int fillRedacted);
// Sets only the interior color; both the redacted fill and the border are on.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_12(kestrel::CPage* page, QuadVectorNative* quads,
                                                 kestrel::CColor* internalColor);
// The result has a black interior color, the redacted fill on and a black border. The normal fill
// is off, with white at opacity 0.0, and the text is white Helvetica at 12.0, neither repeated nor
// scaled to fit.
KESTREL_EXPORT int CSharp_new_Redaction__SWIG_13(kestrel::CPage* page, QuadVectorNative* quads);

// To be called once for each mark that a constructor handed over; a second call on the same
// pointer would delete freed memory.
KESTREL_EXPORT void CSharp_delete_Redaction(kestrel::CRedaction* self);
// In C++ the base part of an object may sit at a different address from the whole, so calls that
// expect a CAnnotation need the pointer returned here, not the CRedaction pointer reinterpreted.
KESTREL_EXPORT kestrel::CAnnotation* CSharp_RedactionUpcast(kestrel::CRedaction* object);
// Acts on the mark's disposable and leaves the mark itself allocated, so CSharp_delete_Redaction
// is still needed and has to come after this call.
KESTREL_EXPORT void CSharp_Redaction_DisposeChildren(kestrel::CRedaction* self);
// A new vector of copies. The getters below read this object's settings;
// each setter takes the engine's first, so other objects' changes stay.
KESTREL_EXPORT QuadVectorNative* CSharp_Redaction_Quads_get(kestrel::CRedaction* self);
// Replaces the whole list. The vector stays the caller's, as only its contents are passed on.
KESTREL_EXPORT void CSharp_Redaction_Quads_set(kestrel::CRedaction* self, QuadVectorNative* quads);
// Each color getter hands over a copy, owned by .NET.
KESTREL_EXPORT int CSharp_Redaction_InternalColor_get(kestrel::CRedaction* self);
// The caller keeps its color object, and a null one is caught by the check before it is read. The
// same goes for the other color setters.
KESTREL_EXPORT void CSharp_Redaction_InternalColor_set(kestrel::CRedaction* self, kestrel::CColor* color);
KESTREL_EXPORT int CSharp_Redaction_BorderColor_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_BorderColor_set(kestrel::CRedaction* self, kestrel::CColor* color);
KESTREL_EXPORT int CSharp_Redaction_TextColor_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_TextColor_set(kestrel::CRedaction* self, kestrel::CColor* color);
// There is no matching setter under this name; the color is written with its opacity through
// CSharp_Redaction_SetFillColor.
KESTREL_EXPORT int CSharp_Redaction_FillColor_get(kestrel::CRedaction* self);
KESTREL_EXPORT double CSharp_Redaction_FillOpacity_get(kestrel::CRedaction* self);
// Both values are replaced, so passing 0 for the opacity does not mean keeping the old one.
KESTREL_EXPORT void CSharp_Redaction_SetFillColor(kestrel::CRedaction* self, kestrel::CColor* color, double opacity);
// Flags cross the boundary as unsigned int instead of a C++ bool, so the width of the value is the
// same on both sides.
KESTREL_EXPORT unsigned int CSharp_Redaction_FillRedacted_get(kestrel::CRedaction* self);
// Zero is false and any other value is true, here and in the four other flag setters.
KESTREL_EXPORT void CSharp_Redaction_FillRedacted_set(kestrel::CRedaction* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_Redaction_DrawBorder_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_DrawBorder_set(kestrel::CRedaction* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_Redaction_FillNormal_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_FillNormal_set(kestrel::CRedaction* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_Redaction_Repeat_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_Repeat_set(kestrel::CRedaction* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_Redaction_ScaleToFit_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_ScaleToFit_set(kestrel::CRedaction* self, unsigned int value);
// The text properties return a BSTR made for the call, so changing or freeing it does not touch
// the mark.
KESTREL_EXPORT win::BSTR CSharp_Redaction_OverlayText_get(kestrel::CRedaction* self);
// Takes the text by its content; the BSTR remains the caller's to free.
KESTREL_EXPORT void CSharp_Redaction_OverlayText_set(kestrel::CRedaction* self, win::BSTR text);
KESTREL_EXPORT win::BSTR CSharp_Redaction_FontFace_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_FontFace_set(kestrel::CRedaction* self, win::BSTR text);
KESTREL_EXPORT win::BSTR CSharp_Redaction_Title_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_Title_set(kestrel::CRedaction* self, win::BSTR text);
KESTREL_EXPORT win::BSTR CSharp_Redaction_Note_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_Note_set(kestrel::CRedaction* self, win::BSTR text);
// Declared with double to match the NUMBER macro's Type argument; changing one side alone makes
// the declaration and the definition disagree.
KESTREL_EXPORT double CSharp_Redaction_FontSize_get(kestrel::CRedaction* self);
KESTREL_EXPORT void CSharp_Redaction_FontSize_set(kestrel::CRedaction* self, double size);
KESTREL_EXPORT int CSharp_Redaction_Align_get(kestrel::CRedaction* self);
// A plain int with no check here that it names a known alignment.
KESTREL_EXPORT void CSharp_Redaction_Align_set(kestrel::CRedaction* self, int align);
KESTREL_EXPORT int CSharp_Redaction_PageNo_get(kestrel::CRedaction* self);
// The number is handed on as it is, with no shift between counting from 0 and from 1 at this
// level.
KESTREL_EXPORT void CSharp_Redaction_PageNo_set(kestrel::CRedaction* self, int page);
