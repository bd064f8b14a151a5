// The fonts a range of pages uses, and the codes their text shows.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::fonts {

struct UsedFont {
  QPDFObjectHandle dict;
  std::set<unsigned> codes;  // the byte codes shown (simple fonts)
};

// The font dictionaries of pages first to last (counted from 0): each
// page's resources, inherited ones too, and those of the forms they hold,
// each dictionary once, in the order first met. With codes, the page and
// form contents are read too, for the codes shown in each font. Runs
// inside cos::Run with the document's lock held; a bad range raises
// kErrPageRange.
std::vector<UsedFont> FontsOfPages(const pages::Opened& doc, int first, int last, bool codes);

}  // namespace kestrel::engine::fonts
