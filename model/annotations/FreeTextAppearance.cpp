// The appearance of a free-text annotation: a box over "Rect" filled with
// "C", a black border of the annotation's width and dash, and the Contents
// in lines that fit the box's width, aligned by "Q", in the font of the
// annotation's font face, which is embedded into the document.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/include/KestrelSysFontTypes.h"
#include "model/annotations/FreeTextAnnotation.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Text.h"
#include "model/documents/Document.h"
#include "model/fonts/Font.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kStrokeFlag = 1;
constexpr std::uint32_t kFillFlag = 2;
constexpr double kFirstBaseline = 0.85;  // of the font size, below the top of "Rect"
constexpr double kLineSpacing = 1.2;     // of the font size

// The font is embedded as a subset with a ToUnicode map, so that viewers
// draw it and extractors read the text; text that the simple encoding
// cannot show takes the font's composite Identity-H twin.
constexpr std::int32_t kFontFlags = kCreateEmbed | kCreateSubset | kCreateToUnicode;

// The names form fillers give the standard fonts in an AcroForm's
// resources, for a "DA" that names one where the document has none.
struct ResourceName {
  const char16_t* name;
  const char16_t* font;
};
constexpr ResourceName kStandardResourceNames[] = {
    {u"Helv", u"Helvetica"},   {u"HeBo", u"Helvetica-Bold"}, {u"TiRo", u"Times-Roman"},
    {u"TiBo", u"Times-Bold"},  {u"Cour", u"Courier"},        {u"CoBo", u"Courier-Bold"},
    {u"Symb", u"Symbol"},      {u"ZaDb", u"ZapfDingbats"},
};

// Faces that stand in for characters the chosen font lacks (CJK ones, say),
// in this order; those not installed are passed over.
constexpr const char16_t* kFallbackFaces[] = {u"DejaVu Sans", u"Droid Sans Fallback"};

ASInt32 TypeOf(CosObj obj) { return binding::Cos::ObjGetType(obj); }

// The /BaseFont of the AcroForm resource font of that name, or empty.
std::u16string ResourceBaseFont(CosObj annotation, const std::u16string& name) {
  const CosObj root = binding::Cos::DocGetRoot(binding::Cos::ObjGetDoc(annotation));
  if (TypeOf(root) != kCosDict) return {};
  CosObj dict = binding::Cos::DictGetByText(root, "AcroForm");
  for (const char* key : {"DR", "Font"}) {
    if (TypeOf(dict) != kCosDict) return {};
    dict = binding::Cos::DictGetByText(dict, key);
  }
  if (TypeOf(dict) != kCosDict) return {};
  const CosObj font = binding::Cos::DictGetByText(dict, kestrel::framework::ToNarrowString(name).c_str());
  if (TypeOf(font) != kCosDict) return {};
  const CosObj base = binding::Cos::DictGetByText(font, "BaseFont");
  if (TypeOf(base) != kCosName) return {};
  std::u16string text = kestrel::framework::ToWideString(binding::Core::AtomGetString(binding::Cos::NameAtom(base)));
  if (text.size() > 7 && text[6] == u'+') text.erase(0, 7);  // a subset's tag
  return text;
}

