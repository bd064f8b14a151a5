/*
 * Translates between the C++ settings of a redaction mark and the parameter record the engine
 * reads and fills. Build and Take are the two directions, and OwnedRecord holds the engine memory
 * during either trip. Read combines the engine's record with settings_, the object's own copy,
 * which the getters answer from. The setters pass a small change to Write, which runs Read, the
 * change, CheckSettings, Build and the engine call in that order, then updates settings_. The
 * constructor for a new mark fills settings_ first and builds its record from that.
 */
#include "model/annotations/Redaction.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

constexpr double kRedactionLevel = 1.7;

// A record whose engine memory and text objects it gives back when it goes,
// whether this side built it or the engine filled it.
struct OwnedRecord {
  RedactionParams params;
  OwnedRecord() = default;
  // A copy would hold the same pointers, and both destructors would then free the same blocks and
  // texts.
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
  ~OwnedRecord() {
    for (void* block : {static_cast<void*>(params.quads), static_cast<void*>(params.interiorColor),
                        static_cast<void*>(params.fillColor), static_cast<void*>(params.borderColor),
                        static_cast<void*>(params.textColor), static_cast<void*>(params.fontFace)}) {
      binding::release::OrbiSupport::Free(block);
    }
    for (ASText text : {params.overlayText, params.title, params.note}) {
      if (text != nullptr) binding::release::ASExtra::DestroyText(text);
    }
  }
};

// Memory for a record must come from the engine's allocator, because OwnedRecord hands each block
// back to the engine's Free.
void* EngineBlock(std::size_t size) { return binding::OrbiSupport::Malloc(size); }

// A color as the record carries it: gray, RGB or CMYK.
PDColorValueRec* ColorRecord(const CColor& color) {
  const std::vector<double> values = color.GetValue();
  // The count is checked before the block is allocated, so a refused color leaves nothing to free.
  if (values.size() != 1 && values.size() != 3 && values.size() != 4) {
    throw kestrel::framework::BadInput("A redaction color must have 1, 3 or 4 components.");
  }
  auto* record = static_cast<PDColorValueRec*>(EngineBlock(sizeof(PDColorValueRec)));
  *record = PDColorValueRec{};
  // The component count picks the space: one value gives 0, three give 1 and four give 2.
  record->space = static_cast<PDColorSpace>(values.size() == 1 ? 0 : values.size() == 3 ? 1 : 2);
  for (std::size_t i = 0; i < values.size(); ++i) record->value[i] = binding::OrbiSupport::DoubleToFixed(values[i]);
  return record;
}

// Release takes the text out of the temporary EngineText, so the record it is stored in becomes
// responsible for destroying it.
ASText TextRecord(const std::u16string& text) { return EngineText(text).Release(); }

// The text is copied into an EngineText of its own, so the record keeps its object and still
// destroys it. A null text reads as an empty string, the counterpart of Build leaving the field
// unset for an empty one.
std::u16string TextOf(ASText text) {
  if (text == nullptr) return {};
  EngineText copy;
  binding::ASExtra::TextCopy(copy.Get(), text);
  return copy.GetWString();
}

void CheckSettings(const CRedaction::Settings& s, const CPage* page) {
  // The comparison is negated so that NaN is refused too: every comparison with NaN is false, and
  // the negation turns that into a throw. The font size test works the same way.
  if (!(s.fillOpacity >= 0.0 && s.fillOpacity <= 1.0)) {
    throw kestrel::framework::BadInput("The fill opacity of a redaction must lie between 0 and 1.");
  }
  if (!(s.fontSize > 0.0)) throw kestrel::framework::BadInput("The font size of a redaction must be above 0.");
  if (s.align < 0 || s.align > 2) throw kestrel::framework::BadInput("The alignment of a redaction must be 0, 1 or 2.");
  if (page != nullptr) {
    const PDDoc doc = binding::PDModel::GetPageDoc(page->GetPDPage());
    // Page numbers count from zero, so a document of three pages accepts 0 to 2. Without a page
    // there is no document to count in, and this check is skipped.
    if (s.pageNo < 0 || s.pageNo >= binding::PDModel::GetNumPages(doc)) {
      throw kestrel::framework::BadInput("The page number of a redaction is not a page of its document.");
    }
  }
}

