// Name trees and number trees: handles of trees of dictionaries in a
// document, which the engine builds and searches. A handle holds only the
// engine's tree handle; disposing or deleting it leaves the document's data
// as it is. Found values and the root dictionary are made under the tree's
// parent container (its document), so they outlive the handle.
#pragma once

#include <cstdint>

#include "engine/include/KestrelTreeTypes.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CDocument;
class CPDFDict;
class CPDFObject;
class CPDFObjectEnumProc;
class CPDFString;

using kestrel::framework::Container;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CNameTreeImpl : public Disposable {
 public:
  explicit CNameTreeImpl(const Container& parent);
  ~CNameTreeImpl() override;
  // Drops the engine handle; the tree stays in the document.
  void OnDispose() override;
  bool Valid() override;

  PDNameTree tree;
};

class CNumberTreeImpl : public Disposable {
 public:
  explicit CNumberTreeImpl(const Container& parent);
  ~CNumberTreeImpl() override;
  void OnDispose() override;
  bool Valid() override;

  PDNumTree tree;
};

class CNameTree : public HasImplementation<CNameTreeImpl> {
 public:
  // Holds the null tree.
  explicit CNameTree(const Container& parent);
  // Over an existing tree dictionary; nothing is checked until first use.
  CNameTree(const Container& parent, CosObj dict);
  // A new, empty tree in the document.
  explicit CNameTree(const CDocument& document);

  // The value of a key (matched by its bytes) as a new object of its class,
  // or null when the key is absent or its value is null.
  CPDFObject* Get(CPDFString key) const;
  void Put(CPDFString key, CPDFObject value) const;
  void Remove(CPDFString key) const;
  // Calls proc with each key (a string) and value in key order.
  void EnumEntries(CPDFObjectEnumProc& proc) const;
  CPDFDict GetPDFDict() const;
  CosObj GetCosObj() const;
  bool SameTypeEquals(const CNameTree& other) const;
};

class CNumberTree : public HasImplementation<CNumberTreeImpl> {
 public:
  explicit CNumberTree(const Container& parent);
  // A new, empty tree in the document.
  explicit CNumberTree(CDocument& document);

  CPDFObject* Get(std::int32_t key) const;
  void Put(std::int32_t key, CPDFObject value) const;
  void Remove(std::int32_t key) const;
  CPDFDict GetPDFDict() const;
  bool SameTypeEquals(const CNumberTree& other) const;
};

}  // namespace kestrel
