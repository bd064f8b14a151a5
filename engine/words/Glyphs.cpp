// Glyphs read from a page's content tree, as the renderer reads it, and
// the building of words, lines and regions from the glyphs.
#include "engine/words/Glyphs.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/content/ContentParser.h"
#include "engine/content/Forms.h"
#include "engine/content/PageContents.h"
#include "engine/content/TextGlyphs.h"
#include "engine/cos/StreamData.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::words {
namespace {

using cos::Fail;

// Forms drawn on one page beyond this are not read: forms each drawing the
// next many times would otherwise multiply into billions of readings.
constexpr std::size_t kMaxFormDraws = std::size_t{1} << 16;
// Glyphs of one page beyond this are not read: a hostile page cannot make
// the analysis run out of memory.
constexpr std::size_t kMaxGlyphs = std::size_t{1} << 21;

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this, then m
  Matrix Then(const Matrix& m) const {
    return {a * m.a + b * m.c,       a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d,       e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  Point Apply(double x, double y) const { return {x * a + y * c + e, x * b + y * d + f}; }
};

Matrix Of(const content::Matrix& m) { return {m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]}; }
content::Matrix Of(const Matrix& m) { return content::Matrix{{m.a, m.b, m.c, m.d, m.e, m.f}}; }

bool Finite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

struct Glyph {
  std::u16string text;
  Quad quad;
  Point origin, end;  // on the baseline, in user space
  double size = 0;    // the font size in user space
  int style = 0;
  bool space = false;
  bool invisible = false;
  bool annotation = false;
  bool noUnicode = false;
  bool guessedSize = false;  // its size a guess from its font's widths (Type 3)
};

struct FontState {
  std::shared_ptr<const fonts::LoadedFont> font;
  CosObj dict;
  double ascent = 0.9, descent = -0.2;  // of the em
  bool type3 = false;
};

// The state a glyph shows with: the content's own, and where a form's
// content set none, that of the place the form is drawn (as the renderer
// takes it).
struct Look {
  PDColorValueRec fill;  // black gray
  const content::Resource* font = nullptr;
  double size = 0, charSpace = 0, wordSpace = 0, scale = 1, rise = 0;
  int render = 0;
};

ASFixed ToFixed(double v) {
  if (!(v == v)) return 0;
  const double scaled = std::round(v * 65536.0);
  if (scaled >= 2147483647.0) return kFixedMax;
  if (scaled <= -2147483647.0) return kFixedMin;
  return static_cast<ASFixed>(scaled);
}

// A fill color as a style gives it: the device families by their values,
// other spaces by their count of components (1 gray, 3 RGB, 4 CMYK),
// patterns and the rest black; a space just set has its initial color.
PDColorValueRec FillOf(const content::Color& color) {
  PDColorValueRec made;
  const std::string& family = color.space.family;
  if (color.values.empty()) {
    if (family == "DeviceRGB" || family == "CalRGB") {
      made.space = 1;
    } else if (family == "DeviceCMYK") {
      made.space = 2;
      made.value[3] = kFixedOne;
    }
    return made;
  }
  const std::size_t n = color.values.size();
  if (color.pattern != nullptr || (n != 1 && n != 3 && n != 4)) return made;
  made.space = static_cast<PDColorSpace>(n == 1 ? 0 : n == 3 ? 1 : 2);
  for (std::size_t i = 0; i < n; ++i) made.value[i] = ToFixed(std::clamp(color.values[i], 0.0, 1.0));
  return made;
}

Look LookOf(const content::GraphicState& own, const Look* outer) {
  Look look;
  const std::uint32_t set = own.set;
  look.fill = outer != nullptr && !(set & content::kSetFill) ? outer->fill : FillOf(own.fill);
  if (outer != nullptr && !(set & content::kSetTextState)) {
    look = Look{look.fill, outer->font, outer->size, outer->charSpace, outer->wordSpace, outer->scale, outer->rise,
                outer->render};
    if (own.fontSet) {
      look.font = own.font.get();
      look.size = own.fontSize;
    }
    return look;
  }
  look.font = own.font.get();
  look.size = std::isfinite(own.fontSize) ? own.fontSize : 0;
  look.charSpace = std::isfinite(own.charSpacing) ? own.charSpacing : 0;
  look.wordSpace = std::isfinite(own.wordSpacing) ? own.wordSpacing : 0;
  look.scale = std::isfinite(own.horizontalScale) ? own.horizontalScale / 100 : 1;
  look.rise = std::isfinite(own.rise) ? own.rise : 0;
  look.render = own.renderMode;
  return look;
}

QPDFObjectHandle Sub(QPDFObjectHandle dict, const char* key) {
  if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle value = dict.getKey(key);
  return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

Matrix MatrixOf(QPDFObjectHandle array) {
  Matrix m;
  if (!array.isArray() || array.getArrayNItems() != 6) return m;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return Matrix{};
    v[i] = item.getNumericValue();
  }
  Matrix made{v[0], v[1], v[2], v[3], v[4], v[5]};
  return Finite(made) ? made : Matrix{};
}

bool IsSpace(char16_t c, bool trustNBSpace) {
  return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x3000 || (c == 0xA0 && !trustNBSpace);
}

Quad Slice(const Quad& q, double from, double to) {
  auto lerp = [](Point a, Point b, double t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
  return Quad{lerp(q.bl, q.br, from), lerp(q.bl, q.br, to), lerp(q.tl, q.tr, to), lerp(q.tl, q.tr, from)};
}

// Reads the glyphs of parsed content: the texts' shows with the state the
// parser gave them, through containers (optional content, /ActualText)
// and forms, as the renderer draws them.
class Extractor {
 public:
  Extractor(const pages::Opened& doc, const PDWordFinderConfigRec& config, std::vector<Glyph>& glyphs,
            std::vector<Style>& styles, PDOCContext context)
      : doc_(doc), config_(config), glyphs_(glyphs), styles_(styles), context_(context) {}

  // Whether an /OC value (a group or a membership) lets its content show
  // in the document's context, as the renderer asks it.
  bool Visible(QPDFObjectHandle oc) {
    if (context_ == nullptr || !content::Has(oc) || !oc.isDictionary()) return true;
    auto found = visible_.find(oc.getObjectPtr());
    if (found != visible_.end()) return found->second;
    bool answer = true;
    try {
      answer = slots::PDModel::OCContextIsVisible(context_, doc_.cos.Intern(oc)) != 0;
    } catch (const std::exception&) {
      answer = true;  // a group the engine cannot judge hides nothing
    }
    visible_.emplace(oc.getObjectPtr(), answer);
    return answer;
  }

  // The page's content, read as the content tree reads it.
  void ReadPage(QPDFObjectHandle page) {
    PageBox(page);
    std::vector<content::Repair> repairs;
    const std::string data = content::ReadPageStreams(page, repairs);
    QPDFObjectHandle resources = pages::Inherited(page, "/Resources");
    // Read as the renderer reads it: a TJ's strings and shifts as plain
    // values rather than objects made for each and let go.
    const content::ParseResult parsed =
        content::ParseContent(data, resources, doc_.cos.Id(), page.getObjGen(), true);
    annotation_ = false;
    nestingLimit_ = limits::BudgetOf(limits::Budget::kFormNesting);
    glyphs_.reserve(4096);
    Elements(parsed.elements, content::Matrix{}, nullptr);
    Forget();
  }

  // An annotation's appearance stream drawn with ctm, nested within the
  // smaller budget of appearances.
  void ReadAppearance(QPDFObjectHandle stream, QPDFObjectHandle resources, const Matrix& ctm) {
    std::string data;
    if (!cos::ReadDecoded(stream, data)) return;
    const content::ParseResult parsed =
        content::ParseContent(data, resources, doc_.cos.Id(), stream.getObjGen(), true);
    annotation_ = true;
    nestingLimit_ = std::min(limits::BudgetOf(limits::Budget::kFormNesting),
                             limits::BudgetOf(limits::Budget::kAppearanceDepth));
    const QPDFObjGen id = stream.getObjGen();
    if (id.isIndirect()) forms_.insert(id);
    Elements(parsed.elements, Of(ctm), nullptr);
    if (id.isIndirect()) forms_.erase(id);
    Forget();
  }

 private:
  void Elements(const std::vector<content::ElementPtr>& elements, const content::Matrix& base, const Look* outer) {
    for (const content::ElementPtr& element : elements) {
      if (glyphs_.size() >= kMaxGlyphs) return;
      switch (element->kind) {
        case kElementText:
          Text(static_cast<const content::TextElement&>(*element), base, outer);
          break;
        case kElementContainer:
        case kElementGroup:
          Mark(static_cast<const content::MarkElement&>(*element), base, outer);
          break;
        case kElementForm:
          Form(static_cast<content::XObjectElement&>(*element), base, outer);
          break;
        default:
          break;
      }
    }
  }

  // A marked-content container: not read when its optional content is
  // off; read as its /ActualText when it has one.
  void Mark(const content::MarkElement& mark, const content::Matrix& base, const Look* outer) {
    if (mark.content == nullptr) return;
    std::u16string actual;
    bool hasActual = false;
    if (mark.kind == kElementContainer) {
      const content::Membership membership = content::MembershipOf(mark);
      if (content::Has(membership.value) && !Visible(membership.value)) return;
      QPDFObjectHandle properties = mark.properties;
      if (!content::Has(properties) && mark.propertiesResource != nullptr) properties = mark.propertiesResource->object;
      if (content::Has(properties) && properties.isDictionary()) {
        QPDFObjectHandle text = properties.getKey("/ActualText");
        if (text.isString()) {
          hasActual = true;
          actual = Utf8ToUtf16(text.getUTF8Value());
        }
      }
    }
    const std::size_t from = glyphs_.size();
    Elements(mark.content->elements, base, outer);
    if (hasActual) ReplaceSpan(from, actual);
  }

  void Form(content::XObjectElement& form, const content::Matrix& base, const Look* outer) {
    if (form.xobject == nullptr || !content::Has(form.xobject->object) || !form.xobject->object.isStream()) return;
    QPDFObjectHandle dict = form.xobject->object.getDict();
    if (!Visible(dict.getKey("/OC"))) return;
    if (forms_.size() >= nestingLimit_ || draws_ >= kMaxFormDraws) return;
    const QPDFObjGen id = form.xobject->object.getObjGen();
    if (id.isIndirect() && !forms_.insert(id).second) return;  // a form inside itself
    ++draws_;
    struct Leave {
      std::set<QPDFObjGen>& forms;
      QPDFObjGen id;
      ~Leave() {
        if (id.isIndirect()) forms.erase(id);
      }
    } leave{forms_, id};
    content::Content* inner = nullptr;
    try {
      inner = &content::FormContent(form);
    } catch (const cos::CosError& e) {
      if (e.code == kErrNoMemory) throw;
      return;  // a form the renderer cannot read draws nothing
    }
    const Look look = LookOf(*form.state, outer);
    const content::Matrix placed = Of(MatrixOf(dict.getKey("/Matrix"))).Then(form.ctm).Then(base);
    Elements(inner->elements, placed, &look);
  }

  // The resources of a reading go with it: another one's may take their
  // addresses.
  void Forget() {
    lastResource_ = nullptr;
    lastFont_ = nullptr;
  }

  const FontState* FontOf(const content::Resource* resource) {
    // A text's shows mostly name the font the show before named.
    if (resource == lastResource_) return lastFont_;
    lastResource_ = resource;
    lastFont_ = FindFont(resource);
    return lastFont_;
  }

  const FontState* FindFont(const content::Resource* resource) {
    if (resource == nullptr || !content::Has(resource->object) || !resource->object.isDictionary()) return nullptr;
    QPDFObjectHandle dict = resource->object;
    auto found = fonts_.find(dict.getObjectPtr());
    if (found == fonts_.end()) {
      FontState made;
      try {
        made.dict = doc_.cos.Intern(dict);
        made.font = fonts::LoadedFontOf(made.dict);
      } catch (const cos::CosError&) {
        made.font = nullptr;  // text in a font the engine cannot read shows no glyphs
      }
      if (made.font != nullptr) {
        const PDFontMetrics& m = made.font->metrics;
        if (m.ascent > 0 && m.ascent < 2000) made.ascent = m.ascent / 1000.0;
        if (m.descent < 0 && m.descent > -1000) made.descent = m.descent / 1000.0;
        made.type3 = made.font->subtype == "Type3";
      }
      found = fonts_.emplace(dict.getObjectPtr(), made).first;
    }
    return found->second.font != nullptr ? &found->second : nullptr;
  }

  // A marked-content sequence inside one text object, among its
  // operators: hidden when its optional content is off, read as its
  // /ActualText when it has one.
  struct InnerMark {
    bool hidden = false;
    bool actual = false;
    std::u16string text;
    std::size_t from = 0;
  };

  void InnerMarks(const content::TextElement& text, std::size_t& next, std::size_t to, std::vector<InnerMark>& marks) {
    for (; next < to && next < text.ops.size(); ++next) {
      const content::Op& op = text.ops[next];
      if (op.op == "BMC" || op.op == "BDC") {
        InnerMark mark;
        mark.from = glyphs_.size();
        QPDFObjectHandle properties = content::PropertiesOfMark(op);
        if (content::Has(properties)) {
          if (op.operands[0].object.isNameAndEquals("/OC")) mark.hidden = !Visible(properties);
          QPDFObjectHandle actual = properties.getKey("/ActualText");
          if (actual.isString()) {
            mark.actual = true;
            mark.text = Utf8ToUtf16(actual.getUTF8Value());
          }
        }
        if (mark.hidden) ++hidden_;
        marks.push_back(std::move(mark));
      } else if (op.op == "EMC" && !marks.empty()) {
        CloseInnerMark(marks);
      }
    }
  }

  void CloseInnerMark(std::vector<InnerMark>& marks) {
    InnerMark mark = std::move(marks.back());
    marks.pop_back();
    if (mark.hidden) --hidden_;
    if (mark.actual) ReplaceSpan(mark.from, mark.text);
  }

  // A text's shows, each with the state and matrices the parser gave it.
  void Text(const content::TextElement& text, const content::Matrix& base, const Look* outer) {
    Matrix tm = text.previous != nullptr ? Of(content::StartMatrixOf(text)) : Matrix{};
    const content::GraphicState* lastState = nullptr;
    Look look;
    std::vector<InnerMark> marks;
    std::size_t next = 0;  // the first operator whose marks are not read yet
    // What hides stops hiding with the text, on every way out.
    struct Unhide {
      int& hidden;
      std::vector<InnerMark>& marks;
      ~Unhide() {
        for (const InnerMark& mark : marks) hidden -= mark.hidden ? 1 : 0;
      }
    } unhide{hidden_, marks};
    for (const content::TextShow& show : text.shows) {
      InnerMarks(text, next, show.op, marks);
      if (show.positioned) tm = Of(show.lineMatrix);
      if (show.op >= text.ops.size()) continue;
      const content::Op& op = text.ops[show.op];
      if (op.operands.empty() && op.textArray == nullptr) continue;
      if (show.state.get() != lastState) {
        lastState = show.state.get();
        look = LookOf(*lastState, outer);
      }
      const FontState* font = FontOf(look.font);
      if (font == nullptr) continue;
      const Matrix ctm = Of(show.ctm.Then(base));
      const bool vertical = font->font->wMode != 0;
      auto shift = [&](double n) {
        const double by = -n / 1000 * look.size;
        tm = (vertical ? Matrix{1, 0, 0, 1, 0, by} : Matrix{1, 0, 0, 1, by * look.scale, 0}).Then(tm);
      };
      if (op.textArray != nullptr) {
        const content::TextArray& array = *op.textArray;
        for (const content::TextArray::Item& item : array.items) {
          if (item.string) {
            Show(array.BytesOf(item), look, *font, tm, ctm);
          } else if (std::isfinite(item.number)) {
            shift(item.number);
          }
        }
      } else if (op.op == "TJ") {
        if (!content::Has(op.operands[0].object) || !op.operands[0].object.isArray()) continue;
        // One look at the array, then its items as they stand.
        for (QPDFObjectHandle& item : op.operands[0].object.getArrayAsVector()) {
          if (item.isString()) {
            Show(item.getStringValue(), look, *font, tm, ctm);
          } else if (item.isNumber()) {
            const double n = item.getNumericValue();
            if (std::isfinite(n)) shift(n);
          }
        }
      } else {
        const content::Operand& last = op.operands.back();
        if (content::Has(last.object) && last.object.isString()) Show(last.object.getStringValue(), look, *font, tm, ctm);
      }
    }
    InnerMarks(text, next, text.ops.size(), marks);
    while (!marks.empty()) CloseInnerMark(marks);
  }

  // The span's text in place of the glyphs from `from` on, its characters
  // spread evenly over the stretch from the first glyph's start to the
  // last one's end. A span over no glyphs adds nothing.
  void ReplaceSpan(std::size_t from, const std::u16string& text) {
    if (from >= glyphs_.size()) return;
    const Glyph first = glyphs_[from];
    const Glyph& lastGlyph = glyphs_.back();
    const Quad whole{first.quad.bl, lastGlyph.quad.br, lastGlyph.quad.tr, first.quad.tl};
    const Point start = first.origin, to = lastGlyph.end;
    double size = 0;
    bool invisible = true, annotation = false;
    for (std::size_t i = from; i < glyphs_.size(); ++i) {
      size = std::max(size, glyphs_[i].size);
      invisible = invisible && glyphs_[i].invisible;
      annotation = annotation || glyphs_[i].annotation;
    }
    glyphs_.resize(from);
    std::vector<std::u16string> characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool pair = U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]);
      characters.push_back(text.substr(i, pair ? 2 : 1));
      if (pair) ++i;
    }
    const std::size_t n = characters.size();
    for (std::size_t i = 0; i < n && glyphs_.size() < kMaxGlyphs; ++i) {
      const double t0 = static_cast<double>(i) / n, t1 = static_cast<double>(i + 1) / n;
      Glyph g;
      g.text = std::move(characters[i]);
      g.quad = Slice(whole, t0, t1);
      g.origin = {start.x + (to.x - start.x) * t0, start.y + (to.y - start.y) * t0};
      g.end = {start.x + (to.x - start.x) * t1, start.y + (to.y - start.y) * t1};
      g.size = size;
      g.style = first.style;
      g.space = std::all_of(g.text.begin(), g.text.end(), [&](char16_t c) { return IsSpace(c, config_.trustNBSpace != 0); });
      g.invisible = invisible;
      g.annotation = annotation;
      glyphs_.push_back(std::move(g));
    }
  }

  int StyleOf(const Look& look, const FontState& font, double size) {
    const double rounded = std::round(size * 100) / 100;
    for (int i = static_cast<int>(styles_.size()) - 1; i >= 0 && i >= static_cast<int>(styles_.size()) - 8; --i) {
      const Style& s = styles_[static_cast<std::size_t>(i)];
      if (s.fontSize == rounded && s.font.a == font.dict.a && s.font.b == font.dict.b &&
          std::memcmp(&s.color, &look.fill, sizeof s.color) == 0)
        return i;
    }
    styles_.push_back(Style{look.fill, rounded, font.dict});
    return static_cast<int>(styles_.size()) - 1;
  }

  void Show(std::string_view bytes, const Look& look, const FontState& fontState, Matrix& tm, const Matrix& ctm) {
    const fonts::LoadedFont& font = *fontState.font;
    decoded_.clear();
    font.Decode(bytes, decoded_);
    const bool invisible = look.render == 3 || look.render == 7;
    const bool vertical = font.wMode != 0;
    const bool skip = (invisible && config_.noTextRenderMode3 != 0) || hidden_ > 0;
    for (const PDEGlyphInfo& info : decoded_) {
      if (glyphs_.size() >= kMaxGlyphs) return;
      const double w = info.width / 1000.0;
      const Matrix trm = Matrix{look.size * look.scale, 0, 0, look.size, 0, look.rise}.Then(tm).Then(ctm);
      if (!skip && Finite(trm) && look.size != 0) {
        Glyph g;
        g.noUnicode = !fonts::GlyphText(font, info, config_.unknownToStdEnc != 0 || config_.noEncodingGuess == 0, g.text);
        g.space = std::all_of(g.text.begin(), g.text.end(),
                              [&](char16_t c) { return IsSpace(c, config_.trustNBSpace != 0); });
        if (vertical) {
          g.quad.bl = trm.Apply(-0.5, w);
          g.quad.br = trm.Apply(0.5, w);
          g.quad.tr = trm.Apply(0.5, 0);
          g.quad.tl = trm.Apply(-0.5, 0);
          // Vertical text reads down its column: the baseline runs from
          // the glyph's top to its bottom.
          g.origin = trm.Apply(0, 0);
          g.end = trm.Apply(0, w);
        } else {
          g.quad.bl = trm.Apply(0, fontState.descent);
          g.quad.br = trm.Apply(w, fontState.descent);
          g.quad.tr = trm.Apply(w, fontState.ascent);
          g.quad.tl = trm.Apply(0, fontState.ascent);
          g.origin = trm.Apply(0, 0);
          g.end = trm.Apply(w, 0);
        }
        g.size = (vertical ? std::hypot(trm.a, trm.b) : std::hypot(trm.c, trm.d)) * font.textSizeScale;
        g.guessedSize = fontState.type3;
        g.invisible = invisible;
        g.annotation = annotation_;
        const Matrix placed = tm.Then(ctm);
        g.style = StyleOf(look, fontState, std::fabs(look.size) * std::hypot(placed.c, placed.d));
        if (g.size > 0 && std::isfinite(g.size) && !OffPage(g.origin, g.end)) glyphs_.push_back(std::move(g));
      }
      // The pen moves as the renderer moves it.
      const double spacing = look.charSpace + (info.byteLength == 1 && info.code == 32 ? look.wordSpace : 0);
      const double advance = w * look.size + spacing;
      tm = (vertical ? Matrix{1, 0, 0, 1, 0, advance} : Matrix{1, 0, 0, 1, advance * look.scale, 0}).Then(tm);
    }
  }

  const pages::Opened& doc_;
  const PDWordFinderConfigRec& config_;
  std::vector<Glyph>& glyphs_;
  std::vector<Style>& styles_;
  std::unordered_map<const QPDFObject*, FontState> fonts_;
  // The resource FontOf last answered for (resources live while the
  // content read holds them) and its answer.
  const content::Resource* lastResource_ = nullptr;
  const FontState* lastFont_ = nullptr;
  std::set<QPDFObjGen> forms_;  // the forms being read, each inside the one before
  std::size_t nestingLimit_ = 0;
  std::vector<PDEGlyphInfo> decoded_;
  std::size_t draws_ = 0;
  bool annotation_ = false;
  PDOCContext context_ = nullptr;
  std::unordered_map<const QPDFObject*, bool> visible_;
  int hidden_ = 0;  // open sequences inside a text that hide their glyphs
  // The page's media box, when it has a readable one: a glyph drawn wholly
  // outside it shows nothing.
  bool boxed_ = false;
  double boxX0_ = 0, boxY0_ = 0, boxX1_ = 0, boxY1_ = 0;

  static bool BoxOf(QPDFObjectHandle box, double (&out)[4]) {
    if (!content::Has(box) || !box.isArray() || box.getArrayNItems() != 4) return false;
    for (int i = 0; i < 4; ++i) {
      QPDFObjectHandle n = box.getArrayItem(i);
      if (!n.isNumber()) return false;
      out[i] = n.getNumericValue();
      if (!std::isfinite(out[i])) return false;
    }
    if (out[0] > out[2]) std::swap(out[0], out[2]);
    if (out[1] > out[3]) std::swap(out[1], out[3]);
    return out[2] > out[0] && out[3] > out[1];
  }

  // The media box, not the crop box: text a crop box hides is still on
  // the page (pdftotext reads it too, unless asked for the crop box).
  void PageBox(QPDFObjectHandle page) {
    double media[4];
    boxed_ = BoxOf(pages::Inherited(page, "/MediaBox"), media);
    if (boxed_) boxX0_ = media[0], boxY0_ = media[1], boxX1_ = media[2], boxY1_ = media[3];
  }

  // Whether a glyph from `from` to `to` on its baseline lies wholly off
  // the page: readers leave such text out, as it never shows.
  bool OffPage(Point from, Point to) const {
    if (!boxed_) return false;
    // A baseline on the edge (a page number set at the page's foot) is
    // on the page, rounding aside.
    constexpr double kSlack = 0.01;
    return std::max(from.x, to.x) < boxX0_ - kSlack || std::min(from.x, to.x) > boxX1_ + kSlack ||
           std::max(from.y, to.y) < boxY0_ - kSlack || std::min(from.y, to.y) > boxY1_ + kSlack;
  }
};

