#include "model/annotations/PageAnnotations.h"

#include <cstring>
#include <memory>

#include "engine/include/KestrelErrors.h"
#include "model/annotations/Annotation.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

ASAtom SubtypeAtom(const std::u16string& subtype) {
  return binding::Core::AtomFromString(kestrel::framework::ToNarrowString(subtype).c_str());
}

constexpr std::int32_t kNeedAppearances = 1;
constexpr std::int32_t kRichTextWithoutAppearance = 2;
constexpr std::int32_t kMissingAppearance = 4;
constexpr std::int32_t kEngineError = 8;
constexpr ASInt32 kMessageSize = 512;

}  // namespace

std::int32_t PageAnnotations::Count() const { return binding::PDModel::PageGetNumAnnots(page_.GetPDPage()); }

CAnnotation* PageAnnotations::Get(std::int32_t index) const {
  const CosObj annotation = binding::PDModel::PageGetAnnot(page_.GetPDPage(), index);
  return CreateFoundAnnotation(page_, annotation);
}

void PageAnnotations::Add(std::int32_t index, const CAnnotation& annotation) const {
  const CosObj obj = annotation.GetCosObj();
  binding::PDModel::PageAddAnnot(page_.GetPDPage(), index, obj);
}

CAnnotation* PageAnnotations::AddNew(std::int32_t index, const std::u16string& subtype, const CRect& rect) const {
  const PDPage page = page_.GetPDPage();
  FixedRect fixed;
  rect.ToFixed(fixed);
  const CosObj annotation = binding::PDModel::PageAddNewAnnot(page, index, SubtypeAtom(subtype), &fixed);
  return CreateFoundAnnotation(page_, annotation);
}

CAnnotation* PageAnnotations::Create(const std::u16string& subtype, const CRect& rect) const {
  const PDPage page = page_.GetPDPage();
  FixedRect fixed;
  rect.ToFixed(fixed);
  const CosObj annotation = binding::PDModel::PageCreateAnnot(page, SubtypeAtom(subtype), &fixed);
  return CreateFoundAnnotation(page_, annotation);
}

void PageAnnotations::Remove(std::int32_t index) const { binding::PDModel::PageRemoveAnnot(page_.GetPDPage(), index); }

std::int32_t PageAnnotations::RenderWarnings() const {
  const PDPage page = page_.GetPDPage();
  std::int32_t bits = 0;
  const CosDoc cosDoc = binding::PDModel::GetCosDoc(binding::PDModel::GetPageDoc(page));
  const CosObj form = binding::Cos::DictGetByText(binding::Cos::DocGetRoot(cosDoc), "AcroForm");
  if (binding::Cos::ObjGetType(form) == kCosDict && binding::Cos::DictHasKeyByText(form, "NeedAppearances") != 0) {
    const CosObj need = binding::Cos::DictGetByText(form, "NeedAppearances");
    if (binding::Cos::ObjGetType(need) == kCosBoolean && binding::Cos::BooleanValue(need) != 0) bits |= kNeedAppearances;
  }
  const std::int32_t count = Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::unique_ptr<CAnnotation> annotation(Get(i));
    // An entry that is no dictionary draws nothing: nothing to warn of.
    if (annotation == nullptr) continue;
    const bool appearance = annotation->HasNormalAppearanceStream();
    if (!appearance && annotation->HasRichTextData()) bits |= kRichTextWithoutAppearance;
    if (!appearance && !annotation->CanGenerateAppearance()) bits |= kMissingAppearance;
  }
  const PDDoc doc = binding::PDModel::GetDocFromCosDoc(cosDoc);
  char expected[kMessageSize] = {};
  binding::OrbiSupport::GetErrorMessage(kErrRenderWarning, expected, kMessageSize);
  const ASInt32 errors = binding::PDModel::DocGetRecordedErrorCount(doc);
  for (ASInt32 i = 0; i < errors; ++i) {
    ASErrorCode code = 0;
    char text[kMessageSize] = {};
    if (binding::PDModel::DocGetRecordedError(doc, i, &code, text, kMessageSize) == 0) break;
    if (code == kErrRenderWarning && std::strcmp(text, expected) == 0) {
      bits |= kEngineError;
      break;
    }
  }
  return bits;
}

void PageAnnotations::GenerateMissingAppearances() const {
  const std::int32_t count = Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::unique_ptr<CAnnotation> annotation(Get(i));
    if (annotation == nullptr) continue;
    if (annotation->HasNormalAppearanceStream()) continue;
    // A field with kids has its appearances on the kids.
    if (binding::Cos::DictHasKeyByText(annotation->GetCosObj(), "Kids") != 0) continue;
    if (!annotation->CanGenerateAppearance() || annotation->HasRichTextData()) continue;
    const std::unique_ptr<CForm> form(annotation->GenerateAppearance());
    if (form != nullptr) annotation->SetNormalAppearance(form.get());
  }
}

}  // namespace kestrel
