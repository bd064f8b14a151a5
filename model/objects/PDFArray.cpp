/*
 * Each edit first turns its value into an engine object through ValueCosObj, then passes it to one
 * engine array call. The array keeps no copy of its elements, so length and contents are read
 * afresh each time.
 */
#include "model/objects/PDFArray.h"

#include "model/binding/EngineCalls.h"

namespace kestrel {

namespace Cos = binding::Cos;

CosObj ValueCosObj(const CPDFObject* value) { return value == nullptr ? Cos::NewNull() : value->GetCosObj(); }

CPDFArray::CPDFArray(CDocument& document, bool indirect) : CPDFObject(DocumentContainer(document)) {
  AttachNew(Cos::NewArray(CosDocOf(document), indirect ? 1 : 0, 2), kCosArray, !indirect);
}

CPDFArray::CPDFArray(const CPDFObject& neighbour, bool indirect) : CPDFObject(neighbour.GetCosObj()) {
  AttachNew(Cos::NewArray(CosDocOf(neighbour), indirect ? 1 : 0, 2), kCosArray, !indirect);
}

std::int32_t CPDFArray::GetLength() const { return Cos::ArrayLength(GetCosObj()); }

// Object and parent come from a single read, so they belong together. The element is made under
// the array's parent and is therefore a sibling of the array handle, not its child.
CPDFObject* CPDFArray::Get(std::int32_t index) const {
  const HeldAndParent array = GetCosObjAndParent();
  return CreatePDFObject(array.parent, Cos::ArrayGet(array.obj, index));
}

void CPDFArray::Add(const CPDFObject* value) {
  // Resolving the value in its own statement fixes the order: its errors surface before the array
  // is read.
  const CosObj stored = ValueCosObj(value);
  Cos::ArrayInsert(GetCosObj(), GetLength(), stored);
}

void CPDFArray::Insert(std::int32_t index, const CPDFObject* value) {
  const CosObj stored = ValueCosObj(value);
  Cos::ArrayInsert(GetCosObj(), index, stored);
}

void CPDFArray::Put(std::int32_t index, const CPDFObject* value) {
  const CosObj stored = ValueCosObj(value);
  Cos::ArrayPut(GetCosObj(), index, stored);
}

void CPDFArray::Remove(const CPDFObject* value) {
  const CosObj removed = ValueCosObj(value);
  Cos::ArrayRemove(GetCosObj(), removed);
}

void CPDFArray::RemoveAt(std::int32_t index) { Cos::ArrayRemoveAt(GetCosObj(), index); }

std::u16string CPDFArray::ToString() const {
  const std::string length = std::to_string(GetLength());
  return u"[ PDFArray: " + FieldsToString() + u", Length=" + std::u16string(length.begin(), length.end()) + u" ]";
}

}  // namespace kestrel
