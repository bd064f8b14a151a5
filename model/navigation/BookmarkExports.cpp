#include "model/navigation/BookmarkExports.h"

#include <memory>

#include "model/color/Color.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/interop/Export.h"
#include "model/navigation/NavigationExports.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;
using frame::Value;

namespace {

constexpr char kBookmark[] = "CBookmark";
constexpr char kDocument[] = "CDocument";
constexpr char kPage[] = "CPage";

template <class T>
std::unique_ptr<T> Owned(T* object) {
  return std::unique_ptr<T>(object);
}

struct DeliverAction {
  int operator()(std::unique_ptr<CAction> action) const { return MakeManagedAction(action.release(), kOwned); }
};

const frame::DeliverNew kNewBookmark{FactoryClass::Bookmark};
const frame::Deliver kBookmarkCopy{FactoryClass::Bookmark};

}  // namespace

KESTREL_EXPORT void CSharp_delete_Bookmark(CBookmark* self) {
  frame::Standard({Self(self, kBookmark)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Bookmark_DisposeChildren(CBookmark* self) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Bookmark_Action_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return Owned(self->GetAction()); }, DeliverAction{});
}

KESTREL_EXPORT void CSharp_Bookmark_Action_set(CBookmark* self, CAction* action) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->SetAction(action); });
}

KESTREL_EXPORT int CSharp_Bookmark_Color_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return Owned(self->GetColor()); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_Bookmark_Color_set(CBookmark* self, CColor* color) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->SetColor(color); });
}

KESTREL_EXPORT int CSharp_Bookmark_Count_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return self->GetCount(); });
}

KESTREL_EXPORT int CSharp_Bookmark_FindDescendentBookmark__SWIG_0(CBookmark* self, win::BSTR title, int depth) {
  return frame::Standard({Self(self, kBookmark), frame::String(title)},
                         [&] { return Owned(self->FindDescendentBookmark(BstrToWString(title), depth)); },
                         kNewBookmark);
}

KESTREL_EXPORT int CSharp_Bookmark_FindDescendentBookmark__SWIG_1(CBookmark* self, win::BSTR title) {
  return CSharp_Bookmark_FindDescendentBookmark__SWIG_0(self, title, -1);
}

// The navigation getters differ only in the member they call.
#define KESTREL_BOOKMARK_RELATIVE(Net, Member)                                                         \
  KESTREL_EXPORT int CSharp_Bookmark_##Net##_get(CBookmark* self) {                                    \
    return frame::Standard({Self(self, kBookmark)}, [&] { return Owned(self->Member()); }, kNewBookmark); \
  }

KESTREL_BOOKMARK_RELATIVE(FirstChild, GetFirstChild)
KESTREL_BOOKMARK_RELATIVE(LastChild, GetLastChild)
KESTREL_BOOKMARK_RELATIVE(Next, GetNext)
KESTREL_BOOKMARK_RELATIVE(Parent, GetParent)
KESTREL_BOOKMARK_RELATIVE(Previous, GetPrevious)

KESTREL_EXPORT int CSharp_Bookmark_Flags_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return self->GetFlags(); });
}

KESTREL_EXPORT void CSharp_Bookmark_Flags_set(CBookmark* self, int flags) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->SetFlags(flags); });
}

