#include "model/content/Text.h"

#include <limits>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/binding/FontAngle.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/content/GraphicState.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

// The selectors of the engine's per-index queries.
constexpr ASInt32 kRunIndex = 1;
constexpr ASInt32 kCharacterIndex = 2;
constexpr ASInt32 kRunAdvance = 5;
constexpr ASInt32 kCharacterAdvance = 6;

CElementImpl* MakeTextImpl(const Container& parent) { return new CTextImpl(parent); }
CElementImpl* MakeRunImpl(const Container& parent) { return new CTextRunImpl(parent); }

double FromFixed(ASFixed value) { return binding::OrbiSupport::FixedToDouble(value); }

TextStateRecord TextStateOf(PDEObject run) {
  TextStateRecord record;
  binding::PDFEditRead::TextRunGetTextState(run, &record, sizeof record);
  return record;
}

std::string CodesOf(PDEObject run) {
  const ASInt32 length = binding::PDFEditRead::TextRunGetTextLength(run);
  std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
  const ASInt32 copied =
      bytes.empty() ? 0 : binding::PDFEditRead::TextRunGetText(run, bytes.data(), static_cast<ASInt32>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return bytes;
}

}  // namespace

// ---- CTextRunImpl and CTextRun ----

CMatrix CTextRunImpl::GetMatrix() {
  FixedMatrix matrix;
  binding::PDFEditRead::TextRunGetMatrix(element, 0, &matrix);
  return CMatrix(matrix);
}

void CTextRunImpl::SetMatrix(CMatrix matrix) {
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  binding::PDFEditWrite::TextRunSetMatrix(element, &fixed);
}

CTextRun::CTextRun(const std::u16string& text, const CFont& font, const CGraphicState& state,
                   const CTextState& textState, CMatrix matrix)
    : CElement(CLibrary::GetCurrentLibrary(), &MakeRunImpl) {
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  const GraphicStateRecord record = state.GetRecord();
  const TextStateRecord textRecord = textState.GetRecord();
  PDEFont pdeFont = font.GetPDEFont();
  const EngineText engineText(text);
  // A single-byte font that cannot show the text gives way to its Unicode
  // font; a multibyte one stays.
  if (!binding::PDFEditRead::FontIsComposite(pdeFont) &&
      !binding::QMExtras::FontShowsText(pdeFont, engineText.Get(), nullptr)) {
    pdeFont = font.GetUnicodePDEFont();
  }
  // The creation's reference is the run's own.
  Impl()->element = binding::QMExtras::TextRunCreate(engineText.Get(), pdeFont, &record, sizeof record, &textRecord,
                                                    sizeof textRecord, &fixed);
}

CTextRun::CTextRun(PDEObject run) : CElement(CLibrary::GetCurrentLibrary(), &MakeRunImpl, run) {}

double CTextRun::GetAdvance() const {
  const PDEObject run = Impl()->GetPDEElement();
  const PDEFont font = binding::PDFEditRead::TextRunGetFont(run);
  const std::string bytes = CodesOf(run);
  const ASInt32 width = binding::PDFEditRead::FontGetStringWidth(font, bytes.data(), static_cast<ASInt32>(bytes.size()));
  return (width / 1000.0) * FromFixed(TextStateOf(run).fontSize);
}

CFont CTextRun::GetFont() const {
  const PDEFont font = binding::PDFEditRead::TextRunGetFont(Impl()->GetPDEElement());
  if (font == nullptr) throw std::runtime_error("The text run has no font.");
  return CFont(font);
}

void CTextRun::SetFont(CFont font) const {
  const PDEObject run = Impl()->GetPDEElement();
  const PDEFont pdeFont = font.GetPDEFont();
  if (binding::PDFEditRead::FontIsEmbedded(pdeFont)) throw std::runtime_error("Cannot use a font which is already embedded.");
  PDEFontAttrs attributes;
  binding::PDFEditRead::FontGetAttrs(pdeFont, &attributes, sizeof attributes);
  if (attributes.encoding != binding::Core::AtomFromString("WinAnsiEncoding") &&
      attributes.encoding != binding::Core::AtomFromString("MacRomanEncoding") && attributes.encoding != ASAtomNull) {
    throw std::runtime_error("Font is of an unsupported encoding.");
  }
  const PDEFont current = binding::PDFEditRead::TextRunGetFont(run);
  if (current != nullptr && binding::PDFEditRead::FontIsComposite(current)) {
    throw std::runtime_error("Can't change the font of a text item that uses a multibyte font");
  }
  binding::PDFEditWrite::TextRunSetFont(run, pdeFont);
}

CGraphicState* CTextRun::GetGraphicState() const {
  GraphicStateRecord record;
  binding::PDFEditRead::TextRunGetGState(Impl()->GetPDEElement(), &record, sizeof record);
  return new CGraphicState(CLibrary(), record);
}

