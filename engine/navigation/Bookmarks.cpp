// Bookmarks (see catalogue/Navigation.h). Every walk, search and edit goes
// through an index of the outline read once from /First and /Next, so the
// links a file holds are followed once each and a file whose links loop
// costs nothing more; edits change the index and the items' dictionaries
// together, touching only what lies on the way to the root.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/cos/CosCopier.h"
#include "engine/documents/Documents.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/pages/PagesInternal.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::navigation {

struct OutlineNode;

// A relative of a node: its object, and its node once followed, so that a
// walk does not look it up again. The index keeps a node where it is until
// it is erased, and erases only items out of the tree that no kept node
// links to; setting the link forgets the node.
struct NodeLink {
  NodeLink() = default;
  NodeLink& operator=(QPDFObjGen key) {
    og = key;
    node = nullptr;
    return *this;
  }
  operator QPDFObjGen() const { return og; }

  QPDFObjGen og;
  OutlineNode* node = nullptr;
};

// One item of the outline, or its root. Relatives are kept by object;
// QPDFObjGen() (no object has number 0) is none.
struct OutlineNode {
  QPDFObjectHandle dict;
  NodeLink parent;
  NodeLink first;
  NodeLink last;
  NodeLink next;
  NodeLink prev;
  int descendants = 0;  // the items it shows when open
  bool open = false;
  std::optional<std::u16string> title;  // read on first use, as handed out
  ASUns32 serial = 0;                   // its dictionary's handle once made, 0 before
};

// Where the handles a walk gets back lead: the calls on an item come with
// the handle the index gave out a step before, so a small table by handle
// number finds its node without the object's number or the lookup by it.
// A slot that does not hold the number asked for is a miss, never wrong:
// numbers are not reused, and a handle that died is refused before this.
class HandleNodes {
 public:
  struct Slot {
    ASUns32 serial = 0;
    QPDFObjGen og;
    OutlineNode* node = nullptr;
  };
  const Slot* Find(ASUns32 serial) const {
    const Slot& slot = slots_[serial % kSlots];
    return slot.serial == serial && serial != 0 ? &slot : nullptr;
  }
  void Remember(ASUns32 serial, QPDFObjGen og, OutlineNode* node) { slots_[serial % kSlots] = Slot{serial, og, node}; }
  // Nodes erased: nothing may lead to them.
  void Clear() { slots_.fill(Slot{}); }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::array<Slot, kSlots> slots_{};
};

struct OutlineIndex {
  std::uint64_t changes = 0;  // the document's change count it was read at
  QPDFObjectHandle root;
  QPDFObjGen rootKey;   // its node's key
  bool linked = false;  // whether root is an object of its own, the catalog's /Outlines
  std::unordered_map<QPDFObjGen, OutlineNode, cos::ObjGenHash> nodes;
  HandleNodes byHandle;
};

}  // namespace kestrel::engine::navigation

namespace kestrel::engine {
namespace {

using cos::Fail;
using navigation::HandleOf;
using navigation::MappingCopier;
using navigation::HandleNodes;
using navigation::NodeLink;
using navigation::OutlineIndex;
using navigation::OutlineNode;
using navigation::ResolvedIn;
using navigation::WordsOf;

const QPDFObjGen kNone;
// The key of a root that is no object of its own yet (the direct
// dictionary of a document without an outline, or a direct /Outlines): no
// object has a negative number.
const QPDFObjGen kDirectRoot(-1, 0);

bool IsNone(QPDFObjGen og) { return og == kNone; }

int CountOf(QPDFObjectHandle dict) {
  QPDFObjectHandle count = dict.getKey("/Count");
  return count.isInteger() ? static_cast<int>(count.getIntValue()) : 0;
}

int Weight(const OutlineNode& node) { return 1 + (node.open ? node.descendants : 0); }

// An outline of one document, read fresh.
class Outline {
 public:
  explicit Outline(PDDoc doc) : opened_(pages::Open(doc)) { Fresh(); }
  // The outline of the document whose objects cos holds, found already:
  // the walk looks it up once a step, not twice.
  explicit Outline(cos::CosDocument& cos) : opened_(OpenedOf(cos)) { Fresh(); }

  cos::CosDocument& Cos() const { return opened_.cos; }
  const pages::Opened& Opened() const { return opened_; }
  QPDFObjGen Root() const { return index_->rootKey; }
  bool IsRoot(QPDFObjGen og) const { return og == Root(); }
  OutlineNode& Node(QPDFObjGen og) { return index_->nodes.at(og); }
  OutlineNode* Find(QPDFObjGen og) {
    auto found = index_->nodes.find(og);
    return found == index_->nodes.end() ? nullptr : &found->second;
  }

