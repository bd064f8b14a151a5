// Name trees and number trees (see catalogue/Trees.h). Number trees are
// qpdf's own; name trees are kept here, because qpdf compares name-tree
// keys as text, and two strings that spell one text in different encodings
// must stay different keys.
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/trees/NameTrees.h"
#include "engine/trees/NumberTrees.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using cos::WouldHoldItself;

// Entries (of a leaf) or children (of any other node) before a node splits.
constexpr int kMaxNodeSize = 32;
// Below this a node merges with a neighbour that has room for it.
constexpr int kMinNodeSize = kMaxNodeSize / 4;
// Nodes a search for a subtree's lowest or highest key may visit: a damaged
// tree of empty nodes could otherwise be walked at great length.
constexpr int kEdgeBudget = 4096;

const std::string kNames = "/Names";
const std::string kNums = "/Nums";
const std::string kKids = "/Kids";
const std::string kLimits = "/Limits";

template <class Tree>
CosObj Words(Tree tree) {
  return CosObj{tree.a, tree.b};
}

template <class Tree>
Tree TreeOf(CosObj obj) {
  return Tree{obj.a, obj.b};
}

// The root of a live tree.
cos::Resolved Root(CosObj root) {
  if (root.a == 0 && root.b == 0) Fail(kErrBadParameter);
  cos::Resolved object = cos::Resolve(root);
  if (!object.entry->object.isDictionary()) Fail(kErrCosWrongType);
  return object;
}

// Answers for any handle, raising nothing.
ASBool IsLiveDictionary(CosObj root) {
  try {
    cos::Scope scope;
    cos::Entry* entry = cos::TryResolve(root);
    return entry != nullptr && entry->object.isDictionary() ? 1 : 0;
  } catch (...) {  // an object of a damaged file that cannot be read
    return 0;
  }
}

CosObj NewTree(PDDoc doc, const std::string& itemsKey) {
  return cos::Run([&] {
    cos::CosDocument& cosDoc = OpenedCosDocument(doc);
    QPDFObjectHandle root = cosDoc.MakeIndirect(QPDFObjectHandle::newDictionary());
    root.replaceKey(itemsKey, QPDFObjectHandle::newArray());
    return cosDoc.Intern(root);
  });
}

// What a tree stores for a value handle: the object, or a PDF null for the
// null object.
QPDFObjectHandle StoredValue(cos::Resolved& root, CosObj value) {
  cos::Resolved stored = cos::ResolveIn(*root.doc, value);
  if (stored.IsNull()) return QPDFObjectHandle::newNull();
  if (stored.doc != root.doc) Fail(kErrCosOtherDocument);
  QPDFObjectHandle object = stored.entry->object;
  QPDFObjectHandle& target = root.entry->object;
  // A direct root could end up inside a direct value stored in it.
  if (WouldHoldItself(object, target)) Fail(kErrCosCycle);
  return object;
}


// Whether a direct value holds itself now, as a tree's own code may have
// just stored it inside a node it holds.
bool HoldsItself(QPDFObjectHandle value) {
  if (value.isIndirect() || !(value.isArray() || value.isDictionary())) return false;
  bool found = false;
  cos::ForEachDirectInside(value, [&](QPDFObjectHandle& inner) {
    found = inner.isSameObjectAs(value);
    return !found;
  });
  return found;
}

// ---- name trees ----

QPDFObjectHandle NonEmptyKids(QPDFObjectHandle& node) {
  QPDFObjectHandle kids = node.getKey(kKids);
  return kids.isArray() && kids.getArrayNItems() > 0 ? kids : QPDFObjectHandle::newNull();
}

// A node with children, or a leaf (whose entries may be missing).
bool IsLeaf(QPDFObjectHandle& node) { return NonEmptyKids(node).isNull(); }

// Entries of a leaf, children of any other node.
int Count(QPDFObjectHandle& node) {
  if (!IsLeaf(node)) return node.getKey(kKids).getArrayNItems();
  QPDFObjectHandle items = node.getKey(kNames);
  return items.isArray() ? items.getArrayNItems() / 2 : 0;
}

