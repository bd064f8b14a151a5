// The exports of TextState.
#pragma once

#include "model/content/TextState.h"
#include "model/interop/Export.h"

// The fields of a text state: name, .NET type.
#define KESTREL_TEXT_STATE_FIELDS(X) \
  X(CharacterSpacing, double)        \
  X(WordSpacing, double)             \
  X(RenderMode, int)                 \
  X(FontSize, double)                \
  X(HScale, double)                  \
  X(TextRise, double)

KESTREL_EXPORT int CSharp_new_TextState();
KESTREL_EXPORT void CSharp_delete_TextState(kestrel::CTextState* self);
KESTREL_EXPORT void CSharp_TextState_DisposeChildren(kestrel::CTextState* self);
// Declares a getter and setter pair: RenderMode with int gives CSharp_TextState_RenderMode_get and
// CSharp_TextState_RenderMode_set, the latter taking an int.
#define KESTREL_TEXT_STATE_DECLARE(field, type)                                   \
  KESTREL_EXPORT type CSharp_TextState_##field##_get(kestrel::CTextState* self); \
  KESTREL_EXPORT void CSharp_TextState_##field##_set(kestrel::CTextState* self, type value);
// Six fields expand to twelve declarations. The names become part of the exported symbols, so
// renaming a list entry also changes what .NET must import.
KESTREL_TEXT_STATE_FIELDS(KESTREL_TEXT_STATE_DECLARE)
#undef KESTREL_TEXT_STATE_DECLARE