  // The node of an item's dictionary; an item outside the tree (taken out,
  // or never put in) is indexed with its subtree, and with the items above
  // it that are outside the tree too, so that a move takes it out of them.
  QPDFObjGen NodeOf(QPDFObjectHandle dict) {
    if (!dict.isDictionary()) Fail(kErrCosWrongType);
    if (!dict.isIndirect()) {
      if (!index_->linked && dict.isSameObjectAs(index_->root)) return kDirectRoot;
      Fail(kErrCosWrongType);
    }
    const QPDFObjGen og = dict.getObjGen();
    if (Find(og) != nullptr) return og;
    QPDFObjectHandle top = dict;
    std::set<QPDFObjGen> seen{og};
    for (QPDFObjectHandle up = dict.getKey("/Parent");
         up.isDictionary() && up.isIndirect() && Find(up.getObjGen()) == nullptr && seen.insert(up.getObjGen()).second;
         up = up.getKey("/Parent")) {
      top = up;
    }
    if (!top.isSameObjectAs(dict)) Take(top, top.getObjGen(), false);
    if (Find(og) == nullptr) Take(dict, og, false);
    return og;
  }

  // The key and node of an item's dictionary, as NodeOf; an item indexed
  // already is looked up once.
  std::pair<QPDFObjGen, OutlineNode*> Locate(QPDFObjectHandle dict) {
    if (dict.isDictionary() && dict.isIndirect()) {
      const QPDFObjGen og = dict.getObjGen();
      if (OutlineNode* node = Find(og)) return {og, node};
    }
    const QPDFObjGen og = NodeOf(dict);
    return {og, &Node(og)};
  }

  // The same for the entry a handle resolved to: its node found by the
  // handle's number when a recent call handed it out.
  std::pair<QPDFObjGen, OutlineNode*> Locate(const cos::Entry& entry) {
    if (!entry.indirect) return Locate(entry.object);
    if (const HandleNodes::Slot* slot = index_->byHandle.Find(entry.serial)) return {slot->og, slot->node};
    OutlineNode* node = Find(entry.objGen);
    if (node == nullptr) {
      const auto located = Locate(entry.object);
      node = located.second;
    }
    index_->byHandle.Remember(entry.serial, entry.objGen, node);
    return {entry.objGen, node};
  }

  CosObj Handle(QPDFObjGen og) { return IsNone(og) ? CosObj{} : Handle(og, Node(og)); }
  CosObj Handle(NodeLink& link) { return IsNone(link) ? CosObj{} : Handle(link.og, Follow(link)); }
  // The handle of a node's dictionary: the one made before while it lives.
  // The handle given out is the one the next calls come with.
  CosObj Handle(QPDFObjGen og, OutlineNode& node) {
    cos::CosDocument& cos = Cos();
    if (node.serial != 0) {
      const cos::Entry* entry = cos.Find(node.serial);
      if (entry != nullptr && entry->indirect && entry->objGen == og) {
        index_->byHandle.Remember(node.serial, og, &node);
        return CosObj{cos.Id(), node.serial};
      }
    }
    const CosObj made = cos.Intern(node.dict);
    node.serial = made.b;
    // A root that is no object of its own yet gets its key with its object.
    if (og != kDirectRoot) index_->byHandle.Remember(made.b, og, &node);
    return made;
  }

  // The node a link names, which must not be none.
  OutlineNode& Follow(NodeLink& link) {
    if (link.node == nullptr) link.node = &Node(link.og);
    return *link.node;
  }

  const std::u16string& Title(OutlineNode& node) {
    if (!node.title) {
      QPDFObjectHandle title = node.dict.getKey("/Title");
      node.title = title.isString() ? Utf8ToUtf16(title.getUTF8Value()) : std::u16string();
    }
    return *node.title;
  }

  int Count(QPDFObjGen og) {
    const OutlineNode& node = Node(og);
    return IsRoot(og) || node.open ? node.descendants : -node.descendants;
  }

  // ---- edits: each keeps the dictionaries and the index together ----

  // Takes an item (and its subtree) out of its parent's children.
  void Detach(QPDFObjGen og) {
    OutlineNode& node = Node(og);
    const QPDFObjGen parent = node.parent;
    if (IsNone(parent)) return;
    OutlineNode& up = Node(parent);
    if (!IsNone(node.prev)) {
      Node(node.prev).next = node.next;
      Link(node.prev, "/Next", node.next);
    } else {
      up.first = node.next;
      Link(parent, "/First", node.next);
    }
    if (!IsNone(node.next)) {
      Node(node.next).prev = node.prev;
      Link(node.next, "/Prev", node.prev);
    } else {
      up.last = node.prev;
      Link(parent, "/Last", node.prev);
    }
    node.parent = node.prev = node.next = kNone;
    for (const char* key : {"/Parent", "/Prev", "/Next"}) Link(og, key, kNone);
    Propagate(parent, -Weight(node));
  }

