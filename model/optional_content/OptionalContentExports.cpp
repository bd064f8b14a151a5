#include "model/optional_content/OptionalContentExports.h"

#include <memory>

#include "model/documents/Page.h"
#include "model/interop/Export.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

KESTREL_OPTIONAL_CONTENT_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

constexpr char kGroup[] = "COptionalContentGroup";
constexpr char kConfig[] = "COptionalContentConfig";
constexpr char kContext[] = "COptionalContentContext";
constexpr char kMembership[] = "COptionalContentMembershipDict";
constexpr char kOrderArray[] = "COptionalContentOrderArray";
constexpr char kOrderLeaf[] = "COptionalContentOrderLeaf";
constexpr char kOrderNode[] = "COptionalContentOrderNode";
constexpr char kDocument[] = "CDocument";
constexpr char kStrings[] = "std::vector<std::wstring >";
constexpr char kGroups[] = "std::vector<COptionalContentGroup >";
constexpr char kFlags[] = "std::vector<bool >";

// A new object the body made (a raw pointer it hands over), to .NET with
// ownership.
struct DeliverRaw {
  FactoryClass cls;
  template <class T>
  int operator()(T* object) const {
    HandOverNew(cls, object);
    return 0;
  }
};

struct DeliverNode {
  int operator()(COptionalContentOrderNode* node) const {
    MakeManagedOptionalContentOrderNode(node, kOwned);
    return 0;
  }
};

struct ToOptionalBstr {
  win::BSTR operator()(const std::unique_ptr<std::u16string>& text) const { return OptionalWStringToBstr(text.get()); }
};

}  // namespace

namespace kestrel::interop {

std::int32_t MakeManagedOptionalContentOrderNode(COptionalContentOrderNode* node, std::int32_t owned) {
  static const FamilyMember<COptionalContentOrderNode> kMembers[] = {
      Member<COptionalContentOrderNode, COptionalContentOrderArray>(FactoryClass::OptionalContentOrderArray),
      Member<COptionalContentOrderNode, COptionalContentOrderLeaf>(FactoryClass::OptionalContentOrderLeaf),
  };
  return DispatchFamily(node, owned, FactoryClass::OptionalContentOrderNode, kMembers);
}

}  // namespace kestrel::interop

// ---- OptionalContentGroup ----

KESTREL_EXPORT int CSharp_new_OptionalContentGroup(CDocument* document, win::BSTR name) {
  return frame::Standard(
      {ConstRef(document, kDocument), frame::String(name)},
      [&] { return std::make_unique<COptionalContentGroup>(*document, BstrToWString(name)); },
      frame::DeliverNew{FactoryClass::OptionalContentGroup});
}

