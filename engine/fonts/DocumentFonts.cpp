// The fonts of a range of pages, through their resources and the forms
// they hold, and the codes their content shows in each.
#include "engine/fonts/DocumentFonts.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace kestrel::engine::fonts {
namespace {

// Forms inside forms deeper than this are not followed: no reader draws
// them, and a loop of forms would never end.
constexpr int kMaxFormDepth = 32;

struct Walk {
  bool codes = false;
  std::vector<UsedFont> fonts;
  std::unordered_map<const QPDFObject*, std::size_t> index;   // font dictionaries seen
  std::unordered_set<const QPDFObject*> forms;                 // forms whose resources were read
  // Forms whose content was read: by form, the resources it was read with
  // and the font it inherited. Reading one again would find the same codes,
  // and forms drawn twice at every level would otherwise be read 2^depth times.
  std::set<std::tuple<const QPDFObject*, const QPDFObject*, long>> drawn;

  std::size_t Add(QPDFObjectHandle dict) {
    auto found = index.find(dict.getObjectPtr());
    if (found != index.end()) return found->second;
    index.emplace(dict.getObjectPtr(), fonts.size());
    fonts.push_back(UsedFont{dict, {}});
    return fonts.size() - 1;
  }

  void Resources(QPDFObjectHandle resources, int depth);
  // font: the index of the font the content starts with (a form shows
  // text in the font set before it was drawn), or -1.
  void Content(QPDFObjectHandle content, QPDFObjectHandle resources, int depth, long font);
};

QPDFObjectHandle Sub(QPDFObjectHandle dict, const char* key) {
  if (!dict.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle value = dict.getKey(key);
  return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

bool IsForm(QPDFObjectHandle xobject) {
  return xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form");
}

void Walk::Resources(QPDFObjectHandle resources, int depth) {
  QPDFObjectHandle fontDict = Sub(resources, "/Font");
  if (fontDict.isDictionary())
    for (const std::string& key : fontDict.getKeys()) {
      QPDFObjectHandle font = fontDict.getKey(key);
      if (font.isDictionary()) Add(font);
    }
  if (depth >= kMaxFormDepth) return;
  QPDFObjectHandle xobjects = Sub(resources, "/XObject");
  if (!xobjects.isDictionary()) return;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle xobject = xobjects.getKey(key);
    if (!IsForm(xobject) || !forms.insert(xobject.getObjectPtr()).second) continue;
    QPDFObjectHandle own = Sub(xobject.getDict(), "/Resources");
    Resources(own.isNull() ? resources : own, depth + 1);
  }
}

// Reads content for Tf, Do and the strings of the text operators. Only
// these matter, so it works on the tokens, without making an object of
// every operand.
class TextCodes {
 public:
  TextCodes(Walk& walk, QPDFObjectHandle resources, int depth, long font)
      : walk_(walk), resources_(resources), depth_(depth), current_(font) {}

  void Read(const std::string& data) {
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())), data.size());
    auto input = std::make_shared<BufferInputSource>("content", &buffer);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    int nesting = 0;  // inside arrays and dictionaries
    for (;;) {
      const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
      switch (token.getType()) {
        case QPDFTokenizer::tt_eof:
          return;
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open:
          if (nesting++ == 0) Operand(Kind::kOther);
          break;
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close:
          if (nesting > 0) --nesting;
          break;
        case QPDFTokenizer::tt_string:
          if (nesting == 0) Operand(Kind::kOther);
          if (operands_.size() < kMaxOperands) operands_.back().strings.push_back(token.getValue());
          break;
        case QPDFTokenizer::tt_name:
          if (nesting == 0) Operand(Kind::kName).name = token.getValue();
          break;
        case QPDFTokenizer::tt_word:
          if (nesting > 0) break;  // a keyword inside an operand
          if (token.getValue() == "ID") {
            char one = 0;
            input->read(&one, 1);  // the white space after ID
            tokenizer.expectInlineImage(input);
            tokenizer.readToken(input, "content", true);  // the image's data
          }
          Operator(token.getValue());
          break;
        case QPDFTokenizer::tt_bad:
          return;  // damaged content: the codes read before the damage stand
        default:
          if (nesting == 0) Operand(Kind::kOther);
          break;
      }
    }
  }

 private:
  static constexpr std::size_t kMaxOperands = 64;
  enum class Kind { kName, kOther };
  struct Item {
    Kind kind = Kind::kOther;
    std::string name;
    std::vector<std::string> strings;  // a string, or those of an array
  };

  Item& Operand(Kind kind) {
    if (operands_.size() >= kMaxOperands) {
      spare_ = Item{};
      return spare_;
    }
    operands_.push_back(Item{kind, {}, {}});
    return operands_.back();
  }

  void Operator(const std::string& op) {
    if (op == "true" || op == "false" || op == "null") {
      Operand(Kind::kOther);
      return;
    }
    if (op == "Tf" && operands_.size() >= 2 && operands_[operands_.size() - 2].kind == Kind::kName) {
      QPDFObjectHandle fonts = Sub(resources_, "/Font");
      QPDFObjectHandle font =
          fonts.isNull() ? fonts : fonts.getKey(operands_[operands_.size() - 2].name);
      current_ = font.isDictionary() ? static_cast<long>(walk_.Add(font)) : -1;
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      if (!operands_.empty()) Show(operands_.back().strings);
    } else if (op == "Do" && !operands_.empty() && operands_.back().kind == Kind::kName && depth_ < kMaxFormDepth) {
      QPDFObjectHandle xobjects = Sub(resources_, "/XObject");
      QPDFObjectHandle form = xobjects.isNull() ? xobjects : xobjects.getKey(operands_.back().name);
      if (IsForm(form)) {
        QPDFObjectHandle own = Sub(form.getDict(), "/Resources");
        QPDFObjectHandle used = own.isNull() ? resources_ : own;
        if (walk_.drawn.emplace(form.getObjectPtr(), used.getObjectPtr(), current_).second)
          walk_.Content(form, used, depth_ + 1, current_);
      }
    }
    operands_.clear();
  }

  void Show(const std::vector<std::string>& strings) {
    if (current_ < 0) return;
    std::set<unsigned>& codes = walk_.fonts[static_cast<std::size_t>(current_)].codes;
    for (const std::string& text : strings)
      for (unsigned char c : text) codes.insert(c);
  }

  Walk& walk_;
  QPDFObjectHandle resources_;
  int depth_;
  long current_;
  std::vector<Item> operands_;
  Item spare_;
};

