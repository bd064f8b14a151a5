// The writer of contents (see ContentWriter.h).
#include "engine/content/ContentWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>

#include "engine/Limits.h"
#include "engine/content/TextGlyphs.h"
#include "engine/cos/CosCopier.h"
#include "engine/cos/Lexical.h"
#include "engine/fonts/ContentFonts.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

// Matrices closer than this (in each entry) are taken as the same: a cm
// that would change the CTM by less moves nothing by a visible amount.
constexpr double kMatrixTolerance = 1e-9;

// q levels the writer opens of its own accord, so that a clip or matrix can
// be left by Q later. Deeper than this it changes the level it is in, which
// draws the same and only costs rewrites: what it writes stays within the
// nesting viewers accept, however many changes a stream makes without q.
constexpr std::size_t kMaxOwnLevels = 28;

bool Near(const Matrix& x, const Matrix& y) {
  for (int i = 0; i < 6; ++i) {
    if (std::fabs(x.m[i] - y.m[i]) > kMatrixTolerance * std::max(1.0, std::fabs(y.m[i]))) return false;
  }
  return true;
}

// A copier that remembers, across writes, what it copied.
class CachedCopier final : public cos::Copier {
 public:
  CachedCopier(cos::CosDocument& source, cos::CosDocument& target, CopyCache& cache)
      : Copier(source, target), sourceId_(source.Id()), target_(target), cache_(cache) {}

 protected:
  QPDFObjectHandle Reference(QPDFObjectHandle value) override {
    const auto key = std::make_pair(sourceId_, value.getObjGen());
    auto found = cache_.find(key);
    if (found != cache_.end()) {
      QPDFObjectHandle copy = target_.Pdf().getObject(found->second);
      if (!copy.isNull()) return copy;
    }
    QPDFObjectHandle copy = Copier::Reference(value);
    if (copy.isIndirect()) cache_[key] = copy.getObjGen();
    return copy;
  }

 private:
  ASUns32 sourceId_;
  cos::CosDocument& target_;
  CopyCache& cache_;
};

// Chooses the names of the resources written.
class Namer {
 public:
  Namer(QPDFObjectHandle base, cos::CosDocument& target, CopyCache& copies, bool prune)
      : base_(base), target_(target), copies_(copies), prune_(prune) {}

  std::string Name(const ResourcePtr& resource) {
    auto found = names_.find(resource.get());
    if (found != names_.end()) return found->second;
    std::string name = Choose(*resource);
    names_.emplace(resource.get(), name);
    used_.insert(resource->category + " " + name);
    return name;
  }

  // Fills the copies, then gives the resources to write.
  void Finish(Written& written) {
    std::vector<std::pair<std::string, QPDFObjectHandle>> defaults;
    for (auto& [name, space] : defaults_) {
      defaults.emplace_back(name, Has(space->object) ? InTarget(*space) : QPDFObjectHandle::newNull());
    }
    for (auto& [id, copier] : copiers_) copier->Finish();
    written.changed = !added_.empty() || !defaults_.empty() || (prune_ && Unnamed());
    if (!written.changed) {
      written.resources = base_;
      return;
    }
    // New resources of an edited content name only what it names: the
    // originals that a conversion or an edit replaced leave with it.
    // Default color spaces apply without being named, and other entries
    // stay.
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (base_.isDictionary()) {
      for (auto& [key, value] : base_.ditems()) {
        if (!prune_ || !Named(key) || !value.isDictionary()) {
          resources.replaceKey(key, value);
          continue;
        }
        QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
        for (auto& [name, object] : value.ditems()) {
          if (Kept(key, name)) kept.replaceKey(name, object);
        }
        if (!kept.getKeys().empty()) resources.replaceKey(key, kept);
      }
    }
    std::map<std::string, std::vector<std::pair<std::string, QPDFObjectHandle>>> byCategory;
    for (auto& [category, name, object] : added_) byCategory[category].emplace_back(name, object);
    for (auto& [name, object] : defaults) byCategory["/ColorSpace"].emplace_back(name, object);
    for (auto& [category, entries] : byCategory) {
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      QPDFObjectHandle old = resources.getKey(category);  // already only what is named
      if (old.isDictionary()) {
        for (auto& [key, value] : old.ditems()) dict.replaceKey(key, value);
      }
      for (auto& [name, object] : entries) {
        if (object.isNull()) {
          dict.removeKey(name);
        } else {
          dict.replaceKey(name, object);
        }
      }
      resources.replaceKey(category, dict);
    }
    written.resources = resources;
  }