// The entries of a leaf that is about to change: a damaged array cannot be
// kept in pairs.
QPDFObjectHandle EditableItems(QPDFObjectHandle& leaf) {
  QPDFObjectHandle items = leaf.getKey(kNames);
  if (!items.isArray()) {
    items = QPDFObjectHandle::newArray();
    leaf.replaceKey(kNames, items);
  }
  if (items.getArrayNItems() % 2 != 0) Fail(kErrBadTree);
  return items;
}

// The lowest or highest key beneath a node, found from its entries (not
// from /Limits, which this may be about to set).
std::optional<std::string> Edge(QPDFObjectHandle node, bool high, int depth, int& budget) {
  if (depth > limits::kMaxNestingDepth || --budget < 0) Fail(kErrBadTree);
  if (!node.isDictionary()) return std::nullopt;
  QPDFObjectHandle kids = NonEmptyKids(node);
  if (!kids.isNull()) {
    const int n = kids.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      auto key = Edge(kids.getArrayItem(high ? n - 1 - i : i), high, depth + 1, budget);
      if (key) return key;
    }
    return std::nullopt;
  }
  QPDFObjectHandle items = node.getKey(kNames);
  if (!items.isArray()) return std::nullopt;
  const int pairs = items.getArrayNItems() / 2;
  for (int i = 0; i < pairs; ++i) {
    QPDFObjectHandle key = items.getArrayItem(2 * (high ? pairs - 1 - i : i));
    if (key.isString()) return key.getStringValue();
  }
  return std::nullopt;
}

std::optional<std::string> Edge(QPDFObjectHandle node, bool high) {
  int budget = kEdgeBudget;
  return Edge(std::move(node), high, 0, budget);
}

// The highest key beneath a child: its /Limits when they are two strings,
// else found from its entries.
std::optional<std::string> HighKey(QPDFObjectHandle kid) {
  if (!kid.isDictionary()) return std::nullopt;
  QPDFObjectHandle limits = kid.getKey(kLimits);
  if (limits.isArray() && limits.getArrayNItems() == 2 && limits.getArrayItem(0).isString() &&
      limits.getArrayItem(1).isString()) {
    return limits.getArrayItem(1).getStringValue();
  }
  return Edge(kid, true);
}

// Sets a node's /Limits to the keys beneath it, changing the array in place
// when it is there already.
void SetLimits(QPDFObjectHandle& node) {
  const auto low = Edge(node, false);
  const auto high = Edge(node, true);
  if (!low || !high) {
    if (node.hasKey(kLimits)) node.removeKey(kLimits);
    return;
  }
  QPDFObjectHandle limits = node.getKey(kLimits);
  if (limits.isArray() && !limits.isIndirect() && limits.getArrayNItems() == 2) {
    const auto update = [&](int i, const std::string& key) {
      QPDFObjectHandle item = limits.getArrayItem(i);
      if (!item.isString() || item.getStringValue() != key) limits.setArrayItem(i, QPDFObjectHandle::newString(key));
    };
    update(0, *low);
    update(1, *high);
    return;
  }
  limits = QPDFObjectHandle::newArray();
  limits.appendItem(QPDFObjectHandle::newString(*low));
  limits.appendItem(QPDFObjectHandle::newString(*high));
  node.replaceKey(kLimits, limits);
}

