/*
 * Wraps engine content elements in C++ objects of the matching kind and passes their matrix, clip,
 * box, copy and color work to the engine. The public methods go through Impl() to a CElementImpl,
 * which holds the engine handle and gives back its references on disposal or destruction. Clone
 * and ColorConvert obtain a new engine element, let MakeFromPDEObject choose the class by the type
 * the engine reports, then drop the reference they got with it. An element made without a handle
 * needs its kind to supply one before the engine calls that use it.
 */
#include "model/content/Element.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/color/ColorConversion.h"
#include "model/color/ColorSpace.h"
#include "model/color/Pattern.h"
#include "model/content/Clip.h"
#include "model/content/Container.h"
#include "model/content/Form.h"
#include "model/content/Path.h"
#include "model/content/PostScript.h"
#include "model/content/Text.h"
#include "model/documents/Document.h"
#include "model/images/Image.h"

namespace kestrel {

namespace {

// The box of a rectangle the engine left untouched: nothing drawn.
constexpr FixedRect kEmptyBox = kFixedRectEmpty;

CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

// Takes the reference the element holds and stores the handle in the
// implementation made; the reference goes back when that fails.
template <class Make>
CElementImpl* Hold(Make&& make, PDEObject element) {
  // Taken before make runs, so the catch gives back exactly this reference and the caller's own
  // count is the same after a failure.
  binding::PDFEditRead::AcquireObject(element);
  CElementImpl* impl;
  try {
    impl = make();
  } catch (...) {
    ReleasePDEObject(element);
    throw;
  }
  // From here on ReleaseElement owns the reference; nothing between make and this store can throw.
  impl->element = element;
  return impl;
}

}  // namespace

// ---- CElementImpl ----

CElementImpl::CElementImpl(const Container& parent) : Disposable(parent) {}

// Repeats the steps of OnDispose for an object destroyed without being disposed. After a disposal
// ReleaseElement finds a null handle and does nothing. Children go first, while the handle of the
// element they were made under is still held.
CElementImpl::~CElementImpl() {
  DisposeConnectedChildren();
  ReleaseElement();
}

void CElementImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleaseElement();
}

// Clears the field before releasing, so a second call returns at once. Without the extra flag one
// reference goes back, with it two, so the flag must be set only when a second reference really
// came with the handle.
void CElementImpl::ReleaseElement() noexcept {
  if (element == nullptr) return;
  const PDEObject held = element;
  element = nullptr;
  if (extraReference_) ReleasePDEObject(held);
  ReleasePDEObject(held);
}

CMatrix CElementImpl::GetMatrix() {
  FixedMatrix matrix;
  binding::PDFEditRead::ElementGetMatrix(element, &matrix);
  return CMatrix(matrix);
}

void CElementImpl::SetMatrix(CMatrix matrix) {
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  binding::PDFEditWrite::ElementSetMatrix(element, fixed);
}

// Reads the matrix from the engine, changes it and writes it back, so precision beyond fixed point
// is lost between calls. Rotate and Scale do the same. All three use the virtual GetMatrix and
// SetMatrix, so a kind overriding those two changes these as well.
void CElementImpl::Translate(double dx, double dy) { SetMatrix(GetMatrix().Translate(dx, dy)); }

void CElementImpl::Rotate(double degrees) { SetMatrix(GetMatrix().Rotate(degrees)); }

void CElementImpl::Scale(double sx, double sy) { SetMatrix(GetMatrix().Scale(sx, sy)); }

// Each call makes a new CClip object, or gives null when the engine has no clip for the element.
CClip* CElementImpl::GetClip() {
  const PDEObject clip = binding::PDFEditRead::ElementGetClip(element);
  if (clip == nullptr) return nullptr;
  return new CClip(CLibrary::GetCurrentLibrary(), clip);
}

void CElementImpl::SetClip(const CClip* clip) {
  binding::PDFEditWrite::ElementSetClip(element, clip != nullptr ? clip->GetPDEClip() : nullptr);
}

// The base gives the field as it stands, null included. Callers that need a handle use this
// virtual method instead of the field, because a kind may build its element here.
PDEObject CElementImpl::GetPDEElement() { return element; }

// ---- CElement ----

CElement::CElement(const Container& parent, PDEObject element)
    : HasImplementation([&] { return Hold([&] { return MakePlainImpl(parent); }, element); }), Container(ContainerPart()) {}

// Takes no engine reference; the kind fills in the handle later, as the CForm constructors do in
// their bodies. HasImplementation is the first base and so is initialized first, which means the
// implementation exists when ContainerPart() is called.
CElement::CElement(const Container& parent, const ElementImplFactory& factory)
    : HasImplementation([&] { return factory(parent); }), Container(ContainerPart()) {}