  // Default color spaces set or removed (null) on the content.
  void SetDefault(const std::string& name, ResourcePtr space) { defaults_.emplace_back(name, space); }

 private:
  bool Kept(const std::string& category, const std::string& name) const {
    return (category == "/ColorSpace" && name.rfind("/Default", 0) == 0) || used_.count(category + " " + name) != 0;
  }

  // Whether the base holds a name the operators do not name.
  bool Unnamed() {
    if (!base_.isDictionary()) return false;
    for (auto& [key, value] : base_.ditems()) {
      if (!Named(key) || !value.isDictionary()) continue;
      for (const std::string& name : value.getKeys()) {
        if (!Kept(key, name)) return true;
      }
    }
    return false;
  }

  // The categories whose entries a content names by operators.
  static bool Named(const std::string& category) {
    static const char* const kNamed[] = {"/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"};
    for (const char* named : kNamed) {
      if (category == named) return true;
    }
    return false;
  }

  QPDFObjectHandle BaseEntry(const std::string& category, const std::string& name) {
    if (!base_.isDictionary()) return {};
    QPDFObjectHandle dict = base_.getKey(category);
    if (!dict.isDictionary()) return {};
    QPDFObjectHandle entry = dict.getKey(name);
    return entry.isNull() ? QPDFObjectHandle() : entry;
  }

  bool Taken(const std::string& category, const std::string& name) {
    return Has(BaseEntry(category, name)) || taken_.count(category + " " + name) != 0;
  }

  QPDFObjectHandle InTarget(const Resource& resource) {
    if (resource.cosId == 0 || resource.cosId == target_.Id()) return resource.object;
    // A font the engine made is written into the target by its maker.
    if (resource.category == "/Font") {
      QPDFObjectHandle made = fonts::MadeFontDictIn(resource.cosId, resource.object, target_);
      if (made.isInitialized()) return made;
    }
    auto& copier = copiers_[resource.cosId];
    if (copier == nullptr) {
      cos::CosDocument* source = cos::FindCosDocument(resource.cosId);
      if (source == nullptr) Fail(kErrCosInvalidObject);
      copier = std::make_unique<CachedCopier>(*source, target_, copies_);
    }
    // An extended state of another document may have been edited since it
    // was last copied (one made by the library, typically): its dictionary
    // is copied afresh once a write, what it names still comes from the
    // cache.
    if (resource.category == "/ExtGState" && resource.object.isIndirect() &&
        refreshed_.insert({resource.cosId, resource.object.getObjGen()}).second) {
      copies_.erase({resource.cosId, resource.object.getObjGen()});
    }
    return copier->Value(resource.object, 0);
  }

  std::string Choose(const Resource& resource) {
    // A name that named nothing stays as it was, and is no one else's.
    if (!Has(resource.object)) {
      taken_.insert(resource.category + " " + resource.name);
      return resource.name;
    }
    QPDFObjectHandle object = InTarget(resource);
    // An object made for the content (a placed page's form) joins the
    // file with the first content that names it.
    if (object.isIndirect() && !target_.InFile(object.getObjGen())) target_.MarkChanged(object.getObjGen());
    QPDFObjectHandle existing = BaseEntry(resource.category, resource.name);
    if (Has(existing) && Same(existing, object)) return resource.name;
    auto claimed = claimed_.find(resource.category + " " + resource.name);
    if (claimed != claimed_.end() && Same(claimed->second, object)) return resource.name;
    std::string name = resource.name;
    for (int n = 1; Taken(resource.category, name); ++n) name = resource.name + "_" + std::to_string(n);
    taken_.insert(resource.category + " " + name);
    claimed_[resource.category + " " + name] = object;
    added_.emplace_back(resource.category, name, object);
    return name;
  }

  static bool Same(QPDFObjectHandle x, QPDFObjectHandle y) {
    if (x.isIndirect() || y.isIndirect()) return x.isIndirect() && y.isIndirect() && x.getObjGen() == y.getObjGen();
    return x.isSameObjectAs(y);
  }

  QPDFObjectHandle base_;
  cos::CosDocument& target_;
  CopyCache& copies_;
  std::unordered_map<const Resource*, std::string> names_;
  std::set<std::string> used_;  // "category name" of every name written
  std::set<std::string> taken_;
  std::map<std::string, QPDFObjectHandle> claimed_;
  std::vector<std::tuple<std::string, std::string, QPDFObjectHandle>> added_;
  std::vector<std::pair<std::string, ResourcePtr>> defaults_;
  std::map<ASUns32, std::unique_ptr<CachedCopier>> copiers_;
  std::set<std::pair<ASUns32, QPDFObjGen>> refreshed_;
  bool prune_ = false;
};