  // Puts an item that has no parent under parent, after the child after
  // (first when none).
  void Insert(QPDFObjGen og, QPDFObjGen parent, QPDFObjGen after) {
    if (IsRoot(parent)) parent = LinkRoot();
    OutlineNode& node = Node(og);
    OutlineNode& up = Node(parent);
    const QPDFObjGen next = IsNone(after) ? up.first : Node(after).next;
    node.parent = parent;
    node.prev = after;
    node.next = next;
    Link(og, "/Parent", parent);
    Link(og, "/Prev", after);
    Link(og, "/Next", next);
    if (!IsNone(after)) {
      Node(after).next = og;
      Link(after, "/Next", og);
    } else {
      up.first = og;
      Link(parent, "/First", og);
    }
    if (!IsNone(next)) {
      Node(next).prev = og;
      Link(next, "/Prev", og);
    } else {
      up.last = og;
      Link(parent, "/Last", og);
    }
    Propagate(parent, Weight(node));
  }

  void SetOpen(QPDFObjGen og, bool open) {
    OutlineNode& node = Node(og);
    if (IsRoot(og) || node.open == open) return;
    node.open = open;
    WriteCount(og);
    if (!IsNone(node.parent)) Propagate(node.parent, open ? node.descendants : -node.descendants);
  }

  // A new item, outside the tree.
  QPDFObjGen NewItem(QPDFObjectHandle dict) {
    dict = Cos().MakeIndirect(dict);
    const QPDFObjGen og = dict.getObjGen();
    OutlineNode& node = index_->nodes[og];
    node.dict = dict;
    return og;
  }

