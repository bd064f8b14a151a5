/*
 * Gives .NET its flat entry points for creating, saving, closing and deleting documents. Work runs
 * inside a frame call, which takes the argument checks and a body that converts the strings and
 * calls CDocument. Constructors also hand the frame a delivery step that turns the new object into
 * the returned int. Opening from a stream takes two frames in a row: the first opens the engine
 * file, the second builds the document that takes it over.
 */
#include "model/documents/DocumentExports.h"

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/framework/Exceptions.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Export.h"
#include "model/interop/StreamFile.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

KESTREL_EXPORT int CSharp_new_Document__SWIG_0() {
  // The body returns a unique_ptr, so ownership passes to the frame and its delivery step; nothing
  // here keeps the document.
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
        // The flag arrives as an int and any nonzero value counts as true: 2 and 1 both permit
        // repairs, 0 does not.
        return std::make_unique<CDocument>(BstrToWString(path), BstrToWString(password), operation, flag != 0);
      },
      frame::DeliverNew{FactoryClass::Document});
}

namespace {

// Opens the engine file of a .NET stream; a failure is a library error.
ASFile OpenStreamFile(CDotNetStreamFile* stream) {
  ASFile file = nullptr;
  // The stream has no path, so its own pointer is passed as the path name, for the stream file
  // system to interpret.
  const ASErrorCode code = binding::OrbiSupport::FileSysOpenFile(GetStreamFileSystem(),
                                                                reinterpret_cast<ASPathName>(stream), 0, &file);
  if (code != 0) throw kestrel::framework::KestrelLibraryError(code, u"", u"", u"");
  return file;
}

void CloseStreamFile(ASFile file) { binding::release::OrbiSupport::FileClose(file); }

// Opens the document of a stream; the engine file is closed again when no
// document takes it.
template <class Make>
int NewStreamDocument(CDotNetStreamFile* stream, std::initializer_list<frame::Check> checks, Make make) {
  // Stays null when the first frame ends without an opened file, which is how the code after it
  // learns of the failure.
  ASFile file = nullptr;
  // Its own catch path has no library clause: a failure to open the stream
  // reaches .NET as an application error with the library error's text.
  frame::Library(checks, [&] {
    EngineExceptionFrame engineFrame;
    file = OpenStreamFile(stream);
  });
  // The failure was already reported by the first frame, so 0 just means that there is no
  // document.
  if (file == nullptr) return 0;
  // Closed again unless a document takes it. The open has reported its
  // failure already: one of the close (an engine that a stream's callback
  // terminated, say) adds nothing.
  EngineGuard<ASFile> unclaimed(&CloseStreamFile, file);
  return frame::Standard(
      {},
      [&] {
        // The order matters: if make throws, the guard is still armed and closes the file. Once
        // make returns, the document closes the file itself, and a guard left armed would close it
        // a second time.
        std::unique_ptr<CDocument> document = make(file);
        unclaimed.Dismiss();
        return document;
      },
      frame::DeliverNew{FactoryClass::Document});
}

}  // namespace

KESTREL_EXPORT int CSharp_new_Document__SWIG_4(CDotNetStreamFile* stream) {
  return NewStreamDocument(stream, {}, [&](ASFile file) { return std::make_unique<CDocument>(file, stream); });
}

KESTREL_EXPORT int CSharp_new_Document__SWIG_5(CDotNetStreamFile* stream, win::BSTR password, int operation, int flag) {
  // The password is converted only after the file is open; should that throw, the guard in
  // NewStreamDocument closes the file. Capturing by reference is fine because the lambda runs
  // before that call returns.
  return NewStreamDocument(stream, {frame::String(password)}, [&](ASFile file) {
    return std::make_unique<CDocument>(file, stream, BstrToWString(password), operation, flag != 0);
  });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_4(CDocument* self, int flags, CDotNetStreamFile* stream,
                                                 CProgressMonitor* monitor, CCancelProc* cancel) {
  // Uses the same file system as opening from a stream, so the engine reaches the .NET stream the
  // same way in both directions.
  frame::Standard({Self(self, "CDocument")},
                  [&] { self->Save(flags, stream, GetStreamFileSystem(), monitor, cancel); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_5(CDocument* self, int flags, CDotNetStreamFile* stream) {
  frame::Standard({Self(self, "CDocument")}, [&] { self->Save(flags, stream, GetStreamFileSystem()); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_0(CDocument* self, int flags, win::BSTR path) {
  frame::Standard({Self(self, "CDocument"), frame::String(path)}, [&] { self->Save(flags, BstrToWString(path)); });
}

KESTREL_EXPORT void CSharp_Document_Save__SWIG_1(CDocument* self, int flags, win::BSTR path, CProgressMonitor* monitor,
                                                 CCancelProc* cancel) {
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

KESTREL_EXPORT void CSharp_delete_Document(CDocument* self) {
  // Deletes this handle only: the implementation is shared, so other handles on the same document
  // keep it alive. A callback may get here during a save, which FacadeWatch allows for.
  frame::Standard({Self(self, "CDocument")}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Document_DisposeChildren(CDocument* self) {
  // Goes to the disposable behind the handle rather than through Close, so only the children are
  // disposed.
  frame::Standard({Self(self, "CDocument")}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT void CSharp_Document_Close(CDocument* self) {
  // The CDocument object outlives the close and still has to be released through
  // CSharp_delete_Document.
  frame::Standard({Self(self, "CDocument")}, [&] { self->Close(); });
}
