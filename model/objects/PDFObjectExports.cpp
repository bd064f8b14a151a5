/*
 * Flat exports through which .NET works with PDF objects. Each one passes frame::Standard a list
 * of pointer checks, a lambda that calls the C++ object and, where the result needs it, a
 * converter. The lambdas dereference their pointers without testing them, so a pointer used in a
 * lambda has to appear in the check list. Results that are PDF objects go through
 * MakeManagedPDFObject, which chooses the .NET class by the object's own class rather than by the
 * static CPDFObject type.
 */
#include "model/objects/PDFObjectExports.h"

#include "model/documents/Document.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

namespace kestrel::interop {

namespace {

// Pairs each C++ kind with the .NET class that represents it. This table and KESTREL_PDF_KINDS in
// the header are separate lists of the same kinds: a new kind needs a row here for its hand-over
// and an entry there for its upcast.
constexpr FamilyMember<CPDFObject> kPDFObjects[] = {
    Member<CPDFObject, CPDFArray>(FactoryClass::PDFArray),     Member<CPDFObject, CPDFBoolean>(FactoryClass::PDFBoolean),
    Member<CPDFObject, CPDFDict>(FactoryClass::PDFDict),       Member<CPDFObject, CPDFInteger>(FactoryClass::PDFInteger),
    Member<CPDFObject, CPDFName>(FactoryClass::PDFName),       Member<CPDFObject, CPDFReal>(FactoryClass::PDFReal),
    Member<CPDFObject, CPDFStream>(FactoryClass::PDFStream),   Member<CPDFObject, CPDFString>(FactoryClass::PDFString),
};

}  // namespace

// The table is local to this source, so other exports that hand over a PDF object whose kind they
// don't know call this function instead. The base class is passed on its own because it has no row
// in the table.
std::int32_t MakeManagedPDFObject(CPDFObject* object, std::int32_t owned) {
  return DispatchFamily(object, owned, FactoryClass::PDFObject, kPDFObjects);
}

}  // namespace kestrel::interop

namespace {

// A new PDF object handed over as its own class, owned by .NET.
struct DeliverPDFObject {
  // kOwned makes the .NET proxy responsible for the wrapper, so this may only be given a wrapper
  // that nothing else will delete.
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

constexpr char kSelf[] = "CPDFObject";

}  // namespace

// Copies within the object's own document. The copy may be of any kind, which is why it needs
// DeliverPDFObject and not a fixed factory class.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_0(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return self->Clone(); }, DeliverPDFObject{});
}

KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_1(CPDFObject* self, CDocument* document) {
  return frame::Standard({Self(self, kSelf), ConstRef(document, "CDocument")}, [&] { return self->Clone(*document); },
                         DeliverPDFObject{});
}

// Any nonzero indirect counts as true, so 2 asks for an indirect copy just as 1 does.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_2(CPDFObject* self, CDocument* document, unsigned int indirect) {
  return frame::Standard({Self(self, kSelf), ConstRef(document, "CDocument")},
                         [&] { return self->Clone(*document, indirect != 0); }, DeliverPDFObject{});
}

// The neighbour only selects the target document; it is neither copied nor changed.
KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_3(CPDFObject* self, CPDFObject* neighbour) {
  return frame::Standard({Self(self, kSelf), ConstRef(neighbour, "CPDFObject")},
                         [&] { return self->Clone(*neighbour); }, DeliverPDFObject{});
}

KESTREL_EXPORT int CSharp_PDFObject_Clone__SWIG_4(CPDFObject* self, CPDFObject* neighbour, unsigned int indirect) {
  return frame::Standard({Self(self, kSelf), ConstRef(neighbour, "CPDFObject")},
                         [&] { return self->Clone(*neighbour, indirect != 0); }, DeliverPDFObject{});
}

