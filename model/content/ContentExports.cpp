#include "model/content/ContentExports.h"

#include <memory>

#include "model/color/ColorExports.h"
#include "model/color/Pattern.h"
#include "model/content/Container.h"
#include "model/content/Form.h"
#include "model/content/Path.h"
#include "model/content/PostScript.h"
#include "model/content/Text.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/images/Image.h"
#include "model/interop/Export.h"
#include "model/interop/Strings.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace kestrel::interop {

// Each kind joins the dispatch with its class (text, image, shading, text
// run); until then those go to .NET as a plain Element.
std::int32_t MakeManagedElement(CElement* element, std::int32_t owned) {
  static const FamilyMember<CElement> kMembers[] = {
      Member<CElement, CForm>(FactoryClass::Form),
      Member<CElement, CPath>(FactoryClass::Path),
      Member<CElement, CText>(FactoryClass::Text),
      Member<CElement, CTextRun>(FactoryClass::TextRun),
      Member<CElement, CShading>(FactoryClass::Shading),
      Member<CElement, CContainer>(FactoryClass::Container),
      Member<CElement, CGroup>(FactoryClass::Group),
      Member<CElement, CPostScript>(FactoryClass::PostScript),
      Member<CElement, CImage>(FactoryClass::Image),
  };
  return DispatchFamily(element, owned, FactoryClass::Element, kMembers);
}

}  // namespace kestrel::interop

namespace {

constexpr char kElement[] = "CElement";
constexpr char kContent[] = "CContent";

struct DeliverElement {
  int operator()(CElement* element) const { return MakeManagedElement(element, kOwned); }
};

struct DeliverSpace {
  int operator()(CColorSpace* space) const { return MakeManagedColorSpace(space, kOwned); }
};

}  // namespace

// ---- Element ----

KESTREL_EXPORT int CSharp_Element_BoundingBox_get(CElement* self) {
  return frame::Standard({Self(self, kElement)}, [&] { return self->GetBoundingBox(); },
                         frame::Deliver{FactoryClass::Rect});
}

KESTREL_EXPORT int CSharp_Element_Clip_get(CElement* self) {
  return frame::Standard({Self(self, kElement)}, [&] { return std::unique_ptr<CClip>(self->GetClip()); },
                         frame::DeliverNew{FactoryClass::Clip});
}

KESTREL_EXPORT void CSharp_Element_Clip_set(CElement* self, CClip* clip) {
  frame::Standard({Self(self, kElement)}, [&] { self->SetClip(clip); });
}

KESTREL_EXPORT int CSharp_Element_Clone__SWIG_0(CElement* self) {
  return frame::Standard({Self(self, kElement)}, [&] { return self->Clone(0); }, DeliverElement{});
}

KESTREL_EXPORT int CSharp_Element_Clone__SWIG_1(CElement* self, int flags) {
  return frame::Standard({Self(self, kElement)}, [&] { return self->Clone(flags); }, DeliverElement{});
}

KESTREL_EXPORT void CSharp_Element_DisposeChildren(CElement* self) {
  frame::Standard({Self(self, kElement)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Element_Matrix_get(CElement* self) {
  return frame::Standard({Self(self, kElement)}, [&] { return self->GetMatrix(); },
                         frame::Deliver{FactoryClass::Matrix});
}

KESTREL_EXPORT void CSharp_Element_Matrix_set(CElement* self, CMatrix* matrix) {
  frame::Standard({Self(self, kElement), Value(matrix, "CMatrix")}, [&] { self->SetMatrix(*matrix); });
}

KESTREL_EXPORT void CSharp_Element_Rotate(CElement* self, double degrees) {
  frame::Standard({Self(self, kElement)}, [&] { self->Rotate(degrees); });
}

KESTREL_EXPORT void CSharp_Element_Scale(CElement* self, double sx, double sy) {
  frame::Standard({Self(self, kElement)}, [&] { self->Scale(sx, sy); });
}

KESTREL_EXPORT void CSharp_Element_Translate(CElement* self, double dx, double dy) {
  frame::Standard({Self(self, kElement)}, [&] { self->Translate(dx, dy); });
}

// Inside an engine frame: the engine references go back as it is deleted.
KESTREL_EXPORT void CSharp_delete_Element(CElement* self) {
  frame::FramedNoHandlers({Self(self, kElement)}, [&] { delete self; });
}

// ---- Content ----

KESTREL_EXPORT int CSharp_new_Content__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CContent>(); }, frame::DeliverNew{FactoryClass::Content});
}

KESTREL_EXPORT int CSharp_new_Content__SWIG_1(CElement* element) {
  return frame::Standard({Value(element, kElement)}, [&] { return std::make_unique<CContent>(*element); },
                         frame::DeliverNew{FactoryClass::Content});
}