// The annotations' normal appearances, drawn where a viewer draws them.
void ReadAnnotations(Extractor& extractor, QPDFObjectHandle page) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (!annot.isDictionary()) continue;
    QPDFObjectHandle flags = annot.getKey("/F");
    if (flags.isInteger() && (flags.getIntValue() & 0x22) != 0) continue;  // hidden or no view
    QPDFObjectHandle normal = Sub(annot, "/AP").isNull() ? QPDFObjectHandle::newNull() : annot.getKey("/AP").getKey("/N");
    if (normal.isDictionary() && !normal.isStream()) {
      QPDFObjectHandle state = annot.getKey("/AS");
      normal = state.isName() ? normal.getKey(state.getName()) : QPDFObjectHandle::newNull();
    }
    if (!normal.isStream() || !extractor.Visible(annot.getKey("/OC"))) continue;
    QPDFObjectHandle rect = annot.getKey("/Rect");
    QPDFObjectHandle bbox = normal.getDict().getKey("/BBox");
    if (!rect.isRectangle() || !bbox.isRectangle()) continue;
    const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
    const QPDFObjectHandle::Rectangle b = bbox.getArrayAsRectangle();
    const Matrix m = MatrixOf(normal.getDict().getKey("/Matrix"));
    // The box as the form's matrix places it, mapped onto the rectangle.
    const Point corners[4] = {m.Apply(b.llx, b.lly), m.Apply(b.urx, b.lly), m.Apply(b.urx, b.ury), m.Apply(b.llx, b.ury)};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (x1 - x0 <= 0 || y1 - y0 <= 0) continue;
    const double sx = (std::max(r.llx, r.urx) - std::min(r.llx, r.urx)) / (x1 - x0);
    const double sy = (std::max(r.lly, r.ury) - std::min(r.lly, r.ury)) / (y1 - y0);
    const Matrix fit{sx, 0, 0, sy, std::min(r.llx, r.urx) - x0 * sx, std::min(r.lly, r.ury) - y0 * sy};
    QPDFObjectHandle resources = Sub(normal.getDict(), "/Resources");
    const Matrix ctm = m.Then(fit);
    if (!Finite(ctm)) continue;
    extractor.ReadAppearance(normal, resources, ctm);
  }
}

