#include "model/content/PostScriptExports.h"

#include <memory>

#include "model/interop/Handover.h"
#include "model/objects/PDFStream.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

constexpr char kPostScript[] = "CPostScript";

}  // namespace

KESTREL_EXPORT int CSharp_new_PostScript(BaseInputNozzle* nozzle) {
  return frame::Standard({frame::Value(nozzle, "BaseInputNozzle")},
                         [&] { return std::make_unique<CPostScript>(nozzle); },
                         frame::DeliverNew{FactoryClass::PostScript});
}

KESTREL_EXPORT void CSharp_delete_PostScript(CPostScript* self) {
  frame::Plain({Self(self, kPostScript)}, [&] { delete self; });
}

KESTREL_UPCAST(PostScript, CPostScript, CElement)

KESTREL_EXPORT void CSharp_PostScript_DisposeChildren(CPostScript* self) {
  frame::Standard({Self(self, kPostScript)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_PostScript_Stream_get(CPostScript* self) {
  return frame::Standard({Self(self, kPostScript)}, [&] { return std::unique_ptr<CPDFStream>(self->GetStream()); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}
