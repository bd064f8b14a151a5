// What the navigation sources share. Everything here runs inside cos::Run
// and fails with cos::Fail.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <utility>

#include "engine/cos/CosCopier.h"
#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelNavigationTypes.h"
#include "engine/pages/PagesInternal.h"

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

// The page of target that stands for a page of source: the copy
// InsertPages made of it there, while that is one of target's pages; null
// otherwise.
QPDFObjectHandle MappedPage(const cos::CosDocument& source, const pages::Opened& target, QPDFObjectHandle page);

// Copies of objects of source into target that never pull in another
// document's page tree: a page they name becomes its MappedPage, and
// without one the copy is refused (kErrForeignPage), so no reference
// dangles; a page-tree node or catalog of the source becomes null. Within
// one document references stay as they are.
class MappingCopier : public cos::Copier {
 public:
  MappingCopier(cos::CosDocument& source, const pages::Opened& target)
      : Copier(source, target.cos), source_(source), target_(target) {}

 protected:
  QPDFObjectHandle Reference(QPDFObjectHandle value) override;

 private:
  cos::CosDocument& source_;
  pages::Opened target_;
};

// The destination array a stored destination of source (an array, a name,
// a string, a dictionary with /D) stands for there, or null.
QPDFObjectHandle ResolvedIn(cos::CosDocument& source, QPDFObjectHandle holder);

// A live object of a handle, or kErrCosWrongType when it is not of the type
// wanted (dictionary, array).
cos::Resolved LiveDictionary(CosObj obj);
cos::Resolved LiveArray(CosObj obj);

}  // namespace kestrel::engine::navigation
