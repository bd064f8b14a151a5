// The exports of the page's inks, its separations and its separated
// drawing into one buffer per ink.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "color/Ink.h"
#include "document/Page.h"
#include "interop/Callbacks.h"
#include "output/DrawParams.h"

namespace kestrel {
class CSeparationColorSpace;
}  // namespace kestrel

KESTREL_EXPORT void CSharp_Page_DrawContentsSeparated(
    kestrel::CPage* self, kestrel::CDrawParams* params,
    std::vector<boost::shared_ptr<kestrel::CSeparationColorSpace>>* inks, unsigned int padRows,
    unsigned char** buffers);
KESTREL_EXPORT std::vector<kestrel::CInk>* CSharp_Page_ListInks__SWIG_0(kestrel::CPage* self);
KESTREL_EXPORT std::vector<kestrel::CInk>* CSharp_Page_ListInks__SWIG_1(kestrel::CPage* self, int flag);
KESTREL_EXPORT void CSharp_Page_MakeSeparations(kestrel::CPage* self, kestrel::CSeparationParams* params);