// What has been written: the state a reader is in at this point.
struct Level {
  Matrix ctm;
  CmPtr chain;  // how ctm was written
  GraphicState state;
  ClipPtr clip;
};

int Components(const std::string& family) {
  if (family == "DeviceGray") return 1;
  if (family == "DeviceRGB") return 3;
  if (family == "DeviceCMYK") return 4;
  return -1;
}

// An inline image's entries with its data's length (/L), where they hold
// none: a reader that cannot size the image from its entries (filtered,
// or in a space it does not know) otherwise finds its end by what follows
// it, which the written content changes. data is as read: the white space
// after ID, the bytes, and the white space before EI.
void WithLength(Op& entries, const std::string& data) {
  for (std::size_t i = 0; i + 1 < entries.operands.size(); i += 2) {
    QPDFObjectHandle key = entries.operands[i].object;
    if (Has(key) && key.isName() && (key.getName() == "/L" || key.getName() == "/Length")) return;
  }
  std::size_t length = data.size();
  if (length > 0) --length;
  if (length > 0 && cos::IsPdfSpace(static_cast<unsigned char>(data.back()))) --length;
  entries.operands.push_back(Operand{0, QPDFObjectHandle::newName("/L")});
  entries.operands.push_back(Operand{static_cast<double>(length), {}});
}

class Writer {
 public:
  Writer(Namer& namer) : namer_(namer) {}

  std::string Take() {
    CloseText();
    while (!stack_.empty()) Pop();
    return std::move(out_);
  }

  void List(const std::vector<ElementPtr>& elements, int depth) {
    if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
    for (const ElementPtr& element : elements) {
      // A text segment written on its own is placed from its runs.
      if (element->kind == kElementText) {
        const auto& text = static_cast<const TextElement&>(*element);
        if (text.previous != nullptr && !text.runsRead && !GoesOn(text)) {
          ReadTextRuns(std::static_pointer_cast<TextElement>(element));
        }
      }
      One(*element, depth);
    }
  }

 private:
  // ---- output ----

  void Word(const char* word) {
    out_ += word;
    out_ += '\n';
  }
  void Number(double value) {
    AppendNumber(out_, value);
    out_ += ' ';
  }
  void Object(QPDFObjectHandle object) {
    out_ += object.unparse();
    out_ += ' ';
  }
  // A name of any bytes (with its slash), each one a name cannot hold as
  // it is escaped; qpdf's unparse leaves '#' alone, which would read back
  // as the start of an escape.
  void Name(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += '/';
    for (std::size_t i = 1; i < name.size(); ++i) {
      const auto byte = static_cast<unsigned char>(name[i]);
      if (byte < 33 || byte > 126 || std::strchr("#()<>[]{}/%", byte) != nullptr) {
        out_ += '#';
        out_ += kHex[byte >> 4];
        out_ += kHex[byte & 15];
      } else {
        out_ += static_cast<char>(byte);
      }
    }
    out_ += ' ';
  }
  void NameOf(const ResourcePtr& resource) {
    out_ += QPDFObjectHandle::newName(namer_.Name(resource)).unparse();
    out_ += ' ';
  }
  void Operands(const Op& op) {
    for (std::size_t i = 0; i < op.operands.size(); ++i) {
      const Operand& operand = op.operands[i];
      const ResourcePtr* resource = nullptr;
      for (const auto& [index, named] : op.resources) {
        if (index == i) resource = &named;
      }
      if (resource != nullptr) {
        NameOf(*resource);
      } else if (operand.IsNumber()) {
        Number(operand.number);
      } else {
        Object(operand.object);
      }
    }
  }
  void Write(const Op& op) {
    Operands(op);
    Word(op.op.c_str());
  }

  // ---- the q stack ----

  // The ET of a text object left open for the segment that goes on in it,
  // before anything a text object cannot hold.
  void CloseText() {
    if (open_ == nullptr) return;
    open_ = nullptr;
    Word("ET");
  }

  // Whether a segment goes on in the text object the writer left open:
  // what it needs set is only what a text object may hold (colors, line
  // and text state).
  bool GoesOn(const TextElement& text) const {
    // A segment that clips is written on its own, inside a q of its own,
    // so that its clip can be left.
    if (open_ == nullptr || text.previous.get() != open_ || text.edited || text.clips) return false;
    if (level_.clip != text.clip || !Near(level_.ctm, text.ctm) || !ExtendedFits(*text.state)) return false;
    for (const auto& [key, entry] : text.state->extended) {
      auto current = level_.state.extended.find(key);
      if (current == level_.state.extended.end() || !(current->second == entry)) return false;
    }
    return true;
  }

