#include "model/output/WatermarkExports.h"

#include <memory>

#include "model/color/Color.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace {

constexpr char kParams[] = "CWatermarkParams";
constexpr char kTextParams[] = "CWatermarkTextParams";
constexpr char kRange[] = "PDPageRange";

const frame::Deliver kPageRange{FactoryClass::PageRange};

// A part of another object: .NET edits it in place and never frees it.
struct DeliverPart {
  FactoryClass cls;
  template <class T>
  int operator()(T* part) const {
    HandOverPart(cls, part);
    return 0;
  }
};

PDPageRange MakeRange(int start, int end, int pageSpec, short paperSource) {
  PDPageRange range{};  // padding included, zero
  range.StartPage = start;
  range.EndPage = end;
  range.PageSpec = pageSpec;
  range.PagePaperSource = paperSource;
  return range;
}

}  // namespace

// ---- PageRange ----

#define KESTREL_PAGE_RANGE_INT(Name, field)                                                  \
  KESTREL_EXPORT int CSharp_PageRange_##Name##_get(PDPageRange* self) {                      \
    return frame::Plain({Self(self, kRange)}, [&] { return self->field; });                  \
  }                                                                                          \
  KESTREL_EXPORT void CSharp_PageRange_##Name##_set(PDPageRange* self, int value) {          \
    frame::Plain({Self(self, kRange)}, [&] { self->field = value; });                        \
  }
KESTREL_PAGE_RANGE_INTS(KESTREL_PAGE_RANGE_INT)

KESTREL_EXPORT short CSharp_PageRange_PagePaperSource_get(PDPageRange* self) {
  return frame::Plain({Self(self, kRange)}, [&] { return self->PagePaperSource; });
}

KESTREL_EXPORT void CSharp_PageRange_PagePaperSource_set(PDPageRange* self, short value) {
  frame::Plain({Self(self, kRange)}, [&] { self->PagePaperSource = value; });
}

KESTREL_EXPORT int CSharp_new_PageRange__SWIG_0() {
  return frame::Plain({}, [] { return MakeRange(0, 0, kPageSpecAll, 0); }, kPageRange);
}

KESTREL_EXPORT int CSharp_new_PageRange__SWIG_1(int start, int end, int pageSpec) {
  return frame::Plain({}, [&] { return MakeRange(start, end, pageSpec, 0); }, kPageRange);
}

KESTREL_EXPORT int CSharp_new_PageRange__SWIG_2(int start, int end, int pageSpec, short paperSource) {
  return frame::Plain({}, [&] { return MakeRange(start, end, pageSpec, paperSource); }, kPageRange);
}

KESTREL_EXPORT void CSharp_delete_PageRange(PDPageRange* self) {
  frame::Plain({Self(self, kRange)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_PageRange_DisposeChildren(PDPageRange* self) {
  frame::Standard({Self(self, kRange)}, [] {});
}

// ---- WatermarkParams ----

#define KESTREL_WATERMARK_FLAG(Name, field)                                                        \
  KESTREL_EXPORT unsigned int CSharp_WatermarkParams_##Name##_get(CWatermarkParams* self) {        \
    return frame::Plain({Self(self, kParams)}, [&] { return self->field != 0; }, frame::ToInt32Bool{}); \
  }                                                                                                \
  KESTREL_EXPORT void CSharp_WatermarkParams_##Name##_set(CWatermarkParams* self, unsigned int value) { \
    frame::Plain({Self(self, kParams)}, [&] { self->field = value != 0 ? 1 : 0; });               \
  }
#define KESTREL_WATERMARK_FLOAT(Name, field)                                                    \
  KESTREL_EXPORT float CSharp_WatermarkParams_##Name##_get(CWatermarkParams* self) {            \
    return frame::Plain({Self(self, kParams)}, [&] { return self->field; });                    \
  }                                                                                             \
  KESTREL_EXPORT void CSharp_WatermarkParams_##Name##_set(CWatermarkParams* self, float value) { \
    frame::Plain({Self(self, kParams)}, [&] { self->field = value; });                          \
  }
KESTREL_WATERMARK_FLAGS(KESTREL_WATERMARK_FLAG)
KESTREL_WATERMARK_FLOATS(KESTREL_WATERMARK_FLOAT)

KESTREL_EXPORT int CSharp_new_WatermarkParams() {
  return frame::Plain({}, [] { return std::make_unique<CWatermarkParams>(); },
                      frame::DeliverNew{FactoryClass::WatermarkParams});
}

