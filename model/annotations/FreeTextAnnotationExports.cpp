/*
 * Turns exported calls into calls on CFreeTextAnnotation. Each function written out here gives
 * frame::Standard a list of argument checks, a lambda that does the work and, where the result is
 * an object or a string, a converter for the caller. The lambdas dereference pointers and convert
 * strings, so every pointer or string they use needs its entry in the list.
 */
#include "model/annotations/FreeTextAnnotationExports.h"

#include <memory>

#include "model/annotations/AnnotationExports.h"
#include "model/color/Color.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

constexpr char kPage[] = "CPage";
constexpr char kRect[] = "CRect";
constexpr char kColor[] = "CColor";
constexpr char kFreeText[] = "CFreeTextAnnotation";

}  // namespace

KESTREL_EXPORT int CSharp_new_FreeTextAnnotation__SWIG_0(CPage* page, CRect* rect, win::BSTR appearance) {
  // The new annotation is held by a unique_ptr until DeliverNewAnnotation receives it, so an
  // exception in the constructor leaks nothing.
  return frame::Standard(
      {Ref(page, kPage), ConstRef(rect, kRect), frame::String(appearance)},
      [&] { return std::make_unique<CFreeTextAnnotation>(*page, *rect, BstrToWString(appearance)); },
      DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_new_FreeTextAnnotation__SWIG_1(CPage* page, CRect* rect, win::BSTR appearance,
                                                         int position) {
  // position is not checked here and reaches the constructor as given.
  return frame::Standard(
      {Ref(page, kPage), ConstRef(rect, kRect), frame::String(appearance)},
      [&] { return std::make_unique<CFreeTextAnnotation>(*page, *rect, BstrToWString(appearance), position); },
      DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_delete_FreeTextAnnotation(CFreeTextAnnotation* self) {
  // Every pointer to this object, one converted to a base class included, is dead afterwards.
  frame::Standard({Self(self, kFreeText)}, [&] { delete self; });
}

// The class has two bases, so the conversion to CAnnotation is left to C++ instead of reusing the
// raw address.
KESTREL_UPCAST(FreeTextAnnotation, CFreeTextAnnotation, CAnnotation)

KESTREL_EXPORT void CSharp_FreeTextAnnotation_DisposeChildren(CFreeTextAnnotation* self) {
  frame::Standard({Self(self, kFreeText)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_FreeTextAnnotation_GenerateAppearance(CFreeTextAnnotation* self) {
  // The form comes back as a bare pointer, which DeliverNewForm turns into the int result.
  return frame::Standard({ConstSelf(self, kFreeText)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{});
}

KESTREL_EXPORT int CSharp_FreeTextAnnotation_Color_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetColor(); },
                         frame::Deliver{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_Color_set(CFreeTextAnnotation* self, CColor* color) {
  frame::Standard({Self(self, kFreeText), Value(color, kColor)}, [&] { self->SetColor(*color); });
}

KESTREL_EXPORT int CSharp_FreeTextAnnotation_TextColor_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetTextColor(); },
                         frame::Deliver{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_TextColor_set(CFreeTextAnnotation* self, CColor* color) {
  // Changes this object only. Nothing reaches the dictionary, so another object over the same
  // annotation does not see the new text color.
  frame::Standard({Self(self, kFreeText), Value(color, kColor)}, [&] { self->SetTextColor(*color); });
}

KESTREL_EXPORT win::BSTR CSharp_FreeTextAnnotation_DefaultAppearance_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetDefaultAppearance(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_DefaultAppearance_set(CFreeTextAnnotation* self,
                                                                   win::BSTR appearance) {
  // The new string is not parsed: after "0 g /Helv 9 Tf" is set, FontFace and FontSize still give
  // their old values, because "DA" is read for them only during construction.
  frame::Standard({Self(self, kFreeText), frame::String(appearance)},
                  [&] { self->SetDefaultAppearance(BstrToWString(appearance)); });
}

KESTREL_EXPORT win::BSTR CSharp_FreeTextAnnotation_FontFace_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetFontFace(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_FontFace_set(CFreeTextAnnotation* self, win::BSTR face) {
  frame::Standard({Self(self, kFreeText), frame::String(face)}, [&] { self->SetFontFace(BstrToWString(face)); });
}

KESTREL_EXPORT double CSharp_FreeTextAnnotation_FontSize_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetFontSize(); });
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_FontSize_set(CFreeTextAnnotation* self, double size) {
  // Stored as given, zero and negative sizes included.
  frame::Standard({Self(self, kFreeText)}, [&] { self->SetFontSize(size); });
}

KESTREL_EXPORT int CSharp_FreeTextAnnotation_Quadding_get(CFreeTextAnnotation* self) {
  return frame::Standard({Self(self, kFreeText)}, [&] { return self->GetQuadding(); });
}

KESTREL_EXPORT void CSharp_FreeTextAnnotation_Quadding_set(CFreeTextAnnotation* self, int quadding) {
  // Unlike the font settings, this goes straight into the annotation's dictionary.
  frame::Standard({Self(self, kFreeText)}, [&] { self->SetQuadding(quadding); });
}

// In these functions self converts to the HasBorderStyle part, the second base. That conversion
// keeps a null pointer null, so the null check in the shared bodies still works.
KESTREL_BORDER_STYLE_EXPORTS(FreeTextAnnotation, CFreeTextAnnotation)
