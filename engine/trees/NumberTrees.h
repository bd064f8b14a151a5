// Number trees through qpdf's helper, for the areas that read them.
#pragma once

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include <stdexcept>

#include "engine/cos/CosInternal.h"

namespace kestrel::engine::trees {

// Calls body with the helper of the tree at root. qpdf reports a tree it
// cannot follow with its own exceptions, which fail with kErrBadTree; the
// helper never repairs the tree, so a read never changes the document.
template <class Body>
auto WithNumberTree(QPDF& pdf, QPDFObjectHandle root, Body&& body) {
  try {
    QPDFNumberTreeObjectHelper tree(root, pdf, false);
    return body(tree);
  } catch (const QPDFExc&) {
    cos::Fail(kErrBadTree);
  } catch (const std::runtime_error&) {
    cos::Fail(kErrBadTree);
  } catch (const std::logic_error&) {
    cos::Fail(kErrBadTree);
  }
}

// What an edit of the value a number tree holds at key changes: the nodes
// on the way to its leaf. The holder to intern a value read from the tree
// with, so that an edit through its handle reaches an update.
cos::Entry NumberValueHolder(cos::Resolved& root, long long key);

// Removes the entry at key (one of them, for a tree that repeats it),
// marking what the removal changes.
void RemoveNumberKey(cos::Resolved& root, long long key);

}  // namespace kestrel::engine::trees
