// The exports of the callback classes and their directors.
#pragma once

#include "model/interop/CallbackClasses.h"
#include "model/interop/Callbacks.h"

// new_, delete_, DisposeChildren and director_connect of a class whose
// director has one Call delegate.
#define KESTREL_CALLBACK_COMMON_DECL(Net, Native)                                                        \
  KESTREL_EXPORT int CSharp_new_##Net();                                                                 \
  KESTREL_EXPORT void CSharp_delete_##Net(kestrel::Native* self);                                       \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(kestrel::Native* self);                            \
  KESTREL_EXPORT void CSharp_##Net##_director_connect(kestrel::Native* self,                            \
                                                      kestrel::SwigDirector_##Net::CallDelegate call);

// The arguments are bare names because the macro adds kestrel:: itself. They must match the pairs
// given to KESTREL_CALLBACK_COMMON, which holds the bodies, and the director must have a
// CallDelegate type.
KESTREL_CALLBACK_COMMON_DECL(CancelProc, CCancelProc)
KESTREL_EXPORT unsigned int CSharp_CancelProc_Call(kestrel::CCancelProc* self);
// Answers the native default, false, even when a delegate is connected, so a .NET override can use
// it as its base call.
KESTREL_EXPORT unsigned int CSharp_CancelProc_CallSwigExplicitCancelProc(kestrel::CCancelProc* self);

KESTREL_CALLBACK_COMMON_DECL(PrintCancelProc, CPrintCancelProc)
KESTREL_EXPORT unsigned int CSharp_PrintCancelProc_Call(kestrel::CPrintCancelProc* self);
// Like its CancelProc counterpart it bypasses the delegate, and the default answer of false lets
// the print job go on.
KESTREL_EXPORT unsigned int CSharp_PrintCancelProc_CallSwigExplicitPrintCancelProc(kestrel::CPrintCancelProc* self);

KESTREL_CALLBACK_COMMON_DECL(RenderProgressProc, CRenderProgressProc)
KESTREL_EXPORT void CSharp_RenderProgressProc_Call(kestrel::CRenderProgressProc* self, float progress, win::BSTR text,
                                                   int stage);
// The native default is empty, so the values are dropped; an override may still call it as its
// base.
KESTREL_EXPORT void CSharp_RenderProgressProc_CallSwigExplicitRenderProgressProc(kestrel::CRenderProgressProc* self,
                                                                                 float progress, win::BSTR text,
                                                                                 int stage);

// The print delegate takes page and total ahead of progress, while the render delegate starts with
// progress, so the two delegate types cannot be exchanged.
KESTREL_CALLBACK_COMMON_DECL(PrintProgressProc, CPrintProgressProc)
KESTREL_EXPORT void CSharp_PrintProgressProc_Call(kestrel::CPrintProgressProc* self, int page, int total,
                                                  float progress, win::BSTR text, int stage);
KESTREL_EXPORT void CSharp_PrintProgressProc_CallSwigExplicitPrintProgressProc(kestrel::CPrintProgressProc* self,
                                                                               int page, int total, float progress,
                                                                               win::BSTR text, int stage);

KESTREL_CALLBACK_COMMON_DECL(ReportProc, CReportProc)
KESTREL_EXPORT void CSharp_ReportProc_Call(kestrel::CReportProc* self, int kind, win::BSTR message, win::BSTR text);
// Reports nothing: the native default ignores the kind and both texts, and a connected delegate is
// not told.
KESTREL_EXPORT void CSharp_ReportProc_CallSwigExplicitReportProc(kestrel::CReportProc* self, int kind,
                                                                 win::BSTR message, win::BSTR text);

KESTREL_CALLBACK_COMMON_DECL(PDFObjectEnumProc, CPDFObjectEnumProc)
// key and value stay the caller's (null passes); a director's delegate gets
// clones of its own, which .NET owns.
KESTREL_EXPORT unsigned int CSharp_PDFObjectEnumProc_Call(kestrel::CPDFObjectEnumProc* self, kestrel::CPDFObject* key,
                                                          kestrel::CPDFObject* value);
// Answers 0 whatever key and value are, which asks for the walk to end. An override that wants the
// walk to go on must not return this result.
KESTREL_EXPORT unsigned int CSharp_PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc(
    kestrel::CPDFObjectEnumProc* self, kestrel::CPDFObject* key, kestrel::CPDFObject* value);

// The monitor is declared by hand because its director takes seven delegates of four types, where
// the common macro expects a single CallDelegate.
KESTREL_EXPORT int CSharp_new_ProgressMonitor();
// Ends the director along with the monitor, so the pointer must not be passed to an export again.
KESTREL_EXPORT void CSharp_delete_ProgressMonitor(kestrel::CProgressMonitor* self);
KESTREL_EXPORT void CSharp_ProgressMonitor_DisposeChildren(kestrel::CProgressMonitor* self);
// Has an effect only on a director, such as CSharp_new_ProgressMonitor makes. It belongs right
// after that call, as the delegates are null until then.
KESTREL_EXPORT void CSharp_ProgressMonitor_director_connect(
    kestrel::CProgressMonitor* self, kestrel::SwigDirector_ProgressMonitor::VoidDelegate begin,
    kestrel::SwigDirector_ProgressMonitor::VoidDelegate end, kestrel::SwigDirector_ProgressMonitor::IntInDelegate setDuration,
    kestrel::SwigDirector_ProgressMonitor::IntInDelegate setCurrentValue,
    kestrel::SwigDirector_ProgressMonitor::IntOutDelegate getDuration,
    kestrel::SwigDirector_ProgressMonitor::IntOutDelegate getCurrentValue,
    kestrel::SwigDirector_ProgressMonitor::TextDelegate setText);
// This list must stay in step with KESTREL_MONITOR_OPS: an operation added to one needs its line
// in the other. The last declaration brings its own semicolon, so a use of the macro needs none.
#define KESTREL_MONITOR_OP_DECL(Suffix)                                                                     \
  KESTREL_EXPORT void CSharp_ProgressMonitor_BeginOperation##Suffix(kestrel::CProgressMonitor* self);       \
  KESTREL_EXPORT void CSharp_ProgressMonitor_EndOperation##Suffix(kestrel::CProgressMonitor* self);         \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetDuration##Suffix(kestrel::CProgressMonitor* self, int value); \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetCurrentValue##Suffix(kestrel::CProgressMonitor* self, int value); \
  KESTREL_EXPORT int CSharp_ProgressMonitor_GetDuration##Suffix(kestrel::CProgressMonitor* self);           \
  KESTREL_EXPORT int CSharp_ProgressMonitor_GetCurrentValue##Suffix(kestrel::CProgressMonitor* self);       \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetText##Suffix(kestrel::CProgressMonitor* self, win::BSTR text);
// The empty suffix gives the virtual form, such as CSharp_ProgressMonitor_SetText; the next use
// gives CSharp_ProgressMonitor_SetTextSwigExplicitProgressMonitor. Seven operations in two forms
// make 14 exports.
KESTREL_MONITOR_OP_DECL()
KESTREL_MONITOR_OP_DECL(SwigExplicitProgressMonitor)
