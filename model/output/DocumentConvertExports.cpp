/*
 * Flat exports through which .NET converts documents: copies to PDF/A and PDF/X, a document made
 * from an XPS file, and transparency flattening. Each one hands frame::Standard a list of its
 * checked arguments and a lambda that makes the one call on CDocument. Exports that make a
 * document return a unique_ptr from the lambda and pass kNewDocument as well; the others return a
 * plain int. A PDF/A or PDF/X copy takes two calls, first the clone and then the save flags read
 * from the clone.
 */
#include "model/output/DocumentConvertExports.h"

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstSelf;
using frame::Self;
using frame::Value;

namespace {

constexpr char kDocument[] = "CDocument";
// Goes with a lambda whose result is a new CDocument; the exports that answer a number leave it
// out.
const frame::DeliverNew kNewDocument{FactoryClass::Document};

}  // namespace

// The path becomes a string of the model's own and the constructor gets a copy of the params, not
// the caller's object. The lambda reads *params with no null test of its own, so params has to
// stay in the argument list.
KESTREL_EXPORT int CSharp_new_Document__SWIG_3(win::BSTR path, CXPSConvertParams* params) {
  return frame::Standard(
      {frame::String(path), Value(params, "CXPSConvertParams")},
      [&] { return std::make_unique<CDocument>(BstrToWString(path), CXPSConvertParams(*params)); }, kNewDocument);
}

// type goes through unchanged and unchecked here.
KESTREL_EXPORT int CSharp_Document_CloneAsPDFADocumentInternal(CDocument* self, int type, CPDFAConvertParams* params) {
  return frame::Standard({Self(self, kDocument), Value(params, "CPDFAConvertParams")},
                         [&] { return self->CloneAsPDFADocument(type, *params); }, kNewDocument);
}

KESTREL_EXPORT int CSharp_Document_CloneAsPDFXDocumentInternal(CDocument* self, int type, CPDFXConvertParams* params) {
  return frame::Standard({Self(self, kDocument), Value(params, "CPDFXConvertParams")},
                         [&] { return self->CloneAsPDFXDocument(type, *params); }, kNewDocument);
}

// Call it on the copy the clone export delivered; the cast lets the frame return the flags as a
// plain int.
KESTREL_EXPORT int CSharp_Document_RetrieveCloneAsPDFADocumentSaveFlags(CDocument* self) {
  return frame::Standard({ConstSelf(self, kDocument)},
                         [&] { return static_cast<int>(self->RetrieveCloneAsPDFADocumentSaveFlags()); });
}

KESTREL_EXPORT int CSharp_Document_RetrieveCloneAsPDFXDocumentSaveFlags(CDocument* self) {
  return frame::Standard({ConstSelf(self, kDocument)},
                         [&] { return static_cast<int>(self->RetrieveCloneAsPDFXDocumentSaveFlags()); });
}

// Without params or a range, the choice of both is left to the member.
KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_0(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->FlattenTransparency(); });
}

KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_1(CDocument* self, CFlattenTransparencyParams* params) {
  return frame::Standard({Self(self, kDocument), Value(params, "CFlattenTransparencyParams")},
                         [&] { return self->FlattenTransparency(*params); });
}

// The range is passed on as it comes. With first 3 and last -2, pages 3 to the end are flattened,
// since -2 stands for the last page.
KESTREL_EXPORT int CSharp_Document_FlattenTransparency__SWIG_2(CDocument* self, CFlattenTransparencyParams* params,
                                                               int first, int last) {
  return frame::Standard({Self(self, kDocument), Value(params, "CFlattenTransparencyParams")},
                         [&] { return self->FlattenTransparency(*params, first, last); });
}