void Walk::Content(QPDFObjectHandle content, QPDFObjectHandle resources, int depth, long font) {
  // The streams of an array are one content, as readers join them.
  std::string data;
  try {
    if (content.isArray()) {
      for (int i = 0; i < content.getArrayNItems(); ++i) {
        QPDFObjectHandle part = content.getArrayItem(i);
        if (!part.isStream()) continue;
        std::shared_ptr<Buffer> bytes = part.getStreamData(qpdf_dl_generalized);
        data.append(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        data += '\n';
      }
    } else if (content.isStream()) {
      std::shared_ptr<Buffer> bytes = content.getStreamData(qpdf_dl_generalized);
      data.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    }
  } catch (const std::exception&) {
    // A stream that cannot be decoded: what came before it is still read.
  }
  TextCodes reader(*this, resources, depth, font);
  try {
    reader.Read(data);
  } catch (const std::exception&) {
    // Damaged content: the codes read before the damage stand.
  }
}

}  // namespace

std::vector<UsedFont> FontsOfPages(const pages::Opened& doc, int first, int last, bool codes) {
  const int count = pages::PageCount(doc);
  if (first < 0 || last < first || last >= count) cos::Fail(kErrPageRange);
  Walk walk;
  walk.codes = codes;
  for (int i = first; i <= last; ++i) {
    QPDFObjectHandle page = pages::PageAt(doc, i);
    QPDFObjectHandle resources = pages::Inherited(page, "/Resources");
    walk.Resources(resources, 0);
    if (codes) walk.Content(page.getKey("/Contents"), resources, 0, -1);
  }
  return walk.fonts;
}

}  // namespace kestrel::engine::fonts