// Units of the first code point of text (two for a surrogate pair).
std::size_t FirstCodePoint(const std::u16string& text, std::size_t at) {
  const char16_t c = text[at];
  const bool pair = c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                    text[at + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

// The end of the code point at at: at itself unless it falls between the
// halves of a surrogate pair.
std::size_t CodePointEnd(const std::u16string& text, std::size_t at) {
  const bool inside = at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF &&
                      text[at] >= 0xDC00 && text[at] <= 0xDFFF;
  return inside ? at + 1 : at;
}

std::vector<std::u16string> SplitAt(const std::u16string& text, const std::u16string& separators) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (separators.find(c) != std::u16string::npos) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::int32_t Truncated(double value) {
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

}  // namespace

// The font of a run: the annotation's when it shows the text, else the
// first stand-in that does, else the annotation's all the same.
class CFreeTextAnnotation::FontChooser {
 public:
  explicit FontChooser(const CFont& font) : font_(font) {}

  const CFont& For(const std::u16string& text) {
    if (text.empty() || font_.IsTextRepresentable(text)) return font_;
    if (!looked_) {
      looked_ = true;
      for (const char16_t* face : kFallbackFaces) {
        try {
          fallbacks_.emplace_back(face, kFontFlags);
        } catch (const kestrel::framework::BadInput&) {
          // Not installed here.
        }
      }
    }
    for (const CFont& fallback : fallbacks_) {
      if (fallback.IsTextRepresentable(text)) return fallback;
    }
    return font_;
  }

 private:
  const CFont& font_;
  bool looked_ = false;
  std::vector<CFont> fallbacks_;
};

CFont CFreeTextAnnotation::MakeFont() const {
  if (!fontFace_.empty()) {
    const std::u16string base = ResourceBaseFont(GetCosObj(), fontFace_);
    if (!base.empty()) return CFont(base, kFontFlags);
    for (const ResourceName& standard : kStandardResourceNames) {
      if (fontFace_ == standard.name) return CFont(standard.font, kFontFlags);
    }
  }
  // An empty face, or one that names no system font, fails here.
  return CFont(fontFace_, kFontFlags);
}

void CFreeTextAnnotation::AddWordRuns(const std::u16string& line, FontChooser& fonts, const CGraphicState& state,
                                      const CTextState& textState, const CMatrix& matrix, double width,
                                      const CText& text, std::vector<double>& advances) const {
  if (line.empty()) return;
  std::u16string copy = line;
  copy.erase(copy.find_last_not_of(u' ') + 1);
  const auto run = [&](const std::u16string& piece) {
    return CTextRun(piece, fonts.For(piece), state, textState, matrix);
  };
  const auto fits = [&](const std::u16string& piece) { return run(piece).GetAdvance() < width; };
  const auto add = [&](const CTextRun& piece, double advance) {
    text.AddRun(piece);
    advances.push_back(advance);
  };
  for (const std::u16string& word : SplitAt(copy, u" ")) {
    // A word that does not fit, blank included, is cut into pieces, each
    // the longest that fits, at least one character, so nothing is lost;
    // the last piece keeps its blank when it fits with it.
    const CTextRun whole = run(word + u" ");
    if (const double advance = whole.GetAdvance(); width > advance) {
      add(whole, advance);
      continue;
    }
    // The longest piece is sought from the last one's length (the pieces
    // of a word are mostly alike), widening the step by doubling, then
    // halving the gap; so a huge word costs about its length, not its
    // length squared.
    std::size_t hint = 0;
    for (std::size_t at = 0; at < word.size();) {
      const std::size_t rest = word.size() - at;
      const auto piece = [&](std::size_t units) { return word.substr(at, units); };
      const auto end = [&](std::size_t units) { return CodePointEnd(word, at + std::min(rest, units)) - at; };
      std::size_t good = FirstCodePoint(word, at);
      std::size_t bad = rest + 1;
      if (const std::size_t probe = end(hint); probe > good) (fits(piece(probe)) ? good : bad) = probe;
      for (std::size_t step = 1; bad > rest && good < rest; step *= 2) {
        const std::size_t probe = end(good + step);
        (fits(piece(probe)) ? good : bad) = probe;
      }
      for (std::size_t step = 1; bad <= rest; step *= 2) {
        const std::size_t probe = end(bad > good + step ? bad - step : good);
        if (probe <= good || probe >= bad) break;
        if (fits(piece(probe))) {
          good = probe;
          break;
        }
        bad = probe;
      }
      while (bad <= rest) {
        const std::size_t middle = end(good + (bad - good) / 2);
        if (middle <= good || middle >= bad) break;
        (fits(piece(middle)) ? good : bad) = middle;
      }
      CTextRun last = run(piece(good) + (good == rest ? u" " : u""));
      double advance = last.GetAdvance();
      if (good == rest && !(width > advance)) {
        last = run(piece(rest));
        advance = last.GetAdvance();
      }
      add(last, advance);
      at += good;
      hint = good;
    }
  }
}

void CFreeTextAnnotation::PlaceLine(std::int32_t quadding, const CRect& rect, const Pending& pending,
                                    std::int32_t lineWidth, CMatrix& matrix, const CText& text) const {
  const double left = rect.LLx, right = rect.URx;
  // Any other quadding aligns left.
  double x = left;
  if (quadding == 1) x = left + ((right - left) - lineWidth) * 0.5;
  if (quadding == 2) x = right - lineWidth;
  matrix.H = x;
  for (const auto& [index, advance] : pending) {
    text.ChangeMatrixForTextRun(matrix, index);
    matrix.H += advance;
  }
  matrix.V -= kLineSpacing * fontSize_;
}

CForm* CFreeTextAnnotation::GenerateAppearance() const {
  const CosObj dict = GetCosObj();
  // The box, filled with "C" when it has a color.
  CGraphicState boxState;
  CPath box;
  if (binding::Cos::DictHasKeyByText(dict, GetInteriorColorKey().c_str()) != 0) {
    const std::unique_ptr<CColor> interior(GetInteriorColor());
    if (interior != nullptr) {
      boxState.SetFillColor(*interior);
      box.SetPaintOp(box.GetPaintOp() | kFillFlag);
    }
  }
  const CFont font = MakeFont();
  FontChooser fonts(font);
  CGraphicState textGraphics;
  textGraphics.SetFillColor(textColor_);
  const double opacity = GetOpacity();
  if (opacity < 1.0) {
    CExtendedGraphicState blend;
    blend.SetAlphaIsShape(false);
    blend.SetOpacityForStroking(opacity);
    blend.SetOpacityForOtherThanStroking(opacity);
    boxState.SetExtendedGraphicState(&blend);
    textGraphics.SetExtendedGraphicState(&blend);
  }

  // The text, line by line from the first baseline down.
  CTextState textState;
  textState.SetFontSize(fontSize_);
  const CRect rect = GetRect();
  const double width = rect.URx - rect.LLx;
  CMatrix pen(1, 0, 0, 1, rect.LLx, rect.URy - kFirstBaseline * fontSize_);
  CText text;
  const std::u16string contents = GetContents();
  const std::int32_t quadding = GetQuadding();
  if (!contents.empty()) {
    for (const std::u16string& line : SplitAt(contents, u"\r\n")) {
      const std::int32_t first = text.GetNumberOfRuns();
      std::vector<double> advances;
      AddWordRuns(line, fonts, textGraphics, textState, pen, width, text, advances);
      const std::int32_t last = text.GetNumberOfRuns();
      double used = 0.0;
      Pending pending;
      for (std::int32_t i = first; i < last; ++i) {
        // Each run's advance as it was measured when it was made.
        const double advance = advances[static_cast<std::size_t>(i - first)];
        used += advance;
        // A run that reaches the edge begins the next line; one alone on
        // its line stays there, however wide.
        if (used >= width && !pending.empty()) {
          PlaceLine(quadding, rect, pending, Truncated(used - advance), pen, text);
          pending.clear();
          used = advance;
        }
        pending.emplace_back(i, Truncated(advance));
      }
      PlaceLine(quadding, rect, pending, Truncated(used), pen, text);
    }
  }

  // The border inside "Rect", then the box within it, then the text.
  box.SetGraphicState(&boxState);
  CContent content;
  if (!ApplyBorderStyle(boxState)) return nullptr;
  const double w = boxState.GetWidth();
  if (std::fabs(w) < kZeroWidth) {
    box.AddRect(rect.LLx, rect.LLy, rect.URx - rect.LLx, rect.URy - rect.LLy);
  } else {
    box.AddRect(rect.LLx + w, rect.LLy + w, (rect.URx - rect.LLx) - 2 * w, (rect.URy - rect.LLy) - 2 * w);
    CPath border;
    border.SetPaintOp(0);
    boxState.SetStrokeColor(CColor(0.0, 0.0, 0.0));
    border.SetGraphicState(&boxState);
    border.SetPaintOp(border.GetPaintOp() | kStrokeFlag);
    const CRect again = GetRect();
    const double d = w * 0.5 + 0.5;
    border.AddRect(again.LLx + d, again.LLy + d, (again.URx - again.LLx) - 2 * d, (again.URy - again.LLy) - 2 * d);
    content.AddElement(border);
  }
  content.AddElement(box);
  content.AddElement(text);

  // Made in the annotation's document when this thread holds it, else in
  // the library's scratch document.
  const CosDoc cosDoc = binding::Cos::ObjGetDoc(binding::PDModel::AnnotGetCosObj(dict));
  const PDDoc pdDoc = binding::PDModel::GetDocFromCosDoc(cosDoc);
  const std::unique_ptr<CDocument> document(CDocument::FindByPDDoc(pdDoc));
  auto form = std::make_unique<CForm>(content, document.get());
  if (!contents.empty()) {
    // Each font the runs use (the face's, and its composite twin for text
    // beyond the simple encoding), embedded with the glyphs shown; a
    // failure is the caller's to know.
    std::set<PDEFont> used;
    const CosDoc target = binding::PDModel::GetCosDoc(pdDoc);
    for (std::int32_t i = 0; i < text.GetNumberOfRuns(); ++i) {
      const CFont runFont = std::unique_ptr<CTextRun>(text.GetRun(i))->GetFont();
      const PDEFont handle = runFont.GetPDEFont();
      if (handle != nullptr && used.insert(handle).second) binding::PDFEditWrite::FontEmbedNow(handle, target);
    }
  }
  return form.release();
}

}  // namespace kestrel