// ---- words ----

struct Frame {
  int rotation = 0;  // quarter turns of the text's baseline
  double s = 0, b = 0;  // along the baseline, across it
};

Frame FrameOf(int rotation, Point p) {
  switch (rotation & 3) {
    case 0: return {0, p.x, p.y};
    case 1: return {1, p.y, -p.x};
    case 2: return {2, -p.x, -p.y};
    default: return {3, -p.y, p.x};
  }
}

int RotationOf(Point from, Point to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  if (dx == 0 && dy == 0) return 0;
  const double angle = std::atan2(dy, dx);
  int turns = static_cast<int>(std::lround(angle / (M_PI / 2)));
  return ((turns % 4) + 4) % 4;
}

// The direction of a text's first strong character: 1 right to left, -1
// left to right, 0 when it has none.
int FirstStrong(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    const UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return 1;
    if (d == U_LEFT_TO_RIGHT) return -1;
  }
  return 0;
}

bool NumberPart(char16_t c) {
  const UCharDirection d = u_charDirection(c);
  return d == U_EUROPEAN_NUMBER || d == U_ARABIC_NUMBER;
}

// Whether a unit goes with the one before it when a word is turned: the
// second half of a surrogate pair, or a mark (a vowel sign drawn after
// its letter), which stays after the letter it belongs to.
bool Follows(const std::u16string& text, std::size_t i) {
  const char16_t c = text[i];
  if (U16_IS_TRAIL(c)) return i > 0 && U16_IS_LEAD(text[i - 1]);
  if (U16_IS_LEAD(c)) return false;
  const std::int8_t type = u_charType(c);
  return i > 0 && (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK);
}

