// The page's annotation list and its render warnings.
#include <cstring>
#include <memory>

#include "KestrelErrors.h"
#include "Source/Support/Framework/Strings.h"
#include "annotations/Annotation.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"

namespace kestrel {

namespace {

ASAtom SubtypeAtom(const std::u16string& subtype) {
  return engine::Core::AtomFromString(QM::Framework::ToNarrowString(subtype).c_str());
}

// Each warning has a bit of its own, so they can be combined: a result of 5 is kNeedAppearances
// together with kMissingAppearance.
constexpr std::int32_t kNeedAppearances = 1;
constexpr std::int32_t kRichTextWithoutAppearance = 2;
constexpr std::int32_t kMissingAppearance = 4;
constexpr std::int32_t kEngineError = 8;
constexpr ASInt32 kMessageSize = 512;

}  // namespace

std::int32_t CPage::GetNumAnnotations() const { return engine::PDModel::PageGetNumAnnots(GetPDPage()); }

// The caller owns the result. It is null when the entry has no object behind it, and callers have
// to test for that.
CAnnotation* CPage::GetAnnotation(std::int32_t index) const {
  const CosObj annotation = engine::PDModel::PageGetAnnot(GetPDPage(), index);
  return CreateAnnotationBySubtype(*this, annotation);
}

void CPage::AddAnnotation(std::int32_t index, const CAnnotation& annotation) const {
  const CosObj obj = annotation.GetCosObj();
  engine::PDModel::PageAddAnnot(GetPDPage(), index, obj);
}

CAnnotation* CPage::AddNewAnnotation(std::int32_t index, const std::u16string& subtype, const CRect& rect) const {
  const PDPage page = GetPDPage();
  FixedRect fixed;
  rect.ToFixed(fixed);
  const CosObj annotation = engine::PDModel::PageAddNewAnnot(page, index, SubtypeAtom(subtype), &fixed);
  return CreateAnnotationBySubtype(*this, annotation);
}

// Takes no index, unlike AddNewAnnotation; AddAnnotation is the method that puts an existing
// annotation at a given place.
CAnnotation* CPage::CreateAnnotation(const std::u16string& subtype, const CRect& rect) const {
  const PDPage page = GetPDPage();
  FixedRect fixed;
  rect.ToFixed(fixed);
  const CosObj annotation = engine::PDModel::PageCreateAnnot(page, SubtypeAtom(subtype), &fixed);
  return CreateAnnotationBySubtype(*this, annotation);
}

void CPage::RemoveAnnotation(std::int32_t index) const { engine::PDModel::PageRemoveAnnot(GetPDPage(), index); }

std::int32_t CPage::GetRenderWarnings() const {
  const PDPage page = GetPDPage();
  std::int32_t bits = 0;
  const CosDoc cosDoc = engine::PDModel::GetCosDoc(engine::PDModel::GetPageDoc(page));
  const CosObj form = engine::Cos::DictGetByText(engine::Cos::DocGetRoot(cosDoc), "AcroForm");
  if (engine::Cos::ObjGetType(form) == kCosDict && engine::Cos::DictHasKeyByText(form, "NeedAppearances") != 0) {
    const CosObj need = engine::Cos::DictGetByText(form, "NeedAppearances");
    // The type is tested before the value is read, so an entry that is not a boolean counts as not
    // set.
    if (engine::Cos::ObjGetType(need) == kCosBoolean && engine::Cos::BooleanValue(need) != 0) bits |= kNeedAppearances;
  }
  const std::int32_t count = GetNumAnnotations();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::unique_ptr<CAnnotation> annotation(GetAnnotation(i));
    // An entry that is no dictionary draws nothing: nothing to warn of.
    if (annotation == nullptr) continue;
    const bool appearance = annotation->HasNormalAppearanceStream();
    // One annotation can set both bits. A Stamp with rich text and no appearance adds 2 and 4; a
    // FreeText in the same state adds only 2, because the model can draw it.
    if (!appearance && annotation->HasRichTextData()) bits |= kRichTextWithoutAppearance;
    if (!appearance && !annotation->CanGenerateAppearance()) bits |= kMissingAppearance;
  }
  const PDDoc doc = engine::PDModel::GetDocFromCosDoc(cosDoc);
  char expected[kMessageSize] = {};
  // The text to look for is asked from the engine by its code, so the comparison below follows the
  // engine's own wording.
  engine::OrbiSupport::GetErrorMessage(kErrRenderWarning, expected, kMessageSize);
  const ASInt32 errors = engine::PDModel::DocGetRecordedErrorCount(doc);
  for (ASInt32 i = 0; i < errors; ++i) {
    ASErrorCode code = 0;
    char text[kMessageSize] = {};
    // An entry that cannot be read ends the search, and the bits found so far are still returned.
    if (engine::PDModel::DocGetRecordedError(doc, i, &code, text, kMessageSize) == 0) break;
    // Code and text must both agree: an error with this code but another message sets no bit. One
    // match is enough, so the loop stops there.
    if (code == kErrRenderWarning && std::strcmp(text, expected) == 0) {
      bits |= kEngineError;
      break;
    }
  }
  return bits;
}

}  // namespace kestrel
