// Slots of the engine's text objects ("ASExtra").
//
// A text object holds UTF-16 code units, NUL units included. Copies of its
// text that a slot allocates end in a NUL unit (two zero bytes, or one for
// the single-byte form) that no length counts, and are given back with
// OrbiSupport Free. TextUnicode's units belong to the text object and stay
// valid until it is destroyed or its text is replaced.
//
// PDF text (TextFromPDFText): bytes FE FF begin UTF-16 high byte first (a
// lone last byte is dropped); bytes EF BB BF begin UTF-8 (a malformed
// sequence reads as U+FFFD); anything else is PDFDocEncoding, whose three
// undefined codes read as U+FFFD. The mark is not part of the text.
//
// PDFDocEncoding (TextPDFDocCopy): every character the encoding lacks
// becomes '?', one per character (a surrogate pair is one character).
#pragma once

#include "engine/include/KestrelTextTypes.h"

#define KESTREL_SLOTS_TEXT(S)                                                                          \
  S(ASExtra, 0x00c, NewText, kestrel::ASText, ())                                                      \
  /* NUL-terminated units in the given layout */                                                       \
  S(ASExtra, 0x010, TextFromUnicode, kestrel::ASText, (const char16_t* text, kestrel::ASInt32 format))  \
  S(ASExtra, 0x014, TextFromSizedUnicode, kestrel::ASText,                                             \
    (const void* text, kestrel::ASInt32 format, kestrel::ASInt32 byteCount))                           \
  S(ASExtra, 0x02c, TextFromPDFText, kestrel::ASText, (const char* bytes, kestrel::ASInt32 length))     \
  S(ASExtra, 0x030, DestroyText, void, (kestrel::ASText text))                                         \
  /* NUL-terminated units in host order */                                                             \
  S(ASExtra, 0x054, TextUnicode, const char16_t*, (kestrel::ASText text))                              \
  /* A new copy of the units in the given layout, without a mark */                                    \
  S(ASExtra, 0x058, TextUnicodeCopy, char*, (kestrel::ASText text, kestrel::ASInt32 format))           \
  /* A new copy in PDFDocEncoding; length without the final NUL */                                     \
  S(ASExtra, 0x06c, TextPDFDocCopy, char*, (kestrel::ASText text, kestrel::ASInt32 * length))          \
  /* Replaces the text of target by that of source */                                                  \
  S(ASExtra, 0x090, TextCopy, void, (kestrel::ASText target, kestrel::ASText source))                  \
  /* The number of units, NULs included: TextUnicode's units are read with it */                       \
  S(ASExtra, 0xd20, TextLength, kestrel::ASInt32, (kestrel::ASText text))
