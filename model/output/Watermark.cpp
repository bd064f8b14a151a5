#include "model/output/Watermark.h"

#include <cstring>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/color/Color.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"

namespace kestrel {

// ---- CWatermarkParams ----

CWatermarkParams::CWatermarkParams() {
  static_cast<PDWatermarkParams&>(*this) = PDWatermarkParams{};  // every field 0
  size = sizeof(PDWatermarkParams);
  targetRange.StartPage = 0;
  targetRange.EndPage = 0x7FFFFFFF;
  targetRange.PageSpec = kPageSpecAll;
  zOrderTop = 1;
  showOnScreen = 1;
  showOnPrint = 1;
  horizAlign = kWatermarkAlignCenter;
  vertAlign = kWatermarkAlignMiddle;
  scale = 0.5f;
  opacity = 1.0f;
}

// ---- CWatermarkTextParamsImpl ----

CWatermarkTextParamsImpl::CWatermarkTextParamsImpl(ASText* field)
    : Disposable(CLibrary::GetCurrentLibrary()), field(field) {}

CWatermarkTextParamsImpl::~CWatermarkTextParamsImpl() { DropText(); }

void CWatermarkTextParamsImpl::OnDispose() { DropText(); }

void CWatermarkTextParamsImpl::DropText() noexcept {
  if (field != nullptr) *field = nullptr;
  if (text == nullptr) return;
  // Through the release tables: the library may already be terminating.
  EngineText(std::exchange(text, nullptr));
}

void CWatermarkTextParamsImpl::Keep(ASText made) {
  DropText();
  text = made;
  if (field != nullptr) *field = made;
}

// ---- CWatermarkTextParams ----

CWatermarkTextParams::CWatermarkTextParams()
    : PDWatermarkTextParams(),
      HasImplementation([&] { return new CWatermarkTextParamsImpl(&this->text); }),
      font_(std::u16string(u"TypewriterMono")) {
  size = sizeof(PDWatermarkTextParams);
  textAlign = 0;
  font = font_.GetPDEFontFromSysFont();
  sysFontWord = 0;
  fontSize = 24.0f;
  color = PDColorValueRec{};
  color.space = kPDDeviceGray;
  color.value[0] = binding::OrbiSupport::DoubleToFixed(0.0);
}

CWatermarkTextParams::~CWatermarkTextParams() {
  // The implementation may outlive the record (a guard holds it during a
  // call): it must not write into the record afterwards.
  if (const auto& impl = Impl().Get()) impl->field = nullptr;
}

std::u16string CWatermarkTextParams::GetText() const {
  const ASText held = Impl()->text;
  if (held == nullptr) return {};
  const char16_t* units = binding::ASExtra::TextUnicode(held);
  return units == nullptr ? std::u16string() : std::u16string(units);
}

void CWatermarkTextParams::SetText(const std::u16string& value) {
  const auto& impl = Impl();
  impl->DropText();
  // The characters up to the first NUL, as a zero-terminated string gives them.
  EngineText made{std::u16string(value.c_str())};
  impl->Keep(made.Release());
}

CFont* CWatermarkTextParams::GetFont() const { return new CFont(font_); }

void CWatermarkTextParams::SetFont(const CFont& value) {
  // The font is looked up before anything changes: a font without a system
  // font leaves the record and the stored font as they were.
  const PDEFont made = value.GetPDEFontFromSysFont();
  font_ = value;
  font = made;
}

CColor* CWatermarkTextParams::GetColor() const { return new CColor(PDColorValueRec(color)); }

void CWatermarkTextParams::SetColor(const CColor* value) {
  if (value == nullptr) return;
  color = value->GetPDColorValueRec();
}

// ---- the document's watermarks ----

void PlaceWatermark(const CDocument& document, const CPage& page, CWatermarkParams& params) {
  binding::PDModel::AddPageWatermark(document.GetPDDoc(), page.GetPDPage(), &params);
}

void PlaceWatermark(const CDocument& document, CWatermarkTextParams& text, CWatermarkParams& params) {
  const PDEFont saved = text.font;
  // The engine makes a font of its own from the system font the word
  // names; the record's font word and the word after it are put back on
  // every way out, a failed call included.
  struct Restore {
    CWatermarkTextParams& text;
    PDEFont saved;
    ~Restore() {
      text.sysFontWord = 0;
      text.font = saved;
    }
  } restore{text, saved};
  if (saved != nullptr) {
    text.font = nullptr;
    const PDSysFont sysFont = binding::PDSysFont::SysFontFromContentFont(saved, 4);
    if (sysFont != nullptr) {
      unsigned char attributes[108] = {};
      binding::PDSysFont::SysFontGetAttributes(sysFont, attributes, static_cast<ASInt32>(sizeof attributes));
      std::uint32_t word = 0;
      std::memcpy(&word, attributes, sizeof word);
      text.sysFontWord = word;
    }
  }
  binding::PDModel::AddTextWatermark(document.GetPDDoc(), &text, &params);
}

}  // namespace kestrel
