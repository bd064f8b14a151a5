// The reader of content streams (see ContentParser.h), on qpdf's tokenizer.
// Operands are gathered as numbers or objects; each operator then changes
// the state (q/Q resolved into a stack), builds a path, or makes an element
// that takes the state in force.
#include "engine/content/ContentParser.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/Lexical.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;
using limits::kMaxContentNesting;

// The state of one level of q.
struct Level {
  Matrix ctm;
  CmPtr chain;
  std::shared_ptr<GraphicState> state;
  ClipPtr clip;
};

// A compound operand being read: an array or a dictionary.
struct Compound {
  bool dictionary;
  std::vector<QPDFObjectHandle> items;
};

// The common tokens of content (numbers, operators, plain names, literal
// strings without escapes, hex strings, brackets) read straight from the
// bytes: qpdf's tokenizer reads a character at a time through its input
// source, which cost the drawing of a text page more than its glyphs.
// Anything else (comments, escapes, '#' in names, stray delimiters) is left
// to the tokenizer: false, with `at` unchanged. A token read here ends
// where the tokenizer's would, just after its last byte.
using cos::HexDigitValue;
using cos::IsPdfDelimiter;
using cos::IsPdfSpace;

// A token as the parser reads it: its type and value, the value's room
// kept from token to token (qpdf's tokens copy their raw text and value
// into new strings each time, which cost a text page more than reading it).
struct Token {
  QPDFTokenizer::token_type_e type = QPDFTokenizer::tt_bad;
  std::string value;
  QPDFTokenizer::token_type_e getType() const { return type; }
  const std::string& getValue() const { return value; }
  void Take(const QPDFTokenizer::Token& read) {
    type = read.getType();
    value = read.getValue();
  }
};

// Fills token; on false it may hold anything.
bool QuickToken(std::string_view data, std::size_t& at, Token& token) {
  using T = QPDFTokenizer;
  const auto make = [&](T::token_type_e type, std::string_view value) {
    token.type = type;
    token.value.assign(value.data(), value.size());
  };
  std::size_t i = at;
  while (i < data.size() && IsPdfSpace(static_cast<unsigned char>(data[i]))) ++i;
  if (i == data.size()) {
    make(T::tt_eof, {});
    at = i;
    return true;
  }
  const char c = data[i];
  switch (c) {
    case '[':
    case ']':
      make(c == '[' ? T::tt_array_open : T::tt_array_close, data.substr(i, 1));
      at = i + 1;
      return true;
    case '<': {
      if (i + 1 < data.size() && data[i + 1] == '<') {
        make(T::tt_dict_open, "<<");
        at = i + 2;
        return true;
      }
      std::string& value = token.value;
      value.clear();
      int high = -1;
      for (std::size_t j = i + 1; j < data.size(); ++j) {
        const auto b = static_cast<unsigned char>(data[j]);
        if (b == '>') {
          if (high >= 0) value.push_back(static_cast<char>(high << 4));
          token.type = T::tt_string;
          at = j + 1;
          return true;
        }
        if (IsPdfSpace(b)) continue;
        const int v = HexDigitValue(b);
        if (v < 0) return false;
        if (high < 0) {
          high = v;
        } else {
          value.push_back(static_cast<char>(high << 4 | v));
          high = -1;
        }
      }
      return false;
    }
    case '>':
      if (i + 1 < data.size() && data[i + 1] == '>') {
        make(T::tt_dict_close, ">>");
        at = i + 2;
        return true;
      }
      return false;
    case '(': {
      int depth = 1;
      for (std::size_t j = i + 1; j < data.size(); ++j) {
        const char b = data[j];
        if (b == '\\' || b == '\r') return false;  // escapes and line ends are the tokenizer's
        if (b == '(') ++depth;
        if (b == ')' && --depth == 0) {
          make(T::tt_string, data.substr(i + 1, j - i - 1));
          at = j + 1;
          return true;
        }
      }
      return false;
    }
    case '/': {
      std::size_t j = i + 1;
      while (j < data.size() && !IsPdfSpace(static_cast<unsigned char>(data[j])) &&
             !IsPdfDelimiter(static_cast<unsigned char>(data[j]))) {
        const auto b = static_cast<unsigned char>(data[j]);
        if (b == '#' || b < 0x21 || b > 0x7E) return false;
        ++j;
      }
      if (j == i + 1) return false;
      make(T::tt_name, data.substr(i, j - i));
      at = j;
      return true;
    }
    default:
      break;
  }
  if (IsPdfDelimiter(static_cast<unsigned char>(c))) return false;
  std::size_t j = i;
  while (j < data.size() && !IsPdfSpace(static_cast<unsigned char>(data[j])) &&
         !IsPdfDelimiter(static_cast<unsigned char>(data[j]))) {
    ++j;
  }
  const std::string_view word = data.substr(i, j - i);
  // A number: a sign, digits and at most one point, a digit at least.
  std::size_t k = 0;
  if (word[0] == '+' || word[0] == '-') ++k;
  std::size_t digits = 0, points = 0;
  for (std::size_t n = k; n < word.size(); ++n) {
    if (word[n] >= '0' && word[n] <= '9') {
      ++digits;
    } else if (word[n] == '.') {
      ++points;
    } else {
      digits = 0;
      points = 2;
      break;
    }
  }
  if (digits > 0 && points <= 1) {
    if (points == 0 && digits > 18) return false;  // the tokenizer's way with huge integers
    make(points == 0 ? T::tt_integer : T::tt_real, word);
    at = j;
    return true;
  }
  // An operator: letters, with '*', quotes and digits after the first.
  const auto letter = [](char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); };
  if (!letter(word[0]) && word[0] != '\'' && word[0] != '"') return false;
  for (char b : word) {
    if (!letter(b) && !(b >= '0' && b <= '9') && b != '*' && b != '\'' && b != '"') return false;
  }
  if (word == "true" || word == "false") {
    make(T::tt_bool, word);
  } else if (word == "null") {
    make(T::tt_null, "null");
  } else {
    make(T::tt_word, word);
  }
  at = j;
  return true;
}

// A number as strtod reads it, without its cost where that is exact: up to
// 15 digits and 22 places, the digits and the power of ten are exact
// doubles and their quotient is rounded once, as strtod rounds.
double NumberOf(const std::string& text) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  std::uint64_t digits = 0;
  int count = 0, places = -1;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && places < 0) {
      places = 0;
      continue;
    }
    if (c < '0' || c > '9' || count >= 15) return std::strtod(text.c_str(), nullptr);
    if (digits != 0 || c != '0') ++count;
    any = true;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (places >= 0) ++places;
  }
  if (places > 22 || !any) return std::strtod(text.c_str(), nullptr);
  const double value = places > 0 ? static_cast<double>(digits) / kTens[places] : static_cast<double>(digits);
  return negative ? -value : value;
}

// An operator's name against a literal: the length first, where most
// differ (a comparison through strlen for each of the many names an
// operator is tried against cost more than reading it).
template <std::size_t N>
bool Is(const std::string& op, const char (&name)[N]) {
  return op.size() == N - 1 && std::memcmp(op.data(), name, N - 1) == 0;
}

class Parser {
 public:
  Parser(QPDFObjectHandle resources, ASUns32 cosId, QPDFObjGen holder, bool drawing)
      : resources_(resources),
        cosId_(cosId),
        holder_(resources.isIndirect() ? resources.getObjGen() : holder),
        drawing_(drawing) {
    level_.state = std::make_shared<GraphicState>(*DefaultState());
  }

