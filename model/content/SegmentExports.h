// The exports of the path segments (all made from the kinds' list), the
// segment dispatcher and SegmentPtrVector.
#pragma once

#include <cstdint>

#include "model/content/Segment.h"
#include "model/interop/Vector.h"
#include "win/Types.h"

namespace kestrel::interop {
// Hands a segment to .NET as the class of its exact kind.
std::int32_t MakeManagedSegment(CSegment* segment, std::int32_t owned);
}  // namespace kestrel::interop

using SegmentVectorPass = kestrel::interop::PassShared<kestrel::CSegment, &kestrel::interop::MakeManagedSegment>;
#define KESTREL_SEGMENT_VECTORS(V) V(SegmentPtrVector, SegmentVectorPass, "boost::shared_ptr<CSegment >")
KESTREL_VECTOR_DECLARATIONS(SegmentPtrVector, SegmentVectorPass)

KESTREL_EXPORT void CSharp_Segment_DisposeChildren(kestrel::CSegment* self);
KESTREL_EXPORT win::BSTR CSharp_Segment_ToString(kestrel::CSegment* self);
KESTREL_EXPORT void CSharp_delete_Segment(kestrel::CSegment* self);

// Per kind: Upcast, DisposeChildren, ToString and delete; a get (a view of
// the segment's own point, not owned) and set of each point field, a get
// and set of each double field; the constructors from points (__SWIG_0)
// and from coordinates (__SWIG_1), or new_ClosePath.
#define KESTREL_SEGMENT_EXPORT_PARAM_Point(field) , kestrel::CPoint* field
#define KESTREL_SEGMENT_EXPORT_PARAM_Double(field) , double field
#define KESTREL_SEGMENT_EXPORT_PARAM(kind, type, field, label) KESTREL_SEGMENT_EXPORT_PARAM_##type(field)
#define KESTREL_SEGMENT_FIELD_DECLARATION_Point(kind, field)                \
  KESTREL_EXPORT int CSharp_##kind##_##field##_get(kestrel::C##kind* self); \
  KESTREL_EXPORT void CSharp_##kind##_##field##_set(kestrel::C##kind* self, kestrel::CPoint* value);
#define KESTREL_SEGMENT_FIELD_DECLARATION_Double(kind, field)                  \
  KESTREL_EXPORT double CSharp_##kind##_##field##_get(kestrel::C##kind* self); \
  KESTREL_EXPORT void CSharp_##kind##_##field##_set(kestrel::C##kind* self, double value);
#define KESTREL_SEGMENT_FIELD_DECLARATION(kind, type, field, label) KESTREL_SEGMENT_FIELD_DECLARATION_##type(kind, field)
#define KESTREL_SEGMENT_VALUE_DECLARATIONS(kind)                                                      \
  KESTREL_EXPORT int CSharp_new_##kind##__SWIG_0(                                                     \
      KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_EXPORT_PARAM, kind))); \
  KESTREL_EXPORT int CSharp_new_##kind##__SWIG_1(                                                     \
      KESTREL_SEGMENT_DROP_FIRST(KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_COORDS, kind)));
#define KESTREL_SEGMENT_CLOSE_DECLARATIONS(kind) KESTREL_EXPORT int CSharp_new_##kind();
#define KESTREL_SEGMENT_DECLARATIONS(kind, code, values)                             \
  KESTREL_EXPORT kestrel::CSegment* CSharp_##kind##Upcast(kestrel::C##kind* object); \
  KESTREL_EXPORT void CSharp_##kind##_DisposeChildren(kestrel::C##kind* self);       \
  KESTREL_EXPORT win::BSTR CSharp_##kind##_ToString(kestrel::C##kind* self);         \
  KESTREL_EXPORT void CSharp_delete_##kind(kestrel::C##kind* self);                  \
  KESTREL_SEGMENT_FIELDS_##kind(KESTREL_SEGMENT_FIELD_DECLARATION, kind)             \
  values(kind)
KESTREL_SEGMENT_KINDS(KESTREL_SEGMENT_DECLARATIONS, KESTREL_SEGMENT_VALUE_DECLARATIONS,
                      KESTREL_SEGMENT_CLOSE_DECLARATIONS)
#undef KESTREL_SEGMENT_DECLARATIONS