// A word shown left to right turned into right-to-left logical order:
// its characters reversed, each with the marks that follow it and a pair
// of surrogates kept whole, so that the text stays valid and a mark
// stays on its letter.
template <class Quads>
void TurnWord(std::u16string& text, Quads& quads) {
  std::reverse(text.begin(), text.end());
  std::reverse(quads.begin(), quads.end());
  // Each cluster is now backwards: its followers before its first unit.
  const std::u16string shown(text.rbegin(), text.rend());
  const std::size_t n = text.size();
  for (std::size_t end = n; end > 0;) {
    // The cluster that began at shown[n - end] ends where the next unit
    // no longer follows.
    std::size_t k = n - end + 1;
    while (k < n && Follows(shown, k)) ++k;
    const std::size_t length = k - (n - end);
    const std::size_t at = end - length;
    std::reverse(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end));
    if (quads.size() == n) std::reverse(quads.begin() + static_cast<long>(at), quads.begin() + static_cast<long>(end));
    end = at;
  }
}

// Numbers inside a right-to-left word are shown left to right: after the
// word is turned into logical order, its runs of digits (with the
// separators between them) are turned back.
template <class Quads>
void NumbersInPlace(std::u16string& text, Quads& quads) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    if (!NumberPart(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && (NumberPart(text[j]) || (j + 1 < n && NumberPart(text[j + 1]) &&
                                             (u_charDirection(text[j]) == U_COMMON_NUMBER_SEPARATOR ||
                                              u_charDirection(text[j]) == U_EUROPEAN_NUMBER_SEPARATOR))))
      ++j;
    std::reverse(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(j));
    std::reverse(quads.begin() + static_cast<long>(i), quads.begin() + static_cast<long>(j));
    i = j;
  }
}

// A word under construction, with the geometry the layout needs.
struct Built {
  Word word;
  int rotation = 0;
  double s0 = 0, s1 = 0, b = 0, size = 0, top = 0, bottom = 0;
  double last = 0, lastB = 0, lastS = 0, lastE = 0;  // the size, baseline, start and end of its last glyph
  bool lastMark = false;                              // whether that glyph is a mark alone
  bool lastGuessed = false;                           // and whether its size is a guess
  bool spaceAfter = false;
  bool rtl = false;
};

std::u16string Expanded(char16_t c) {
  switch (c) {
    case 0xFB00: return u"ff";
    case 0xFB01: return u"fi";
    case 0xFB02: return u"fl";
    case 0xFB03: return u"ffi";
    case 0xFB04: return u"ffl";
    case 0xFB05: return u"\u017Ft";
    case 0xFB06: return u"st";
    default: return std::u16string();
  }
}

// The combining form of a spacing accent, as typesetters draw accents:
// a glyph of its own over (or under) the letter. 0 for other characters.
char16_t CombiningOf(char16_t c) {
  switch (c) {
    case 0x0060: return 0x0300;  // grave
    case 0x00A8: return 0x0308;  // dieresis
    case 0x00AF: return 0x0304;  // macron
    case 0x00B4: return 0x0301;  // acute
    case 0x00B8: return 0x0327;  // cedilla
    case 0x02C6: return 0x0302;  // circumflex
    case 0x02C7: return 0x030C;  // caron
    case 0x02D8: return 0x0306;  // breve
    case 0x02D9: return 0x0307;  // dot
    case 0x02DA: return 0x030A;  // ring
    case 0x02DB: return 0x0328;  // ogonek
    case 0x02DC: return 0x0303;  // tilde
    case 0x02DD: return 0x030B;  // double acute
    default: return 0;
  }
}

// The combining mark a glyph shows by itself (a spacing accent or a
// combining character alone), or 0.
char16_t MarkOf(const Glyph& g) {
  if (g.text.size() != 1 || g.space) return 0;
  const char16_t c = g.text[0];
  if (const char16_t m = CombiningOf(c)) return m;
  return u_charType(c) == U_NON_SPACING_MARK ? c : 0;
}

// A letter or digit a mark may sit on: one character (a pair of units
// past the first plane), not itself a mark.
bool Base(const Glyph& g) {
  if (g.space || g.text.empty() || g.text.size() > 2 || MarkOf(g) != 0) return false;
  UChar32 c = 0;
  std::size_t i = 0;
  U16_NEXT(g.text.data(), i, g.text.size(), c);
  return i == g.text.size() && u_isalnum(c);
}

// Whether a mark's glyph sits on the base's: its middle near the base's
// middle along the baseline, and its baseline near the base's.
bool Sits(const Glyph& mark, const Glyph& base) {
  const double dx = base.end.x - base.origin.x, dy = base.end.y - base.origin.y;
  const double width = std::hypot(dx, dy);
  if (!(width > 0) || !(base.size > 0)) return false;
  const double ux = dx / width, uy = dy / width;
  const double mdx = mark.end.x - mark.origin.x, mdy = mark.end.y - mark.origin.y;
  // A mark that does not move the pen is drawn back over the glyph that
  // ends where it starts.
  const double advance = std::hypot(mdx, mdy);
  const double markMid = ((mark.origin.x + mark.end.x) / 2 - base.origin.x) * ux +
                         ((mark.origin.y + mark.end.y) / 2 - base.origin.y) * uy -
                         (advance < 0.05 * base.size ? width / 2 : 0);
  // The mark runs the base's way (not across it).
  if (mdx * ux + mdy * uy < -0.01 * base.size || std::fabs(mdy * ux - mdx * uy) > 0.01 * base.size + 0.2 * advance)
    return false;
  const double across = (mark.origin.x - base.origin.x) * -uy + (mark.origin.y - base.origin.y) * ux;
  return std::fabs(markMid - width / 2) < 0.3 * width && std::fabs(across) < 0.45 * base.size;
}

// Accents drawn as glyphs of their own read as the marks of the letters
// they sit on, composed where Unicode has the letter (e and an acute over
// it read as é), whether the content draws the accent before the letter
// or after it; extractors read them so, and searches find the words.
void CombineMarks(std::vector<Glyph>& glyphs) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return;
  std::size_t kept = 0;
  auto compose = [&](Glyph& base, char16_t mark) {
    std::u16string text = base.text + mark;
    UChar out[8];
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()), out, 8, &e);
    if (U_SUCCESS(e) && n > 0 && n <= 8)
      text.assign(reinterpret_cast<const char16_t*>(out), static_cast<std::size_t>(n));
    base.text = std::move(text);
  };
  // A base takes one mark from the glyphs around it (a letter with two
  // accents keeps the second as it is drawn).
  std::vector<bool> marked(glyphs.size(), false);
  for (std::size_t r = 0; r < glyphs.size(); ++r) {
    Glyph& g = glyphs[r];
    const char16_t mark = MarkOf(g);
    if (mark != 0) {
      // After its letter: the letter is the last glyph kept.
      if (kept > 0 && !marked[kept - 1] && Base(glyphs[kept - 1]) && Sits(g, glyphs[kept - 1])) {
        compose(glyphs[kept - 1], mark);
        marked[kept - 1] = true;
        continue;
      }
      // Before its letter: the letter is the next glyph.
      if (r + 1 < glyphs.size() && Base(glyphs[r + 1]) && Sits(g, glyphs[r + 1])) {
        compose(glyphs[r + 1], mark);
        marked[kept] = true;  // the letter lands where the mark would have
        glyphs[kept] = std::move(glyphs[r + 1]);
        ++kept;
        ++r;
        continue;
      }
    }
    if (kept != r) glyphs[kept] = std::move(g);
    marked[kept] = false;
    ++kept;
  }
  glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(kept), glyphs.end());
}

// A glyph read once, as drawn again over an earlier one of the same text.
struct Before {
  bool read = false;
  Point origin, end;
  double size = 0;
};

class Builder {
 public:
  Builder(const PDWordFinderConfigRec& config, std::vector<Glyph>& glyphs) : config_(config), glyphs_(glyphs) {}

  std::vector<Built> Words() {
    RemoveDuplicates();
    // About a word for every few glyphs: the list grows once or twice at most.
    words_.reserve(std::min(glyphs_.size(), glyphs_.size() / 4 + 64));
    for (std::size_t i = 0; i < glyphs_.size(); ++i) Add(glyphs_[i], i < before_.size() ? before_[i] : Before{});
    Finish();
    return std::move(words_);
  }

 private:
  void RemoveDuplicates() {
    if (config_.preserveRedundantChars != 0) return;
    // The same character drawn again at (nearly) the same place, as fake
    // bold and shadows do, is read once.
    // Kept in place (the glyphs kept are the first `kept`), the places
    // compared before the texts: no copy of a page's glyphs, few string
    // compares.
    std::size_t kept = 0;
    Before last;
    for (std::size_t r = 0; r < glyphs_.size(); ++r) {
      Glyph& g = glyphs_[r];
      bool duplicate = false;
      if (!g.space) {
        const std::size_t from = kept > 16 ? kept - 16 : 0;
        for (std::size_t i = kept; i-- > from;) {
          const Glyph& k = glyphs_[i];
          if (std::fabs(k.origin.x - g.origin.x) < 0.1 * g.size && std::fabs(k.origin.y - g.origin.y) < 0.1 * g.size &&
              k.text == g.text) {
            duplicate = true;
            break;
          }
        }
      }
      if (duplicate) {
        last = {true, g.origin, g.end, g.size};
        continue;
      }
      if (last.read) {
        // The first glyph kept after glyphs read once: where it is drawn
        // after them, it follows the last of them on the page.
        if (before_.empty()) before_.resize(glyphs_.size());
        before_[kept] = last;
        last = Before{};
      }
      if (kept != r) glyphs_[kept] = std::move(g);
      ++kept;
    }
    glyphs_.erase(glyphs_.begin() + static_cast<std::ptrdiff_t>(kept), glyphs_.end());
    if (!before_.empty()) before_.resize(kept);
  }

