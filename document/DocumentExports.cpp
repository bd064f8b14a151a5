#include "document/DocumentExports.h"

#include "interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

KESTREL_EXPORT int CSharp_new_Document__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CDocument>(); }, frame::DeliverNew{FactoryClass::Document});
}

KESTREL_EXPORT void CSharp_delete_Document(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Document_DisposeChildren(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_Document_Close(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Close(); });
}
