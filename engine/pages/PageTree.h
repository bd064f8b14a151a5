// The page tree of a document the engine has edited: the pages in nodes of
// a few dozen kids each, mirrored in memory, so that finding, inserting and
// removing a page costs the height of the tree and the width of a node, not
// the number of pages. qpdf's arrays copy themselves on every insertion and
// removal, so a flat /Kids of n pages would cost n per edit.
//
// The tree is the document's own as it stands, whatever the width of its
// nodes, so that the first edit changes only the nodes on its path. A node
// far wider than the small ones is split once it has taken edits enough to
// pay for the pages the split moves.
//
// The tree owns the /Kids, /Count and /Parent entries of its nodes and the
// /Parent entries of its pages. Nodes may carry inheritable attributes: a
// kid that changes parent first takes those it would lose, and a page put
// under nodes with attributes it never had gets neutral values for them.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cos/CosInternal.h"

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
  // The document's tree under root as it is, or null (nothing changed)
  // when it is not one the tree can take over: a kid that is direct, not a
  // dictionary or named twice, a node holding both pages and nodes, a tree
  // near the depth limit, or leaves other than pages in that order. Only
  // the /Count and /Parent entries it finds wrong are written (and marked).
  static std::unique_ptr<PageTree> Adopt(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root,
                                         const std::vector<QPDFObjectHandle>& pages);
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

  PageTree(QPDF& pdf, cos::CosDocument& cos, QPDFObjectHandle root);
  bool Take(Node& node, int depth, const std::vector<QPDFObjectHandle>& pages, std::size_t& next,
            std::unordered_set<QPDFObjGen, cos::ObjGenHash>& seen);
  void Settle(Node& node);
  std::unique_ptr<Node> NewNode(bool leaf, Node* parent);
  void SetCount(Node& node, int count);
  void SetParent(QPDFObjectHandle& kid, const QPDFObjectHandle& node, bool page);
  QPDFObjectHandle Shared(QPDFObjectHandle holder, const char* key, QPDFObjectHandle value);
  // Only the root node may be direct: it then sits in the catalog.
  void Mark(const QPDFObjectHandle& object) { cos_.MarkChanged(object.isIndirect() ? object.getObjGen() : rootHolder_); }
  void MarkKids(const Node& node);
  bool TooWide(const Node& node) const;
  void Rewrite(Node& node);
  void Split(Node& node);
  void Prune(Node* node);
  void Unwatch(Node& node);
  void Collapse();

  QPDF& pdf_;
  cos::CosDocument& cos_;
  std::unique_ptr<Node> root_;
  QPDFObjGen rootHolder_;  // the object the root node is, or sits in
  // Whether a node carried inheritable attributes when the tree was made.
  // Without, no kid needs any when it moves: the tree's nodes are its own
  // or came bare, and a kid put in is new, a copy without a parent, or one
  // of its own pages moved.
  bool attributed_ = false;
  std::unordered_map<QPDFObjGen, Node*, cos::ObjGenHash> leafOf_;
};

}  // namespace kestrel::engine::pages