  // Whether a glyph goes on after another on its line, as words join: on
  // its baseline (within half the size), after it (a gap under 0.15 of
  // its size; an overlap under a fifth of it at the same size, else
  // under the larger size).
  static bool Follows(const Frame& o, double size, const Frame& po, const Frame& pe, double psize) {
    const double gap = o.s - pe.s;
    const bool sameSize = std::fabs(size - psize) <= 0.1 * psize;
    const double overlap = sameSize ? 0.2 * psize : std::max(size, psize);
    return std::fabs(o.b - po.b) < 0.5 * std::max(size, psize) && gap < 0.15 * psize && gap > -overlap;
  }

  void Add(const Glyph& g, const Before& before) {
    const int rotation = RotationOf(g.origin, g.end);
    const Frame o = FrameOf(rotation, g.origin);
    const Frame e = FrameOf(rotation, g.end);
    if (g.space) {
      if (open_) {
        current_.spaceAfter = true;
        if (config_.preserveSpaces != 0) Append(g, rotation, o, e);
        Finish();
      } else if (!words_.empty()) {
        words_.back().spaceAfter = true;
      }
      return;
    }
    const bool angled = Angled(g);
    if (open_ && (angled || lastAngled_)) {
      // Text set at a slant or along a curve (labels of a diagram, a fan
      // of names): the quarter turns' frames would cut it a glyph or two a
      // word. The glyph goes on from the last one, along its baseline.
      if (!FollowsOnSlant(g)) Finish();
    } else if (open_) {
      const double gap = o.s - current_.s1;
      // Raised and lowered letters (superscripts and theirs, the A of a
      // logo) stay in their word, within half a size of the glyph before
      // at its size: a letter after an exponent, back on the baseline
      // more than half the exponent's size below it, begins a word
      // (e^2 x), as extractors split it. A gap of more than 0.15 of that
      // size ends a word (letters spaced out a little, a title's or a
      // monospaced font's, stay one word), and so does a glyph drawn back
      // over the whole of the one before (a subscript set under a
      // superscript), but not one drawn back over a part of it (a logo's
      // letters kerned together) nor one after a glyph that does not move
      // the pen or a mark left alone (an accent drawn before its letter).
      const bool sameLine = rotation == current_.rotation && std::fabs(o.b - current_.lastB) < 0.5 * current_.last;
      const double step = 0.1 * current_.last;
      const bool drawnBack = o.s < current_.lastS + step && current_.lastE > current_.lastS + step && !current_.lastMark;
      // A glyph drawn back over more than a fifth of the size of the one
      // before (a plot's dots, a sign struck through, a table's code set
      // under its large glyph) is no letter of its word; one of another
      // size kerned under it and not below it (a logo's raised A), or
      // back on the word's baseline (the logo's T after the A), is.
      const bool sameSize = std::fabs(g.size - current_.last) <= 0.1 * current_.last;
      const bool kernedUnder = g.size < current_.last && o.b >= current_.lastB - 0.05 * current_.last;
      const bool backOnBaseline = std::fabs(o.b - current_.b) < 0.05 * g.size;
      const double overlap =
          sameSize || !(kernedUnder || backOnBaseline) ? 0.2 * current_.last : std::max(g.size, current_.size);
      // A gap of just 0.15 of the size (a logo's kern before its 2e)
      // stays in the word, as extractors keep it: the glyph begins no
      // further on than the word's end and 0.15 of the size.
      const bool near = config_.ignoreCharGaps != 0
                            ? gap > -g.size && gap < 3 * g.size
                            : !(o.s > current_.s1 + 0.15 * current_.last) && gap > -overlap && !drawnBack;
      // But a word of only smaller raised glyphs (a footnote's number
      // before its note, an affiliation's star before a name) ends where
      // the text it marks begins: that word reads without it.
      const bool leadingMark = current_.size < 0.8 * g.size && current_.b - o.b > 0.2 * g.size;
      // After glyphs read once (dots of a plot drawn over each other), a
      // glyph joins the word only where it also follows the last of them,
      // the glyph drawn just before it: dots drawn back over those read
      // once are no letters of the word before them.
      bool afterRead = true;
      if (before.read && config_.ignoreCharGaps == 0 && RotationOf(before.origin, before.end) == rotation)
        afterRead = Follows(o, g.size, FrameOf(rotation, before.origin), FrameOf(rotation, before.end), before.size);
      if (!sameLine || !near || current_.spaceAfter || leadingMark || !afterRead) {
        Finish();
      }
    }
    if (open_ && current_.word.text.size() + Length(g) > kMaxWordUnits) {
      current_.word.attributes |= 0x100;  // goes on in the next word
      Finish();
    }
    if (!open_) {
      open_ = true;
      current_ = Built{};
      current_.rotation = rotation;
      current_.s0 = o.s;
      current_.s1 = o.s;
      current_.b = o.b;
      current_.size = g.size;
    }
    if (rotation != current_.rotation) {
      // A glyph on a curve turning past an eighth goes on in its word's frame.
      Append(g, current_.rotation, FrameOf(current_.rotation, g.origin), FrameOf(current_.rotation, g.end));
    } else {
      Append(g, rotation, o, e);
    }
    lastOrigin_ = g.origin;
    lastEnd_ = g.end;
    lastAngled_ = angled;
  }

  // Whether a glyph's baseline runs at a slant: more than 0.05 radians
  // (about three degrees) off the nearest quarter turn, whose tangent is
  // the smaller part of the advance over the larger.
  static bool Angled(const Glyph& g) {
    const double dx = std::fabs(g.end.x - g.origin.x), dy = std::fabs(g.end.y - g.origin.y);
    return std::min(dx, dy) > 0.0500417 * std::max(dx, dy);
  }

  // Whether a glyph goes on the open word after its last glyph: turned
  // alike (within a tenth of a radian, so that a curve's glyphs follow),
  // on that glyph's baseline (within half the size) and after it (a gap
  // under a tenth of the size, an overlap under a fifth), as on a line.
  bool FollowsOnSlant(const Glyph& g) const {
    const double lx = lastEnd_.x - lastOrigin_.x, ly = lastEnd_.y - lastOrigin_.y;
    const double gx = g.end.x - g.origin.x, gy = g.end.y - g.origin.y;
    const double ll = std::hypot(lx, ly), gl = std::hypot(gx, gy);
    if (ll == 0 || gl == 0) return false;
    const double ux = lx / ll, uy = ly / ll;
    if ((ux * gx + uy * gy) / gl < std::cos(0.1)) return false;
    const double vx = g.origin.x - lastOrigin_.x, vy = g.origin.y - lastOrigin_.y;
    const double size = std::max(g.size, current_.last);
    if (std::fabs(ux * vy - uy * vx) >= 0.5 * size) return false;
    const double gap = (g.origin.x - lastEnd_.x) * ux + (g.origin.y - lastEnd_.y) * uy;
    if (config_.ignoreCharGaps != 0) return gap > -g.size && gap < 3 * g.size && !current_.spaceAfter;
    return gap < 0.1 * current_.last && gap > -0.2 * current_.last && !current_.spaceAfter;
  }

  std::size_t Length(const Glyph& g) const {
    if (config_.noLigatureExp != 0) return g.text.size();
    std::size_t n = 0;
    for (char16_t c : g.text) {
      const std::u16string x = Expanded(c);
      n += x.empty() ? 1 : x.size();
    }
    return n;
  }

  void Append(const Glyph& g, int rotation, const Frame& o, const Frame& e) {
    std::u16string text;
    if (config_.noLigatureExp != 0) {
      text = g.text;
    } else {
      for (char16_t c : g.text) {
        const std::u16string x = Expanded(c);
        text += x.empty() ? std::u16string(1, c) : x;
      }
    }
    if (current_.word.text.size() + text.size() > kMaxWordUnits) return;  // a space past the end of a full word
    Word& w = current_.word;
    if (config_.noStyleInfo == 0 && (w.styles.empty() || w.styles.back().second != g.style))
      w.styles.emplace_back(static_cast<int>(w.text.size()), g.style);
    const std::size_t n = text.size();
    if (w.charQuads.empty()) w.charQuads.reserve(8);  // most words: one allocation
    for (std::size_t i = 0; i < n; ++i) {
      w.charQuads.push_back(n == 1 ? g.quad : Slice(g.quad, static_cast<double>(i) / n, static_cast<double>(i + 1) / n));
    }
    w.text += text;
    (void)rotation;
    current_.s1 = std::max(current_.s1, e.s);
    current_.s0 = std::min(current_.s0, o.s);
    current_.size = std::max(current_.size, g.size);
    current_.last = g.size;
    current_.lastB = o.b;
    current_.lastS = o.s;
    current_.lastE = e.s;
    current_.lastMark = MarkOf(g) != 0;
    current_.lastGuessed = g.guessedSize;
    if (g.invisible) w.moreAttributes |= 0x1;
    if (g.noUnicode) w.moreAttributes |= 0x2;
    if (g.annotation) w.attributes |= 0x200;
  }

