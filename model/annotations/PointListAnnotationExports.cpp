#include "model/annotations/PointListAnnotationExports.h"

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
constexpr char kRect[] = "CRect";
constexpr char kPoints[] = "std::vector<CPoint >";
constexpr char kInk[] = "CInkAnnotation";
constexpr char kPolyLine[] = "CPolyLineAnnotation";

// A new vector .NET owns.
struct DeliverPoints {
  PointVectorNative* operator()(std::vector<CPoint> points) const { return new PointVectorNative(std::move(points)); }
};

}  // namespace

#define KESTREL_VERTEX_ANNOTATION_EXPORTS(Net, Class)                                                           \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(CPage* page, CRect* rect, PointVectorNative* vertices) {       \
    return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect), ConstRef(vertices, kPoints)},              \
                           [&] { return std::make_unique<Class>(*page, *rect, *vertices); }, DeliverNewAnnotation{}); \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(CPage* page, CRect* rect, PointVectorNative* vertices,          \
                                                int position) {                                                 \
    return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect), ConstRef(vertices, kPoints)},              \
                           [&] { return std::make_unique<Class>(*page, *rect, *vertices, position); },          \
                           DeliverNewAnnotation{});                                                                \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self) { frame::Standard({Self(self, #Class)}, [&] { delete self; }); } \
  KESTREL_UPCAST(Net, Class, CAnnotation)                                                                       \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self) {                                            \
    frame::Standard({Self(self, #Class)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });             \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self) {                                          \
    return frame::Standard({ConstSelf(self, #Class)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{}); \
  }                                                                                                             \
  KESTREL_EXPORT PointVectorNative* CSharp_##Net##_Vertices_get(Class* self) {                                 \
    return frame::Standard({Self(self, #Class)}, [&] { return self->GetVertices(); }, DeliverPoints{});         \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_##Net##_Vertices_set(Class* self, PointVectorNative* vertices) {                  \
    frame::Standard({Self(self, #Class), Value(vertices, kPoints)}, [&] { self->SetVertices(*vertices); });    \
  }                                                                                                             \
  KESTREL_BORDER_STYLE_EXPORTS(Net, Class)

KESTREL_VERTEX_ANNOTATION_EXPORTS(PolygonAnnotation, CPolygonAnnotation)
KESTREL_VERTEX_ANNOTATION_EXPORTS(PolyLineAnnotation, CPolyLineAnnotation)

KESTREL_EXPORT int CSharp_PolyLineAnnotation_StartPointEndingStyle_get(CPolyLineAnnotation* self) {
  return frame::Standard({Self(self, kPolyLine)}, [&] { return self->GetStartPointEndingStyle(); });
}

KESTREL_EXPORT void CSharp_PolyLineAnnotation_StartPointEndingStyle_set(CPolyLineAnnotation* self, int style) {
  frame::Standard({Self(self, kPolyLine)}, [&] { self->SetStartPointEndingStyle(style); });
}

KESTREL_EXPORT int CSharp_PolyLineAnnotation_EndPointEndingStyle_get(CPolyLineAnnotation* self) {
  return frame::Standard({Self(self, kPolyLine)}, [&] { return self->GetEndPointEndingStyle(); });
}

KESTREL_EXPORT void CSharp_PolyLineAnnotation_EndPointEndingStyle_set(CPolyLineAnnotation* self, int style) {
  frame::Standard({Self(self, kPolyLine)}, [&] { self->SetEndPointEndingStyle(style); });
}

// ---- InkAnnotation ----

KESTREL_EXPORT int CSharp_new_InkAnnotation__SWIG_0(CPage* page, CRect* rect) {
  return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CInkAnnotation>(*page, *rect); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_new_InkAnnotation__SWIG_1(CPage* page, CRect* rect, int position) {
  return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},
                         [&] { return std::make_unique<CInkAnnotation>(*page, *rect, position); },
                         DeliverNewAnnotation{});
}

KESTREL_EXPORT void CSharp_delete_InkAnnotation(CInkAnnotation* self) {
  frame::Standard({Self(self, kInk)}, [&] { delete self; });
}

KESTREL_UPCAST(InkAnnotation, CInkAnnotation, CAnnotation)

KESTREL_EXPORT void CSharp_InkAnnotation_DisposeChildren(CInkAnnotation* self) {
  frame::Standard({Self(self, kInk)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_InkAnnotation_GenerateAppearance(CInkAnnotation* self) {
  return frame::Standard({ConstSelf(self, kInk)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{});
}

KESTREL_EXPORT void CSharp_InkAnnotation_AddScribble(CInkAnnotation* self, PointVectorNative* points) {
  frame::Standard({Self(self, kInk), ConstRef(points, kPoints)}, [&] { self->AddScribble(*points); });
}

KESTREL_EXPORT int CSharp_InkAnnotation_NumScribbles_get(CInkAnnotation* self) {
  return frame::Standard({Self(self, kInk)}, [&] { return self->GetNumScribbles(); });
}

KESTREL_EXPORT PointVectorNative* CSharp_InkAnnotation_GetScribble(CInkAnnotation* self, int index) {
  return frame::Standard({ConstSelf(self, kInk)}, [&] { return self->GetScribble(index); });
}

KESTREL_EXPORT void CSharp_InkAnnotation_RemoveScribble(CInkAnnotation* self, int index) {
  frame::Standard({Self(self, kInk)}, [&] { self->RemoveScribble(index); });
}

KESTREL_BORDER_STYLE_EXPORTS(InkAnnotation, CInkAnnotation)