void CTextRun::SetGraphicState(const CGraphicState* state) const {
  if (state == nullptr) throw std::runtime_error("Attempt to set null GraphicState");
  const GraphicStateRecord record = state->GetRecord();
  binding::PDFEditWrite::TextRunSetGState(Impl()->GetPDEElement(), &record, sizeof record);
}

CTextState CTextRun::GetTextState() const { return CTextState(TextStateOf(Impl()->GetPDEElement())); }

std::u16string CTextRun::GetText() const {
  const PDEObject run = Impl()->GetPDEElement();
  EngineText text;
  binding::QMExtras::TextRunGetUnicode(run, text.Get());
  return text.GetWString();
}

void CTextRun::SetText(std::u16string text) const {
  const PDEObject run = Impl()->GetPDEElement();
  const PDEFont font = binding::PDFEditRead::TextRunGetFont(run);
  if (font != nullptr && binding::PDFEditRead::FontIsComposite(font)) {
    throw std::runtime_error("Can't change the text of a text item that uses a multibyte font");
  }
  std::string bytes;
  if (font == nullptr) {
    bytes = kestrel::framework::ToNarrowString(text);
  } else {
    // In the codes of the run's own font, so that a MacRoman run shows the
    // same characters.
    const EngineText engineText(text);
    const ASInt32 length = binding::PDFEditWrite::FontEncodeText(font, engineText.Get(), nullptr, 0);
    bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
    if (!bytes.empty()) {
      binding::PDFEditWrite::FontEncodeText(font, engineText.Get(), bytes.data(), static_cast<ASInt32>(bytes.size()));
    }
  }
  binding::PDFEditWrite::TextRunSetText(run, bytes.data(), static_cast<ASInt32>(bytes.size()));
}

std::vector<unsigned char>* CTextRun::GetRawText() const {
  // Every code byte, zero bytes too: two-byte codes and code 0 need them.
  const std::string bytes = CodesOf(Impl()->GetPDEElement());
  return new std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// ---- CTextImpl ----

std::int32_t CTextImpl::GetNumberOfRuns() { return binding::PDFEditRead::TextGetNumRuns(element); }

CTextRun* CTextImpl::MakeRun(std::int32_t index) {
  return new CTextRun(binding::PDFEditRead::TextGetRun(element, index));
}

void CTextImpl::AddRun(const CTextRun& run) {
  const PDEObject runElement = run.Impl().Get()->element;
  binding::PDFEditWrite::TextInsertRun(element, GetNumberOfRuns(), runElement);
}

void CTextImpl::AddRun(const CTextRun& run, std::int32_t index) {
  if (index < 0) throw std::runtime_error("Index must be positive number");
  binding::PDFEditWrite::TextInsertRun(element, index - 1, run.Impl().Get()->element);
}

void CTextImpl::RemoveRuns(std::int32_t index, std::int32_t count) {
  if (index < 0) throw std::runtime_error("Index must be positive number");
  if (count < 0) throw std::runtime_error("Count must be positive number");
  binding::PDFEditWrite::TextRemoveRuns(element, index, count);
}

CMatrix CTextImpl::GetMatrix() {
  if (GetNumberOfRuns() < 1) return CMatrix();
  std::unique_ptr<CTextRun> first(MakeRun(0));
  return first->GetMatrix();
}

void CTextImpl::SetMatrix(CMatrix matrix) {
  const std::int32_t count = GetNumberOfRuns();
  if (count < 1) return;
  const CMatrix first = std::unique_ptr<CTextRun>(MakeRun(0))->GetMatrix();
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<CTextRun> run(MakeRun(i));
    const CMatrix current = run->GetMatrix();
    run->SetMatrix(CMatrix(matrix.A, matrix.B, matrix.C, matrix.D, matrix.H - (first.H - current.H),
                           matrix.V - (first.V - current.V)));
  }
}

void CTextImpl::Translate(double dx, double dy) {
  const std::int32_t count = GetNumberOfRuns();
  if (count <= 0) return;
  const CMatrix shift = CMatrix().Translate(dx, dy);
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<CTextRun> run(MakeRun(i));
    run->SetMatrix(run->GetMatrix().Concat(shift));
  }
}

void CTextImpl::AboutFirstRun(const std::function<CMatrix(CMatrix)>& change) {
  const std::int32_t count = GetNumberOfRuns();
  if (count < 1) return;
  const CMatrix first = std::unique_ptr<CTextRun>(MakeRun(0))->GetMatrix();
  const CMatrix about = change(CMatrix().Translate(first.H, first.V)).Translate(-first.H, -first.V);
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<CTextRun> run(MakeRun(i));
    run->SetMatrix(about.Concat(run->GetMatrix()));
  }
}

