// Converting the colors of a page's content by the rules of a
// color-conversion parameter record; the page's color-conversion members
// forward here.
#pragma once

#include "model/color/ColorConversion.h"

namespace kestrel {

class CPage;

// Writes the page; true when it returns. The parameters need at least one
// action; an error names the page.
bool ColorConvertPageContent(const CPage& page, const CColorConvertParams& params);

}  // namespace kestrel
