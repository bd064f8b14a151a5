// What the navigation sources share. Everything here runs inside cos::Run
// and fails with cos::Fail.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "KestrelGeometryTypes.h"
#include "KestrelNavigationTypes.h"
#include "cos/CosInternal.h"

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
// A 16.16 value as a real, whatever it is.
QPDFObjectHandle FixedReal(ASFixed value);
// The 16.16 value of a number, saturated one above kFixedNull; kFixedNull
// for anything else.
ASFixed FixedOf(QPDFObjectHandle object);

// The value of key in a name tree, found by the bytes of the key, and the
// nearest indirect object that holds it (owner, left as it is when none of
// the nodes is indirect). The tree may be damaged: what cannot be followed
// is not searched.
bool FindInNameTree(QPDFObjectHandle root, const std::string& key, QPDFObjectHandle& value,
                    QPDFObjectHandle& owner);

// The handle of value, which sits in owner (an indirect object), so that an
// edit of it through the handle is recorded as a change of owner.
CosObj InternHeld(cos::CosDocument& doc, QPDFObjectHandle value, QPDFObjectHandle owner);

// A live object of a handle, or kErrCosWrongType when it is not of the type
// wanted (dictionary, array).
cos::Resolved LiveDictionary(CosObj obj);
cos::Resolved LiveArray(CosObj obj);

}  // namespace kestrel::engine::navigation
