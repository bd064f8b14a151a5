// The exports of FileAttachment, CollectionSchemaField, CollectionSchema,
// Collection, CollectionSortItem and their vectors, and of Document's
// attachments and collection, for callers in C++.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "model/documents/Attachments.h"
#include "model/documents/Document.h"
#include "model/interop/Export.h"
#include "model/interop/Vector.h"
#include "win/Types.h"

namespace kestrel::interop {
std::int32_t HandOverFileAttachment(CFileAttachment* attachment, std::int32_t owned);
std::int32_t HandOverCollectionSortItem(CCollectionSortItem* item, std::int32_t owned);
}  // namespace kestrel::interop

using FileAttachmentVectorPass =
    kestrel::interop::PassShared<kestrel::CFileAttachment, &kestrel::interop::HandOverFileAttachment>;
using CollectionSortItemVectorPass =
    kestrel::interop::PassShared<kestrel::CCollectionSortItem, &kestrel::interop::HandOverCollectionSortItem>;
#define KESTREL_ATTACHMENT_VECTORS(V)                                                               \
  V(FileAttachmentPtrVector, FileAttachmentVectorPass, "boost::shared_ptr<CFileAttachment >")      \
  V(CollectionSortItemPtrVector, CollectionSortItemVectorPass, "boost::shared_ptr<CCollectionSortItem >")

#define KESTREL_ATTACHMENT_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_ATTACHMENT_VECTORS(KESTREL_ATTACHMENT_VECTOR_DECLARE)
#undef KESTREL_ATTACHMENT_VECTOR_DECLARE

// ---- FileAttachment ----
// Embeds the file now and lists it under its file name (made unique).
KESTREL_EXPORT int CSharp_new_FileAttachment(kestrel::CDocument* document, win::BSTR path);
KESTREL_EXPORT void CSharp_delete_FileAttachment(kestrel::CFileAttachment* self);
KESTREL_EXPORT void CSharp_FileAttachment_DisposeChildren(kestrel::CFileAttachment* self);
KESTREL_EXPORT win::BSTR CSharp_FileAttachment_FileName_get(kestrel::CFileAttachment* self);
KESTREL_EXPORT int CSharp_FileAttachment_FileSize_get(kestrel::CFileAttachment* self);
KESTREL_EXPORT float CSharp_FileAttachment_GetCollectionItemNumber(kestrel::CFileAttachment* self,
                                                                   kestrel::CCollectionSchemaField* field);
KESTREL_EXPORT win::BSTR CSharp_FileAttachment_GetCollectionItemString(kestrel::CFileAttachment* self,
                                                                       kestrel::CCollectionSchemaField* field);
KESTREL_EXPORT void CSharp_FileAttachment_SetCollectionItemNumber(kestrel::CFileAttachment* self,
                                                                  kestrel::CCollectionSchemaField* field, float value);
KESTREL_EXPORT void CSharp_FileAttachment_SetCollectionItemString(kestrel::CFileAttachment* self,
                                                                  kestrel::CCollectionSchemaField* field,
                                                                  win::BSTR value);
KESTREL_EXPORT void CSharp_FileAttachment_SaveToFile(kestrel::CFileAttachment* self, win::BSTR path);
KESTREL_EXPORT void CSharp_FileAttachment_UpdateFromFile(kestrel::CFileAttachment* self, win::BSTR path);
// A new vector of new attachment objects, in key order.
KESTREL_EXPORT FileAttachmentPtrVectorNative* CSharp_Document_Attachments_get(kestrel::CDocument* self);

// ---- CollectionSchemaField ----
KESTREL_EXPORT int CSharp_new_CollectionSchemaField(win::BSTR name, int subtype);
KESTREL_EXPORT void CSharp_delete_CollectionSchemaField(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT void CSharp_CollectionSchemaField_DisposeChildren(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT win::BSTR CSharp_CollectionSchemaField_ID_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT win::BSTR CSharp_CollectionSchemaField_Name_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT void CSharp_CollectionSchemaField_Name_set(kestrel::CCollectionSchemaField* self, win::BSTR name);
KESTREL_EXPORT int CSharp_CollectionSchemaField_Index_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT void CSharp_CollectionSchemaField_Index_set(kestrel::CCollectionSchemaField* self, int index);
KESTREL_EXPORT int CSharp_CollectionSchemaField_Subtype_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT unsigned int CSharp_CollectionSchemaField_Visible_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT void CSharp_CollectionSchemaField_Visible_set(kestrel::CCollectionSchemaField* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_CollectionSchemaField_Editable_get(kestrel::CCollectionSchemaField* self);
KESTREL_EXPORT void CSharp_CollectionSchemaField_Editable_set(kestrel::CCollectionSchemaField* self, unsigned int value);

// ---- CollectionSchema ----
KESTREL_EXPORT void CSharp_delete_CollectionSchema(kestrel::CCollectionSchema* self);
KESTREL_EXPORT void CSharp_CollectionSchema_DisposeChildren(kestrel::CCollectionSchema* self);
KESTREL_EXPORT int CSharp_CollectionSchema_FieldsNumber_get(kestrel::CCollectionSchema* self);
// A new field .NET owns; none when the schema has no field of that name or
// index (an empty name or a negative index is an error).
KESTREL_EXPORT int CSharp_CollectionSchema_GetField__SWIG_0(kestrel::CCollectionSchema* self, win::BSTR name);
KESTREL_EXPORT int CSharp_CollectionSchema_GetField__SWIG_1(kestrel::CCollectionSchema* self, int index);
// Written into the schema at once (replacing a field of that name); the
// field object stays .NET's.
KESTREL_EXPORT void CSharp_CollectionSchema_AddField(kestrel::CCollectionSchema* self,
                                                     kestrel::CCollectionSchemaField* field);
KESTREL_EXPORT void CSharp_CollectionSchema_RemoveField(kestrel::CCollectionSchema* self,
                                                        kestrel::CCollectionSchemaField* field);

// ---- Collection ----
// A new collection object .NET owns; none when the document is no portfolio.
KESTREL_EXPORT int CSharp_Document_Collection_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_CreateCollection(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_RemoveCollection(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_delete_Collection(kestrel::CCollection* self);
KESTREL_EXPORT void CSharp_Collection_DisposeChildren(kestrel::CCollection* self);
// A new schema object on every call, holding its own engine handle until it
// is disposed.
KESTREL_EXPORT int CSharp_Collection_Schema_get(kestrel::CCollection* self);
// A new vector of copies of the sort keys; setting refuses a null element.
KESTREL_EXPORT CollectionSortItemPtrVectorNative* CSharp_Collection_Sort_get(kestrel::CCollection* self);
KESTREL_EXPORT void CSharp_Collection_Sort_set(kestrel::CCollection* self, CollectionSortItemPtrVectorNative* items);
KESTREL_EXPORT void CSharp_Collection_ChangeCollectionViewMode(kestrel::CCollection* self, int view, int split);

// ---- CollectionSortItem ----
KESTREL_EXPORT int CSharp_new_CollectionSortItem(win::BSTR name, unsigned int ascending);
KESTREL_EXPORT void CSharp_delete_CollectionSortItem(kestrel::CCollectionSortItem* self);
KESTREL_EXPORT win::BSTR CSharp_CollectionSortItem_Name_get(kestrel::CCollectionSortItem* self);
KESTREL_EXPORT unsigned int CSharp_CollectionSortItem_Ascending_get(kestrel::CCollectionSortItem* self);
KESTREL_EXPORT void CSharp_CollectionSortItem_DisposeChildren(kestrel::CCollectionSortItem* self);
