// The catalog, objects by number and the walk of every indirect object,
// and the document's name trees.
#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "interop/CallbackClasses.h"
#include "objects/NameTree.h"
#include "objects/PDFDict.h"
#include "objects/PDFObject.h"

namespace kestrel {

using QM::Framework::ToNarrowString;

namespace {

ASAtom TreeAtom(const std::u16string& name) {
  return engine::Core::AtomFromString(ToNarrowString(name).c_str());
}

}  // namespace

CPDFDict* CDocument::GetRoot() {
  const CosObj root = engine::Cos::DocGetRoot(engine::PDModel::GetCosDoc(GetPDDoc()));
  return new CPDFDict(*this, root);
}

CPDFObject* CDocument::FindPDFObjectByID(std::int32_t id) const {
  const CosObj object = engine::Cos::DocGetObjByNumber(engine::PDModel::GetCosDoc(GetPDDoc()), id);
  return CreatePDFObject(this, object);
}

bool CDocument::EnumIndirectPDFObjects(CPDFObjectEnumProc& proc) {
  // The procedure may delete this facade or close the document: the walk
  // holds its own handle on the document, under which the objects are made,
  // and each call first checks that the document is still there.
  const CDocument holder(*this);
  const auto impl = holder.Impl();
  const PDFObjectEnumData data(&proc, &holder, impl.Get().get());
  const CosDoc cosDoc = engine::PDModel::GetCosDoc(holder.GetPDDoc());
  return engine::Cos::DocEnumIndirect(cosDoc, &PDFObjectEnumCallback, const_cast<PDFObjectEnumData*>(&data)) != 0;
}

CNameTree* CDocument::GetNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  CosObj tree{};
  engine::PDModel::GetNameTree(GetPDDoc(), atom, &tree);
  if (engine::PDModel::NameTreeIsValid(engine::PDModel::NameTreeFromCosObj(tree)) == 0) return nullptr;
  return new CNameTree(*this, tree);
}

CNameTree* CDocument::CreateNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  CosObj tree{};
  engine::PDModel::CreateNameTree(GetPDDoc(), atom, &tree);
  return new CNameTree(*this, tree);
}

void CDocument::RemoveNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  engine::PDModel::RemoveNameTree(GetPDDoc(), atom);
}

}  // namespace kestrel
