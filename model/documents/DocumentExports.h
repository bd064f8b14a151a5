// The exports of Document.
#pragma once

#include "model/documents/Document.h"
#include "model/interop/Callbacks.h"

KESTREL_EXPORT int CSharp_new_Document__SWIG_0();
KESTREL_EXPORT int CSharp_new_Document__SWIG_1(win::BSTR path);
KESTREL_EXPORT int CSharp_new_Document__SWIG_2(win::BSTR path, win::BSTR password, int operation, int flag);
// The document reads the stream as long as it is open: the stream stays
// .NET's, to be kept alive until the document is closed.
KESTREL_EXPORT int CSharp_new_Document__SWIG_4(kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT int CSharp_new_Document__SWIG_5(kestrel::CDotNetStreamFile* stream, win::BSTR password, int operation,
                                               int flag);
// The stream, monitor and cancel procedure stay the caller's and are used
// during the call only; monitor and cancel may be null (so below).
KESTREL_EXPORT void CSharp_Document_Save__SWIG_4(kestrel::CDocument* self, int flags, kestrel::CDotNetStreamFile* stream,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_5(kestrel::CDocument* self, int flags, kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_0(kestrel::CDocument* self, int flags, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_1(kestrel::CDocument* self, int flags, win::BSTR path,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_2(kestrel::CDocument* self, int flags);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_3(kestrel::CDocument* self, int flags,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
// Frees this handle; the document closes when its last handle and child go.
KESTREL_EXPORT void CSharp_delete_Document(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_DisposeChildren(kestrel::CDocument* self);
// Closes the engine document now, for every handle: its children are
// disposed and later calls through any handle fail.
KESTREL_EXPORT void CSharp_Document_Close(kestrel::CDocument* self);

// Security and permission requests. A null password BSTR of Secure is no
// password.
KESTREL_EXPORT void CSharp_Document_Secure__SWIG_0(kestrel::CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second);
KESTREL_EXPORT void CSharp_Document_Secure__SWIG_1(kestrel::CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second, int type);
KESTREL_EXPORT void CSharp_Document_Secure__SWIG_2(kestrel::CDocument* self, int permissions, win::BSTR first,
                                                   win::BSTR second, int type, int flag);
KESTREL_EXPORT void CSharp_Document_Unsecure(kestrel::CDocument* self);
KESTREL_EXPORT unsigned int CSharp_Document_PermRequest__SWIG_0(kestrel::CDocument* self, win::BSTR password,
                                                                int operation);
KESTREL_EXPORT unsigned int CSharp_Document_PermRequest__SWIG_1(kestrel::CDocument* self, int operation);

// The information dictionary and the base URI.
#define KESTREL_INFO_ENTRY_DECLARATIONS(Name)                                  \
  KESTREL_EXPORT win::BSTR CSharp_Document_##Name##_get(kestrel::CDocument* self); \
  KESTREL_EXPORT void CSharp_Document_##Name##_set(kestrel::CDocument* self, win::BSTR value);
KESTREL_INFO_ENTRY_DECLARATIONS(Author)
KESTREL_INFO_ENTRY_DECLARATIONS(Creator)
KESTREL_INFO_ENTRY_DECLARATIONS(Keywords)
KESTREL_INFO_ENTRY_DECLARATIONS(Producer)
KESTREL_INFO_ENTRY_DECLARATIONS(Subject)
KESTREL_INFO_ENTRY_DECLARATIONS(Title)
#undef KESTREL_INFO_ENTRY_DECLARATIONS
// An absent entry reads as an empty string, never null.
KESTREL_EXPORT win::BSTR CSharp_Document_GetInfo(const kestrel::CDocument* self, win::BSTR key);
KESTREL_EXPORT void CSharp_Document_SetInfo(kestrel::CDocument* self, win::BSTR key, win::BSTR value);
// A new dictionary object over the information dictionary, owned by .NET.
KESTREL_EXPORT int CSharp_Document_InfoDict_get(kestrel::CDocument* self);
KESTREL_EXPORT win::BSTR CSharp_Document_BaseURI_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_BaseURI_set(kestrel::CDocument* self, win::BSTR uri);

// XMP metadata.
KESTREL_EXPORT win::BSTR CSharp_Document_XMPMetadata_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_XMPMetadata_set(kestrel::CDocument* self, win::BSTR xmp);
// An absent property or item reads as an empty string; items count from 1.
KESTREL_EXPORT win::BSTR CSharp_Document_GetXMPMetadataProperty(const kestrel::CDocument* self, win::BSTR nameSpace,
                                                                win::BSTR path);
KESTREL_EXPORT void CSharp_Document_SetXMPMetadataProperty(kestrel::CDocument* self, win::BSTR nameSpace,
                                                           win::BSTR prefix, win::BSTR path, win::BSTR value);
KESTREL_EXPORT win::BSTR CSharp_Document_GetXMPMetadataArrayItem(const kestrel::CDocument* self, win::BSTR nameSpace,
                                                                 win::BSTR path, int index);
KESTREL_EXPORT void CSharp_Document_SetXMPMetadataArrayItem(kestrel::CDocument* self, win::BSTR nameSpace,
                                                            win::BSTR prefix, win::BSTR path, int index,
                                                            win::BSTR value);
KESTREL_EXPORT int CSharp_Document_CountXMPMetadataArrayItems(const kestrel::CDocument* self, win::BSTR nameSpace,
                                                              win::BSTR path);
KESTREL_EXPORT void CSharp_Document_MergeXMPKeywords(kestrel::CDocument* self);
KESTREL_EXPORT win::BSTR CSharp_Document_MergedXMPKeywords_get(kestrel::CDocument* self);
