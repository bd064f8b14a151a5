// The scalar kinds of PDF object: booleans, integers, reals and names. Each
// makes a new engine object in a document or beside another object, or
// wraps one that exists.
#pragma once

#include <string>

#include "model/objects/PDFObject.h"

namespace kestrel {

class CPDFBoolean : public CPDFObject {
 public:
  CPDFBoolean(bool value, CDocument& document, bool indirect);
  CPDFBoolean(bool value, const CPDFObject& neighbour, bool indirect);
  CPDFBoolean(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFBoolean(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFBoolean* QM_SWIG_Internal_Clone() const override { return new CPDFBoolean(*this); }

  bool GetValue() const;
  std::u16string ToString() const;
};

class CPDFInteger : public CPDFObject {
 public:
  CPDFInteger(std::int32_t value, CDocument& document, bool indirect);
  CPDFInteger(std::int32_t value, const CPDFObject& neighbour, bool indirect);
  CPDFInteger(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFInteger(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFInteger* QM_SWIG_Internal_Clone() const override { return new CPDFInteger(*this); }

  std::int32_t GetValue() const;
  std::u16string ToString() const;
};

// The engine holds reals at single precision: a value reads back as the
// float nearest to what was given.
class CPDFReal : public CPDFObject {
 public:
  CPDFReal(double value, CDocument& document, bool indirect);
  CPDFReal(double value, const CPDFObject& neighbour, bool indirect);
  CPDFReal(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFReal(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFReal* QM_SWIG_Internal_Clone() const override { return new CPDFReal(*this); }

  double GetValue() const;
  std::u16string ToString() const;
};

// The name's text without the solidus, as given: nothing is escaped. It
// goes to the engine in the ANSI code page; a character outside it is
// refused (std::invalid_argument).
class CPDFName : public CPDFObject {
 public:
  CPDFName(const std::u16string& value, const CDocument& document, bool indirect);
  CPDFName(const std::u16string& value, const CPDFObject& neighbour, bool indirect);
  CPDFName(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFName(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFName* QM_SWIG_Internal_Clone() const override { return new CPDFName(*this); }

  std::u16string GetValue() const;
  std::u16string ToString() const;
};

}  // namespace kestrel
