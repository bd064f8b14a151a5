#include "model/annotations/LinkAnnotationExports.h"

#include <memory>

#include "model/annotations/AnnotationExports.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"
#include "model/navigation/Navigation.h"
#include "model/navigation/NavigationExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;

namespace {

constexpr char kLink[] = "CLinkAnnotation";
constexpr char kPage[] = "CPage";
constexpr char kRect[] = "CRect";
constexpr char kPoint[] = "CPoint";
// The setters' arguments are refused when null, as the object is.
constexpr char kAction[] = "CAction";
constexpr char kDestination[] = "CViewDestination";

template <class T>
std::unique_ptr<T> Owned(T* object) {
  return std::unique_ptr<T>(object);
}

struct DeliverAction {
  int operator()(std::unique_ptr<CAction> action) const { return MakeManagedAction(action.release(), kOwned); }
};

}  // namespace

KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_0(CPage* page, CRect* rect) {
  return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CLinkAnnotation>(*page, *rect); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_1(CPage* page, CRect* rect, int position) {
  return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CLinkAnnotation>(*page, *rect, position); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_delete_LinkAnnotation(CLinkAnnotation* self) {
  frame::Standard({Self(self, kLink)}, [&] { delete self; });
}

KESTREL_UPCAST(LinkAnnotation, CLinkAnnotation, CAnnotation)

KESTREL_EXPORT void CSharp_LinkAnnotation_DisposeChildren(CLinkAnnotation* self) {
  frame::Standard({Self(self, kLink)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_LinkAnnotation_Action_get(CLinkAnnotation* self) {
  return frame::Standard({Self(self, kLink)}, [&] { return Owned(self->GetAction()); }, DeliverAction{});
}

KESTREL_EXPORT void CSharp_LinkAnnotation_Action_set(CLinkAnnotation* self, CAction* action) {
  frame::Standard({Self(self, kLink), ConstRef(action, kAction)}, [&] { self->SetAction(*action); });
}

KESTREL_EXPORT int CSharp_LinkAnnotation_Destination_get(CLinkAnnotation* self) {
  return frame::Standard({Self(self, kLink)}, [&] { return Owned(self->GetDestination()); },
                         frame::DeliverNew{FactoryClass::ViewDestination});
}

KESTREL_EXPORT void CSharp_LinkAnnotation_Destination_set(CLinkAnnotation* self, CViewDestination* destination) {
  frame::Standard({Self(self, kLink), ConstRef(destination, kDestination)},
                  [&] { self->SetDestination(*destination); });
}

KESTREL_EXPORT int CSharp_LinkAnnotation_Highlight_get(CLinkAnnotation* self) {
  return frame::Standard({Self(self, kLink)}, [&] { return self->GetHighlight(); });
}

KESTREL_EXPORT void CSharp_LinkAnnotation_Highlight_set(CLinkAnnotation* self, int mode) {
  frame::Standard({Self(self, kLink)}, [&] { self->SetHighlight(mode); });
}

KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_0(CLinkAnnotation* self, CPage* page) {
  return frame::Standard({Self(self, kLink), Ref(page, kPage)}, [&] { return Owned(self->CopyTo(*page)); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_1(CLinkAnnotation* self, CPage* page, CPoint* point) {
  return frame::Standard({Self(self, kLink), Ref(page, kPage), Ref(point, kPoint)},
                         [&] { return Owned(self->CopyTo(*page, *point)); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_LinkAnnotation_GenerateAppearance(CLinkAnnotation* self) {
  return frame::Standard({ConstSelf(self, kLink)}, [&] { return Owned(self->GenerateAppearance()); },
                         frame::DeliverNew{FactoryClass::Form});
}

KESTREL_BORDER_STYLE_EXPORTS(LinkAnnotation, CLinkAnnotation)
