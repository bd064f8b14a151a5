/*
 * Flat C entry points for listing a page's inks, making its separations and drawing it into one
 * buffer per ink. Each passes its argument descriptors and a lambda to the frame, and the ink
 * lists go back as heap vectors.
 */
#include "model/output/PageSeparationExports.h"

#include "model/color/SeparationSpaces.h"
#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;
using frame::Value;

namespace {

constexpr char kPage[] = "CPage";

// Moves the list into a vector made with new, as a raw pointer is what crosses the boundary;
// whoever receives it has to free it.
struct ToHeapInks {
  std::vector<CInk>* operator()(std::vector<CInk> inks) const { return new std::vector<CInk>(std::move(inks)); }
};

}  // namespace

KESTREL_EXPORT void CSharp_Page_DrawContentsSeparated(CPage* self, CDrawParams* params,
                                                      std::vector<boost::shared_ptr<CSeparationColorSpace>>* inks,
                                                      unsigned int padRows, unsigned char** buffers) {
  // buffers is not among the descriptors, since null is allowed for it when there are no inks.
  frame::Standard({Self(self, kPage), ConstRef(params, "CDrawParams"),
                   ConstRef(inks, "std::vector<boost::shared_ptr<CSeparationColorSpace > >")},
                  [&] { self->DrawContentsSeparated(*params, *inks, padRows != 0, buffers); });
}

KESTREL_EXPORT std::vector<CInk>* CSharp_Page_ListInks__SWIG_0(CPage* self) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->ListInks(false); }, ToHeapInks{});
}

KESTREL_EXPORT std::vector<CInk>* CSharp_Page_ListInks__SWIG_1(CPage* self, int flag) {
  // Any nonzero flag counts as true; 0 gives the same call as the overload without a flag.
  return frame::Standard({Self(self, kPage)}, [&] { return self->ListInks(flag != 0); }, ToHeapInks{});
}

KESTREL_EXPORT void CSharp_Page_MakeSeparations(CPage* self, CSeparationParams* params) {
  frame::Standard({Self(self, kPage), Value(params, "CSeparationParams")},
                  [&] { self->MakeSeparations(*params); });
}