// The factory runs inside Hold, so when it throws, the reference just taken is given back.
CElement::CElement(const Container& parent, const ElementImplFactory& factory, PDEObject element)
    : HasImplementation([&] { return Hold([&] { return factory(parent); }, element); }), Container(ContainerPart()) {}

PDEObject CElement::GetPDEElement() const { return Impl()->GetPDEElement(); }

CMatrix CElement::GetMatrix() const { return Impl()->GetMatrix(); }

void CElement::SetMatrix(CMatrix matrix) const { Impl()->SetMatrix(matrix); }

void CElement::Translate(double dx, double dy) const { Impl()->Translate(dx, dy); }

void CElement::Rotate(double degrees) const { Impl()->Rotate(degrees); }

void CElement::Scale(double sx, double sy) const { Impl()->Scale(sx, sy); }

CClip* CElement::GetClip() const { return Impl()->GetClip(); }

void CElement::SetClip(const CClip* clip) const { Impl()->SetClip(clip); }

CRect CElement::GetBoundingBox() const {
  // Through GetPDEElement, so that a kind built on first use is built.
  const PDEObject element = Impl()->GetPDEElement();
  FixedRect box = kEmptyBox;
  binding::PDFEditRead::ElementGetBBox(element, &box);
  return CRect(box);
}

CElement* CElement::Clone(std::int32_t flags) const {
  const auto impl = Impl();
  // Tested before the flags, so a text run is refused whatever flags are given.
  if (binding::PDFEditRead::ElementGetType(impl->GetPDEElement()) == kElementTextRun) {
    throw std::runtime_error("TextRun objects may not be cloned.");
  }
  // Must come before the copy: a refusal here leaves no engine object to release.
  ValidateCloneFlags(flags);
  const PDEObject copy = binding::PDFEditWrite::ElementCopy(impl->GetPDEElement(), static_cast<ASUns32>(flags));
  // The copy's own reference is given back once the new object holds one.
  struct Release {
    PDEObject object;
    // Runs after the return expression is evaluated, and also when it throws. The copy arrives
    // with one reference, the new object takes a second, and this gives the first back, leaving
    // one.
    ~Release() { ReleasePDEObject(object); }
  } release{copy};
  return MakeFromPDEObject(CLibrary::GetCurrentLibrary(), copy);
}

CElement* CElement::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent,
                                 bool flag) const {
  const PDEObject element = Impl()->GetPDEElement();
  ICCProfile device = nullptr;
  // Any result but 0 counts as failure. The guard is set up only after this test, so it never
  // releases a profile that was not opened.
  if (binding::OrbiColorHFT::ProfileOpenDevice(&device, GetDeviceProfileCode(static_cast<std::uint32_t>(profile))) != 0) {
    throw std::runtime_error("Unable to create the device profile from the selected color profile\n");
  }
  const EngineGuard<ICCProfile> releaseProfile(
      +[](ICCProfile held) { binding::release::OrbiColorHFT::ProfileRelease(held); }, device);
  const PDEObject converted =
      binding::OrbiColorHFT::ElementColorConvert(document.GetPDDoc(), element, device, intent, flag ? 1 : 0);
  // The new object takes its own reference; the conversion's goes back.
  struct Release {
    PDEObject object;
    ~Release() { ReleasePDEObject(object); }
  } release{converted};
  return MakeFromPDEObject(CLibrary::GetCurrentLibrary(), converted);
}

CElement* CElement::MakeFromPDEObject(const Container& parent, PDEObject element) {
  switch (binding::PDFEditRead::ElementGetType(element)) {
    // PostScript elements and text runs live under the thread's library.
    case kElementPostScript:
      return new CPostScript(element);
    case kElementTextRun:
      return new CTextRun(element);
    case kElementText:
      return new CText(parent, element);
    case kElementPath:
      return new CPath(parent, element);
    case kElementForm:
      // False, because the form owns just the reference its constructor takes; CForm::Clone passes
      // true since it hands over a second one.
      return new CForm(parent, element, false);
    case kElementShading:
      return new CShading(parent, element);
    case kElementContainer:
      return new CContainer(parent, element);
    case kElementGroup:
      return new CGroup(parent, element);
    case kElementImage:
      return new CImage(parent, element);
    default:
      // Places, verbatim operators and unknown kinds are plain elements.
      return new CElement(parent, element);
  }
}

// Looks only at the two lowest bits and ignores the others: 1, 2 and 4 pass, while 3 and 7 are
// refused because both bits are set.
void ValidateCloneFlags(std::int32_t flags) {
  if ((flags & 3) == 3) throw std::runtime_error("NoGraphicState and CopyClipping may not be specified together");
}

}  // namespace kestrel
