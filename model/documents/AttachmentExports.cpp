// The exports of file attachments, collection schemas and fields,
// collections and sort keys, their vectors, and Document's attachments and
// collection. Every one runs in the standard frame, so whatever fails in it
// reaches .NET as one pending exception.
#include "model/documents/AttachmentExports.h"

#include <algorithm>
#include <memory>

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;

namespace kestrel::interop {

std::int32_t HandOverFileAttachment(CFileAttachment* attachment, std::int32_t owned) {
  if (attachment != nullptr && !CallFactory(FactoryClass::FileAttachment, attachment, owned) && owned) delete attachment;
  return 0;
}

std::int32_t HandOverCollectionSortItem(CCollectionSortItem* item, std::int32_t owned) {
  if (item != nullptr && !CallFactory(FactoryClass::CollectionSortItem, item, owned) && owned) delete item;
  return 0;
}

}  // namespace kestrel::interop

KESTREL_ATTACHMENT_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

constexpr char kAttachment[] = "CFileAttachment";
constexpr char kField[] = "CCollectionSchemaField";
constexpr char kSchema[] = "CCollectionSchema";
constexpr char kCollection[] = "CCollection";
constexpr char kSortItem[] = "CCollectionSortItem";
constexpr char kDocument[] = "CDocument";
constexpr char kSortVector[] = KESTREL_VECTOR_TYPE("boost::shared_ptr<CCollectionSortItem >");

// Stands for the elements of a sort vector in the checks: null when one of
// them is missing, so it is refused like any missing argument.
const void* ElementsPresent(const CollectionSortItemPtrVectorNative* items) {
  static const int present = 0;
  if (items == nullptr) return &present;  // the vector's own check speaks
  const bool missing = std::any_of(items->begin(), items->end(), [](const auto& item) { return !item; });
  return missing ? nullptr : &present;
}

}  // namespace

// ---- FileAttachment ----

KESTREL_EXPORT int CSharp_new_FileAttachment(CDocument* document, win::BSTR path) {
  return frame::Standard({Ref(document, kDocument), frame::String(path)},
                         [&] { return std::make_unique<CFileAttachment>(*document, BstrToWString(path)); },
                         frame::DeliverNew{FactoryClass::FileAttachment});
}

