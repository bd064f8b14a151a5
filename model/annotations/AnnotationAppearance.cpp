// Feature levels and the normal appearance of an annotation.
#include <initializer_list>

#include "model/annotations/Annotation.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"

namespace kestrel {

namespace {

// The keys that need each level, from the highest down.
struct Level {
  double version;
  std::initializer_list<const char*> keys;
};
const Level kLevels[] = {
    {1.5, {"OC"}}, {1.4, {"NM", "CA"}}, {1.3, {"P", "StructParent"}}, {1.2, {"AP", "AS"}}, {1.1, {"M", "F", "C"}},
};

ASInt32 TypeOf(CosObj obj) { return binding::Cos::ObjGetType(obj); }

}  // namespace

double CAnnotation::GetAnnotationFeatureLevel() const {
  const CosObj annotation = Impl()->annotation;
  for (const Level& level : kLevels) {
    for (const char* key : level.keys) {
      if (binding::Cos::DictHasKeyByText(annotation, key) != 0) return level.version;
    }
  }
  return 1.0;
}

void CAnnotation::SetAnnotationFeatureLevel(double version) const {
  const CosObj annotation = Impl()->annotation;
  for (const Level& level : kLevels) {
    if (!(version < level.version)) continue;
    for (const char* key : level.keys) binding::Cos::DictRemoveByText(annotation, key);
  }
}

bool CAnnotation::HasNormalAppearanceStream() const {
  const CosObj ap = binding::Cos::DictGetByText(Impl()->annotation, "AP");
  return TypeOf(ap) == kCosDict && TypeOf(binding::Cos::DictGetByText(ap, "N")) == kCosStream;
}

CForm* CAnnotation::GetNormalAppearance() const {
  const auto impl = Impl();
  const CosObj ap = binding::Cos::DictGetByText(impl->annotation, "AP");
  if (TypeOf(ap) != kCosDict) return nullptr;
  const CosObj stream = binding::Cos::DictGetByText(ap, "N");
  if (TypeOf(stream) != kCosStream) return nullptr;
  CosObj resources = binding::Cos::DictGetByText(stream, "Resources");
  if (TypeOf(resources) == kCosNull && impl->page != nullptr) {
    resources = binding::PDModel::PageGetResources(impl->page->GetPDPage());
  }
  if (TypeOf(resources) == kCosNull) return nullptr;
  // Six numbers, or the identity: a shorter or mixed array is no matrix.
  FixedMatrix fixed{kFixedOne, 0, 0, kFixedOne, 0, 0};
  const CosObj matrix = binding::Cos::DictGetByText(stream, "Matrix");
  if (TypeOf(matrix) == kCosArray && binding::Cos::ArrayLength(matrix) == 6) {
    ASFixed values[6];
    bool numbers = true;
    for (ASInt32 i = 0; i < 6 && numbers; ++i) {
      const CosObj item = binding::Cos::ArrayGet(matrix, i);
      numbers = TypeOf(item) == kCosInteger || TypeOf(item) == kCosReal;
      if (numbers) values[i] = binding::Cos::FixedValue(item);
    }
    if (numbers) fixed = FixedMatrix{values[0], values[1], values[2], values[3], values[4], values[5]};
  }
  return new CForm(stream, resources, CMatrix(fixed));
}

void CAnnotation::SetNormalAppearance(const CForm* form) const {
  const CosObj annotation = Impl()->annotation;
  if (form == nullptr) {
    binding::Cos::DictRemoveByText(annotation, "AP");
    return;
  }
  const CosDoc doc = binding::Cos::ObjGetDoc(annotation);
  CosObj stream;
  binding::PDFEditRead::FormGetCosObj(form->GetPDEForm(), &stream);
  // A form of another document comes over with what it uses.
  if (binding::Cos::ObjGetDoc(stream) != doc) stream = binding::Cos::ObjCopy(stream, doc, 0);
  CosObj ap = binding::Cos::DictGetByText(annotation, "AP");
  if (TypeOf(ap) != kCosDict) {
    ap = binding::Cos::NewDict(doc, 0, 1);
    binding::Cos::DictPutByText(annotation, "AP", ap);
  }
  if (binding::Cos::DictHasKeyByText(annotation, "Rect") != 0) {
    const CosObj rect = binding::Cos::ObjCopy(binding::Cos::DictGetByText(annotation, "Rect"), doc, 0);
    binding::Cos::DictPutByText(stream, "BBox", rect);
  }
  // A dictionary of appearance states goes with the state "AS" named in it.
  if (TypeOf(binding::Cos::DictGetByText(ap, "N")) == kCosDict) binding::Cos::DictRemoveByText(annotation, "AS");
  binding::Cos::DictPutByText(ap, "N", stream);
}

}  // namespace kestrel