void CTextImpl::Rotate(double degrees) {
  AboutFirstRun([&](CMatrix m) { return m.Rotate(degrees); });
}

void CTextImpl::Scale(double sx, double sy) {
  AboutFirstRun([&](CMatrix m) { return m.Scale(sx, sy); });
}

// ---- CText ----

CText::CText() : CElement(CLibrary::GetCurrentLibrary(), &MakeTextImpl) {
  // The creation's reference is the text's own.
  Impl()->element = binding::PDFEditWrite::TextCreate();
  text_ = WrappedSharedPtr<CTextImpl>(Impl());
}

CText::CText(const Container& parent, PDEObject text) : CElement(parent, &MakeTextImpl, text) {
  text_ = WrappedSharedPtr<CTextImpl>(Impl());
}

CText::~CText() { text_ = WrappedSharedPtr<CTextImpl>(); }

std::int32_t CText::GetNumberOfRuns() const { return text_->GetNumberOfRuns(); }

std::int32_t CText::GetNumberOfCharacters() const {
  return binding::PDFEditRead::TextGetNumChars(Impl()->GetPDEElement());
}

CTextRun* CText::GetRun(std::int32_t index) const { return text_->MakeRun(index); }

void CText::AddRun(CTextRun run) const { text_->AddRun(run); }

void CText::AddRun(CTextRun run, std::int32_t index) const { text_->AddRun(run, index); }

void CText::RemoveRuns(std::int32_t index, std::int32_t count) const { text_->RemoveRuns(index, count); }

void CText::SplitTextRunAtCharacter(std::int32_t index) const {
  binding::PDFEditWrite::TextSplitRun(Impl()->GetPDEElement(), index);
}

std::int32_t CText::FindTextRunIndexForCharacter(std::int32_t index) const {
  return binding::PDFEditRead::TextGetRunForChar(Impl()->GetPDEElement(), index);
}

void CText::ChangeMatrixForTextRun(CMatrix matrix, std::int32_t index) const {
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  binding::PDFEditWrite::TextSetRunMatrix(Impl()->GetPDEElement(), index, &fixed);
}

void CText::ChangeTextMatrixForTextRun(CMatrix matrix, std::int32_t index) const {
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  binding::PDFEditWrite::TextSetRunTextMatrix(Impl()->GetPDEElement(), index, &fixed);
}

CPoint CText::GetAdvanceForCharacter(std::int32_t index) const {
  FixedPoint advance;
  binding::PDFEditRead::TextGetAdvance(Impl()->GetPDEElement(), kCharacterAdvance, index, &advance);
  return CPoint(advance);
}

CPoint CText::GetAdvanceForTextRun(std::int32_t index) const {
  FixedPoint advance;
  binding::PDFEditRead::TextGetAdvance(Impl()->GetPDEElement(), kRunAdvance, index, &advance);
  return CPoint(advance);
}

CMatrix CText::GetTextMatrixForCharacter(std::int32_t index) const {
  FixedMatrix matrix;
  binding::PDFEditRead::TextGetTextMatrix(Impl()->GetPDEElement(), kCharacterIndex, index, &matrix);
  return CMatrix(matrix);
}

CMatrix CText::GetTextMatrixForTextRun(std::int32_t index) const {
  FixedMatrix matrix;
  binding::PDFEditRead::TextGetTextMatrix(Impl()->GetPDEElement(), kRunIndex, index, &matrix);
  return CMatrix(matrix);
}

CRect CText::GetBoundingBoxForCharacter(std::int32_t index) const {
  const PDEObject text = Impl()->GetPDEElement();
  FixedRect box = kFixedRectEmpty;
  binding::PDFEditRead::TextGetBBox(text, kCharacterIndex, index, &box);
  const PDEFont font = binding::PDFEditRead::TextGetFont(text, kCharacterIndex, index);
  FixedMatrix matrix;
  binding::PDFEditRead::TextGetMatrix(text, kCharacterIndex, index, &matrix);
  return CRect(AdjustRectForFontAngle(box, font, matrix));
}

bool CText::PointIntersectsCharacter(CPoint point, std::int32_t index) const {
  FixedPoint fixed;
  point.ToFixed(fixed);
  return binding::PDFEditRead::TextIsPointInside(Impl()->GetPDEElement(), kCharacterIndex, index, fixed.h, fixed.v) != 0;
}

bool CText::PointIntersectsTextRun(CPoint point, std::int32_t index) const {
  FixedPoint fixed;
  point.ToFixed(fixed);
  return binding::PDFEditRead::TextIsPointInside(Impl()->GetPDEElement(), kRunIndex, index, fixed.h, fixed.v) != 0;
}

