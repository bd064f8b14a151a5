// The exports of the page's inks, its separations and its separated
// drawing into one buffer per ink.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "model/color/Ink.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"
#include "model/output/DrawParams.h"

namespace kestrel {
class CSeparationColorSpace;
}  // namespace kestrel

// buffers are the caller's: one per ink, in the inks' order, each with room
// for one plate of the destination's size; null only when there are no inks.
KESTREL_EXPORT void CSharp_Page_DrawContentsSeparated(
    kestrel::CPage* self, kestrel::CDrawParams* params,
    std::vector<boost::shared_ptr<kestrel::CSeparationColorSpace>>* inks, unsigned int padRows,
    unsigned char** buffers);
// A new vector: the process inks, then the spot inks the page uses.
KESTREL_EXPORT std::vector<kestrel::CInk>* CSharp_Page_ListInks__SWIG_0(kestrel::CPage* self);
KESTREL_EXPORT std::vector<kestrel::CInk>* CSharp_Page_ListInks__SWIG_1(kestrel::CPage* self, int flag);
KESTREL_EXPORT void CSharp_Page_MakeSeparations(kestrel::CPage* self, kestrel::CSeparationParams* params);
