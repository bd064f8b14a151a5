#include "model/documents/Attachments.h"

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/objects/NameTree.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFString.h"

namespace kestrel {

using kestrel::framework::ToWideString;

namespace {

constexpr std::int32_t kOperationModify = 4;
constexpr char16_t kTreeName[] = u"EmbeddedFiles";
constexpr const char* kSubtypeNames[] = {"S", "D", "N", "F", "Desc", "ModDate", "CreationDate", "Size"};

// Keys become PDF names: a character the code page lacks is refused rather
// than turned into '?', which would make two keys one.
ASAtom AtomOf(const std::u16string& name) {
  return binding::Core::AtomFromString(kestrel::framework::ToNarrowNameString(name).c_str());
}

std::u16string NameOfAtom(ASAtom atom) { return ToWideString(binding::Core::AtomGetString(atom)); }

// Opens a file of the disk; null when it cannot be opened.
ASFile OpenFile(const std::u16string& path, ASInt32 mode) {
  const EnginePathName name(path);
  ASFile file = nullptr;
  CatchEngineError([&] { file = binding::OrbiSupport::FileOpen(nullptr, name.Get(), mode); });
  return file;
}

void CloseFile(ASFile file) { binding::release::OrbiSupport::FileClose(file); }

// Closes the file on every exit; Close() closes it now and reports a
// failure of the close.
class OpenFileGuard : public EngineGuard<ASFile> {
 public:
  explicit OpenFileGuard(ASFile file) : EngineGuard(&CloseFile, file) {}
  void Close() {
    Dismiss();
    if (CatchEngineError([&] { binding::OrbiSupport::FileClose(Get()); }) != 0) {
      throw std::runtime_error("The file can't be closed in a proper way.");
    }
  }
};

void RemoveAttachment(EngineAttachment attachment) { binding::release::PDModel::AttachmentRemove(attachment); }

void DestroyText(ASText text) {
  if (text != nullptr) binding::release::ASExtra::DestroyText(text);
}

void ReleaseSchema(EngineCollectionSchema schema) { binding::release::PDModel::CollectionReleaseSchema(schema); }

ASText NewText(const std::u16string& text) { return EngineText(text).Release(); }

// The key of a new attachment: its file name, or that name with " (2)",
// " (3)" ... when the tree has it already, so no entry is replaced.
std::u16string UniqueKey(CDocument& document, const CNameTree& tree, const std::u16string& name) {
  for (unsigned n = 1;; ++n) {
    std::u16string key = name;
    if (n > 1) key += u" (" + ToWideString(std::to_string(n)) + u")";
    std::unique_ptr<CPDFObject> found(tree.Get(CPDFString(key, document, false, false, false)));
    if (!found) return key;
    if (n == UINT_MAX) throw std::runtime_error("NameTree is not valid");
  }
}

ASBool CollectValue(CosObj, CosObj value, void* data) {
  static_cast<std::vector<CosObj>*>(data)->push_back(value);
  return 1;
}

}  // namespace

// ---- CCollectionSchemaField ----

CCollectionSchemaFieldImpl::CCollectionSchemaFieldImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

CCollectionSchemaFieldImpl::~CCollectionSchemaFieldImpl() { Release(); }

void CCollectionSchemaFieldImpl::OnDispose() { Release(); }

void CCollectionSchemaFieldImpl::Release() noexcept {
  try {
    DestroyText(record.name);
  } catch (...) {
    // The engine is gone; so is the text object.
  }
  record = CollectionFieldRecord{};
  record.size = 0;
}

CCollectionSchemaField::CCollectionSchemaField(const std::u16string& name, std::int32_t subtype)
    : HasImplementation([&] {
        auto impl = std::make_unique<CCollectionSchemaFieldImpl>();
        CollectionFieldRecord& record = impl->record;
        record = CollectionFieldRecord{};
        record.key = AtomOf(name);
        record.subtype = subtype >= 0 && subtype <= 7 ? binding::Core::AtomFromString(kSubtypeNames[subtype]) : 0;
        record.name = NewText(name);
        return impl.release();
      }) {}

CCollectionSchemaField::CCollectionSchemaField(const CollectionFieldRecord& record)
    : HasImplementation([&] {
        auto impl = std::make_unique<CCollectionSchemaFieldImpl>();
        impl->record = record;
        return impl.release();
      }) {}

std::u16string CCollectionSchemaField::GetID() const { return NameOfAtom(Impl()->record.key); }

std::u16string CCollectionSchemaField::GetName() const {
  const auto impl = Impl();
  if (impl->record.name == nullptr) return std::u16string();
  return CopyEngineText(impl->record.name).GetWString();
}

void CCollectionSchemaField::SetName(const std::u16string& name) {
  const auto impl = Impl();
  ASText fresh = NewText(name);
  DestroyText(std::exchange(impl->record.name, fresh));
}

std::int32_t CCollectionSchemaField::GetIndex() const { return Impl()->record.index; }

void CCollectionSchemaField::SetIndex(std::int32_t index) { Impl()->record.index = index; }

std::int32_t CCollectionSchemaField::GetSubtype() const {
  const ASAtom subtype = Impl()->record.subtype;
  for (std::int32_t code = 0; code < 8; ++code) {
    if (subtype != 0 && subtype == binding::Core::AtomFromString(kSubtypeNames[code])) return code;
  }
  throw std::runtime_error("The document has wrong schema field's subtype.");
}

bool CCollectionSchemaField::GetVisible() const { return Impl()->record.visible != 0; }

void CCollectionSchemaField::SetVisible(bool value) { Impl()->record.visible = value ? 1 : 0; }

bool CCollectionSchemaField::GetEditable() const { return Impl()->record.editable != 0; }

void CCollectionSchemaField::SetEditable(bool value) { Impl()->record.editable = value ? 1 : 0; }

CollectionFieldRecord CCollectionSchemaField::GetRecord() const { return Impl()->record; }

// ---- CCollectionSchema ----

CCollectionSchemaImpl::CCollectionSchemaImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

CCollectionSchemaImpl::~CCollectionSchemaImpl() { Release(); }

void CCollectionSchemaImpl::OnDispose() { Release(); }

void CCollectionSchemaImpl::Release() noexcept {
  const EngineCollectionSchema handle = std::exchange(schema, 0);
  if (handle == 0) return;
  try {
    binding::release::PDModel::CollectionReleaseSchema(handle);
  } catch (...) {
    // The engine is gone, and its handles with it.
  }
}

CCollectionSchema::CCollectionSchema(EngineCollectionSchema schema)
    : HasImplementation([&] {
        // The handle is given back also when the object cannot be made.
        EngineGuard<EngineCollectionSchema> guard(&ReleaseSchema, schema);
        auto impl = std::make_unique<CCollectionSchemaImpl>();
        impl->schema = schema;
        impl->bound = true;
        guard.Dismiss();
        return impl.release();
      }) {}

std::int32_t CCollectionSchema::GetFieldsNumber() const { return binding::PDModel::SchemaFieldCount(Impl()->schema); }

namespace {

CCollectionSchemaField* LookUpField(EngineCollectionSchema schema, ASAtom key, std::int32_t index) {
  CollectionFieldRecord record{};
  record.key = key;
  record.index = index;
  EngineText name;
  record.name = name.Get();
  if (binding::PDModel::SchemaGetField(schema, &record) == 0) return nullptr;
  auto* field = new CCollectionSchemaField(record);  // takes the text object over
  name.Release();
  return field;
}

}  // namespace

CCollectionSchemaField* CCollectionSchema::GetField(const std::u16string& name) const {
  const auto impl = Impl();
  if (name.empty()) throw std::runtime_error("The field name can't be empty during extracting from schema.");
  return LookUpField(impl->schema, AtomOf(name), 0);
}

CCollectionSchemaField* CCollectionSchema::GetField(std::int32_t index) const {
  const auto impl = Impl();
  if (index < 0) throw std::runtime_error("The field index can't be less then zero during extracting from schema.");
  return LookUpField(impl->schema, ASAtomNull, index);
}

void CCollectionSchema::AddField(const CCollectionSchemaField& field) {
  const auto impl = Impl();
  const CollectionFieldRecord record = field.GetRecord();
  binding::PDModel::SchemaAddField(impl->schema, &record);
}

void CCollectionSchema::RemoveField(const CCollectionSchemaField& field) {
  const auto impl = Impl();
  binding::PDModel::SchemaRemoveField(impl->schema, field.GetRecord().key);
}

// ---- CCollectionSortItem ----

CCollectionSortItem::CCollectionSortItem(const std::u16string& name, bool ascending) {
  record_.key = AtomOf(name);
  record_.ascending = ascending ? 1 : 0;
}

std::u16string CCollectionSortItem::GetName() const { return NameOfAtom(record_.key); }

// ---- CCollection ----

CCollectionImpl::CCollectionImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

bool CCollectionImpl::Valid() { return !bound || binding::PDModel::CollectionIsValid(collection) != 0; }

CCollection::CCollection(EngineCollection collection)
    : HasImplementation([&] {
        auto impl = std::make_unique<CCollectionImpl>();
        impl->collection = collection;
        impl->bound = true;
        return impl.release();
      }) {}

CCollectionSchema* CCollection::GetSchema() const {
  return new CCollectionSchema(binding::PDModel::CollectionGetSchema(Impl()->collection));
}

std::vector<boost::shared_ptr<CCollectionSortItem>> CCollection::GetSort() const {
  const auto impl = Impl();
  const ASInt32 count = binding::PDModel::CollectionGetSort(impl->collection, nullptr, 0);
  std::vector<CollectionSortRecord> records(static_cast<std::size_t>(count > 0 ? count : 0));
  const ASInt32 filled = binding::PDModel::CollectionGetSort(impl->collection, records.data(),
                                                            static_cast<ASInt32>(records.size()));
  std::vector<boost::shared_ptr<CCollectionSortItem>> items;
  for (std::size_t i = 0; i < records.size() && i < static_cast<std::size_t>(filled); ++i) {
    items.push_back(boost::shared_ptr<CCollectionSortItem>(new CCollectionSortItem(records[i])));
  }
  return items;
}

void CCollection::SetSort(std::vector<boost::shared_ptr<CCollectionSortItem>> items) {
  const auto impl = Impl();
  std::vector<CollectionSortRecord> records;
  records.reserve(items.size());
  for (const auto& item : items) {
    if (!item) throw std::invalid_argument("A sort item is null.");
    records.push_back(item->GetRecord());
  }
  if (records.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("Too many sort items.");
  binding::PDModel::CollectionSetSort(impl->collection, records.data(), static_cast<ASInt32>(records.size()));
}

void CCollection::ChangeCollectionViewMode(std::int32_t view, std::int32_t split) {
  const auto impl = Impl();
  // Cutting to 16 bits would turn 65537 into 1: a value that does not fit
  // is refused instead.
  auto fits = [](std::int32_t value) { return value >= INT16_MIN && value <= static_cast<std::int32_t>(UINT16_MAX); };
  if (!fits(view) || !fits(split)) throw std::invalid_argument("The collection view mode does not fit in 16 bits.");
  CollectionViewRecord record{};
  record.view = static_cast<ASUns16>(view);
  record.split = static_cast<ASUns16>(split);
  binding::PDModel::CollectionChangeView(impl->collection, &record);
}

// ---- CFileAttachment ----

CFileAttachmentImpl::CFileAttachmentImpl(const Container& parent) : Disposable(parent) {}

bool CFileAttachmentImpl::Valid() { return !bound || binding::PDModel::AttachmentIsValid(attachment) != 0; }

CFileAttachment::CFileAttachment(CDocument& document, const std::u16string& path)
    : HasImplementation([&] {
        auto impl = std::make_unique<CFileAttachmentImpl>(document);
        if (!document.PermRequest(kOperationModify)) {
          throw std::runtime_error("Can't add attachment. There are no permissions to modify this document.");
        }
        const CosDoc cosDoc = binding::PDModel::GetCosDoc(document.GetPDDoc());
        ASFile opened = OpenFile(path, kFileRead);
        if (opened == nullptr) throw std::runtime_error("The file to attach is invalid or doesn't exist.");
        OpenFileGuard file(opened);
        const ASAtom filters[] = {binding::Core::AtomFromString("ASCII85Decode"),
                                  binding::Core::AtomFromString("FlateDecode")};
        const EngineAttachment made =
            binding::PDModel::AttachmentNew(cosDoc, file.Get(), filters, 2, binding::Cos::NewNull(), 0, 0, 0);
        // Until it is in the tree, a failure removes it again.
        EngineGuard<EngineAttachment> halfMade(&RemoveAttachment, made);
        file.Close();
        std::unique_ptr<CNameTree> tree(document.GetNameTree(kTreeName));
        if (!tree) tree.reset(document.CreateNameTree(kTreeName));
        if (binding::PDModel::NameTreeIsValid(binding::PDModel::NameTreeFromCosObj(tree->GetCosObj())) == 0) {
          throw std::runtime_error("NameTree is not valid");
        }
        std::unique_ptr<CPDFObject> value(CreatePDFObject(&document, binding::PDModel::AttachmentGetCosObj(made)));
        // The key is the file's name alone: a path would carry folders and
        // user names into the file.
        const std::u16string name = EngineText(binding::PDModel::AttachmentFileName(made)).GetWString();
        const std::u16string key = UniqueKey(document, *tree, name);
        tree->Put(CPDFString(key, document, false, false, false), *value);
        halfMade.Dismiss();
        impl->attachment = made;
        impl->bound = true;
        return impl.release();
      }) {}

CFileAttachment::CFileAttachment(EngineAttachment attachment)
    : HasImplementation([&] {
        auto impl = std::make_unique<CFileAttachmentImpl>(CLibrary::GetCurrentLibrary());
        impl->attachment = attachment;
        impl->bound = true;
        return impl.release();
      }) {}

std::u16string CFileAttachment::GetFileName() const {
  return EngineText(binding::PDModel::AttachmentFileName(Impl()->attachment)).GetWString();
}

std::int32_t CFileAttachment::GetFileSize() const { return binding::PDModel::AttachmentFileSize(Impl()->attachment); }

float CFileAttachment::GetCollectionItemNumber(const CCollectionSchemaField& field) const {
  const auto impl = Impl();
  if (field.GetSubtype() != static_cast<std::int32_t>(CollectionFieldSubtype::Number)) {
    throw std::runtime_error("The collection schema field subtype should be a Number.");
  }
  float value = 0;
  if (binding::PDModel::AttachmentGetNumberItem(impl->attachment, AtomOf(field.GetID()), &value) == 0) {
    throw std::runtime_error("Specified field not found");
  }
  return value;
}

std::u16string CFileAttachment::GetCollectionItemString(const CCollectionSchemaField& field) const {
  const auto impl = Impl();
  if (field.GetSubtype() != static_cast<std::int32_t>(CollectionFieldSubtype::Text)) {
    throw std::runtime_error("The collection schema field subtype should be a Text.");
  }
  const EngineText text;
  if (binding::PDModel::AttachmentGetTextItem(impl->attachment, AtomOf(field.GetID()), text.Get()) == 0) {
    throw std::runtime_error("Specified field not found");
  }
  return text.GetWString();
}

void CFileAttachment::SetCollectionItemNumber(const CCollectionSchemaField& field, float value) {
  const auto impl = Impl();
  if (field.GetSubtype() != static_cast<std::int32_t>(CollectionFieldSubtype::Number)) {
    throw std::runtime_error("The collection schema field subtype should be a Number.");
  }
  binding::PDModel::AttachmentSetNumberItem(impl->attachment, AtomOf(field.GetID()), value);
}

void CFileAttachment::SetCollectionItemString(const CCollectionSchemaField& field, const std::u16string& value) {
  const auto impl = Impl();
  if (field.GetSubtype() != static_cast<std::int32_t>(CollectionFieldSubtype::Text)) {
    throw std::runtime_error("The collection schema field subtype should be a Text.");
  }
  const EngineText text(value);
  binding::PDModel::AttachmentSetTextItem(impl->attachment, AtomOf(field.GetID()), text.Get());
}

void CFileAttachment::SaveToFile(const std::u16string& path) const {
  const auto impl = Impl();
  ASFile opened = OpenFile(path, kFileWrite | kFileCreate);
  if (opened == nullptr) throw std::runtime_error("Can't save attachment to the file.");
  OpenFileGuard file(opened);
  binding::PDModel::AttachmentWriteToFile(impl->attachment, file.Get());
  file.Close();
}

void CFileAttachment::UpdateFromFile(const std::u16string& path) {
  const auto impl = Impl();
  ASFile opened = OpenFile(path, kFileRead);
  if (opened == nullptr) throw std::runtime_error("Can't update attachment. The input file invalid or doesn't exists.");
  OpenFileGuard file(opened);
  binding::PDModel::AttachmentUpdateFromFile(impl->attachment, file.Get(), 0, 0, 0);
  file.Close();
}

// ---- the document's attachments ----

std::vector<boost::shared_ptr<CFileAttachment>> ListAttachments(CDocument& document) {
  std::unique_ptr<CNameTree> tree(document.GetNameTree(kTreeName));
  if (!tree) throw std::runtime_error("The document doesn't contain 'EmbeddedFiles' dictionary.");
  const CPDFDict root = tree->GetPDFDict();
  if (!root.Contains(u"Names") && !root.Contains(u"Kids")) {
    throw std::runtime_error("The EmbeddedFiles dictionary doesn't contain 'Names' array.");
  }
  // Every leaf of the tree, its kids' included, in key order.
  std::vector<CosObj> values;
  const PDNameTree handle = binding::PDModel::NameTreeFromCosObj(tree->GetCosObj());
  binding::PDModel::NameTreeEnum(handle, &CollectValue, &values);
  std::vector<boost::shared_ptr<CFileAttachment>> attachments;
  for (const CosObj& value : values) {
    if (binding::Cos::ObjGetType(value) != kCosDict) continue;
    EngineAttachment attachment{};
    if (CatchEngineError([&] { attachment = binding::PDModel::AttachmentFromCosObj(value); }) != 0) {
      throw std::runtime_error("The file specification dictionary is broken.");
    }
    if (binding::PDModel::AttachmentIsValid(attachment) == 0) continue;
    attachments.push_back(boost::shared_ptr<CFileAttachment>(new CFileAttachment(attachment)));
  }
  return attachments;
}

}  // namespace kestrel
