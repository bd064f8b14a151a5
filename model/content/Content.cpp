#include "model/content/Content.h"

#include "model/content/Text.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

constexpr char kIndexMessage[] = "The index supplied for the element to be inserted is outside the range of the Content object.";
constexpr char kDefaultNameMessage[] = "Default color space name must be DefaultRGB or DefaultCMYK or DefaultGray";

bool IsEmpty(const FixedRect& r) {
  const FixedRect& a = kFixedRectEmpty;
  const FixedRect& b = kFixedRectEmptyWide;
  auto same = [&](const FixedRect& e) {
    return r.left == e.left && r.top == e.top && r.right == e.right && r.bottom == e.bottom;
  };
  return same(a) || same(b);
}

void Unite(FixedRect& total, const FixedRect& box) {
  total.left = std::min(total.left, box.left);
  total.top = std::max(total.top, box.top);
  total.right = std::max(total.right, box.right);
  total.bottom = std::min(total.bottom, box.bottom);
}

ASAtom DefaultSpaceAtom(const std::u16string& name) {
  if (name != u"DefaultRGB" && name != u"DefaultCMYK" && name != u"DefaultGray") {
    throw std::runtime_error(kDefaultNameMessage);
  }
  return binding::Core::AtomFromString(ToNarrowString(name).c_str());
}

CContentImpl* NewEmpty(const Container& parent) {
  const PDEObject content = binding::PDFEditWrite::ContentCreate();
  try {
    return new CContentImpl(parent, content, [content] { binding::release::PDFEditRead::ReleaseObject(content); });
  } catch (...) {
    ReleasePDEObject(content);
    throw;
  }
}

}  // namespace

// ---- CContentImpl ----

CContentImpl::CContentImpl(const Container& parent, PDEObject content, ReleaseFunction release)
    : Disposable(parent), content(content), release_(std::move(release)) {}

CContentImpl::~CContentImpl() {
  RunRelease();
  release_ = nullptr;
}

void CContentImpl::OnDispose() { RunRelease(); }

void CContentImpl::RunRelease() noexcept {
  if (released_) return;
  released_ = true;
  if (!release_) return;
  try {
    release_();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  } catch (...) {
  }
}

// ---- CContent ----

CContent::CContent() : HasImplementation([] { return NewEmpty(CLibrary::GetCurrentLibrary()); }) {}

CContent::CContent(const CElement& element) : CContent() {
  binding::PDFEditWrite::ContentAddElement(GetPDEContent(), kInsertBeforeFirst, element.GetPDEElement());
}

CContent::CContent(const Container& parent, PDEObject content, ReleaseFunction release)
    : HasImplementation([&] { return new CContentImpl(parent, content, std::move(release)); }) {}

PDEObject CContent::GetPDEContent() const { return Impl()->content; }

std::int32_t CContent::GetNumElements() const { return binding::PDFEditRead::ContentGetNumElements(Impl()->content); }

CElement* CContent::GetElement(std::int32_t index) const {
  const PDEObject element = binding::PDFEditRead::ContentGetElement(Impl()->content, index);
  return CElement::MakeFromPDEObject(CLibrary::GetCurrentLibrary(), element);
}

void CContent::AddElement(CElement element) const {
  const PDEObject content = Impl()->content;
  binding::PDFEditWrite::ContentAddElement(content, kInsertAfterLast, element.GetPDEElement());
}

void CContent::AddElement(CElement element, std::int32_t index) const {
  const PDEObject content = Impl()->content;
  const bool accepted = index < 0 ? index == -1 : index <= binding::PDFEditRead::ContentGetNumElements(content);
  if (!accepted) throw std::runtime_error(kIndexMessage);
  binding::PDFEditWrite::ContentAddElement(content, index, element.GetPDEElement());
}

void CContent::RemoveElement(std::int32_t index) const {
  binding::PDFEditWrite::ContentRemoveElement(Impl()->content, index);
}

