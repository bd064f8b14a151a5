// A page's inks and its separations, over the page's own handle: the
// process inks, then the spot inks the page uses; and one PostScript plate
// per plate of the parameters, each written into its plate's nozzle. The
// page's ink members forward here.
#pragma once

#include <vector>

#include "model/color/Ink.h"

namespace kestrel {

class CPage;

class PageSeparations {
 public:
  explicit PageSeparations(const CPage& page) : page_(page) {}

  std::vector<CInk> ListInks() const;
  // A nozzle's own failure is what the caller gets.
  void MakeSeparations(const CSeparationParams& params) const;

 private:
  const CPage& page_;
};

}  // namespace kestrel