KESTREL_EXPORT void CSharp_delete_OptionalContentGroup(COptionalContentGroup* self) {
  frame::Plain({Self(self, kGroup)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_OptionalContentGroup_DisposeChildren(COptionalContentGroup* self) {
  frame::Standard({Self(self, kGroup)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentGroup_Name_get(COptionalContentGroup* self) {
  return frame::Standard({Self(self, kGroup)}, [&] { return self->GetName(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_OptionalContentGroup_Name_set(COptionalContentGroup* self, win::BSTR name) {
  frame::Standard({Self(self, kGroup), frame::String(name)}, [&] { self->SetName(BstrToWString(name)); });
}

KESTREL_EXPORT OCStringVector* CSharp_OptionalContentGroup_Intent_get(COptionalContentGroup* self) {
  return frame::Standard({Self(self, kGroup)}, [&] { return new OCStringVector(self->GetIntent()); });
}

KESTREL_EXPORT void CSharp_OptionalContentGroup_Intent_set(COptionalContentGroup* self, OCStringVector* intent) {
  frame::Standard({Self(self, kGroup), Value(intent, "std::vector<std::wstring >")},
                  [&] { self->SetIntent(*intent); });
}

KESTREL_EXPORT int CSharp_OptionalContentGroup_PDFDict_get(COptionalContentGroup* self) {
  return frame::Standard({Self(self, kGroup)}, [&] { return self->GetPDFDict(); }, DeliverRaw{FactoryClass::PDFDict});
}

KESTREL_EXPORT unsigned int CSharp_OptionalContentGroup_SameTypeEquals(COptionalContentGroup* self,
                                                                      COptionalContentGroup* other) {
  return frame::Standard({ConstSelf(self, kGroup), ConstRef(other, kGroup)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentGroup_ToString(COptionalContentGroup* self) {
  return frame::Standard({ConstSelf(self, kGroup)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- OptionalContentConfig ----

KESTREL_EXPORT int CSharp_new_OptionalContentConfig(CDocument* document) {
  return frame::Standard({ConstRef(document, kDocument)},
                         [&] { return std::make_unique<COptionalContentConfig>(*document); },
                         frame::DeliverNew{FactoryClass::OptionalContentConfig});
}

KESTREL_EXPORT void CSharp_delete_OptionalContentConfig(COptionalContentConfig* self) {
  frame::Plain({Self(self, kConfig)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_DisposeChildren(COptionalContentConfig* self) {
  frame::Standard({Self(self, kConfig)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_OptionalContentConfig_BaseState_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetBaseState(); });
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_BaseState_set(COptionalContentConfig* self, int state) {
  frame::Standard({Self(self, kConfig)}, [&] { self->SetBaseState(state); });
}

KESTREL_EXPORT OCStringVector* CSharp_OptionalContentConfig_Intent_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return new OCStringVector(self->GetIntent()); });
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_Intent_set(COptionalContentConfig* self, OCStringVector* intent) {
  frame::Standard({Self(self, kConfig), Value(intent, kStrings)}, [&] { self->SetIntent(*intent); });
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentConfig_Name_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetName(); }, ToOptionalBstr{});
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_Name_set(COptionalContentConfig* self, win::BSTR name) {
  frame::Standard({Self(self, kConfig)}, [&] {
    const std::unique_ptr<std::u16string> text = BstrToOptionalWString(name);
    self->SetName(text.get());
  });
}

KESTREL_EXPORT OCGVector* CSharp_OptionalContentConfig_OnArray_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetOnArray(); });
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_OnArray_set(COptionalContentConfig* self, OCGVector* groups) {
  frame::Standard({Self(self, kConfig)}, [&] { self->SetOnArray(groups); });
}

KESTREL_EXPORT OCGVector* CSharp_OptionalContentConfig_OffArray_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetOffArray(); });
}

KESTREL_EXPORT void CSharp_OptionalContentConfig_OffArray_set(COptionalContentConfig* self, OCGVector* groups) {
  frame::Standard({Self(self, kConfig)}, [&] { self->SetOffArray(groups); });
}

KESTREL_EXPORT int CSharp_OptionalContentConfig_Order_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetOrder(); },
                         DeliverRaw{FactoryClass::OptionalContentOrderArray});
}

KESTREL_EXPORT int CSharp_OptionalContentConfig_PDFDict_get(COptionalContentConfig* self) {
  return frame::Standard({Self(self, kConfig)}, [&] { return self->GetPDFDict(); }, DeliverRaw{FactoryClass::PDFDict});
}

// ---- OptionalContentContext ----

KESTREL_EXPORT int CSharp_new_OptionalContentContext(CDocument* document) {
  return frame::Standard({ConstRef(document, kDocument)},
                         [&] { return std::make_unique<COptionalContentContext>(*document); },
                         frame::DeliverNew{FactoryClass::OptionalContentContext});
}

KESTREL_EXPORT void CSharp_delete_OptionalContentContext(COptionalContentContext* self) {
  frame::Plain({Self(self, kContext)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_OptionalContentContext_DisposeChildren(COptionalContentContext* self) {
  frame::Standard({Self(self, kContext)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_OptionalContentContext_Clone(COptionalContentContext* self) {
  return frame::Standard({Self(self, kContext)}, [&] { return self->Clone(); },
                         frame::Deliver{FactoryClass::OptionalContentContext});
}

KESTREL_EXPORT int CSharp_OptionalContentContext_DrawOptionalContent_get(COptionalContentContext* self) {
  return frame::Standard({Self(self, kContext)}, [&] { return self->GetDrawOptionalContent(); });
}

KESTREL_EXPORT void CSharp_OptionalContentContext_DrawOptionalContent_set(COptionalContentContext* self, int mode) {
  frame::Standard({Self(self, kContext)}, [&] { self->SetDrawOptionalContent(mode); });
}

KESTREL_EXPORT OCBoolVector* CSharp_OptionalContentContext_GetOCGStates(COptionalContentContext* self,
                                                                       OCGVector* groups) {
  return frame::Standard({Self(self, kContext), ConstRef(groups, kGroups)}, [&] {
    auto out = std::make_unique<OCBoolVector>();
    const std::vector<bool> states = self->GetOCGStates(*groups);
    out->resize(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) out->set(i, states[i]);
    return out.release();
  });
}

KESTREL_EXPORT void CSharp_OptionalContentContext_SetOCGStates(COptionalContentContext* self, OCGVector* groups,
                                                              OCBoolVector* states) {
  frame::Standard({Self(self, kContext), ConstRef(groups, kGroups), ConstRef(states, kFlags)}, [&] {
    std::vector<bool> values(states->size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = states->get(i);
    self->SetOCGStates(*groups, values);
  });
}

KESTREL_EXPORT unsigned int CSharp_OptionalContentContext_GetStateOfOCG(COptionalContentContext* self,
                                                                       COptionalContentGroup* group) {
  return frame::Standard({Self(self, kContext), Value(group, kGroup)},
                         [&] { return self->GetStateOfOCG(*group); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_OptionalContentContext_SetStateOfOCG(COptionalContentContext* self,
                                                               COptionalContentGroup* group, unsigned int state) {
  frame::Standard({Self(self, kContext), Value(group, kGroup)}, [&] { self->SetStateOfOCG(*group, state != 0); });
}

KESTREL_EXPORT unsigned int CSharp_OptionalContentContext_SameTypeEquals(COptionalContentContext* self,
                                                                        COptionalContentContext* other) {
  return frame::Standard({ConstSelf(self, kContext), ConstRef(other, kContext)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentContext_ToString(COptionalContentContext* self) {
  return frame::Standard({Self(self, kContext)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- OptionalContentMembershipDict ----

KESTREL_EXPORT int CSharp_new_OptionalContentMembershipDict__SWIG_0(CDocument* document, OCGVector* groups,
                                                                   int policy) {
  return frame::Standard(
      {ConstRef(document, kDocument), ConstRef(groups, kGroups)},
      [&] { return std::make_unique<COptionalContentMembershipDict>(*document, *groups, policy); },
      frame::DeliverNew{FactoryClass::OptionalContentMembershipDict});
}

KESTREL_EXPORT int CSharp_new_OptionalContentMembershipDict__SWIG_1(CDocument* document, OCGVector* groups,
                                                                   int policy, CPDFArray* expression) {
  return frame::Standard(
      {ConstRef(document, kDocument), ConstRef(groups, kGroups), ConstRef(expression, "CPDFArray")},
      [&] { return std::make_unique<COptionalContentMembershipDict>(*document, *groups, policy, *expression); },
      frame::DeliverNew{FactoryClass::OptionalContentMembershipDict});
}

KESTREL_EXPORT void CSharp_delete_OptionalContentMembershipDict(COptionalContentMembershipDict* self) {
  frame::Plain({Self(self, kMembership)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_OptionalContentMembershipDict_DisposeChildren(COptionalContentMembershipDict* self) {
  frame::Standard({Self(self, kMembership)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT OCGVector* CSharp_OptionalContentMembershipDict_OptionalContentGroups_get(
    COptionalContentMembershipDict* self) {
  return frame::Standard({Self(self, kMembership)},
                         [&] { return new OCGVector(self->GetOptionalContentGroups()); });
}

KESTREL_EXPORT int CSharp_OptionalContentMembershipDict_VisibilityPolicy_get(COptionalContentMembershipDict* self) {
  return frame::Standard({Self(self, kMembership)}, [&] { return self->GetVisibilityPolicy(); });
}

KESTREL_EXPORT int CSharp_OptionalContentMembershipDict_VisibilityExpression_get(
    COptionalContentMembershipDict* self) {
  return frame::Standard({Self(self, kMembership)}, [&] { return self->GetVisibilityExpression(); },
                         DeliverRaw{FactoryClass::PDFArray});
}

KESTREL_EXPORT unsigned int CSharp_OptionalContentMembershipDict_SameTypeEquals(COptionalContentMembershipDict* self,
                                                                               COptionalContentMembershipDict* other) {
  return frame::Standard({ConstSelf(self, kMembership), ConstRef(other, kMembership)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentMembershipDict_ToString(COptionalContentMembershipDict* self) {
  return frame::Standard({ConstSelf(self, kMembership)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- order arrays, leaves and nodes ----

KESTREL_EXPORT int CSharp_new_OptionalContentOrderArray__SWIG_0(CDocument* document) {
  return frame::Standard({Ref(document, kDocument)},
                         [&] { return std::make_unique<COptionalContentOrderArray>(*document); },
                         frame::DeliverNew{FactoryClass::OptionalContentOrderArray});
}

KESTREL_EXPORT int CSharp_new_OptionalContentOrderArray__SWIG_1(CDocument* document, win::BSTR title) {
  return frame::Standard(
      {Ref(document, kDocument), frame::String(title)},
      [&] { return std::make_unique<COptionalContentOrderArray>(*document, BstrToWString(title)); },
      frame::DeliverNew{FactoryClass::OptionalContentOrderArray});
}

KESTREL_EXPORT int CSharp_new_OptionalContentOrderLeaf(COptionalContentGroup* group) {
  return frame::Standard({Value(group, kGroup)}, [&] { return std::make_unique<COptionalContentOrderLeaf>(*group); },
                         frame::DeliverNew{FactoryClass::OptionalContentOrderLeaf});
}

KESTREL_EXPORT void CSharp_delete_OptionalContentOrderArray(COptionalContentOrderArray* self) {
  frame::Plain({Self(self, kOrderArray)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_delete_OptionalContentOrderLeaf(COptionalContentOrderLeaf* self) {
  frame::Plain({Self(self, kOrderLeaf)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_delete_OptionalContentOrderNode(COptionalContentOrderNode* self) {
  frame::Standard({Self(self, kOrderNode)}, [&] { delete self; });
}

KESTREL_EXPORT COptionalContentOrderNode* CSharp_OptionalContentOrderArrayUpcast(COptionalContentOrderArray* self) {
  return self;
}

KESTREL_EXPORT COptionalContentOrderNode* CSharp_OptionalContentOrderLeafUpcast(COptionalContentOrderLeaf* self) {
  return self;
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_DisposeChildren(COptionalContentOrderArray* self) {
  frame::Standard({Self(self, kOrderArray)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_OptionalContentOrderLeaf_DisposeChildren(COptionalContentOrderLeaf* self) {
  frame::Standard({Self(self, kOrderLeaf)}, [] {});
}

KESTREL_EXPORT void CSharp_OptionalContentOrderNode_DisposeChildren(COptionalContentOrderNode* self) {
  frame::Standard({Self(self, kOrderNode)}, [] {});
}

KESTREL_EXPORT int CSharp_OptionalContentOrderArray_Length_get(COptionalContentOrderArray* self) {
  return frame::Standard({Self(self, kOrderArray)}, [&] { return self->GetLength(); });
}

KESTREL_EXPORT int CSharp_OptionalContentOrderArray_Get(COptionalContentOrderArray* self, int index) {
  return frame::Standard({Self(self, kOrderArray)}, [&] { return self->Get(index); }, DeliverNode{});
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Add(COptionalContentOrderArray* self,
                                                        COptionalContentOrderNode* node) {
  frame::Standard({Self(self, kOrderArray)}, [&] { self->Add(node); });
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Insert(COptionalContentOrderArray* self, int index,
                                                           COptionalContentOrderNode* node) {
  frame::Standard({Self(self, kOrderArray)}, [&] { self->Insert(index, node); });
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Put(COptionalContentOrderArray* self, int index,
                                                        COptionalContentOrderNode* node) {
  frame::Standard({Self(self, kOrderArray)}, [&] { self->Put(index, node); });
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_RemoveAt(COptionalContentOrderArray* self, int index) {
  frame::Standard({Self(self, kOrderArray)}, [&] { self->RemoveAt(index); });
}

KESTREL_EXPORT win::BSTR CSharp_OptionalContentOrderArray_Title_get(COptionalContentOrderArray* self) {
  return frame::Standard({Self(self, kOrderArray)}, [&] { return self->GetTitle(); }, ToOptionalBstr{});
}

KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Title_set(COptionalContentOrderArray* self, win::BSTR title) {
  frame::Standard({Self(self, kOrderArray)}, [&] {
    const std::unique_ptr<std::u16string> text = BstrToOptionalWString(title);
    self->SetTitle(text.get());
  });
}

KESTREL_EXPORT int CSharp_OptionalContentOrderLeaf_OptionalContentGroup_get(COptionalContentOrderLeaf* self) {
  return frame::Standard({Self(self, kOrderLeaf)}, [&] { return self->GetOptionalContentGroup(); },
                         frame::Deliver{FactoryClass::OptionalContentGroup});
}

// ---- the document's members ----

KESTREL_EXPORT OCConfigVector* CSharp_Document_OptionalContentConfigs_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return new OCConfigVector(self->GetOptionalContentConfigs()); });
}

KESTREL_EXPORT int CSharp_Document_DefaultOptionalContentConfig_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetDefaultOptionalContentConfig(); },
                         frame::Deliver{FactoryClass::OptionalContentConfig});
}

KESTREL_EXPORT int CSharp_Document_OptionalContentContext_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetOptionalContentContext(); },
                         frame::Deliver{FactoryClass::OptionalContentContext});
}

KESTREL_EXPORT OCGVector* CSharp_Document_OptionalContentGroups_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return new OCGVector(self->GetOptionalContentGroups()); });
}

KESTREL_EXPORT void CSharp_Document_RemoveOCG(CDocument* self, COptionalContentGroup* group) {
  frame::Standard({Self(self, kDocument), Value(group, kGroup)}, [&] { self->RemoveOCG(*group); });
}

KESTREL_EXPORT unsigned int CSharp_Document_FlattenOptionalContent__SWIG_0(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->FlattenOptionalContent(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Document_FlattenOptionalContent__SWIG_1(CDocument* self,
                                                                           COptionalContentContext* context) {
  return frame::Standard({Self(self, kDocument), Value(context, kContext)},
                         [&] { return self->FlattenOptionalContent(*context); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Page_FlattenOptionalContent__SWIG_0(CPage* self) {
  return frame::Standard({Self(self, "CPage")}, [&] { return self->FlattenOptionalContent(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Page_FlattenOptionalContent__SWIG_1(CPage* self,
                                                                       COptionalContentContext* context) {
  return frame::Standard({Self(self, "CPage"), Value(context, kContext)},
                         [&] { return self->FlattenOptionalContent(*context); }, frame::ToInt32Bool{});
}