KESTREL_EXPORT void CSharp_delete_FileAttachment(CFileAttachment* self) {
  frame::Standard({Self(self, kAttachment)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_FileAttachment_DisposeChildren(CFileAttachment* self) {
  frame::Standard({Self(self, kAttachment)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT win::BSTR CSharp_FileAttachment_FileName_get(CFileAttachment* self) {
  return frame::Standard({Self(self, kAttachment)}, [&] { return self->GetFileName(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_FileAttachment_FileSize_get(CFileAttachment* self) {
  return frame::Standard({Self(self, kAttachment)}, [&] { return self->GetFileSize(); });
}

KESTREL_EXPORT float CSharp_FileAttachment_GetCollectionItemNumber(CFileAttachment* self, CCollectionSchemaField* field) {
  return frame::Standard({ConstSelf(self, kAttachment), ConstRef(field, kField)},
                         [&] { return self->GetCollectionItemNumber(*field); });
}

KESTREL_EXPORT win::BSTR CSharp_FileAttachment_GetCollectionItemString(CFileAttachment* self,
                                                                       CCollectionSchemaField* field) {
  return frame::Standard({ConstSelf(self, kAttachment), ConstRef(field, kField)},
                         [&] { return self->GetCollectionItemString(*field); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_FileAttachment_SetCollectionItemNumber(CFileAttachment* self, CCollectionSchemaField* field,
                                                                  float value) {
  frame::Standard({Self(self, kAttachment), ConstRef(field, kField)},
                  [&] { self->SetCollectionItemNumber(*field, value); });
}

KESTREL_EXPORT void CSharp_FileAttachment_SetCollectionItemString(CFileAttachment* self, CCollectionSchemaField* field,
                                                                  win::BSTR value) {
  frame::Standard({Self(self, kAttachment), ConstRef(field, kField), frame::String(value)},
                  [&] { self->SetCollectionItemString(*field, BstrToWString(value)); });
}

KESTREL_EXPORT void CSharp_FileAttachment_SaveToFile(CFileAttachment* self, win::BSTR path) {
  frame::Standard({Self(self, kAttachment), frame::String(path)}, [&] { self->SaveToFile(BstrToWString(path)); });
}

KESTREL_EXPORT void CSharp_FileAttachment_UpdateFromFile(CFileAttachment* self, win::BSTR path) {
  frame::Standard({Self(self, kAttachment), frame::String(path)}, [&] { self->UpdateFromFile(BstrToWString(path)); });
}

KESTREL_EXPORT FileAttachmentPtrVectorNative* CSharp_Document_Attachments_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return new FileAttachmentPtrVectorNative(self->GetAttachments()); });
}

// ---- CollectionSchemaField ----

KESTREL_EXPORT int CSharp_new_CollectionSchemaField(win::BSTR name, int subtype) {
  return frame::Standard({frame::String(name)},
                         [&] { return std::make_unique<CCollectionSchemaField>(BstrToWString(name), subtype); },
                         frame::DeliverNew{FactoryClass::CollectionSchemaField});
}

KESTREL_EXPORT void CSharp_delete_CollectionSchemaField(CCollectionSchemaField* self) {
  frame::Standard({Self(self, kField)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_CollectionSchemaField_DisposeChildren(CCollectionSchemaField* self) {
  frame::Standard({Self(self, kField)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT win::BSTR CSharp_CollectionSchemaField_ID_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetID(); }, frame::ToBstr{});
}

KESTREL_EXPORT win::BSTR CSharp_CollectionSchemaField_Name_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetName(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_CollectionSchemaField_Name_set(CCollectionSchemaField* self, win::BSTR name) {
  frame::Standard({Self(self, kField), frame::String(name)}, [&] { self->SetName(BstrToWString(name)); });
}

KESTREL_EXPORT int CSharp_CollectionSchemaField_Index_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetIndex(); });
}

KESTREL_EXPORT void CSharp_CollectionSchemaField_Index_set(CCollectionSchemaField* self, int index) {
  frame::Standard({Self(self, kField)}, [&] { self->SetIndex(index); });
}

KESTREL_EXPORT int CSharp_CollectionSchemaField_Subtype_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetSubtype(); });
}

KESTREL_EXPORT unsigned int CSharp_CollectionSchemaField_Visible_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetVisible(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_CollectionSchemaField_Visible_set(CCollectionSchemaField* self, unsigned int value) {
  frame::Standard({Self(self, kField)}, [&] { self->SetVisible(value != 0); });
}

KESTREL_EXPORT unsigned int CSharp_CollectionSchemaField_Editable_get(CCollectionSchemaField* self) {
  return frame::Standard({Self(self, kField)}, [&] { return self->GetEditable(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_CollectionSchemaField_Editable_set(CCollectionSchemaField* self, unsigned int value) {
  frame::Standard({Self(self, kField)}, [&] { self->SetEditable(value != 0); });
}

// ---- CollectionSchema ----

KESTREL_EXPORT void CSharp_delete_CollectionSchema(CCollectionSchema* self) {
  frame::Standard({Self(self, kSchema)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_CollectionSchema_DisposeChildren(CCollectionSchema* self) {
  frame::Standard({Self(self, kSchema)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_CollectionSchema_FieldsNumber_get(CCollectionSchema* self) {
  return frame::Standard({Self(self, kSchema)}, [&] { return self->GetFieldsNumber(); });
}

KESTREL_EXPORT int CSharp_CollectionSchema_GetField__SWIG_0(CCollectionSchema* self, win::BSTR name) {
  return frame::Standard({ConstSelf(self, kSchema), frame::String(name)},
                         [&] { return std::unique_ptr<CCollectionSchemaField>(self->GetField(BstrToWString(name))); },
                         frame::DeliverNew{FactoryClass::CollectionSchemaField});
}

KESTREL_EXPORT int CSharp_CollectionSchema_GetField__SWIG_1(CCollectionSchema* self, int index) {
  return frame::Standard({ConstSelf(self, kSchema)}, [&] { return std::unique_ptr<CCollectionSchemaField>(self->GetField(index)); },
                         frame::DeliverNew{FactoryClass::CollectionSchemaField});
}

KESTREL_EXPORT void CSharp_CollectionSchema_AddField(CCollectionSchema* self, CCollectionSchemaField* field) {
  frame::Standard({Self(self, kSchema), ConstRef(field, kField)}, [&] { self->AddField(*field); });
}

KESTREL_EXPORT void CSharp_CollectionSchema_RemoveField(CCollectionSchema* self, CCollectionSchemaField* field) {
  frame::Standard({Self(self, kSchema), ConstRef(field, kField)}, [&] { self->RemoveField(*field); });
}

// ---- Collection ----

KESTREL_EXPORT int CSharp_Document_Collection_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return std::unique_ptr<CCollection>(self->GetCollection()); },
                         frame::DeliverNew{FactoryClass::Collection});
}

KESTREL_EXPORT void CSharp_Document_CreateCollection(CDocument* self) {
  frame::Standard({Self(self, kDocument)}, [&] { self->CreateCollection(); });
}

KESTREL_EXPORT void CSharp_Document_RemoveCollection(CDocument* self) {
  frame::Standard({Self(self, kDocument)}, [&] { self->RemoveCollection(); });
}

KESTREL_EXPORT void CSharp_delete_Collection(CCollection* self) {
  frame::Standard({Self(self, kCollection)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Collection_DisposeChildren(CCollection* self) {
  frame::Standard({Self(self, kCollection)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Collection_Schema_get(CCollection* self) {
  return frame::Standard({Self(self, kCollection)}, [&] { return std::unique_ptr<CCollectionSchema>(self->GetSchema()); },
                         frame::DeliverNew{FactoryClass::CollectionSchema});
}

KESTREL_EXPORT CollectionSortItemPtrVectorNative* CSharp_Collection_Sort_get(CCollection* self) {
  return frame::Standard({Self(self, kCollection)},
                         [&] { return new CollectionSortItemPtrVectorNative(self->GetSort()); });
}

KESTREL_EXPORT void CSharp_Collection_Sort_set(CCollection* self, CollectionSortItemPtrVectorNative* items) {
  frame::Standard({Self(self, kCollection), frame::Value(items, kSortVector), ConstRef(ElementsPresent(items), kSortItem)},
                  [&] { self->SetSort(*items); });
}

KESTREL_EXPORT void CSharp_Collection_ChangeCollectionViewMode(CCollection* self, int view, int split) {
  frame::Standard({Self(self, kCollection)}, [&] { self->ChangeCollectionViewMode(view, split); });
}

// ---- CollectionSortItem ----

KESTREL_EXPORT int CSharp_new_CollectionSortItem(win::BSTR name, unsigned int ascending) {
  return frame::Standard({frame::String(name)},
                         [&] { return std::make_unique<CCollectionSortItem>(BstrToWString(name), ascending != 0); },
                         frame::DeliverNew{FactoryClass::CollectionSortItem});
}

KESTREL_EXPORT void CSharp_delete_CollectionSortItem(CCollectionSortItem* self) {
  frame::Standard({Self(self, kSortItem)}, [&] { delete self; });
}

KESTREL_EXPORT win::BSTR CSharp_CollectionSortItem_Name_get(CCollectionSortItem* self) {
  return frame::Standard({Self(self, kSortItem)}, [&] { return self->GetName(); }, frame::ToBstr{});
}

KESTREL_EXPORT unsigned int CSharp_CollectionSortItem_Ascending_get(CCollectionSortItem* self) {
  return frame::Standard({Self(self, kSortItem)}, [&] { return self->GetAscending(); }, frame::ToInt32Bool{});
}

// A sort item has no children; the frame is all there is.
KESTREL_EXPORT void CSharp_CollectionSortItem_DisposeChildren(CCollectionSortItem* self) {
  frame::Standard({Self(self, kSortItem)}, [] {});
}
