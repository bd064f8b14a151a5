// Number trees through qpdf's helper, for the areas that read them.
#pragma once

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include <stdexcept>

#include "cos/CosInternal.h"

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

}  // namespace kestrel::engine::trees