  // The item and everything under it, in tree order.
  std::vector<QPDFObjGen> Subtree(QPDFObjGen top) {
    std::vector<QPDFObjGen> items;
    std::vector<QPDFObjGen> pending{top};
    while (!pending.empty()) {
      const QPDFObjGen og = pending.back();
      pending.pop_back();
      items.push_back(og);
      const std::size_t mark = pending.size();
      for (QPDFObjGen c = Node(og).first; !IsNone(c); c = Node(c).next) pending.push_back(c);
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
    return items;
  }

  // Destroys items that are out of the tree.
  void DestroyItems(const std::vector<QPDFObjGen>& items) {
    index_->byHandle.Clear();
    for (const QPDFObjGen& og : items) {
      cos::DestroyObject(Cos(), Node(og).dict);
      index_->nodes.erase(og);
    }
  }

  // Called at the end of every edit: the index stays good for the changes
  // the edit itself recorded.
  void Done() { index_->changes = Cos().ChangeCount(); }

  void Mark(QPDFObjectHandle& dict) {
    if (dict.isIndirect()) {
      Cos().MarkChanged(dict.getObjGen());
      return;
    }
    // A root not linked yet is written, if at all, as part of the catalog.
    QPDFObjectHandle catalog = opened_.pdf.getRoot();
    Cos().MarkChanged(catalog.isIndirect() ? catalog.getObjGen() : cos::CosDocument::Trailer());
  }

  void WriteCount(QPDFObjGen og) {
    OutlineNode& node = Node(og);
    const int value = Count(og);
    if (value == 0) {
      if (node.dict.hasKey("/Count")) {
        node.dict.removeKey("/Count");
        Mark(node.dict);
      }
      return;
    }
    QPDFObjectHandle current = node.dict.getKey("/Count");
    if (current.isInteger() && current.getIntValue() == value) return;
    node.dict.replaceKey("/Count", QPDFObjectHandle::newInteger(value));
    Mark(node.dict);
  }

 private:
  void Fresh() {
    std::shared_ptr<OutlineIndex>& held = opened_.document.outline;
    if (held && held->changes == opened_.cos.ChangeCount()) {
      index_ = held.get();
      return;
    }
    auto index = std::make_shared<OutlineIndex>();
    QPDFObjectHandle outlines = opened_.pdf.getRoot().getKey("/Outlines");
    index->rootKey = kDirectRoot;
    if (outlines.isDictionary() && outlines.isIndirect()) {
      index->root = outlines;
      index->rootKey = outlines.getObjGen();
      index->linked = true;
    } else if (held && !held->linked && (!outlines.isDictionary() || outlines.isSameObjectAs(held->root))) {
      index->root = held->root;  // the root handed out already
    } else if (outlines.isDictionary()) {
      // Items cannot refer to a direct root: it becomes an object of its
      // own with the first edit.
      index->root = outlines;
    } else {
      // A direct dictionary, written nowhere until it gets an item.
      index->root = QPDFObjectHandle::newDictionary();
      index->root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    }
    held = index;
    index_ = index.get();
    Take(index_->root, index_->rootKey, true);
    index_->changes = opened_.cos.ChangeCount();
  }

  // Indexes top and the items under it that no node holds yet: each link
  // to an item taken already is cut.
  void Take(QPDFObjectHandle top, QPDFObjGen topOg, bool isRoot) {
    auto& nodes = index_->nodes;
    OutlineNode& first = nodes[topOg];
    first.dict = top;
    first.open = isRoot || CountOf(top) > 0;
    std::vector<QPDFObjGen> order{topOg};
    bool cut = false;
    bool full = false;
    const std::uint64_t budget = limits::BudgetOf(limits::Budget::kOutlineItems);
    for (std::size_t i = 0; i < order.size() && !full; ++i) {
      const QPDFObjGen parent = order[i];
      QPDFObjectHandle child = nodes.at(parent).dict.getKey("/First");
      QPDFObjGen prev;
      while (child.isDictionary() && child.isIndirect()) {
        const QPDFObjGen og = child.getObjGen();
        if (nodes.count(og) != 0) {
          cut = true;
          break;
        }
        if (nodes.size() > budget) {
          full = true;  // the root is no item
          break;
        }
        OutlineNode& node = nodes[og];
        node.dict = child;
        node.parent = parent;
        node.prev = prev;
        node.open = CountOf(child) > 0;
        if (IsNone(prev)) {
          nodes.at(parent).first = og;
        } else {
          nodes.at(prev).next = og;
        }
        nodes.at(parent).last = og;
        order.push_back(og);
        prev = og;
        child = child.getKey("/Next");
      }
    }
    for (std::size_t i = order.size(); i-- > 1;) {
      const OutlineNode& node = nodes.at(order[i]);
      nodes.at(node.parent).descendants += Weight(node);
    }
    std::vector<ASErrorCode>& errors = opened_.document.recordedErrors;
    if (cut && (errors.empty() || errors.back() != kErrOutlineLoop)) errors.push_back(kErrOutlineLoop);
    if (full && (errors.empty() || errors.back() != kErrOutlineTooLong)) errors.push_back(kErrOutlineTooLong);
  }

  void Link(QPDFObjGen og, const char* key, QPDFObjGen target) {
    OutlineNode& node = Node(og);
    if (IsNone(target)) {
      if (!node.dict.hasKey(key)) return;
      node.dict.removeKey(key);
    } else {
      node.dict.replaceKey(key, Node(target).dict);
    }
    Mark(node.dict);
  }

  // The count of og changed by delta, and so on up while the items show it.
  void Propagate(QPDFObjGen og, int delta) {
    while (!IsNone(og) && delta != 0) {
      OutlineNode& node = Node(og);
      node.descendants += delta;
      WriteCount(og);
      if (IsRoot(og) || !node.open) break;
      og = node.parent;
    }
  }

  // Makes the root an object of its own, the catalog's /Outlines, before
  // its first item refers to it; its key then is its object's.
  QPDFObjGen LinkRoot() {
    if (index_->linked) return index_->rootKey;
    QPDFObjectHandle root = Cos().MakeIndirect(index_->root);
    auto node = index_->nodes.extract(kDirectRoot);
    node.key() = root.getObjGen();
    node.mapped().dict = root;
    index_->nodes.insert(std::move(node));
    index_->root = root;
    index_->rootKey = root.getObjGen();
    index_->linked = true;
    // Its items could not name a direct root as their parent.
    for (QPDFObjGen c = Node(root.getObjGen()).first; !IsNone(c); c = Node(c).next) {
      Node(c).parent = root.getObjGen();
      Link(c, "/Parent", root.getObjGen());
    }
    QPDFObjectHandle catalog = opened_.pdf.getRoot();
    catalog.replaceKey("/Outlines", root);
    Cos().NoteEdit(catalog);
    Cos().MarkChanged(catalog.isIndirect() ? catalog.getObjGen() : cos::CosDocument::Trailer());
    return index_->rootKey;
  }

  // A document's Cos document is opened with it and closed before it is
  // let go, and Cos documents' numbers are not reused: while this one is
  // open (its caller found it so, under its lock), the document this
  // thread found for its number last is still that document.
  static pages::Opened OpenedOf(cos::CosDocument& cos) {
    thread_local struct {
      ASUns32 cosId = 0;
      Document* document = nullptr;
    } last;
    if (last.cosId != cos.Id() || last.document == nullptr) {
      Document* document = FindDocument(cos.Owner());
      if (document == nullptr) Fail(kErrBadParameter);
      last.cosId = cos.Id();
      last.document = document;
    }
    return pages::Opened{cos.Owner(), *last.document, cos, cos.Pdf()};
  }

  pages::Opened opened_;
  OutlineIndex* index_ = nullptr;
};

// An item and the outline of its document. Its node is found once: the
// index's nodes stay where they are until they are erased, which only
// destroying the item does.
struct Item {
  Outline outline;
  QPDFObjGen og;
  OutlineNode* node;
  OutlineNode& Node() { return *node; }
};

// Fails for every handle BookmarkIsValid refuses (dead, unknown, no
// dictionary), so a call that finds its item answers for its validity too.
// Resolving refuses the dead and the unknown. An object the index holds is
// a dictionary: the index is read again after any change marked in the
// document, and every edit that makes an object something else (replacing
// or destroying it) marks it; one the index does not hold is checked as it
// is indexed. So a walk over items read before touches none of their
// objects again.
Item ItemOf(PDBookmark bm) {
  cos::Resolved object = cos::Resolve(WordsOf(bm));
  if (object.IsNull()) Fail(kErrBadParameter);
  Outline outline(*object.doc);
  const auto [og, node] = outline.Locate(*object.entry);
  return Item{std::move(outline), og, node};
}

template <class Body>
auto OnItem(PDBookmark bm, Body&& body) {
  return cos::Run([&] {
    Item item = ItemOf(bm);
    return body(item);
  });
}

PDBookmark Relative(PDBookmark bm, NodeLink OutlineNode::*relative) {
  return OnItem(bm, [&](Item& item) { return HandleOf<PDBookmark>(item.outline.Handle(item.Node().*relative)); });
}

std::string TextOf(ASText text) {
  if (text == nullptr) Raise(kErrBadParameter);
  return Utf16ToUtf8(TextObjectUnits(text));
}

// A whole 16.16 value as an integer, any other as a real.
QPDFObjectHandle ColorComponent(ASFixed value) {
  if (value % 65536 == 0) return QPDFObjectHandle::newInteger(value / 65536);
  return navigation::FixedReal(value);
}

// A direct copy of a value of source in the outline's document.
QPDFObjectHandle CopyValue(cos::CosDocument& source, Outline& target, QPDFObjectHandle value) {
  if (&source == &target.Cos() && value.isIndirect()) return value;
  MappingCopier copier(source, target.Opened());
  QPDFObjectHandle copy;
  copier.Complete([&] { copy = copier.Direct(value, 0); });
  return copy;
}

// An action of source to store in an item of the outline: itself within
// one document, else a copy whose GoTo goes to the copy of its page.
QPDFObjectHandle ActionFor(cos::CosDocument& source, Outline& target, QPDFObjectHandle action) {
  if (&source == &target.Cos()) return action;
  QPDFObjectHandle resolved;
  if (action.getKey("/S").isNameAndEquals("/GoTo") && !action.getKey("/D").isArray()) {
    resolved = ResolvedIn(source, action);
  }
  MappingCopier copier(source, target.Opened());
  QPDFObjectHandle copy;
  copier.Complete([&] { copy = action.isIndirect() ? copier.Reserve(action, true) : copier.Direct(action, 0); });
  if (resolved.isArray()) {
    copy.replaceKey("/D", CopyValue(source, target, resolved));
    if (copy.isIndirect()) target.Mark(copy);
  }
  return copy;
}

enum class Place { kChild, kNext, kPrevious };

void Add(PDBookmark bm, PDBookmark other, Place place) {
  cos::Run([&] {
    cos::HoldDocumentsOf(WordsOf(bm), WordsOf(other));
    Item target = ItemOf(bm);
    Outline& outline = target.outline;
    cos::Resolved moved = cos::Resolve(WordsOf(other));
    if (moved.IsNull()) Fail(kErrBadParameter);
    if (moved.doc != &outline.Cos()) Fail(kErrBookmarkOtherDocument);
    const QPDFObjGen og = outline.NodeOf(moved.entry->object);
    if (outline.IsRoot(og)) Fail(kErrBookmarkRoot);
    const QPDFObjGen parent = place == Place::kChild ? target.og : target.Node().parent;
    if (IsNone(parent)) Fail(kErrBookmarkNoParent);
    if (og == target.og) Fail(kErrBookmarkCycle);
    for (QPDFObjGen up = parent; !IsNone(up); up = outline.Node(up).parent) {
      if (up == og) Fail(kErrBookmarkCycle);
    }
    outline.Detach(og);
    QPDFObjGen after = target.og;
    if (place == Place::kChild) after = outline.Node(parent).last;
    if (place == Place::kPrevious) after = target.Node().prev;
    outline.Insert(og, parent, after);
    outline.Done();
  });
}

PDBookmark AddNew(PDBookmark bm, ASText title, bool sibling) {
  const std::string text = TextOf(title);
  return OnItem(bm, [&](Item& item) {
    Outline& outline = item.outline;
    const QPDFObjGen parent = sibling ? item.Node().parent : item.og;
    if (IsNone(parent)) Fail(kErrBookmarkNoParent);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(text));
    const QPDFObjGen og = outline.NewItem(dict);
    outline.Insert(og, parent, sibling ? item.og : outline.Node(parent).last);
    outline.Done();
    return HandleOf<PDBookmark>(outline.Handle(og));
  });
}

}  // namespace

namespace slots::PDModel {

PDBookmark BookmarkGetRoot(PDDoc doc) {
  return cos::Run([&] {
    Outline outline(doc);
    return HandleOf<PDBookmark>(outline.Handle(outline.Root()));
  });
}

ASBool BookmarkIsValid(PDBookmark bm) {
  return navigation::Answer([&]() -> ASBool {
    // Any live indirect dictionary can be indexed as an item; a direct one
    // only as the root that is not linked yet.
    cos::Entry* entry = cos::TryResolve(WordsOf(bm));
    if (entry == nullptr || !entry->object.isDictionary()) return 0;
    if (!entry->object.isIndirect()) ItemOf(bm);
    return 1;
  });
}

CosObj BookmarkGetCosObj(PDBookmark bm) { return WordsOf(bm); }

PDBookmark BookmarkFromCosObj(CosObj obj) { return HandleOf<PDBookmark>(obj); }

ASBool BookmarkEqual(PDBookmark x, PDBookmark y) {
  return navigation::Answer([&]() -> ASBool {
    cos::HoldDocumentsOf(WordsOf(x), WordsOf(y));
    cos::Resolved a = cos::Resolve(WordsOf(x));
    cos::Resolved b = cos::Resolve(WordsOf(y));
    // One object has one handle.
    return !a.IsNull() && a.entry == b.entry ? 1 : 0;
  });
}

PDBookmark BookmarkGetParent(PDBookmark bm) { return Relative(bm, &OutlineNode::parent); }
PDBookmark BookmarkGetFirstChild(PDBookmark bm) { return Relative(bm, &OutlineNode::first); }
PDBookmark BookmarkGetLastChild(PDBookmark bm) { return Relative(bm, &OutlineNode::last); }
PDBookmark BookmarkGetNext(PDBookmark bm) { return Relative(bm, &OutlineNode::next); }
PDBookmark BookmarkGetPrev(PDBookmark bm) { return Relative(bm, &OutlineNode::prev); }

ASBool BookmarkHasChildren(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) -> ASBool { return IsNone(item.Node().first) ? 0 : 1; });
}

