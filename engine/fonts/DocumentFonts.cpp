// The fonts of a range of pages, through their resources and the forms
// they hold, and the codes their content shows in each, read from the
// content tree as every reader of the content reads it.
#include "engine/fonts/DocumentFonts.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/Limits.h"
#include "engine/content/ContentParser.h"
#include "engine/content/Forms.h"
#include "engine/content/PageContents.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::fonts {
namespace {

// Forms inside forms deeper than the renderer draws them are not followed:
// no reader draws them, and a loop of forms would never end.
int MaxFormDepth() { return static_cast<int>(limits::BudgetOf(limits::Budget::kFormNesting)); }

struct Walk {
  bool codes = false;
  std::vector<UsedFont> fonts;
  std::unordered_map<const QPDFObject*, std::size_t> index;   // font dictionaries seen
  std::unordered_set<const QPDFObject*> forms;                 // forms whose resources were read
  ASUns32 cosId = 0;
  // Forms whose content was read: by form and the font it inherited.
  // Reading one again would find the same codes, and forms drawn twice at
  // every level would otherwise be read 2^depth times.
  std::set<std::pair<const QPDFObject*, long>> drawn;

  std::size_t Add(QPDFObjectHandle dict) {
    auto found = index.find(dict.getObjectPtr());
    if (found != index.end()) return found->second;
    index.emplace(dict.getObjectPtr(), fonts.size());
    fonts.push_back(UsedFont{dict, {}});
    return fonts.size() - 1;
  }

  void Resources(QPDFObjectHandle resources, int depth);
  void Page(QPDFObjectHandle page, QPDFObjectHandle resources);
  // font: the index of the font the content starts with (a form shows
  // text in the font set before it was drawn), or -1.
  void Elements(const std::vector<content::ElementPtr>& elements, int depth, long font);
  void Text(const content::TextElement& text, long outer);
  void Form(content::XObjectElement& form, int depth, long outer);
  // The index of the font a state shows in: outer when the state sets no
  // text state of its own, -1 for none.
  long FontOf(const content::GraphicState& state, long outer);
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
  if (depth >= MaxFormDepth()) return;
  QPDFObjectHandle xobjects = Sub(resources, "/XObject");
  if (!xobjects.isDictionary()) return;
  for (const std::string& key : xobjects.getKeys()) {
    QPDFObjectHandle xobject = xobjects.getKey(key);
    if (!IsForm(xobject) || !forms.insert(xobject.getObjectPtr()).second) continue;
    QPDFObjectHandle own = Sub(xobject.getDict(), "/Resources");
    Resources(own.isNull() ? resources : own, depth + 1);
  }
}

// The codes the texts of parsed content show in each font: the content
// tree's shows, with the font each one's state names (a form's text in the
// font set where it is drawn, when it sets none), through containers and
// forms.
void Walk::Elements(const std::vector<content::ElementPtr>& elements, int depth, long font) {
  for (const content::ElementPtr& element : elements) {
    switch (element->kind) {
      case kElementText:
        Text(static_cast<const content::TextElement&>(*element), font);
        break;
      case kElementContainer:
      case kElementGroup: {
        auto& mark = static_cast<const content::MarkElement&>(*element);
        if (mark.content != nullptr) Elements(mark.content->elements, depth, font);
        break;
      }
      case kElementForm:
        Form(static_cast<content::XObjectElement&>(*element), depth, font);
        break;
      default:
        break;
    }
  }
}

long Walk::FontOf(const content::GraphicState& state, long outer) {
  if (!state.fontSet && !(state.set & content::kSetTextState)) return outer;
  if (state.font == nullptr || !content::Has(state.font->object) || !state.font->object.isDictionary()) return -1;
  return static_cast<long>(Add(state.font->object));
}

void Walk::Text(const content::TextElement& text, long outer) {
  for (const content::TextShow& show : text.shows) {
    if (show.op >= text.ops.size()) continue;
    const long font = FontOf(*show.state, outer);
    if (font < 0) continue;
    std::set<unsigned>& shown = fonts[static_cast<std::size_t>(font)].codes;
    auto add = [&](const std::string& bytes) {
      for (unsigned char c : bytes) shown.insert(c);
    };
    const content::Op& op = text.ops[show.op];
    if (op.operands.empty()) continue;
    QPDFObjectHandle last = op.operands.back().object;
    if (!content::Has(last)) continue;
    if (last.isString()) {
      add(last.getStringValue());
    } else if (op.op == "TJ" && last.isArray()) {
      for (QPDFObjectHandle& item : last.aitems()) {
        if (item.isString()) add(item.getStringValue());
      }
    }
  }
}

void Walk::Form(content::XObjectElement& form, int depth, long outer) {
  if (depth >= MaxFormDepth() || form.xobject == nullptr || !IsForm(form.xobject->object)) return;
  // The font a form's text starts in is the one set where it is drawn.
  const long font = FontOf(*form.state, outer);
  if (!drawn.emplace(form.xobject->object.getObjectPtr(), font).second) return;
  content::Content* inner = nullptr;
  try {
    inner = &content::FormContent(form);
  } catch (const cos::CosError& e) {
    if (e.code == kErrNoMemory) throw;
    return;  // a form no reader can read shows no codes
  }
  Elements(inner->elements, depth + 1, font);
}

void Walk::Page(QPDFObjectHandle page, QPDFObjectHandle resources) {
  std::vector<content::Repair> repairs;
  content::ParseResult parsed;
  try {
    const std::string data = content::ReadPageStreams(page, repairs);
    parsed = content::ParseContent(data, resources, cosId, page.getObjGen());
  } catch (const cos::CosError& e) {
    if (e.code == kErrNoMemory) throw;
    return;  // content no reader can read shows no codes
  }
  Elements(parsed.elements, 0, -1);
}

}  // namespace

std::vector<UsedFont> FontsOfPages(const pages::Opened& doc, int first, int last, bool codes) {
  const int count = pages::PageCount(doc);
  if (first < 0 || last < first || last >= count) cos::Fail(kErrPageRange);
  Walk walk;
  walk.codes = codes;
  walk.cosId = doc.cos.Id();
  for (int i = first; i <= last; ++i) {
    QPDFObjectHandle page = pages::PageAt(doc, i);
    QPDFObjectHandle resources = pages::Inherited(page, "/Resources");
    walk.Resources(resources, 0);
    if (codes) walk.Page(page, resources);
  }
  return walk.fonts;
}

}  // namespace kestrel::engine::fonts
