/*
 * Lets .NET create, delete, read and change a CTextState through flat C functions. The field
 * accessors are generated from the list in the header, so declarations and definitions cover the
 * same fields.
 */
#include "model/content/TextStateExports.h"

#include <memory>

#include "model/interop/Handover.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {
constexpr char kTextState[] = "CTextState";
}  // namespace

KESTREL_EXPORT int CSharp_new_TextState() {
  return frame::Standard({}, [] { return std::make_unique<CTextState>(); }, frame::DeliverNew{FactoryClass::TextState});
}

KESTREL_EXPORT void CSharp_delete_TextState(CTextState* self) {
  frame::Plain({Self(self, kTextState)}, [&] { delete self; });
}

// A text state holds no engine objects: the frame opens and closes.
KESTREL_EXPORT void CSharp_TextState_DisposeChildren(CTextState* self) {
  frame::Standard({Self(self, kTextState)}, [] {});
}

// Pastes the field name into both the export and the member: FontSize calls GetFontSize and
// SetFontSize, so CTextState needs both under that spelling. The cast fits the getter's result to
// the listed type, as from int32_t to int for RenderMode.
#define KESTREL_TEXT_STATE_DEFINE(field, type)                                                         \
  KESTREL_EXPORT type CSharp_TextState_##field##_get(CTextState* self) {                              \
    return frame::Standard({Self(self, kTextState)}, [&] { return static_cast<type>(self->Get##field()); }); \
  }                                                                                                    \
  KESTREL_EXPORT void CSharp_TextState_##field##_set(CTextState* self, type value) {                  \
    frame::Standard({Self(self, kTextState)}, [&] { self->Set##field(value); });                       \
  }
KESTREL_TEXT_STATE_FIELDS(KESTREL_TEXT_STATE_DEFINE)
#undef KESTREL_TEXT_STATE_DEFINE