// The answer is 0, 1 or 2, not negative, zero or positive: 1 means equal and 0 means that self
// orders first. A caller that needs the usual comparison sign has to subtract 1.
KESTREL_EXPORT int CSharp_PDFObject_CompareTo(CPDFObject* self, CPDFObject* other) {
  return frame::Standard({Self(self, kSelf), ConstRef(other, "CPDFObject")}, [&] { return self->CompareTo(*other); });
}

// Deletes the engine object but not the C++ wrapper, which still has to be released through
// CSharp_delete_PDFObject.
KESTREL_EXPORT void CSharp_PDFObject_Destroy(CPDFObject* self) {
  frame::Standard({Self(self, kSelf)}, [&] { self->Destroy(); });
}

KESTREL_EXPORT void CSharp_PDFObject_DisposeChildren(CPDFObject* self) {
  frame::Standard({Self(self, kSelf)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// The unique_ptr owns the new document handle until delivery takes it over, so an exception in
// between does not leak it.
KESTREL_EXPORT int CSharp_PDFObject_Document_get(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return std::unique_ptr<CDocument>(self->GetDocument()); },
                         frame::DeliverNew{FactoryClass::Document});
}

// The procedure may delete self while the walk runs. EnumPDFObjects holds the implementation for
// that case, and the lambda must likewise not touch self after the call returns.
KESTREL_EXPORT unsigned int CSharp_PDFObject_EnumPDFObjects(CPDFObject* self, CPDFObjectEnumProc* proc) {
  return frame::Standard({Self(self, kSelf), frame::Ref(proc, "CPDFObjectEnumProc")},
                         [&] { return static_cast<unsigned int>(self->EnumPDFObjects(*proc)); });
}

KESTREL_EXPORT int CSharp_PDFObject_Generation_get(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return self->GetGeneration(); });
}

KESTREL_EXPORT int CSharp_PDFObject_ID_get(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return self->GetID(); });
}

KESTREL_EXPORT unsigned int CSharp_PDFObject_Indirect_get(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return self->GetIndirect(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_PDFObject_PDFHashValue_get(CPDFObject* self) {
  return frame::Standard({Self(self, kSelf)}, [&] { return self->GetPDFHashValue(); });
}

KESTREL_EXPORT unsigned int CSharp_PDFObject_SameTypeEquals(CPDFObject* self, CPDFObject* other) {
  return frame::Standard({ConstSelf(self, kSelf), ConstRef(other, "CPDFObject")},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

// ToString is not virtual, so this gives the base text even when self points to a CPDFInteger.
// Each scalar kind exports a ToString of its own.
KESTREL_EXPORT win::BSTR CSharp_PDFObject_ToString(CPDFObject* self) {
  return frame::Standard({ConstSelf(self, kSelf)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// .NET asks for the proxy of a pointer it already holds: it gets a handle of
// its own, so two owning proxies never free one object.
KESTREL_EXPORT int CSharp_PDFObject_fromCPtr(CPDFObject* object) {
  // The check list is empty because null is a valid argument here and yields no proxy. The virtual
  // clone keeps the object's class, so the new handle is delivered as the same kind while sharing
  // the implementation.
  return frame::Standard({}, [&] { return object == nullptr ? nullptr : object->QM_SWIG_Internal_Clone(); },
                         DeliverPDFObject{});
}

// The virtual destructor makes deletion through the base pointer right for every kind. The engine
// object stays in its document.
KESTREL_EXPORT void CSharp_delete_PDFObject(CPDFObject* self) {
  frame::Standard({Self(self, kSelf)}, [&] { delete self; });
}

// Builds the C++ class name from the .NET one: PDFArray gives KESTREL_UPCAST(PDFArray, CPDFArray,
// CPDFObject).
#define KESTREL_PDF_KIND_UPCAST(Net) KESTREL_UPCAST(Net, C##Net, CPDFObject)
KESTREL_PDF_KINDS(KESTREL_PDF_KIND_UPCAST)
