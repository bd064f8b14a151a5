// What the navigation sources share. Everything here runs inside cos::Run
// and fails with cos::Fail.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>

#include "KestrelGeometryTypes.h"
#include "KestrelNavigationTypes.h"
#include "cos/CosInternal.h"
#include "pages/PagesInternal.h"

namespace kestrel::engine::navigation {

template <class Handle>
CosObj WordsOf(Handle handle) {
  return CosObj{handle.a, handle.b};
}
template <class Handle>
Handle HandleOf(CosObj obj) {
  return Handle{obj.a, obj.b};
}

// A number or a PDF null for a 16.16 value: kFixedNull is null, a whole
// value an integer, anything else a real written as given.
QPDFObjectHandle FixedObject(ASFixed value);
// A 16.16 value as a real, whatever it is, and the 16.16 value of a
// number (kFixedNull for anything else): the object layer's.
using cos::FixedOf;
using cos::FixedReal;

// The answer of a validity test: a handle that cannot be read (dead, of
// another thread's closed document, of a damaged file) is not valid, and
// raises nothing.
template <class Body>
ASBool Answer(Body&& body) noexcept {
  try {
    return cos::Run(std::forward<Body>(body));
  } catch (...) {
    return 0;
  }
}

// The destination array a holder stores (an array, a name of /Dests or of
// the /Names /Dests tree, a string of either, a dictionary with /D), found
// in the document; the null object when nothing is found. Its handle is
// interned with what holds it, so that its edits are recorded.
CosObj ResolveStored(const pages::Opened& opened, CosObj stored);

// A live object of a handle, or kErrCosWrongType when it is not of the type
// wanted (dictionary, array).
cos::Resolved LiveDictionary(CosObj obj);
cos::Resolved LiveArray(CosObj obj);

}  // namespace kestrel::engine::navigation
