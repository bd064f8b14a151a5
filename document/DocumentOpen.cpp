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

PDDoc OpenPath(const std::u16string& path) {
  PDDoc doc = nullptr;
  ASErrorCode code = 0;
  try {
    ObjectModelEngineFrame frame;
    EnginePathName name(path);
    doc = engine::PDModel::OpenDocument(name.Get(), nullptr, nullptr, 1);
  } catch (const VKestrelException::ASExceptionInfo&) {
    code = engine::Core::GetErrorCode();
  }
  if (code != 0) RaiseDocumentError(code, path);
  return doc;
}

PDDoc OpenPathWithPassword(const std::u16string& path, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  ASErrorCode code = 0;
  try {
    ObjectModelEngineFrame frame;
    EnginePathName name(path);
    const ASCallback callback =
        engine::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    const ASFileSys fs = engine::OrbiSupport::DefaultFileSys();
    doc = engine::PDModel::OpenDocumentWithAuth(name.Get(), fs, callback, &auth, flag ? 1 : 0);
  } catch (const VKestrelException::ASExceptionInfo&) {
    code = engine::Core::GetErrorCode();
  }
  if (code != 0) RaiseDocumentError(code, path);
  // A document the request refused is closed before its error is raised.
  EngineHandleGuard<PDDoc> opened(&CloseEngineDocument, doc);
  if (auth.errorCode != 0) RaiseDocumentError(auth.errorCode, path);
  CheckOpenStatus(auth.status, ToNarrowString(path) + ": ");
  opened.Dismiss();
  return doc;
}

PDDoc OpenFileWithPassword(ASFile file, OpenAuthorization& auth, bool flag) {
  PDDoc doc = nullptr;
  ASErrorCode code = 0;
  try {
    ObjectModelEngineFrame frame;
    const ASCallback callback =
        engine::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&OpenAuthorizationCallback));
    doc = engine::PDModel::OpenDocumentFromFileWithAuth(file, callback, &auth, flag ? 1 : 0);
  } catch (const VKestrelException::ASExceptionInfo&) {
    code = engine::Core::GetErrorCode();
  }
  if (code != 0) RaiseDocumentError(code, u"Error opening document");
  EngineHandleGuard<PDDoc> opened(&CloseEngineDocument, doc);
  if (auth.errorCode != 0) RaiseDocumentError(auth.errorCode, u"Error opening document");
  CheckOpenStatus(auth.status, "");
  opened.Dismiss();
  return doc;
}

}  // namespace

ASBool OpenAuthorizationCallback(PDDoc doc, void* data) {
  auto& record = *static_cast<OpenAuthorization*>(data);
  record.status = 0;
  record.errorCode = 0;
  try {
    ObjectModelEngineFrame frame;
    record.status = static_cast<std::int16_t>(
        engine::PDModel::PermRequest(doc, 1, record.operation, const_cast<char*>(record.password.c_str())));
  } catch (const VKestrelException::ASExceptionInfo&) {
    record.errorCode = engine::Core::GetErrorCode();
    return 0xFFFF;
  }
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