// The child where a key is or belongs: the first whose highest key is not
// below it, else the last one.
int ChooseKid(QPDFObjectHandle& kids, const std::string& key) {
  int low = 0;
  int high = kids.getArrayNItems() - 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const auto kidHigh = HighKey(kids.getArrayItem(mid));
    if (kidHigh && *kidHigh >= key) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

struct Step {
  QPDFObjectHandle node;
  int kid = -1;  // the child taken from it
};

// The nodes from the root to the leaf where a key is or belongs.
std::vector<Step> PathTo(QPDFObjectHandle root, const std::string& key) {
  std::vector<Step> path;
  path.push_back({std::move(root)});
  for (;;) {
    QPDFObjectHandle kids = NonEmptyKids(path.back().node);
    if (kids.isNull()) return path;
    if (path.size() > static_cast<std::size_t>(limits::kMaxNestingDepth)) Fail(kErrBadTree);
    const int i = ChooseKid(kids, key);
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (!kid.isDictionary()) Fail(kErrBadTree);
    path.back().kid = i;
    path.push_back({kid});
  }
}

struct Position {
  int index = 0;  // of the pair, or where it would go
  bool found = false;
};

Position FindInLeaf(QPDFObjectHandle items, const std::string& key) {
  if (!items.isArray()) return {};
  const int pairs = items.getArrayNItems() / 2;
  int low = 0;
  int high = pairs;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    QPDFObjectHandle probe = items.getArrayItem(2 * mid);
    if (!probe.isString()) {
      // A damaged leaf cannot be searched by halves.
      for (int i = 0; i < pairs; ++i) {
        QPDFObjectHandle item = items.getArrayItem(2 * i);
        if (item.isString() && item.getStringValue() == key) return {i, true};
      }
      return {pairs, false};
    }
    const int order = probe.getStringValue().compare(key);
    if (order == 0) return {mid, true};
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return {low, false};
}

const std::string& ItemsKey(QPDFObjectHandle& node) { return IsLeaf(node) ? kNames : kKids; }

// Moves the upper half of a node's entries or children into a new node,
// made indirect before anything is moved into it.
QPDFObjectHandle SplitOff(cos::CosDocument& doc, QPDFObjectHandle& node) {
  const bool leaf = IsLeaf(node);
  const int unit = leaf ? 2 : 1;
  QPDFObjectHandle items = node.getKey(leaf ? kNames : kKids);
  const int count = items.getArrayNItems() / unit;
  const int keep = count / 2;
  QPDFObjectHandle moved = QPDFObjectHandle::newArray();
  for (int i = keep * unit; i < count * unit; ++i) moved.appendItem(items.getArrayItem(i));
  for (int i = count * unit - 1; i >= keep * unit; --i) items.eraseItem(i);
  QPDFObjectHandle sibling = doc.MakeIndirect(QPDFObjectHandle::newDictionary());
  sibling.replaceKey(leaf ? kNames : kKids, moved);
  return sibling;
}

// The root keeps its identity: its contents move into two new children.
void SplitRoot(cos::CosDocument& doc, QPDFObjectHandle& root) {
  const std::string key = ItemsKey(root);
  QPDFObjectHandle left = doc.MakeIndirect(QPDFObjectHandle::newDictionary());
  left.replaceKey(key, root.getKey(key));
  QPDFObjectHandle right = SplitOff(doc, left);
  SetLimits(left);
  SetLimits(right);
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  kids.appendItem(left);
  kids.appendItem(right);
  if (root.hasKey(kNames)) root.removeKey(kNames);
  root.replaceKey(kKids, kids);
}

void NameInsert(cos::CosDocument& doc, QPDFObjectHandle root, const std::string& key, QPDFObjectHandle value) {
  std::vector<Step> path = PathTo(root, key);
  QPDFObjectHandle leaf = path.back().node;
  QPDFObjectHandle items = EditableItems(leaf);
  // The tree's own arrays and nodes are no values of it (the root's list
  // of entries, say): a value that holds the list it goes into is refused.
  if (WouldHoldItself(value, items)) Fail(kErrCosCycle);
  if (leaf.hasKey(kKids)) leaf.removeKey(kKids);  // an empty list of children
  const Position at = FindInLeaf(items, key);
  if (at.found) {
    items.setArrayItem(2 * at.index + 1, value);
    return;
  }
  items.insertItem(2 * at.index, QPDFObjectHandle::newString(key));
  items.insertItem(2 * at.index + 1, value);
  for (std::size_t level = path.size() - 1; level > 0; --level) {
    QPDFObjectHandle& node = path[level].node;
    if (Count(node) > kMaxNodeSize) {
      QPDFObjectHandle sibling = SplitOff(doc, node);
      SetLimits(sibling);
      path[level - 1].node.getKey(kKids).insertItem(path[level - 1].kid + 1, sibling);
    }
    SetLimits(node);
  }
  if (Count(root) > kMaxNodeSize) SplitRoot(doc, root);
}

// Appends the entries or children of from to those of into.
void Absorb(QPDFObjectHandle& into, QPDFObjectHandle& from) {
  const std::string key = ItemsKey(into);
  QPDFObjectHandle target = into.getKey(key);
  QPDFObjectHandle source = from.getKey(key);
  const int n = source.getArrayNItems();
  for (int i = 0; i < n; ++i) target.appendItem(source.getArrayItem(i));
}

// Merges a small node with a neighbour when both fit in one; true when the
// node itself was merged away.
bool MergeSmall(QPDFObjectHandle& parentKids, int index, QPDFObjectHandle& node) {
  if (Count(node) >= kMinNodeSize) return false;
  const int n = parentKids.getArrayNItems();
  // Nodes whose entries would end up holding the list they move into stay
  // apart (a value may hold another node's list).
  const auto movable = [](QPDFObjectHandle& into, QPDFObjectHandle& from) {
    QPDFObjectHandle target = into.getKey(ItemsKey(into));
    QPDFObjectHandle source = from.getKey(ItemsKey(from));
    if (!source.isArray()) return true;
    for (auto& item : source.aitems()) {
      if (WouldHoldItself(item, target)) return false;
    }
    return true;
  };
  const auto fits = [&](QPDFObjectHandle& other) {
    if (!other.isDictionary() || IsLeaf(other) != IsLeaf(node)) return false;
    if (IsLeaf(other)) {
      QPDFObjectHandle items = other.getKey(kNames);
      if (!items.isArray() || items.getArrayNItems() % 2 != 0) return false;
    }
    return Count(other) + Count(node) <= kMaxNodeSize;
  };
  if (index + 1 < n) {
    QPDFObjectHandle next = parentKids.getArrayItem(index + 1);
    if (fits(next) && movable(node, next)) {
      if (IsLeaf(node)) EditableItems(node);
      Absorb(node, next);
      parentKids.eraseItem(index + 1);
      return false;
    }
  }
  if (index > 0) {
    QPDFObjectHandle previous = parentKids.getArrayItem(index - 1);
    if (fits(previous) && movable(previous, node)) {
      Absorb(previous, node);
      parentKids.eraseItem(index);
      SetLimits(previous);
      return true;
    }
  }
  return false;
}

// A root left with one child takes over that child's contents; one left
// with none becomes an empty leaf.
void CollapseRoot(QPDFObjectHandle& root) {
  for (int depth = 0; depth <= limits::kMaxNestingDepth; ++depth) {
    QPDFObjectHandle kids = root.getKey(kKids);
    if (!kids.isArray()) return;
    if (kids.getArrayNItems() == 0) {
      root.removeKey(kKids);
      if (!root.getKey(kNames).isArray()) root.replaceKey(kNames, QPDFObjectHandle::newArray());
      return;
    }
    if (kids.getArrayNItems() != 1) return;
    QPDFObjectHandle only = kids.getArrayItem(0);
    if (!only.isDictionary()) return;
    const std::string key = ItemsKey(only);
    QPDFObjectHandle items = only.getKey(key);
    // A value that holds a direct root stays below it.
    if (items.isArray() && WouldHoldItself(items, root)) return;
    root.removeKey(kKids);
    root.replaceKey(key, items.isArray() ? items : QPDFObjectHandle::newArray());
  }
}

bool NameRemove(QPDFObjectHandle root, const std::string& key) {
  std::vector<Step> path = PathTo(root, key);
  QPDFObjectHandle leaf = path.back().node;
  const Position at = FindInLeaf(leaf.getKey(kNames), key);
  if (!at.found) return false;
  QPDFObjectHandle items = EditableItems(leaf);
  items.eraseItem(2 * at.index + 1);
  items.eraseItem(2 * at.index);
  for (std::size_t level = path.size() - 1; level > 0; --level) {
    QPDFObjectHandle& node = path[level].node;
    QPDFObjectHandle kids = path[level - 1].node.getKey(kKids);
    const int index = path[level - 1].kid;
    if (Count(node) == 0) {
      kids.eraseItem(index);
      continue;
    }
    if (!MergeSmall(kids, index, node)) SetLimits(node);
  }
  CollapseRoot(root);
  return true;
}

// The child a number belongs under: the first whose highest key is not
// below it, else the last one.
int ChooseNumberKid(QPDFObjectHandle& kids, long long key) {
  int low = 0;
  int high = kids.getArrayNItems() - 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    QPDFObjectHandle kid = kids.getArrayItem(mid);
    QPDFObjectHandle limits = kid.isDictionary() ? kid.getKey(kLimits) : QPDFObjectHandle::newNull();
    const bool bounded = limits.isArray() && limits.getArrayNItems() == 2 && limits.getArrayItem(1).isInteger();
    if (!bounded || limits.getArrayItem(1).getIntValue() >= key) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

// The objects an edit of one key may change: the nodes on the way from the
// root to the key's leaf and, with neighbours, those beside each (a split
// puts a new node beside one, a merge takes one in), with their arrays that
// are objects of their own; a direct node stands for what holds the root.
// Taken before and after an edit, so that both ways are covered.
std::vector<QPDFObjGen> Way(cos::Resolved& root, const std::function<int(QPDFObjectHandle&)>& choose, bool neighbours) {
  std::vector<QPDFObjGen> way;
  auto take = [&](QPDFObjectHandle node) {
    if (!node.isDictionary()) return;
    if (node.isIndirect()) {
      way.push_back(node.getObjGen());
    } else if (root.entry->indirect) {
      way.push_back(root.entry->objGen);
    } else {
      way.insert(way.end(), root.entry->owners.begin(), root.entry->owners.end());
    }
    for (const std::string* key : {&kNames, &kNums, &kKids, &kLimits}) {
      QPDFObjectHandle value = node.getKey(*key);
      if (value.isIndirect()) way.push_back(value.getObjGen());
    }
  };
  QPDFObjectHandle node = root.entry->object;
  take(node);
  for (int depth = 0; depth <= limits::kMaxNestingDepth; ++depth) {
    QPDFObjectHandle kids = NonEmptyKids(node);
    if (kids.isNull()) break;
    const int n = kids.getArrayNItems();
    const int i = std::clamp(choose(kids), 0, n - 1);
    const int from = neighbours ? std::max(0, i - 1) : i;
    const int to = neighbours ? std::min(n - 1, i + 1) : i;
    for (int j = from; j <= to; ++j) take(kids.getArrayItem(j));
    node = kids.getArrayItem(i);
    if (!node.isDictionary()) break;
  }
  return way;
}

std::vector<QPDFObjGen> NameWay(cos::Resolved& root, const std::string& key, bool neighbours = true) {
  return Way(root, [&](QPDFObjectHandle& kids) { return ChooseKid(kids, key); }, neighbours);
}

std::vector<QPDFObjGen> NumberWay(cos::Resolved& root, long long key, bool neighbours = true) {
  return Way(root, [&](QPDFObjectHandle& kids) { return ChooseNumberKid(kids, key); }, neighbours);
}

// The text of each object of a way before an edit; after it, those whose
// text changed and those new to the way are marked changed, so that a node
// the edit only passed through is not.
using Snapshot = std::map<QPDFObjGen, std::string>;

std::string TextOf(cos::Resolved& root, QPDFObjGen og) {
  QPDF& pdf = root.doc->Pdf();
  if (og.getObj() <= 0) return pdf.getTrailer().unparseResolved();
  QPDFObjectHandle object = pdf.getObject(og);
  return object.isStream() ? object.getDict().unparse() : object.unparseResolved();
}

Snapshot TakeSnapshot(cos::Resolved& root, const std::vector<QPDFObjGen>& way) {
  Snapshot texts;
  for (const QPDFObjGen& og : way) {
    if (texts.count(og) == 0) texts.emplace(og, TextOf(root, og));
  }
  return texts;
}

void MarkEdited(cos::Resolved& root, const Snapshot& before, const std::vector<QPDFObjGen>& after) {
  std::set<QPDFObjGen> objects(after.begin(), after.end());
  for (const auto& [og, text] : before) objects.insert(og);
  for (const QPDFObjGen& og : objects) {
    auto was = before.find(og);
    if (was == before.end() || was->second != TextOf(root, og)) root.doc->MarkChanged(og);
  }
}

// A holder for the values read from the nodes of a way: what an edit of
// such a value changes.
cos::Entry WayHolder(std::vector<QPDFObjGen> way) {
  cos::Entry holder;
  holder.owners = std::move(way);
  return holder;
}

using Entries = std::vector<std::pair<CosObj, CosObj>>;

// The entries in the order of the tree, each node walked once.
Entries CollectNames(cos::Resolved& root) {
  Entries out;
  struct Frame {
    QPDFObjectHandle node;
    int depth;
  };
  std::vector<Frame> stack{{root.entry->object, 0}};
  std::set<QPDFObjGen> seenIndirect;
  std::unordered_set<const QPDFObject*> seenDirect;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    QPDFObjectHandle& node = frame.node;
    if (!node.isDictionary()) continue;
    const bool first =
        node.isIndirect() ? seenIndirect.insert(node.getObjGen()).second : seenDirect.insert(node.getObjectPtr()).second;
    if (!first) continue;
    if (frame.depth > limits::kMaxNestingDepth) Fail(kErrBadTree);
    QPDFObjectHandle kids = NonEmptyKids(node);
    if (!kids.isNull()) {
      for (int i = kids.getArrayNItems() - 1; i >= 0; --i) stack.push_back({kids.getArrayItem(i), frame.depth + 1});
      continue;
    }
    QPDFObjectHandle items = node.getKey(kNames);
    if (!items.isArray()) continue;
    cos::Entry holder;  // what an edit of a value read here changes
    if (items.isIndirect()) holder.owners.push_back(items.getObjGen());
    if (node.isIndirect()) {
      holder.owners.push_back(node.getObjGen());
    } else if (root.entry->indirect) {
      holder.owners.push_back(root.entry->objGen);
    } else {
      holder.owners = root.entry->owners;
    }
    const int pairs = items.getArrayNItems() / 2;
    for (int i = 0; i < pairs; ++i) {
      QPDFObjectHandle key = items.getArrayItem(2 * i);
      if (!key.isString()) continue;
      const CosObj value = root.doc->Intern(items.getArrayItem(2 * i + 1), &holder);
      if (value.a == 0 && value.b == 0) continue;  // a null value is no entry
      out.emplace_back(root.doc->Intern(key), value);
    }
  }
  return out;
}

std::string KeyBytes(const char* key, ASInt32 length) {
  if (length < 0 || (key == nullptr && length > 0)) Fail(kErrBadParameter);
  return length == 0 ? std::string() : std::string(key, static_cast<std::size_t>(length));
}

// ---- number trees ----

// The helper of a number tree of the layer.
template <class Body>
auto WithNumberTree(cos::Resolved& root, Body&& body) {
  return trees::WithNumberTree(root.doc->Pdf(), root.entry->object, std::forward<Body>(body));
}

// qpdf may give the root /Limits when it changes the tree; only the nodes
// below the root have them.
void DropRootLimits(QPDFObjectHandle& root) {
  if (root.hasKey(kLimits)) root.removeKey(kLimits);
}

// A root without entries or children (a dictionary made elsewhere) is
// given an empty list of entries, which qpdf needs before an insert.
void PrepareNumberRoot(QPDFObjectHandle& root) {
  QPDFObjectHandle kids = root.getKey(kKids);
  if (kids.isArray() && kids.getArrayNItems() > 0) return;
  if (root.getKey(kNums).isArray()) return;
  if (kids.isArray()) root.removeKey(kKids);
  root.replaceKey(kNums, QPDFObjectHandle::newArray());
}

void RemoveNumber(cos::Resolved& root, long long key) {
  const Snapshot before = TakeSnapshot(root, NumberWay(root, key));
  const bool removed = WithNumberTree(root, [&](QPDFNumberTreeObjectHelper& helper) { return helper.remove(key); });
  if (!removed) return;
  DropRootLimits(root.entry->object);
  MarkEdited(root, before, NumberWay(root, key));
}

}  // namespace

