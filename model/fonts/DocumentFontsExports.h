// The font exports of Document: embedding its fonts.
#pragma once

#include "model/documents/Document.h"
#include "model/fonts/FontExports.h"
#include "model/interop/Callbacks.h"

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_0(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_1(kestrel::CDocument* self, int flags);
// The monitor, cancel and report procedures stay the caller's; each may be
// null (so below).
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_2(kestrel::CDocument* self, int flags,
                                                       kestrel::CProgressMonitor* monitor,
                                                       kestrel::CCancelProc* cancel, kestrel::CReportProc* report);
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_3(kestrel::CDocument* self, FontVectorNative* fonts);
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_4(kestrel::CDocument* self, FontVectorNative* fonts, int flags);
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_5(kestrel::CDocument* self, FontVectorNative* fonts, int flags,
                                                       kestrel::CProgressMonitor* monitor,
                                                       kestrel::CCancelProc* cancel, kestrel::CReportProc* report);
// A new vector of new font objects, each font once.
KESTREL_EXPORT FontVectorNative* CSharp_Document_GetFonts(kestrel::CDocument* self, int firstPage, int lastPage);
KESTREL_EXPORT FontVectorNative* CSharp_Document_LoadedFonts_get(kestrel::CDocument* self);
