// The scalar kinds of PDF object: booleans, integers, reals and names.
#pragma once

#include "objects/PDFObject.h"

namespace kestrel {

// The constructor passes the owner and the Cos object straight to CPDFObject and does not check
// that the object is a boolean, so the caller must pick the class that fits the kind.
class CPDFBoolean : public CPDFObject {
 public:
  CPDFBoolean(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  // The narrower return type lets code holding a CPDFBoolean clone it without a cast; the caller
  // owns the copy.
  CPDFBoolean* QM_SWIG_Internal_Clone() const override { return new CPDFBoolean(*this); }
};

class CPDFInteger : public CPDFObject {
 public:
  CPDFInteger(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFInteger* QM_SWIG_Internal_Clone() const override { return new CPDFInteger(*this); }
};

class CPDFReal : public CPDFObject {
 public:
  CPDFReal(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFReal* QM_SWIG_Internal_Clone() const override { return new CPDFReal(*this); }
};

class CPDFName : public CPDFObject {
 public:
  CPDFName(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFName* QM_SWIG_Internal_Clone() const override { return new CPDFName(*this); }
};

}  // namespace kestrel
