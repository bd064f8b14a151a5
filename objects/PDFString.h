// PDF strings.
#pragma once

#include "objects/PDFObject.h"

namespace kestrel {

class CPDFString : public CPDFObject {
 public:
  CPDFString(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  // Overridden so that cloning through a CPDFObject pointer yields a CPDFString and not a sliced
  // base.
  CPDFString* QM_SWIG_Internal_Clone() const override { return new CPDFString(*this); }
};

}  // namespace kestrel
