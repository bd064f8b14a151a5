/*
 * Creates form elements from content, from an existing stream or from an engine handle, and gives
 * access to their content, graphic state, stream and optional content. Building from content first
 * has the engine write a form stream and its resources, then makes the element from those two.
 * Forms created here keep the reference the creation returns, while forms over an existing handle
 * take one of their own in the base constructor. The accessors read the handle field directly, so
 * each constructor has to fill it.
 */
#include "model/content/Form.h"

#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/content/Content.h"
#include "model/content/GraphicState.h"
#include "model/documents/Document.h"
#include "model/objects/PDFStream.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

namespace {

CElementImpl* MakePlainImpl(const Container& parent) { return new CElementImpl(parent); }

constexpr ASInt32 kFormKind = 2;

// The attribute record of a form made from a content: its box and the
// identity matrix.
struct FormAttributes {
  std::uint32_t words[22] = {};
};
// The size is passed to the engine with the record, so it must stay 22 words of 4 bytes, which is
// 88.
static_assert(sizeof(FormAttributes) == 88);

// One FlateDecode entry: a count, two null CosObj, the atom, a 16-bit word.
struct FilterList {
  // A byte array, because the fields are packed: 4 + 22 is 26 bytes, which a struct aligned to
  // four would round up to 28.
  unsigned char bytes[4 + 22] = {};
};

}  // namespace

// The base constructor has already taken one reference; the flag makes the form responsible for
// the caller's as well. It is set last, so if construction fails the caller still owns its
// reference.
CForm::CForm(const Container& parent, PDEObject form, bool extraReference) : CElement(parent, form) {
  if (extraReference) Impl()->SetExtraReference(true);
}

CForm::CForm(CosObj stream, CosObj resources, CMatrix matrix)
    : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  // Type 0 is refused before the engine is called. The handle is still null at this point, so the
  // throw leaves no engine reference to give back.
  if (binding::Cos::ObjGetType(stream) == 0) throw std::runtime_error("Invalid form object");
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  // The creation's reference is the form's own.
  Impl()->element = binding::PDFEditWrite::FormCreateFromCosObj(&stream, &resources, &fixed);
}

CForm::CForm(const CContent& content) : CForm(content, nullptr) {}

CForm::CForm(const CContent& content, const CDocument* document)
    : CElement(CLibrary::GetCurrentLibrary(), &MakePlainImpl) {
  // A null document selects the library's scratch document, which is also how the constructor
  // taking only a content works.
  Build(content, document != nullptr ? document->GetPDDoc() : CLibrary::GetScratchDocument());
}

void CForm::Build(const CContent& content, PDDoc doc) {
  FormAttributes attributes;
  attributes.words[0] = 2;
  attributes.words[9] = 1;
  FixedRect box;
  content.GetBoundingBox().ToFixed(box);
  // The box fills words 10 to 13 and the matrix words 14 to 19, so the two copies meet without
  // overlapping. The words not set stay zero.
  std::memcpy(&attributes.words[10], &box, sizeof box);
  // In 16.16 fixed point 0x10000 is 1, so this reads 1 0 0 1 0 0.
  const FixedMatrix identity{0x10000, 0, 0, 0x10000, 0, 0};
  std::memcpy(&attributes.words[14], &identity, sizeof identity);
  FilterList filters;
  const std::int32_t count = 1;
  std::memcpy(filters.bytes, &count, sizeof count);
  const ASAtom flate = binding::Core::AtomFromString("FlateDecode");
  // Skips the 4-byte count and the two CosObj, which stay zero: with 8 bytes for each CosObj the
  // atom starts at byte 20.
  std::memcpy(filters.bytes + 4 + 2 * sizeof(CosObj), &flate, sizeof flate);
  CosObj stream{};
  CosObj resources{};
  binding::PDFEditWrite::ContentToCosObj(content.GetPDEContent(), kFormKind, &attributes, sizeof attributes,
                                        binding::PDModel::GetCosDoc(doc), filters.bytes, &stream, &resources);
  const FixedMatrix matrix = identity;
  // Stored directly and not through Hold, which would take a second reference that nothing gives
  // back.
  Impl()->element = binding::PDFEditWrite::FormCreateFromCosObj(&stream, &resources, &matrix);
}