  void Push() {
    CloseText();
    Word("q");
    stack_.push_back(level_);
  }
  // Whether the writer may open a level of its own; the outermost is always
  // opened, so that the page's own state is never changed in place.
  bool MayPush() const { return stack_.size() < kMaxOwnLevels; }
  void Pop() {
    CloseText();
    Word("Q");
    level_ = std::move(stack_.back());
    stack_.pop_back();
  }

  // ---- reaching an element's state ----

  // Whether a matrix made by chain is written as it was read: it is, and
  // what is written now is where its chain passed.
  static bool Exact(const Matrix& target, const CmPtr& chain) {
    return chain != nullptr ? chain->product == target : target.IsIdentity();
  }
  bool Reachable(const Matrix& target, const CmPtr& chain) const {
    return !Exact(target, chain) || ChainWithin(chain, level_.chain);
  }

  // Sets the CTM: by the cm operators of its chain when the chain passed
  // where the writer is, else by one cm from the current matrix; false
  // when the current one cannot be inverted.
  bool SetMatrix(const Matrix& target, const CmPtr& chain) {
    if (Exact(target, chain) && ChainWithin(chain, level_.chain)) {
      std::vector<const CmNode*> steps;
      for (const CmNode* node = chain.get(); node != level_.chain.get(); node = node->parent.get()) steps.push_back(node);
      if (!steps.empty()) CloseText();
      for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        for (double v : (*step)->m.m) Number(v);
        Word("cm");
      }
      level_.chain = chain;
      level_.ctm = target;
      return true;
    }
    if (Near(level_.ctm, target)) return true;
    std::optional<Matrix> inverse = level_.ctm.Inverse();
    if (!inverse) return false;
    CloseText();
    Matrix delta = target.Then(*inverse);
    for (double& v : delta.m) {
      const double rounded = std::round(v * 1e10) / 1e10;
      if (std::isfinite(rounded)) v = rounded;
    }
    for (double v : delta.m) Number(v);
    Word("cm");
    level_.ctm = delta.Then(level_.ctm);
    // Made here, so no chain read passed through it.
    level_.chain = std::make_shared<CmNode>(CmNode{nullptr, delta, level_.ctm, 1});
    return true;
  }

  bool ExtendedFits(const GraphicState& target) const {
    for (const auto& [key, entry] : level_.state.extended) {
      if (target.extended.count(key) == 0) return false;
    }
    return true;
  }

  // Whether the clip steps still to write, from the current clip to clip,
  // can each be set in the matrix of its own chain.
  bool ClipStepsReachable(const ClipPtr& clip) const {
    if (!ClipWithin(clip, level_.clip)) return true;  // the clip decides first
    for (const ClipNode* node = clip.get(); node != level_.clip.get(); node = node->parent.get()) {
      if (!Reachable(node->ctm, node->chain)) return false;
    }
    return true;
  }

  void ClipStep(const ClipNode& node) {
    if (node.text != nullptr) {
      const auto& text = static_cast<const TextElement&>(*node.text);
      // It only clips here, whatever it drew where it was read.
      GraphicState clipping = *text.state;
      clipping.renderMode = clipping.renderMode >= 4 ? 7 : 3;
      State(clipping, true);
      SetMatrix(text.ctm, text.chain);
      if (text.previous != nullptr && !text.runsRead) {
        ReadTextRuns(std::const_pointer_cast<TextElement>(std::static_pointer_cast<const TextElement>(node.text)));
      }
      TextBody(text, true);
      return;
    }
    SetMatrix(node.ctm, node.chain);
    for (const Op& op : node.path) Write(op);
    Word(node.evenOdd ? "W*" : "W");
    Word("n");
  }

  // Closes the levels whose clip, matrix or extended state the element
  // cannot be reached from (only Q undoes them).
  void Leave(const Element& element) {
    while (!stack_.empty() && (!ClipWithin(element.clip, level_.clip) || !ExtendedFits(*element.state) ||
                               !Reachable(element.ctm, element.chain) || !ClipStepsReachable(element.clip))) {
      Pop();
    }
  }

  // Brings the written state to the element's: clip, matrix and the
  // extended state first (only Q undoes them), then the rest.
  void Reach(const Element& element, bool text) {
    CloseText();
    const GraphicState& target = *element.state;
    for (int attempt = 0;; ++attempt) {
      Leave(element);
      bool pushed = false;
      if (level_.clip != element.clip) {
        std::vector<const ClipNode*> steps;
        for (const ClipNode* node = element.clip.get(); node != level_.clip.get(); node = node->parent.get()) {
          steps.push_back(node);
        }
        if (MayPush()) Push();
        pushed = true;
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) ClipStep(**step);
        level_.clip = element.clip;
      }
      // A matrix is set inside a q of its own, so that what follows can
      // leave it by Q.
      if (!pushed && MayPush() && level_.chain != element.chain &&
          (Exact(element.ctm, element.chain) || !Near(level_.ctm, element.ctm))) {
        Push();
      }
      if (SetMatrix(element.ctm, element.chain)) break;
      if (stack_.empty() || attempt > limits::kMaxContentNesting) break;
      Pop();
    }
    State(target, text);
  }

  void SetColor(const Color& target, Color& current, bool stroke) {
    if (target == current) return;
    const int device = target.space.resource == nullptr ? Components(target.space.family) : -1;
    if (device > 0 && static_cast<int>(target.values.size()) == device && target.pattern == nullptr) {
      for (double v : target.values) Number(v);
      static const char* const kFill[] = {"", "g", "", "rg", "k"};
      static const char* const kStroke[] = {"", "G", "", "RG", "K"};
      Word(stroke ? kStroke[device] : kFill[device]);
      current = target;
      return;
    }
    if (!(target.space == current.space)) {
      if (target.space.resource != nullptr) {
        NameOf(target.space.resource);
      } else {
        Object(QPDFObjectHandle::newName("/" + target.space.family));
      }
      Word(stroke ? "CS" : "cs");
      current.space = target.space;
      current.values.clear();
      current.pattern = nullptr;
    }
    if (target.values != current.values || target.pattern != current.pattern) {
      if (target.values.empty() && target.pattern == nullptr) {
        // Back to the space's initial color: set the space again.
        if (target.space.resource != nullptr) {
          NameOf(target.space.resource);
        } else {
          Object(QPDFObjectHandle::newName("/" + target.space.family));
        }
        Word(stroke ? "CS" : "cs");
      } else {
        for (double v : target.values) Number(v);
        if (target.pattern != nullptr) NameOf(target.pattern);
        Word(stroke ? "SCN" : "scn");
      }
    }
    current = target;
  }

  void State(const GraphicState& target, bool text) {
    GraphicState& s = level_.state;
    // Extended states, in the order they were applied; each may set more
    // than the entry it is written for, so compare again after each.
    for (int round = 0; round < 4; ++round) {
      std::vector<const ExtEntry*> needed;
      for (const auto& [key, entry] : target.extended) {
        auto current = s.extended.find(key);
        if (current == s.extended.end() || !(current->second == entry)) needed.push_back(&entry);
      }
      if (needed.empty()) break;
      std::sort(needed.begin(), needed.end(), [](const ExtEntry* x, const ExtEntry* y) { return x->sequence < y->sequence; });
      if (stack_.empty()) Push();
      const Matrix ctm = level_.ctm;
      const CmPtr chain = level_.chain;
      const ExtEntry* last = nullptr;
      for (const ExtEntry* entry : needed) {
        if (last != nullptr && last->source == entry->source) continue;
        last = entry;
        // A soft mask keeps the CTM of its gs.
        if (HasSoftMask(*entry)) SetMatrix(entry->ctm, entry->chain);
        NameOf(entry->source);
        Word("gs");
        ApplyWritten(*entry, target);
      }
      SetMatrix(ctm, chain);
    }
    SetColor(target.fill, s.fill, false);
    SetColor(target.stroke, s.stroke, true);
    if (s.lineWidth != target.lineWidth) {
      Number(target.lineWidth);
      Word("w");
    }
    if (s.lineCap != target.lineCap) {
      Number(target.lineCap);
      Word("J");
    }
    if (s.lineJoin != target.lineJoin) {
      Number(target.lineJoin);
      Word("j");
    }
    if (s.miterLimit != target.miterLimit) {
      Number(target.miterLimit);
      Word("M");
    }
    if (s.dash != target.dash || s.dashPhase != target.dashPhase) {
      out_ += '[';
      for (double v : target.dash) Number(v);
      out_ += "] ";
      Number(target.dashPhase);
      Word("d");
    }
    if (s.intent != target.intent) {
      Object(QPDFObjectHandle::newName(target.intent.empty() ? "/RelativeColorimetric" : target.intent));
      Word("ri");
    }
    if (s.flatness != target.flatness) {
      Number(target.flatness);
      Word("i");
    }
    s.lineWidth = target.lineWidth;
    s.lineCap = target.lineCap;
    s.lineJoin = target.lineJoin;
    s.miterLimit = target.miterLimit;
    s.dash = target.dash;
    s.dashPhase = target.dashPhase;
    s.intent = target.intent;
    s.flatness = target.flatness;
    if (!text) return;
    auto number = [&](double& current, double wanted, const char* op) {
      if (current == wanted) return;
      Number(wanted);
      Word(op);
      current = wanted;
    };
    number(s.charSpacing, target.charSpacing, "Tc");
    number(s.wordSpacing, target.wordSpacing, "Tw");
    number(s.horizontalScale, target.horizontalScale, "Tz");
    number(s.leading, target.leading, "TL");
    number(s.rise, target.rise, "Ts");
    if (s.renderMode != target.renderMode) {
      Number(target.renderMode);
      Word("Tr");
      s.renderMode = target.renderMode;
    }
    if (target.fontSet && (!s.fontSet || s.font != target.font || s.fontSize != target.fontSize)) {
      NameOf(target.font);
      Number(target.fontSize);
      Word("Tf");
      s.font = target.font;
      s.fontSize = target.fontSize;
      s.fontSet = true;
    }
  }

  static bool HasSoftMask(const ExtEntry& entry) {
    QPDFObjectHandle dict = entry.source->object;
    if (!Has(dict) || !dict.isDictionary()) return false;
    QPDFObjectHandle mask = dict.getKey("/SMask");
    return !mask.isNull() && !mask.isNameAndEquals("/None");
  }

  // What a gs written for entry sets: every entry of the same source.
  void ApplyWritten(const ExtEntry& entry, const GraphicState& target) {
    GraphicState& s = level_.state;
    for (const auto& [key, other] : target.extended) {
      if (other.source == entry.source) s.extended[key] = other;
    }
    QPDFObjectHandle dict = entry.source->object;
    if (!Has(dict) || !dict.isDictionary()) return;
    for (auto& [key, value] : dict.ditems()) {
      if (key == "/LW" && value.isNumber()) s.lineWidth = value.getNumericValue();
      if (key == "/LC" && value.isNumber()) IntegerValue(value.getNumericValue(), &s.lineCap);
      if (key == "/LJ" && value.isNumber()) IntegerValue(value.getNumericValue(), &s.lineJoin);
      if (key == "/ML" && value.isNumber()) s.miterLimit = value.getNumericValue();
      if (key == "/RI" && value.isName()) s.intent = value.getName();
      if (key == "/FL" && value.isNumber()) s.flatness = value.getNumericValue();
      if (key != "/LW" && key != "/LC" && key != "/LJ" && key != "/ML" && key != "/RI" && key != "/FL" &&
          key != "/Type" && target.extended.count(key) == 0) {
        s.extended[key] = ExtEntry{entry.source, entry.ctm, entry.chain, entry.sequence};
      }
    }
  }

  // ---- elements ----

  // A text edited since it was read: BT, each run's state, Tm and codes,
  // then ET. Only what a text object allows is written inside it.
  void TextRuns(const TextElement& text, bool clipOnly) {
    // An extended state a run needs is set inside the text, after a q
    // opened before it.
    if (stack_.empty()) {
      for (const TextRunPtr& run : text.runs) {
        if (!run->state->extended.empty()) {
          Push();
          break;
        }
      }
    }
    Word("BT");
    const std::optional<Matrix> inverse = text.ctm.Inverse();
    for (const TextRunPtr& run : text.runs) {
      GraphicState target = *run->state;
      if (clipOnly) target.renderMode = target.renderMode >= 4 ? 7 : 3;
      State(target, true);
      Matrix tm = run->tm;
      if (!Near(run->ctm, text.ctm) && inverse) tm = run->tm.Then(run->ctm).Then(*inverse);
      for (double v : tm.m) Number(v);
      Word("Tm");
      const ResourcePtr& font = run->state->font;
      if (font != nullptr && Has(font->object) && font->object.isDictionary() &&
          font->object.getKey("/Subtype").isNameAndEquals("/Type0")) {
        static const char kHex[] = "0123456789ABCDEF";
        out_ += '<';
        for (unsigned char c : run->bytes) {
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
        }
        out_ += "> ";
      } else {
        Object(QPDFObjectHandle::newString(run->bytes));
      }
      Word("Tj");
    }
    Word("ET");
    TextClip(text, clipOnly);
  }

  // The clip a written text leaves: the one an element carries, or, for a
  // text that clips though no element carries its clip (a copy of one), a
  // clip of its own, which what follows is not within, so that it leaves it.
  void TextClip(const TextElement& text, bool clipOnly) {
    if (ClipPtr clip = text.clipsAs.lock()) {
      level_.clip = clip;
    } else if (text.clips && !clipOnly) {
      auto own = std::make_shared<ClipNode>();
      own->parent = level_.clip;
      own->depth = level_.clip ? level_.clip->depth + 1 : 1;
      level_.clip = own;
    }
  }

  // goesOn: the text object the writer left open is the text's own.
  void TextBody(const TextElement& text, bool clipOnly, bool goesOn = false) {
    // A segment that starts where another ended and is written on its own
    // places its glyphs from its runs.
    if (text.edited || (text.previous != nullptr && !goesOn)) return TextRuns(text, clipOnly);
    if (goesOn) {
      open_ = nullptr;
    } else {
      Word("BT");
      ++textObjects_;
    }
    for (const Op& op : text.ops) {
      // As a clip, what draws or is unknown inside it is left out.
      if (clipOnly && !ShapesTextClip(op.op)) continue;
      if (clipOnly && op.op == "Tr" && op.operands.size() == 1 && op.operands[0].IsNumber()) {
        Number(op.operands[0].number >= 4 ? 7 : 3);
        Word("Tr");
        continue;
      }
      Write(op);
    }
    if (text.continued && !clipOnly) {
      open_ = &text;
    } else {
      Word("ET");
    }
    level_.state = *text.after;
    if (clipOnly) level_.state.renderMode = text.after->renderMode >= 4 ? 7 : 3;
    level_.ctm = text.afterCtm;
    level_.chain = Exact(text.afterCtm, text.afterChain)
                       ? text.afterChain
                       : std::make_shared<CmNode>(CmNode{nullptr, text.afterCtm, text.afterCtm, 1});
    TextClip(text, clipOnly);
  }

  void One(const Element& element, int depth) {
    switch (element.kind) {
      case kElementText: {
        const auto& text = static_cast<const TextElement&>(element);
        if (GoesOn(text)) {
          State(*text.state, true);
          TextBody(text, false, true);
          return;
        }
        Reach(element, true);
        // A text that only clips, as an element, clips nothing: what it
        // would clip is read as carrying it, each with a clip of its own.
        if (OnlyClips(text) && MayPush()) {
          Push();
          TextBody(text, false);
          Pop();
          return;
        }
        if (text.clips && MayPush()) Push();
        TextBody(text, false);
        return;
      }
      case kElementPath: {
        const auto& path = static_cast<const PathElement&>(element);
        // A path without segments draws nothing: a painting operator alone
        // is no path.
        if (path.segments.empty()) return;
        Reach(element, false);
        if (path.clipsAs != nullptr && MayPush()) Push();
        for (const Op& op : path.segments) Write(op);
        if (path.clipsAs != nullptr) {
          Word(path.clipsAs->evenOdd ? "W*" : "W");
          level_.clip = path.clipsAs;
        }
        Word(path.paint.c_str());
        return;
      }
      case kElementImage:
      case kElementForm:
      case kElementPostScript: {
        const auto& xobject = static_cast<const XObjectElement&>(element);
        Reach(element, false);
        if (xobject.xobject != nullptr) {
          NameOf(xobject.xobject);
          Word("Do");
          return;
        }
        Word("BI");
        Op entries{"ID", xobject.inlineEntries, xobject.inlineResources};
        WithLength(entries, xobject.inlineData);
        Operands(entries);
        out_ += "ID";
        out_ += xobject.inlineData;
        Word("EI");
        return;
      }
      case kElementShading: {
        Reach(element, false);
        NameOf(static_cast<const ShadingElement&>(element).shading);
        Word("sh");
        return;
      }
      case kElementPlace:
      case kElementContainer:
      case kElementGroup: {
        const auto& mark = static_cast<const MarkElement&>(element);
        if (element.kind == kElementGroup) {
          Reach(element, false);
          Push();
          const std::size_t floor = stack_.size();
          if (mark.content != nullptr) List(mark.content->elements, depth + 1);
          while (stack_.size() >= floor) Pop();
          return;
        }
        // What is drawn inside starts from the state the sequence was read
        // in: the levels that state lies outside close before it opens, so
        // that none closes inside it.
        if (element.kind == kElementContainer) Leave(element);
        // A point inside a text object is read as one of the text's
        // operators, which would lose it as an element.
        if (element.kind == kElementPlace) CloseText();
        // A membership of a container of another tag (or of none) is an
        // /OC sequence around it; a container without a tag is no
        // sequence of its own.
        const bool membership = element.kind == kElementContainer && mark.membership != nullptr;
        const bool own = element.kind == kElementPlace || !mark.tag.empty();
        if (membership) {
          Object(QPDFObjectHandle::newName("/OC"));
          NameOf(mark.membership);
          Word("BDC");
        }
        const bool withProperties = mark.propertiesResource != nullptr || Has(mark.properties);
        if (own) {
          Name(mark.tag);
          if (mark.propertiesResource != nullptr) {
            NameOf(mark.propertiesResource);
          } else if (Has(mark.properties)) {
            Object(mark.properties);
          }
          if (element.kind == kElementPlace) {
            Word(withProperties ? "DP" : "MP");
            return;
          }
          Word(withProperties ? "BDC" : "BMC");
        }
        const std::size_t floor = stack_.size();
        const std::uint64_t textObjectsBefore = textObjects_;
        if (mark.content != nullptr) List(mark.content->elements, depth + 1);
        while (stack_.size() > floor) Pop();
        // A sequence that opened and closes inside one text object reads
        // back as part of that text: the text ends inside it instead.
        if ((own || membership) && textObjects_ == textObjectsBefore) CloseText();
        if (own) Word("EMC");
        if (membership) Word("EMC");
        return;
      }
      default: {
        const auto& verbatim = static_cast<const VerbatimElement&>(element);
        CloseText();
        Write(verbatim.op);
        return;
      }
    }
  }

  Namer& namer_;
  std::string out_;
  Level level_;
  std::vector<Level> stack_;
  // A text segment whose text object is still open (its ET not written).
  const TextElement* open_ = nullptr;
  std::uint64_t textObjects_ = 0;  // BTs written
};

