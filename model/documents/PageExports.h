// The exports of Page, and those of Document's page list.
#pragma once

#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"

// KESTREL_PAGE_BOX(X): X(property, key) for each box property of a page.
#define KESTREL_PAGE_BOXES(X) \
  X(ArtBox, "ArtBox")         \
  X(BleedBox, "BleedBox")     \
  X(CropBox, "CropBox")       \
  X(MediaBox, "MediaBox")     \
  X(TrimBox, "TrimBox")

// A new page object, owned by .NET, holding its own engine reference to the
// page at index (from 0); with a media box, a new page after index (-2:
// after the last).
KESTREL_EXPORT int CSharp_new_Page__SWIG_0(kestrel::CDocument* document, int index);
KESTREL_EXPORT int CSharp_new_Page__SWIG_1(kestrel::CDocument* document, int index, kestrel::CRect* mediaBox);
KESTREL_EXPORT void CSharp_delete_Page(kestrel::CPage* self);
KESTREL_EXPORT void CSharp_Page_DisposeChildren(kestrel::CPage* self);
// Box getters: a new rectangle .NET owns, or none when the page has no such
// box; setting a null rectangle is refused. BBox always gives one.
#define KESTREL_PAGE_BOX_DECLARATIONS(property, key)                   \
  KESTREL_EXPORT int CSharp_Page_##property##_get(kestrel::CPage* self); \
  KESTREL_EXPORT void CSharp_Page_##property##_set(kestrel::CPage* self, kestrel::CRect* rect);
KESTREL_PAGE_BOXES(KESTREL_PAGE_BOX_DECLARATIONS)
#undef KESTREL_PAGE_BOX_DECLARATIONS
KESTREL_EXPORT int CSharp_Page_BBox_get(kestrel::CPage* self);
KESTREL_EXPORT int CSharp_Page_Rotation_get(kestrel::CPage* self);
KESTREL_EXPORT void CSharp_Page_Rotation_set(kestrel::CPage* self, int rotation);
KESTREL_EXPORT int CSharp_Page_PageNumber_get(kestrel::CPage* self);
// A new handle on the page dictionary, made under the document: it outlives
// the page object.
KESTREL_EXPORT int CSharp_Page_PDFDict_get(kestrel::CPage* self);
// A new handle on the page's live content, acquired for it and given back
// when the content (or the page) is disposed.
KESTREL_EXPORT int CSharp_Page_Content_get(kestrel::CPage* self);
KESTREL_EXPORT void CSharp_Page_UpdateContent(kestrel::CPage* self);

KESTREL_EXPORT int CSharp_Document_NumPages_get(kestrel::CDocument* self);
// A new page object on every call, owned by .NET (so for CreatePage).
KESTREL_EXPORT int CSharp_Document_GetPage(kestrel::CDocument* self, int index);
KESTREL_EXPORT int CSharp_Document_CreatePage(kestrel::CDocument* self, int index, kestrel::CRect* mediaBox);
KESTREL_EXPORT void CSharp_Document_InsertPages(kestrel::CDocument* self, int afterPage, kestrel::CDocument* source,
                                                int sourceFirstPage, int pageCount, int flags);
KESTREL_EXPORT void CSharp_Document_ReplacePages(kestrel::CDocument* self, int firstPage, kestrel::CDocument* source,
                                                 int sourceFirstPage, int pageCount, int mergeFlag);
KESTREL_EXPORT void CSharp_Document_DeletePages(kestrel::CDocument* self, int firstPage, int lastPage);
KESTREL_EXPORT void CSharp_Document_MovePage(kestrel::CDocument* self, int afterPage, int page);