PDEObject CForm::GetPDEForm() const { return Impl()->element; }

// FormCopy returns one reference and the constructor takes another, so the clone is made with the
// extra flag and releases both. It lives under this form's parent, whereas CElement::Clone uses
// the thread's library.
CForm* CForm::Clone() const {
  const PDEObject copy = binding::PDFEditWrite::FormCopy(Impl()->element);
  // The copy's reference and the new form's own both go at its disposal.
  try {
    return new CForm(Impl()->GetParentContainer(), copy, true);
  } catch (...) {
    // Gives back only the copy's reference; the one the constructor took is returned by its own
    // cleanup.
    ReleasePDEObject(copy);
    throw;
  }
}

// The conversion may yield an element of another kind; AsKind then deletes it and gives null, so
// callers must test the result.
CForm* CForm::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const {
  return AsKind<CForm>(CElement::ColorConvert(document, profile, intent, flag));
}

CContent* CForm::GetContent() const {
  const PDEObject content = binding::PDFEditWrite::FormGetContent(Impl()->element);
  try {
    // The callback gives the content's reference back when the new object is done with it. If the
    // constructor throws, the catch below does so instead.
    return new CContent(Impl()->GetParentContainer(), content, [content] { ReleasePDEObject(content); });
  } catch (...) {
    ReleasePDEObject(content);
    throw;
  }
}

void CForm::SetContent(const CContent* content) const {
  if (content == nullptr) throw std::runtime_error("Attempt to set null Content");
  const PDEObject form = Impl()->element;
  binding::PDFEditWrite::FormSetContent(form, content->GetPDEContent());
  // Has to follow FormSetContent, since it writes the content just set into the form's stream.
  binding::QMExtras::FormUpdateStream(form);
}

CGraphicState* CForm::GetGraphicState() const {
  GraphicStateRecord record;
  // A result of 0 means the engine supplied no state, and the record is then not used.
  if (binding::PDFEditRead::ElementGetGState(Impl()->element, &record, sizeof record) == 0) return nullptr;
  return new CGraphicState(CLibrary::GetCurrentLibrary(), record);
}

void CForm::SetGraphicState(const CGraphicState* state) const {
  // Null is an error here and does not clear the state, unlike in
  // SetOptionalContentMembershipDict, where null removes the entry.
  if (state == nullptr) throw std::runtime_error("Attempt to set null GraphicState");
  const GraphicStateRecord record = state->GetRecord();
  binding::PDFEditWrite::ElementSetGState(Impl()->element, &record, sizeof record);
}

CPDFStream* CForm::GetStream() const {
  CosObj stream{};
  binding::PDFEditRead::FormGetCosObj(Impl()->element, &stream);
  return new CPDFStream(Impl()->GetParentContainer(), stream);
}

COptionalContentMembershipDict* CForm::GetOptionalContentMembershipDict() const {
  const PDOCMD md = binding::PDFEditRead::ElementGetOCMD(Impl()->element);
  if (md == nullptr) return nullptr;
  return new COptionalContentMembershipDict(CLibrary::GetCurrentLibrary(), md);
}

void CForm::SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const {
  if (md == nullptr) {
    binding::PDFEditWrite::ElementRemoveOCMD(Impl()->element);
  } else {
    binding::PDFEditWrite::ElementSetOCMD(Impl()->element, md->GetEngineOCMD());
  }
}

bool CForm::IsCurrentlyVisible(const COptionalContentContext& context) const {
  return IsCurrentlyVisible(context, nullptr);
}

bool CForm::IsCurrentlyVisible(const COptionalContentContext& context, const CContent* content) const {
  // Null tells the engine that no surrounding content is given; MakeVisible passes it the same
  // way.
  const PDEObject within = content != nullptr ? content->GetPDEContent() : nullptr;
  return binding::PDFEditRead::ElementIsVisible(Impl()->element, within, context.GetEngineContext()) != 0;
}

bool CForm::MakeVisible(COptionalContentContext context, const CContent* content) const {
  const PDEObject within = content != nullptr ? content->GetPDEContent() : nullptr;
  return binding::PDFEditRead::ElementMakeVisible(Impl()->element, within, context.GetEngineContext()) != 0;
}

}  // namespace kestrel
