/*
 * Wraps an engine content object: its elements can be counted, added and removed, whole pages
 * placed into it, its bounds measured and its default colour spaces read or set. CContent is the
 * handle, and CContentImpl holds the engine object with the function that gives it back. That
 * function runs at most once, whether disposal or destruction comes first. Most operations fetch
 * the engine object through Impl() and then make one engine call; the bounding box is worked out
 * here from the elements.
 */
#include "content/Content.h"

#include "content/Text.h"

#include <stdexcept>

#include "Source/Support/Framework/Exceptions.h"
#include "Source/Support/Framework/Strings.h"
#include "color/ColorSpace.h"
#include "document/Document.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"
#include "optional_content/OptionalContent.h"

namespace kestrel {

using QM::Framework::ToNarrowString;

namespace {

constexpr char kIndexMessage[] = "The index supplied for the element to be inserted is outside the range of the Content object.";
constexpr char kDefaultNameMessage[] = "Default color space name must be DefaultRGB or DefaultCMYK or DefaultGray";

// There are two rectangles that mean empty, and both are matched exactly, field by field. A box
// with no width at some real position is not empty by this test.
bool IsEmpty(const FixedRect& r) {
  const FixedRect& a = kFixedRectEmpty;
  const FixedRect& b = kFixedRectEmptyWide;
  auto same = [&](const FixedRect& e) {
    return r.left == e.left && r.top == e.top && r.right == e.right && r.bottom == e.bottom;
  };
  return same(a) || same(b);
}

// The y axis points up, so the top grows with max and the bottom with min. Tops of 100 and 120
// give 120. Starting from kFixedRectEmpty needs that value to be inside out, so that the first
// real box replaces every side.
void Unite(FixedRect& total, const FixedRect& box) {
  total.left = std::min(total.left, box.left);
  total.top = std::max(total.top, box.top);
  total.right = std::max(total.right, box.right);
  total.bottom = std::min(total.bottom, box.bottom);
}

// The match is case-sensitive and comes before the atom is made. The three accepted names are
// plain ASCII, so narrowing them loses nothing.
ASAtom DefaultSpaceAtom(const std::u16string& name) {
  if (name != u"DefaultRGB" && name != u"DefaultCMYK" && name != u"DefaultGray") {
    throw std::runtime_error(kDefaultNameMessage);
  }
  return engine::Core::AtomFromString(ToNarrowString(name).c_str());
}

// Until the CContentImpl exists nobody owns the new engine object, so a failure while building it
// releases the object here and passes the exception on.
CContentImpl* NewEmpty(const Container& parent) {
  const PDEObject content = engine::PDFEditWrite::ContentCreate();
  try {
    return new CContentImpl(parent, content, [content] { engine::release::PDFEditRead::ReleaseObject(content); });
  } catch (...) {
    ReleasePDEObject(content);
    throw;
  }
}

}  // namespace

// ---- CContentImpl ----

CContentImpl::CContentImpl(const Container& parent, PDEObject content, ReleaseFunction release)
    : Disposable(parent), content(content), release_(std::move(release)) {}

// Does nothing in RunRelease() if the object was disposed earlier; the function and whatever it
// captured are dropped in either case.
CContentImpl::~CContentImpl() {
  RunRelease();
  release_ = nullptr;
}

void CContentImpl::OnDispose() { RunRelease(); }

void CContentImpl::RunRelease() noexcept {
  if (released_) return;
  // Set before the call, so a release that fails or leads back here is not tried a second time.
  released_ = true;
  // Without a release function the engine object is merely borrowed and there is nothing to give
  // back.
  if (!release_) return;
  // An exception leaving a noexcept function ends the process, so failures are logged or swallowed
  // here.
  try {
    release_();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  } catch (...) {
  }
}

// ---- CContent ----

CContent::CContent() : HasImplementation([] { return NewEmpty(CLibrary::GetCurrentLibrary()); }) {}

// The delegated constructor has finished by the time the element is added, so if the engine call
// throws, the destructor runs and the new content is released.
CContent::CContent(const CElement& element) : CContent() {
  engine::PDFEditWrite::ContentAddElement(GetPDEContent(), kInsertBeforeFirst, element.GetPDEElement());
}

CContent::CContent(const Container& parent, PDEObject content, ReleaseFunction release)
    : HasImplementation([&] { return new CContentImpl(parent, content, std::move(release)); }) {}

PDEObject CContent::GetPDEContent() const { return Impl()->content; }

std::int32_t CContent::GetNumElements() const { return engine::PDFEditRead::ContentGetNumElements(Impl()->content); }

CElement* CContent::GetElement(std::int32_t index) const {
  // The index goes to the engine as it is. The wrapper is made with the library as its parent, not
  // this content.
  const PDEObject element = engine::PDFEditRead::ContentGetElement(Impl()->content, index);
  return CElement::MakeFromPDEObject(CLibrary::GetCurrentLibrary(), element);
}

void CContent::AddElement(CElement element) const {
  const PDEObject content = Impl()->content;
  engine::PDFEditWrite::ContentAddElement(content, kInsertAfterLast, element.GetPDEElement());
}

void CContent::AddElement(CElement element, std::int32_t index) const {
  const PDEObject content = Impl()->content;
  // With three elements, -1 to 3 are accepted, while -2 and 4 throw. A negative index is settled
  // without asking the engine for the count.
  const bool accepted = index < 0 ? index == -1 : index <= engine::PDFEditRead::ContentGetNumElements(content);
  if (!accepted) throw std::runtime_error(kIndexMessage);
  engine::PDFEditWrite::ContentAddElement(content, index, element.GetPDEElement());
}

void CContent::RemoveElement(std::int32_t index) const {
  engine::PDFEditWrite::ContentRemoveElement(Impl()->content, index);
}

void CContent::AddPage(std::int32_t index, const CDocument& document, const CPage& page, const CMatrix* matrix,
                       const std::vector<std::u16string>* names, std::int32_t flags, const CRect* rect) const {
  const PDEObject content = Impl()->content;
  std::vector<ASAtom> atoms;
  if (names != nullptr) {
    for (const std::u16string& name : *names) atoms.push_back(engine::Core::AtomFromString(ToNarrowString(name).c_str()));
    // The engine receives a bare pointer without a length, so -1 ends the list: two names make
    // three entries. An empty list still passes its terminator, which differs from the null passed
    // when names is null.
    atoms.push_back(static_cast<ASAtom>(-1));
  }
  // The converted matrix and rectangle are locals whose addresses are handed over, so they have to
  // live until ContentAddPage returns. A missing argument stays null instead of becoming a default
  // value.
  FixedMatrix fixedMatrix;
  if (matrix != nullptr) matrix->ToFixed(fixedMatrix);
  FixedRect fixedRect;
  if (rect != nullptr) rect->ToFixed(fixedRect);
  const CosDoc cosDoc = engine::PDModel::GetCosDoc(document.GetPDDoc());
  engine::PDFEditWrite::ContentAddPage(content, index, cosDoc, page.GetPDPage(), matrix != nullptr ? &fixedMatrix : nullptr,
                                       names != nullptr ? atoms.data() : nullptr, flags,
                                       rect != nullptr ? &fixedRect : nullptr);
}

CRect CContent::GetBoundingBox() const {
  const PDEObject content = Impl()->content;
  const std::int32_t count = engine::PDFEditRead::ContentGetNumElements(content);
  // Content without elements, or with nothing but empty boxes, returns this empty value.
  FixedRect total = kFixedRectEmpty;
  for (std::int32_t i = 0; i < count; ++i) {
    const PDEObject element = engine::PDFEditRead::ContentGetElement(content, i);
    FixedRect box = kFixedRectEmpty;
    if (engine::PDFEditRead::ElementGetType(element) == kElementText) {
      // A text's box: its runs', each leaning with its font.
      for (std::int32_t run = 0; run < engine::PDFEditRead::TextGetNumRuns(element); ++run) {
        FixedRect runBox = kFixedRectEmpty;
        engine::PDFEditRead::TextGetBBox(element, 1, run, &runBox);
        const PDEFont font = engine::PDFEditRead::TextGetFont(element, 1, run);
        FixedMatrix matrix;
        engine::PDFEditRead::TextGetTextMatrix(element, 1, run, &matrix);
        // The font and text matrix of the same run are needed first, because the lean is applied
        // to the run's box before it is joined to the others.
        runBox = AdjustRectForFontAngle(runBox, font, matrix);
        if (!IsEmpty(runBox)) Unite(box, runBox);
      }
    } else {
      engine::PDFEditRead::ElementGetBBox(element, &box);
    }
    // An empty marker is not a real area, and joining it could stretch the total.
    if (!IsEmpty(box)) Unite(total, box);
  }
  return CRect(total);
}

CColorSpace* CContent::GetDefaultColorSpace(const std::u16string& name) const {
  const PDEObject content = Impl()->content;
  const ASAtom atom = DefaultSpaceAtom(name);
  const PDEColorSpace space = engine::PDFEditRead::ContentGetDefaultColorSpace(content, atom);
  if (space == nullptr) return nullptr;
  // Takes over the reference returned by the engine and drops it when the method ends, even if
  // making the wrapper throws. The wrapper must therefore hold a reference of its own.
  PDEColorSpaceRef held = AdoptPDEColorSpace(space);
  return CColorSpace::MakeFromPDEColorSpace(space);
}

void CContent::SetDefaultColorSpace(const std::u16string& name, const CColorSpace* space) const {
  const PDEObject content = Impl()->content;
  const ASAtom atom = DefaultSpaceAtom(name);
  // Passes null to the engine for that name and returns before space is dereferenced below.
  if (space == nullptr) {
    engine::PDFEditWrite::ContentSetDefaultColorSpace(content, atom, nullptr);
    return;
  }
  const std::u16string family = space->GetName();
  if (family == u"Lab" || family == u"Indexed" || family == u"Pattern") {
    throw std::runtime_error("Color space may not be a Lab, Indexed or Pattern color space");
  }
  // Holds the engine space for the length of the call, since the engine is given just the raw
  // pointer.
  PDEColorSpaceRef engineSpace = space->GetPDEColorSpace();
  engine::PDFEditWrite::ContentSetDefaultColorSpace(content, atom, engineSpace.get());
}

bool CContent::FlattenOptionalContent(COptionalContentContext context) const {
  const PDEObject content = Impl()->content;
  return engine::PDFEditWrite::ContentFlattenOptionalContent(content, context.GetEngineContext()) != 0;
}

std::u16string CContent::ToString() const {
  const std::string count = std::to_string(GetNumElements());
  // Digits are ASCII, so each char widens directly to UTF-16. Three elements give "[ 3 elements
  // ]".
  return u"[ " + std::u16string(count.begin(), count.end()) + u" elements ]";
}

}  // namespace kestrel
