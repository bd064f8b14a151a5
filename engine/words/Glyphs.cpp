// Glyph extraction over qpdf's tokenizer and the fonts layer, and the
// building of words, lines and regions from the glyphs.
#include "engine/words/Glyphs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/cos/StreamPipes.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::words {
namespace {

using cos::Fail;

// Forms drawn inside forms deeper than this are not read; a form that
// draws itself stops at its first repetition.
constexpr int kMaxFormDepth = 16;
// Forms drawn on one page beyond this are not read: forms each drawing the
// next many times would otherwise multiply into billions of readings.
constexpr std::size_t kMaxFormDraws = std::size_t{1} << 16;
// Glyphs of one page beyond this are not read: a hostile page cannot make
// the analysis run out of memory.
constexpr std::size_t kMaxGlyphs = std::size_t{1} << 21;
constexpr std::size_t kMaxStateDepth = 256;
constexpr std::size_t kMaxOperands = 64;
constexpr std::size_t kMaxArrayItems = 1u << 16;
// Marked content nested deeper than this is read as if unmarked; an
// inline property list longer than this is not read.
constexpr std::size_t kMaxMarkDepth = 256;
constexpr std::size_t kMaxInlineDict = 1u << 16;

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this, then m
  Matrix Then(const Matrix& m) const {
    return {a * m.a + b * m.c,       a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d,       e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  Point Apply(double x, double y) const { return {x * a + y * c + e, x * b + y * d + f}; }
};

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
};

struct FontState {
  std::shared_ptr<const fonts::LoadedFont> font;
  CosObj dict;
  double ascent = 0.9, descent = -0.2;  // of the em
};

struct State {
  Matrix ctm;
  PDColorValueRec fill;  // black gray
  int fillComponents = 1;
  FontState font;
  bool hasFont = false;
  double size = 0, charSpace = 0, wordSpace = 0, scale = 1, leading = 0, rise = 0;
  int render = 0;
};

ASFixed ToFixed(double v) {
  if (!(v == v)) return 0;
  const double scaled = std::round(v * 65536.0);
  if (scaled >= 2147483647.0) return kFixedMax;
  if (scaled <= -2147483647.0) return kFixedMin;
  return static_cast<ASFixed>(scaled);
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

// The decoded bytes of a content (a stream or an array of them), within
// the engine's limit of decoded bytes.
std::string ContentBytes(QPDFObjectHandle content, std::size_t& budget) {
  std::vector<QPDFObjectHandle> streams;
  if (content.isArray()) {
    for (auto& item : content.aitems()) streams.push_back(item);
  } else {
    streams.push_back(content);
  }
  std::string data;
  for (QPDFObjectHandle& stream : streams) {
    if (!stream.isStream()) continue;
    QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
    if (filter.isArray() && static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) {
      Fail(kErrTooManyFilters);
    }
    std::string decoded;
    bool filtered = false;
    bool ok = false;
    Pl_String sink("kestrel words", nullptr, decoded);
    cos::LimitPipeline limited(&sink, budget);
    try {
      ok = stream.pipeStreamData(&limited, &filtered, 0, qpdf_dl_generalized, true, false);
    } catch (const cos::CosError&) {
      throw;
    } catch (const std::exception&) {
      ok = false;
    }
    if (limited.Full()) Fail(kErrStreamTooLarge);
    if (!filtered) decoded.clear();
    budget -= std::min(budget, decoded.size());
    data += decoded;
    data += '\n';
    if (!ok || !filtered) break;  // what decoded before the damage stands
  }
  return data;
}

bool IsSpace(char16_t c, bool trustNBSpace) {
  return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x3000 || (c == 0xA0 && !trustNBSpace);
}

Quad Slice(const Quad& q, double from, double to) {
  auto lerp = [](Point a, Point b, double t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
  return Quad{lerp(q.bl, q.br, from), lerp(q.bl, q.br, to), lerp(q.tl, q.tr, to), lerp(q.tl, q.tr, from)};
}

// Reads contents into glyphs.
class Extractor {
 public:
  Extractor(const pages::Opened& doc, const PDWordFinderConfigRec& config, std::vector<Glyph>& glyphs,
            std::vector<Style>& styles, PDOCContext context)
      : doc_(doc), config_(config), glyphs_(glyphs), styles_(styles), context_(context) {}

  // Whether an /OC value (a group or a membership) lets its content show
  // in the document's context, as the renderer asks it.
  bool Visible(QPDFObjectHandle oc) {
    if (context_ == nullptr || !oc.isDictionary()) return true;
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

  void Run(QPDFObjectHandle content, QPDFObjectHandle resources, const Matrix& ctm, bool annotation) {
    State state;
    state.ctm = ctm;
    annotation_ = annotation;
    Read(content, resources, state, 0);
  }

 private:
  enum class Kind { kNumber, kName, kString, kArray, kDict, kOther };
  struct Item {
    Kind kind = Kind::kOther;
    double number = 0;
    std::string text;                // a name, a string, or an inline dictionary's syntax
    std::vector<std::pair<bool, std::string>> array;  // (is number, value) of a TJ array
  };

  void Read(QPDFObjectHandle content, QPDFObjectHandle resources, State& outer, int depth) {
    std::string data = ContentBytes(content, budget_);
    Buffer buffer(reinterpret_cast<unsigned char*>(data.data()), data.size());
    auto input = std::make_shared<BufferInputSource>("content", &buffer);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    std::vector<Item> operands;
    std::vector<State> saved;
    State state = outer;
    Matrix tm, tlm;
    int nesting = 0;
    Item* array = nullptr;
    // Marked content is closed within the content that opened it.
    struct Closing {
      Extractor& self;
      std::size_t floor, overflow;
      ~Closing() {
        while (self.marks_.size() > self.floor_) self.CloseMark();
        self.floor_ = floor;
        self.overflow_ = overflow;
      }
    } closing{*this, floor_, overflow_};
    floor_ = marks_.size();
    overflow_ = 0;
    while (glyphs_.size() < kMaxGlyphs) {
      const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) break;
      if (nesting > 0) {
        if (array != nullptr && array->kind == Kind::kDict) {
          // an inline property list, kept as syntax to parse if a BDC takes it
          if (array->text.size() < kMaxInlineDict) {
            array->text += type == QPDFTokenizer::tt_string ? "<" + QUtil::hex_encode(token.getValue()) + ">"
                                                           : token.getRawValue();
            array->text += ' ';
          } else {
            array->kind = Kind::kOther;
          }
        }
        // inside an array or a dictionary: only a TJ array's strings and numbers count
        if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) {
          ++nesting;
        } else if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) {
          --nesting;
          if (nesting == 0) array = nullptr;
        } else if (array != nullptr && array->kind == Kind::kArray && nesting == 1 &&
                   array->array.size() < kMaxArrayItems) {
          if (type == QPDFTokenizer::tt_string) array->array.emplace_back(false, token.getValue());
          else if (type == QPDFTokenizer::tt_integer || type == QPDFTokenizer::tt_real)
            array->array.emplace_back(true, token.getValue());
        }
        continue;
      }
      switch (type) {
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open:
          nesting = 1;
          array = Push(operands, type == QPDFTokenizer::tt_array_open ? Kind::kArray : Kind::kDict);
          if (array != nullptr && array->kind == Kind::kDict) array->text = "<< ";
          break;
        case QPDFTokenizer::tt_integer:
        case QPDFTokenizer::tt_real: {
          Item* item = Push(operands, Kind::kNumber);
          if (item != nullptr) {
            const double v = std::strtod(token.getValue().c_str(), nullptr);
            item->number = std::isfinite(v) ? v : 0;
          }
          break;
        }
        case QPDFTokenizer::tt_name: {
          Item* item = Push(operands, Kind::kName);
          if (item != nullptr) item->text = token.getValue();
          break;
        }
        case QPDFTokenizer::tt_string: {
          Item* item = Push(operands, Kind::kString);
          if (item != nullptr) item->text = token.getValue();
          break;
        }
        case QPDFTokenizer::tt_word: {
          const std::string& op = token.getValue();
          if (op == "ID") {
            char one = 0;
            input->read(&one, 1);
            tokenizer.expectInlineImage(input);
            tokenizer.readToken(input, "content", true);
          } else if (op == "true" || op == "false" || op == "null") {
            Push(operands, Kind::kOther);
            break;
          }
          Operator(op, operands, state, saved, tm, tlm, resources, depth);
          operands.clear();
          break;
        }
        default:
          Push(operands, Kind::kOther);
          break;
      }
    }
  }

  static Item* Push(std::vector<Item>& operands, Kind kind) {
    if (operands.size() >= kMaxOperands) return nullptr;
    operands.push_back(Item{kind, 0, {}, {}});
    return &operands.back();
  }

  static bool Numbers(const std::vector<Item>& ops, std::size_t n) {
    if (ops.size() < n) return false;
    for (std::size_t i = ops.size() - n; i < ops.size(); ++i)
      if (ops[i].kind != Kind::kNumber) return false;
    return true;
  }
  static double Num(const std::vector<Item>& ops, std::size_t fromEnd) { return ops[ops.size() - fromEnd].number; }

  void Operator(const std::string& op, std::vector<Item>& ops, State& state, std::vector<State>& saved, Matrix& tm,
                Matrix& tlm, QPDFObjectHandle resources, int depth) {
    const char c0 = op.empty() ? 0 : op[0];
    if (op == "q") {
      if (saved.size() < kMaxStateDepth) saved.push_back(state);
    } else if (op == "Q") {
      if (!saved.empty()) {
        state = saved.back();
        saved.pop_back();
      }
    } else if (op == "cm") {
      if (Numbers(ops, 6)) {
        Matrix m{Num(ops, 6), Num(ops, 5), Num(ops, 4), Num(ops, 3), Num(ops, 2), Num(ops, 1)};
        Matrix made = m.Then(state.ctm);
        if (Finite(made)) state.ctm = made;
      }
    } else if (op == "BT") {
      tm = tlm = Matrix{};
    } else if (op == "Tf") {
      if (ops.size() >= 2 && ops[ops.size() - 2].kind == Kind::kName && ops.back().kind == Kind::kNumber) {
        state.size = ops.back().number;
        SetFont(state, resources, ops[ops.size() - 2].text);
      }
    } else if (c0 == 'T' && op.size() == 2) {
      switch (op[1]) {
        case 'c': if (Numbers(ops, 1)) state.charSpace = Num(ops, 1); break;
        case 'w': if (Numbers(ops, 1)) state.wordSpace = Num(ops, 1); break;
        case 'z': if (Numbers(ops, 1)) state.scale = Num(ops, 1) / 100; break;
        case 'L': if (Numbers(ops, 1)) state.leading = Num(ops, 1); break;
        case 's': if (Numbers(ops, 1)) state.rise = Num(ops, 1); break;
        case 'r': if (Numbers(ops, 1)) state.render = static_cast<int>(std::clamp(Num(ops, 1), -1.0, 8.0)); break;
        case 'd':
        case 'D':
          if (Numbers(ops, 2)) {
            if (op[1] == 'D') state.leading = -Num(ops, 1);
            tlm = Matrix{1, 0, 0, 1, Num(ops, 2), Num(ops, 1)}.Then(tlm);
            tm = tlm;
          }
          break;
        case 'm':
          if (Numbers(ops, 6)) {
            Matrix m{Num(ops, 6), Num(ops, 5), Num(ops, 4), Num(ops, 3), Num(ops, 2), Num(ops, 1)};
            if (Finite(m)) tm = tlm = m;
          }
          break;
        case '*':
          tlm = Matrix{1, 0, 0, 1, 0, -state.leading}.Then(tlm);
          tm = tlm;
          break;
        case 'j':
          if (!ops.empty() && ops.back().kind == Kind::kString) Show(ops.back().text, state, tm);
          break;
        case 'J':
          if (!ops.empty() && ops.back().kind == Kind::kArray) {
            for (const auto& [number, value] : ops.back().array) {
              if (number) {
                const double n = std::strtod(value.c_str(), nullptr);
                if (std::isfinite(n)) Advance(tm, -n / 1000 * state.size * state.scale, state);
              } else {
                Show(value, state, tm);
              }
            }
          }
          break;
        default:
          break;
      }
    } else if (op == "'" || op == "\"") {
      if (op == "\"" && ops.size() >= 3 && ops[ops.size() - 3].kind == Kind::kNumber &&
          ops[ops.size() - 2].kind == Kind::kNumber) {
        state.wordSpace = ops[ops.size() - 3].number;
        state.charSpace = ops[ops.size() - 2].number;
      }
      tlm = Matrix{1, 0, 0, 1, 0, -state.leading}.Then(tlm);
      tm = tlm;
      if (!ops.empty() && ops.back().kind == Kind::kString) Show(ops.back().text, state, tm);
    } else if (op == "g" || op == "rg" || op == "k") {
      const int n = op == "g" ? 1 : op == "rg" ? 3 : 4;
      if (Numbers(ops, static_cast<std::size_t>(n))) SetFill(state, ops, n);
    } else if (op == "sc" || op == "scn") {
      // Spaces other than the device ones give their values by their count
      // of components: 1 gray, 3 RGB, 4 CMYK; patterns and others black.
      std::size_t n = 0;
      while (n < ops.size() && ops[ops.size() - 1 - n].kind == Kind::kNumber) ++n;
      if (n == 1 || n == 3 || n == 4) SetFill(state, ops, static_cast<int>(n));
    } else if (op == "cs") {
      state.fill = PDColorValueRec{};
      if (!ops.empty() && ops.back().kind == Kind::kName) {
        const std::string& name = ops.back().text;
        if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") {
          state.fill.space = 1;
        } else if (name == "/DeviceCMYK" || name == "/CMYK") {
          state.fill.space = 2;
          state.fill.value[3] = kFixedOne;
        }
      }
    } else if (op == "Do") {
      if (!ops.empty() && ops.back().kind == Kind::kName) Draw(ops.back().text, state, resources, depth);
    } else if (op == "BMC" || op == "BDC") {
      OpenMark(op == "BDC" ? ops : std::vector<Item>{}, resources);
    } else if (op == "EMC") {
      if (overflow_ > 0) {
        --overflow_;
      } else if (marks_.size() > floor_) {
        CloseMark();
      }
    }
  }

