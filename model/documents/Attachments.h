// File attachments and portfolio collections: files embedded in a document
// under its "EmbeddedFiles" name tree, and the collection that makes the
// document a portfolio (its schema of fields, sort keys and view).
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelAttachmentTypes.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CDocument;

using kestrel::framework::Container;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

// ---- schema fields and schemas ----

// The subtype codes .NET sees, in the order of their names.
enum class CollectionFieldSubtype : std::int32_t {
  Text = 0,          // "S"
  Date = 1,          // "D"
  Number = 2,        // "N"
  FileName = 3,      // "F"
  Description = 4,   // "Desc"
  ModDate = 5,       // "ModDate"
  CreationDate = 6,  // "CreationDate"
  Size = 7,          // "Size"
};

class CCollectionSchemaFieldImpl : public Disposable {
 public:
  CCollectionSchemaFieldImpl();
  ~CCollectionSchemaFieldImpl() override;
  // Destroys the display text and zeroes the record.
  void OnDispose() override;
  bool Valid() override { return true; }

  void Release() noexcept;
  CollectionFieldRecord record{};
};

class CCollectionSchemaField : public HasImplementation<CCollectionSchemaFieldImpl> {
 public:
  // A field keyed by its name, displayed as it; codes outside 0 to 7 store
  // no subtype.
  CCollectionSchemaField(const std::u16string& name, std::int32_t subtype);
  // Takes over the record and its text object.
  explicit CCollectionSchemaField(const CollectionFieldRecord& record);

  std::u16string GetID() const;
  std::u16string GetName() const;
  void SetName(const std::u16string& name);
  std::int32_t GetIndex() const;
  void SetIndex(std::int32_t index);
  // "The document has wrong schema field's subtype." for an unknown atom.
  std::int32_t GetSubtype() const;
  bool GetVisible() const;
  void SetVisible(bool value);
  bool GetEditable() const;
  void SetEditable(bool value);
  // A copy; the text object stays the field's.
  CollectionFieldRecord GetRecord() const;
};

class CCollectionSchemaImpl : public Disposable {
 public:
  CCollectionSchemaImpl();
  ~CCollectionSchemaImpl() override;
  // Gives the engine's schema handle back.
  void OnDispose() override;
  bool Valid() override { return !bound || schema != 0; }

  void Release() noexcept;
  EngineCollectionSchema schema = 0;
  bool bound = false;
};

class CCollectionSchema : public HasImplementation<CCollectionSchemaImpl> {
 public:
  // Takes over the handle.
  explicit CCollectionSchema(EngineCollectionSchema schema);

  std::int32_t GetFieldsNumber() const;
  // A new field, or null when the schema has none of that name or index.
  CCollectionSchemaField* GetField(const std::u16string& name) const;
  CCollectionSchemaField* GetField(std::int32_t index) const;
  void AddField(const CCollectionSchemaField& field);
  void RemoveField(const CCollectionSchemaField& field);
};

// ---- sort keys and collections ----

class CCollectionSortItem {
 public:
  CCollectionSortItem(const std::u16string& name, bool ascending);
  explicit CCollectionSortItem(const CollectionSortRecord& record) : record_(record) {}
  virtual CCollectionSortItem* QM_SWIG_Internal_Clone() const { return new CCollectionSortItem(*this); }
  virtual ~CCollectionSortItem() = default;
  CCollectionSortItem(const CCollectionSortItem&) = default;

  std::u16string GetName() const;
  bool GetAscending() const { return record_.ascending != 0; }
  CollectionSortRecord GetRecord() const { return record_; }

 private:
  CollectionSortRecord record_{};
};

class CCollectionImpl : public Disposable {
 public:
  CCollectionImpl();
  // Schemas give their own handles back (each schema object owns one).
  void OnDispose() override {}
  bool Valid() override;

  EngineCollection collection{};
  bool bound = false;
};

class CCollection : public HasImplementation<CCollectionImpl> {
 public:
  explicit CCollection(EngineCollection collection);

  // A new schema object on every call; it gives its handle back when
  // disposed.
  CCollectionSchema* GetSchema() const;
  std::vector<boost::shared_ptr<CCollectionSortItem>> GetSort() const;
  // Every element must be present.
  void SetSort(std::vector<boost::shared_ptr<CCollectionSortItem>> items);
  // view: 0 details, 1 tiles, 2 hidden; split: 0 none, 1 horizontal, 2
  // vertical. Values that do not fit 16 bits are refused.
  void ChangeCollectionViewMode(std::int32_t view, std::int32_t split);
};

// ---- attachments ----

class CFileAttachmentImpl : public Disposable {
 public:
  explicit CFileAttachmentImpl(const Container& parent);
  void OnDispose() override {}
  bool Valid() override;

  EngineAttachment attachment{};
  bool bound = false;
};

class CFileAttachment : public HasImplementation<CFileAttachmentImpl> {
 public:
  // Embeds the file at the path and lists it in the document's
  // "EmbeddedFiles" tree under its file name (made unique).
  CFileAttachment(CDocument& document, const std::u16string& path);
  // Over an attachment of a document, under the thread's library.
  explicit CFileAttachment(EngineAttachment attachment);
  virtual CFileAttachment* QM_SWIG_Internal_Clone() const { return new CFileAttachment(*this); }
  virtual ~CFileAttachment() = default;
  CFileAttachment(const CFileAttachment&) = default;

  std::u16string GetFileName() const;
  std::int32_t GetFileSize() const;
  float GetCollectionItemNumber(const CCollectionSchemaField& field) const;
  std::u16string GetCollectionItemString(const CCollectionSchemaField& field) const;
  void SetCollectionItemNumber(const CCollectionSchemaField& field, float value);
  void SetCollectionItemString(const CCollectionSchemaField& field, const std::u16string& value);
  void SaveToFile(const std::u16string& path) const;
  void UpdateFromFile(const std::u16string& path);
};

// Every attachment of the document's "EmbeddedFiles" tree, in key order,
// its kids' included; a document without the tree, or a tree without
// names or kids, is refused.
std::vector<boost::shared_ptr<CFileAttachment>> ListAttachments(CDocument& document);

}  // namespace kestrel