KESTREL_EXPORT void CSharp_delete_Content(CContent* self) {
  frame::FramedNoHandlers({Self(self, kContent)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Content_DisposeChildren(CContent* self) {
  frame::Standard({Self(self, kContent)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Content_NumElements_get(CContent* self) {
  return frame::Standard({Self(self, kContent)}, [&] { return self->GetNumElements(); });
}

KESTREL_EXPORT int CSharp_Content_GetElement(CContent* self, int index) {
  return frame::Standard({ConstSelf(self, kContent)}, [&] { return self->GetElement(index); }, DeliverElement{});
}

KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_0(CContent* self, CElement* element) {
  frame::Standard({Self(self, kContent), Value(element, kElement)}, [&] { self->AddElement(*element); });
}

KESTREL_EXPORT void CSharp_Content_AddElement__SWIG_1(CContent* self, CElement* element, int index) {
  frame::Standard({Self(self, kContent), Value(element, kElement)}, [&] { self->AddElement(*element, index); });
}

KESTREL_EXPORT void CSharp_Content_RemoveElement(CContent* self, int index) {
  frame::Standard({Self(self, kContent)}, [&] { self->RemoveElement(index); });
}

KESTREL_EXPORT void CSharp_Content_AddPage(CContent* self, int index, CDocument* document, CPage* page,
                                           CMatrix* matrix, std::vector<std::u16string>* names, int flags,
                                           CRect* rect) {
  frame::Standard({Self(self, kContent), Ref(document, "CDocument"), Ref(page, "CPage")},
                  [&] { self->AddPage(index, *document, *page, matrix, names, flags, rect); });
}

KESTREL_EXPORT int CSharp_Content_BoundingBox_get(CContent* self) {
  return frame::Standard({Self(self, kContent)}, [&] { return self->GetBoundingBox(); },
                         frame::Deliver{FactoryClass::Rect});
}

KESTREL_EXPORT int CSharp_Content_GetDefaultColorSpace(CContent* self, win::BSTR name) {
  return frame::Standard({ConstSelf(self, kContent), frame::String(name)},
                         [&] { return self->GetDefaultColorSpace(BstrToWString(name)); }, DeliverSpace{});
}

KESTREL_EXPORT void CSharp_Content_SetDefaultColorSpace(CContent* self, win::BSTR name, CColorSpace* space) {
  frame::Standard({Self(self, kContent), frame::String(name)},
                  [&] { self->SetDefaultColorSpace(BstrToWString(name), space); });
}

KESTREL_EXPORT unsigned int CSharp_Content_FlattenOptionalContent(CContent* self, COptionalContentContext* context) {
  return frame::Standard({Self(self, kContent), Value(context, "COptionalContentContext")},
                         [&] { return self->FlattenOptionalContent(*context); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_Content_ToString(CContent* self) {
  return frame::Standard({ConstSelf(self, kContent)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- Clip ----

namespace {
constexpr char kClip[] = "CClip";
}  // namespace

KESTREL_EXPORT int CSharp_new_Clip() {
  return frame::Standard({}, [] { return std::make_unique<CClip>(); }, frame::DeliverNew{FactoryClass::Clip});
}

KESTREL_EXPORT void CSharp_delete_Clip(CClip* self) {
  frame::Plain({Self(self, kClip)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_0(CClip* self, CElement* element, int index) {
  frame::Standard({Self(self, kClip), ConstRef(element, kElement)}, [&] { self->AddElement(*element, index); });
}

KESTREL_EXPORT void CSharp_Clip_AddElement__SWIG_1(CClip* self, CElement* element) {
  frame::Standard({Self(self, kClip), ConstRef(element, kElement)}, [&] { self->AddElement(*element); });
}

KESTREL_EXPORT int CSharp_Clip_Clone(CClip* self) {
  return frame::Standard({Self(self, kClip)}, [&] { return std::unique_ptr<CClip>(self->Clone()); },
                         frame::DeliverNew{FactoryClass::Clip});
}

KESTREL_EXPORT void CSharp_Clip_DisposeChildren(CClip* self) {
  frame::Standard({Self(self, kClip)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Clip_GetElement(CClip* self, int index) {
  return frame::Standard({Self(self, kClip)}, [&] { return self->GetElement(index); }, DeliverElement{});
}

KESTREL_EXPORT int CSharp_Clip_NumElements(CClip* self) {
  return frame::Standard({Self(self, kClip)}, [&] { return self->NumElements(); });
}

KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_0(CClip* self, int index) {
  frame::Standard({Self(self, kClip)}, [&] { self->RemoveElements(index); });
}

KESTREL_EXPORT void CSharp_Clip_RemoveElements__SWIG_1(CClip* self, int index, int count) {
  frame::Standard({Self(self, kClip)}, [&] { self->RemoveElements(index, count); });
}

KESTREL_EXPORT win::BSTR CSharp_Clip_ToString(CClip* self) {
  return frame::Standard({ConstSelf(self, kClip)}, [&] { return self->ToString(); }, frame::ToBstr{});
}
