#include "model/annotations/AnnotationExports.h"

#include <memory>

#include "model/annotations/FreeTextAnnotation.h"
#include "model/annotations/LineAnnotation.h"
#include "model/annotations/LinkAnnotation.h"
#include "model/annotations/PointListAnnotations.h"
#include "model/annotations/Redaction.h"
#include "model/annotations/ShapeAnnotations.h"
#include "model/annotations/TextMarkupAnnotations.h"
#include "model/color/Color.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"
#include "model/objects/PDFDict.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace kestrel::interop {

std::int32_t MakeManagedAnnotation(CAnnotation* annotation, std::int32_t owned) {
  // The kinds join in this order as their classes come: Circle, FreeText,
  // Highlight, Ink, Line, Link, PolyLine, Polygon, Redaction, Square,
  // TextMarkup, Underline; anything else goes to Annotation.
  static const FamilyMember<CAnnotation> kMembers[] = {
      Member<CAnnotation, CCircleAnnotation>(FactoryClass::CircleAnnotation),
      Member<CAnnotation, CFreeTextAnnotation>(FactoryClass::FreeTextAnnotation),
      Member<CAnnotation, CHighlightAnnotation>(FactoryClass::HighlightAnnotation),
      Member<CAnnotation, CInkAnnotation>(FactoryClass::InkAnnotation),
      Member<CAnnotation, CLineAnnotation>(FactoryClass::LineAnnotation),
      Member<CAnnotation, CLinkAnnotation>(FactoryClass::LinkAnnotation),
      Member<CAnnotation, CPolyLineAnnotation>(FactoryClass::PolyLineAnnotation),
      Member<CAnnotation, CPolygonAnnotation>(FactoryClass::PolygonAnnotation),
      Member<CAnnotation, CRedaction>(FactoryClass::Redaction),
      Member<CAnnotation, CSquareAnnotation>(FactoryClass::SquareAnnotation),
      Member<CAnnotation, CTextMarkupAnnotation>(FactoryClass::TextMarkupAnnotation),
      Member<CAnnotation, CUnderlineAnnotation>(FactoryClass::UnderlineAnnotation),
      Member<CAnnotation, CAnnotation>(FactoryClass::Annotation),
  };
  return DispatchFamily(annotation, owned, FactoryClass::Annotation, kMembers);
}

int DeliverNewForm::operator()(CForm* form) const {
  HandOverNew(FactoryClass::Form, form);
  return 0;
}

}  // namespace kestrel::interop

namespace {

constexpr char kAnnotation[] = "CAnnotation";
constexpr char kPage[] = "CPage";
constexpr char kRect[] = "CRect";
constexpr char kColor[] = "CColor";
constexpr char kContext[] = "COptionalContentContext";

// A new object the body made (a raw pointer it hands over), to .NET with
// ownership; null hands nothing.
struct DeliverRaw {
  FactoryClass cls;
  template <class T>
  int operator()(T* object) const {
    HandOverNew(cls, object);
    return 0;
  }
};

}  // namespace

// ---- Annotation ----

KESTREL_EXPORT int CSharp_new_Annotation__SWIG_0(CPage* page, win::BSTR subtype, CRect* rect) {
  return frame::Standard({Ref(page, kPage), frame::String(subtype), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CAnnotation>(*page, BstrToWString(subtype), *rect); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_new_Annotation__SWIG_1(CPage* page, win::BSTR subtype, CRect* rect, int position) {
  return frame::Standard({Ref(page, kPage), frame::String(subtype), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CAnnotation>(*page, BstrToWString(subtype), *rect, position); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_delete_Annotation(CAnnotation* self) {
  frame::Standard({Self(self, kAnnotation)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Annotation_DisposeChildren(CAnnotation* self) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Annotation_Rect_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetRect(); }, frame::Deliver{FactoryClass::Rect});
}

KESTREL_EXPORT void CSharp_Annotation_Rect_set(CAnnotation* self, CRect* rect) {
  frame::Standard({Self(self, kAnnotation), Value(rect, kRect)}, [&] { self->SetRect(*rect); });
}

KESTREL_EXPORT int CSharp_Annotation_Color_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetColor(); },
                         frame::Deliver{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_Annotation_Color_set(CAnnotation* self, CColor* color) {
  frame::Standard({Self(self, kAnnotation), Value(color, kColor)}, [&] { self->SetColor(*color); });
}

KESTREL_EXPORT int CSharp_Annotation_InteriorColor_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetInteriorColor(); },
                         DeliverRaw{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_Annotation_InteriorColor_set(CAnnotation* self, CColor* color) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetInteriorColor(color); });
}

KESTREL_EXPORT win::BSTR CSharp_Annotation_Contents_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetContents(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Annotation_Contents_set(CAnnotation* self, win::BSTR text) {
  frame::Standard({Self(self, kAnnotation), frame::String(text)}, [&] { self->SetContents(BstrToWString(text)); });
}

KESTREL_EXPORT win::BSTR CSharp_Annotation_Title_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetTitle(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Annotation_Title_set(CAnnotation* self, win::BSTR text) {
  frame::Standard({Self(self, kAnnotation), frame::String(text)}, [&] { self->SetTitle(BstrToWString(text)); });
}

KESTREL_EXPORT win::BSTR CSharp_Annotation_Subtype_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetSubtype(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_Annotation_Flags_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetFlags(); });
}

KESTREL_EXPORT void CSharp_Annotation_Flags_set(CAnnotation* self, int flags) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetFlags(flags); });
}