bool trees::FindName(cos::Resolved& root, const std::string& key, CosObj* value) {
  std::vector<Step> path = PathTo(root.entry->object, key);
  QPDFObjectHandle items = path.back().node.getKey(kNames);
  const Position at = FindInLeaf(items, key);
  if (!at.found) return false;
  // The value sits in the nodes of its way (and in their arrays when those
  // are objects of their own): an edit of it through the handle is theirs.
  const cos::Entry holder = WayHolder(NameWay(root, key, false));
  const CosObj found = root.doc->Intern(items.getArrayItem(2 * at.index + 1), &holder);
  if (value != nullptr) *value = found;
  return true;
}

namespace trees {

cos::Entry NumberValueHolder(cos::Resolved& root, long long key) { return WayHolder(NumberWay(root, key, false)); }

void RemoveNumberKey(cos::Resolved& root, long long key) { RemoveNumber(root, key); }

}  // namespace trees

namespace slots::PDModel {

// ---- name trees ----

PDNameTree NewNameTree(PDDoc doc) { return TreeOf<PDNameTree>(NewTree(doc, kNames)); }

PDNameTree NameTreeFromCosObj(CosObj obj) { return TreeOf<PDNameTree>(obj); }

CosObj NameTreeGetCosObj(PDNameTree tree) {
  return cos::Run([&] {
    Root(Words(tree));
    return Words(tree);
  });
}

ASBool NameTreeIsValid(PDNameTree tree) { return IsLiveDictionary(Words(tree)); }

ASBool NameTreeEqual(PDNameTree x, PDNameTree y) { return x.a == y.a && x.b == y.b ? 1 : 0; }

void NameTreePut(PDNameTree tree, CosObj key, CosObj value) {
  cos::Run([&] {
    cos::HoldDocumentsOf(Words(tree), key);  // the key may be a string of another document
    cos::Resolved root = Root(Words(tree));
    cos::Resolved keyObject = cos::Resolve(key);
    if (keyObject.IsNull() || !keyObject.entry->object.isString()) Fail(kErrCosWrongType);
    const std::string bytes = keyObject.entry->object.getStringValue();
    QPDFObjectHandle stored = StoredValue(root, value);
    const Snapshot before = TakeSnapshot(root, NameWay(root, bytes));
    if (stored.isNull()) {
      if (NameRemove(root.entry->object, bytes)) MarkEdited(root, before, NameWay(root, bytes));
      return;
    }
    NameInsert(*root.doc, root.entry->object, bytes, stored);
    MarkEdited(root, before, NameWay(root, bytes));
    root.doc->Adopt(stored, WayHolder(NameWay(root, bytes, false)));
  });
}

ASBool NameTreeGet(PDNameTree tree, const char* key, ASInt32 length, CosObj* value) {
  return cos::Run([&]() -> ASBool {
    cos::Resolved root = Root(Words(tree));
    return trees::FindName(root, KeyBytes(key, length), value) ? 1 : 0;
  });
}

void NameTreeRemove(PDNameTree tree, const char* key, ASInt32 length) {
  cos::Run([&] {
    cos::Resolved root = Root(Words(tree));
    const std::string bytes = KeyBytes(key, length);
    const Snapshot before = TakeSnapshot(root, NameWay(root, bytes));
    if (NameRemove(root.entry->object, bytes)) MarkEdited(root, before, NameWay(root, bytes));
  });
}

ASBool NameTreeEnum(PDNameTree tree, CosObjEnumProc proc, void* data) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // Taken under the lock, called without it: the procedure runs the
  // caller's code, which may use the engine and may throw.
  const Entries entries = cos::Run([&] {
    cos::Resolved root = Root(Words(tree));
    return CollectNames(root);
  });
  for (const auto& [key, value] : entries) {
    if (proc(key, value, data) == 0) return 0;
  }
  return 1;
}