void CollectSources(const std::vector<ElementPtr>& elements, std::set<ASUns32>& ids, int depth) {
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  for (const ElementPtr& element : elements) {
    if (element->cosId != 0) ids.insert(element->cosId);
    // A state set on the element may name resources of other documents.
    const GraphicState& state = *element->state;
    for (const Color* color : {&state.fill, &state.stroke}) {
      if (color->space.resource != nullptr) ids.insert(color->space.resource->cosId);
      if (color->pattern != nullptr) ids.insert(color->pattern->cosId);
    }
    for (const auto& [key, entry] : state.extended) {
      if (entry.source != nullptr) ids.insert(entry.source->cosId);
    }
    if (const auto* text = dynamic_cast<const TextElement*>(element.get()); text != nullptr && text->edited) {
      for (const TextRunPtr& run : text->runs) {
        if (run->state->font != nullptr) ids.insert(run->state->font->cosId);
      }
    }
    const auto* mark = dynamic_cast<const MarkElement*>(element.get());
    if (mark != nullptr && mark->membership != nullptr) ids.insert(mark->membership->cosId);
    if (mark != nullptr && mark->content != nullptr) CollectSources(mark->content->elements, ids, depth + 1);
  }
}

}  // namespace

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr;
    out.append(buffer, end);
    return;
  }
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

std::vector<cos::LockRef> LocksOfSources(const Content& content, ASUns32 targetId) {
  std::set<ASUns32> ids;
  CollectSources(content.elements, ids, 0);
  std::vector<cos::LockRef> locks;
  for (ASUns32 id : ids) {
    if (id == targetId || id == 0) continue;
    cos::LockRef lock = cos::LockOf(reinterpret_cast<CosDoc>(static_cast<std::uintptr_t>(id)));
    if (lock != nullptr) locks.push_back(lock);
  }
  std::sort(locks.begin(), locks.end(), [](const cos::LockRef& x, const cos::LockRef& y) { return x->Order() < y->Order(); });
  return locks;
}

Written WriteContent(const Content& content, cos::CosDocument& target, CopyCache& copies, bool prune) {
  Namer namer(content.resources, target, copies, prune);
  for (const auto& [name, space] : content.defaultSpaces) namer.SetDefault(name, space);
  Writer writer(namer);
  writer.List(content.elements, 0);
  Written written;
  written.data = writer.Take();
  namer.Finish(written);
  return written;
}

}  // namespace kestrel::engine::content
