#include "model/content/Container.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/content/Content.h"
#include "model/framework/Strings.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

namespace {

CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

ASAtom TagAtom(const std::u16string& tag) { return binding::Core::AtomFromString(kestrel::framework::ToNarrowString(tag).c_str()); }

// A new content over the element's own, with the element's reference, under
// the element's parent.
CContent* ContentOf(PDEObject element, const Container& parent) {
  const PDEObject content = binding::PDFEditRead::ElementGetContent(element);
  binding::PDFEditRead::AcquireObject(content);
  try {
    return new CContent(parent, content, [content] { ReleasePDEObject(content); });
  } catch (...) {
    ReleasePDEObject(content);
    throw;
  }
}

void SetContentOf(PDEObject element, const CContent* content) {
  if (content == nullptr) throw std::runtime_error("Attempt to set null Content");
  binding::PDFEditWrite::ElementSetContent(element, content->GetPDEContent());
}

// A copy of the element under the thread's library, as its own kind.
template <class Kind>
Kind* CloneOf(PDEObject element, std::int32_t flags) {
  ValidateCloneFlags(flags);
  const PDEObject copy = binding::PDFEditWrite::ElementCopy(element, static_cast<ASUns32>(flags));
  // The copy's own reference is given back once the new object holds one.
  struct Release {
    PDEObject object;
    ~Release() { ReleasePDEObject(object); }
  } release{copy};
  return new Kind(CLibrary::GetCurrentLibrary(), copy);
}

}  // namespace

// ---- CContainer ----

CContainer::CContainer() : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  Impl()->element = binding::PDFEditWrite::ContainerCreate(ASAtomNull, nullptr, 0);
}

CContainer::CContainer(const std::u16string& tag) : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  Impl()->element = binding::PDFEditWrite::ContainerCreate(TagAtom(tag), nullptr, 0);
}

CContainer::CContainer(const Container& parent, PDEObject container) : CElement(parent, container) {}

CContainer* CContainer::Clone(std::int32_t flags) const { return CloneOf<CContainer>(Impl()->element, flags); }

CContainer* CContainer::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent,
                                     bool flag) const {
  return AsKind<CContainer>(CElement::ColorConvert(document, profile, intent, flag));
}

CContent* CContainer::GetContent() const { return ContentOf(Impl()->element, Impl()->GetParentContainer()); }

void CContainer::SetContent(const CContent* content) const { SetContentOf(Impl()->element, content); }

std::u16string CContainer::GetMarkedContentTag() const {
  const ASAtom tag = binding::PDFEditRead::ContainerGetTag(Impl()->element);
  return kestrel::framework::ToWideString(binding::Core::AtomGetString(tag));
}

void CContainer::SetMarkedContentTag(const std::u16string& tag) const {
  const PDEObject container = Impl()->element;
  binding::PDFEditWrite::ContainerSetTag(container, TagAtom(tag));
}

COptionalContentMembershipDict* CContainer::GetOptionalContentMembershipDict() const {
  const PDOCMD md = binding::PDFEditRead::ElementGetOCMD(Impl()->element);
  if (md == nullptr) return nullptr;
  return new COptionalContentMembershipDict(CLibrary::GetCurrentLibrary(), md);
}

void CContainer::SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const {
  if (md == nullptr) {
    binding::PDFEditWrite::ElementRemoveOCMD(Impl()->element);
  } else {
    binding::PDFEditWrite::ElementSetOCMD(Impl()->element, md->GetEngineOCMD());
  }
}

bool CContainer::IsCurrentlyVisible(const COptionalContentContext& context) const {
  return IsCurrentlyVisible(context, nullptr);
}

bool CContainer::IsCurrentlyVisible(const COptionalContentContext& context, const CContent* content) const {
  const PDEObject within = content != nullptr ? content->GetPDEContent() : nullptr;
  return binding::PDFEditRead::ElementIsVisible(Impl()->element, within, context.GetEngineContext()) != 0;
}

bool CContainer::MakeVisible(COptionalContentContext context, const CContent* content) const {
  const PDEObject within = content != nullptr ? content->GetPDEContent() : nullptr;
  return binding::PDFEditRead::ElementMakeVisible(Impl()->element, within, context.GetEngineContext()) != 0;
}

// ---- CGroup ----

CGroup::CGroup() : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  Impl()->element = binding::PDFEditWrite::GroupCreate(nullptr);
}

CGroup::CGroup(const CContent* content) : CGroup() {
  if (content != nullptr) binding::PDFEditWrite::ElementSetContent(Impl()->element, content->GetPDEContent());
}

CGroup::CGroup(const Container& parent, PDEObject group) : CElement(parent, group) {}

CGroup* CGroup::Clone(std::int32_t flags) const { return CloneOf<CGroup>(Impl()->element, flags); }

CGroup* CGroup::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const {
  return AsKind<CGroup>(CElement::ColorConvert(document, profile, intent, flag));
}

CContent* CGroup::GetContent() const { return ContentOf(Impl()->element, Impl()->GetParentContainer()); }

void CGroup::SetContent(const CContent* content) const { SetContentOf(Impl()->element, content); }

}  // namespace kestrel
