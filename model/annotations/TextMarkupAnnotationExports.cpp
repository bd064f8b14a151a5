#include "model/annotations/TextMarkupAnnotationExports.h"

#include <memory>

#include "model/annotations/AnnotationExports.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

constexpr char kPage[] = "CPage";
constexpr char kQuads[] = "std::vector<CQuad >";
constexpr char kTextMarkup[] = "CTextMarkupAnnotation";

}  // namespace

// ---- TextMarkupAnnotation ----

KESTREL_EXPORT void CSharp_delete_TextMarkupAnnotation(CTextMarkupAnnotation* self) {
  frame::Standard({Self(self, kTextMarkup)}, [&] { delete self; });
}

KESTREL_UPCAST(TextMarkupAnnotation, CTextMarkupAnnotation, CAnnotation)

KESTREL_EXPORT void CSharp_TextMarkupAnnotation_DisposeChildren(CTextMarkupAnnotation* self) {
  frame::Standard({Self(self, kTextMarkup)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT QuadVectorNative* CSharp_TextMarkupAnnotation_Quads_get(CTextMarkupAnnotation* self) {
  return frame::Standard({Self(self, kTextMarkup)}, [&] { return new QuadVectorNative(self->GetQuads()); });
}

KESTREL_EXPORT void CSharp_TextMarkupAnnotation_Quads_set(CTextMarkupAnnotation* self, QuadVectorNative* quads) {
  frame::Standard({Self(self, kTextMarkup), Value(quads, kQuads)}, [&] { self->SetQuads(*quads); });
}

KESTREL_EXPORT win::BSTR CSharp_TextMarkupAnnotation_GetAnnotatedText(CTextMarkupAnnotation* self,
                                                                      unsigned int lineBreaks) {
  return frame::Standard({Self(self, kTextMarkup)}, [&] { return self->GetAnnotatedText(lineBreaks != 0); },
                         frame::ToBstr{});
}

// ---- the kinds ----

#define KESTREL_TEXT_MARKUP_EXPORTS(Net, Class)                                                                  \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(CPage* page, QuadVectorNative* quads) {                          \
    return frame::Standard({Ref(page, kPage), ConstRef(quads, kQuads)},                                          \
                           [&] { return std::make_unique<Class>(*page, *quads); }, DeliverNewAnnotation{});          \
  }                                                                                                              \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(CPage* page, int position, QuadVectorNative* quads) {            \
    return frame::Standard({Ref(page, kPage), ConstRef(quads, kQuads)},                                          \
                           [&] { return std::make_unique<Class>(*page, position, *quads); }, DeliverNewAnnotation{}); \
  }                                                                                                              \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self) { frame::Standard({Self(self, #Class)}, [&] { delete self; }); } \
  KESTREL_UPCAST(Net, Class, CTextMarkupAnnotation)                                                              \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self) {                                             \
    frame::Standard({Self(self, #Class)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });              \
  }                                                                                                              \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self) {                                           \
    return frame::Standard({ConstSelf(self, #Class)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{}); \
  }

KESTREL_TEXT_MARKUP_EXPORTS(UnderlineAnnotation, CUnderlineAnnotation)
KESTREL_TEXT_MARKUP_EXPORTS(HighlightAnnotation, CHighlightAnnotation)