void BookmarkGetTitle(PDBookmark bm, ASText title) {
  if (title == nullptr) Raise(kErrBadParameter);
  std::u16string text = OnItem(bm, [&](Item& item) { return item.outline.Title(item.Node()); });
  SetTextObjectUnits(title, std::move(text));
}

void BookmarkSetTitle(PDBookmark bm, ASText title) {
  const std::string text = TextOf(title);
  OnItem(bm, [&](Item& item) {
    OutlineNode& node = item.Node();
    node.dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(text));
    node.title = Utf8ToUtf16(text);
    item.outline.Mark(node.dict);
    item.outline.Done();
  });
}

ASBool BookmarkGetColor(PDBookmark bm, PDColorValueRec* color) {
  if (color == nullptr) Raise(kErrBadParameter);
  return OnItem(bm, [&](Item& item) -> ASBool {
    QPDFObjectHandle c = item.Node().dict.getKey("/C");
    if (!c.isArray() || c.getArrayNItems() != 3) return 0;
    PDColorValueRec read;
    read.space = kPDDeviceRGB;
    for (int i = 0; i < 3; ++i) {
      read.value[i] = navigation::FixedOf(c.getArrayItem(i));
      if (read.value[i] == kFixedNull) return 0;
    }
    *color = read;
    return 1;
  });
}

