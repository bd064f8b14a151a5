#include "engine/pages/PageTree.h"

#include <algorithm>

#include "engine/Limits.h"

namespace kestrel::engine::pages {

namespace {

// Nodes filled to three quarters, so the first insertions split none.
constexpr std::size_t kFill = PageTree::kMaxKids * 3 / 4;
// A node that came with the document wider than kMaxKids is split once it
// has taken one edit for every this many kids: the pages the split moves
// are then paid for by the edits, while a few edits write only their path.
constexpr std::size_t kKidsPerEdit = 8;
// Taken-over trees leave room for the levels that splitting the root adds.
constexpr int kMaxAdoptedDepth = limits::kMaxPageTreeDepth - 16;

// MediaBox comes before CropBox: a neutral crop box copies the media box.
constexpr const char* kInheritable[] = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};

// The node, from start up, that supplies a key, and its value; both
// uninitialized when none does.
struct Supply {
  QPDFObjectHandle holder;
  QPDFObjectHandle value;
};
Supply SupplyOf(QPDFObjectHandle node, const char* key) {
  for (int depth = 0; depth <= limits::kMaxPageTreeDepth && node.isDictionary(); ++depth) {
    QPDFObjectHandle value = node.getKey(key);
    if (!value.isNull()) return {node, value};
    node = node.getKey("/Parent");
  }
  return {};
}

bool SameHolder(const Supply& a, const Supply& b) {
  if (!a.holder.isInitialized() || !b.holder.isInitialized()) {
    return a.holder.isInitialized() == b.holder.isInitialized();
  }
  return a.holder.isSameObjectAs(b.holder);
}

// What a page shows with no value for the key at all.
QPDFObjectHandle Neutral(QPDFObjectHandle page, const char* key) {
  const std::string name = key;
  if (name == "/Rotate") return QPDFObjectHandle::newInteger(0);
  if (name == "/Resources") return QPDFObjectHandle::newDictionary();
  if (name == "/CropBox") {
    QPDFObjectHandle media = SupplyOf(page, "/MediaBox").value;
    if (media.isArray()) return media.isIndirect() ? media : QPDFObjectHandle::newArray(media.getArrayAsVector());
  }
  return QPDFObjectHandle::parse("[0 0 612 792]");
}

}  // namespace

struct PageTree::Node {
  QPDFObjectHandle dict;
  QPDFObjectHandle kids;  // the node's /Kids array
  Node* parent = nullptr;
  bool leaf = true;
  bool adopted = false;   // came with the document, of whatever width
  std::size_t edits = 0;  // kids added and taken since it came
  std::vector<QPDFObjectHandle> pages;          // a leaf's kids
  std::vector<std::unique_ptr<Node>> children;  // an inner node's kids
  int count = 0;

  std::size_t Size() const { return leaf ? pages.size() : children.size(); }
  std::size_t IndexOf(const Node* child) const {
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].get() == child) return i;
    }
    return children.size();
  }
};

PageTree::PageTree(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root,
                   const std::vector<QPDFObjectHandle>& pages)
    : pdf_(pdf), cos_(cos), root_(std::make_unique<Node>()) {
  root_->dict = root;
  rootHolder_ = root.isIndirect() ? root.getObjGen() : pdf.getRoot().getObjGen();
  for (const char* key : kInheritable) attributed_ = attributed_ || root.hasKey(key);
  cos_.WatchPageTree(root);
  if (pages.size() <= kMaxKids) {
    root_->pages = pages;
    Rewrite(*root_);
    return;
  }
  std::vector<std::unique_ptr<Node>> level;
  for (std::size_t i = 0; i < pages.size(); i += kFill) {
    level.push_back(NewNode(true, nullptr));
    level.back()->pages.assign(pages.begin() + static_cast<std::ptrdiff_t>(i),
                               pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), i + kFill)));
    Rewrite(*level.back());
  }
  while (level.size() > kMaxKids) {
    std::vector<std::unique_ptr<Node>> above;
    for (std::size_t i = 0; i < level.size(); i += kFill) {
      above.push_back(NewNode(false, nullptr));
      for (std::size_t j = i; j < std::min(level.size(), i + kFill); ++j) above.back()->children.push_back(std::move(level[j]));
      Rewrite(*above.back());
    }
    level = std::move(above);
  }
  root_->leaf = false;
  root_->children = std::move(level);
  Rewrite(*root_);
}

