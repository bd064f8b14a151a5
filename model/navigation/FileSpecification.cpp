/*
 * Wraps an engine file specification in an object that lives under a document or another
 * container. A wrapper either has the engine make the specification from a path or takes a handle
 * it is given; both routes set the handle before constructed, which turns on the checks in Valid.
 * Getters ask the engine through that handle at each call, and disposal puts the null handle back.
 */
#include <memory>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/EngineText.h"
#include "model/documents/Document.h"
#include "model/navigation/Navigation.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

CFileSpecificationImpl::CFileSpecificationImpl(const Container& parent) : Disposable(parent), fileSpec(NullHandle<EngineFileSpec>()) {}

CFileSpecificationImpl::~CFileSpecificationImpl() {
  // An exception leaving a destructor would end the program, so a failed disposal is logged
  // instead.
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CFileSpecificationImpl::OnDispose() {
  // Children go first, while fileSpec still holds its handle.
  DisposeConnectedChildren();
  fileSpec = NullHandle<EngineFileSpec>();
}

bool CFileSpecificationImpl::Valid() {
  if (!constructed) return true;
  if (binding::Cos::ObjGetType(binding::PDModel::FileSpecGetCosObj(fileSpec)) == kCosNull) return false;
  return binding::PDModel::FileSpecIsValid(fileSpec) != 0;
}

// An empty path counts as relative, like "docs/a.pdf"; "C:a.pdf" does not, although no slash
// follows the colon.
bool CFileSpecification::IsRelativePath(const std::u16string& path) {
  if (!path.empty() && (path[0] == u'/' || path[0] == u'\\')) return false;
  if (path.size() >= 2 && path[1] == u':') return false;
  return true;
}

CFileSpecification::CFileSpecification(const CDocument& document, const std::u16string& path)
    : HasImplementation([&] {
        // Owns the implementation until release, so it is freed if an engine call throws.
        std::unique_ptr<CFileSpecificationImpl> impl(new CFileSpecificationImpl(document));
        const EnginePathName name(path);
        EngineFileSpec made;
        if (IsRelativePath(path)) {
          const EnginePathName base(u"./");
          made = binding::PDModel::FileSpecFromPath(document.GetPDDoc(), nullptr, name.Get(), nullptr, base.Get());
        } else {
          made = binding::PDModel::FileSpecFromPath(document.GetPDDoc(), nullptr, name.Get(), nullptr, nullptr);
        }
        impl->fileSpec = made;
        impl->constructed = true;
        return impl.release();
      }),
      Container(ContainerPart()) {}

// Container is built from ContainerPart(), so HasImplementation has to stay the first base of the
// class.
CFileSpecification::CFileSpecification(const Container& parent, EngineFileSpec fileSpec)
    : HasImplementation([&] {
        auto* impl = new CFileSpecificationImpl(parent);
        impl->fileSpec = fileSpec;
        impl->constructed = true;
        return impl;
      }),
      Container(ContainerPart()) {}

std::u16string CFileSpecification::GetPath() const {
  const auto impl = Impl();
  EngineText text;
  binding::PDModel::FileSpecGetFileName(impl->fileSpec, text.Get());
  return text.GetWString();
}

CPDFObject* CFileSpecification::GetPDFObject() const {
  const CosObj object = binding::PDModel::FileSpecGetCosObj(Impl()->fileSpec);
  const Container child = GetChildContainer();
  return CreatePDFObject(&child, object);
}

EngineFileSpec CFileSpecification::GetEngineFileSpec() const { return Impl()->fileSpec; }

}  // namespace kestrel