// The record of the settings: every field carried, the interior color
// only while the redacted area is to be filled.
void Build(const CRedaction::Settings& s, OwnedRecord& record) {
  // Each block goes into the record as soon as it is made. If a later ColorRecord throws, the
  // record's destructor still frees what was built before it.
  RedactionParams& p = record.params;
  p.pageNum = s.pageNo;
  if (!s.quads.empty()) {
    p.quads = static_cast<FixedQuad*>(EngineBlock(s.quads.size() * sizeof(FixedQuad)));
    std::memcpy(p.quads, s.quads.data(), s.quads.size() * sizeof(FixedQuad));
    p.numQuads = static_cast<ASUns32>(s.quads.size());
  }
  // The record has no separate flag for this: the presence of the color is the flag, and Take
  // reads it back that way. The normal fill and the border work alike.
  if (s.fillRedacted) p.interiorColor = ColorRecord(s.internalColor);
  if (!s.overlayText.empty()) p.overlayText = TextRecord(s.overlayText);
  p.alignment = static_cast<ASInt16>(s.align);
  if (s.fillNormal) p.fillColor = ColorRecord(s.fillColor);
  p.fillOpacity = binding::OrbiSupport::DoubleToFixed(s.fillOpacity);
  if (s.drawBorder) p.borderColor = ColorRecord(s.borderColor);
  p.textColor = ColorRecord(s.textColor);
  p.fontSize = binding::OrbiSupport::DoubleToFixed(s.fontSize);
  if (!s.fontFace.empty()) {
    const std::string ansi = kestrel::framework::ToNarrowString(s.fontFace);
    // One byte more than the text holds the closing zero, so nine narrow characters take ten
    // bytes.
    p.fontFace = static_cast<char*>(EngineBlock(ansi.size() + 1));
    std::memcpy(p.fontFace, ansi.c_str(), ansi.size() + 1);
  }
  p.repeat = s.repeat ? 1 : 0;
  p.scaleToFit = s.scaleToFit ? 1 : 0;
  if (!s.title.empty()) p.title = TextRecord(s.title);
  if (!s.note.empty()) p.note = TextRecord(s.note);
}

// The settings of a record; the colors it lacks stay as they were.
void Take(const RedactionParams& p, CRedaction::Settings& s) {
  s.pageNo = p.pageNum;
  // The quads are copied out, since the record frees its own array when it goes.
  s.quads.assign(p.quads, p.quads + p.numQuads);
  s.fillRedacted = p.interiorColor != nullptr;
  if (p.interiorColor != nullptr) s.internalColor = CColor(*p.interiorColor);
  s.overlayText = TextOf(p.overlayText);
  s.align = p.alignment;
  s.fillNormal = p.fillColor != nullptr;
  if (p.fillColor != nullptr) s.fillColor = CColor(*p.fillColor);
  s.fillOpacity = binding::OrbiSupport::FixedToDouble(p.fillOpacity);
  // Only a border color means a border is drawn.
  s.drawBorder = p.borderColor != nullptr;
  if (p.borderColor != nullptr) s.borderColor = CColor(*p.borderColor);
  if (p.textColor != nullptr) s.textColor = CColor(*p.textColor);
  s.fontSize = binding::OrbiSupport::FixedToDouble(p.fontSize);
  s.fontFace = p.fontFace != nullptr ? kestrel::framework::ToWideString(p.fontFace) : std::u16string();
  s.repeat = p.repeat != 0;
  s.scaleToFit = p.scaleToFit != 0;
  s.title = TextOf(p.title);
  s.note = TextOf(p.note);
}

}  // namespace