  // A marked-content span: hidden when its optional content is off, and
  // read as its /ActualText when it has one.
  struct Mark {
    bool hidden = false;
    bool actual = false;
    std::u16string text;
    std::size_t from = 0;  // the first glyph it covers
  };

  void OpenMark(const std::vector<Item>& ops, QPDFObjectHandle resources) {
    if (marks_.size() >= kMaxMarkDepth) {
      ++overflow_;
      return;
    }
    Mark mark;
    mark.from = glyphs_.size();
    if (ops.size() >= 2 && ops[ops.size() - 2].kind == Kind::kName) {
      const Item& last = ops.back();
      QPDFObjectHandle properties;
      if (last.kind == Kind::kName) {
        properties = Sub(resources, "/Properties");
        if (!properties.isNull()) properties = properties.getKey(last.text);
      } else if (last.kind == Kind::kDict) {
        try {
          properties = QPDFObjectHandle::parse(last.text, "marked content");
        } catch (const std::exception&) {
          properties = QPDFObjectHandle::newNull();
        }
      }
      if (properties.isDictionary()) {
        if (ops[ops.size() - 2].text == "/OC") mark.hidden = !Visible(properties);
        QPDFObjectHandle actual = properties.getKey("/ActualText");
        if (actual.isString()) {
          mark.actual = true;
          mark.text = Utf8ToUtf16(actual.getUTF8Value());
        }
      }
    }
    if (mark.hidden) ++hidden_;
    marks_.push_back(std::move(mark));
  }

