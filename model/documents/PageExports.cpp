/*
 * Turns flat C calls from .NET into calls on CPage and CDocument. An export hands the frame its
 * pointers paired with class names, then a lambda holding the model call, which is where those
 * pointers are dereferenced. Plain numbers come back as the export's own result. Objects leave
 * through a third argument that delivers them under a FactoryClass, so the int such an export
 * returns is not the object. Deleting a page is the one call that goes through frame::Plain
 * instead of frame::Standard.
 */
#include "model/documents/PageExports.h"

#include "model/content/Content.h"
#include "model/interop/Export.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;

namespace {

// Class names that travel with the pointers into the frame; exports that take the same class share
// one spelling.
constexpr char kPage[] = "CPage";
constexpr char kDocument[] = "CDocument";
constexpr char kRect[] = "CRect";

// A rectangle the page made, or nothing for none.
struct DeliverRect {
  // The pointer goes on as it came, null included when GetBox found no such box. The result is 0
  // in both cases, so it cannot tell a caller whether there was a rectangle.
  int operator()(CRect* rect) const {
    HandOverNew(FactoryClass::Rect, rect);
    return 0;
  }
};

}  // namespace

// ---- Page ----

KESTREL_EXPORT int CSharp_new_Page__SWIG_0(CDocument* document, int index) {
  // The unique_ptr owns the page until it is delivered, so an exception before that point frees
  // it.
  return frame::Standard({ConstRef(document, kDocument)}, [&] { return std::make_unique<CPage>(*document, index); },
                         frame::DeliverNew{FactoryClass::Page});
}

KESTREL_EXPORT int CSharp_new_Page__SWIG_1(CDocument* document, int index, CRect* mediaBox) {
  // The media box is dereferenced in the lambda, so it is listed beside the document; an argument
  // that may be null must not be listed this way.
  return frame::Standard({ConstRef(document, kDocument), ConstRef(mediaBox, kRect)},
                         [&] { return std::make_unique<CPage>(*document, index, *mediaBox); },
                         frame::DeliverNew{FactoryClass::Page});
}

// Without an engine frame: the destructor reports nothing.
KESTREL_EXPORT void CSharp_delete_Page(CPage* self) {
  frame::Plain({Self(self, kPage)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Page_DisposeChildren(CPage* self) {
  // Goes through the page to its disposable and asks for the children only; the CPage object
  // itself is not deleted here.
  frame::Standard({Self(self, kPage)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// Makes a getter and a setter per box: CropBox with key "CropBox" becomes CSharp_Page_CropBox_get
// and CSharp_Page_CropBox_set. The setter lists only self, because a null rectangle has to reach
// SetBox, which is the one to refuse it.
#define KESTREL_PAGE_BOX_EXPORTS(property, key)                                                      \
  KESTREL_EXPORT int CSharp_Page_##property##_get(CPage* self) {                                     \
    return frame::Standard({Self(self, kPage)}, [&] { return self->GetBox(key); }, DeliverRect{});   \
  }                                                                                                  \
  KESTREL_EXPORT void CSharp_Page_##property##_set(CPage* self, CRect* rect) {                       \
    frame::Standard({Self(self, kPage)}, [&] { self->SetBox(key, rect); });                          \
  }
// The same list drives the declarations in the header, so a box added there gets both its
// declaration and its definition.
KESTREL_PAGE_BOXES(KESTREL_PAGE_BOX_EXPORTS)
#undef KESTREL_PAGE_BOX_EXPORTS

KESTREL_EXPORT int CSharp_Page_BBox_get(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetBBox(); }, DeliverRect{});
}

KESTREL_EXPORT int CSharp_Page_Rotation_get(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetRotation(); });
}

KESTREL_EXPORT void CSharp_Page_Rotation_set(CPage* self, int rotation) {
  frame::Standard({Self(self, kPage)}, [&] { self->SetRotation(rotation); });
}

KESTREL_EXPORT int CSharp_Page_PageNumber_get(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetPageNumber(); });
}

KESTREL_EXPORT int CSharp_Page_PDFDict_get(CPage* self) {
  // GetPDFDict returns a raw pointer to a new handle; wrapping it at once gives it an owner until
  // delivery.
  return frame::Standard({Self(self, kPage)}, [&] { return std::unique_ptr<CPDFDict>(self->GetPDFDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT int CSharp_Page_Content_get(CPage* self) {
  // The content comes back by value, not as a pointer to own, hence Deliver and not DeliverNew.
  return frame::Standard({Self(self, kPage)}, [&] { return self->GetContent(); },
                         frame::Deliver{FactoryClass::Content});
}

KESTREL_EXPORT void CSharp_Page_UpdateContent(CPage* self) {
  frame::Standard({Self(self, kPage)}, [&] { self->UpdateContent(); });
}

// ---- Document: the page list ----

KESTREL_EXPORT int CSharp_Document_NumPages_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetNumPages(); });
}

KESTREL_EXPORT int CSharp_Document_GetPage(CDocument* self, int index) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->GetPage(index); },
                         frame::Deliver{FactoryClass::Page});
}

KESTREL_EXPORT int CSharp_Document_CreatePage(CDocument* self, int index, CRect* mediaBox) {
  return frame::Standard({Self(self, kDocument), ConstRef(mediaBox, kRect)},
                         [&] { return self->CreatePage(index, *mediaBox); }, frame::Deliver{FactoryClass::Page});
}

KESTREL_EXPORT void CSharp_Document_InsertPages(CDocument* self, int afterPage, CDocument* source, int sourceFirstPage,
                                                int pageCount, int flags) {
  frame::Standard({Self(self, kDocument), ConstRef(source, kDocument)},
                  [&] { self->InsertPages(afterPage, *source, sourceFirstPage, pageCount, flags); });
}

KESTREL_EXPORT void CSharp_Document_ReplacePages(CDocument* self, int firstPage, CDocument* source, int sourceFirstPage,
                                                 int pageCount, int mergeFlag) {
  // Any nonzero mergeFlag counts as true, so 1, 2 and -1 all merge; only 0 does not.
  frame::Standard({Self(self, kDocument), ConstRef(source, kDocument)},
                  [&] { self->ReplacePages(firstPage, *source, sourceFirstPage, pageCount, mergeFlag != 0); });
}

KESTREL_EXPORT void CSharp_Document_DeletePages(CDocument* self, int firstPage, int lastPage) {
  frame::Standard({Self(self, kDocument)}, [&] { self->DeletePages(firstPage, lastPage); });
}

// The target position comes first and the page to move second. Both are ints, so swapping them
// still compiles.
KESTREL_EXPORT void CSharp_Document_MovePage(CDocument* self, int afterPage, int page) {
  frame::Standard({Self(self, kDocument)}, [&] { self->MovePage(afterPage, page); });
}
