// libtiff reached through dlopen on the first TIFF call rather than linked:
// with the five libraries it needs (WebP, Zstandard, LERC, JBIG-KIT) it is
// a share of every process's start-up, and only TIFF import and export and
// CCITT fax streams use it. Call kestrel::tiff::TIFFx(...) where the plain
// libtiff function would be called; its types and macros stay libtiff's.
// Without the library every call returns its type's zero (a null TIFF*
// from TIFFClientOpenExt, so the file fails to open as a damaged one does).
#pragma once

#include <tiffio.h>

#include "engine/include/KestrelLazy.h"

namespace kestrel::tiff {

KESTREL_LAZY_LIBRARY("libtiff.so.6")

KESTREL_LAZY_CALL(TIFFCleanup)
KESTREL_LAZY_CALL(TIFFClientOpenExt)
KESTREL_LAZY_CALL(TIFFClose)
KESTREL_LAZY_CALL(TIFFGetField)
KESTREL_LAZY_CALL(TIFFGetFieldDefaulted)
KESTREL_LAZY_CALL(TIFFIsTiled)
KESTREL_LAZY_CALL(TIFFNumberOfStrips)
KESTREL_LAZY_CALL(TIFFOpen)
KESTREL_LAZY_CALL(TIFFOpenOptionsAlloc)
KESTREL_LAZY_CALL(TIFFOpenOptionsFree)
KESTREL_LAZY_CALL(TIFFOpenOptionsSetErrorHandlerExtR)
KESTREL_LAZY_CALL(TIFFOpenOptionsSetMaxSingleMemAlloc)
KESTREL_LAZY_CALL(TIFFOpenOptionsSetWarningHandlerExtR)
KESTREL_LAZY_CALL(TIFFRGBAImageOK)
KESTREL_LAZY_CALL(TIFFRawStripSize)
KESTREL_LAZY_CALL(TIFFReadDirectory)
KESTREL_LAZY_CALL(TIFFReadEncodedStrip)
KESTREL_LAZY_CALL(TIFFReadRGBAImageOriented)
KESTREL_LAZY_CALL(TIFFReadRawStrip)
KESTREL_LAZY_CALL(TIFFReadTile)
KESTREL_LAZY_CALL(TIFFSetField)
KESTREL_LAZY_CALL(TIFFStripSize)
KESTREL_LAZY_CALL(TIFFTileSize)
KESTREL_LAZY_CALL(TIFFWriteDirectory)
KESTREL_LAZY_CALL(TIFFWriteEncodedStrip)
KESTREL_LAZY_CALL(TIFFWriteRawStrip)

}  // namespace kestrel::tiff
