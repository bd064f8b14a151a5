#include "model/content/Clip.h"

#include <climits>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"

namespace kestrel {

// ---- CClipImpl ----

CClipImpl::~CClipImpl() {
  DisposeConnectedChildren();
  ReleaseClip();
}

void CClipImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleaseClip();
}

void CClipImpl::ReleaseClip() noexcept {
  const PDEObject held = clip;
  clip = nullptr;
  ReleasePDEObject(held);
}

// ---- CClip ----

namespace {

// The clip's own reference: one taken, or the one its creation gave.
PDEObject Adopt(PDEObject clip, bool adopt) {
  if (!adopt) binding::PDFEditRead::AcquireObject(clip);
  return clip;
}

}  // namespace

CClip::CClip(const Container& parent, PDEObject clip, bool adopt)
    : HasImplementation([&] {
        // A new clip is made once its parent is known.
        const PDEObject held = clip != nullptr ? Adopt(clip, adopt) : binding::PDFEditWrite::ClipCreate();
        try {
          return new CClipImpl(parent, held);
        } catch (...) {
          ReleasePDEObject(held);
          throw;
        }
      }),
      Container(ContainerPart()) {}

CClip::CClip() : CClip(CLibrary::GetCurrentLibrary(), nullptr, true) {}

CClip::CClip(const Container& parent, PDEObject clip) : CClip(parent, clip, false) {}

void CClip::AddElement(const CElement& element, std::int32_t index) const {
  const PDEObject engineElement = element.GetPDEElement();
  // The lowest index has no position before it: the engine refuses it as it is.
  const std::int32_t position = index > INT32_MIN ? index - 1 : index;
  binding::PDFEditWrite::ClipAddElement(Impl()->clip, position, engineElement);
}

void CClip::AddElement(const CElement& element) const {
  const PDEObject engineElement = element.GetPDEElement();
  binding::PDFEditWrite::ClipAddElement(Impl()->clip, kInsertBeforeFirst, engineElement);
}

CElement* CClip::GetElement(std::int32_t index) const {
  const PDEObject element = binding::PDFEditRead::ClipGetElement(Impl()->clip, index);
  if (element == nullptr) return nullptr;
  return CElement::MakeFromPDEObject(CLibrary::GetCurrentLibrary(), element);
}

std::int32_t CClip::NumElements() const { return binding::PDFEditRead::ClipGetNumElements(Impl()->clip); }

void CClip::RemoveElements(std::int32_t index, std::int32_t count) const {
  binding::PDFEditWrite::ClipRemoveElements(Impl()->clip, index, count);
}

CClip* CClip::Clone() const {
  const PDEObject copy = binding::PDFEditWrite::ClipCopy(Impl()->clip);
  return new CClip(Impl()->GetParentContainer(), copy, true);
}

PDEObject CClip::GetPDEClip() const { return Impl()->clip; }

}  // namespace kestrel
