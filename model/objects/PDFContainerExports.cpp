/*
 * Flat C entry points carry calls from .NET to the array and dictionary classes. Each one hands a
 * frame function a list of argument checks, a lambda with the real call and, where the result
 * needs converting, a deliverer. Pointers that may be null are left out of the checks and settled
 * by the class method. Engine work and text conversion stay inside the lambda, so that their
 * errors arise within the frame.
 */
#include "model/objects/PDFContainerExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;

// The list macro invokes KESTREL_VECTOR_EXPORTS with the name and passing policy held in the
// header. A further vector type belongs in that list and also needs its own declaration line
// there.
KESTREL_PDF_OBJECT_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

// Shared by the element and value getters. Get may return null, for a PDF null or an absent key,
// and that null is passed on as it is. A real object goes out as kOwned, so nothing here may
// delete it.
struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

constexpr char kArray[] = "CPDFArray";
constexpr char kDict[] = "CPDFDict";

}  // namespace

// ---- PDFArray ----

KESTREL_EXPORT int CSharp_new_PDFArray__SWIG_0(CDocument* document, int indirect) {
  // The lambda dereferences document without a test of its own and so relies on the Ref entry. Any
  // nonzero indirect counts as true. The unique_ptr holds the new handle until DeliverNew takes
  // over.
  return frame::Standard({Ref(document, "CDocument")},
                         [&] { return std::make_unique<CPDFArray>(*document, indirect != 0); },
                         frame::DeliverNew{FactoryClass::PDFArray});
}

// The neighbour only locates the document and container for the new array; it is neither changed
// nor made to hold the array.
KESTREL_EXPORT int CSharp_new_PDFArray__SWIG_1(CPDFObject* neighbour, int indirect) {
  return frame::Standard({ConstRef(neighbour, "CPDFObject")},
                         [&] { return std::make_unique<CPDFArray>(*neighbour, indirect != 0); },
                         frame::DeliverNew{FactoryClass::PDFArray});
}

KESTREL_EXPORT int CSharp_PDFArray_Length_get(CPDFArray* self) {
  return frame::Standard({Self(self, kArray)}, [&] { return self->GetLength(); });
}

KESTREL_EXPORT int CSharp_PDFArray_Get(CPDFArray* self, int index) {
  return frame::Standard({Self(self, kArray)}, [&] { return self->Get(index); }, DeliverPDFObject{});
}

// The value is missing from the checks on purpose of the contract: null is a valid argument, which
// CPDFArray turns into a PDF null.
KESTREL_EXPORT void CSharp_PDFArray_Add(CPDFArray* self, CPDFObject* value) {
  frame::Standard({Self(self, kArray)}, [&] { self->Add(value); });
}

KESTREL_EXPORT void CSharp_PDFArray_Insert(CPDFArray* self, int index, CPDFObject* value) {
  frame::Standard({Self(self, kArray)}, [&] { self->Insert(index, value); });
}

KESTREL_EXPORT void CSharp_PDFArray_Put(CPDFArray* self, int index, CPDFObject* value) {
  frame::Standard({Self(self, kArray)}, [&] { self->Put(index, value); });
}

// A null value is meaningful here too: the engine is then asked to remove a PDF null, not to do
// nothing.
KESTREL_EXPORT void CSharp_PDFArray_Remove(CPDFArray* self, CPDFObject* value) {
  frame::Standard({Self(self, kArray)}, [&] { self->Remove(value); });
}

KESTREL_EXPORT void CSharp_PDFArray_RemoveAt(CPDFArray* self, int index) {
  frame::Standard({Self(self, kArray)}, [&] { self->RemoveAt(index); });
}