// settings_ still has its default values when Read starts, so a color the engine's record lacks
// comes out as the default from Settings.
CRedaction::CRedaction(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {
  settings_ = Read();
}

CRedaction::CRedaction(CPage& page, const std::vector<CQuad>& quads, const CColor& internalColor, bool fillRedacted,
                       bool drawBorder, const CColor& borderColor, bool fillNormal, const CColor& fillColor,
                       double fillOpacity, const std::u16string& overlayText, const CColor& textColor,
                       const std::u16string& fontFace, double fontSize, bool repeat, bool scaleToFit)
    : CAnnotation(page, u"Redact", CRect(0, 0, 0, 0)) {
  Settings& s = settings_;
  s.pageNo = page.GetPageNumber();
  for (const CQuad& quad : quads) {
    FixedQuad fixed;
    quad.ToFixed(fixed);
    s.quads.push_back(fixed);
  }
  s.internalColor = internalColor;
  s.fillRedacted = fillRedacted;
  s.drawBorder = drawBorder;
  s.borderColor = borderColor;
  s.fillNormal = fillNormal;
  s.fillColor = fillColor;
  s.fillOpacity = fillOpacity;
  s.overlayText = overlayText;
  s.textColor = textColor;
  s.fontFace = fontFace;
  s.fontSize = fontSize;
  s.repeat = repeat;
  s.scaleToFit = scaleToFit;
  s.align = 0;
  // The plain annotation the base put on the page gives way to the mark
  // the engine makes from the settings.
  CAnnotationImpl* impl = Impl().Get().get();
  // The index is looked up by the base's annotation, so this must happen before impl->annotation
  // is replaced below. A negative index means the page does not list it, and nothing is removed.
  const ASInt32 index = binding::PDModel::PageGetAnnotIndex(page.GetPDPage(), impl->annotation);
  if (index >= 0) binding::PDModel::PageRemoveAnnot(page.GetPDPage(), index);
  CheckSettings(s, &page);
  OwnedRecord record;
  Build(s, record);
  // From here on the implementation refers to the engine's mark, which is what Read, Write and
  // GetCosObjRef then work with.
  impl->annotation = binding::PDModel::RedactionCreate(binding::PDModel::GetPageDoc(page.GetPDPage()), &record.params);
}

CRedaction::Settings CRedaction::Read() const {
  OwnedRecord record;
  binding::PDModel::RedactionGetParams(Impl()->annotation, &record.params);
  // Starting from a copy of settings_ is what keeps a color whose flag is off. With the border
  // turned off, the record has no border color, yet turning it on again writes the earlier one.
  Settings s = settings_;
  Take(record.params, s);
  return s;
}

// CheckSettings and Build can throw, and both run before the engine is called. settings_ is
// assigned last, so a refused change leaves both the mark and this object's copy as they were.
template <class Change>
void CRedaction::Write(Change change) {
  Settings s = Read();
  change(s);
  const auto impl = Impl();
  CheckSettings(s, impl->page.get());
  OwnedRecord record;
  Build(s, record);
  binding::PDModel::RedactionSetParams(impl->annotation, &record.params);
  settings_ = std::move(s);
}

double CRedaction::GetAnnotationFeatureLevel() const {
  return std::max(CAnnotation::GetAnnotationFeatureLevel(), kRedactionLevel);
}

void CRedaction::SetAnnotationFeatureLevel(double level) const {
  (void)Impl();
  if (level < kRedactionLevel) {
    throw std::runtime_error("Redaction annotations cannot be set to a version below 1.7");
  }
  CAnnotation::SetAnnotationFeatureLevel(level);
}

std::vector<CQuad> CRedaction::GetQuads() const {
  std::vector<CQuad> quads;
  quads.reserve(settings_.quads.size());
  for (const FixedQuad& quad : settings_.quads) quads.emplace_back(quad);
  return quads;
}

void CRedaction::SetQuads(const std::vector<CQuad>& quads) {
  std::vector<FixedQuad> fixed;
  for (const CQuad& quad : quads) {
    // emplace_back returns the new element, and ToFixed fills it in place.
    quad.ToFixed(fixed.emplace_back());
  }
  Write([&](Settings& s) { s.quads = fixed; });
}

// While fillRedacted is off, the new color stays in settings_ and is not written to the engine. It
// goes out with the record once SetFillRedacted turns the flag on.
void CRedaction::SetInternalColor(const CColor& color) {
  Write([&](Settings& s) { s.internalColor = color; });
}
void CRedaction::SetFillRedacted(bool value) {
  Write([&](Settings& s) { s.fillRedacted = value; });
}
void CRedaction::SetDrawBorder(bool value) {
  Write([&](Settings& s) { s.drawBorder = value; });
}
void CRedaction::SetBorderColor(const CColor& color) {
  Write([&](Settings& s) { s.borderColor = color; });
}
void CRedaction::SetFillNormal(bool value) {
  Write([&](Settings& s) { s.fillNormal = value; });
}
// Color and opacity travel in one Write, so an opacity outside 0 to 1 is refused together with the
// color.
void CRedaction::SetFillColor(const CColor& color, double opacity) {
  Write([&](Settings& s) {
    s.fillColor = color;
    s.fillOpacity = opacity;
  });
}
void CRedaction::SetOverlayText(const std::u16string& text) {
  Write([&](Settings& s) { s.overlayText = text; });
}
void CRedaction::SetTextColor(const CColor& color) {
  Write([&](Settings& s) { s.textColor = color; });
}
void CRedaction::SetFontFace(const std::u16string& face) {
  Write([&](Settings& s) { s.fontFace = face; });
}
void CRedaction::SetFontSize(double size) {
  Write([&](Settings& s) { s.fontSize = size; });
}
void CRedaction::SetRepeat(bool value) {
  Write([&](Settings& s) { s.repeat = value; });
}
void CRedaction::SetScaleToFit(bool value) {
  Write([&](Settings& s) { s.scaleToFit = value; });
}
void CRedaction::SetAlign(std::int32_t align) {
  Write([&](Settings& s) { s.align = align; });
}
void CRedaction::SetTitle(const std::u16string& text) {
  Write([&](Settings& s) { s.title = text; });
}
void CRedaction::SetNote(const std::u16string& text) {
  Write([&](Settings& s) { s.note = text; });
}
void CRedaction::SetPageNo(std::int32_t page) {
  Write([&](Settings& s) { s.pageNo = page; });
}

// This points at the field inside the implementation, not at a copy.
const CosObj* CRedaction::GetCosObjRef() const { return &Impl().Get()->annotation; }

}  // namespace kestrel
