// The font exports of Document: embedding its fonts.
#pragma once

#include "document/Document.h"
#include "interop/Callbacks.h"

KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_0(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_1(kestrel::CDocument* self, int flags);
// Monitor, cancel and report may each be null: EmbedFonts sets up an engine callback only for
// those given. The shorter forms pass null for all three.
KESTREL_EXPORT void CSharp_Document_EmbedFonts__SWIG_2(kestrel::CDocument* self, int flags,
                                                       kestrel::CProgressMonitor* monitor,
                                                       kestrel::CCancelProc* cancel, kestrel::CReportProc* report);
