#include "model/content/ContainerExports.h"

#include <memory>

#include "model/documents/Document.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

constexpr char kContainer[] = "CContainer";
constexpr char kGroup[] = "CGroup";
constexpr char kContext[] = "COptionalContentContext";

}  // namespace

// ---- Container ----

KESTREL_EXPORT int CSharp_new_Container__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CContainer>(); }, frame::DeliverNew{FactoryClass::Container});
}

KESTREL_EXPORT int CSharp_new_Container__SWIG_1(win::BSTR tag) {
  return frame::Standard({frame::String(tag)}, [&] { return std::make_unique<CContainer>(BstrToWString(tag)); },
                         frame::DeliverNew{FactoryClass::Container});
}

KESTREL_EXPORT void CSharp_delete_Container(CContainer* self) {
  frame::Standard({Self(self, kContainer)}, [&] { delete self; });
}

KESTREL_UPCAST(Container, CContainer, CElement)

KESTREL_EXPORT int CSharp_Container_Clone__SWIG_0(CContainer* self) {
  return frame::Standard({Self(self, kContainer)}, [&] { return std::unique_ptr<CContainer>(self->Clone()); },
                         frame::DeliverNew{FactoryClass::Container});
}

KESTREL_EXPORT int CSharp_Container_Clone__SWIG_1(CContainer* self, int flags) {
  return frame::Standard({Self(self, kContainer)}, [&] { return std::unique_ptr<CContainer>(self->Clone(flags)); },
                         frame::DeliverNew{FactoryClass::Container});
}

KESTREL_EXPORT int CSharp_Container_ColorConvert(CContainer* self, CDocument* document, int profile, int intent,
                                                unsigned int flag) {
  return frame::Standard(
      {Self(self, kContainer), frame::Ref(document, "CDocument")},
      [&] { return std::unique_ptr<CContainer>(self->ColorConvert(*document, profile, intent, flag != 0)); },
      frame::DeliverNew{FactoryClass::Container});
}

KESTREL_EXPORT int CSharp_Container_Content_get(CContainer* self) {
  return frame::Standard({Self(self, kContainer)}, [&] { return std::unique_ptr<CContent>(self->GetContent()); },
                         frame::DeliverNew{FactoryClass::Content});
}

// The content passes on unchecked: the member refuses null with its own message.
KESTREL_EXPORT void CSharp_Container_Content_set(CContainer* self, CContent* content) {
  frame::Standard({Self(self, kContainer)}, [&] { self->SetContent(content); });
}

KESTREL_EXPORT void CSharp_Container_DisposeChildren(CContainer* self) {
  frame::Standard({Self(self, kContainer)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_0(CContainer* self,
                                                                       COptionalContentContext* context) {
  return frame::Standard({frame::ConstSelf(self, kContainer), frame::ConstRef(context, kContext)},
                         [&] { return self->IsCurrentlyVisible(*context); }, frame::ToInt32Bool{});
}

// A null content means none, as in the overload without one.
KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_1(CContainer* self,
                                                                       COptionalContentContext* context,
                                                                       CContent* content) {
  return frame::Standard({frame::ConstSelf(self, kContainer), frame::ConstRef(context, kContext)},
                         [&] { return self->IsCurrentlyVisible(*context, content); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Container_MakeVisible(CContainer* self, COptionalContentContext* context,
                                                         CContent* content) {
  return frame::Standard({Self(self, kContainer), Value(context, kContext)},
                         [&] { return self->MakeVisible(*context, content); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_Container_MarkedContentTag_get(CContainer* self) {
  return frame::Standard({Self(self, kContainer)}, [&] { return self->GetMarkedContentTag(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Container_MarkedContentTag_set(CContainer* self, win::BSTR tag) {
  frame::Standard({Self(self, kContainer), frame::String(tag)}, [&] { self->SetMarkedContentTag(BstrToWString(tag)); });
}

KESTREL_EXPORT int CSharp_Container_OptionalContentMembershipDict_get(CContainer* self) {
  return frame::Standard(
      {Self(self, kContainer)},
      [&] { return std::unique_ptr<COptionalContentMembershipDict>(self->GetOptionalContentMembershipDict()); },
      frame::DeliverNew{FactoryClass::OptionalContentMembershipDict});
}

KESTREL_EXPORT void CSharp_Container_OptionalContentMembershipDict_set(CContainer* self,
                                                                       COptionalContentMembershipDict* md) {
  frame::Standard({Self(self, kContainer)}, [&] { self->SetOptionalContentMembershipDict(md); });
}

// ---- Group ----

KESTREL_EXPORT int CSharp_new_Group__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CGroup>(); }, frame::DeliverNew{FactoryClass::Group});
}

// A null content makes an empty group, as the constructor without one does.
KESTREL_EXPORT int CSharp_new_Group__SWIG_1(CContent* content) {
  return frame::Standard({}, [&] { return std::make_unique<CGroup>(content); }, frame::DeliverNew{FactoryClass::Group});
}

KESTREL_EXPORT void CSharp_delete_Group(CGroup* self) {
  frame::Standard({Self(self, kGroup)}, [&] { delete self; });
}

KESTREL_UPCAST(Group, CGroup, CElement)

KESTREL_EXPORT int CSharp_Group_Clone__SWIG_0(CGroup* self) {
  return frame::Standard({Self(self, kGroup)}, [&] { return std::unique_ptr<CGroup>(self->Clone()); },
                         frame::DeliverNew{FactoryClass::Group});
}

KESTREL_EXPORT int CSharp_Group_Clone__SWIG_1(CGroup* self, int flags) {
  return frame::Standard({Self(self, kGroup)}, [&] { return std::unique_ptr<CGroup>(self->Clone(flags)); },
                         frame::DeliverNew{FactoryClass::Group});
}

KESTREL_EXPORT int CSharp_Group_ColorConvert(CGroup* self, CDocument* document, int profile, int intent,
                                            unsigned int flag) {
  return frame::Standard(
      {Self(self, kGroup), frame::Ref(document, "CDocument")},
      [&] { return std::unique_ptr<CGroup>(self->ColorConvert(*document, profile, intent, flag != 0)); },
      frame::DeliverNew{FactoryClass::Group});
}

KESTREL_EXPORT int CSharp_Group_Content_get(CGroup* self) {
  return frame::Standard({Self(self, kGroup)}, [&] { return std::unique_ptr<CContent>(self->GetContent()); },
                         frame::DeliverNew{FactoryClass::Content});
}

KESTREL_EXPORT void CSharp_Group_Content_set(CGroup* self, CContent* content) {
  frame::Standard({Self(self, kGroup)}, [&] { self->SetContent(content); });
}

KESTREL_EXPORT void CSharp_Group_DisposeChildren(CGroup* self) {
  frame::Standard({Self(self, kGroup)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}
