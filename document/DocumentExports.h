// The exports of Document.
#pragma once

#include "document/Document.h"
#include "interop/Callbacks.h"

// Creates an empty document, while the other creators open one from a path or a stream.
KESTREL_EXPORT int CSharp_new_Document__SWIG_0();
KESTREL_EXPORT int CSharp_new_Document__SWIG_1(win::BSTR path);
KESTREL_EXPORT int CSharp_new_Document__SWIG_2(win::BSTR path, win::BSTR password, int operation, int flag);
// The stream creators follow the path ones: __SWIG_4 takes the stream alone, and __SWIG_5 adds the
// same password, operation and flag as __SWIG_2.
KESTREL_EXPORT int CSharp_new_Document__SWIG_4(kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT int CSharp_new_Document__SWIG_5(kestrel::CDotNetStreamFile* stream, win::BSTR password, int operation,
                                               int flag);
// For streams, __SWIG_4 is the long form with monitor and cancel and __SWIG_5 the short one. For
// paths it is the reverse, with __SWIG_0 short and __SWIG_1 long.
KESTREL_EXPORT void CSharp_Document_Save__SWIG_4(kestrel::CDocument* self, int flags, kestrel::CDotNetStreamFile* stream,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_5(kestrel::CDocument* self, int flags, kestrel::CDotNetStreamFile* stream);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_0(kestrel::CDocument* self, int flags, win::BSTR path);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_1(kestrel::CDocument* self, int flags, win::BSTR path,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
// Names no target; __SWIG_3 is the same with monitor and cancel.
KESTREL_EXPORT void CSharp_Document_Save__SWIG_2(kestrel::CDocument* self, int flags);
KESTREL_EXPORT void CSharp_Document_Save__SWIG_3(kestrel::CDocument* self, int flags,
                                                 kestrel::CProgressMonitor* monitor, kestrel::CCancelProc* cancel);
KESTREL_EXPORT void CSharp_delete_Document(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_DisposeChildren(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_Close(kestrel::CDocument* self);
