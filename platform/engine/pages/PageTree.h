// The page tree of a document the engine has edited: the pages in nodes of
// a few dozen kids each, mirrored in memory, so that finding, inserting and
// removing a page costs the height of the tree and the width of a node, not
// the number of pages. qpdf's arrays copy themselves on every insertion and
// removal, so a flat /Kids of n pages would cost n per edit.
//
// The tree owns the /Kids, /Count and /Parent entries of its nodes and the
// /Parent entries of its pages; the nodes carry no inheritable attributes
// (the pages hold their own before the tree is made).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cos/CosInternal.h"

namespace kestrel::engine::pages {

class PageTree {
 public:
  // Kids of one node at most: small enough that qpdf's array edits stay
  // cheap, wide enough that the tree stays a few levels deep.
  static constexpr std::size_t kMaxKids = 32;

  // Lays the pages out under the document's root node, which keeps its
  // other keys; the nodes below it are new. Every node and page whose
  // entries the tree changes is marked in cos's record of changes.
  // Its nodes and their /Kids are watched in cos as long as they are the
  // tree's.
  PageTree(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root, const std::vector<QPDFObjectHandle>& pages);
  ~PageTree();
  PageTree(const PageTree&) = delete;
  PageTree& operator=(const PageTree&) = delete;

  int Count() const;
  // The page at 0 <= index < Count().
  QPDFObjectHandle At(int index) const;
  // The position of a page, or -1.
  int PositionOf(QPDFObjGen page) const;
  // Places a page not in the tree at 0 <= position <= Count().
  void Insert(int position, QPDFObjectHandle page);
  // Takes a page out of the tree; the page object itself stays as it is.
  void Remove(QPDFObjGen page);

 private:
  struct Node;

  std::unique_ptr<Node> NewNode(bool leaf);
  void SetCount(Node& node, int count);
  void SetParent(QPDFObjectHandle& page, const QPDFObjectHandle& node);
  void Mark(const QPDFObjectHandle& object) { cos_.MarkChanged(object.getObjGen()); }
  void Rewrite(Node& node);
  void Split(Node& node);
  void Prune(Node* node);
  void Unwatch(Node& node);
  void Collapse();

  QPDF& pdf_;
  cos::CosDocument& cos_;
  std::unique_ptr<Node> root_;
  std::unordered_map<QPDFObjGen, Node*, cos::ObjGenHash> leafOf_;
};

}  // namespace kestrel::engine::pages