KESTREL_EXPORT double CSharp_Annotation_Opacity_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetOpacity(); });
}

KESTREL_EXPORT void CSharp_Annotation_Opacity_set(CAnnotation* self, double opacity) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetOpacity(opacity); });
}

KESTREL_EXPORT double CSharp_Annotation_AnnotationFeatureLevel_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetAnnotationFeatureLevel(); });
}

KESTREL_EXPORT void CSharp_Annotation_AnnotationFeatureLevel_set(CAnnotation* self, double level) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetAnnotationFeatureLevel(level); });
}

KESTREL_EXPORT int CSharp_Annotation_GenerateAppearance(CAnnotation* self) {
  return frame::Standard({ConstSelf(self, kAnnotation)}, [&] { return self->GenerateAppearance(); },
                         DeliverRaw{FactoryClass::Form});
}

KESTREL_EXPORT int CSharp_Annotation_NormalAppearance_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetNormalAppearance(); },
                         DeliverRaw{FactoryClass::Form});
}

KESTREL_EXPORT void CSharp_Annotation_NormalAppearance_set(CAnnotation* self, CForm* form) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetNormalAppearance(form); });
}

KESTREL_EXPORT unsigned int CSharp_Annotation_HasRichTextData(CAnnotation* self) {
  return frame::Standard({ConstSelf(self, kAnnotation)}, [&] { return self->HasRichTextData(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Annotation_IsCurrentlyVisible(CAnnotation* self, COptionalContentContext* context) {
  return frame::Standard({ConstSelf(self, kAnnotation), ConstRef(context, kContext)},
                         [&] { return self->IsCurrentlyVisible(*context); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Annotation_OptionalContentMembershipDict_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetOptionalContentMembershipDict(); },
                         DeliverRaw{FactoryClass::OptionalContentMembershipDict});
}

KESTREL_EXPORT void CSharp_Annotation_OptionalContentMembershipDict_set(CAnnotation* self,
                                                                      COptionalContentMembershipDict* md) {
  frame::Standard({Self(self, kAnnotation)}, [&] { self->SetOptionalContentMembershipDict(md); });
}

KESTREL_EXPORT int CSharp_Annotation_PDFDict_get(CAnnotation* self) {
  return frame::Standard({Self(self, kAnnotation)}, [&] { return self->GetPDFDict(); },
                         DeliverRaw{FactoryClass::PDFDict});
}

KESTREL_EXPORT unsigned int CSharp_Annotation_SameTypeEquals(CAnnotation* self, CAnnotation* other) {
  return frame::Standard({ConstSelf(self, kAnnotation), ConstRef(other, kAnnotation)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_Annotation_ToString(CAnnotation* self) {
  return frame::Standard({ConstSelf(self, kAnnotation)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- the page's annotation list ----

KESTREL_EXPORT int CSharp_Page_NumAnnotations_get(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetNumAnnotations(); });
}

KESTREL_EXPORT int CSharp_Page_GetAnnotation(CPage* self, int index) {
  return frame::Standard({ConstSelf(self, kPage)}, [&] { return self->GetAnnotation(index); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_Page_AddAnnotation(CPage* self, int index, CAnnotation* annotation) {
  frame::Standard({Self(self, kPage), Ref(annotation, kAnnotation)},
                  [&] { self->AddAnnotation(index, *annotation); });
}

KESTREL_EXPORT int CSharp_Page_AddNewAnnotation(CPage* self, int index, win::BSTR subtype, CRect* rect) {
  return frame::Standard({Self(self, kPage), frame::String(subtype), ConstRef(rect, kRect)},
                         [&] { return self->AddNewAnnotation(index, BstrToWString(subtype), *rect); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_Page_CreateAnnotation(CPage* self, win::BSTR subtype, CRect* rect) {
  return frame::Standard({Self(self, kPage), frame::String(subtype), ConstRef(rect, kRect)},
                         [&] { return self->CreateAnnotation(BstrToWString(subtype), *rect); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_Page_RemoveAnnotation(CPage* self, int index) {
  frame::Standard({Self(self, kPage)}, [&] { self->RemoveAnnotation(index); });
}

KESTREL_EXPORT int CSharp_Page_RenderWarnings_get(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetRenderWarnings(); });
}
