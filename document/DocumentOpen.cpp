// Opening documents from files, with and without a password.
#include <boost/make_shared.hpp>
#include <stdexcept>

#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/EnginePathName.h"
#include "objects/PDFObject.h"

namespace kestrel {

using QM::Framework::ToNarrowString;

namespace {

void CloseEngineDocument(PDDoc doc) { engine::PDModel::CloseDocument(doc); }

// Turns a refusing answer of the permission request into its error; prefix
// is "<path>: " or empty.
void CheckOpenStatus(std::int16_t status, const std::string& prefix) {
  switch (status) {
    case -1:
      throw std::runtime_error(prefix + "Invalid password. Document open request denied!");
    case 1:
      throw std::runtime_error(prefix + "Target object unknown for the permisson request.");
    case 2:
      throw std::runtime_error(prefix + "Target operation unknown for the permission request.");
    default:
      return;
  }
}

// The outcome of an open with a password: the open's own engine error
// first, then one the callback kept (both titled), then a refusing answer
// (its message after prefix). A refused document is closed before its
// error is raised.
PDDoc Authorized(PDDoc doc, ASErrorCode code, const OpenAuthorization& auth, const std::u16string& title,
                 const std::string& prefix) {
  if (code != 0) RaiseDocumentError(code, title);
  EngineHandleGuard<PDDoc> opened(&CloseEngineDocument, doc);
  if (auth.errorCode != 0) RaiseDocumentError(auth.errorCode, title);
  CheckOpenStatus(auth.status, prefix);
  opened.Dismiss();
  return doc;
}

PDDoc OpenPath(const std::u16string& path) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    EnginePathName name(path);
    doc = engine::PDModel::OpenDocument(name.Get(), nullptr, nullptr, 1);
  });
  if (code != 0) RaiseDocumentError(code, path);
  return doc;
}

PDDoc OpenPathWithPassword(const std::u16string& path, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    EnginePathName name(path);
    const ASCallback callback =
        engine::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    const ASFileSys fs = engine::OrbiSupport::DefaultFileSys();
    doc = engine::PDModel::OpenDocumentWithAuth(name.Get(), fs, callback, &auth, flag ? 1 : 0);
  });
  return Authorized(doc, code, auth, path, ToNarrowString(path) + ": ");
}

PDDoc OpenFileWithPassword(ASFile file, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    const ASCallback callback =
        engine::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    doc = engine::PDModel::OpenDocumentFromFileWithAuth(file, callback, &auth, flag ? 1 : 0);
  });
  return Authorized(doc, code, auth, u"Error opening document", "");
}

}  // namespace

ASBool OpenAuthorizationCallback(PDDoc doc, void* data) {
  auto& record = *static_cast<OpenAuthorization*>(data);
  record.status = 0;
  record.errorCode = 0;
  record.errorCode = CatchEngineError([&] {
    record.status = static_cast<std::int16_t>(
        engine::PDModel::PermRequest(doc, 1, record.operation, const_cast<char*>(record.password.c_str())));
  });
  if (record.errorCode != 0) return 0xFFFF;
  return record.status == 0 ? 1 : 0;
}

CDocument::CDocument(const std::u16string& path) : CDocument(RegisterDocumentImpl(OpenPath(path))) {
  Impl()->fileName = boost::make_shared<UTF16String>(path);
}

CDocument::CDocument(const std::u16string& path, const std::u16string& password, std::int32_t operation, bool flag)
    : CDocument([&] {
        OpenAuthorization auth;
        auth.operation = operation;
        auth.password = QM::Framework::ToNarrowPasswordString(password);
        return RegisterDocumentImpl(OpenPathWithPassword(path, auth, flag));
      }()) {
  Impl()->fileName = boost::make_shared<UTF16String>(path);
  Impl()->password = boost::make_shared<UTF16String>(password);
}

CDocument::CDocument(ASFile file, CDotNetStreamFile*)
    : CDocument(RegisterDocumentImpl(engine::PDModel::OpenDocumentFromFile(file, nullptr, 1))) {
  Impl()->engineFile = file;
}

CDocument::CDocument(ASFile file, CDotNetStreamFile*, const std::u16string& password, std::int32_t operation,
                     bool flag)
    : CDocument([&] {
        OpenAuthorization auth;
        auth.operation = operation;
        auth.password = QM::Framework::ToNarrowPasswordString(password);
        return RegisterDocumentImpl(OpenFileWithPassword(file, auth, flag));
      }()) {
  Impl()->password = boost::make_shared<UTF16String>(password);
  Impl()->engineFile = file;
}

}  // namespace kestrel
