/*
 * Passes .NET's requests to embed a document's fonts on to the matching EmbedFonts overload of
 * CDocument.
 */
#include "document/DocumentFontsExports.h"

#include "interop/CallbackClasses.h"
#include "interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_0(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(); });
}

// Bit 0x10000 has no effect on this path, since EmbedFonts masks it off: 0x10001 reaches the
// engine as 1.
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_1(CDocument* self, int flags) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(flags); });
}

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_2(CDocument* self, int flags, CProgressMonitor* monitor,
                                                       CCancelProc* cancel, CReportProc* report) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->EmbedFonts(flags, monitor, cancel, report); });
}