PageTree::PageTree(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root)
    : pdf_(pdf), cos_(cos), root_(std::make_unique<Node>()) {
  root_->dict = root;
  rootHolder_ = root.isIndirect() ? root.getObjGen() : pdf.getRoot().getObjGen();
}

std::unique_ptr<PageTree> PageTree::Adopt(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root,
                                          const std::vector<QPDFObjectHandle>& pages) {
  if (!root.isIndirect() || !root.isDictionary()) return nullptr;
  std::unique_ptr<PageTree> tree(new PageTree(pdf, cos, root));
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> seen{root.getObjGen()};
  std::size_t next = 0;
  if (!tree->Take(*tree->root_, 0, pages, next, seen) || next != pages.size()) return nullptr;
  tree->leafOf_.reserve(pages.size());
  tree->Settle(*tree->root_);
  return tree;
}

// Reads a node and the nodes below it into memory, writing nothing.
bool PageTree::Take(Node& node, int depth, const std::vector<QPDFObjectHandle>& pages, std::size_t& next,
                    std::unordered_set<QPDFObjGen, cos::ObjGenHash>& seen) {
  if (depth > kMaxAdoptedDepth) return false;
  QPDFObjectHandle kids = node.dict.getKey("/Kids");
  if (!kids.isArray()) return false;
  // An array two nodes share would take each one's edits twice.
  if (kids.isIndirect() && !seen.insert(kids.getObjGen()).second) return false;
  node.kids = kids;
  node.adopted = true;
  for (const char* key : kInheritable) attributed_ = attributed_ || node.dict.hasKey(key);
  bool holdsPages = false;
  for (QPDFObjectHandle kid : kids.aitems()) {
    if (!kid.isIndirect() || !kid.isDictionary() || !seen.insert(kid.getObjGen()).second) return false;
    if (kid.hasKey("/Kids")) {
      if (holdsPages) return false;
      node.leaf = false;
      node.children.push_back(std::make_unique<Node>());
      Node& child = *node.children.back();
      child.dict = kid;
      child.parent = &node;
      if (!Take(child, depth + 1, pages, next, seen)) return false;
      node.count += child.count;
    } else {
      if (!node.leaf) return false;
      holdsPages = true;
      if (next >= pages.size() || pages[next].getObjGen() != kid.getObjGen()) return false;
      ++next;
      node.pages.push_back(kid);
    }
  }
  if (node.leaf) node.count = static_cast<int>(node.pages.size());
  return true;
}

// Watches a node taken over and mends the entries of it and its kids that
// disagree with the tree.
void PageTree::Settle(Node& node) {
  cos_.WatchPageTree(node.dict);
  cos_.WatchPageTree(node.kids);
  QPDFObjectHandle count = node.dict.getKey("/Count");
  if (!count.isInteger() || count.getIntValue() != node.count) SetCount(node, node.count);
  const auto point = [&](QPDFObjectHandle kid) {
    QPDFObjectHandle parent = kid.getKey("/Parent");
    if (parent.isIndirect() && parent.getObjGen() == node.dict.getObjGen()) return;
    kid.replaceKey("/Parent", node.dict);
    Mark(kid);
  };
  for (QPDFObjectHandle& page : node.pages) {
    leafOf_[page.getObjGen()] = &node;
    point(page);
  }
  for (auto& child : node.children) {
    point(child->dict);
    Settle(*child);
  }
}

PageTree::~PageTree() = default;

int PageTree::Count() const { return root_->count; }

QPDFObjectHandle PageTree::At(int index) const {
  const Node* node = root_.get();
  while (!node->leaf) {
    std::size_t i = 0;
    for (; i + 1 < node->children.size() && index >= node->children[i]->count; ++i) index -= node->children[i]->count;
    node = node->children[i].get();
  }
  return node->pages.at(static_cast<std::size_t>(index));
}

int PageTree::PositionOf(QPDFObjGen page) const {
  auto found = leafOf_.find(page);
  if (found == leafOf_.end()) return -1;
  const Node* node = found->second;
  auto at = std::find_if(node->pages.begin(), node->pages.end(),
                         [&](const QPDFObjectHandle& p) { return p.getObjGen() == page; });
  int position = static_cast<int>(at - node->pages.begin());
  for (; node->parent != nullptr; node = node->parent) {
    for (const auto& sibling : node->parent->children) {
      if (sibling.get() == node) break;
      position += sibling->count;
    }
  }
  return position;
}

