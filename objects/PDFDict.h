// PDF dictionaries.
#pragma once

#include "objects/PDFObject.h"

namespace kestrel {

class CPDFDict : public CPDFObject {
 public:
  CPDFDict(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  // Copies through the CPDFDict type, so the clone isn't cut down to its base.
  CPDFDict* QM_SWIG_Internal_Clone() const override { return new CPDFDict(*this); }
};

}  // namespace kestrel
