#include "model/content/SegmentExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Handover.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;
using frame::Value;

namespace kestrel::interop {

std::int32_t MakeManagedSegment(CSegment* segment, std::int32_t owned) {
  static const FamilyMember<CSegment> kMembers[] = {
      Member<CSegment, CClosePath>(FactoryClass::ClosePath), Member<CSegment, CCurveTo>(FactoryClass::CurveTo),
      Member<CSegment, CCurveToV>(FactoryClass::CurveToV),   Member<CSegment, CCurveToY>(FactoryClass::CurveToY),
      Member<CSegment, CLineTo>(FactoryClass::LineTo),       Member<CSegment, CMoveTo>(FactoryClass::MoveTo),
      Member<CSegment, CRectSegment>(FactoryClass::RectSegment),
  };
  return DispatchFamily(segment, owned, FactoryClass::Segment, kMembers);
}

}  // namespace kestrel::interop

KESTREL_SEGMENT_VECTORS(KESTREL_VECTOR_EXPORTS)

// Segments hold no engine objects: only DisposeChildren opens the engine
// frame, as every class's does.
KESTREL_EXPORT void CSharp_Segment_DisposeChildren(CSegment* self) {
  frame::Standard({Self(self, "CSegment")}, [] {});
}

KESTREL_EXPORT win::BSTR CSharp_Segment_ToString(CSegment* self) {
  return frame::Plain({Self(self, "CSegment")}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_delete_Segment(CSegment* self) {
  frame::Plain({Self(self, "CSegment")}, [&] { delete self; });
}

#define KESTREL_SEGMENT_FIELD_EXPORTS_Point(kind, field)                                                      \
  KESTREL_EXPORT int CSharp_##kind##_##field##_get(C##kind* self) {                                           \
    return frame::Plain({Self(self, "C" #kind)}, [&] {                                                        \
      HandOverPart(FactoryClass::Point, &self->field);                                                        \
      return 0;                                                                                               \
    });                                                                                                       \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_##kind##_##field##_set(C##kind* self, CPoint* value) {                           \
    frame::Plain({Self(self, "C" #kind), Value(value, "CPoint")}, [&] { self->field = *value; });             \
  }
#define KESTREL_SEGMENT_FIELD_EXPORTS_Double(kind, field)                                                     \
  KESTREL_EXPORT double CSharp_##kind##_##field##_get(C##kind* self) {                                        \
    return frame::Plain({Self(self, "C" #kind)}, [&] { return self->field; });                                \
  }                                                                                                           \
  KESTREL_EXPORT void CSharp_##kind##_##field##_set(C##kind* self, double value) {                            \
    frame::Plain({Self(self, "C" #kind)}, [&] { self->field = value; });                                      \
  }
#define KESTREL_SEGMENT_FIELD_EXPORTS(kind, type, field, label) KESTREL_SEGMENT_FIELD_EXPORTS_##type(kind, field)

// The checks of the points a constructor takes, and its arguments.
#define KESTREL_SEGMENT_POINT_CHECK_Point(field) , ConstRef(field, "CPoint")
#define KESTREL_SEGMENT_POINT_CHECK_Double(field)
#define KESTREL_SEGMENT_POINT_CHECK(kind, type, field, label) KESTREL_SEGMENT_POINT_CHECK_##type(field)
#define KESTREL_SEGMENT_POINT_ARG_Point(field) , *field
#define KESTREL_SEGMENT_POINT_ARG_Double(field) , field
#define KESTREL_SEGMENT_POINT_ARG(kind, type, field, label) KESTREL_SEGMENT_POINT_ARG_##type(field)
#define KESTREL_SEGMENT_COORD_ARG_Point(field) , field##H, field##V
#define KESTREL_SEGMENT_COORD_ARG_Double(field) , field
#define KESTREL_SEGMENT_COORD_ARG(kind, type, field, label) KESTREL_SEGMENT_COORD_ARG_##type(field)

#define KESTREL_SEGMENT_VALUE_EXPORTS(kind)                                                                    \
  KESTREL_EXPORT int CSharp_new_##kind##__SWIG_0(                                                              \
      KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_EXPORT_PARAM, kind))) {         \
    return frame::Plain(                                                                                       \
        {KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_POINT_CHECK, kind))}, [&] {  \
          return std::make_unique<C##kind>(                                                                    \
              KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_POINT_ARG, kind)));     \
        },                                                                                                     \
        frame::DeliverNew{FactoryClass::kind});                                                                \
  }                                                                                                            \
  KESTREL_EXPORT int CSharp_new_##kind##__SWIG_1(                                                              \
      KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_COORDS, kind))) {               \
    return frame::Plain(                                                                                       \
        {}, [&] {                                                                                              \
          return std::make_unique<C##kind>(                                                                    \
              KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_COORD_ARG, kind)));     \
        },                                                                                                     \
        frame::DeliverNew{FactoryClass::kind});                                                                \
  }
#define KESTREL_SEGMENT_CLOSE_EXPORTS(kind)                                                                    \
  KESTREL_EXPORT int CSharp_new_##kind() {                                                                     \
    return frame::Plain({}, [] { return std::make_unique<C##kind>(); }, frame::DeliverNew{FactoryClass::kind}); \
  }

#define KESTREL_SEGMENT_EXPORTS(kind, code, values)                                                            \
  KESTREL_UPCAST(kind, C##kind, CSegment)                                                                      \
  KESTREL_EXPORT void CSharp_##kind##_DisposeChildren(C##kind* self) {                                         \
    frame::Standard({Self(self, "C" #kind)}, [] {});                                                           \
  }                                                                                                            \
  KESTREL_EXPORT win::BSTR CSharp_##kind##_ToString(C##kind* self) {                                           \
    return frame::Plain({Self(self, "C" #kind)}, [&] { return self->ToString(); }, frame::ToBstr{});           \
  }                                                                                                            \
  KESTREL_EXPORT void CSharp_delete_##kind(C##kind* self) {                                                    \
    frame::Plain({Self(self, "C" #kind)}, [&] { delete self; });                                               \
  }                                                                                                            \
  KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_FIELD_EXPORTS, kind)                                           \
  values(kind)
KESTREL_SEGMENT_KINDS(KESTREL_SEGMENT_EXPORTS, KESTREL_SEGMENT_VALUE_EXPORTS, KESTREL_SEGMENT_CLOSE_EXPORTS)
