/*
 * Lets .NET create, connect, call and delete the native callback objects through flat functions. A
 * new_ export makes a director behind a base-class pointer, and director_connect then gives it
 * delegates; from there a virtual call on the object leads out to .NET. The operations come in
 * pairs: the plain export dispatches virtually, while its SwigExplicit twin names the base class
 * and so runs the native default. The work sits in a lambda handed to a frame function, so string
 * conversion and the call itself happen inside that frame.
 */
#include "model/interop/CallbackExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

// new_ without a frame, delete_ in a full frame, DisposeChildren that only
// opens and closes the frame, and director_connect that stores the delegate
// only on a director.
#define KESTREL_CALLBACK_COMMON(Net, Native, NewVariant)                                                     \
  KESTREL_EXPORT int CSharp_new_##Net() {                                                                    \
    return frame::NewVariant({}, [] { return std::unique_ptr<Native>(new SwigDirector_##Net); },             \
                             frame::DeliverNew{FactoryClass::Net});                                          \
  }                                                                                                          \
  KESTREL_EXPORT void CSharp_delete_##Net(Native* self) {                                                   \
    frame::Standard({Self(self, #Native)}, [&] { delete self; });                                           \
  }                                                                                                          \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Native* self) {                                        \
    frame::FramedNoHandlers({Self(self, #Native)}, [] {});                                                  \
  }                                                                                                          \
  KESTREL_EXPORT void CSharp_##Net##_director_connect(Native* self, SwigDirector_##Net::CallDelegate call) { \
    frame::Plain({Self(self, #Native)}, [&] {                                                                \
      if (auto* director = dynamic_cast<SwigDirector_##Net*>(self)) director->Connect(call);                 \
    });                                                                                                      \
  }

// The first argument forms the export names, the director class and the FactoryClass entry; the
// second is the native base, and the third picks the frame function for new_. Here
// CSharp_new_CancelProc makes a SwigDirector_CancelProc whose call_ is null, so Call answers false
// until director_connect stores a delegate. Connecting null later brings that default back. The
// stored function pointer does not keep the .NET delegate alive, so .NET must hold a reference to
// it while it can be called.
KESTREL_CALLBACK_COMMON(CancelProc, CCancelProc, Plain)
KESTREL_CALLBACK_COMMON(PrintCancelProc, CPrintCancelProc, Plain)
KESTREL_CALLBACK_COMMON(RenderProgressProc, CRenderProgressProc, Plain)
KESTREL_CALLBACK_COMMON(PrintProgressProc, CPrintProgressProc, Plain)
KESTREL_CALLBACK_COMMON(ReportProc, CReportProc, Plain)
KESTREL_CALLBACK_COMMON(PDFObjectEnumProc, CPDFObjectEnumProc, Plain)

KESTREL_EXPORT unsigned int CSharp_CancelProc_Call(CCancelProc* self) {
  // On a director this reaches the connected delegate, and an answer other than 0 counts as true,
  // so 2 means the same as 1. The lambda does not use self after Call, since the delegate may have
  // deleted it.
  return frame::Standard({Self(self, "CCancelProc")}, [&] { return self->Call(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_CancelProc_CallSwigExplicitCancelProc(CCancelProc* self) {
  // The qualified name switches off virtual dispatch. A .NET override that calls its base must
  // come here: through CSharp_CancelProc_Call it would reach the director, its delegate and the
  // override again without end.
  return frame::Standard({Self(self, "CCancelProc")}, [&] { return self->CCancelProc::Call(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_PrintCancelProc_Call(CPrintCancelProc* self) {
  // CPrintCancelProc shares no native base with CCancelProc, though both directors take the same
  // delegate type, so a pointer to one must not be passed to the exports of the other.
  return frame::Standard({Self(self, "CPrintCancelProc")}, [&] { return self->Call(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT unsigned int CSharp_PrintCancelProc_CallSwigExplicitPrintCancelProc(CPrintCancelProc* self) {
  return frame::Standard({Self(self, "CPrintCancelProc")}, [&] { return self->CPrintCancelProc::Call(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_RenderProgressProc_Call(CRenderProgressProc* self, float progress, win::BSTR text,
                                                   int stage) {
  // BstrToWString runs inside the lambda and gives the callback a string of its own instead of the
  // caller's BSTR. progress and stage pass on without a range check: 1.5 arrives as 1.5.
  frame::Standard({Self(self, "CRenderProgressProc"), frame::String(text)},
                  [&] { self->Call(progress, BstrToWString(text), stage); });
}

KESTREL_EXPORT void CSharp_RenderProgressProc_CallSwigExplicitRenderProgressProc(CRenderProgressProc* self,
                                                                                 float progress, win::BSTR text,
                                                                                 int stage) {
  frame::Standard({Self(self, "CRenderProgressProc"), frame::String(text)},
                  [&] { self->CRenderProgressProc::Call(progress, BstrToWString(text), stage); });
}

KESTREL_EXPORT void CSharp_PrintProgressProc_Call(CPrintProgressProc* self, int page, int total, float progress,
                                                  win::BSTR text, int stage) {
  // page and total are both plain ints, so swapping them would still compile. They are not
  // compared either: page 5 of 3 reaches the callback as it is.
  frame::Standard({Self(self, "CPrintProgressProc"), frame::String(text)},
                  [&] { self->Call(page, total, progress, BstrToWString(text), stage); });
}

KESTREL_EXPORT void CSharp_PrintProgressProc_CallSwigExplicitPrintProgressProc(CPrintProgressProc* self, int page,
                                                                               int total, float progress,
                                                                               win::BSTR text, int stage) {
  frame::Standard({Self(self, "CPrintProgressProc"), frame::String(text)},
                  [&] { self->CPrintProgressProc::Call(page, total, progress, BstrToWString(text), stage); });
}

KESTREL_EXPORT void CSharp_ReportProc_Call(CReportProc* self, int kind, win::BSTR message, win::BSTR text) {
  // This path does not go through EngineReportProc, so no engine text is put in for a missing
  // message. Both strings are converted before Call starts, in an order C++ leaves open, and if
  // either conversion throws the procedure is not called.
  frame::Standard({Self(self, "CReportProc"), frame::String(message), frame::String(text)},
                  [&] { self->Call(kind, BstrToWString(message), BstrToWString(text)); });
}

KESTREL_EXPORT void CSharp_ReportProc_CallSwigExplicitReportProc(CReportProc* self, int kind, win::BSTR message,
                                                                 win::BSTR text) {
  frame::Standard({Self(self, "CReportProc"), frame::String(message), frame::String(text)},
                  [&] { self->CReportProc::Call(kind, BstrToWString(message), BstrToWString(text)); });
}

KESTREL_EXPORT unsigned int CSharp_PDFObjectEnumProc_Call(CPDFObjectEnumProc* self, CPDFObject* key,
                                                          CPDFObject* value) {
  // key and value are left out of the frame's argument list, so null goes through to Call. The
  // 16-bit answer is widened without sign: 0xFFFF comes back as 65535.
  return frame::Standard({Self(self, "CPDFObjectEnumProc")},
                         [&] { return static_cast<unsigned int>(self->Call(key, value)); });
}

KESTREL_EXPORT unsigned int CSharp_PDFObjectEnumProc_CallSwigExplicitPDFObjectEnumProc(CPDFObjectEnumProc* self,
                                                                                       CPDFObject* key,
                                                                                       CPDFObject* value) {
  return frame::Standard({Self(self, "CPDFObjectEnumProc")},
                         [&] { return static_cast<unsigned int>(self->CPDFObjectEnumProc::Call(key, value)); });
}

// ---- ProgressMonitor ----

KESTREL_EXPORT int CSharp_new_ProgressMonitor() {
  // The director starts with its seven delegates null, and CSharp_ProgressMonitor_director_connect
  // fills them in. It is held by a base-class pointer, the type the other exports take as self.
  return frame::Standard({}, [] { return std::unique_ptr<CProgressMonitor>(new SwigDirector_ProgressMonitor); },
                         frame::DeliverNew{FactoryClass::ProgressMonitor});
}

KESTREL_EXPORT void CSharp_delete_ProgressMonitor(CProgressMonitor* self) {
  // Deleting through the base pointer destroys the whole director, because the destructor of
  // CProgressMonitor is virtual.
  frame::Standard({Self(self, "CProgressMonitor")}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_ProgressMonitor_DisposeChildren(CProgressMonitor* self) {
  frame::FramedNoHandlers({Self(self, "CProgressMonitor")}, [] {});
}

KESTREL_EXPORT void CSharp_ProgressMonitor_director_connect(
    CProgressMonitor* self, SwigDirector_ProgressMonitor::VoidDelegate begin, SwigDirector_ProgressMonitor::VoidDelegate end,
    SwigDirector_ProgressMonitor::IntInDelegate setDuration, SwigDirector_ProgressMonitor::IntInDelegate setCurrentValue,
    SwigDirector_ProgressMonitor::IntOutDelegate getDuration,
    SwigDirector_ProgressMonitor::IntOutDelegate getCurrentValue, SwigDirector_ProgressMonitor::TextDelegate setText) {
  frame::Plain({Self(self, "CProgressMonitor")}, [&] {
    // A monitor that is not a director is skipped without an error. Neighbouring delegates share a
    // type, such as begin with end and setDuration with setCurrentValue, so a swap in this list
    // compiles and shows only as wrong calls at run time.
    if (auto* director = dynamic_cast<SwigDirector_ProgressMonitor*>(self)) {
      director->Connect(begin, end, setDuration, setCurrentValue, getDuration, getCurrentValue, setText);
    }
  });
}

// The operations, once through the virtual call and once to the default.
#define KESTREL_MONITOR_OPS(Suffix, Scope)                                                                      \
  KESTREL_EXPORT void CSharp_ProgressMonitor_BeginOperation##Suffix(CProgressMonitor* self) {                   \
    frame::Standard({Self(self, "CProgressMonitor")}, [&] { self->Scope BeginOperation(); });                   \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_ProgressMonitor_EndOperation##Suffix(CProgressMonitor* self) {                     \
    frame::Standard({Self(self, "CProgressMonitor")}, [&] { self->Scope EndOperation(); });                     \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetDuration##Suffix(CProgressMonitor* self, int value) {           \
    frame::Standard({Self(self, "CProgressMonitor")}, [&] { self->Scope SetDuration(value); });                 \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetCurrentValue##Suffix(CProgressMonitor* self, int value) {       \
    frame::Standard({Self(self, "CProgressMonitor")}, [&] { self->Scope SetCurrentValue(value); });             \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_ProgressMonitor_GetDuration##Suffix(CProgressMonitor* self) {                       \
    return frame::Standard({Self(self, "CProgressMonitor")}, [&] { return self->Scope GetDuration(); });        \
  }                                                                                                             \
  KESTREL_EXPORT int CSharp_ProgressMonitor_GetCurrentValue##Suffix(CProgressMonitor* self) {                   \
    return frame::Standard({Self(self, "CProgressMonitor")}, [&] { return self->Scope GetCurrentValue(); });    \
  }                                                                                                             \
  KESTREL_EXPORT void CSharp_ProgressMonitor_SetText##Suffix(CProgressMonitor* self, win::BSTR text) {          \
    frame::Standard({Self(self, "CProgressMonitor"), frame::String(text)},                                      \
                    [&] { self->Scope SetText(BstrToWString(text)); });                                         \
  }
// Empty arguments leave the export names bare and the call virtual: self->SetDuration(value). The
// second use yields self->CProgressMonitor::SetDuration(value), which writes the public field: 200
// sets Duration to 200, and the explicit GetDuration returns it. The defaults do not tie the
// fields together, so a CurrentValue of 250 beside that Duration is kept.
KESTREL_MONITOR_OPS(, )
KESTREL_MONITOR_OPS(SwigExplicitProgressMonitor, CProgressMonitor::)
