// The exports of bookmarks, and the document's root bookmark and search.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/navigation/Navigation.h"

namespace kestrel {
class CAction;
class CColor;
}  // namespace kestrel

KESTREL_EXPORT void CSharp_delete_Bookmark(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_DisposeChildren(kestrel::CBookmark* self);
// A new action of its kind, disposed with the bookmark; none without one.
// Setting null removes the action.
KESTREL_EXPORT int CSharp_Bookmark_Action_get(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Action_set(kestrel::CBookmark* self, kestrel::CAction* action);
// A new color .NET owns, or none; setting null is refused.
KESTREL_EXPORT int CSharp_Bookmark_Color_get(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Color_set(kestrel::CBookmark* self, kestrel::CColor* color);
KESTREL_EXPORT int CSharp_Bookmark_Count_get(kestrel::CBookmark* self);
// A new bookmark .NET owns, or none when nothing below has the title;
// depth -1 searches the whole subtree.
KESTREL_EXPORT int CSharp_Bookmark_FindDescendentBookmark__SWIG_0(kestrel::CBookmark* self, win::BSTR title, int depth);
KESTREL_EXPORT int CSharp_Bookmark_FindDescendentBookmark__SWIG_1(kestrel::CBookmark* self, win::BSTR title);
// The tree walk (FirstChild, LastChild, Next, Parent, Previous): a new
// bookmark object, a child of the document, or none at the tree's edge.
KESTREL_EXPORT int CSharp_Bookmark_FirstChild_get(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_Flags_get(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Flags_set(kestrel::CBookmark* self, int flags);
KESTREL_EXPORT unsigned int CSharp_Bookmark_HasChildren(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_Indent_get(kestrel::CBookmark* self);
KESTREL_EXPORT unsigned int CSharp_Bookmark_IsOpen(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_LastChild_get(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_Next_get(kestrel::CBookmark* self);
KESTREL_EXPORT unsigned int CSharp_Bookmark_Open_get(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Open_set(kestrel::CBookmark* self, unsigned int open);
// A new dictionary object, disposed with the bookmark.
KESTREL_EXPORT int CSharp_Bookmark_PDFDict_get(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_Parent_get(kestrel::CBookmark* self);
KESTREL_EXPORT int CSharp_Bookmark_Previous_get(kestrel::CBookmark* self);
KESTREL_EXPORT unsigned int CSharp_Bookmark_SameTypeEquals(kestrel::CBookmark* self, kestrel::CBookmark* other);
KESTREL_EXPORT win::BSTR CSharp_Bookmark_Title_get(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Title_set(kestrel::CBookmark* self, win::BSTR title);
KESTREL_EXPORT win::BSTR CSharp_Bookmark_ToString(kestrel::CBookmark* self);
// The destination of a GoTo action as a new object, disposed with the
// bookmark; none when there is no GoTo action.
KESTREL_EXPORT int CSharp_Bookmark_ViewDestination_get(kestrel::CBookmark* self);
// Moves the bookmark's own item (not a copy) into place.
KESTREL_EXPORT void CSharp_Bookmark_AddChild(kestrel::CBookmark* self, kestrel::CBookmark* bookmark);
KESTREL_EXPORT void CSharp_Bookmark_AddNextSibling(kestrel::CBookmark* self, kestrel::CBookmark* bookmark);
KESTREL_EXPORT void CSharp_Bookmark_AddPreviousSibling(kestrel::CBookmark* self, kestrel::CBookmark* bookmark);
KESTREL_EXPORT void CSharp_Bookmark_AddSubtree(kestrel::CBookmark* self, kestrel::CBookmark* source, win::BSTR title);
// A new item in the tree, handed over as a new object .NET owns.
KESTREL_EXPORT int CSharp_Bookmark_CreateNewChild__SWIG_0(kestrel::CBookmark* self, kestrel::CPage* page,
                                                          win::BSTR title);
KESTREL_EXPORT int CSharp_Bookmark_CreateNewChild__SWIG_1(kestrel::CBookmark* self, win::BSTR title);
KESTREL_EXPORT int CSharp_Bookmark_CreateNewSibling(kestrel::CBookmark* self, win::BSTR title);
// Takes the item and its subtree out and destroys them (of the root, its
// items): their objects stop working. Unlink only takes the item out.
KESTREL_EXPORT void CSharp_Bookmark_Destroy(kestrel::CBookmark* self);
KESTREL_EXPORT void CSharp_Bookmark_Unlink(kestrel::CBookmark* self);
// Document
// A new object over the outline's root, which every document has.
KESTREL_EXPORT int CSharp_Document_BookmarkRoot_get(kestrel::CDocument* self);
// A new bookmark .NET owns, or none.
KESTREL_EXPORT int CSharp_Document_FindBookmark__SWIG_0(kestrel::CDocument* self, win::BSTR title, int depth);
KESTREL_EXPORT int CSharp_Document_FindBookmark__SWIG_1(kestrel::CDocument* self, win::BSTR title);
