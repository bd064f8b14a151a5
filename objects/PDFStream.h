// PDF streams.
#pragma once

#include "objects/PDFObject.h"

namespace kestrel {

class CPDFStream : public CPDFObject {
 public:
  CPDFStream(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  // Copies through the copy constructor and returns a raw pointer that the caller must delete.
  CPDFStream* QM_SWIG_Internal_Clone() const override { return new CPDFStream(*this); }
};

}  // namespace kestrel
