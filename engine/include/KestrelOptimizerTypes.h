// The optimizer's handle and its numbering: the options it switches on or
// off and the kinds of image it keeps settings for (catalogue/Optimizer.h).
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

struct PDFOptimizerRec;
using PDFOptimizer = PDFOptimizerRec*;

// Options, each 0 (off) or 1 (on). A new optimizer has every one on but
// kOptimizeLinearize.
enum OptimizerOption : ASInt32 {
  kOptimizeObjectStreams = 0,         // pack objects into object streams
  kOptimizeRecompressFlate = 1,       // Flate streams recompressed at level 9, kept when not smaller
  kOptimizeCompressUnfiltered = 2,    // streams without a filter Flate-encoded, kept when not smaller
  kOptimizeRemoveUnusedResources = 3, // fonts and XObjects no page content names left out of its resources
  kOptimizeMergeIdenticalStreams = 4, // streams of the same dictionary and bytes written once
  kOptimizeDropThumbnails = 5,        // pages' /Thumb images left out
  kOptimizeLinearize = 6,             // linearized for reading over a network
};
inline constexpr ASInt32 kOptimizerOptionCount = 7;

// Image kinds: color (three or more components, or an indexed space),
// gray (one component of more than one bit) and monochrome (one bit, not
// an image mask).
enum OptimizerImageKind : ASInt32 {
  kOptimizeColorImages = 0,
  kOptimizeGrayImages = 1,
  kOptimizeMonochromeImages = 2,
};
inline constexpr ASInt32 kOptimizerImageKindCount = 3;

}  // namespace kestrel
