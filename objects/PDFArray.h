// PDF arrays.
#pragma once

#include "objects/PDFObject.h"

namespace kestrel {

class CPDFArray : public CPDFObject {
 public:
  CPDFArray(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  // The return type is narrowed, so callers get a CPDFArray they own without casting.
  CPDFArray* QM_SWIG_Internal_Clone() const override { return new CPDFArray(*this); }
};

}  // namespace kestrel