void PageTree::Insert(int position, QPDFObjectHandle page) {
  Node* node = root_.get();
  while (!node->leaf) {
    std::size_t i = 0;
    for (; i + 1 < node->children.size() && position > node->children[i]->count; ++i) {
      position -= node->children[i]->count;
    }
    node = node->children[i].get();
  }
  const auto at = static_cast<std::size_t>(position);
  node->pages.reserve(node->pages.size() + 1);
  leafOf_.reserve(leafOf_.size() + 1);
  node->kids.insertItem(position, page);
  MarkKids(*node);
  node->pages.insert(node->pages.begin() + static_cast<std::ptrdiff_t>(at), page);
  ++node->edits;
  leafOf_[page.getObjGen()] = node;
  SetParent(page, node->dict, true);
  for (Node* n = node; n != nullptr; n = n->parent) SetCount(*n, n->count + 1);
  if (TooWide(*node)) Split(*node);
}

void PageTree::Remove(QPDFObjGen page) {
  auto found = leafOf_.find(page);
  if (found == leafOf_.end()) return;
  Node* node = found->second;
  auto at = std::find_if(node->pages.begin(), node->pages.end(),
                         [&](const QPDFObjectHandle& p) { return p.getObjGen() == page; });
  node->kids.eraseItem(static_cast<int>(at - node->pages.begin()));
  MarkKids(*node);
  node->pages.erase(at);
  ++node->edits;
  leafOf_.erase(found);
  for (Node* n = node; n != nullptr; n = n->parent) SetCount(*n, n->count - 1);
  if (TooWide(*node)) Split(*node);
  Prune(node);
  Collapse();
}

std::unique_ptr<PageTree::Node> PageTree::NewNode(bool leaf, Node* parent) {
  auto node = std::make_unique<Node>();
  node->leaf = leaf;
  node->parent = parent;
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
  if (parent != nullptr) dict.replaceKey("/Parent", parent->dict);
  node->dict = cos_.MakeIndirect(dict);
  cos_.WatchPageTree(node->dict);
  return node;
}

// A kid already under the node is left as it is. A kid that moves keeps
// what it inherited where its new ancestors would give it something else;
// a page that inherited nothing for a key its new ancestors supply gets
// the value it showed without one. A node moves only under a node that its
// old parent's ancestors hold, so nothing is supplied it did not have.
void PageTree::SetParent(QPDFObjectHandle& kid, const QPDFObjectHandle& node, bool page) {
  QPDFObjectHandle parent = kid.getKey("/Parent");
  if (parent.isIndirect() && parent.getObjGen() == node.getObjGen()) return;
  if (!attributed_) {
    kid.replaceKey("/Parent", node);
    Mark(kid);
    return;
  }
  Supply was[std::size(kInheritable)];
  for (std::size_t i = 0; i < std::size(kInheritable); ++i) {
    if (!kid.hasKey(kInheritable[i])) was[i] = SupplyOf(parent, kInheritable[i]);
  }
  kid.replaceKey("/Parent", node);
  for (std::size_t i = 0; i < std::size(kInheritable); ++i) {
    const char* key = kInheritable[i];
    if (kid.hasKey(key) || SameHolder(was[i], SupplyOf(node, key))) continue;
    if (was[i].holder.isInitialized()) {
      kid.replaceKey(key, Shared(was[i].holder, key, was[i].value));
    } else if (page) {
      kid.replaceKey(key, Neutral(kid, key));
    }
  }
  Mark(kid);
}

// A value a node holds, to be held by a kid as well: a direct array or
// dictionary becomes an object of its own, which both name.
QPDFObjectHandle PageTree::Shared(QPDFObjectHandle holder, const char* key, QPDFObjectHandle value) {
  if (value.isIndirect() || value.isScalar()) return value;
  QPDFObjectHandle shared = cos_.MakeIndirect(value);
  holder.replaceKey(key, shared);
  if (holder.isIndirect()) Mark(holder);
  return shared;
}

// An edited /Kids is written where it lives: its own object or its node.
void PageTree::MarkKids(const Node& node) { Mark(node.kids.isIndirect() ? node.kids : node.dict); }

bool PageTree::TooWide(const Node& node) const {
  const std::size_t size = node.Size();
  return size > kMaxKids && (!node.adopted || node.edits >= size / kKidsPerEdit);
}

void PageTree::SetCount(Node& node, int count) {
  node.count = count;
  node.dict.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
  Mark(node.dict);
}

