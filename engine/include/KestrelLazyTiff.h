// libtiff reached through dlopen on the first TIFF call rather than linked:
// with the five libraries it needs (WebP, Zstandard, LERC, JBIG-KIT) it is
// a share of every process's start-up, and only TIFF import and export and
// CCITT fax streams use it. Call kestrel::tiff::TIFFx(...) where the plain
// libtiff function would be called; its types and macros stay libtiff's.
// Without the library every call returns its type's zero (a null TIFF*
// from TIFFClientOpenExt, so the file fails to open as a damaged one does).
#pragma once

#include <dlfcn.h>
#include <tiffio.h>

#include <type_traits>

namespace kestrel::tiff {

// The library's handle, kept for the process's life; null if it is missing.
inline void* Library() {
  static void* const library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
  return library;
}

template <class F>
F* Find(const char* name) {
  void* library = Library();
  return library != nullptr ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

#define KESTREL_LAZY_TIFF(name)                                                      \
  template <class... Args>                                                           \
  auto name(Args... args) -> decltype(::name(args...)) {                             \
    using Function = std::remove_pointer_t<decltype(&::name)>;                       \
    static Function* const function = Find<Function>(#name);                         \
    if (function == nullptr) return decltype(::name(args...))();                     \
    return function(args...);                                                        \
  }

KESTREL_LAZY_TIFF(TIFFCleanup)
KESTREL_LAZY_TIFF(TIFFClientOpenExt)
KESTREL_LAZY_TIFF(TIFFClose)
KESTREL_LAZY_TIFF(TIFFGetField)
KESTREL_LAZY_TIFF(TIFFGetFieldDefaulted)
KESTREL_LAZY_TIFF(TIFFIsTiled)
KESTREL_LAZY_TIFF(TIFFNumberOfStrips)
KESTREL_LAZY_TIFF(TIFFOpen)
KESTREL_LAZY_TIFF(TIFFOpenOptionsAlloc)
KESTREL_LAZY_TIFF(TIFFOpenOptionsFree)
KESTREL_LAZY_TIFF(TIFFOpenOptionsSetErrorHandlerExtR)
KESTREL_LAZY_TIFF(TIFFOpenOptionsSetMaxSingleMemAlloc)
KESTREL_LAZY_TIFF(TIFFOpenOptionsSetWarningHandlerExtR)
KESTREL_LAZY_TIFF(TIFFRGBAImageOK)
KESTREL_LAZY_TIFF(TIFFRawStripSize)
KESTREL_LAZY_TIFF(TIFFReadDirectory)
KESTREL_LAZY_TIFF(TIFFReadEncodedStrip)
KESTREL_LAZY_TIFF(TIFFReadRGBAImageOriented)
KESTREL_LAZY_TIFF(TIFFReadRawStrip)
KESTREL_LAZY_TIFF(TIFFReadTile)
KESTREL_LAZY_TIFF(TIFFSetField)
KESTREL_LAZY_TIFF(TIFFStripSize)
KESTREL_LAZY_TIFF(TIFFTileSize)
KESTREL_LAZY_TIFF(TIFFWriteDirectory)
KESTREL_LAZY_TIFF(TIFFWriteEncodedStrip)
KESTREL_LAZY_TIFF(TIFFWriteRawStrip)

#undef KESTREL_LAZY_TIFF

}  // namespace kestrel::tiff
