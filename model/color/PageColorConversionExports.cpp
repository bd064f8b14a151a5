/*
 * Exports the color conversion of a page and of a document, each handing frame::Standard the two
 * pointers with their type names, a lambda that calls the object's method, and a converter for the
 * bool result.
 */
#include "model/color/PageColorConversionExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;

namespace {

constexpr char kPage[] = "CPage";
constexpr char kDocument[] = "CDocument";
constexpr char kParams[] = "CColorConvertParams";

}  // namespace

KESTREL_EXPORT unsigned int CSharp_Page_ColorConvertContent(CPage* self, CColorConvertParams* params) {
  // The parameters are dereferenced only inside the lambda, not while the arguments are built.
  return frame::Standard({Self(self, kPage), ConstRef(params, kParams)},
                         [&] { return self->ColorConvertContent(*params); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_Document_ColorConvertPages(CDocument* self, CColorConvertParams* params) {
  return frame::Standard({Self(self, kDocument), ConstRef(params, kParams)},
                         [&] { return self->ColorConvertPages(*params); }, frame::ToInt32Bool{});
}
