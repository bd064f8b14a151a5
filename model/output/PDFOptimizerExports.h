// The exports of PDFOptimizer.
#pragma once

#include "model/documents/Document.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Callbacks.h"
#include "model/interop/StreamFile.h"
#include "model/output/PDFOptimizer.h"
#include "win/Types.h"

// Each successful call makes a separate engine optimizer, to be given up with
// CSharp_delete_PDFOptimizer.
KESTREL_EXPORT int CSharp_new_PDFOptimizer();
KESTREL_EXPORT void CSharp_delete_PDFOptimizer(kestrel::CPDFOptimizer* self);
KESTREL_EXPORT void CSharp_PDFOptimizer_DisposeChildren(kestrel::CPDFOptimizer* self);
// option goes to the engine unchanged, with no range check on this side.
KESTREL_EXPORT int CSharp_PDFOptimizer_GetOption(kestrel::CPDFOptimizer* self, int option);
// Takes effect in the engine's optimizer at once, so it applies to later Optimize calls on the
// same object.
KESTREL_EXPORT void CSharp_PDFOptimizer_SetOption(kestrel::CPDFOptimizer* self, int option, bool value);
// kind selects which group of image settings is meant. The engine keeps four values per kind, and
// each of these getters reads all four to return one.
KESTREL_EXPORT int CSharp_PDFOptimizer_GetMaxResolution(kestrel::CPDFOptimizer* self, int kind);
KESTREL_EXPORT int CSharp_PDFOptimizer_GetResampleToResolution(kestrel::CPDFOptimizer* self, int kind);
KESTREL_EXPORT int CSharp_PDFOptimizer_GetRecompressionType(kestrel::CPDFOptimizer* self, int kind);
KESTREL_EXPORT int CSharp_PDFOptimizer_GetCompressionQuality(kestrel::CPDFOptimizer* self, int kind);
// Changes one value of the kind and writes the other three back as they were, so the setters can
// be called in any order. This value and the resample resolution must fit in 16 signed bits.
KESTREL_EXPORT void CSharp_PDFOptimizer_SetMaxResolution(kestrel::CPDFOptimizer* self, int kind, int value);
KESTREL_EXPORT void CSharp_PDFOptimizer_SetResampleToResolution(kestrel::CPDFOptimizer* self, int kind, int value);
KESTREL_EXPORT void CSharp_PDFOptimizer_SetRecompressionType(kestrel::CPDFOptimizer* self, int kind, int value);
KESTREL_EXPORT void CSharp_PDFOptimizer_SetCompressionQuality(kestrel::CPDFOptimizer* self, int kind, int value);
// Writes an optimised copy; the stream, monitor and cancel procedure stay
// the caller's, used during the call only, and may be null where the
// overload lacks them.
KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_0(kestrel::CPDFOptimizer* self, kestrel::CDocument* document,
                                                        win::BSTR path, kestrel::CProgressMonitor* progress,
                                                        kestrel::CCancelProc* cancel);
// Same as the overload above with no progress reports and no way to cancel.
KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_1(kestrel::CPDFOptimizer* self, kestrel::CDocument* document,
                                                        win::BSTR path);
// The stream must not be null, while progress and cancel may be. It has to stay alive until the
// call returns, as the copy is written through it.
KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_2(kestrel::CPDFOptimizer* self, kestrel::CDocument* document,
                                                        kestrel::CDotNetStreamFile* stream,
                                                        kestrel::CProgressMonitor* progress,
                                                        kestrel::CCancelProc* cancel);
// The stream form without progress or cancel; the stream is checked just as in the full form.
KESTREL_EXPORT void CSharp_PDFOptimizer_Optimize__SWIG_3(kestrel::CPDFOptimizer* self, kestrel::CDocument* document,
                                                        kestrel::CDotNetStreamFile* stream);