  void CloseMark() {
    Mark mark = std::move(marks_.back());
    marks_.pop_back();
    if (mark.hidden) --hidden_;
    if (!mark.actual || mark.from >= glyphs_.size()) return;  // a span over no glyphs adds nothing
    // The span's text in place of its glyphs, its characters spread evenly
    // over the stretch from the first glyph's start to the last one's end.
    const Glyph first = glyphs_[mark.from];
    const Glyph& lastGlyph = glyphs_.back();
    const Quad whole{first.quad.bl, lastGlyph.quad.br, lastGlyph.quad.tr, first.quad.tl};
    const Point from = first.origin, to = lastGlyph.end;
    double size = 0;
    bool invisible = true, annotation = false;
    for (std::size_t i = mark.from; i < glyphs_.size(); ++i) {
      size = std::max(size, glyphs_[i].size);
      invisible = invisible && glyphs_[i].invisible;
      annotation = annotation || glyphs_[i].annotation;
    }
    glyphs_.resize(mark.from);
    std::vector<std::u16string> characters;
    for (std::size_t i = 0; i < mark.text.size(); ++i) {
      const bool pair = U16_IS_LEAD(mark.text[i]) && i + 1 < mark.text.size() && U16_IS_TRAIL(mark.text[i + 1]);
      characters.push_back(mark.text.substr(i, pair ? 2 : 1));
      if (pair) ++i;
    }
    const std::size_t n = characters.size();
    for (std::size_t i = 0; i < n && glyphs_.size() < kMaxGlyphs; ++i) {
      const double t0 = static_cast<double>(i) / n, t1 = static_cast<double>(i + 1) / n;
      Glyph g;
      g.text = std::move(characters[i]);
      g.quad = Slice(whole, t0, t1);
      g.origin = {from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0};
      g.end = {from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1};
      g.size = size;
      g.style = first.style;
      g.space = std::all_of(g.text.begin(), g.text.end(), [&](char16_t c) { return IsSpace(c, config_.trustNBSpace != 0); });
      g.invisible = invisible;
      g.annotation = annotation;
      glyphs_.push_back(std::move(g));
    }
  }

