// The exports of PageLabel and PageLabelVector, and of Document's page
// labels, lookups and name trees.
#include "model/documents/DocumentLabelsExports.h"

#include "model/interop/CallbackClasses.h"
#include "model/interop/Export.h"
#include "model/objects/NameTree.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

KESTREL_PAGE_LABEL_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

constexpr char kLabel[] = "CPageLabel";
constexpr char kDocument[] = "CDocument";
constexpr char kLabelVector[] = KESTREL_VECTOR_TYPE("CPageLabel");

struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

struct DeliverTree {
  int operator()(CNameTree* tree) const {
    HandOverNew(FactoryClass::NameTree, std::unique_ptr<CNameTree>(tree));
    return 0;
  }
};

}  // namespace

// ---- PageLabel ----

KESTREL_EXPORT int CSharp_new_PageLabel__SWIG_0(int start, int style, win::BSTR prefix, int firstNumber) {
  return frame::Standard({frame::String(prefix)},
                         [&] {
                           return std::make_unique<CPageLabel>(start, static_cast<PageLabelNumberStyle>(style),
                                                               BstrToWString(prefix), firstNumber);
                         },
                         frame::DeliverNew{FactoryClass::PageLabel});
}

KESTREL_EXPORT int CSharp_new_PageLabel__SWIG_1(int start, int style) {
  return frame::Standard({}, [&] { return std::make_unique<CPageLabel>(start, static_cast<PageLabelNumberStyle>(style)); },
                         frame::DeliverNew{FactoryClass::PageLabel});
}

KESTREL_EXPORT void CSharp_delete_PageLabel(CPageLabel* self) {
  frame::Standard({Self(self, kLabel)}, [&] { delete self; });
}

// A page label has no children; the frame is all there is.
KESTREL_EXPORT void CSharp_PageLabel_DisposeChildren(CPageLabel* self) {
  frame::Standard({Self(self, kLabel)}, [] {});
}

#define KESTREL_PAGE_LABEL_FIELD_GET(Field)                                                          \
  KESTREL_EXPORT int CSharp_PageLabel_##Field##_get(CPageLabel* self) {                             \
    return frame::Standard({Self(self, kLabel)}, [&] { return static_cast<int>(self->Get##Field()); }); \
  }
KESTREL_PAGE_LABEL_FIELD_GET(StartPageIndex)
KESTREL_PAGE_LABEL_FIELD_GET(EndPageIndex)
KESTREL_PAGE_LABEL_FIELD_GET(FirstNumberInRange)
KESTREL_PAGE_LABEL_FIELD_GET(NumberStyle)
#undef KESTREL_PAGE_LABEL_FIELD_GET

KESTREL_EXPORT void CSharp_PageLabel_StartPageIndex_set(CPageLabel* self, int value) {
  frame::Standard({Self(self, kLabel)}, [&] { self->SetStartPageIndex(value); });
}

KESTREL_EXPORT void CSharp_PageLabel_FirstNumberInRange_set(CPageLabel* self, int value) {
  frame::Standard({Self(self, kLabel)}, [&] { self->SetFirstNumberInRange(value); });
}

KESTREL_EXPORT void CSharp_PageLabel_NumberStyle_set(CPageLabel* self, int value) {
  frame::Standard({Self(self, kLabel)}, [&] { self->SetNumberStyle(static_cast<PageLabelNumberStyle>(value)); });
}

KESTREL_EXPORT win::BSTR CSharp_PageLabel_Prefix_get(CPageLabel* self) {
  return frame::Standard({Self(self, kLabel)}, [&] { return self->GetPrefix(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_PageLabel_Prefix_set(CPageLabel* self, win::BSTR value) {
  frame::Standard({Self(self, kLabel), frame::String(value)}, [&] { self->SetPrefix(BstrToWString(value)); });
}

KESTREL_EXPORT win::BSTR CSharp_PageLabel_ToString(CPageLabel* self) {
  return frame::Standard({ConstSelf(self, kLabel)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- Document: page labels ----

KESTREL_EXPORT PageLabelVectorNative* CSharp_Document_PageLabels_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return new PageLabelVectorNative(self->GetPageLabels()); });
}

KESTREL_EXPORT void CSharp_Document_PageLabels_set(CDocument* self, PageLabelVectorNative* labels) {
  frame::Standard({Self(self, kDocument), frame::Value(labels, kLabelVector)},
                  [&] { self->SetPageLabels(*labels); });
}

KESTREL_EXPORT win::BSTR CSharp_Document_FindLabelForPageNum(CDocument* self, int page) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->FindLabelForPageNum(page); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_Document_FindPageNumForLabel(CDocument* self, win::BSTR label) {
  return frame::Standard({Self(self, kDocument), frame::String(label)},
                         [&] { return self->FindPageNumForLabel(BstrToWString(label)); });
}

// ---- Document: lookups ----

KESTREL_EXPORT int CSharp_Document_Root_get(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return std::unique_ptr<CPDFDict>(self->GetRoot()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}

KESTREL_EXPORT int CSharp_Document_FindPDFObjectByID(CDocument* self, int id) {
  return frame::Standard({ConstSelf(self, kDocument)}, [&] { return self->FindPDFObjectByID(id); },
                         DeliverPDFObject{});
}

KESTREL_EXPORT unsigned int CSharp_Document_EnumIndirectPDFObjects(CDocument* self, CPDFObjectEnumProc* proc) {
  return frame::Standard({Self(self, kDocument), frame::Ref(proc, "CPDFObjectEnumProc")},
                         [&] { return self->EnumIndirectPDFObjects(*proc); }, frame::ToInt32Bool{});
}

// ---- Document: name trees ----

KESTREL_EXPORT int CSharp_Document_GetNameTree(CDocument* self, win::BSTR name) {
  return frame::Standard({Self(self, kDocument), frame::String(name)},
                         [&] { return self->GetNameTree(BstrToWString(name)); }, DeliverTree{});
}

KESTREL_EXPORT int CSharp_Document_CreateNameTree(CDocument* self, win::BSTR name) {
  return frame::Standard({Self(self, kDocument), frame::String(name)},
                         [&] { return self->CreateNameTree(BstrToWString(name)); }, DeliverTree{});
}

KESTREL_EXPORT void CSharp_Document_RemoveNameTree(CDocument* self, win::BSTR name) {
  frame::Standard({Self(self, kDocument), frame::String(name)}, [&] { self->RemoveNameTree(BstrToWString(name)); });
}