KESTREL_EXPORT win::BSTR CSharp_PDFArray_ToString(CPDFArray* self) {
  return frame::Standard({ConstSelf(self, kArray)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// Objects handed out by Get are not among these children, since they are made under the array's
// parent container.
KESTREL_EXPORT void CSharp_PDFArray_DisposeChildren(CPDFArray* self) {
  frame::Standard({Self(self, kArray)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_PDFArray(CPDFArray* self) {
  frame::Plain({Self(self, kArray)}, [&] { delete self; });
}

// ---- PDFDict ----

KESTREL_EXPORT int CSharp_new_PDFDict__SWIG_0(CDocument* document, int indirect) {
  return frame::Standard({Ref(document, "CDocument")},
                         [&] { return std::make_unique<CPDFDict>(*document, indirect != 0); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT int CSharp_new_PDFDict__SWIG_1(CPDFObject* neighbour, int indirect) {
  return frame::Standard({ConstRef(neighbour, "CPDFObject")},
                         [&] { return std::make_unique<CPDFDict>(*neighbour, indirect != 0); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

// The key object goes unchecked because CPDFDict answers a null key itself, here with false; the
// other overloads that take a key object rely on the same rule.
KESTREL_EXPORT unsigned int CSharp_PDFDict_Contains__SWIG_0(CPDFDict* self, CPDFObject* key) {
  return frame::Standard({Self(self, kDict)}, [&] { return self->Contains(key); }, frame::ToInt32Bool{});
}

// The key is converted inside the lambda, so that a failed conversion is raised within the frame
// like any engine error.
KESTREL_EXPORT unsigned int CSharp_PDFDict_Contains__SWIG_1(CPDFDict* self, win::BSTR key) {
  return frame::Standard({Self(self, kDict), frame::String(key)},
                         [&] { return self->Contains(BstrToWString(key)); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_PDFDict_Get__SWIG_0(CPDFDict* self, CPDFObject* key) {
  return frame::Standard({Self(self, kDict)}, [&] { return self->Get(key); }, DeliverPDFObject{});
}

KESTREL_EXPORT int CSharp_PDFDict_Get__SWIG_1(CPDFDict* self, win::BSTR key) {
  return frame::Standard({Self(self, kDict), frame::String(key)}, [&] { return self->Get(BstrToWString(key)); },
                         DeliverPDFObject{});
}

KESTREL_EXPORT void CSharp_PDFDict_Remove__SWIG_0(CPDFDict* self, CPDFObject* key) {
  frame::Standard({Self(self, kDict)}, [&] { self->Remove(key); });
}

KESTREL_EXPORT void CSharp_PDFDict_Remove__SWIG_1(CPDFDict* self, win::BSTR key) {
  frame::Standard({Self(self, kDict), frame::String(key)}, [&] { self->Remove(BstrToWString(key)); });
}

KESTREL_EXPORT void CSharp_PDFDict_Put__SWIG_0(CPDFDict* self, CPDFObject* key, CPDFObject* value) {
  frame::Standard({Self(self, kDict)}, [&] { self->Put(key, value); });
}

KESTREL_EXPORT void CSharp_PDFDict_Put__SWIG_1(CPDFDict* self, win::BSTR key, CPDFObject* value) {
  frame::Standard({Self(self, kDict), frame::String(key)}, [&] { self->Put(BstrToWString(key), value); });
}

// The heap vector passes to the caller as a raw pointer. It holds shared pointers to the key
// handles, so it can outlast the call.
KESTREL_EXPORT PDFObjectPtrVectorNative* CSharp_PDFDict_Keys_get(CPDFDict* self) {
  return frame::Standard({Self(self, kDict)}, [&] { return new PDFObjectPtrVectorNative(self->GetKeys()); });
}

// The optional text stays in its unique_ptr while the last lambda converts it. An empty pointer is
// passed on as null, which keeps missing metadata distinct from an empty packet.
KESTREL_EXPORT win::BSTR CSharp_PDFDict_XMPMetadata_get(CPDFDict* self) {
  return frame::Standard({Self(self, kDict)}, [&] { return self->GetXMPMetadata(); },
                         [](const std::unique_ptr<std::u16string>& text) { return OptionalWStringToBstr(text.get()); });
}

KESTREL_EXPORT void CSharp_PDFDict_XMPMetadata_set(CPDFDict* self, win::BSTR metadata) {
  // The metadata is absent from the checks because null is a request to remove. An empty but
  // non-null string takes the other path and is stored as text.
  frame::Standard({Self(self, kDict)}, [&] {
    if (metadata == nullptr) {
      self->SetXMPMetadata(nullptr);
      return;
    }
    const std::u16string text = BstrToWString(metadata);
    self->SetXMPMetadata(&text);
  });
}

KESTREL_EXPORT win::BSTR CSharp_PDFDict_ToString(CPDFDict* self) {
  return frame::Standard({ConstSelf(self, kDict)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// Key and value handles are siblings of the dictionary handle, so this call does not reach them.
KESTREL_EXPORT void CSharp_PDFDict_DisposeChildren(CPDFDict* self) {
  frame::Standard({Self(self, kDict)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_delete_PDFDict(CPDFDict* self) {
  frame::Plain({Self(self, kDict)}, [&] { delete self; });
}