void CContent::AddPage(std::int32_t index, const CDocument& document, const CPage& page, const CMatrix* matrix,
                       const std::vector<std::u16string>* names, std::int32_t flags, const CRect* rect) const {
  const PDEObject content = Impl()->content;
  std::vector<ASAtom> atoms;
  if (names != nullptr) {
    for (const std::u16string& name : *names) atoms.push_back(binding::Core::AtomFromString(ToNarrowString(name).c_str()));
    atoms.push_back(static_cast<ASAtom>(-1));
  }
  FixedMatrix fixedMatrix;
  if (matrix != nullptr) matrix->ToFixed(fixedMatrix);
  FixedRect fixedRect;
  if (rect != nullptr) rect->ToFixed(fixedRect);
  const CosDoc cosDoc = binding::PDModel::GetCosDoc(document.GetPDDoc());
  binding::PDFEditWrite::ContentAddPage(content, index, cosDoc, page.GetPDPage(), matrix != nullptr ? &fixedMatrix : nullptr,
                                       names != nullptr ? atoms.data() : nullptr, flags,
                                       rect != nullptr ? &fixedRect : nullptr);
}

CRect CContent::GetBoundingBox() const {
  const PDEObject content = Impl()->content;
  const std::int32_t count = binding::PDFEditRead::ContentGetNumElements(content);
  FixedRect total = kFixedRectEmpty;
  for (std::int32_t i = 0; i < count; ++i) {
    const PDEObject element = binding::PDFEditRead::ContentGetElement(content, i);
    FixedRect box = kFixedRectEmpty;
    if (binding::PDFEditRead::ElementGetType(element) == kElementText) {
      // A text's box: its runs', each leaning with its font.
      for (std::int32_t run = 0; run < binding::PDFEditRead::TextGetNumRuns(element); ++run) {
        FixedRect runBox = kFixedRectEmpty;
        binding::PDFEditRead::TextGetBBox(element, 1, run, &runBox);
        const PDEFont font = binding::PDFEditRead::TextGetFont(element, 1, run);
        FixedMatrix matrix;
        binding::PDFEditRead::TextGetTextMatrix(element, 1, run, &matrix);
        runBox = AdjustRectForFontAngle(runBox, font, matrix);
        if (!IsEmpty(runBox)) Unite(box, runBox);
      }
    } else {
      binding::PDFEditRead::ElementGetBBox(element, &box);
    }
    if (!IsEmpty(box)) Unite(total, box);
  }
  return CRect(total);
}

CColorSpace* CContent::GetDefaultColorSpace(const std::u16string& name) const {
  const PDEObject content = Impl()->content;
  const ASAtom atom = DefaultSpaceAtom(name);
  const PDEColorSpace space = binding::PDFEditRead::ContentGetDefaultColorSpace(content, atom);
  if (space == nullptr) return nullptr;
  PDEColorSpaceRef held = AdoptPDEColorSpace(space);
  return CColorSpace::MakeFromPDEColorSpace(space);
}

void CContent::SetDefaultColorSpace(const std::u16string& name, const CColorSpace* space) const {
  const PDEObject content = Impl()->content;
  const ASAtom atom = DefaultSpaceAtom(name);
  if (space == nullptr) {
    binding::PDFEditWrite::ContentSetDefaultColorSpace(content, atom, nullptr);
    return;
  }
  const std::u16string family = space->GetName();
  if (family == u"Lab" || family == u"Indexed" || family == u"Pattern") {
    throw std::runtime_error("Color space may not be a Lab, Indexed or Pattern color space");
  }
  PDEColorSpaceRef engineSpace = space->GetPDEColorSpace();
  binding::PDFEditWrite::ContentSetDefaultColorSpace(content, atom, engineSpace.get());
}

bool CContent::FlattenOptionalContent(COptionalContentContext context) const {
  const PDEObject content = Impl()->content;
  return binding::PDFEditWrite::ContentFlattenOptionalContent(content, context.GetEngineContext()) != 0;
}

std::u16string CContent::ToString() const {
  const std::string count = std::to_string(GetNumElements());
  return u"[ " + std::u16string(count.begin(), count.end()) + u" elements ]";
}

}  // namespace kestrel