bool CText::RectIntersectsCharacter(CRect rect, std::int32_t index) const {
  FixedRect fixed;
  rect.ToFixed(fixed);
  return binding::PDFEditRead::TextRectIntersects(Impl()->GetPDEElement(), kCharacterIndex, index, fixed.left,
                                                 fixed.top, fixed.right, fixed.bottom) != 0;
}

bool CText::RectIntersectsTextRun(CRect rect, std::int32_t index) const {
  FixedRect fixed;
  rect.ToFixed(fixed);
  return binding::PDFEditRead::TextRectIntersects(Impl()->GetPDEElement(), kRunIndex, index, fixed.left, fixed.top,
                                                 fixed.right, fixed.bottom) != 0;
}

CText* CText::Clone(std::int32_t flags) const {
  ValidateCloneFlags(flags);
  const PDEObject copy = binding::PDFEditWrite::ElementCopy(Impl()->GetPDEElement(), static_cast<ASUns32>(flags));
  // The copy's own reference goes back once the new text holds one.
  struct Release {
    PDEObject object;
    ~Release() { ReleasePDEObject(object); }
  } release{copy};
  return new CText(CLibrary::GetCurrentLibrary(), copy);
}

CText* CText::ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const {
  return AsKind<CText>(CElement::ColorConvert(document, profile, intent, flag));
}

void CText::AddGlyphs(const std::vector<unsigned char>& glyphIDs, const std::vector<unsigned char>& uniText, CFont& font,
                      const CGraphicState& state, const CTextState& textState, const CMatrix& matrix,
                      std::int32_t flags, std::int32_t position) const {
  const PDEObject text = Impl()->GetPDEElement();
  if (glyphIDs.empty()) throw std::runtime_error("glyphIDs can not be an empty list");
  if (uniText.empty()) throw std::runtime_error("uniText can not be an empty list");
  if (glyphIDs.size() != uniText.size()) throw std::runtime_error("glyphIDs and uniText lists must be the same size");
  const PDEFont unicodeFont = font.GetUnicodePDEFont();
  const CFont probe(unicodeFont);
  if (probe.GetType() != u"Type0" || probe.GetCidFontType() != u"CIDFontType2") {
    throw kestrel::framework::InternalError("Only Type0 and Subtype CIDType2 fonts are supported.");
  }
  if (probe.GetEncoding() != u"Identity-H" && probe.GetEncoding() != u"Identity-V") {
    throw kestrel::framework::InternalError("Unsupported encoding type, only Identity-H or Indentity-V are supported.");
  }
  const std::size_t n = glyphIDs.size() / 2;
  std::vector<GlyphRecord> records(n);
  std::vector<ASUns16> characters(n);
  std::vector<ASUns32> unicode(n);
  FixedMatrix fixed;
  matrix.ToFixed(fixed);
  // The real size: a fractional one places the glyphs where they show.
  const double size = FromFixed(textState.GetRecord().fontSize);
  float x = static_cast<float>(FromFixed(fixed.h));
  const float y = static_cast<float>(FromFixed(fixed.v));
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char code[2] = {glyphIDs[2 * i], glyphIDs[2 * i + 1]};
    records[i].glyph = static_cast<ASUns32>(code[0]) * 256 + code[1];
    characters[i] = static_cast<ASUns16>(i);
    records[i].characters = &characters[i];
    records[i].characterCount = 1;
    records[i].x = x;
    records[i].y = y;
    const ASInt32 width =
        binding::PDFEditRead::FontGetStringWidth(unicodeFont, reinterpret_cast<const char*>(code), 2);
    unicode[i] = static_cast<ASUns32>(uniText[2 * i]) * 256 + uniText[2 * i + 1];
    x = static_cast<float>(width * size / 1000.0 + x);
  }
  const GlyphRunRecord run{records.data(), static_cast<ASInt32>(n), unicode.data()};
  const GraphicStateRecord record = state.GetRecord();
  const TextStateRecord textRecord = textState.GetRecord();
  // The engine counts positions from -1 (before the first run); the
  // smallest position stays out of range instead of wrapping round.
  const std::int32_t at = position > std::numeric_limits<std::int32_t>::min() ? position - 1 : position;
  binding::PDFEditWrite::TextAddGlyphs(text, flags, at, &run, unicodeFont, &record, sizeof record,
                                      &textRecord, sizeof textRecord, &fixed, nullptr);
}

FixedRect AdjustRectForFontAngle(FixedRect rect, PDEFont font, FixedMatrix matrix) {
  if (font == nullptr) return rect;
  PDEFontAttrs attributes;
  binding::PDFEditRead::FontGetAttrs(font, &attributes, sizeof attributes);
  return AdjustRectForItalicAngle(rect, attributes.italicAngle, matrix);
}

}  // namespace kestrel