KESTREL_EXPORT unsigned int CSharp_Bookmark_HasChildren(CBookmark* self) {
  return frame::Standard({ConstSelf(self, kBookmark)}, [&] { return self->HasChildren(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Bookmark_Indent_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return self->GetIndent(); });
}

KESTREL_EXPORT unsigned int CSharp_Bookmark_IsOpen(CBookmark* self) {
  return frame::Standard({ConstSelf(self, kBookmark)}, [&] { return self->IsOpen(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Bookmark_Open_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return self->GetOpen(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_Bookmark_Open_set(CBookmark* self, unsigned int open) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->SetOpen(open != 0); });
}

KESTREL_EXPORT int CSharp_Bookmark_PDFDict_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return Owned(self->GetPDFDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT unsigned int CSharp_Bookmark_SameTypeEquals(CBookmark* self, CBookmark* other) {
  return frame::Standard({ConstSelf(self, kBookmark), ConstRef(other, kBookmark)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_Bookmark_Title_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return self->GetTitle(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Bookmark_Title_set(CBookmark* self, win::BSTR title) {
  frame::Standard({Self(self, kBookmark), frame::String(title)}, [&] { self->SetTitle(BstrToWString(title)); });
}

KESTREL_EXPORT win::BSTR CSharp_Bookmark_ToString(CBookmark* self) {
  return frame::Standard({ConstSelf(self, kBookmark)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_Bookmark_ViewDestination_get(CBookmark* self) {
  return frame::Standard({Self(self, kBookmark)}, [&] { return Owned(self->GetViewDestination()); },
                         frame::DeliverNew{FactoryClass::ViewDestination});
}

// ---- editing the tree ----

#define KESTREL_BOOKMARK_ADD(Net, Member)                                                      \
  KESTREL_EXPORT void CSharp_Bookmark_##Net(CBookmark* self, CBookmark* bookmark) {            \
    frame::Standard({Self(self, kBookmark), Value(bookmark, kBookmark)},                       \
                    [&] { self->Member(*bookmark); });                                         \
  }

KESTREL_BOOKMARK_ADD(AddChild, AddChild)
KESTREL_BOOKMARK_ADD(AddNextSibling, AddNextSibling)
KESTREL_BOOKMARK_ADD(AddPreviousSibling, AddPreviousSibling)

KESTREL_EXPORT void CSharp_Bookmark_AddSubtree(CBookmark* self, CBookmark* source, win::BSTR title) {
  frame::Standard({Self(self, kBookmark), Value(source, kBookmark), frame::String(title)},
                  [&] { self->AddSubtree(*source, BstrToWString(title)); });
}

KESTREL_EXPORT int CSharp_Bookmark_CreateNewChild__SWIG_0(CBookmark* self, CPage* page, win::BSTR title) {
  return frame::Standard({Self(self, kBookmark), Value(page, kPage), frame::String(title)},
                         [&] { return self->CreateNewChild(*page, BstrToWString(title)); }, kBookmarkCopy);
}

KESTREL_EXPORT int CSharp_Bookmark_CreateNewChild__SWIG_1(CBookmark* self, win::BSTR title) {
  return frame::Standard({Self(self, kBookmark), frame::String(title)},
                         [&] { return self->CreateNewChild(BstrToWString(title)); }, kBookmarkCopy);
}

KESTREL_EXPORT int CSharp_Bookmark_CreateNewSibling(CBookmark* self, win::BSTR title) {
  return frame::Standard({Self(self, kBookmark), frame::String(title)},
                         [&] { return self->CreateNewSibling(BstrToWString(title)); }, kBookmarkCopy);
}

KESTREL_EXPORT void CSharp_Bookmark_Destroy(CBookmark* self) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->Destroy(); });
}

KESTREL_EXPORT void CSharp_Bookmark_Unlink(CBookmark* self) {
  frame::Standard({Self(self, kBookmark)}, [&] { self->Unlink(); });
}

// ---- Document ----

KESTREL_EXPORT int CSharp_Document_BookmarkRoot_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetBookmarkRoot(); }, kBookmarkCopy);
}

KESTREL_EXPORT int CSharp_Document_FindBookmark__SWIG_0(CDocument* self, win::BSTR title, int depth) {
  return frame::Standard({Self(self, kDocument), frame::String(title)},
                         [&] { return Owned(self->FindBookmark(BstrToWString(title), depth)); }, kNewBookmark);
}

KESTREL_EXPORT int CSharp_Document_FindBookmark__SWIG_1(CDocument* self, win::BSTR title) {
  return CSharp_Document_FindBookmark__SWIG_0(self, title, -1);
}
