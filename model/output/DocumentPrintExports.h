// The document's printing and PostScript export exports.
#pragma once

#include "model/documents/Document.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Callbacks.h"
#include "model/output/PrintUserParams.h"
#include "win/Types.h"

// One engine print job. The parameters, cancel and progress procedures stay
// the caller's and are hooked in for the job only; the procedures may be
// null, and those the overload lacks are null (so for every export here).
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_0(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params, win::BSTR path);
// The cancel object must live until the call returns, since the engine may ask it at any point of
// the job.
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_1(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params,
                                                               kestrel::CPrintCancelProc* cancel, win::BSTR path);
// An exception thrown in a callback is raised once the job has ended, ahead of any engine error;
// if both objects hold one, the one from cancel is raised.
KESTREL_EXPORT void CSharp_Document_ExportAsPostScript__SWIG_2(kestrel::CDocument* self,
                                                               kestrel::CPrintUserParams* params,
                                                               kestrel::CPrintCancelProc* cancel,
                                                               kestrel::CPrintProgressProc* progress, win::BSTR path);
// Brings the params' device settings up to date before the job starts, so changes made to params
// up to this call count.
KESTREL_EXPORT void CSharp_Document_Print__SWIG_0(kestrel::CDocument* self, kestrel::CPrintUserParams* params);
KESTREL_EXPORT void CSharp_Document_Print__SWIG_1(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                  kestrel::CPrintCancelProc* cancel);
// progress also hears of the start and end of pages, through notifications registered for the
// length of the job.
KESTREL_EXPORT void CSharp_Document_Print__SWIG_2(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                  kestrel::CPrintCancelProc* cancel,
                                                  kestrel::CPrintProgressProc* progress);
// Runs with EmitToFile 0 and EmitToPrinter 1 and names the file in OutFileName, whereas
// ExportAsPostScript uses 1 and 0 and writes to a stream. After either one params read 0 and 1,
// whatever they held before.
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_0(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        win::BSTR path);
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_1(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        kestrel::CPrintCancelProc* cancel, win::BSTR path);
// The params' former output file name is put back when the job ends, also after a failure.
KESTREL_EXPORT void CSharp_Document_PrintToFile__SWIG_2(kestrel::CDocument* self, kestrel::CPrintUserParams* params,
                                                        kestrel::CPrintCancelProc* cancel,
                                                        kestrel::CPrintProgressProc* progress, win::BSTR path);
