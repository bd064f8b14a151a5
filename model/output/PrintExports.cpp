/*
 * Exposes CPrintParams to .NET as flat C functions, one set per property. Each export hands the
 * frame helpers its object arguments and a lambda that does the work, so the bodies hold only the
 * access itself. Plain fields come from the macro below, applied to the header's field lists, and
 * read or write the record directly. The bounding box, page ranges, flattening resolution and
 * optional-content context go through CPrintParams methods, which keep the record's pointers in
 * step with the storage behind them.
 */
#include "model/output/PrintExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Handover.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

constexpr char kParams[] = "CPrintParams";

}  // namespace

// Plain fields: a 16-bit boolean stores 1 for any nonzero value; a 16-bit
// code keeps its low 16 bits; the others are stored as given.
#define KESTREL_PRINT_FIELD(Name, Type, Store, Load)                                           \
  KESTREL_EXPORT Type CSharp_PrintParams_##Name##_get(CPrintParams* self) {                    \
    return frame::Plain({Self(self, kParams)}, [&] { return Load(self->record.Name); });       \
  }                                                                                            \
  KESTREL_EXPORT void CSharp_PrintParams_##Name##_set(CPrintParams* self, Type value) {        \
    frame::Plain({Self(self, kParams)}, [&] { self->record.Name = Store(value); });            \
  }
#define KESTREL_PRINT_AS_IS(value) (value)
// Compares before narrowing: 0x10000 cut to 16 bits would be 0 and turn a true value into false.
#define KESTREL_PRINT_BOOL_STORE(value) static_cast<ASBool>((value) != 0 ? 1 : 0)
#define KESTREL_PRINT_BOOL_LOAD(field) static_cast<unsigned int>(field)
#define KESTREL_PRINT_INT16_STORE(value) static_cast<ASInt16>(value)
#define KESTREL_PRINT_IMPL_BOOL16(Name) \
  KESTREL_PRINT_FIELD(Name, unsigned int, KESTREL_PRINT_BOOL_STORE, KESTREL_PRINT_BOOL_LOAD)
#define KESTREL_PRINT_IMPL_INT16(Name) \
  KESTREL_PRINT_FIELD(Name, short, KESTREL_PRINT_INT16_STORE, KESTREL_PRINT_AS_IS)
#define KESTREL_PRINT_IMPL_INT32(Name) KESTREL_PRINT_FIELD(Name, int, KESTREL_PRINT_AS_IS, KESTREL_PRINT_AS_IS)
#define KESTREL_PRINT_IMPL_FLOAT(Name) KESTREL_PRINT_FIELD(Name, float, KESTREL_PRINT_AS_IS, KESTREL_PRINT_AS_IS)
// The header applies the same lists to its declarations, so a name added there gets both halves of
// its pair. It must be a member of the record.
KESTREL_PRINT_BOOL16(KESTREL_PRINT_IMPL_BOOL16)
KESTREL_PRINT_INT16(KESTREL_PRINT_IMPL_INT16)
KESTREL_PRINT_INT32(KESTREL_PRINT_IMPL_INT32)
KESTREL_PRINT_FLOAT(KESTREL_PRINT_IMPL_FLOAT)

KESTREL_EXPORT int CSharp_new_PrintParams() {
  return frame::Plain({}, [] { return std::make_unique<CPrintParams>(); }, frame::DeliverNew{FactoryClass::PrintParams});
}

KESTREL_EXPORT void CSharp_delete_PrintParams(CPrintParams* self) {
  // Also frees the ranges, flattening record and context copy that the record points to, so the
  // engine must be finished with the record by then.
  frame::Plain({Self(self, kParams)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_PrintParams_DisposeChildren(CPrintParams* self) {
  // The body is empty because the getters hand out separate objects; what the parameters own goes
  // with their destructor.
  frame::Standard({Self(self, kParams)}, [] {});
}

KESTREL_EXPORT int CSharp_PrintParams_BoundingBox_get(CPrintParams* self) {
  // Changing the returned rectangle leaves the record as it was until the rectangle is set again.
  return frame::Standard({Self(self, kParams)}, [&] { return std::make_unique<CRect>(self->GetBoundingBox()); },
                         frame::DeliverNew{FactoryClass::Rect});
}

KESTREL_EXPORT void CSharp_PrintParams_BoundingBox_set(CPrintParams* self, CRect* box) {
  frame::Standard({Self(self, kParams), Value(box, "CRect")}, [&] { self->SetBoundingBox(*box); });
}

KESTREL_EXPORT float CSharp_PrintParams_FlattenInfoExternalDPI_get(CPrintParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetFlattenInfoExternalDPI(); });
}

KESTREL_EXPORT void CSharp_PrintParams_FlattenInfoExternalDPI_set(CPrintParams* self, float value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetFlattenInfoExternalDPI(value); });
}

KESTREL_EXPORT int CSharp_PrintParams_OptionalContentContext_get(CPrintParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetOptionalContentContext(); },
                         frame::DeliverNew{FactoryClass::OptionalContentContext});
}

KESTREL_EXPORT void CSharp_PrintParams_OptionalContentContext_set(CPrintParams* self,
                                                                  COptionalContentContext* context) {
  // Unlike box and ranges in the other setters, context is not listed with Value: null is a legal
  // argument here.
  frame::Standard({Self(self, kParams)}, [&] { self->SetOptionalContentContext(context); });
}

KESTREL_EXPORT std::vector<PDPageRange>* CSharp_PrintParams_PageRanges_get(CPrintParams* self) {
  // The vector leaves as a raw pointer and nothing here keeps it, so the receiver has to delete
  // it.
  return frame::Standard({Self(self, kParams)},
                         [&] { return new std::vector<PDPageRange>(self->GetPageRanges()); });
}

KESTREL_EXPORT void CSharp_PrintParams_PageRanges_set(CPrintParams* self, std::vector<PDPageRange>* ranges) {
  frame::Standard({Self(self, kParams), Value(ranges, "std::vector<_t_PDPageRange >")},
                  [&] { self->SetPageRanges(*ranges); });
}
