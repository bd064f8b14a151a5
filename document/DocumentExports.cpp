/*
 * Carries .NET calls to CDocument: creation, saving, closing and deletion. Each export gives
 * frame::Standard a list with self and the strings it received, then a lambda that does the work.
 * Creators add DeliverNew, which provides the int they return. Strings are converted inside the
 * lambda, so a failure there arises within the frame's call, not in the export's own body.
 */
#include "document/DocumentExports.h"

#include "interop/CallbackClasses.h"
#include "interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

KESTREL_EXPORT int CSharp_new_Document__SWIG_0() {
  // The list is empty because there are no arguments. The unique_ptr owns the document until it is
  // delivered, so a failure before that does not leak it.
  return frame::Standard({}, [] { return std::make_unique<CDocument>(); }, frame::DeliverNew{FactoryClass::Document});
}

KESTREL_EXPORT int CSharp_new_Document__SWIG_1(win::BSTR path) {
  return frame::Standard(
      {frame::String(path)}, [&] { return std::make_unique<CDocument>(BstrToWString(path)); },
      frame::DeliverNew{FactoryClass::Document});
}

KESTREL_EXPORT int CSharp_new_Document__SWIG_2(win::BSTR path, win::BSTR password, int operation, int flag) {
  return frame::Standard(
      {frame::String(path), frame::String(password)},
      [&] {
        // .NET sends the flag as an int, and any nonzero value counts as true: 2 gives true, 0
        // gives false.
        return std::make_unique<CDocument>(BstrToWString(path), BstrToWString(password), operation, flag != 0);
      },
      frame::DeliverNew{FactoryClass::Document});
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_0(CDocument* self, int flags, win::BSTR path) {
  frame::Standard({Self(self, "CDocument"), frame::String(path)}, [&] { self->Save(flags, BstrToWString(path)); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_1(CDocument* self, int flags, win::BSTR path, CProgressMonitor* monitor,
                                                 CCancelProc* cancel) {
  // Only self and the path are listed for the frame; monitor and cancel go to Save as they came.
  frame::Standard({Self(self, "CDocument"), frame::String(path)},
                  [&] { self->Save(flags, BstrToWString(path), monitor, cancel); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_2(CDocument* self, int flags) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Save(flags); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_3(CDocument* self, int flags, CProgressMonitor* monitor,
                                                 CCancelProc* cancel) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Save(flags, monitor, cancel); });
}

// Destroys this CDocument object. Another one may share its implementation, as those from
// FindByPDDoc do.
KESTREL_EXPORT void CSharp_delete_Document(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Document_DisposeChildren(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// Closes the engine's document through the shared implementation but does not free the CDocument,
// so CSharp_delete_Document is still needed afterwards.
KESTREL_EXPORT void CSharp_Document_Close(CDocument* self) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Close(); });
}
