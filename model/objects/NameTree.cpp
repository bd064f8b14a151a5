#include "model/objects/NameTree.h"

#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/framework/Exceptions.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFString.h"

namespace kestrel {

namespace {

PDNameTree NullNameTree() { return binding::PDModel::NameTreeFromCosObj(binding::Cos::NewNull()); }
PDNumTree NullNumberTree() { return binding::PDModel::NumTreeFromCosObj(binding::Cos::NewNull()); }

// Dropping the handle needs no engine: when the engine cannot be reached
// (a destructor on a thread without a library), the words are cleared.
template <class Tree, class MakeNull>
void DropTree(Tree& tree, MakeNull makeNull) noexcept {
  try {
    tree = makeNull();
  } catch (...) {
    tree = Tree{};
  }
}

CosObj AsCosObj(PDNameTree tree) { return CosObj{tree.a, tree.b}; }

}  // namespace

// ---- implementations ----

CNameTreeImpl::CNameTreeImpl(const Container& parent) : Disposable(parent), tree(NullNameTree()) {}

CNameTreeImpl::~CNameTreeImpl() { DropTree(tree, &NullNameTree); }

void CNameTreeImpl::OnDispose() { tree = NullNameTree(); }

bool CNameTreeImpl::Valid() { return binding::PDModel::NameTreeIsValid(tree) != 0; }

CNumberTreeImpl::CNumberTreeImpl(const Container& parent) : Disposable(parent), tree(NullNumberTree()) {}

CNumberTreeImpl::~CNumberTreeImpl() { DropTree(tree, &NullNumberTree); }

void CNumberTreeImpl::OnDispose() { tree = NullNumberTree(); }

bool CNumberTreeImpl::Valid() { return binding::PDModel::NumTreeIsValid(tree) != 0; }

// ---- CNameTree ----

CNameTree::CNameTree(const Container& parent) : HasImplementation([&] { return new CNameTreeImpl(parent); }) {}

CNameTree::CNameTree(const Container& parent, CosObj dict)
    : HasImplementation([&] {
        auto* impl = new CNameTreeImpl(parent);
        impl->tree = PDNameTree{dict.a, dict.b};
        return impl;
      }) {}

CNameTree::CNameTree(const CDocument& document)
    : HasImplementation([&] {
        std::unique_ptr<CNameTreeImpl> impl(new CNameTreeImpl(DocumentContainer(document)));
        impl->tree = binding::PDModel::NewNameTree(DocumentPDDoc(document));
        return impl.release();
      }) {}

CPDFObject* CNameTree::Get(CPDFString key) const {
  const auto impl = Impl();
  ASInt32 length = 0;
  EngineMemoryGuard bytes(binding::Cos::StringCopyBytes(key.GetCosObj(), &length));
  CosObj value;
  if (binding::PDModel::NameTreeGet(impl->tree, bytes.Bytes(), length, &value) == 0) return nullptr;
  return CreatePDFObject(&impl->GetParentContainer(), value);
}

void CNameTree::Put(CPDFString key, CPDFObject value) const {
  const auto impl = Impl();
  binding::PDModel::NameTreePut(impl->tree, key.GetCosObj(), value.GetCosObj());
}

void CNameTree::Remove(CPDFString key) const {
  const auto impl = Impl();
  ASInt32 length = 0;
  EngineMemoryGuard bytes(binding::Cos::StringCopyBytes(key.GetCosObj(), &length));
  binding::PDModel::NameTreeRemove(impl->tree, bytes.Bytes(), length);
}

void CNameTree::EnumEntries(CPDFObjectEnumProc& proc) const {
  const auto impl = Impl();  // held for the walk: the procedure may delete this handle
  const PDFObjectEnumData data(&proc, &impl->GetParentContainer(), impl.Get().get());
  binding::PDModel::NameTreeEnum(impl->tree, &PDFObjectEnumCallback, const_cast<PDFObjectEnumData*>(&data));
}

CPDFDict CNameTree::GetPDFDict() const {
  const auto impl = Impl();
  return CPDFDict(impl->GetParentContainer(), binding::PDModel::NameTreeGetCosObj(impl->tree));
}

CosObj CNameTree::GetCosObj() const { return AsCosObj(Impl()->tree); }

bool CNameTree::SameTypeEquals(const CNameTree& other) const {
  if (&other == this) return true;
  return binding::PDModel::NameTreeEqual(Impl()->tree, other.Impl()->tree) != 0;
}

// ---- CNumberTree ----

CNumberTree::CNumberTree(const Container& parent) : HasImplementation([&] { return new CNumberTreeImpl(parent); }) {}

CNumberTree::CNumberTree(CDocument& document)
    : HasImplementation([&] {
        std::unique_ptr<CNumberTreeImpl> impl(new CNumberTreeImpl(DocumentContainer(document)));
        impl->tree = binding::PDModel::NewNumTree(DocumentPDDoc(document));
        return impl.release();
      }) {}

CPDFObject* CNumberTree::Get(std::int32_t key) const {
  const auto impl = Impl();
  CosObj value;
  if (binding::PDModel::NumTreeGet(impl->tree, key, &value) == 0) return nullptr;
  return CreatePDFObject(&impl->GetParentContainer(), value);
}

void CNumberTree::Put(std::int32_t key, CPDFObject value) const {
  const auto impl = Impl();
  binding::PDModel::NumTreePut(impl->tree, key, value.GetCosObj());
}

void CNumberTree::Remove(std::int32_t key) const { binding::PDModel::NumTreeRemove(Impl()->tree, key); }

CPDFDict CNumberTree::GetPDFDict() const {
  const auto impl = Impl();
  return CPDFDict(impl->GetParentContainer(), binding::PDModel::NumTreeGetCosObj(impl->tree));
}

bool CNumberTree::SameTypeEquals(const CNumberTree& other) const {
  if (&other == this) return true;
  return binding::PDModel::NumTreeEqual(Impl()->tree, other.Impl()->tree) != 0;
}

}  // namespace kestrel