// ---- number trees ----

PDNumTree NewNumTree(PDDoc doc) { return TreeOf<PDNumTree>(NewTree(doc, kNums)); }

PDNumTree NumTreeFromCosObj(CosObj obj) { return TreeOf<PDNumTree>(obj); }

CosObj NumTreeGetCosObj(PDNumTree tree) {
  return cos::Run([&] {
    Root(Words(tree));
    return Words(tree);
  });
}

ASBool NumTreeIsValid(PDNumTree tree) { return IsLiveDictionary(Words(tree)); }

ASBool NumTreeEqual(PDNumTree x, PDNumTree y) { return x.a == y.a && x.b == y.b ? 1 : 0; }

void NumTreeRemove(PDNumTree tree, ASInt32 key) {
  cos::Run([&] {
    cos::Resolved root = Root(Words(tree));
    RemoveNumber(root, key);
  });
}

void NumTreePut(PDNumTree tree, ASInt32 key, CosObj value) {
  cos::Run([&] {
    cos::Resolved root = Root(Words(tree));
    QPDFObjectHandle stored = StoredValue(root, value);
    if (stored.isNull()) {
      RemoveNumber(root, key);
      return;
    }
    const Snapshot snapshot = TakeSnapshot(root, NumberWay(root, key));
    PrepareNumberRoot(root.entry->object);
    // qpdf picks the node the value goes into; a value that turns out to
    // hold it (the root's /Nums, say) is taken out again and refused.
    const std::optional<QPDFObjectHandle> before = WithNumberTree(root, [&](QPDFNumberTreeObjectHelper& helper) {
      QPDFObjectHandle old;
      return helper.findObject(key, old) ? std::optional<QPDFObjectHandle>(old) : std::nullopt;
    });
    WithNumberTree(root, [&](QPDFNumberTreeObjectHelper& helper) { return helper.insert(key, stored); });
    DropRootLimits(root.entry->object);
    if (HoldsItself(stored)) {
      WithNumberTree(root, [&](QPDFNumberTreeObjectHelper& helper) {
        if (before) {
          helper.insert(key, *before);
        } else {
          helper.remove(key);
        }
        return 0;
      });
      DropRootLimits(root.entry->object);
      Fail(kErrCosCycle);
    }
    MarkEdited(root, snapshot, NumberWay(root, key));
    root.doc->Adopt(stored, WayHolder(NumberWay(root, key, false)));
  });
}

ASBool NumTreeGet(PDNumTree tree, ASInt32 key, CosObj* value) {
  return cos::Run([&]() -> ASBool {
    cos::Resolved root = Root(Words(tree));
    QPDFObjectHandle found;
    const bool present =
        WithNumberTree(root, [&](QPDFNumberTreeObjectHelper& helper) { return helper.findObject(key, found); });
    if (!present) return 0;
    const cos::Entry holder = WayHolder(NumberWay(root, key, false));
    const CosObj object = root.doc->Intern(found, &holder);
    if (value != nullptr) *value = object;
    return 1;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
