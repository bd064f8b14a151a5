/*
 * Exposes circle, square and line annotations to .NET as flat functions. Circle and square need
 * the same exports, so one macro writes both sets; the line also takes two end points and has
 * properties for them, so its exports are spelled out. Bodies run through frame::Standard with the
 * checks for their pointers, and new annotations and appearance forms leave through deliverers
 * instead of as raw pointers. All three types get their border style exports from a shared macro.
 */
#include "model/annotations/ShapeAnnotationExports.h"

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

// Names given to the checks below. Circle and square have no constant here because the macro makes
// their names from the class argument.
constexpr char kPage[] = "CPage";
constexpr char kRect[] = "CRect";
constexpr char kPoint[] = "CPoint";
// Has to be kept equal to the class name by hand, unlike the names the macro derives with #Class.
constexpr char kLine[] = "CLineAnnotation";

}  // namespace

// Net forms the exported names and Class is both the C++ type and, through #Class, the text given
// to the checks. Class must therefore be passed without its namespace, which the using directive
// above supplies. For CircleAnnotation the first export becomes
// CSharp_new_CircleAnnotation__SWIG_0. SWIG_1 adds a position; without it, the class's own
// two-argument construction decides the placement. GenerateAppearance checks with ConstSelf,
// whereas the other exports written in the macro use Self.
#define KESTREL_SHAPE_ANNOTATION_EXPORTS(Net, Class)                                                           \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(CPage* page, CRect* rect) {                                   \
    return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},                                          \
                           [&] { return std::make_unique<Class>(*page, *rect); }, DeliverNewAnnotation{});        \
  }                                                                                                            \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(CPage* page, CRect* rect, int position) {                     \
    return frame::Standard({Ref(page, kPage), ConstRef(rect, kRect)},                                          \
                           [&] { return std::make_unique<Class>(*page, *rect, position); }, DeliverNewAnnotation{}); \
  }                                                                                                            \
  KESTREL_EXPORT void CSharp_delete_##Net(Class* self) { frame::Standard({Self(self, #Class)}, [&] { delete self; }); } \
  KESTREL_UPCAST(Net, Class, CAnnotation)                                                                      \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Class* self) {                                           \
    frame::Standard({Self(self, #Class)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });            \
  }                                                                                                            \
  KESTREL_EXPORT int CSharp_##Net##_GenerateAppearance(Class* self) {                                         \
    return frame::Standard({ConstSelf(self, #Class)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{}); \
  }                                                                                                            \
  KESTREL_BORDER_STYLE_EXPORTS(Net, Class)

KESTREL_SHAPE_ANNOTATION_EXPORTS(CircleAnnotation, CCircleAnnotation)
KESTREL_SHAPE_ANNOTATION_EXPORTS(SquareAnnotation, CSquareAnnotation)

// ---- LineAnnotation ----

KESTREL_EXPORT int CSharp_new_LineAnnotation__SWIG_0(CPage* page, CRect* rect, CPoint* start, CPoint* end) {
  // The page is checked with Ref and the geometry with ConstRef: the rectangle and the points are
  // only inputs. All four are dereferenced in the body, so all four must be listed.
  return frame::Standard(
      {Ref(page, kPage), ConstRef(rect, kRect), ConstRef(start, kPoint), ConstRef(end, kPoint)},
      [&] { return std::make_unique<CLineAnnotation>(*page, *rect, *start, *end); }, DeliverNewAnnotation{});
}

KESTREL_EXPORT int CSharp_new_LineAnnotation__SWIG_1(CPage* page, CRect* rect, CPoint* start, CPoint* end,
                                                     int position) {
  // The position is a plain int and has nothing to check; it goes to the constructor as it came.
  return frame::Standard(
      {Ref(page, kPage), ConstRef(rect, kRect), ConstRef(start, kPoint), ConstRef(end, kPoint)},
      [&] { return std::make_unique<CLineAnnotation>(*page, *rect, *start, *end, position); }, DeliverNewAnnotation{});
}

// The pointer is invalid once this returns, so DisposeChildren has to come before it if it is
// wanted.
KESTREL_EXPORT void CSharp_delete_LineAnnotation(CLineAnnotation* self) {
  frame::Standard({Self(self, kLine)}, [&] { delete self; });
}

// The CAnnotation pointer can differ in address from the line's own, so base class calls have to
// go through this conversion.
KESTREL_UPCAST(LineAnnotation, CLineAnnotation, CAnnotation)

KESTREL_EXPORT void CSharp_LineAnnotation_DisposeChildren(CLineAnnotation* self) {
  frame::Standard({Self(self, kLine)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// The returned form is a new object of its own that DeliverNewForm passes to .NET; the int is not
// the form.
KESTREL_EXPORT int CSharp_LineAnnotation_GenerateAppearance(CLineAnnotation* self) {
  return frame::Standard({ConstSelf(self, kLine)}, [&] { return self->GenerateAppearance(); }, DeliverNewForm{});
}

// The body returns the point by value, so what is delivered as FactoryClass::Point is separate
// from the line. Changing it has no effect until it is given to the setter.
KESTREL_EXPORT int CSharp_LineAnnotation_StartPoint_get(CLineAnnotation* self) {
  return frame::Standard({Self(self, kLine)}, [&] { return self->GetStartPoint(); },
                         frame::Deliver{FactoryClass::Point});
}

// Only the start point is written here; this export does not adjust the annotation's rectangle.
KESTREL_EXPORT void CSharp_LineAnnotation_StartPoint_set(CLineAnnotation* self, CPoint* point) {
  frame::Standard({Self(self, kLine), Value(point, kPoint)}, [&] { self->SetStartPoint(*point); });
}

KESTREL_EXPORT int CSharp_LineAnnotation_EndPoint_get(CLineAnnotation* self) {
  return frame::Standard({Self(self, kLine)}, [&] { return self->GetEndPoint(); },
                         frame::Deliver{FactoryClass::Point});
}

// The caller's point is only read, and it stays the caller's.
KESTREL_EXPORT void CSharp_LineAnnotation_EndPoint_set(CLineAnnotation* self, CPoint* point) {
  frame::Standard({Self(self, kLine), Value(point, kPoint)}, [&] { self->SetEndPoint(*point); });
}

// Needs no deliverer: the style is already an int and is returned directly.
KESTREL_EXPORT int CSharp_LineAnnotation_StartPointEndingStyle_get(CLineAnnotation* self) {
  return frame::Standard({Self(self, kLine)}, [&] { return self->GetStartPointEndingStyle(); });
}

// The style is passed on without a range check at this level.
KESTREL_EXPORT void CSharp_LineAnnotation_StartPointEndingStyle_set(CLineAnnotation* self, int style) {
  frame::Standard({Self(self, kLine)}, [&] { self->SetStartPointEndingStyle(style); });
}

KESTREL_EXPORT int CSharp_LineAnnotation_EndPointEndingStyle_get(CLineAnnotation* self) {
  return frame::Standard({Self(self, kLine)}, [&] { return self->GetEndPointEndingStyle(); });
}

// Independent of the start point's style, so a line with the same ending on both sides needs both
// setters.
KESTREL_EXPORT void CSharp_LineAnnotation_EndPointEndingStyle_set(CLineAnnotation* self, int style) {
  frame::Standard({Self(self, kLine)}, [&] { self->SetEndPointEndingStyle(style); });
}

// Circle and square get this same set inside their macro; the line has to ask for it separately.
KESTREL_BORDER_STYLE_EXPORTS(LineAnnotation, CLineAnnotation)
