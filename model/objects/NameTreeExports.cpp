#include "model/objects/NameTreeExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

constexpr char kNameTree[] = "CNameTree";
constexpr char kNumberTree[] = "CNumberTree";
constexpr char kDocument[] = "CDocument";
constexpr char kString[] = "CPDFString";
constexpr char kObject[] = "CPDFObject";

struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

}  // namespace

// ---- NameTree ----

KESTREL_EXPORT int CSharp_new_NameTree(CDocument* document) {
  return frame::Standard({ConstRef(document, kDocument)}, [&] { return std::make_unique<CNameTree>(*document); },
                         frame::DeliverNew{FactoryClass::NameTree});
}

// Inside the full frame: dropping the handle asks the engine for the null tree.
KESTREL_EXPORT void CSharp_delete_NameTree(CNameTree* self) {
  frame::Standard({Self(self, kNameTree)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_NameTree_DisposeChildren(CNameTree* self) {
  frame::Standard({Self(self, kNameTree)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_NameTree_EnumEntries(CNameTree* self, CPDFObjectEnumProc* proc) {
  frame::Standard({Self(self, kNameTree), Ref(proc, "CPDFObjectEnumProc")}, [&] { self->EnumEntries(*proc); });
}

KESTREL_EXPORT int CSharp_NameTree_Get(CNameTree* self, CPDFString* key) {
  return frame::Standard({Self(self, kNameTree), Value(key, kString)}, [&] { return self->Get(*key); },
                         DeliverPDFObject{});
}

KESTREL_EXPORT int CSharp_NameTree_PDFDict_get(CNameTree* self) {
  return frame::Standard({Self(self, kNameTree)}, [&] { return self->GetPDFDict(); },
                         frame::Deliver{FactoryClass::PDFDict});
}

KESTREL_EXPORT void CSharp_NameTree_Put(CNameTree* self, CPDFString* key, CPDFObject* value) {
  frame::Standard({Self(self, kNameTree), Value(key, kString), Value(value, kObject)},
                  [&] { self->Put(*key, *value); });
}

KESTREL_EXPORT void CSharp_NameTree_Remove(CNameTree* self, CPDFString* key) {
  frame::Standard({Self(self, kNameTree), Value(key, kString)}, [&] { self->Remove(*key); });
}

KESTREL_EXPORT unsigned int CSharp_NameTree_SameTypeEquals(CNameTree* self, CNameTree* other) {
  return frame::Standard({ConstSelf(self, kNameTree), ConstRef(other, kNameTree)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

// ---- NumberTree ----

KESTREL_EXPORT int CSharp_new_NumberTree(CDocument* document) {
  return frame::Standard({Ref(document, kDocument)}, [&] { return std::make_unique<CNumberTree>(*document); },
                         frame::DeliverNew{FactoryClass::NumberTree});
}

KESTREL_EXPORT void CSharp_delete_NumberTree(CNumberTree* self) {
  frame::Standard({Self(self, kNumberTree)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_NumberTree_DisposeChildren(CNumberTree* self) {
  frame::Standard({Self(self, kNumberTree)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_NumberTree_Get(CNumberTree* self, int key) {
  return frame::Standard({Self(self, kNumberTree)}, [&] { return self->Get(key); }, DeliverPDFObject{});
}

KESTREL_EXPORT int CSharp_NumberTree_PDFDict_get(CNumberTree* self) {
  return frame::Standard({Self(self, kNumberTree)}, [&] { return self->GetPDFDict(); },
                         frame::Deliver{FactoryClass::PDFDict});
}

KESTREL_EXPORT void CSharp_NumberTree_Put(CNumberTree* self, int key, CPDFObject* value) {
  frame::Standard({Self(self, kNumberTree), Value(value, kObject)}, [&] { self->Put(key, *value); });
}

KESTREL_EXPORT void CSharp_NumberTree_Remove(CNumberTree* self, int key) {
  frame::Standard({Self(self, kNumberTree)}, [&] { self->Remove(key); });
}

KESTREL_EXPORT unsigned int CSharp_NumberTree_SameTypeEquals(CNumberTree* self, CNumberTree* other) {
  return frame::Standard({ConstSelf(self, kNumberTree), ConstRef(other, kNumberTree)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}