void BookmarkSetColor(PDBookmark bm, const PDColorValueRec* color) {
  if (color == nullptr) Raise(kErrBadParameter);
  if (color->space != kPDDeviceGray && color->space != kPDDeviceRGB) Raise(kErrBookmarkColor);
  const bool gray = color->space == kPDDeviceGray;
  OnItem(bm, [&](Item& item) {
    QPDFObjectHandle c = QPDFObjectHandle::newArray();
    for (int i = 0; i < 3; ++i) c.appendItem(ColorComponent(color->value[gray ? 0 : i]));
    OutlineNode& node = item.Node();
    node.dict.replaceKey("/C", c);
    item.outline.Mark(node.dict);
    item.outline.Done();
  });
}

ASInt32 BookmarkGetFlags(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) -> ASInt32 {
    QPDFObjectHandle flags = item.Node().dict.getKey("/F");
    return flags.isInteger() ? static_cast<ASInt32>(flags.getIntValue()) : 0;
  });
}

void BookmarkSetFlags(PDBookmark bm, ASInt32 flags) {
  OnItem(bm, [&](Item& item) {
    QPDFObjectHandle& dict = item.Node().dict;
    if (flags == 0) {
      if (!dict.hasKey("/F")) return;
      dict.removeKey("/F");
    } else {
      dict.replaceKey("/F", QPDFObjectHandle::newInteger(flags));
    }
    item.outline.Mark(dict);
    item.outline.Done();
  });
}

ASBool BookmarkIsOpen(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) -> ASBool { return item.outline.IsRoot(item.og) || item.Node().open ? 1 : 0; });
}

void BookmarkSetOpen(PDBookmark bm, ASUns8 open) {
  OnItem(bm, [&](Item& item) {
    item.outline.SetOpen(item.og, open != 0);
    item.outline.Done();
  });
}

ASInt32 BookmarkGetCount(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) { return static_cast<ASInt32>(item.outline.Count(item.og)); });
}

ASInt32 BookmarkGetIndent(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) {
    ASInt32 indent = 0;
    for (QPDFObjGen up = item.Node().parent; !IsNone(up); up = item.outline.Node(up).parent) ++indent;
    return indent;
  });
}