// Writes a node's /Kids afresh from what it holds in memory and makes every
// kid its own.
void PageTree::Rewrite(Node& node) {
  std::vector<QPDFObjectHandle> items;
  items.reserve(node.Size());
  int count = 0;
  if (node.leaf) {
    for (QPDFObjectHandle& page : node.pages) {
      SetParent(page, node.dict, true);
      leafOf_[page.getObjGen()] = &node;
      items.push_back(page);
    }
    count = static_cast<int>(node.pages.size());
  } else {
    for (auto& child : node.children) {
      child->parent = &node;
      SetParent(child->dict, node.dict, false);
      items.push_back(child->dict);
      count += child->count;
    }
  }
  if (node.kids.isInitialized()) cos_.UnwatchPageTree(node.kids);
  node.kids = QPDFObjectHandle::newArray(items);
  cos_.WatchPageTree(node.kids);
  node.dict.replaceKey("/Kids", node.kids);
  SetCount(node, count);
}

// A node over the limit gives all but its first share of kids to new
// siblings, each about three quarters full; the root, which the catalogue
// names, instead hands everything to a new child first.
void PageTree::Split(Node& node) {
  node.adopted = false;
  node.edits = 0;
  if (&node == root_.get()) {
    std::unique_ptr<Node> child = NewNode(node.leaf, &node);
    child->pages = std::move(node.pages);
    child->children = std::move(node.children);
    node.pages.clear();
    node.children.clear();
    Rewrite(*child);
    Node& moved = *child;
    node.leaf = false;
    node.children.push_back(std::move(child));
    Rewrite(node);
    Split(moved);
    return;
  }
  Node& parent = *node.parent;
  const std::size_t size = node.Size();
  const std::size_t shares = std::max<std::size_t>(2, (size + kFill - 1) / kFill);
  std::vector<std::unique_ptr<Node>> right;
  for (std::size_t share = 1; share < shares; ++share) {
    right.push_back(NewNode(node.leaf, &parent));
    const auto from = static_cast<std::ptrdiff_t>(size * share / shares);
    const auto to = static_cast<std::ptrdiff_t>(size * (share + 1) / shares);
    if (node.leaf) {
      right.back()->pages.assign(node.pages.begin() + from, node.pages.begin() + to);
    } else {
      for (auto i = from; i < to; ++i) right.back()->children.push_back(std::move(node.children[static_cast<std::size_t>(i)]));
    }
  }
  if (node.leaf) {
    node.pages.resize(size / shares);
  } else {
    node.children.resize(size / shares);
  }
  Rewrite(node);
  std::size_t at = parent.IndexOf(&node) + 1;
  for (auto& sibling : right) {
    // Under its parent before its kids move, so they see what it inherits.
    Rewrite(*sibling);
    parent.kids.insertItem(static_cast<int>(at), sibling->dict);
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(at), std::move(sibling));
    ++at;
    ++parent.edits;
  }
  MarkKids(parent);
  if (TooWide(parent)) Split(parent);
}

// A node that leaves the tree is no longer the index's concern.
void PageTree::Unwatch(Node& node) {
  cos_.UnwatchPageTree(node.dict);
  if (node.kids.isInitialized()) cos_.UnwatchPageTree(node.kids);
}

// Takes empty nodes out of the tree, from a leaf up.
void PageTree::Prune(Node* node) {
  while (node != root_.get() && node->count == 0) {
    Node* parent = node->parent;
    const std::size_t at = parent->IndexOf(node);
    Unwatch(*node);
    parent->kids.eraseItem(static_cast<int>(at));
    MarkKids(*parent);
    ++parent->edits;
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(at));
    node = parent;
  }
  if (!root_->leaf && root_->children.empty()) root_->leaf = true;
}

// A root with one small kid takes over that kid's kids, so the tree gets
// lower again as pages go; a wide one the document came with stays, as
// taking it over would move every kid.
void PageTree::Collapse() {
  while (!root_->leaf && root_->children.size() == 1 && root_->children.front()->Size() <= kMaxKids) {
    std::unique_ptr<Node> child = std::move(root_->children.front());
    Unwatch(*child);
    root_->children.clear();
    root_->leaf = child->leaf;
    root_->pages = std::move(child->pages);
    root_->children = std::move(child->children);
    Rewrite(*root_);
  }
}

}  // namespace kestrel::engine::pages
