// The exports of WatermarkParams, WatermarkTextParams and PageRange, and
// the document's watermark members.
#pragma once

#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"
#include "model/output/Watermark.h"
#include "win/Types.h"

// (export name, record field, .NET type)
#define KESTREL_WATERMARK_FLAGS(F) \
  F(FixedPrint, fixedPrint)        \
  F(ZOrderTop, zOrderTop)          \
  F(ShowOnScreen, showOnScreen)    \
  F(ShowOnPrint, showOnPrint)      \
  F(PercentageVals, percentageVals)
// Whatever macro is given as F is applied to each row, so a row added here grows every expansion
// of the list and has to name a float field of the record.
#define KESTREL_WATERMARK_FLOATS(F) \
  F(HorizValue, horizValue)         \
  F(VertValue, vertValue)           \
  F(Scale, scale)                   \
  F(Rotation, rotation)             \
  F(Opacity, opacity)
// The paper source is declared by hand further down: it is a short and does not fit the int
// signatures made from these rows.
#define KESTREL_PAGE_RANGE_INTS(F) \
  F(StartPage, StartPage)          \
  F(EndPage, EndPage)              \
  F(PageSpec, PageSpec)

// The row (FixedPrint, fixedPrint) gives CSharp_WatermarkParams_FixedPrint_get and
// CSharp_WatermarkParams_FixedPrint_set. A flag crosses as unsigned int because .NET marshals a
// bool as four bytes by default, while a C++ bool usually has one.
#define KESTREL_WATERMARK_FLAG_DECL(Name, field)                                          \
  KESTREL_EXPORT unsigned int CSharp_WatermarkParams_##Name##_get(kestrel::CWatermarkParams* self); \
  KESTREL_EXPORT void CSharp_WatermarkParams_##Name##_set(kestrel::CWatermarkParams* self, unsigned int value);
// The field argument takes no part in a declaration; it is accepted because each row supplies two
// arguments.
#define KESTREL_WATERMARK_FLOAT_DECL(Name, field)                                  \
  KESTREL_EXPORT float CSharp_WatermarkParams_##Name##_get(kestrel::CWatermarkParams* self); \
  KESTREL_EXPORT void CSharp_WatermarkParams_##Name##_set(kestrel::CWatermarkParams* self, float value);
#define KESTREL_PAGE_RANGE_INT_DECL(Name, field)                           \
  KESTREL_EXPORT int CSharp_PageRange_##Name##_get(kestrel::PDPageRange* self); \
  KESTREL_EXPORT void CSharp_PageRange_##Name##_set(kestrel::PDPageRange* self, int value);
// The three expansions declare 13 get and set pairs, 26 functions: five flags, five floats and
// three integers. The names are built by pasting, so a text search for
// CSharp_WatermarkParams_Opacity_get finds nothing here; look for Opacity in the lists.
KESTREL_WATERMARK_FLAGS(KESTREL_WATERMARK_FLAG_DECL)
KESTREL_WATERMARK_FLOATS(KESTREL_WATERMARK_FLOAT_DECL)
KESTREL_PAGE_RANGE_INTS(KESTREL_PAGE_RANGE_INT_DECL)

KESTREL_EXPORT int CSharp_new_PageRange__SWIG_0();
// Flat export names cannot be overloaded, so a numbered suffix tells the constructors apart. The
// suffix is part of the name that .NET binds to, and renumbering would break the callers.
KESTREL_EXPORT int CSharp_new_PageRange__SWIG_1(int start, int end, int pageSpec);
KESTREL_EXPORT int CSharp_new_PageRange__SWIG_2(int start, int end, int pageSpec, short paperSource);
KESTREL_EXPORT void CSharp_delete_PageRange(kestrel::PDPageRange* self);
KESTREL_EXPORT void CSharp_PageRange_DisposeChildren(kestrel::PDPageRange* self);
KESTREL_EXPORT short CSharp_PageRange_PagePaperSource_get(kestrel::PDPageRange* self);
KESTREL_EXPORT void CSharp_PageRange_PagePaperSource_set(kestrel::PDPageRange* self, short value);

KESTREL_EXPORT int CSharp_new_WatermarkParams();
KESTREL_EXPORT void CSharp_delete_WatermarkParams(kestrel::CWatermarkParams* self);
KESTREL_EXPORT void CSharp_WatermarkParams_DisposeChildren(kestrel::CWatermarkParams* self);
// The record's own page range (flag 0): .NET edits it in place and never
// frees it; valid while this record lives.
KESTREL_EXPORT int CSharp_WatermarkParams_TargetRange_get(kestrel::CWatermarkParams* self);
// The alignments are shorts and so stay outside the lists above, whose rows give unsigned int and
// float signatures.
KESTREL_EXPORT short CSharp_WatermarkParams_HorizAlign_get(kestrel::CWatermarkParams* self);
KESTREL_EXPORT void CSharp_WatermarkParams_HorizAlign_set(kestrel::CWatermarkParams* self, short value);
KESTREL_EXPORT short CSharp_WatermarkParams_VertAlign_get(kestrel::CWatermarkParams* self);
KESTREL_EXPORT void CSharp_WatermarkParams_VertAlign_set(kestrel::CWatermarkParams* self, short value);

KESTREL_EXPORT int CSharp_new_WatermarkTextParams();
KESTREL_EXPORT void CSharp_delete_WatermarkTextParams(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_DisposeChildren(kestrel::CWatermarkTextParams* self);
// By the BSTR convention the string carries its own length and the receiver of a returned one
// frees it, while a BSTR passed in stays the caller's.
KESTREL_EXPORT win::BSTR CSharp_WatermarkTextParams_Text_get(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_Text_set(kestrel::CWatermarkTextParams* self, win::BSTR text);
// A new font handle sharing the stored font; setting needs a system font.
KESTREL_EXPORT int CSharp_WatermarkTextParams_Font_get(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_Font_set(kestrel::CWatermarkTextParams* self, kestrel::CFont* font);
// A new color .NET owns; setting copies the color's values, and null
// changes nothing.
KESTREL_EXPORT int CSharp_WatermarkTextParams_Color_get(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_Color_set(kestrel::CWatermarkTextParams* self, kestrel::CColor* color);
KESTREL_EXPORT float CSharp_WatermarkTextParams_FontSize_get(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_FontSize_set(kestrel::CWatermarkTextParams* self, float value);
KESTREL_EXPORT short CSharp_WatermarkTextParams_TextAlign_get(kestrel::CWatermarkTextParams* self);
KESTREL_EXPORT void CSharp_WatermarkTextParams_TextAlign_set(kestrel::CWatermarkTextParams* self, short value);

// The overloads differ in the argument after self: a page here, a text record in the other. Both
// end with the same kind of parameter record.
KESTREL_EXPORT void CSharp_Document_Watermark__SWIG_0(kestrel::CDocument* self, kestrel::CPage* page,
                                                      kestrel::CWatermarkParams* params);
KESTREL_EXPORT void CSharp_Document_Watermark__SWIG_1(kestrel::CDocument* self, kestrel::CWatermarkTextParams* text,
                                                      kestrel::CWatermarkParams* params);