PDAction BookmarkGetAction(PDBookmark bm) {
  return OnItem(bm, [&](Item& item) {
    cos::CosDocument& cos = item.outline.Cos();
    QPDFObjectHandle dict = item.Node().dict;
    const cos::Entry* holder = cos.Find(cos.Intern(dict).b);
    QPDFObjectHandle action = dict.getKey("/A");
    if (action.isDictionary()) return HandleOf<PDAction>(cos.Intern(action, holder));
    QPDFObjectHandle dest = dict.getKey("/Dest");
    if (dest.isNull()) return HandleOf<PDAction>(CosObj{});
    // A GoTo action that holds the item's own destination. Reading it
    // writes nothing; its first edit makes it the item's /A in place of
    // /Dest, so that the edit is kept.
    QPDFObjectHandle goTo = QPDFObjectHandle::newDictionary();
    goTo.replaceKey("/S", QPDFObjectHandle::newName("/GoTo"));
    goTo.replaceKey("/D", dest);
    if (!dict.isIndirect()) return HandleOf<PDAction>(cos.Intern(goTo, holder));  // a root not linked yet
    return HandleOf<PDAction>(cos.InternUnplaced(dict, "/A", goTo, {"/Dest"}));
  });
}

void BookmarkSetAction(PDBookmark bm, PDAction action) {
  cos::Run([&] {
    cos::HoldDocumentsOf(WordsOf(bm), WordsOf(action));
    Item item = ItemOf(bm);
    cos::Resolved given = cos::Resolve(WordsOf(action));
    if (given.IsNull() || !given.entry->object.isDictionary()) Fail(kErrBadParameter);
    QPDFObjectHandle stored = ActionFor(*given.doc, item.outline, given.entry->object);
    QPDFObjectHandle& dict = item.Node().dict;
    if (dict.getKey("/A").isSameObjectAs(stored)) return;
    dict.replaceKey("/A", stored);
    if (dict.hasKey("/Dest")) dict.removeKey("/Dest");
    if (!stored.isIndirect()) item.outline.Cos().Adopt(stored, dict.getObjGen());
    item.outline.Mark(dict);
    item.outline.Done();
  });
}

void BookmarkRemoveAction(PDBookmark bm) {
  OnItem(bm, [&](Item& item) {
    QPDFObjectHandle& dict = item.Node().dict;
    bool removed = false;
    for (const char* key : {"/A", "/Dest"}) {
      if (!dict.hasKey(key)) continue;
      dict.removeKey(key);
      removed = true;
    }
    if (!removed) return;
    item.outline.Mark(dict);
    item.outline.Done();
  });
}

PDBookmark BookmarkGetByTitle(PDBookmark bm, ASText title, ASInt32 depth) {
  // Compared as the titles are kept: in the form a title read back has.
  const std::u16string text = Utf8ToUtf16(TextOf(title));
  return OnItem(bm, [&](Item& item) {
    Outline& outline = item.outline;
    if (depth == 0) return PDBookmark{};
    // Depth first in tree order, climbing back no higher than the item.
    NodeLink* at = &item.Node().first;
    int level = 1;
    while (!IsNone(*at)) {
      OutlineNode& node = outline.Follow(*at);
      if (outline.Title(node) == text) return HandleOf<PDBookmark>(outline.Handle(*at));
      if (!IsNone(node.first) && (depth < 0 || level < depth)) {
        at = &node.first;
        ++level;
        continue;
      }
      OutlineNode* up = &node;
      while (IsNone(up->next)) {
        if (IsNone(up->parent)) return PDBookmark{};
        up = &outline.Follow(up->parent);
        if (--level == 0) return PDBookmark{};
      }
      at = &up->next;
    }
    return PDBookmark{};
  });
}

PDBookmark BookmarkAddNewChild(PDBookmark bm, ASText title) { return AddNew(bm, title, false); }

PDBookmark BookmarkAddNewSibling(PDBookmark bm, ASText title) { return AddNew(bm, title, true); }

void BookmarkAddChild(PDBookmark parent, PDBookmark child) { Add(parent, child, Place::kChild); }

void BookmarkAddNextSibling(PDBookmark bm, PDBookmark sibling) { Add(bm, sibling, Place::kNext); }

void BookmarkAddPrevSibling(PDBookmark bm, PDBookmark sibling) { Add(bm, sibling, Place::kPrevious); }