  static void SetFill(State& state, const std::vector<Item>& ops, int n) {
    PDColorValueRec color;
    color.space = static_cast<PDColorSpace>(n == 1 ? 0 : n == 3 ? 1 : 2);
    for (int i = 0; i < n; ++i) {
      const double v = std::clamp(Num(ops, static_cast<std::size_t>(n - i)), 0.0, 1.0);
      color.value[i] = ToFixed(v);
    }
    state.fill = color;
  }

  void SetFont(State& state, QPDFObjectHandle resources, const std::string& name) {
    state.hasFont = false;
    QPDFObjectHandle fontsDict = Sub(resources, "/Font");
    if (fontsDict.isNull()) return;
    QPDFObjectHandle dict = fontsDict.getKey(name);
    if (!dict.isDictionary()) return;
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
      }
      found = fonts_.emplace(dict.getObjectPtr(), made).first;
    }
    if (found->second.font == nullptr) return;
    state.font = found->second;
    state.hasFont = true;
  }

  void Draw(const std::string& name, const State& state, QPDFObjectHandle resources, int depth) {
    if (depth >= kMaxFormDepth || draws_ >= kMaxFormDraws) return;
    QPDFObjectHandle xobjects = Sub(resources, "/XObject");
    if (xobjects.isNull()) return;
    QPDFObjectHandle form = xobjects.getKey(name);
    if (!form.isStream() || !form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) return;
    if (!Visible(form.getDict().getKey("/OC"))) return;
    const QPDFObject* key = form.getObjectPtr();
    if (!drawing_.insert(key).second) return;  // a form inside itself
    ++draws_;
    QPDFObjectHandle own = Sub(form.getDict(), "/Resources");
    State inner = state;
    inner.ctm = MatrixOf(form.getDict().getKey("/Matrix")).Then(state.ctm);
    try {
      Read(form, own.isNull() ? resources : own, inner, depth + 1);
    } catch (...) {
      drawing_.erase(key);
      throw;
    }
    drawing_.erase(key);
  }

  static void Advance(Matrix& tm, double tx, const State&) { tm = Matrix{1, 0, 0, 1, tx, 0}.Then(tm); }

  int StyleOf(const State& state, double size) {
    const double rounded = std::round(size * 100) / 100;
    for (int i = static_cast<int>(styles_.size()) - 1; i >= 0 && i >= static_cast<int>(styles_.size()) - 8; --i) {
      const Style& s = styles_[static_cast<std::size_t>(i)];
      if (s.fontSize == rounded && s.font.a == state.font.dict.a && s.font.b == state.font.dict.b &&
          std::memcmp(&s.color, &state.fill, sizeof s.color) == 0)
        return i;
    }
    styles_.push_back(Style{state.fill, rounded, state.font.dict});
    return static_cast<int>(styles_.size()) - 1;
  }

  void Show(const std::string& bytes, const State& state, Matrix& tm) {
    if (!state.hasFont) return;
    const fonts::LoadedFont& font = *state.font.font;
    decoded_.clear();
    font.Decode(bytes, decoded_);
    const bool invisible = state.render == 3 || state.render == 7;
    const bool vertical = font.wMode != 0;
    const bool type3 = font.subtype == "Type3";
    for (const PDEGlyphInfo& info : decoded_) {
      if (glyphs_.size() >= kMaxGlyphs) return;
      const double w = (type3 && !vertical ? info.width : info.width) / 1000.0;
      const Matrix trm = Matrix{state.size * state.scale, 0, 0, state.size, 0, state.rise}.Then(tm).Then(state.ctm);
      const bool skip = (invisible && config_.noTextRenderMode3 != 0) || hidden_ > 0;
      if (!skip && Finite(trm) && state.size != 0) {
        Glyph g;
        if (info.unicodeLength > 0) {
          g.text.assign(info.unicode, info.unicode + info.unicodeLength);
        } else {
          g.noUnicode = true;
          const bool guess = config_.unknownToStdEnc != 0 || config_.noEncodingGuess == 0;
          if (guess && info.code >= 0x20 && info.code < 0x7F && info.byteLength == 1)
            g.text = std::u16string(1, static_cast<char16_t>(info.code));
          else
            g.text = u"\uFFFD";
        }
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
          g.quad.bl = trm.Apply(0, state.font.descent);
          g.quad.br = trm.Apply(w, state.font.descent);
          g.quad.tr = trm.Apply(w, state.font.ascent);
          g.quad.tl = trm.Apply(0, state.font.ascent);
          g.origin = trm.Apply(0, 0);
          g.end = trm.Apply(w, 0);
        }
        const Point up = {trm.c, trm.d};
        g.size = std::hypot(up.x, up.y);
        if (vertical) g.size = std::hypot(trm.a, trm.b);
        g.invisible = invisible;
        g.annotation = annotation_;
        g.style = StyleOf(state, std::fabs(state.size) * std::hypot(tm.Then(state.ctm).c, tm.Then(state.ctm).d));
        if (g.size > 0 && std::isfinite(g.size)) glyphs_.push_back(std::move(g));
      }
      double advance;
      if (vertical) {
        advance = w * state.size + state.charSpace;
        tm = Matrix{1, 0, 0, 1, 0, advance}.Then(tm);
      } else {
        advance = (w * state.size + state.charSpace + (info.byteLength == 1 && info.code == 32 ? state.wordSpace : 0)) *
                  state.scale;
        Advance(tm, advance, state);
      }
    }
  }

  const pages::Opened& doc_;
  const PDWordFinderConfigRec& config_;
  std::vector<Glyph>& glyphs_;
  std::vector<Style>& styles_;
  std::unordered_map<const QPDFObject*, FontState> fonts_;
  std::unordered_set<const QPDFObject*> drawing_;
  std::vector<PDEGlyphInfo> decoded_;
  std::size_t budget_ = limits::kMaxDecodedStreamBytes;
  std::size_t draws_ = 0;
  bool annotation_ = false;
  PDOCContext context_ = nullptr;
  std::unordered_map<const QPDFObject*, bool> visible_;
  std::vector<Mark> marks_;
  std::size_t floor_ = 0;     // marks of the content being read lie above it
  std::size_t overflow_ = 0;  // spans past the depth limit not yet closed
  int hidden_ = 0;            // open spans that hide their content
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
    extractor.Run(normal, resources, ctm, true);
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

