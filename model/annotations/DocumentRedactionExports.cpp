/*
 * Exports the two overloads that apply redaction marks; both end in the same CDocument member.
 */
#include "model/annotations/DocumentRedactionExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

constexpr char kDocument[] = "CDocument";

}  // namespace

KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_0(CDocument* self, CRedaction* redaction) {
  // Only self is in the check list: a null redaction is a valid value here and selects every mark.
  return frame::Standard({Self(self, kDocument)}, [&] { return self->ApplyRedactions(redaction); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Document_ApplyRedactions__SWIG_1(CDocument* self) {
  return frame::Standard({Self(self, kDocument)}, [&] { return self->ApplyRedactions(nullptr); },
                         frame::ToInt32Bool{});
}
