// PDF dictionaries, with their keys and XMP metadata.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "model/objects/PDFObject.h"

namespace kestrel {

class CPDFName;

using PDFObjectPtr = boost::shared_ptr<CPDFObject>;

class CPDFDict : public CPDFObject {
 public:
  CPDFDict(CDocument& document, bool indirect);
  CPDFDict(const CPDFObject& neighbour, bool indirect);
  CPDFDict(const Container& owner, CosObj obj) : CPDFObject(owner, obj) {}
  CPDFDict(const Container& owner, CosObj obj, ASInt32 type) : CPDFObject(owner, obj, type) {}
  CPDFDict* QM_SWIG_Internal_Clone() const override { return new CPDFDict(*this); }

  // Keys as text (without the solidus) or as name objects. An empty text
  // key or a null key object is present nowhere and changes nothing, for
  // every member alike.
  bool Contains(const std::u16string& key) const;
  bool Contains(const CPDFObject* key) const;
  // The value as a new object of its class, or null when absent.
  CPDFObject* Get(const std::u16string& key) const;
  CPDFObject* Get(const CPDFObject* key) const;
  // A null value stands for a PDF null, which removes the key.
  void Put(const std::u16string& key, const CPDFObject* value);
  void Put(const CPDFObject* key, const CPDFObject* value);
  void Remove(const std::u16string& key);
  void Remove(const CPDFObject* key);

  // The key name objects in the engine's order.
  std::vector<PDFObjectPtr> GetKeys() const;

  // The XMP packet of the dictionary's metadata stream, or null.
  std::unique_ptr<std::u16string> GetXMPMetadata() const;
  // Null removes the metadata entry, where the document allows it.
  void SetXMPMetadata(const std::u16string* metadata);

  std::u16string ToString() const;
};

}  // namespace kestrel
