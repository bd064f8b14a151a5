/*
 * Makes new CImage objects for .NET, from a path or from a stream. Every export ends in
 * frame::Standard, which takes the arguments to check, a lambda that builds the image and a
 * DeliverNew for the result. The two stream exports share NewStreamImage, which first opens an
 * engine file over the stream, while the path exports convert the string and call a constructor
 * directly.
 */
#include "model/images/ImageImportExports.h"

#include <memory>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;

namespace {

// The engine file of a .NET stream; a failed open is the open's error.
ASFile OpenStreamFile(CDotNetStreamFile* stream) {
  ASFile file = nullptr;
  // The stream pointer itself stands in for the path name, so it has meaning for the stream file
  // system alone.
  const ASErrorCode code = binding::OrbiSupport::FileSysOpenFile(GetStreamFileSystem(),
                                                                reinterpret_cast<ASPathName>(stream), 0, &file);
  // A null file with a zero code is a failure too, so the caller never receives a null file.
  if (code != 0 || file == nullptr) throw kestrel::framework::KestrelLibraryError(code, u"<Stream>", u"", u"");
  return file;
}

int NewStreamImage(CDotNetStreamFile* stream, CDocument* document) {
  return frame::Standard(
      {frame::Ref(stream, "CDotNetStreamFile")},
      [&] {
        // The import closes the file in every case.
        return std::make_unique<CImage>(OpenStreamFile(stream), stream, document);
      },
      frame::DeliverNew{FactoryClass::Image});
}

}  // namespace

KESTREL_EXPORT int CSharp_new_Image__SWIG_0(win::BSTR path) {
  return frame::Standard({frame::String(path)}, [&] { return std::make_unique<CImage>(BstrToWString(path)); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_new_Image__SWIG_1(win::BSTR path, CDocument* document) {
  return frame::Standard({frame::String(path)},
                         [&] { return std::make_unique<CImage>(BstrToWString(path), document); },
                         frame::DeliverNew{FactoryClass::Image});
}

KESTREL_EXPORT int CSharp_new_Image__SWIG_2(CDotNetStreamFile* stream) { return NewStreamImage(stream, nullptr); }

KESTREL_EXPORT int CSharp_new_Image__SWIG_3(CDotNetStreamFile* stream, CDocument* document) {
  return NewStreamImage(stream, document);
}