bool RightToLeft(const std::u16string& text) {
  for (char16_t c : text) {
    const UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    if (d == U_LEFT_TO_RIGHT) return false;
  }
  return false;
}

// Whether a text's first strong character is left to right.
bool LeftToRight(const std::u16string& text) {
  for (char16_t c : text) {
    const UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return false;
    if (d == U_LEFT_TO_RIGHT) return true;
  }
  return false;
}

bool NumberPart(char16_t c) {
  const UCharDirection d = u_charDirection(c);
  return d == U_EUROPEAN_NUMBER || d == U_ARABIC_NUMBER;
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
  double last = 0;  // the size of its last glyph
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

class Builder {
 public:
  Builder(const PDWordFinderConfigRec& config, std::vector<Glyph>& glyphs) : config_(config), glyphs_(glyphs) {}

  std::vector<Built> Words() {
    RemoveDuplicates();
    for (std::size_t i = 0; i < glyphs_.size(); ++i) Add(glyphs_[i]);
    Finish();
    return std::move(words_);
  }

 private:
  void RemoveDuplicates() {
    if (config_.preserveRedundantChars != 0) return;
    // The same character drawn again at (nearly) the same place, as fake
    // bold and shadows do, is read once.
    std::vector<Glyph> kept;
    kept.reserve(glyphs_.size());
    for (Glyph& g : glyphs_) {
      bool duplicate = false;
      if (!g.space) {
        const std::size_t from = kept.size() > 16 ? kept.size() - 16 : 0;
        for (std::size_t i = kept.size(); i-- > from;) {
          const Glyph& k = kept[i];
          if (k.text == g.text && std::fabs(k.origin.x - g.origin.x) < 0.1 * g.size &&
              std::fabs(k.origin.y - g.origin.y) < 0.1 * g.size) {
            duplicate = true;
            break;
          }
        }
      }
      if (!duplicate) kept.push_back(std::move(g));
    }
    glyphs_ = std::move(kept);
  }

  void Add(const Glyph& g) {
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
    if (open_) {
      const double gap = o.s - current_.s1;
      // Raised and lowered letters (superscripts, the A of a logo) stay
      // in their word; a gap of a tenth of the word's size ends it.
      const bool sameLine = rotation == current_.rotation && std::fabs(o.b - current_.b) < 0.5 * std::max(g.size, current_.size);
      const bool near = config_.ignoreCharGaps != 0 ? gap > -g.size && gap < 3 * g.size
                                                    : gap < 0.1 * current_.last && gap > -std::max(g.size, current_.size);
      if (!sameLine || !near || current_.spaceAfter) {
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
    Append(g, rotation, o, e);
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
    for (std::size_t i = 0; i < n; ++i) {
      w.charQuads.push_back(n == 1 ? g.quad : Slice(g.quad, static_cast<double>(i) / n, static_cast<double>(i + 1) / n));
    }
    w.text += text;
    (void)rotation;
    current_.s1 = std::max(current_.s1, e.s);
    current_.s0 = std::min(current_.s0, o.s);
    current_.size = std::max(current_.size, g.size);
    current_.last = g.size;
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
    if (config_.disableCharReordering == 0 && RightToLeft(w.word.text)) {
      // Shown in visual order: the logical order runs right to left.
      w.rtl = true;
      w.word.attributes |= 0x400;
      std::reverse(w.word.text.begin(), w.word.text.end());
      std::reverse(w.word.charQuads.begin(), w.word.charQuads.end());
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
  std::vector<Built> words_;
  Built current_;
  bool open_ = false;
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
  for (char16_t c : t) {
    const UCharDirection d = u_charDirection(c);
    if (d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return c;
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
    left += !w.rtl && LeftToRight(w.word.text) ? 1 : 0;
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
  // contents line and its page number, a line number and its line), or
  // meets its start or end; else it begins a line. Text drawn apart (line
  // numbers drawn after the text, a superscript's line taken up again)
  // stays where the content puts it, as the raw order of the page reads.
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
      into = sameBaseline(f, w) && (w.s0 >= f.s1 - slack || (w.s1 <= f.s0 + slack && f.s0 - w.s1 < reach));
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
  // Regions in reading order: the content's order (a column read whole
  // before the next), except that of two paragraphs (regions of more
  // than a line, at least 12 ems wide) across a common stretch the one
  // wholly above comes first, of two side by side at a common height the
  // left one, and text of a lesser turn before the rest. Other regions
  // (labels and boxes over a drawing, headings, a column of line
  // numbers) keep the content's order.
  std::vector<std::uint32_t> sequence;
  const std::size_t m = blocks.size();
  auto before = [&](const Block& a, const Block& b) {
    if (a.rotation != b.rotation) return a.rotation < b.rotation;
    auto paragraph = [](const Block& r) { return r.fragments.size() > 1 && r.s1 - r.s0 >= 12 * r.size; };
    if (!paragraph(a) || !paragraph(b)) return false;
    // wholly above: a region that took in a line across the page below a
    // column is read where the content puts it
    if (Overlap(a.s0, a.s1, b.s0, b.s1)) return a.bottom >= b.top - 0.25 * std::min(a.size, b.size);
    return Overlap(a.bottom, a.top, b.bottom, b.top) && a.s1 <= b.s0;
  };
  if (m <= 1000) {
    std::vector<int> preds(m, 0);
    std::vector<std::vector<std::uint32_t>> next(m);
    for (std::uint32_t a = 0; a < m; ++a)
      for (std::uint32_t b = 0; b < m; ++b)
        if (a != b && before(blocks[a], blocks[b]) && !before(blocks[b], blocks[a])) {
          next[a].push_back(b);
          ++preds[b];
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

}  // namespace

PageWords FindWords(const pages::Opened& doc, int index, const PDWordFinderConfigRec& config) {
  if (index < 0 || index >= pages::PageCount(doc)) Fail(kErrPageNumber);
  QPDFObjectHandle page = pages::PageAt(doc, index);
  PageWords out;
  std::vector<Glyph> glyphs;
  // Text that the document's optional-content context hides is not read,
  // as it is not drawn.
  Extractor extractor(doc, config, glyphs, out.styles, slots::PDModel::DocGetOCContext(doc.handle));
  QPDFObjectHandle resources = pages::Inherited(page, "/Resources");
  extractor.Run(page.getKey("/Contents"), resources, Matrix{}, false);
  if (config.noAnnots == 0) ReadAnnotations(extractor, page);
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