KESTREL_EXPORT void CSharp_delete_WatermarkParams(CWatermarkParams* self) {
  frame::Plain({Self(self, kParams)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_WatermarkParams_DisposeChildren(CWatermarkParams* self) {
  frame::Standard({Self(self, kParams)}, [] {});
}

KESTREL_EXPORT int CSharp_WatermarkParams_TargetRange_get(CWatermarkParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return &self->targetRange; },
                         DeliverPart{FactoryClass::PageRange});
}

KESTREL_EXPORT short CSharp_WatermarkParams_HorizAlign_get(CWatermarkParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->horizAlign; });
}

KESTREL_EXPORT void CSharp_WatermarkParams_HorizAlign_set(CWatermarkParams* self, short value) {
  frame::Standard({Self(self, kParams)}, [&] { self->horizAlign = value; });
}

KESTREL_EXPORT short CSharp_WatermarkParams_VertAlign_get(CWatermarkParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->vertAlign; });
}

KESTREL_EXPORT void CSharp_WatermarkParams_VertAlign_set(CWatermarkParams* self, short value) {
  frame::Standard({Self(self, kParams)}, [&] { self->vertAlign = value; });
}

// ---- WatermarkTextParams ----

KESTREL_EXPORT int CSharp_new_WatermarkTextParams() {
  return frame::Standard({}, [] { return std::make_unique<CWatermarkTextParams>(); },
                         frame::DeliverNew{FactoryClass::WatermarkTextParams});
}

KESTREL_EXPORT void CSharp_delete_WatermarkTextParams(CWatermarkTextParams* self) {
  frame::Standard({Self(self, kTextParams)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_DisposeChildren(CWatermarkTextParams* self) {
  frame::Standard({Self(self, kTextParams)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT win::BSTR CSharp_WatermarkTextParams_Text_get(CWatermarkTextParams* self) {
  return frame::Standard({Self(self, kTextParams)}, [&] { return self->GetText(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_Text_set(CWatermarkTextParams* self, win::BSTR text) {
  frame::Standard({Self(self, kTextParams), frame::String(text)}, [&] { self->SetText(BstrToWString(text)); });
}

KESTREL_EXPORT int CSharp_WatermarkTextParams_Font_get(CWatermarkTextParams* self) {
  return frame::Standard({Self(self, kTextParams)}, [&] { return std::unique_ptr<CFont>(self->GetFont()); },
                         frame::DeliverNew{FactoryClass::Font});
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_Font_set(CWatermarkTextParams* self, CFont* font) {
  frame::Standard({Self(self, kTextParams), Value(font, "CFont")}, [&] { self->SetFont(*font); });
}

KESTREL_EXPORT int CSharp_WatermarkTextParams_Color_get(CWatermarkTextParams* self) {
  return frame::Standard({Self(self, kTextParams)}, [&] { return std::unique_ptr<CColor>(self->GetColor()); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_Color_set(CWatermarkTextParams* self, CColor* color) {
  frame::Standard({Self(self, kTextParams)}, [&] { self->SetColor(color); });
}

KESTREL_EXPORT float CSharp_WatermarkTextParams_FontSize_get(CWatermarkTextParams* self) {
  return frame::Plain({Self(self, kTextParams)}, [&] { return self->fontSize; });
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_FontSize_set(CWatermarkTextParams* self, float value) {
  frame::Plain({Self(self, kTextParams)}, [&] { self->fontSize = value; });
}

KESTREL_EXPORT short CSharp_WatermarkTextParams_TextAlign_get(CWatermarkTextParams* self) {
  return frame::Standard({Self(self, kTextParams)}, [&] { return self->textAlign; });
}

KESTREL_EXPORT void CSharp_WatermarkTextParams_TextAlign_set(CWatermarkTextParams* self, short value) {
  frame::Standard({Self(self, kTextParams)}, [&] { self->textAlign = value; });
}

// ---- the document's watermarks ----

KESTREL_EXPORT void CSharp_Document_Watermark__SWIG_0(CDocument* self, CPage* page, CWatermarkParams* params) {
  frame::Standard({Self(self, "CDocument"), Ref(page, "CPage"), Ref(params, kParams)},
                  [&] { self->Watermark(*page, *params); });
}

KESTREL_EXPORT void CSharp_Document_Watermark__SWIG_1(CDocument* self, CWatermarkTextParams* text,
                                                      CWatermarkParams* params) {
  frame::Standard({Self(self, "CDocument"), Ref(text, kTextParams), Ref(params, kParams)},
                  [&] { self->Watermark(*text, *params); });
}
