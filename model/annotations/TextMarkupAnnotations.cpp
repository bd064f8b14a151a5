#include "model/annotations/TextMarkupAnnotations.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "model/annotations/ShapeAnnotations.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kStrokeFlag = 1;
constexpr std::uint32_t kFillFlag = 2;
constexpr std::int32_t kBlendMultiply = 2;
constexpr int kEndsLine = 0x8000;
constexpr int kSpaceFollows = 0x800;
// A character partly under a quad is taken when this share of it is.
constexpr double kCharShare = 0.9;
constexpr double kMinUnderlineWidth = 0.5;

const std::vector<CQuad>& NonEmpty(const std::vector<CQuad>& quads) {
  if (quads.empty()) throw kestrel::framework::BadInput("Cannot set the quad list to an empty list!");
  return quads;
}

double Area(const CRect& rect) { return rect.GetWidth() * rect.GetHeight(); }

// How many units the character at k spans: 2 for a surrogate pair.
std::size_t Units(const std::u16string& text, std::size_t k) {
  const bool pair = k + 1 < text.size() && text[k] >= 0xD800 && text[k] <= 0xDBFF && text[k + 1] >= 0xDC00 &&
                    text[k + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

std::vector<CRect> RectsOf(const std::vector<CQuad>& quads) {
  std::vector<CRect> rects;
  rects.reserve(quads.size());
  for (const CQuad& quad : quads) rects.push_back(quad.ToRect());
  return rects;
}

// Whether two ordered rectangles overlap or touch.
bool Meet(const CRect& a, const CRect& b) {
  return a.LLx <= b.URx && b.LLx <= a.URx && a.LLy <= b.URy && b.LLy <= a.URy;
}

// A word of the page as the markup quads test it: the rectangles of its
// quads and their union, fetched once per call; its text, attributes and
// characters only once a quad reaches it.
struct PageWord {
  explicit PageWord(const CWord& word) : word(&word), rects(RectsOf(word.GetQuads())) {
    for (std::size_t i = 0; i < rects.size(); ++i) bounds = i == 0 ? rects[0] : bounds.Union(rects[i]);
  }

  const std::u16string& Text() {
    if (!text) text = word->GetText();
    return *text;
  }
  int Attributes() {
    if (!attributes) attributes = word->GetAttributes();
    return *attributes;
  }
  const std::vector<CRect>& Chars() {
    if (!chars) chars = RectsOf(word->GetCharQuads());
    return *chars;
  }

  const CWord* word;
  std::vector<CRect> rects;
  CRect bounds;
  std::optional<std::u16string> text;
  std::optional<int> attributes;
  std::optional<std::vector<CRect>> chars;
};

}  // namespace

WordFinderConfig MakeTextMarkupWordFinderConfig() {
  WordFinderConfig config;
  config.noXYSort = 1;
  config.preserveSpaces = 1;
  return config;
}

// ---- CTextMarkupAnnotation ----

CTextMarkupAnnotation::CTextMarkupAnnotation(CPage& page, const std::u16string& subtype,
                                             const std::vector<CQuad>& quads)
    : CTextMarkupAnnotation(page, subtype, kAnnotAppend, quads) {}

// The list is refused before the base adds the annotation, so the page never
// keeps one without "QuadPoints".
CTextMarkupAnnotation::CTextMarkupAnnotation(CPage& page, const std::u16string& subtype, std::int32_t position,
                                             const std::vector<CQuad>& quads)
    : CAnnotation(page, subtype, CRect(0, 0, 0, 0), (static_cast<void>(NonEmpty(quads)), position)) {
  SetQuads(quads);
}

CTextMarkupAnnotation::CTextMarkupAnnotation(const Container& parent, CosObj annotation)
    : CAnnotation(parent, annotation) {
  LoadQuads();
}

void CTextMarkupAnnotation::LoadQuads() {
  const CosObj points = binding::Cos::DictGetByText(GetCosObj(), "QuadPoints");
  if (binding::Cos::ObjGetType(points) != kCosArray) return;
  const ASInt32 length = binding::Cos::ArrayLength(points);
  // Missing numbers (a length not a multiple of 8), nulls and anything not
  // a number read as 0.
  const auto number = [&](ASInt32 index) -> ASFixed {
    if (index >= length) return 0;
    const ASFixed value = binding::Cos::FixedValue(binding::Cos::ArrayGet(points, index));
    return value == kFixedNull ? 0 : value;
  };
  for (ASInt32 at = 0; at < length; at += 8) {
    const FixedQuad fixed{{number(at), number(at + 1)},
                          {number(at + 2), number(at + 3)},
                          {number(at + 4), number(at + 5)},
                          {number(at + 6), number(at + 7)}};
    quads_.emplace_back(fixed);
  }
}

std::vector<CQuad> CTextMarkupAnnotation::GetQuads() const {
  (void)GetCosObj();
  return quads_;
}

void CTextMarkupAnnotation::SetQuads(const std::vector<CQuad>& quads) {
  const CosObj dict = GetCosObj();
  NonEmpty(quads);
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  const CosObj array = binding::Cos::NewArray(doc, 0, static_cast<ASInt32>(std::min<std::size_t>(8 * quads.size(), 1 << 20)));
  // "Rect" holds all four corners: a rotated or skewed quad reaches beyond
  // the rectangle of its bottom-left and top-right corners.
  double left = 0, bottom = 0, right = 0, top = 0;
  bool first = true;
  for (const CQuad& quad : quads) {
    FixedQuad fixed;
    quad.ToFixed(fixed);
    for (const FixedPoint& corner : {fixed.tl, fixed.tr, fixed.bl, fixed.br}) {
      binding::Cos::ArrayInsert(array, binding::Cos::ArrayLength(array), binding::Cos::NewFixed(doc, 0, corner.h));
      binding::Cos::ArrayInsert(array, binding::Cos::ArrayLength(array), binding::Cos::NewFixed(doc, 0, corner.v));
      const CPoint point(corner);
      if (first) {
        left = right = point.H;
        bottom = top = point.V;
        first = false;
      }
      left = std::min(left, point.H), right = std::max(right, point.H);
      bottom = std::min(bottom, point.V), top = std::max(top, point.V);
    }
  }
  binding::Cos::DictPutByText(dict, "QuadPoints", array);
  SetRect(CRect(left, bottom, right, top));
  quads_ = quads;
}

double CTextMarkupAnnotation::GetAnnotationFeatureLevel() const {
  return std::max(1.3, CAnnotation::GetAnnotationFeatureLevel());
}

void CTextMarkupAnnotation::SetAnnotationFeatureLevel(double level) const {
  if (level < 1.3) throw std::runtime_error(kBelowSpecializedLevel);
  CAnnotation::SetAnnotationFeatureLevel(level);
}

std::vector<CWord> CTextMarkupAnnotation::PageWords() const {
  const auto impl = Impl();
  const CosDoc cosDoc = binding::Cos::ObjGetDoc(impl->annotation);
  const std::unique_ptr<CDocument> document(CDocument::FindByPDDoc(binding::PDModel::GetDocFromCosDoc(cosDoc)));
  if (document == nullptr) {
    throw std::runtime_error("The annotation's document is not open on this thread");
  }
  const std::int32_t page = binding::PDModel::GetPageNumber(impl->page->GetPDPage());
  const CWordFinder finder(*document, 0, MakeTextMarkupWordFinderConfig());
  return finder.GetWordList(page);
}

std::u16string CTextMarkupAnnotation::GetAnnotatedText(bool lineBreaks) const {
  const std::vector<CWord> list = PageWords();
  std::vector<PageWord> words;
  words.reserve(list.size());
  for (const CWord& word : list) words.emplace_back(word);
  const std::u16string separator = lineBreaks ? u"\r\n" : u" ";
  const char16_t last = separator.back();
  const auto endsWith = [](const std::u16string& text, const std::u16string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  std::u16string result, lastAppended;
  for (std::size_t q = 0; q < quads_.size(); ++q) {
    const CRect area = quads_[q].ToRect();
    for (PageWord& word : words) {
      // Most words lie nowhere near the quad.
      if (word.rects.empty() || !Meet(word.bounds, area)) continue;
      // A word is taken once per markup quad: whole when one of its quads
      // lies inside, else the characters mostly inside when one overlaps.
      bool took = false;
      std::u16string partial;
      if (std::any_of(word.rects.begin(), word.rects.end(), [&](const CRect& r) { return r.InRect(area); })) {
        result += word.Text();
        lastAppended = word.Text();
        took = true;
      } else if (std::any_of(word.rects.begin(), word.rects.end(), [&](const CRect& r) { return r.Overlaps(area); })) {
        const std::u16string& text = word.Text();
        const std::vector<CRect>& chars = word.Chars();
        const std::size_t n = std::min(chars.size(), text.size());
        for (std::size_t k = 0; k < n; k += Units(text, k)) {
          // A character of two units has a quad for each half: it is taken
          // whole or not at all, never as half a pair.
          const std::size_t units = Units(text, k);
          const CRect c = units == 2 && k + 1 < n ? chars[k].Union(chars[k + 1]) : chars[k];
          if (c.InRect(area) || (c.Overlaps(area) && Area(c.Intersect(area)) / Area(c) >= kCharShare)) {
            result.append(text, k, units);
            partial.append(text, k, units);
          }
        }
        took = !partial.empty();
      }
      if (!took) continue;
      const std::u16string& text = word.Text();
      if ((word.Attributes() & kEndsLine) != 0) {
        result += separator;
      } else if ((word.Attributes() & kSpaceFollows) != 0 && (text.empty() || text.back() != u' ')) {
        result += u' ';
      }
      if (!partial.empty()) lastAppended = partial;
    }
    if (result.empty()) continue;
    if (q + 1 < quads_.size()) {
      if (result.back() != last) result += separator;
    } else if ((lastAppended.empty() || lastAppended.back() != last) && endsWith(result, separator)) {
      result.resize(result.size() - separator.size());
    }
  }
  return result;
}

// ---- the kinds ----

CUnderlineAnnotation::CUnderlineAnnotation(CPage& page, const std::vector<CQuad>& quads)
    : CUnderlineAnnotation(page, kAnnotAppend, quads) {}

CUnderlineAnnotation::CUnderlineAnnotation(CPage& page, std::int32_t position, const std::vector<CQuad>& quads)
    : CTextMarkupAnnotation(page, u"Underline", position, quads) {
  SetColor(CColor(0, 1, 0));
}

CUnderlineAnnotation::CUnderlineAnnotation(const Container& parent, CosObj annotation)
    : CTextMarkupAnnotation(parent, annotation) {}

// Each quad's bottom edge, raised by the line's width, stroked as wide as a
// tenth of the font size of the first word inside the quad.
CForm* CUnderlineAnnotation::GenerateAppearance() const {
  const std::vector<CWord> words = PageWords();
  std::vector<std::vector<CRect>> rects;
  rects.reserve(words.size());
  for (const CWord& word : words) rects.push_back(RectsOf(word.GetQuads()));
  const CColor color = GetColor();
  CContent content;
  for (const CQuad& quad : quads_) {
    const CRect area = quad.ToRect();
    CPath path;
    path.SetPaintOp(kStrokeFlag);
    CGraphicState state;
    state.SetStrokeColor(color);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (std::none_of(rects[i].begin(), rects[i].end(), [&](const CRect& r) { return r.InRect(area); })) continue;
      // A word without style runs leaves the default width.
      const std::vector<CStyleTransition> styles = words[i].GetStyleTransitions();
      if (!styles.empty()) state.SetWidth(std::max(styles.front().GetFontSize() / 10, kMinUnderlineWidth));
      break;
    }
    path.SetGraphicState(&state);
    const CMatrix raise = CMatrix().Translate(0, state.GetWidth());
    const CPoint from = quad.BottomLeft.Transform(raise), to = quad.BottomRight.Transform(raise);
    path.MoveTo(from.H, from.V);
    path.AddLine(to.H, to.V);
    path.ClosePath();
    content.AddElement(path);
  }
  return new CForm(content);
}

CHighlightAnnotation::CHighlightAnnotation(CPage& page, const std::vector<CQuad>& quads)
    : CHighlightAnnotation(page, kAnnotAppend, quads) {}

CHighlightAnnotation::CHighlightAnnotation(CPage& page, std::int32_t position, const std::vector<CQuad>& quads)
    : CTextMarkupAnnotation(page, u"Highlight", position, quads) {
  SetColor(CColor(1, 1, 0));
}

CHighlightAnnotation::CHighlightAnnotation(const Container& parent, CosObj annotation)
    : CTextMarkupAnnotation(parent, annotation) {}

// One filled path of the closed quads, multiplied onto the page so the text
// under it stays dark.
CForm* CHighlightAnnotation::GenerateAppearance() const {
  CGraphicState state;
  state.SetFillColor(GetColor());
  CExtendedGraphicState blend;
  blend.SetBlendMode(kBlendMultiply);
  state.SetExtendedGraphicState(&blend);
  CPath path;
  path.SetPaintOp(kFillFlag);
  for (const CQuad& quad : quads_) {
    path.MoveTo(quad.BottomLeft.H, quad.BottomLeft.V);
    path.AddLine(quad.BottomRight.H, quad.BottomRight.V);
    path.AddLine(quad.TopRight.H, quad.TopRight.V);
    path.AddLine(quad.TopLeft.H, quad.TopLeft.V);
    path.ClosePath();
  }
  path.SetGraphicState(&state);
  CContent content;
  content.AddElement(path);
  return new CForm(content);
}

}  // namespace kestrel
