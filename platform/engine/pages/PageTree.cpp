#include "pages/PageTree.h"

#include <algorithm>

namespace kestrel::engine::pages {

struct PageTree::Node {
  QPDFObjectHandle dict;
  QPDFObjectHandle kids;  // the node's /Kids array
  Node* parent = nullptr;
  bool leaf = true;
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
  cos_.WatchPageTree(root);
  if (pages.size() <= kMaxKids) {
    root_->pages = pages;
    Rewrite(*root_);
    return;
  }
  // Nodes filled to three quarters, so the first insertions split none.
  constexpr std::size_t kFill = kMaxKids * 3 / 4;
  std::vector<std::unique_ptr<Node>> level;
  for (std::size_t i = 0; i < pages.size(); i += kFill) {
    level.push_back(NewNode(true));
    level.back()->pages.assign(pages.begin() + static_cast<std::ptrdiff_t>(i),
                               pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), i + kFill)));
    Rewrite(*level.back());
  }
  while (level.size() > kMaxKids) {
    std::vector<std::unique_ptr<Node>> above;
    for (std::size_t i = 0; i < level.size(); i += kFill) {
      above.push_back(NewNode(false));
      for (std::size_t j = i; j < std::min(level.size(), i + kFill); ++j) above.back()->children.push_back(std::move(level[j]));
      Rewrite(*above.back());
    }
    level = std::move(above);
  }
  root_->leaf = false;
  root_->children = std::move(level);
  Rewrite(*root_);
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
  node->pages.insert(node->pages.begin() + static_cast<std::ptrdiff_t>(at), page);
  leafOf_[page.getObjGen()] = node;
  SetParent(page, node->dict);
  for (Node* n = node; n != nullptr; n = n->parent) SetCount(*n, n->count + 1);
  if (node->pages.size() > kMaxKids) Split(*node);
}

void PageTree::Remove(QPDFObjGen page) {
  auto found = leafOf_.find(page);
  if (found == leafOf_.end()) return;
  Node* node = found->second;
  auto at = std::find_if(node->pages.begin(), node->pages.end(),
                         [&](const QPDFObjectHandle& p) { return p.getObjGen() == page; });
  node->kids.eraseItem(static_cast<int>(at - node->pages.begin()));
  node->pages.erase(at);
  leafOf_.erase(found);
  for (Node* n = node; n != nullptr; n = n->parent) SetCount(*n, n->count - 1);
  Prune(node);
  Collapse();
}

std::unique_ptr<PageTree::Node> PageTree::NewNode(bool leaf) {
  auto node = std::make_unique<Node>();
  node->leaf = leaf;
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
  node->dict = cos_.MakeIndirect(dict);
  cos_.WatchPageTree(node->dict);
  return node;
}

// A page already under the node is left as it is.
void PageTree::SetParent(QPDFObjectHandle& page, const QPDFObjectHandle& node) {
  QPDFObjectHandle parent = page.getKey("/Parent");
  if (parent.isIndirect() && parent.getObjGen() == node.getObjGen()) return;
  page.replaceKey("/Parent", node);
  Mark(page);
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
      SetParent(page, node.dict);
      leafOf_[page.getObjGen()] = &node;
      items.push_back(page);
    }
    count = static_cast<int>(node.pages.size());
  } else {
    for (auto& child : node.children) {
      child->parent = &node;
      child->dict.replaceKey("/Parent", node.dict);
      Mark(child->dict);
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

// A node over the limit gives its second half to a new sibling; the root,
// which the catalogue names, instead hands everything to a new child first.
void PageTree::Split(Node& node) {
  if (&node == root_.get()) {
    std::unique_ptr<Node> child = NewNode(node.leaf);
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
  std::unique_ptr<Node> right = NewNode(node.leaf);
  const std::size_t half = node.Size() / 2;
  if (node.leaf) {
    right->pages.assign(node.pages.begin() + static_cast<std::ptrdiff_t>(half), node.pages.end());
    node.pages.resize(half);
  } else {
    for (std::size_t i = half; i < node.children.size(); ++i) right->children.push_back(std::move(node.children[i]));
    node.children.resize(half);
  }
  Rewrite(node);
  Rewrite(*right);
  const std::size_t at = parent.IndexOf(&node) + 1;
  right->parent = &parent;
  right->dict.replaceKey("/Parent", parent.dict);
  parent.kids.insertItem(static_cast<int>(at), right->dict);
  Mark(parent.dict);
  parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(at), std::move(right));
  if (parent.Size() > kMaxKids) Split(parent);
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
    Mark(parent->dict);
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(at));
    node = parent;
  }
  if (!root_->leaf && root_->children.empty()) root_->leaf = true;
}

// A root with one kid takes over that kid's kids, so the tree gets lower
// again as pages go.
void PageTree::Collapse() {
  while (!root_->leaf && root_->children.size() == 1) {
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
