// Opening documents from files, with and without a password.
#include "model/documents/DocumentOpen.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EnginePathName.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

void CloseEngineDocument(PDDoc doc) { binding::PDModel::CloseDocument(doc); }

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

}  // namespace

PDDoc OpenPath(const std::u16string& path) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    EnginePathName name(path);
    doc = binding::PDModel::OpenDocument(name.Get(), nullptr, nullptr, 1);
  });
  if (code != 0) RaiseDocumentError(code, path);
  return doc;
}

PDDoc OpenPathWithPassword(const std::u16string& path, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    EnginePathName name(path);
    const ASCallback callback =
        binding::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    const ASFileSys fs = binding::OrbiSupport::DefaultFileSys();
    doc = binding::PDModel::OpenDocumentWithAuth(name.Get(), fs, callback, &auth, flag ? 1 : 0);
  });
  return Authorized(doc, code, auth, path, ToNarrowString(path) + ": ");
}

PDDoc OpenFileWithPassword(ASFile file, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    const ASCallback callback =
        binding::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    doc = binding::PDModel::OpenDocumentFromFileWithAuth(file, callback, &auth, flag ? 1 : 0);
  });
  return Authorized(doc, code, auth, u"Error opening document", "");
}

ASBool OpenAuthorizationCallback(PDDoc doc, void* data) {
  auto& record = *static_cast<OpenAuthorization*>(data);
  record.status = 0;
  record.errorCode = 0;
  record.errorCode = CatchEngineError([&] {
    record.status = static_cast<std::int16_t>(
        binding::PDModel::PermRequest(doc, 1, record.operation, const_cast<char*>(record.password.c_str())));
  });
  if (record.errorCode != 0) return 0xFFFF;
  return record.status == 0 ? 1 : 0;
}

}  // namespace kestrel
