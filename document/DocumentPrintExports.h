// The document's printing and PostScript export exports.
#pragma once

#include "document/Document.h"
#include "interop/CallbackClasses.h"
#include "interop/Callbacks.h"
#include "output/PrintUserParams.h"
#include "win/Types.h"

KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_0(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_1(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params,
                                                               kestrel::CPrintCancelProc* cancel, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_2(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params,
                                                               kestrel::CPrintCancelProc* cancel,
                                                               kestrel::CPrintProgressProc* progress, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_Print__SWIG_0(kestrel::CDocument* self, kestrel::CPrintUserParams* params);
KESTREL_EXPORT void CSharp_Document_Print__SWIG_1(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                  kestrel::CPrintCancelProc* cancel);
KESTREL_EXPORT void CSharp_Document_Print__SWIG_2(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                  kestrel::CPrintCancelProc* cancel,
                                                  kestrel::CPrintProgressProc* progress);
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_0(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        win::BSTR path);
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_1(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        kestrel::CPrintCancelProc* cancel, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_2(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        kestrel::CPrintCancelProc* cancel,
                                                        kestrel::CPrintProgressProc* progress, win::BSTR path);