  void Finish() {
    if (!open_) return;
    open_ = false;
    Built& w = current_;
    if (w.word.text.empty()) return;
    if (w.word.styles.size() > 1) w.word.attributes |= 0x20;
    // The word's quad: from its first character's left edge to its last's
    // right edge, at the heights of its characters.
    const Quad& first = w.word.charQuads.front();
    const Quad& last = w.word.charQuads.back();
    Quad q{first.bl, last.br, last.tr, first.tl};
    if (config_.noSkewedQuads != 0) {
      double x0 = q.bl.x, x1 = q.bl.x, y0 = q.bl.y, y1 = q.bl.y;
      for (const Quad& c : w.word.charQuads)
        for (const Point& p : {c.bl, c.br, c.tr, c.tl}) {
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
      q = Quad{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else if (std::fabs(q.bl.y - q.br.y) > 1e-3 && std::fabs(q.bl.x - q.br.x) > 1e-3) {
      w.word.attributes |= 0x10;
    }
    w.word.quads.push_back(q);
    const Frame top = FrameOf(w.rotation, first.tl);
    const Frame bottom = FrameOf(w.rotation, first.bl);
    w.top = std::max(top.b, bottom.b);
    w.bottom = std::min(top.b, bottom.b);
    if (config_.disableCharReordering == 0 && FirstStrong(w.word.text) > 0) {
      // Shown in visual order: the logical order runs right to left.
      w.rtl = true;
      w.word.attributes |= 0x400;
      TurnWord(w.word.text, w.word.charQuads);
      NumbersInPlace(w.word.text, w.word.charQuads);
      const int n = static_cast<int>(w.word.text.size());
      std::vector<std::pair<int, int>> runs;
      for (std::size_t i = w.word.styles.size(); i-- > 0;) {
        const int end = i + 1 < w.word.styles.size() ? w.word.styles[i + 1].first : n;
        runs.emplace_back(n - end, w.word.styles[i].second);
      }
      w.word.styles = std::move(runs);
    }
    words_.push_back(std::move(w));
  }

  const PDWordFinderConfigRec& config_;
  std::vector<Glyph>& glyphs_;
  // For each glyph kept, the last of the glyphs read once right before it
  // (none where it follows a kept glyph), empty where none were.
  std::vector<Before> before_;
  std::vector<Built> words_;
  Built current_;
  bool open_ = false;
  Point lastOrigin_, lastEnd_;  // of the open word's last glyph
  bool lastAngled_ = false;
};

struct Fragment {
  std::vector<std::uint32_t> words;  // indices into the built words, in reading order
  int rotation = 0;
  double s0 = 0, s1 = 0, b = 0, size = 0, top = 0, bottom = 0;
};

struct Block {
  std::vector<std::uint32_t> fragments;
  int rotation = 0;
  double s0 = 0, s1 = 0, top = 0, bottom = 0, lastB = 0, size = 0;
  bool centered = false;  // a box of centered lines, not running text
};

bool Overlap(double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; }

// A word broken at a hyphen at the end of a line, its rest beginning the
// next line of the region in lower case, is read as one word.
bool Joinable(const Built& a, const Built& b, const PDWordFinderConfigRec& config) {
  if (config.noHyphenDetection != 0 || a.rtl || b.rtl || a.rotation != b.rotation) return false;
  const std::u16string& t = a.word.text;
  if (t.size() < 2 || (t.back() != u'-' && t.back() != 0xAD) || !u_isalpha(t[t.size() - 2])) return false;
  if (b.word.text.empty() || !u_islower(b.word.text.front())) return false;
  return t.size() - 1 + b.word.text.size() <= kMaxWordUnits;
}

// Joins a into b, without a's hyphen: b then has a quad for each line part.
void Join(Built& a, Built& b) {
  Word joined;
  Word& x = a.word;
  Word& y = b.word;
  joined.text = x.text.substr(0, x.text.size() - 1) + y.text;
  joined.charQuads.assign(x.charQuads.begin(), x.charQuads.end() - 1);
  joined.charQuads.insert(joined.charQuads.end(), y.charQuads.begin(), y.charQuads.end());
  joined.quads = x.quads;
  joined.quads.insert(joined.quads.end(), y.quads.begin(), y.quads.end());
  const int shift = static_cast<int>(x.text.size()) - 1;
  for (const auto& run : x.styles)
    if (run.first < shift) joined.styles.push_back(run);
  for (const auto& run : y.styles)
    if (joined.styles.empty() || joined.styles.back().second != run.second)
      joined.styles.emplace_back(run.first + shift, run.second);
  joined.attributes = static_cast<ASUns16>(y.attributes | (x.attributes & 0x210) | 0x4 | (joined.styles.size() > 1 ? 0x20 : 0));
  joined.moreAttributes = static_cast<ASUns16>(x.moreAttributes | y.moreAttributes);
  y = std::move(joined);
}

// The character that stands for a word when its line is put in logical
// order: its first strong character, else its first digit, else its first
// character (words are already in logical order within themselves).
char16_t Stand(const Built& w) {
  const std::u16string& t = w.word.text;
  for (std::size_t i = 0; i < t.size();) {
    UChar32 c;
    U16_NEXT(t.data(), i, t.size(), c);
    const UCharDirection d = u_charDirection(c);
    // A character past the basic plane stands as one of its direction.
    if (d == U_LEFT_TO_RIGHT) return c > 0xFFFF ? u'A' : static_cast<char16_t>(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return c > 0xFFFF ? u'\u05D0' : static_cast<char16_t>(c);
  }
  for (char16_t c : t)
    if (NumberPart(c)) return c;
  if (w.rtl) return 0x05D0;
  return t.empty() || U16_IS_SURROGATE(t.front()) ? u'.' : t.front();
}

// A line's words, given left to right as shown, in logical order: the
// order whose display by the bidirectional algorithm is the one shown. The
// line's direction is that of most of its strong words.
void LogicalOrder(std::vector<std::uint32_t>& line, const std::vector<Built>& words) {
  int right = 0, left = 0;
  for (std::uint32_t i : line) {
    const Built& w = words[i];
    right += w.rtl ? 1 : 0;
    left += !w.rtl && FirstStrong(w.word.text) < 0 ? 1 : 0;
  }
  if (right == 0 || line.size() < 2) return;
  // One character a word, a space between each two.
  std::u16string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) text += u' ';
    text += Stand(words[line[i]]);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
  if (bidi == nullptr) return;
  ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                right > left ? 1 : 0, nullptr, &status);
  if (U_FAILURE(status)) return;
  const int32_t length = ubidi_getResultLength(bidi.get());
  if (length != static_cast<int32_t>(text.size())) return;
  std::vector<int32_t> map(static_cast<std::size_t>(length));
  ubidi_getVisualMap(bidi.get(), map.data(), &status);
  if (U_FAILURE(status)) return;
  std::vector<std::uint32_t> out;
  out.reserve(line.size());
  for (int32_t from : map)
    if (from >= 0 && from % 2 == 0) out.push_back(line[static_cast<std::size_t>(from / 2)]);
  if (out.size() == line.size()) line = std::move(out);
}

// Words in reading order: lines by baseline, cut into fragments at wide
// gaps, fragments stacked into regions, regions ordered down columns.
std::vector<std::uint32_t> Layout(std::vector<Built>& words, const PDWordFinderConfigRec& config,
                                  std::vector<bool>& regionEnds) {
  const std::size_t n = words.size();
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  regionEnds.assign(n, false);
  std::vector<std::uint32_t> reading;
  if (config.noXYSort != 0) {
    // Content order: a line ends where the next word leaves its baseline.
    // A space follows a word as in reading order: a space glyph, or a gap
    // to the next word on its line.
    for (std::uint32_t i = 0; i < n; ++i) {
      Built& w = words[i];
      const bool lineEnd = i + 1 == n || words[i + 1].rotation != w.rotation ||
                           std::fabs(words[i + 1].b - w.b) > 0.5 * w.size || words[i + 1].s0 < w.s0;
      if (lineEnd) w.word.attributes |= 0x8000;
      const bool spaced = lineEnd ? w.spaceAfter : w.spaceAfter || w.rtl || words[i + 1].s0 - w.s1 > 0.05 * w.size;
      if (spaced) w.word.attributes |= 0x800;
    }
    if (n > 0) regionEnds[n - 1] = true;
    return order;
  }
  // Lines, in content order: a word goes on the line the content is
  // drawing when it lies on its baseline after it, however far (a
  // contents line and its page number, a line number and its line), or,
  // right to left, meets its start; else it begins a line. Text drawn
  // apart (line numbers drawn after the text, a note in the margin drawn
  // after its line, a superscript's line taken up again) stays where the
  // content puts it, as the raw order of the page reads.
  std::vector<Fragment> fragments;
  auto sameBaseline = [&](const Fragment& f, const Built& w) {
    return f.rotation == w.rotation && std::fabs(w.b - f.b) < 0.5 * std::max(f.size, w.size);
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const Built& w = words[i];
    const double slack = 0.3 * w.size;
    bool into = false;
    if (!fragments.empty()) {
      const Fragment& f = fragments.back();
      const double reach = 1.5 * std::max(f.size, w.size);
      // Right-to-left text drawn in logical order runs back along its line.
      const bool backwards = w.rtl || words[f.words.back()].rtl;
      into = sameBaseline(f, w) && (w.s0 >= f.s1 - slack || (backwards && w.s1 <= f.s0 + slack && f.s0 - w.s1 < reach));
    }
    if (!into) {
      Fragment f;
      f.rotation = w.rotation, f.s0 = w.s0, f.s1 = w.s1, f.b = w.b, f.size = w.size, f.top = w.top, f.bottom = w.bottom;
      fragments.push_back(std::move(f));
    }
    Fragment& f = fragments.back();
    f.words.push_back(i);
    f.s0 = std::min(f.s0, w.s0);
    f.s1 = std::max(f.s1, w.s1);
    f.size = std::max(f.size, w.size);
    f.top = std::max(f.top, w.top);
    f.bottom = std::min(f.bottom, w.bottom);
  }
  for (Fragment& f : fragments)
    std::stable_sort(f.words.begin(), f.words.end(), [&](std::uint32_t x, std::uint32_t y) { return words[x].s0 < words[y].s0; });
  // Regions: a line joins the region drawn just before it when that
  // region's last line lies just above it and overlaps it across.
  std::vector<Block> blocks;
  for (std::uint32_t fi = 0; fi < fragments.size(); ++fi) {
    const Fragment& f = fragments[fi];
    Block* into = nullptr;
    if (!blocks.empty()) {
      Block& b = blocks.back();
      const double drop = b.lastB - f.b;
      const bool close = config.ignoreLineGaps != 0 ? drop > 0 : drop > 0 && drop <= 2.1 * std::max(b.size, f.size);
      const double ratio = f.size > b.size ? f.size / b.size : b.size / f.size;
      if (b.rotation == f.rotation && close && ratio < 1.6 && Overlap(b.s0, b.s1, f.s0, f.s1)) into = &b;
    }
    if (into == nullptr) {
      blocks.push_back(Block{{}, f.rotation, f.s0, f.s1, f.top, f.bottom, f.b, f.size});
      into = &blocks.back();
    }
    into->fragments.push_back(fi);
    into->s0 = std::min(into->s0, f.s0), into->s1 = std::max(into->s1, f.s1);
    into->bottom = std::min(into->bottom, f.bottom), into->lastB = f.b, into->size = f.size;
  }
  // Regions of three lines or more whose lines are centered on one
  // middle, their starts ragged (a box of a family tree, a title block, a
  // verse): two lines at least start well in from the region's start (an
  // index's group under a centered letter, its entries filled out to the
  // width, is no box).
  for (Block& b : blocks) {
    if (b.fragments.size() < 3) continue;
    const double mid0 = 0.5 * (fragments[b.fragments[0]].s0 + fragments[b.fragments[0]].s1);
    bool centered = true;
    for (std::uint32_t fi : b.fragments) {
      const Fragment& f = fragments[fi];
      if (std::fabs(0.5 * (f.s0 + f.s1) - mid0) > std::min(f.size, b.size)) centered = false;
    }
    int ragged = 0;
    for (std::uint32_t fi : b.fragments) ragged += fragments[fi].s0 > b.s0 + 2 * b.size ? 1 : 0;
    b.centered = centered && ragged >= 2;
  }
  // Regions in reading order: the content's order (a column read whole
  // before the next), except that of two paragraphs (regions of more
  // than a line, at least 12 ems wide) across a common stretch (more
  // than half the narrower's width, in one column) the one wholly above
  // comes first when they are neighbours, and of two side by side at a
  // common height the left one, its column's run before the other's.
  // Other regions (labels and boxes over a drawing, headings, a
  // column of line numbers, text of another turn) keep the content's
  // order.
  std::vector<std::uint32_t> sequence;
  const std::size_t m = blocks.size();
  // One above the other in one column: their left edges in line, or one
  // within the other's stretch. Regions staggered, each standing out on
  // its own side (columns whose long lines run on into the next), are
  // columns of their own.
  auto oneColumn = [](const Block& a, const Block& b) {
    const double slack = 2 * std::min(a.size, b.size);
    return std::fabs(a.s0 - b.s0) <= slack || (a.s0 >= b.s0 - slack && a.s1 <= b.s1 + slack) ||
           (b.s0 >= a.s0 - slack && b.s1 <= a.s1 + slack);
  };
  // Of two columns side by side at a common height (a line of one running
  // a little into the gutter), the left one first.
  auto sideBySide = [](const Block& a, const Block& b) {
    const double narrower = std::min(a.s1 - a.s0, b.s1 - b.s0);
    return Overlap(a.bottom, a.top, b.bottom, b.top) && a.s0 < b.s0 && a.s1 - b.s0 <= 0.25 * narrower;
  };
  // a above b: no band of more than six lines between them, across their
  // common stretch, that no other region of the page fills.
  std::vector<std::pair<double, double>> between;
  auto neighbours = [&](const Block& a, const Block& b) {
    const double most = 6 * std::max(a.size, b.size);
    if (a.bottom - b.top <= most) return true;
    const double lo = std::max(a.s0, b.s0), hi = std::min(a.s1, b.s1);
    between.clear();
    for (const Block& c : blocks)
      if (c.rotation == a.rotation && Overlap(c.s0, c.s1, lo, hi) && c.top <= a.bottom + 0.25 * a.size &&
          c.bottom >= b.top - 0.25 * b.size && c.top > b.top && c.bottom < a.bottom &&
          (c.fragments.size() == 1 || c.s1 - c.s0 >= 12 * c.size))
        between.emplace_back(c.top, c.bottom);
    std::sort(between.begin(), between.end(), std::greater<>());
    double reached = a.bottom;
    for (const auto& [top, bottom] : between) {
      if (reached - top > most) return false;
      reached = std::min(reached, bottom);
    }
    return reached - b.top <= most;
  };
  auto before = [&](const Block& a, const Block& b) {
    // Text of another turn (labels set up the side of a drawing, a stamp
    // in the margin) keeps the content's order: places along different
    // baselines do not compare.
    if (a.rotation != b.rotation) return false;
    auto paragraph = [](const Block& r) { return r.fragments.size() > 1 && r.s1 - r.s0 >= 12 * r.size; };
    if (!paragraph(a) || !paragraph(b)) return false;
    // Boxes of centered lines one over another (the boxes of a family
    // tree) are a drawing's, not a column's: they keep the content's
    // order. A centered verse under running text is still read below it.
    if (a.centered && b.centered) return false;
    // Across a common stretch of more than half the narrower one: the one
    // wholly above first (a region that took in a line across the page
    // below a column is read where the content puts it). A line of a
    // column running a little into the gutter leaves the columns side by
    // side: at a common height, the left one first.
    const double narrower = std::min(a.s1 - a.s0, b.s1 - b.s0);
    const double common = std::min(a.s1, b.s1) - std::max(a.s0, b.s0);
    // Regions staggered are columns of their own: the content's order
    // holds between them.
    if (common > 0.5 * narrower && !oneColumn(a, b)) return false;
    // Far apart (a page's foot in a font of its own below a table or
    // columns of another size, drawn before them), they keep the content's
    // order: only neighbours in a column are read down it, those with no
    // empty band of more than six lines between them (headings and other
    // text may fill the room between two paragraphs).
    if (common > 0.5 * narrower)
      return a.bottom >= b.top - 0.25 * std::min(a.size, b.size) && neighbours(a, b);
    // A box of centered lines beside text is a drawing's, not a column.
    return !a.centered && !b.centered && sideBySide(a, b);
  };
  if (m <= 1000) {
    // Runs of regions drawn one after another down one column.
    std::vector<std::uint32_t> run(m, 0), runStart;
    for (std::uint32_t k = 0; k < m; ++k) {
      const Block& p = blocks[k == 0 ? 0 : k - 1];
      const Block& c = blocks[k];
      const bool goesOn = k > 0 && p.rotation == c.rotation && c.top <= p.bottom + 0.25 * std::min(p.size, c.size) &&
                          oneColumn(p, c);
      if (!goesOn) runStart.push_back(k);
      run[k] = static_cast<std::uint32_t>(runStart.size() - 1);
    }
    std::vector<int> preds(m, 0);
    std::vector<std::vector<std::uint32_t>> next(m);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> leftUpTo;
    // Boxes side by side whose tops and feet are in line (a grid of
    // samples) are a row of a table, read row by row.
    auto inRow = [](const Block& a, const Block& b) {
      const double tolerance = 0.5 * std::min(a.size, b.size);
      return std::fabs(a.top - b.top) <= tolerance && std::fabs(a.bottom - b.bottom) <= tolerance;
    };
    for (std::uint32_t a = 0; a < m; ++a)
      for (std::uint32_t b = 0; b < m; ++b)
        if (a != b && before(blocks[a], blocks[b]) && !before(blocks[b], blocks[a])) {
          next[a].push_back(b);
          ++preds[b];
          if (run[a] != run[b] && sideBySide(blocks[a], blocks[b]) && !inRow(blocks[a], blocks[b])) {
            std::uint32_t& last = leftUpTo[{run[a], run[b]}];
            last = std::max(last, a);
          }
        }
    // A column drawn whole goes whole: when a paragraph of the column on
    // the left comes before one beside it, the run of that column drawn up
    // to it comes before all of the right one's run (its heading and its
    // last lines too), so that the two are not read interleaved by height.
    // Gathered by pairs of runs first: one such edge at most for each pair
    // of regions, however many paragraphs the two columns have.
    // A region of the right one's run that reaches back over the left
    // column (a line across the page at its top) is not of that column.
    // The left column's paragraphs read down it below the last one beside
    // the right run (drawn later, apart from it) go before the right run
    // too, when the two are columns of about one width and the right one
    // was drawn first, while they stay in the left column's stretch and no
    // text stands beside them (a sample of a few large glyphs is no text):
    // the left column's foot, past the right column's end. A column with
    // another beside it (the next band of columns, the rows of a table)
    // keeps the content's order.
    std::vector<std::int8_t> beside(m, -1);
    auto besideAny = [&](std::uint32_t z) {
      if (beside[z] < 0) {
        beside[z] = 0;
        for (std::uint32_t o = 0; o < m && beside[z] == 0; ++o)
          if (o != z && blocks[o].rotation == blocks[z].rotation &&
              (blocks[o].fragments.size() > 1 || blocks[o].size < 2 * blocks[z].size) &&
              (sideBySide(blocks[z], blocks[o]) || sideBySide(blocks[o], blocks[z])))
            beside[z] = 1;
      }
      return beside[z] == 1;
    };
    // Text between the two running on past the column's edge (a section
    // across the page under the columns) ends the left column.
    auto crossed = [&](std::uint32_t x, std::uint32_t z) {
      const Block& a = blocks[x];
      const Block& c = blocks[z];
      const double gutter = std::max(a.s1, c.s1) + 2 * std::min(a.size, c.size);
      for (const Block& w : blocks)
        if (&w != &a && &w != &c && w.rotation == c.rotation && w.s1 > gutter && Overlap(w.s0, w.s1, c.s0, c.s1) &&
            Overlap(w.bottom, w.top, c.top, a.bottom))
          return true;
      return false;
    };
    std::vector<std::uint32_t> tail;
    std::vector<bool> inTail(m, false);
    for (const auto& [runs, last] : leftUpTo) {
      double rightStart = blocks[runStart[runs.second]].s1, rightEnd = blocks[runStart[runs.second]].s0;
      for (std::uint32_t y = runStart[runs.second]; y < m && run[y] == runs.second; ++y)
        rightStart = std::min(rightStart, blocks[y].s0), rightEnd = std::max(rightEnd, blocks[y].s1);
      tail.clear();
      for (std::uint32_t x = runStart[runs.first]; x <= last; ++x) tail.push_back(x), inTail[x] = true;
      const std::size_t seeds = tail.size();
      // Only beside a column of about its width: notes in a narrow margin
      // go with the stretch of the text they are set beside.
      // And only where the right column was drawn first: drawn after the
      // left one, what follows it is the page's next part.
      const bool columns = runStart[runs.second] < runStart[runs.first] &&
                           rightEnd - rightStart >= 0.75 * (blocks[last].s1 - blocks[last].s0);
      for (std::size_t t = seeds - 1; columns && t < tail.size(); ++t)
        for (std::uint32_t z : next[tail[t]]) {
          const Block& c = blocks[z];
          const Block& above = blocks[tail[t]];
          if (run[z] == runs.second || z <= last || c.s1 > std::min(rightStart, above.s1 + 2 * above.size) ||
              c.top > above.bottom ||
              inTail[z] || besideAny(z) || crossed(tail[t], z))
            continue;
          tail.push_back(z);
          inTail[z] = true;
        }
      for (std::uint32_t x : tail) inTail[x] = false;
      for (std::uint32_t x : tail)
        for (std::uint32_t y = runStart[runs.second]; y < m && run[y] == runs.second; ++y) {
          const Block& a = blocks[x];
          const Block& b = blocks[y];
          const double narrower = std::min(a.s1 - a.s0, b.s1 - b.s0);
          if (std::min(a.s1, b.s1) - std::max(a.s0, b.s0) > 0.25 * narrower) continue;
          next[x].push_back(y);
          ++preds[y];
        }
    }
    // A heading (a region of one line drawn just before a paragraph, just
    // above it and in line with it) goes with the paragraph it heads: it
    // waits for what the paragraph waits for, so that a column drawn in
    // pieces does not lose its headings to the top of the page.
    std::vector<std::uint32_t> heading(m, m);  // of each paragraph
    bool headed = false;
    for (std::uint32_t p = 1; p < m; ++p) {
      const Block& a = blocks[p - 1];
      const Block& b = blocks[p];
      if (a.fragments.size() != 1 || b.rotation != a.rotation || b.fragments.size() < 2 || b.s1 - b.s0 < 12 * b.size)
        continue;
      const double slack = 2 * std::min(a.size, b.size);
      const double drop = a.bottom - b.top;
      if (drop < -0.25 * b.size || drop > 2.5 * std::max(a.size, b.size)) continue;
      if (std::fabs(a.s0 - b.s0) > slack || a.s1 > b.s1 + slack) continue;
      heading[p] = p - 1;
      headed = true;
    }
    if (headed) {
      for (std::uint32_t x = 0; x < m; ++x)
        for (std::size_t k = 0, edges = next[x].size(); k < edges; ++k) {
          const std::uint32_t h = heading[next[x][k]];
          if (h != m && h != x) {
            next[x].push_back(h);
            ++preds[h];
          }
        }
      for (std::uint32_t p = 0; p < m; ++p)
        if (heading[p] != m) {
          next[heading[p]].push_back(p);
          ++preds[p];
        }
    }
    // Of the regions free to go, the first in content order; on a cycle,
    // the first in content order of those left.
    std::vector<bool> done(m, false);
    for (std::size_t k = 0; k < m; ++k) {
      std::size_t pick = m;
      for (std::size_t c = 0; c < m && pick == m; ++c)
        if (!done[c] && preds[c] == 0) pick = c;
      for (std::size_t c = 0; c < m && pick == m; ++c)
        if (!done[c]) pick = c;
      done[pick] = true;
      sequence.push_back(static_cast<std::uint32_t>(pick));
      for (std::uint32_t b : next[pick]) --preds[b];
    }
  } else {
    for (std::uint32_t b = 0; b < m; ++b) sequence.push_back(b);
  }
  for (std::uint32_t bi : sequence) {
    const Block& b = blocks[bi];
    for (std::size_t k = 0; k < b.fragments.size(); ++k) {
      Fragment& f = fragments[b.fragments[k]];
      if (config.disableCharReordering == 0) LogicalOrder(f.words, words);
      for (std::size_t x = 0; x < f.words.size(); ++x) {
        Built& w = words[f.words[x]];
        const bool last = x + 1 == f.words.size();
        if (last && k + 1 < b.fragments.size()) {
          Built& next = words[fragments[b.fragments[k + 1]].words.front()];
          if (Joinable(w, next, config)) {
            Join(w, next);
            continue;  // the word goes on at the start of the next line
          }
        }
        if (last) w.word.attributes |= 0x8000;
        if (!last) {
          // the gap between the two, on whichever side the next one lies
          const Built& next = words[f.words[x + 1]];
          const double gap = std::max(next.s0 - w.s1, w.s0 - next.s1);
          if (w.spaceAfter || gap > 0.05 * w.size || w.rtl || next.rtl) w.word.attributes |= 0x800;
        }
        if (last && w.spaceAfter) w.word.attributes |= 0x800;
        reading.push_back(f.words[x]);
      }
    }
    if (!reading.empty()) regionEnds[reading.back()] = true;
  }
  return reading;
}

// The glyphs of the page a thread reads, kept from page to page: a buffer
// of thousands of glyphs allocated and freed for each page cost more than
// the text of a small page. One that a hostile page made huge is not kept.
class GlyphBuffer {
 public:
  GlyphBuffer() : glyphs_(Taken() ? own_ : Kept()) {
    if (&glyphs_ == &Kept()) Taken() = true;
    glyphs_.clear();
  }
  ~GlyphBuffer() {
    if (&glyphs_ != &Kept()) return;
    constexpr std::size_t kMostKept = 1 << 14;  // 2 MB
    if (glyphs_.capacity() > kMostKept) {
      std::vector<Glyph>().swap(glyphs_);
    } else {
      glyphs_.clear();
    }
    Taken() = false;
  }
  GlyphBuffer(const GlyphBuffer&) = delete;
  GlyphBuffer& operator=(const GlyphBuffer&) = delete;
  std::vector<Glyph>& Get() { return glyphs_; }

 private:
  static std::vector<Glyph>& Kept() {
    thread_local std::vector<Glyph> kept;
    return kept;
  }
  // A reading inside another one on the thread gets a buffer of its own.
  static bool& Taken() {
    thread_local bool taken = false;
    return taken;
  }
  std::vector<Glyph> own_;
  std::vector<Glyph>& glyphs_;
};

}  // namespace

PageWords FindWords(const pages::Opened& doc, int index, const PDWordFinderConfigRec& config) {
  if (index < 0 || index >= pages::PageCount(doc)) Fail(kErrPageNumber);
  QPDFObjectHandle page = pages::PageAt(doc, index);
  PageWords out;
  GlyphBuffer buffer;
  std::vector<Glyph>& glyphs = buffer.Get();
  // Text that the document's optional-content context hides is not read,
  // as it is not drawn.
  Extractor extractor(doc, config, glyphs, out.styles, slots::PDModel::DocGetOCContext(doc.handle));
  extractor.ReadPage(page);
  if (config.noAnnots == 0) ReadAnnotations(extractor, page);
  CombineMarks(glyphs);
  std::vector<Built> built = Builder(config, glyphs).Words();
  std::vector<bool> regionEnds;
  std::vector<std::uint32_t> reading = Layout(built, config, regionEnds);
  // Reading order for the list; content order kept as indices into it.
  std::vector<std::uint32_t> position(built.size());
  out.words.reserve(built.size());
  for (std::uint32_t r = 0; r < reading.size(); ++r) {
    position[reading[r]] = r;
    Word word = std::move(built[reading[r]].word);
    word.lastInRegion = regionEnds[reading[r]];
    if (word.lastInRegion) word.attributes |= 0x2000;
    out.words.push_back(std::move(word));
  }
  // A word joined into the next line's (the part before a hyphen) is in
  // no list of its own.
  std::vector<bool> placed(built.size(), false);
  for (std::uint32_t r : reading) placed[r] = true;
  out.content.reserve(reading.size());
  for (std::uint32_t i = 0; i < built.size(); ++i)
    if (placed[i]) out.content.push_back(position[i]);
  return out;
}

}  // namespace kestrel::engine::words