  ParseResult Run(const std::string& data) {
    // The tokenizer reads the caller's bytes in place.
    Buffer bytes(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())), data.size());
    auto input = std::make_shared<BufferInputSource>("content", &bytes);
    static const std::string kContext = "content";
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    // Where the next token starts; the input is kept there only while the
    // tokenizer reads.
    std::size_t at = 0;
    bool quick = true;
    Token token;
    for (;;) {
      if (!quick || !QuickToken(data, at, token)) {
        input->seek(static_cast<qpdf_offset_t>(at), SEEK_SET);
        token.Take(tokenizer.readToken(input, kContext, true));
        at = static_cast<std::size_t>(input->tell());
      }
      quick = true;
      const auto type = token.getType();
      if (type == QPDFTokenizer::tt_eof) break;
      if (type == QPDFTokenizer::tt_bad) {
        // An inline image without EI, or an unterminated string: what came
        // before stays.
        if (inlineImage_) {
          Note("an inline image without EI was dropped");
          break;
        }
        Note("a bad token was dropped");
        operands_.clear();
        compounds_.clear();
        collecting_ = nullptr;
        continue;
      }
      if (type == QPDFTokenizer::tt_inline_image) {
        // The EI that ends it comes next.
        QPDFTokenizer::Token end = tokenizer.readToken(input, kContext, true);
        at = static_cast<std::size_t>(input->tell());
        if (end.getType() != QPDFTokenizer::tt_word || end.getValue() != "EI") {
          Note("an inline image without EI was dropped");
          inlineImage_ = false;
          break;
        }
        FinishInlineImage(token.getValue());
        continue;
      }
      if (type == QPDFTokenizer::tt_word) {
        const std::string& word = token.getValue();
        if (!compounds_.empty() || collecting_ != nullptr) {
          // A keyword inside an array or dictionary: true, false, null or
          // a stray operator, which readers drop with the compound.
          Note("an operator inside an operand was dropped");
          compounds_.clear();
          collecting_ = nullptr;
          operands_.clear();
          continue;
        }
        Operator(word);
        if (word == "ID" && inlineImage_) {
          input->seek(static_cast<qpdf_offset_t>(at), SEEK_SET);
          if (!ReadSizedImage(*input)) {
            tokenizer.expectInlineImage(input);
            quick = false;  // the image's data is the tokenizer's next token
          }
          at = static_cast<std::size_t>(input->tell());
        }
        continue;
      }
      Value(token);
    }
    Finish();
    ParseResult result;
    result.elements = std::move(root_);
    result.repairs = std::move(repairs_);
    return result;
  }

 private:
  // ---- operands ----

  void Value(const Token& token) {
    if (collecting_ != nullptr) {
      if (Collect(token)) return;
      Spill();
    }
    QPDFObjectHandle object;
    switch (token.getType()) {
      case QPDFTokenizer::tt_integer:
      case QPDFTokenizer::tt_real:
        if (compounds_.empty()) {
          operands_.push_back(Operand{NumberOf(token.getValue()), {}});
          return;
        }
        object = NumberInCompound(token);
        break;
      case QPDFTokenizer::tt_name:
        object = Shared(names_, token.getValue(),
                        [](const std::string& text) { return QPDFObjectHandle::newName(text); });
        break;
      case QPDFTokenizer::tt_string:
        object = Shared(strings_, token.getValue(),
                        [](const std::string& text) { return QPDFObjectHandle::newString(text); });
        break;
      case QPDFTokenizer::tt_bool:
        object = QPDFObjectHandle::newBool(token.getValue() == "true");
        break;
      case QPDFTokenizer::tt_null:
        object = QPDFObjectHandle::newNull();
        break;
      case QPDFTokenizer::tt_array_open:
      case QPDFTokenizer::tt_dict_open:
        if (drawing_ && text_ != nullptr && compounds_.empty() && token.getType() == QPDFTokenizer::tt_array_open) {
          collecting_ = std::make_shared<TextArray>();
          return;
        }
        if (static_cast<int>(compounds_.size()) >= kMaxContentNesting) Fail(kErrContentTooDeep);
        compounds_.push_back(Compound{token.getType() == QPDFTokenizer::tt_dict_open, {}});
        if (spareItems_.empty()) {
          compounds_.back().items.reserve(8);
        } else {
          compounds_.back().items = std::move(spareItems_.back());
          spareItems_.pop_back();
        }
        return;
      case QPDFTokenizer::tt_array_close:
      case QPDFTokenizer::tt_dict_close: {
        const bool dictionary = token.getType() == QPDFTokenizer::tt_dict_close;
        if (compounds_.empty() || compounds_.back().dictionary != dictionary) {
          Note("an unmatched bracket was dropped");
          compounds_.clear();
          operands_.clear();
          return;
        }
        Compound done = std::move(compounds_.back());
        compounds_.pop_back();
        if (dictionary) {
          if (done.items.size() % 2 != 0) {
            Note("a dictionary with a key and no value was dropped");
            compounds_.clear();
            operands_.clear();
            return;
          }
          object = QPDFObjectHandle::newDictionary();
          for (std::size_t i = 0; i < done.items.size(); i += 2) {
            if (!done.items[i].isName()) {
              Note("a dictionary with a key that is no name was dropped");
              compounds_.clear();
              operands_.clear();
              return;
            }
            object.replaceKey(done.items[i].getName(), done.items[i + 1]);
          }
        } else {
          object = QPDFObjectHandle::newArray(done.items);
        }
        done.items.clear();
        if (spareItems_.size() < 8) spareItems_.push_back(std::move(done.items));
        break;
      }
      default:  // braces, spaces and comments are not content operands
        Note("a token that is no operand was dropped");
        return;
    }
    if (!compounds_.empty()) {
      compounds_.back().items.push_back(object);
    } else {
      operands_.push_back(Operand{0, object});
    }
  }

  // A text's arrays repeat a few kerning shifts and syllables over and
  // over, and its operators a few names: one object for each number,
  // name and string within a reading. (No scalar object is ever changed in
  // place, only replaced, so sharing one is sharing its value.)
  template <class Make>
  static QPDFObjectHandle Shared(std::unordered_map<std::string, QPDFObjectHandle>& kept, const std::string& text,
                                 Make&& make) {
    auto found = kept.find(text);
    if (found != kept.end()) return found->second;
    QPDFObjectHandle object = make(text);
    if (kept.size() < 512) kept.emplace(text, object);
    return object;
  }

  // A number inside an array or dictionary (alone, a number is no object).
  QPDFObjectHandle NumberInCompound(const Token& token) {
    return NumberObject(token.getType() == QPDFTokenizer::tt_integer, token.getValue());
  }
  QPDFObjectHandle NumberObject(bool integer, const std::string& text) {
    if (integer) {
      return Shared(integers_, text, [](const std::string& spelled) {
        return QPDFObjectHandle::newInteger(std::strtoll(spelled.c_str(), nullptr, 10));
      });
    }
    return Shared(reals_, text, [](const std::string& spelled) { return QPDFObjectHandle::newReal(spelled); });
  }

  // ---- a text's arrays, read for drawing ----
  //
  // A TJ array of strings and numbers is read as plain values: drawn and
  // dropped, its objects cost a text page more than its strings. An array
  // that holds anything else becomes an object as it goes on being read,
  // and one that ends up operand of another operator (or of a TJ with
  // other operands) becomes an object there; either is the object a plain
  // reading makes.

  // Takes a token into the array being read; false when it is none the
  // array holds as plain values.
  bool Collect(const Token& token) {
    TextArray& array = *collecting_;
    const auto type = token.getType();
    if (type == QPDFTokenizer::tt_array_close) {
      operands_.push_back(Operand{static_cast<double>(pendingArrays_.size()), Marker()});
      pendingArrays_.push_back(std::move(collecting_));
      collecting_ = nullptr;
      return true;
    }
    const bool string = type == QPDFTokenizer::tt_string;
    const bool integer = type == QPDFTokenizer::tt_integer;
    if (!string && !integer && type != QPDFTokenizer::tt_real) return false;
    const std::string& text = token.getValue();
    if (array.bytes.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    TextArray::Item item;
    item.at = static_cast<std::uint32_t>(array.bytes.size());
    item.length = static_cast<std::uint32_t>(text.size());
    item.string = string;
    item.integer = integer;
    // The value the number's object gives.
    if (integer) {
      item.number = static_cast<double>(std::strtoll(text.c_str(), nullptr, 10));
    } else if (!string) {
      item.number = std::atof(text.c_str());
    }
    array.bytes += text;
    array.items.push_back(item);
    return true;
  }

  // The items of a plain array as the objects a plain reading makes.
  std::vector<QPDFObjectHandle> ItemsOf(const TextArray& array) {
    std::vector<QPDFObjectHandle> items;
    if (!spareItems_.empty()) {
      items = std::move(spareItems_.back());
      spareItems_.pop_back();
    }
    items.reserve(array.items.size());
    std::string text;
    for (const TextArray::Item& item : array.items) {
      text.assign(array.BytesOf(item));
      if (item.string) {
        items.push_back(
            Shared(strings_, text, [](const std::string& bytes) { return QPDFObjectHandle::newString(bytes); }));
      } else {
        items.push_back(NumberObject(item.integer, text));
      }
    }
    return items;
  }

  // The array being read goes on as a compound object.
  void Spill() {
    Compound compound{false, ItemsOf(*collecting_)};
    collecting_ = nullptr;
    compounds_.push_back(std::move(compound));
  }

  // What stands for a plain array among the operands: number is its place
  // among the arrays read since the last operator.
  const QPDFObjectHandle& Marker() {
    if (!Has(marker_)) marker_ = QPDFObjectHandle::newNull();
    return marker_;
  }
  bool IsMarker(const Operand& operand) const {
    return Has(operand.object) && Has(marker_) && operand.object.isSameObjectAs(marker_);
  }

  // Before an operator: the plain array a TJ shows, or objects for them.
  void TakeArrays(const std::string& op) {
    textArray_ = nullptr;
    if (text_ != nullptr && Is(op, "TJ") && operands_.size() == 1 && IsMarker(operands_[0])) {
      textArray_ = pendingArrays_[static_cast<std::size_t>(operands_[0].number)];
      operands_.clear();
    } else {
      for (Operand& operand : operands_) {
        if (!IsMarker(operand)) continue;
        std::vector<QPDFObjectHandle> items = ItemsOf(*pendingArrays_[static_cast<std::size_t>(operand.number)]);
        operand = Operand{0, QPDFObjectHandle::newArray(items)};
        items.clear();
        if (spareItems_.size() < 8) spareItems_.push_back(std::move(items));
      }
    }
    pendingArrays_.clear();
  }

  // ---- helpers ----

  void Note(std::string what) {
    if (repairs_.size() < 100) repairs_.push_back(Repair{std::move(what)});
  }

  GraphicState& Mut() {
    if (level_.state.use_count() > 1) level_.state = std::make_shared<GraphicState>(*level_.state);
    return *level_.state;
  }

  bool Numbers(std::size_t count) const {
    if (operands_.size() != count) return false;
    for (const Operand& operand : operands_) {
      if (!operand.IsNumber()) return false;
    }
    return true;
  }
  bool AllNumbers() const {
    for (const Operand& operand : operands_) {
      if (!operand.IsNumber()) return false;
    }
    return true;
  }
  bool NameAt(std::size_t i) const { return i < operands_.size() && Has(operands_[i].object) && operands_[i].object.isName(); }

  ResourcePtr Lookup(const char* category, const std::string& name) {
    std::string key = std::string(category) + name;
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    QPDFObjectHandle object;
    QPDFObjGen holder = holder_;
    if (resources_.isDictionary()) {
      QPDFObjectHandle dict = resources_.getKey(category);
      if (dict.isDictionary()) object = dict.getKey(name);
      if (object.isNull()) object = QPDFObjectHandle();
      // A category dictionary of its own holds what sits directly in it.
      if (dict.isIndirect()) holder = dict.getObjGen();
    }
    auto resource = std::make_shared<Resource>(Resource{category, name, object, cosId_, holder});
    cache_.emplace(std::move(key), resource);
    return resource;
  }

  template <class T>
  std::shared_ptr<T> Place(std::shared_ptr<T> element) {
    return Place(std::move(element), level_);
  }
  template <class T>
  std::shared_ptr<T> Place(std::shared_ptr<T> element, const Level& at) {
    // A text that only clips, followed at its level by what it clips, is
    // that clip alone, as a path ended by W n is: it shows in the clip of
    // what follows, which carries it as before. Only elements written in
    // their own clip take it (marks and unknown operators are written as
    // they stand).
    const bool reached = element->kind != kElementVerbatim && element->kind != kElementPlace &&
                         element->kind != kElementContainer;
    if (reached && clipText_ != nullptr && !List().empty() && List().back() == clipText_) List().pop_back();
    clipText_ = nullptr;
    element->ctm = at.ctm;
    element->chain = at.chain;
    element->state = at.state;
    element->clip = at.clip;
    element->cosId = cosId_;
    List().push_back(element);
    return element;
  }

  std::vector<ElementPtr>& List() { return containers_.empty() ? root_ : containers_.back()->content->elements; }

  void Drop(const char* op) { Note(std::string("the operator ") + op + " with bad operands was dropped"); }

  // ---- operators ----

  void Operator(const std::string& op) {
    // Each operator makes elements or state that lasts as long as the
    // content: a stream of a flood of them would take memory far beyond
    // its size.
    if (++operators_ > operatorBudget_) Fail(kErrContentTooLong);
    if (!pendingArrays_.empty()) TakeArrays(op);
    if (text_ != nullptr && TextOperator(op)) {
      operands_.clear();
      return;
    }
    if (!path_.empty() || pendingClip_) {
      if (PathOperator(op)) {
        operands_.clear();
        return;
      }
      // Readers let the state change while a path is built: it is the
      // state at the painting operator that paints, its matrix too (a cm
      // there places every point of the path, those before it included).
      if (!Is(op, "q") && !Is(op, "Q") && StateOperator(op)) {
        operands_.clear();
        return;
      }
      Note("a path without a painting operator was dropped");
      path_.clear();
      pendingClip_.reset();
    }
    if (!StateOperator(op) && !PathOperator(op) && !DrawOperator(op)) {
      auto element = std::make_shared<VerbatimElement>();
      element->op.op = op;
      element->op.operands = std::move(operands_);
      Place(element);
    }
    operands_.clear();
  }

  // Operators that change the graphic state; true when op is one.
  bool StateOperator(const std::string& op) {
    if (op.empty() || op.size() > 3) return false;
    switch (op[0]) {
      case 'q':
        if (!Is(op, "q")) return false;
        if (static_cast<int>(stack_.size()) >= kMaxContentNesting) Fail(kErrContentTooDeep);
        stack_.push_back(level_);
        return true;
      case 'Q':
        if (!Is(op, "Q")) return false;
        if (stack_.empty()) {
          Note("an extra Q was ignored");
        } else {
          level_ = std::move(stack_.back());
          stack_.pop_back();
        }
        clipText_ = nullptr;  // what follows may not be clipped by it
        return true;
      case 'c':
        if (Is(op, "cm")) {
          if (!Numbers(6)) return Drop("cm"), true;
          Matrix m;
          for (int i = 0; i < 6; ++i) m.m[i] = operands_[i].number;
          level_.ctm = m.Then(level_.ctm);
          level_.chain = std::make_shared<CmNode>(
              CmNode{level_.chain, m, level_.ctm, level_.chain ? level_.chain->depth + 1 : 1});
          return true;
        }
        if (Is(op, "cs")) return SetSpace(false), true;
        return false;
      case 'C':
        if (Is(op, "CS")) return SetSpace(true), true;
        return false;
      case 'w':
        if (!Is(op, "w")) return false;
        if (!Numbers(1)) return Drop("w"), true;
        Mut().lineWidth = operands_[0].number;
        Mut().set |= kSetLineWidth;
        return true;
      case 'J':
        if (!Is(op, "J")) return false;
        if (int value = 0; !Numbers(1) || !IntegerValue(operands_[0].number, &value)) {
          return Drop("J"), true;
        } else {
          Mut().lineCap = value;
        }
        Mut().set |= kSetLineCap;
        return true;
      case 'j':
        if (!Is(op, "j")) return false;
        if (int value = 0; !Numbers(1) || !IntegerValue(operands_[0].number, &value)) {
          return Drop("j"), true;
        } else {
          Mut().lineJoin = value;
        }
        Mut().set |= kSetLineJoin;
        return true;
      case 'M':
        if (Is(op, "MP")) return false;
        if (!Is(op, "M")) return false;
        if (!Numbers(1)) return Drop("M"), true;
        Mut().miterLimit = operands_[0].number;
        Mut().set |= kSetMiterLimit;
        return true;
      case 'd':
        if (!Is(op, "d")) return false;
        return SetDash(), true;
      case 'r':
        if (Is(op, "rg")) return SetDevice(false, "DeviceRGB", 3), true;
        if (!Is(op, "ri")) return false;
        if (!NameAt(0) || operands_.size() != 1) return Drop("ri"), true;
        Mut().intent = operands_[0].object.getName();
        Mut().set |= kSetIntent;
        return true;
      case 'R':
        if (Is(op, "RG")) return SetDevice(true, "DeviceRGB", 3), true;
        return false;
      case 'i':
        if (!Is(op, "i")) return false;
        if (!Numbers(1)) return Drop("i"), true;
        Mut().flatness = operands_[0].number;
        Mut().set |= kSetFlatness;
        return true;
      case 'g':
        if (Is(op, "g")) return SetDevice(false, "DeviceGray", 1), true;
        if (Is(op, "gs")) return ApplyExtGState(), true;
        return false;
      case 'G':
        if (Is(op, "G")) return SetDevice(true, "DeviceGray", 1), true;
        return false;
      case 'k':
        if (Is(op, "k")) return SetDevice(false, "DeviceCMYK", 4), true;
        return false;
      case 'K':
        if (Is(op, "K")) return SetDevice(true, "DeviceCMYK", 4), true;
        return false;
      case 's':
        if (Is(op, "sc") || Is(op, "scn")) return SetValues(false, Is(op, "scn")), true;
        return false;
      case 'S':
        if (Is(op, "SC") || Is(op, "SCN")) return SetValues(true, Is(op, "SCN")), true;
        return false;
      case 'T':
        return TextStateOperator(op);
      default:
        return false;
    }
  }

  bool TextStateOperator(const std::string& op) {
    if (op.size() != 2) return false;
    double* target = nullptr;
    switch (op[1]) {
      case 'c':
        target = &Mut().charSpacing;
        break;
      case 'w':
        target = &Mut().wordSpacing;
        break;
      case 'z':
        target = &Mut().horizontalScale;
        break;
      case 'L':
        target = &Mut().leading;
        break;
      case 's':
        target = &Mut().rise;
        break;
      case 'r':
        if (int value = 0; !Numbers(1) || !IntegerValue(operands_[0].number, &value)) {
          return Drop("Tr"), true;
        } else {
          Mut().renderMode = value;
        }
        Mut().set |= kSetTextState;
        if (text_ != nullptr && Mut().renderMode >= 4) text_->clips = true;
        return true;
      case 'f':
        if (operands_.size() != 2 || !NameAt(0) || !operands_[1].IsNumber()) return Drop("Tf"), true;
        Mut().font = Lookup("/Font", operands_[0].object.getName());
        Mut().fontSize = operands_[1].number;
        Mut().fontSet = true;
        Mut().set |= kSetTextState;
        return true;
      default:
        return false;
    }
    if (!Numbers(1)) return Drop(op.c_str()), true;
    *target = operands_[0].number;
    Mut().set |= kSetTextState;
    return true;
  }

  void SetDash() {
    if (operands_.size() != 2 || !Has(operands_[0].object) || !operands_[0].object.isArray() ||
        !operands_[1].IsNumber()) {
      return Drop("d");
    }
    std::vector<double> dash;
    for (auto& item : operands_[0].object.aitems()) {
      if (!item.isNumber()) return Drop("d");
      dash.push_back(item.getNumericValue());
    }
    GraphicState& state = Mut();
    state.dash = std::move(dash);
    state.dashPhase = operands_[1].number;
    state.set |= kSetDash;
  }

  Color& ColorOf(bool stroke) { return stroke ? Mut().stroke : Mut().fill; }
  void MarkColor(bool stroke) { Mut().set |= stroke ? kSetStroke : kSetFill; }

  void SetDevice(bool stroke, const char* family, std::size_t count) {
    if (!Numbers(count)) return Drop(family);
    Color& color = ColorOf(stroke);
    color.space = Space{family, nullptr};
    color.values.clear();
    for (const Operand& operand : operands_) color.values.push_back(operand.number);
    color.pattern = nullptr;
    MarkColor(stroke);
  }

  void SetSpace(bool stroke) {
    if (operands_.size() != 1 || !NameAt(0)) return Drop(stroke ? "CS" : "cs");
    const std::string name = operands_[0].object.getName();
    Color& color = ColorOf(stroke);
    color.values.clear();
    color.pattern = nullptr;
    if (name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Pattern") {
      color.space = Space{name.substr(1), nullptr};
    } else {
      ResourcePtr resource = Lookup("/ColorSpace", name);
      std::string family = "Unknown";
      QPDFObjectHandle object = resource->object;
      if (Has(object) && object.isName()) family = object.getName().substr(1);
      if (Has(object) && object.isArray() && object.getArrayNItems() > 0 && object.getArrayItem(0).isName()) {
        family = object.getArrayItem(0).getName().substr(1);
      }
      color.space = Space{family, resource};
    }
    MarkColor(stroke);
  }

  void SetValues(bool stroke, bool named) {
    Color& color = ColorOf(stroke);
    std::vector<double> values;
    ResourcePtr pattern;
    for (std::size_t i = 0; i < operands_.size(); ++i) {
      if (operands_[i].IsNumber()) {
        values.push_back(operands_[i].number);
      } else if (named && i + 1 == operands_.size() && NameAt(i)) {
        pattern = Lookup("/Pattern", operands_[i].object.getName());
      } else {
        return Drop(stroke ? "SCN" : "scn");
      }
    }
    if (values.empty() && pattern == nullptr) return Drop(stroke ? "SCN" : "scn");
    color.values = std::move(values);
    color.pattern = pattern;
    MarkColor(stroke);
  }

  void ApplyExtGState() {
    if (operands_.size() != 1 || !NameAt(0)) return Drop("gs");
    ResourcePtr resource = Lookup("/ExtGState", operands_[0].object.getName());
    GraphicState& state = Mut();
    state.set |= kSetExtended;
    if (!Has(resource->object) || !resource->object.isDictionary()) {
      // Readers ignore a state they cannot find; it is kept for the writer.
      state.extended["/?" + resource->name] = ExtEntry{resource, level_.ctm, level_.chain, ++sequence_};
      return;
    }
    ApplyExtendedEntries(state, resource, level_.ctm, level_.chain, sequence_);
  }

  // Path construction and painting; true when op is one.
  bool PathOperator(const std::string& op) {
    static const char* const kConstruct[] = {"m", "l", "c", "v", "y", "h", "re"};
    static const std::size_t kCounts[] = {2, 2, 6, 4, 4, 0, 4};
    for (std::size_t i = 0; i < 7; ++i) {
      if (op == kConstruct[i]) {
        if (!Numbers(kCounts[i])) return Drop(op.c_str()), true;
        path_.push_back(Op{op, std::move(operands_), {}});
        return true;
      }
    }
    if (Is(op, "W") || Is(op, "W*")) {
      // Readers apply a clip at the next painting operator, also when it
      // comes before the path it clips to.
      pendingClip_ = op;
      return true;
    }
    static const char* const kPaint[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    for (const char* paint : kPaint) {
      if (op == paint) {
        if (path_.empty()) {
          Note("a painting operator without a path was ignored");
          pendingClip_.reset();
          return true;
        }
        FinishPath(op);
        return true;
      }
    }
    return false;
  }

  void FinishPath(const std::string& paint) {
    ClipPtr clipsAs;
    if (pendingClip_) {
      auto node = std::make_shared<ClipNode>();
      node->parent = level_.clip;
      node->ctm = level_.ctm;
      node->chain = level_.chain;
      node->path = path_;
      node->evenOdd = *pendingClip_ == "W*";
      node->depth = level_.clip ? level_.clip->depth + 1 : 1;
      clipsAs = node;
    }
    if (paint != "n" || !clipsAs) {
      auto element = std::make_shared<PathElement>();
      element->segments = std::move(path_);
      element->paint = paint;
      element->clipsAs = clipsAs;
      Place(element);
    }
    path_.clear();
    pendingClip_.reset();
    if (clipsAs) level_.clip = clipsAs;
  }

  // Elements that draw, mark or open text; true when op is one.
  bool DrawOperator(const std::string& op) {
    if (Is(op, "BT")) {
      text_ = std::make_shared<TextElement>();
      Place(text_);
      lineMatrix_ = Matrix{};
      positioned_ = true;
      text_->clips = level_.state->renderMode >= 4;
      textDepth_ = 0;
      textMarks_.clear();
      return true;
    }
    if (Is(op, "ET")) {
      Note("an extra ET was ignored");
      return true;
    }
    if (Is(op, "Do")) {
      if (operands_.size() != 1 || !NameAt(0)) return Drop("Do"), true;
      ResourcePtr resource = Lookup("/XObject", operands_[0].object.getName());
      ASInt32 kind = kElementVerbatim;
      if (Has(resource->object) && resource->object.isStream()) {
        QPDFObjectHandle subtype = resource->object.getDict().getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) kind = kElementImage;
        if (subtype.isNameAndEquals("/Form")) kind = kElementForm;
        if (subtype.isNameAndEquals("/PS")) kind = kElementPostScript;
      }
      if (kind == kElementVerbatim) {
        // A name that draws nothing a reader knows: kept as it was.
        auto element = std::make_shared<VerbatimElement>();
        element->op = Op{op, std::move(operands_), {}};
        element->op.resources.emplace_back(0, resource);
        Place(element);
        return true;
      }
      auto element = std::make_shared<XObjectElement>(kind);
      element->xobject = resource;
      if (kind == kElementForm && resources_.isDictionary()) {
        element->outerResources = resources_;
        element->outerHolder = holder_;
      }
      Place(element);
      return true;
    }
    if (Is(op, "sh")) {
      if (operands_.size() != 1 || !NameAt(0)) return Drop("sh"), true;
      auto element = std::make_shared<ShadingElement>();
      element->shading = Lookup("/Shading", operands_[0].object.getName());
      Place(element);
      return true;
    }
    if (Is(op, "BI")) {
      inlineImage_ = true;
      return true;
    }
    if (Is(op, "ID")) {
      if (!inlineImage_) {
        Note("an ID without BI was dropped");
        return true;
      }
      inlineEntries_ = std::move(operands_);
      // A last key without its value would, written back, take the value
      // of whatever entry is written after it.
      if (inlineEntries_.size() % 2 != 0) {
        inlineEntries_.pop_back();
        Note("an inline image's key without a value was dropped");
      }
      return true;
    }
    if (Is(op, "EI")) {
      Note("an EI without an image was ignored");
      return true;
    }
    if (Is(op, "BMC") || Is(op, "BDC")) {
      OpenContainer(op, operands_, level_);
      return true;
    }
    if (Is(op, "EMC")) {
      if (containers_.empty()) {
        Note("an extra EMC was ignored");
      } else {
        CloseContainer();
      }
      return true;
    }
    if (Is(op, "MP") || Is(op, "DP")) {
      const bool withProperties = Is(op, "DP");
      if (operands_.size() != (withProperties ? 2u : 1u) || !NameAt(0) ||
          (withProperties && !(Has(operands_[1].object) && (operands_[1].object.isDictionary() || operands_[1].object.isName())))) {
        return Drop(op.c_str()), true;
      }
      auto element = std::make_shared<MarkElement>(kElementPlace);
      SetMark(*element, operands_);
      Place(element);
      return true;
    }
    return false;
  }

  // An /OC sequence that holds nothing but one sequence of another tag is
  // how a container with a membership dictionary is written: it reads
  // back as that one container, with the membership.
  void JoinMembership(const std::shared_ptr<MarkElement>& closed) {
    if (closed->tag != "/OC" || closed->propertiesResource == nullptr || Has(closed->properties)) return;
    if (closed->content == nullptr || closed->content->elements.size() != 1) return;
    auto inner = std::dynamic_pointer_cast<MarkElement>(closed->content->elements.front());
    if (inner == nullptr || inner->kind != kElementContainer || inner->tag == "/OC" || inner->membership != nullptr) return;
    std::vector<ElementPtr>& list = List();
    if (list.empty() || list.back() != closed) return;
    inner->membership = closed->propertiesResource;
    list.back() = inner;
  }

  // A BMC or BDC opens a container drawn in the state at.
  void OpenContainer(const std::string& op, std::vector<Operand> operands, const Level& at) {
    const bool withProperties = Is(op, "BDC");
    auto name = [&](std::size_t i) { return i < operands.size() && Has(operands[i].object) && operands[i].object.isName(); };
    if (operands.size() != (withProperties ? 2u : 1u) || !name(0) ||
        (withProperties && !(Has(operands[1].object) && (operands[1].object.isDictionary() || operands[1].object.isName())))) {
      // The EMC that closes it is still to come: open it without
      // properties so that the sequence stays whole.
      Drop(op.c_str());
      operands.resize(1);
      if (!name(0)) operands[0] = Operand{0, QPDFObjectHandle::newName("/Unknown")};
    }
    if (static_cast<int>(containers_.size()) >= kMaxContentNesting) Fail(kErrContentTooDeep);
    auto element = std::make_shared<MarkElement>(kElementContainer);
    SetMark(*element, operands);
    element->content = std::make_shared<Content>();
    element->content->cosId = cosId_;
    element->content->resources = resources_;
    Place(element, at);
    containers_.push_back(element);
  }

  void CloseContainer() {
    std::shared_ptr<MarkElement> closed = std::move(containers_.back());
    containers_.pop_back();
    JoinMembership(closed);
  }

  void SetMark(MarkElement& element, const std::vector<Operand>& operands) {
    element.tag = operands[0].object.getName();
    if (operands.size() > 1) {
      if (operands[1].object.isName()) {
        element.propertiesResource = Lookup("/Properties", operands[1].object.getName());
      } else {
        element.properties = operands[1].object;
      }
    }
  }

  // The color components of an inline image's color space (an inline
  // abbreviation, a device or indexed space, or a resource naming one of the
  // usual families); 0 when they cannot be told.
  int InlineComponents(QPDFObjectHandle space) {
    QPDFObjectHandle family = space;
    if (space.isName()) {
      const std::string name = space.getName();
      if (name == "/G" || name == "/DeviceGray" || name == "/I" || name == "/Indexed") return 1;
      if (name == "/RGB" || name == "/DeviceRGB") return 3;
      if (name == "/CMYK" || name == "/DeviceCMYK") return 4;
      const ResourcePtr resource = Lookup("/ColorSpace", name);
      if (!Has(resource->object)) return 0;
      family = resource->object;
      if (family.isName()) {
        // A resource naming a device space by its full name; no further.
        const std::string device = family.getName();
        if (device == "/DeviceGray") return 1;
        if (device == "/DeviceRGB") return 3;
        return device == "/DeviceCMYK" ? 4 : 0;
      }
    }
    if (!family.isArray() || family.getArrayNItems() < 1 || !family.getArrayItem(0).isName()) return 0;
    const std::string name = family.getArrayItem(0).getName();
    if (name == "/I" || name == "/Indexed" || name == "/CalGray" || name == "/Separation") return 1;
    if (name == "/CalRGB" || name == "/Lab") return 3;
    if (name == "/ICCBased" && family.getArrayNItems() > 1 && family.getArrayItem(1).isStream()) {
      QPDFObjectHandle n = family.getArrayItem(1).getDict().getKey("/N");
      return n.isInteger() && n.getIntValue() >= 1 && n.getIntValue() <= 32 ? static_cast<int>(n.getIntValue()) : 0;
    }
    if (name == "/DeviceN" && family.getArrayNItems() > 1 && family.getArrayItem(1).isArray()) {
      const int n = family.getArrayItem(1).getArrayNItems();
      return n >= 1 && n <= 32 ? n : 0;
    }
    return 0;
  }

  // The bytes of an inline image: its /L where it has one, else by its
  // dimensions when it is unfiltered; -1 when the entries do not tell.
  long long InlineImageLength() {
    for (std::size_t i = 0; i + 1 < inlineEntries_.size(); i += 2) {
      const Operand& key = inlineEntries_[i];
      const Operand& value = inlineEntries_[i + 1];
      if (!Has(key.object) || !key.object.isName()) continue;
      if (key.object.getName() != "/L" && key.object.getName() != "/Length") continue;
      if (value.IsNumber() && value.number >= 0 && value.number <= 1e15 &&
          value.number == static_cast<double>(static_cast<long long>(value.number))) {
        return static_cast<long long>(value.number);
      }
    }
    long long width = -1, height = -1, bits = -1;
    int components = 0;
    bool mask = false;
    for (std::size_t i = 0; i + 1 < inlineEntries_.size(); i += 2) {
      const Operand& key = inlineEntries_[i];
      const Operand& value = inlineEntries_[i + 1];
      if (!Has(key.object) || !key.object.isName()) return -1;
      const std::string k = key.object.getName();
      const bool whole = value.IsNumber() && value.number >= 0 && value.number <= 1e9 &&
                         value.number == static_cast<double>(static_cast<long long>(value.number));
      if (k == "/W" || k == "/Width") {
        if (!whole) return -1;
        width = static_cast<long long>(value.number);
      } else if (k == "/H" || k == "/Height") {
        if (!whole) return -1;
        height = static_cast<long long>(value.number);
      } else if (k == "/BPC" || k == "/BitsPerComponent") {
        if (!whole) return -1;
        bits = static_cast<long long>(value.number);
      } else if (k == "/IM" || k == "/ImageMask") {
        if (value.IsNumber() || !value.object.isBool()) return -1;
        mask = value.object.getBoolValue();
      } else if (k == "/F" || k == "/Filter") {
        if (value.IsNumber()) return -1;
        if (!(value.object.isArray() && value.object.getArrayNItems() == 0) && !value.object.isNull()) return -1;
      } else if (k == "/CS" || k == "/ColorSpace") {
        if (value.IsNumber()) return -1;
        components = InlineComponents(value.object);
      }
    }
    if (mask) {
      components = 1;
      if (bits < 0) bits = 1;
    }
    if (width <= 0 || height <= 0 || components <= 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
      return -1;
    }
    // Each row starts on a byte; at most 1e9 x 32 x 16 bits a row.
    const long long row = (width * components * bits + 7) / 8;
    if (height > std::numeric_limits<long long>::max() / row) return -1;
    return row * height;
  }

  // Reads an unfiltered inline image whose length its entries give, from
  // just after its ID: one white-space byte, the data, white space and an
  // EI that ends there. Searching for EI instead would take image bytes,
  // or an unknown operator after EI, for the end. False, with input where
  // it was, when the length is not known or no EI stands after it.
  bool ReadSizedImage(InputSource& input) {
    const long long length = InlineImageLength();
    if (length < 0) return false;
    const qpdf_offset_t start = input.tell();
    auto isSpace = [](char c) { return IsPdfSpace(static_cast<unsigned char>(c)); };
    char c = 0;
    if (input.read(&c, 1) != 1 || !isSpace(c)) {
      input.seek(start, SEEK_SET);
      return false;
    }
    input.seek(0, SEEK_END);
    const qpdf_offset_t end = input.tell();
    const qpdf_offset_t dataEnd = start + 1 + length;
    if (length > end - start - 1) {
      input.seek(start, SEEK_SET);
      return false;
    }
    input.seek(dataEnd, SEEK_SET);
    qpdf_offset_t at = dataEnd;
    while (at < end && input.read(&c, 1) == 1 && isSpace(c)) ++at;
    char tail[3] = {0, 0, 0};
    input.seek(at, SEEK_SET);
    const std::size_t got = input.read(tail, 3);
    const bool ends = got >= 2 && tail[0] == 'E' && tail[1] == 'I' &&
                      (got == 2 || isSpace(tail[2]) || IsPdfDelimiter(static_cast<unsigned char>(tail[2])));
    if (!ends) {
      input.seek(start, SEEK_SET);
      return false;
    }
    std::string data(static_cast<std::size_t>(at - start), '\0');
    input.seek(start, SEEK_SET);
    if (input.read(data.data(), data.size()) != data.size()) Fail(kErrCosFailure);
    input.seek(at + 2, SEEK_SET);
    FinishInlineImage(data);
    return true;
  }

  // Whether the inline image being read gives a width and a height above 0.
  bool HasInlineSize() const {
    bool width = false, height = false;
    for (std::size_t i = 0; i + 1 < inlineEntries_.size(); i += 2) {
      const Operand& key = inlineEntries_[i];
      const Operand& value = inlineEntries_[i + 1];
      if (!Has(key.object) || !key.object.isName() || !value.IsNumber() || !(value.number > 0)) continue;
      const std::string& k = key.object.getName();
      width = width || k == "/W" || k == "/Width";
      height = height || k == "/H" || k == "/Height";
    }
    return width && height;
  }

  void FinishInlineImage(const std::string& data) {
    if (!inlineImage_) {
      Note("inline image data without BI was dropped");
      return;
    }
    inlineImage_ = false;
    if (!HasInlineSize()) {
      // No reader can draw it, and written back its end is a guess: where
      // its bytes look like more data, the guess would take the content
      // after it as data too.
      inlineEntries_.clear();
      Note("an inline image without its width or height was dropped");
      return;
    }
    auto element = std::make_shared<XObjectElement>(kElementImage);
    element->inlineEntries = std::move(inlineEntries_);
    element->inlineData = data;
    // A color space by resource name.
    for (std::size_t i = 0; i + 1 < element->inlineEntries.size(); i += 2) {
      const Operand& key = element->inlineEntries[i];
      const Operand& value = element->inlineEntries[i + 1];
      if (!Has(key.object) || !key.object.isName() || !Has(value.object) || !value.object.isName()) continue;
      const std::string k = key.object.getName();
      if (k != "/CS" && k != "/ColorSpace") continue;
      static const char* const kInline[] = {"/G", "/RGB", "/CMYK", "/I", "/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Indexed"};
      bool device = false;
      for (const char* name : kInline) device = device || value.object.getName() == name;
      if (!device) element->inlineResources.emplace_back(i + 1, Lookup("/ColorSpace", value.object.getName()));
    }
    inlineEntries_.clear();
    Place(element);
  }

  // The operands go with the operator once the state has read them; the
  // gathering vector keeps its room for the next operator.
  void KeepOperands(Op& kept) {
    kept.operands.reserve(operands_.size());
    for (Operand& operand : operands_) kept.operands.push_back(std::move(operand));
  }

  // Inside BT ... ET every operator joins the text as it was read; those
  // that change the state change it for what follows too.
  bool TextOperator(const std::string& op) {
    // Showing, positioning and the text state other than Tf: nothing to
    // resolve and nothing that nests, the bulk of a text.
    const bool plain =
        (op.size() == 2 && op[0] == 'T' && op[1] != 'f') || (op.size() == 1 && (op[0] == '\'' || op[0] == '"'));
    if (plain) {
      Op kept{op, {}, {}, std::move(textArray_)};
      textArray_ = nullptr;
      if (!StateOperator(op)) TextPosition(op, kept.textArray != nullptr);
      KeepOperands(kept);
      text_->ops.push_back(std::move(kept));
      return true;
    }
    if (Is(op, "ET")) {
      EndText();
      return true;
    }
    if (Is(op, "BT")) {
      Note("a BT inside a text closed the text first");
      EndText();
      return false;
    }
    if (Is(op, "BI") || Is(op, "ID") || Is(op, "EI")) {
      Note("an inline image inside a text closed the text first");
      EndText();
      return false;
    }
    Op kept{op, {}, {}};
    if (Is(op, "q")) {
      if (textDepth_ >= kMaxContentNesting) Fail(kErrContentTooDeep);
      ++textDepth_;
    } else if (Is(op, "Q")) {
      if (textDepth_ == 0) {
        Note("an extra Q inside a text was ignored");
        return true;
      }
      --textDepth_;
    } else if (Is(op, "BMC") || Is(op, "BDC")) {
      if (static_cast<int>(textMarks_.size()) >= kMaxContentNesting) Fail(kErrContentTooDeep);
      textMarks_.push_back(OpenMark{text_->ops.size(), textDepth_, text_->clips, level_});
    } else if (Is(op, "EMC")) {
      if (textMarks_.empty()) {
        if (!SplitAtClose()) Note("an EMC inside a text that closes what the text did not open was ignored");
        return true;
      }
      textMarks_.pop_back();
    }
    if (Is(op, "Tf") && NameAt(0)) kept.resources.emplace_back(0, Lookup("/Font", operands_[0].object.getName()));
    if (Is(op, "gs") && NameAt(0)) kept.resources.emplace_back(0, Lookup("/ExtGState", operands_[0].object.getName()));
    if ((Is(op, "cs") || Is(op, "CS")) && NameAt(0)) {
      const std::string name = operands_[0].object.getName();
      if (name != "/DeviceGray" && name != "/DeviceRGB" && name != "/DeviceCMYK" && name != "/Pattern") {
        kept.resources.emplace_back(0, Lookup("/ColorSpace", name));
      }
    }
    if ((Is(op, "scn") || Is(op, "SCN")) && !operands_.empty() && NameAt(operands_.size() - 1)) {
      kept.resources.emplace_back(operands_.size() - 1, Lookup("/Pattern", operands_.back().object.getName()));
    }
    if ((Is(op, "BDC") || Is(op, "DP")) && operands_.size() == 2 && NameAt(1)) {
      kept.resources.emplace_back(1, Lookup("/Properties", operands_[1].object.getName()));
    }
    if ((Is(op, "Do") || Is(op, "sh")) && NameAt(0)) {
      kept.resources.emplace_back(0, Lookup(Is(op, "Do") ? "/XObject" : "/Shading", operands_[0].object.getName()));
    }
    // The state the text leaves behind. Its own q and Q keep a stack of
    // their own, closed at ET.
    if (Is(op, "q")) {
      textStack_.push_back(level_);
    } else if (Is(op, "Q")) {
      level_ = std::move(textStack_.back());
      textStack_.pop_back();
    } else if (!Is(op, "cm") || Numbers(6)) {
      if (!StateOperator(op)) TextPosition(op);
    }
    KeepOperands(kept);
    text_->ops.push_back(std::move(kept));
    return true;
  }

  // Positioning and showing text: the line matrix and the shows of the
  // text, each with the state it shows with.
  void TextPosition(const std::string& op, bool plainArray = false) {
    auto string = [&](std::size_t i) { return Has(operands_[i].object) && operands_[i].object.isString(); };
    if (Is(op, "Tm") && Numbers(6)) {
      for (int i = 0; i < 6; ++i) lineMatrix_.m[i] = operands_[i].number;
      positioned_ = true;
    } else if ((Is(op, "Td") || Is(op, "TD")) && Numbers(2)) {
      NextLine(operands_[0].number, operands_[1].number);
      if (Is(op, "TD")) {
        Mut().leading = -operands_[1].number;
        Mut().set |= kSetTextState;
      }
    } else if (Is(op, "T*")) {
      NextLine(0, -level_.state->leading);
    } else if ((Is(op, "Tj") && operands_.size() == 1 && string(0)) ||
               (Is(op, "TJ") && operands_.size() == 1 && Has(operands_[0].object) && operands_[0].object.isArray()) ||
               (Is(op, "TJ") && plainArray && operands_.empty())) {
      Show();
    } else if (Is(op, "'") && operands_.size() == 1 && string(0)) {
      NextLine(0, -level_.state->leading);
      Show();
    } else if (Is(op, "\"") && operands_.size() == 3 && operands_[0].IsNumber() && operands_[1].IsNumber() && string(2)) {
      Mut().wordSpacing = operands_[0].number;
      Mut().charSpacing = operands_[1].number;
      Mut().set |= kSetTextState;
      NextLine(0, -level_.state->leading);
      Show();
    }
  }

  void NextLine(double tx, double ty) {
    lineMatrix_ = Matrix{{1, 0, 0, 1, tx, ty}}.Then(lineMatrix_);
    positioned_ = true;
  }

  void Show() {
    text_->shows.push_back(TextShow{text_->ops.size(), level_.state, level_.ctm, lineMatrix_, positioned_});
    positioned_ = false;
  }

  // A text segment ends where a sequence it crosses opens or closes: the
  // state there is what it leaves, and its text object goes on.
  static void EndSegment(TextElement& segment, const Level& at) {
    segment.after = at.state;
    segment.afterCtm = at.ctm;
    segment.afterChain = at.chain;
    segment.continued = true;
  }

  // A text segment that goes on from previous (none: one that starts a
  // text object of its own), in the state at, at the end of the list.
  std::shared_ptr<TextElement> NewSegment(std::shared_ptr<TextElement> previous, const Level& at) {
    auto segment = std::make_shared<TextElement>();
    Place(segment, at);
    segment->previous = std::move(previous);
    segment->clips = at.state->renderMode >= 4;
    return segment;
  }

  // An EMC inside a text closes a container opened before the text: the
  // text so far ends inside the container and the rest of its text object
  // goes on after it. Not where the text's own q levels or a clip would be
  // cut apart: such an EMC is ignored, as before.
  bool SplitAtClose() {
    if (containers_.empty() || textDepth_ > 0 || text_->clips) return false;
    std::shared_ptr<TextElement> previous = text_;
    std::vector<ElementPtr>& list = List();
    if (text_->ops.empty() && !list.empty() && list.back() == text_) {
      // Nothing of it lies inside: the rest starts after the sequence.
      list.pop_back();
      previous = text_->previous;
    } else {
      EndSegment(*text_, level_);
    }
    CloseContainer();
    text_ = NewSegment(std::move(previous), level_);
    return true;
  }

  // Sequences opened inside the text and still open at its ET close after
  // it: each becomes a container holding the rest of the text from where
  // it opened, and what follows up to its EMC. Not where the text's own q
  // levels would be cut apart or the text clips: those close at ET, as
  // before. Leaves text_ the segment that ends with the
  // ET, or null when none is left after the last sequence opened.
  bool SplitAtEnd() {
    // A text that clips sets its clip at ET, for what follows the sequence
    // too: cut, its clip would end with the container.
    if (text_->clips) return false;
    for (const OpenMark& mark : textMarks_) {
      if (mark.depth > 0) return false;
    }
    if (containers_.size() + textMarks_.size() > static_cast<std::size_t>(kMaxContentNesting)) {
      Fail(kErrContentTooDeep);
    }
    std::vector<Op> ops = std::move(text_->ops);
    std::vector<TextShow> shows = std::move(text_->shows);
    text_->ops.clear();
    text_->shows.clear();
    auto take = [&](TextElement& segment, std::size_t from, std::size_t to) {
      segment.ops.assign(std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(from)),
                         std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(to)));
      for (const TextShow& show : shows) {
        if (show.op < from || show.op >= to) continue;
        segment.shows.push_back(show);
        segment.shows.back().op -= from;
      }
    };
    const bool clips = text_->clips;
    std::shared_ptr<TextElement> last = text_;  // the last segment that holds operators
    take(*text_, 0, textMarks_.front().op);
    std::vector<ElementPtr>& list = List();
    if (text_->ops.empty() && !list.empty() && list.back() == text_) {
      list.pop_back();
      last = text_->previous;
    }
    text_ = nullptr;
    for (std::size_t i = 0; i < textMarks_.size(); ++i) {
      const OpenMark& mark = textMarks_[i];
      if (last != nullptr) EndSegment(*last, mark.level);
      OpenContainer(ops[mark.op].op, ops[mark.op].operands, mark.level);
      const std::size_t from = mark.op + 1;
      const std::size_t to = i + 1 < textMarks_.size() ? textMarks_[i + 1].op : ops.size();
      if (from == to) continue;
      std::shared_ptr<TextElement> segment = NewSegment(last, mark.level);
      take(*segment, from, to);
      last = segment;
      if (i + 1 == textMarks_.size()) {
        segment->clips = clips;
        text_ = segment;
      }
    }
    // Nothing after the last sequence opened: the text object ends with
    // the last segment that holds operators.
    if (text_ == nullptr && last != nullptr) last->continued = false;
    return true;
  }

  void EndText() {
    if (!textMarks_.empty()) {
      if (!SplitAtEnd()) {
        for (std::size_t i = 0; i < textMarks_.size(); ++i) {
          Note("marked content open at the end of a text was closed");
          text_->ops.push_back(Op{"EMC", {}, {}});
        }
      }
      textMarks_.clear();
      if (text_ == nullptr) return;
    }
    // A segment of nothing after the last cut goes: its text object ends
    // with the segment before.
    if (text_->previous != nullptr && text_->ops.empty()) {
      std::vector<ElementPtr>& list = List();
      if (!list.empty() && list.back() == text_) {
        list.pop_back();
        text_->previous->continued = false;
        text_ = nullptr;
        return;
      }
    }
    if (textDepth_ > 0) {
      Note("a q open at the end of a text was closed");
      while (textDepth_ > 0) {
        text_->ops.push_back(Op{"Q", {}, {}});
        level_ = std::move(textStack_.back());
        textStack_.pop_back();
        --textDepth_;
      }
    }
    if (level_.state->renderMode >= 4) text_->clips = true;
    text_->after = level_.state;
    text_->afterCtm = level_.ctm;
    text_->afterChain = level_.chain;
    if (text_->clips) {
      auto node = std::make_shared<ClipNode>();
      node->parent = level_.clip;
      node->ctm = text_->ctm;
      node->chain = text_->chain;
      node->text = text_;
      node->depth = level_.clip ? level_.clip->depth + 1 : 1;
      level_.clip = node;
      text_->clipsAs = node;
      // Drawing nothing, it becomes the clip of what follows it.
      if (OnlyClips(*text_)) clipText_ = text_;
    }
    text_ = nullptr;
  }

  void Finish() {
    if (!compounds_.empty() || collecting_ != nullptr) Note("an array or dictionary open at the end was dropped");
    if (inlineImage_) Note("an inline image open at the end was dropped");
    if (!operands_.empty() && compounds_.empty() && collecting_ == nullptr) {
      Note("operands without an operator at the end were dropped");
    }
    if (!path_.empty()) Note("a path without a painting operator was dropped");
    if (text_ != nullptr) {
      Note("a text open at the end was closed");
      EndText();
    }
    if (!containers_.empty()) Note("marked content open at the end was closed");
    containers_.clear();
    if (!stack_.empty()) Note("a q open at the end was closed");
  }

  QPDFObjectHandle resources_;
  ASUns32 cosId_;
  QPDFObjGen holder_;
  std::unordered_map<std::string, ResourcePtr> cache_;
  std::vector<Repair> repairs_;
  std::vector<ElementPtr> root_;
  std::vector<std::shared_ptr<MarkElement>> containers_;
  Level level_;
  std::vector<Level> stack_;
  std::vector<Operand> operands_;
  std::vector<Compound> compounds_;
  // The items' room of compounds read, for the next ones.
  std::vector<std::vector<QPDFObjectHandle>> spareItems_;
  std::unordered_map<std::string, QPDFObjectHandle> integers_, reals_, names_, strings_;
  // A drawing reading: the plain array being read, those read since the
  // last operator, the one the TJ being read shows, and their stand-in.
  const bool drawing_;
  std::shared_ptr<TextArray> collecting_;
  std::vector<std::shared_ptr<TextArray>> pendingArrays_;
  std::shared_ptr<const TextArray> textArray_;
  QPDFObjectHandle marker_;
  std::vector<Op> path_;
  std::optional<std::string> pendingClip_;
  std::shared_ptr<TextElement> text_;
  Matrix lineMatrix_;
  bool positioned_ = true;
  int textDepth_ = 0;
  // The marked-content sequences opened inside the text and still open:
  // where each opened among the text's operators, the text's own q levels
  // and whether it clipped then, and the state there.
  struct OpenMark {
    std::size_t op = 0;
    int depth = 0;
    bool clips = false;
    Level level;
  };
  std::vector<OpenMark> textMarks_;
  // The last text read, while it only clips and nothing has undone its clip.
  std::shared_ptr<TextElement> clipText_;
  std::vector<Level> textStack_;
  bool inlineImage_ = false;
  std::vector<Operand> inlineEntries_;
  std::uint64_t sequence_ = 0;
  std::uint64_t operators_ = 0;
  const std::uint64_t operatorBudget_ = limits::BudgetOf(limits::Budget::kContentOperators);
};

}  // namespace

ParseResult ParseContent(const std::string& data, QPDFObjectHandle resources, ASUns32 cosId, QPDFObjGen holder,
                         bool drawing) {
  return Parser(resources, cosId, holder, drawing).Run(data);
}

}  // namespace kestrel::engine::content