void BookmarkAddSubtree(PDBookmark bm, PDBookmark source, ASText title) {
  const std::string text = TextOf(title);
  cos::Run([&] {
    cos::HoldDocumentsOf(WordsOf(bm), WordsOf(source));
    Item target = ItemOf(bm);
    Item from = ItemOf(source);
    Outline& to = target.outline;
    Outline& src = from.outline;
    cos::CosDocument& sourceCos = src.Cos();
    cos::CosDocument& cos = to.Cos();
    // Every copy is made, through one copier, before anything is linked: a
    // copy refused takes back the objects made so far and leaves the
    // document as it was.
    const std::vector<QPDFObjGen> items = src.Subtree(from.og);
    std::unordered_map<QPDFObjGen, std::size_t, cos::ObjGenHash> position;
    struct Copy {
      QPDFObjectHandle dict;
      bool open = false;
      std::size_t parent = 0;
    };
    std::vector<Copy> copies;
    copies.reserve(items.size());
    // Copied GoTo actions whose destination the source finds by name, with
    // the copy of that destination: they go to it directly.
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> named;
    const cos::CosDocument::ChangePoint before = cos.PointOfChanges();
    MappingCopier copier(sourceCos, to.Opened());
    auto value = [&](QPDFObjectHandle v) { return &sourceCos == &cos && v.isIndirect() ? v : copier.Direct(v, 0); };
    try {
      copier.Complete([&] {
        for (std::size_t i = 0; i < items.size(); ++i) {
          OutlineNode& node = src.Node(items[i]);
          position[items[i]] = i;
          Copy copy;
          copy.dict = QPDFObjectHandle::newDictionary();
          copy.open = node.open;
          if (i > 0) copy.parent = position.at(node.parent);
          if (i == 0) {
            copy.dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(text));
          } else if (node.dict.getKey("/Title").isString()) {
            copy.dict.replaceKey("/Title", value(node.dict.getKey("/Title")));
          }
          for (const char* key : {"/C", "/F"}) {
            if (!node.dict.getKey(key).isNull()) copy.dict.replaceKey(key, value(node.dict.getKey(key)));
          }
          QPDFObjectHandle action = node.dict.getKey("/A");
          QPDFObjectHandle dest = node.dict.getKey("/Dest");
          if (action.isDictionary()) {
            // Within one document an action is shared, a direct one copied.
            QPDFObjectHandle stored = copier.Value(action, 0);
            if (&sourceCos != &cos && action.getKey("/S").isNameAndEquals("/GoTo") && !action.getKey("/D").isArray()) {
              QPDFObjectHandle resolved = ResolvedIn(sourceCos, action);
              if (resolved.isArray()) named.emplace_back(stored, copier.Direct(resolved, 0));
            }
            copy.dict.replaceKey("/A", stored);
          } else if (!dest.isNull()) {
            QPDFObjectHandle resolved = &sourceCos == &cos ? dest : ResolvedIn(sourceCos, node.dict);
            if (resolved.isNull()) resolved = dest;
            copy.dict.replaceKey("/Dest", value(resolved));
          }
          copies.push_back(std::move(copy));
        }
      });
    } catch (...) {
      copier.Discard();
      cos.ReturnTo(before);
      throw;
    }
    for (auto& [action, destination] : named) {
      action.replaceKey("/D", destination);
      if (action.isIndirect()) to.Mark(action);
    }
    std::vector<QPDFObjGen> made;
    made.reserve(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const QPDFObjGen og = to.NewItem(copies[i].dict);
      to.Node(og).open = copies[i].open;
      made.push_back(og);
      if (i > 0) to.Insert(og, made[copies[i].parent], to.Node(made[copies[i].parent]).last);
    }
    to.Insert(made[0], target.og, to.Node(target.og).last);
    to.Done();
  });
}

void BookmarkUnlink(PDBookmark bm) {
  OnItem(bm, [&](Item& item) {
    if (item.outline.IsRoot(item.og)) return;
    item.outline.Detach(item.og);
    item.outline.Done();
  });
}

void BookmarkDestroy(PDBookmark bm) {
  OnItem(bm, [&](Item& item) {
    Outline& outline = item.outline;
    std::vector<QPDFObjGen> tops{item.og};
    if (outline.IsRoot(item.og)) {
      tops.clear();
      for (QPDFObjGen c = item.Node().first; !IsNone(c); c = outline.Node(c).next) tops.push_back(c);
    }
    for (const QPDFObjGen& top : tops) {
      outline.Detach(top);
      outline.DestroyItems(outline.Subtree(top));
    }
    outline.Done();
  });
}

ASInt32 DocGetRecordedErrorCount(PDDoc doc) {
  return cos::Run([&] { return static_cast<ASInt32>(pages::Open(doc).document.recordedErrors.size()); });
}

ASBool DocGetRecordedError(PDDoc doc, ASInt32 index, ASErrorCode* code, char* text, ASInt32 size) {
  const std::optional<ASErrorCode> found = cos::Run([&]() -> std::optional<ASErrorCode> {
    const std::vector<ASErrorCode>& errors = pages::Open(doc).document.recordedErrors;
    if (index < 0 || static_cast<std::size_t>(index) >= errors.size()) return std::nullopt;
    return errors[static_cast<std::size_t>(index)];
  });
  if (!found) return 0;
  if (code != nullptr) *code = *found;
  if (text != nullptr && size > 0) slots::OrbiSupport::GetErrorMessage(*found, text, size);
  return 1;
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
