// The settings of a redaction mark as the engine exchanges them. Every
// pointer is engine memory (OrbiSupport Malloc, given back with Free) or an
// engine text object (ASExtra, destroyed with DestroyText); a null pointer
// is an absent field. A record the engine fills is the caller's to release;
// the engine keeps nothing of a record it is given.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelTextTypes.h"

namespace kestrel {

struct RedactionParams {
  ASUns32 size = sizeof(RedactionParams);
  ASInt32 pageNum = 0;  // 0-based
  FixedQuad* quads = nullptr;
  ASUns32 numQuads = 0;
  // Painted over the area once redacted.
  PDColorValueRec* interiorColor = nullptr;
  ASText overlayText = nullptr;
  ASInt16 alignment = 0;  // 0 left, 1 centred, 2 right
  // The mark's own look before it is applied: a fill at an opacity and a
  // border.
  PDColorValueRec* fillColor = nullptr;
  ASFixed fillOpacity = 0;
  PDColorValueRec* borderColor = nullptr;
  PDColorValueRec* textColor = nullptr;
  ASFixed fontSize = 0;
  void* reserved = nullptr;
  char* fontFace = nullptr;  // NUL-terminated, in the ANSI code page
  ASUns16 repeat = 0;
  ASUns16 scaleToFit = 0;
  ASText title = nullptr;
  ASText note = nullptr;
};

// The redactions an apply names: Cos objects of "Redact" annotations.
struct RedactionRecord {
  ASUns32 reserved = 0;  // set to 0
  const CosObj* annots = nullptr;
  ASUns32 numAnnots = 0;
  ASInt16 reserved16 = 0;
  ASUns32 reserved2 = 0;
  ASUns32 reserved3 = 0;
};

}  // namespace kestrel
