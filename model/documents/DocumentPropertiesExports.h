// The exports of Document's properties, versions and flags.
#pragma once

#include <cstdint>

#include "model/documents/Document.h"
#include "model/interop/Callbacks.h"
#include "model/interop/VectorExports.h"

// KESTREL_DOCUMENT_FLAG(Name): a flag property that reads only;
// KESTREL_DOCUMENT_SETTABLE_FLAG(Name): one that can be set too.
#define KESTREL_DOCUMENT_FLAGS(FLAG, SETTABLE_FLAG)     \
  SETTABLE_FLAG(NeedsSave)                             \
  SETTABLE_FLAG(RequiresFullSave)                      \
  FLAG(IsModified)                                     \
  SETTABLE_FLAG(DeleteOnClose)                         \
  FLAG(WasRepaired)                                    \
  FLAG(MajorVersionIsNewerThanCurrentLibrary)          \
  FLAG(MinorVersionIsNewerThanCurrentLibrary)          \
  FLAG(VersionIsOlderThanCurrentLibrary)               \
  SETTABLE_FLAG(SuppressErrors)                        \
  SETTABLE_FLAG(IsEmbedded)                            \
  FLAG(IsLinearized)                                   \
  SETTABLE_FLAG(IsOptimized)                           \
  FLAG(IsPxDF)

#define KESTREL_DOCUMENT_FLAG_GET_DECL(Name) \
  KESTREL_EXPORT unsigned int CSharp_Document_##Name##_get(kestrel::CDocument* self);
#define KESTREL_DOCUMENT_FLAG_SETTABLE_DECL(Name) \
  KESTREL_DOCUMENT_FLAG_GET_DECL(Name)            \
  KESTREL_EXPORT void CSharp_Document_##Name##_set(kestrel::CDocument* self, unsigned int value);
KESTREL_DOCUMENT_FLAGS(KESTREL_DOCUMENT_FLAG_GET_DECL, KESTREL_DOCUMENT_FLAG_SETTABLE_DECL)
#undef KESTREL_DOCUMENT_FLAG_GET_DECL
#undef KESTREL_DOCUMENT_FLAG_SETTABLE_DECL

KESTREL_EXPORT std::int16_t CSharp_Document_MajorVersion_get(kestrel::CDocument* self);
KESTREL_EXPORT std::int16_t CSharp_Document_MinorVersion_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_MinorVersion_set(kestrel::CDocument* self, std::int16_t value);
KESTREL_EXPORT win::BSTR CSharp_Document_VersionString_get(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_CompressionLevel_get(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_PageMode_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_PageMode_set(kestrel::CDocument* self, int mode);
// A new vector with a copy of the identifier; null when the document has
// none (so for PermanentID).
KESTREL_EXPORT ByteVectorNative* CSharp_Document_InstanceID_get(kestrel::CDocument* self);
KESTREL_EXPORT ByteVectorNative* CSharp_Document_PermanentID_get(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_PermissionFlags_get(kestrel::CDocument* self);
// Null when the document has no stored file name.
KESTREL_EXPORT win::BSTR CSharp_Document_FileName_get(kestrel::CDocument* self);
