// Slots of the PDF optimizer (QMExtras), which writes a smaller copy of a
// document (KestrelOptimizerTypes.h has its numbering).
//
// An optimizer keeps its options and, for each image kind, four settings:
// the maximum resolution (pixels per inch; 0 or less never resamples), the
// resolution an image above it is resampled to (0 or less: none), the
// recompression type (an ImageCompression code, 0 to 6: 0 keeps the
// image's own filter, 1 none, 2 Flate, 3 LZW, 4 CCITT Group 3, 5 CCITT
// Group 4 and 6 DCT; a type that cannot hold the image gives Flate) and the
// quality of DCT (0 to 100). A new optimizer leaves images alone: maximum
// and resample-to resolutions 0, type 0, quality 75. An unknown option or
// kind, a type outside 0 to 6 or a quality outside 0 to 100 is
// kErrBadParameter, and so is a handle that is not a live optimizer.
//
// Optimize writes a copy of the document: the document itself, its objects
// and its flags stay as they are. Only objects the copy reaches are written
// (objects of deleted pages are not), through qpdf's writer, keeping the
// document's encryption (or the one chosen for its next save) and
// passwords. An image XObject placed on pages, forms, tiling patterns,
// soft masks' groups or annotation appearances whose lowest resolution
// over all its placements is above its kind's maximum is resampled to the
// resample-to resolution (area averaging; nearest sample for indexed and
// color-keyed images, which never become DCT), its soft mask to
// the same size, and written with the kind's recompression type; with a
// type other than 0 every image of the kind is recompressed. Image masks,
// JPX and JBIG2 images, and images of more than 8 bits or of a filter the
// engine does not decode stay as they are. The target is a path name of fs
// (a disk file is written beside and renamed over it when complete) or a
// custom file system's file, written as a save writes it. The monitor
// (setDuration 100, begin, setCurrentValue 0 to 100, end) and the cancel
// procedure are called with the engine free; a cancel answering true ends
// it with kErrSaveCancelled, the target untouched.
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelOptimizerTypes.h"

#define KESTREL_SLOTS_OPTIMIZER(S)                                                                            \
  S(QMExtras, 0x2f00, NewOptimizer, kestrel::PDFOptimizer, ())                                               \
  S(QMExtras, 0x2f04, DestroyOptimizer, void, (kestrel::PDFOptimizer optimizer))                             \
  S(QMExtras, 0x2f08, GetOptimizerImageSettings, void,                                                       \
    (kestrel::PDFOptimizer optimizer, kestrel::ASInt32 kind, kestrel::ASInt16* maxResolution,                \
     kestrel::ASInt16* resampleTo, kestrel::ASInt32* recompression, kestrel::ASInt32* quality))             \
  S(QMExtras, 0x2f0c, SetOptimizerImageSettings, void,                                                       \
    (kestrel::PDFOptimizer optimizer, kestrel::ASInt32 kind, kestrel::ASInt16 maxResolution,                 \
     kestrel::ASInt16 resampleTo, kestrel::ASInt32 recompression, kestrel::ASInt32 quality))                \
  S(QMExtras, 0x2f10, GetOptimizerOption, kestrel::ASUns16, (kestrel::PDFOptimizer optimizer, kestrel::ASInt32 option)) \
  S(QMExtras, 0x2f14, SetOptimizerOption, void,                                                              \
    (kestrel::PDFOptimizer optimizer, kestrel::ASInt32 option, kestrel::ASUns16 value))                      \
  S(QMExtras, 0x2f18, OptimizeDocument, void,                                                                \
    (kestrel::PDDoc doc, void* target, kestrel::ASFileSys fs, kestrel::PDFOptimizer optimizer,               \
     kestrel::ProgressMonitorRecord* monitor, void* monitorData, kestrel::CancelProc cancel, void* cancelData))
