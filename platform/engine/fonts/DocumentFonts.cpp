// The fonts of a range of pages, through their resources and the forms
// they hold, and the codes their content shows in each.
#include "fonts/DocumentFonts.h"

#include <set>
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

// Reads a content stream for Tf and the strings of the text operators.
class TextCodes : public QPDFObjectHandle::ParserCallbacks {
 public:
  TextCodes(Walk& walk, QPDFObjectHandle resources, int depth, long font)
      : walk_(walk), resources_(resources), depth_(depth), current_(font) {}

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      if (operands_.size() < 64) operands_.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "Tf" && operands_.size() >= 2 && operands_[operands_.size() - 2].isName()) {
      QPDFObjectHandle font = Sub(resources_, "/Font").isNull()
                                  ? QPDFObjectHandle::newNull()
                                  : Sub(resources_, "/Font").getKey(operands_[operands_.size() - 2].getName());
      current_ = font.isDictionary() ? static_cast<long>(walk_.Add(font)) : -1;
    } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      if (!operands_.empty()) Show(operands_.back());
    } else if (op == "Do" && !operands_.empty() && operands_.back().isName() && depth_ < kMaxFormDepth) {
      QPDFObjectHandle xobjects = Sub(resources_, "/XObject");
      QPDFObjectHandle form = xobjects.isNull() ? xobjects : xobjects.getKey(operands_.back().getName());
      if (IsForm(form)) {
        QPDFObjectHandle own = Sub(form.getDict(), "/Resources");
        QPDFObjectHandle used = own.isNull() ? resources_ : own;
        if (walk_.drawn.emplace(form.getObjectPtr(), used.getObjectPtr(), current_).second)
          walk_.Content(form, used, depth_ + 1, current_);
      }
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  void Show(QPDFObjectHandle operand) {
    if (current_ < 0) return;
    if (operand.isArray()) {
      for (int i = 0; i < operand.getArrayNItems(); ++i) Show(operand.getArrayItem(i));
      return;
    }
    if (!operand.isString()) return;
    for (unsigned char c : operand.getStringValue()) walk_.fonts[static_cast<std::size_t>(current_)].codes.insert(c);
  }

  Walk& walk_;
  QPDFObjectHandle resources_;
  int depth_;
  long current_;
  std::vector<QPDFObjectHandle> operands_;
};

void Walk::Content(QPDFObjectHandle content, QPDFObjectHandle resources, int depth, long font) {
  TextCodes reader(*this, resources, depth, font);
  try {
    if (content.isArray()) {
      QPDFObjectHandle::parseContentStream(content, &reader);
    } else if (content.isStream()) {
      QPDFObjectHandle::parseContentStream(content, &reader);
    }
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
