// The optimizer's image pass over a copy of a document: images resampled
// where they are placed above their kind's maximum resolution, and
// recompressed as their kind's settings say.
#pragma once

#include <qpdf/QPDF.hh>

#include <set>

#include "engine/include/KestrelOptimizerTypes.h"

namespace kestrel::engine::images {

struct ImageSettings {
  ASInt16 maxResolution = 0;  // pixels per inch; 0 or less never resamples
  ASInt16 resampleTo = 0;
  ASInt32 recompression = 0;  // an ImageCompression code; 0 keeps the filter
  ASInt32 quality = 75;       // of DCT, 0 to 100
};

// Works on pdf, which belongs to no engine document (no lock is needed);
// answers the streams it wrote (images and their soft masks), which are
// compressed as well as they will be. Images it cannot read stay as they
// are.
std::set<QPDFObjGen> OptimizeImages(QPDF& pdf, const ImageSettings (&kinds)[kOptimizerImageKindCount]);

}  // namespace kestrel::engine::images
