// PDF arrays.
#pragma once

#include <string>

#include "model/objects/PDFObject.h"

namespace kestrel {

class CPDFArray : public CPDFObject {
 public:
  CPDFArray(CDocument& document, bool indirect);
  CPDFArray(const CPDFObject& neighbour, bool indirect);
  CPDFArray(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFArray(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFArray* QM_SWIG_Internal_Clone() const override { return new CPDFArray(*this); }

  std::int32_t GetLength() const;
  // The element as a new object of its class, or null for a PDF null. The
  // engine checks the index.
  CPDFObject* Get(std::int32_t index) const;
  // A null value stands for a PDF null.
  void Add(const CPDFObject* value);
  void Insert(std::int32_t index, const CPDFObject* value);
  void Put(std::int32_t index, const CPDFObject* value);
  void Remove(const CPDFObject* value);
  void RemoveAt(std::int32_t index);
  std::u16string ToString() const;
};

// The engine object of a value; the engine's null object for null.
CosObj ValueCosObj(const CPDFObject* value);

}  // namespace kestrel
