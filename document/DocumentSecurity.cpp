// Document security for the next save, and permission requests.
#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstring>
#include <stdexcept>

#include "KestrelSecurityTypes.h"
#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"

namespace kestrel {

using QM::Framework::ToNarrowString;

namespace {

constexpr ASInt32 kTargetDocument = 1;
constexpr ASInt32 kTargetPage = 2;
constexpr ASInt32 kOperationSecure = 9;
constexpr ASInt32 kAnswerAskPage = 3;

// The narrow form of a password, checked to fit its field with its NUL.
// The message never repeats the password.
std::string FieldPassword(const std::u16string& password) {
  std::string narrow = QM::Framework::ToNarrowPasswordString(password);
  if (narrow.size() >= kSecurityPasswordBytes) throw std::runtime_error("Password is too long");
  return narrow;
}

void CopyPassword(char (&field)[kSecurityPasswordBytes], const std::string& password) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, password.data(), password.size());
}

void CheckMayChangeSecurity(PDDoc doc) {
  if (engine::PDModel::PermRequest(doc, kTargetDocument, kOperationSecure, nullptr) != 0) {
    throw std::runtime_error("Cannot change security settings");
  }
}

// Clears the copies of the passwords once the engine took the record.
struct Wipe {
  std::string& text;
  ~Wipe() {
    std::fill(text.begin(), text.end(), '\0');
  }
};

}  // namespace

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second) {
  Secure(permissions, first, second, 0, true);
}

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
                       std::int32_t type) {
  Secure(permissions, first, second, type, true);
}

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
                       std::int32_t type, bool flag) {
  const PDDoc doc = GetPDDoc();
  // Both passwords are converted before anything changes.
  std::string owner = first != nullptr ? FieldPassword(*first) : std::string();
  std::string user = second != nullptr ? FieldPassword(*second) : std::string();
  const Wipe wipeOwner{owner};
  const Wipe wipeUser{user};

  const ASAtom current = engine::PDModel::GetCryptHandler(doc);
  if (current != ASAtomNull) CheckMayChangeSecurity(doc);

  ASAtom handler = ASAtomNull;
  ASInt32 keyLength = 0;
  switch (type) {
    case 1:
    case 2:
      handler = engine::Core::AtomFromString("Standard");
      keyLength = 32;
      break;
    case 0:
      if (current == ASAtomNull) {
        handler = engine::Core::AtomFromString("Standard");
        keyLength = 16;
      } else {
        handler = current;
        const auto* data = static_cast<const StandardSecurityRecord*>(engine::PDModel::GetSecurityData(doc));
        keyLength = data != nullptr ? data->keyLength : 16;
      }
      break;
    default:
      throw std::runtime_error("Unsupported encryption type");
  }
  engine::PDModel::SetCryptHandler(doc, handler);
  auto& record = *static_cast<StandardSecurityRecord*>(engine::PDModel::NewSecurityData(doc));
  if (type != 0) {
    record.version = 5;
    record.revision = type == 1 ? 5 : 6;
  }
  record.keyLength = keyLength;
  if (second != nullptr) {
    record.newUserPassword = 1;
    record.hasUserPassword = 1;
    CopyPassword(record.userPassword, user);
  } else {
    record.hasUserPassword = 0;
  }
  if (first != nullptr) {
    record.newOwnerPassword = 1;
    record.hasOwnerPassword = 1;
    CopyPassword(record.ownerPassword, owner);
  } else {
    record.hasOwnerPassword = 0;
  }
  record.permissions = static_cast<ASUns32>(permissions) | 0x8001u;
  record.encryptMetadata = flag ? 1 : 0;
  engine::PDModel::SetSecurityData(doc, &record);
  // The engine copied the record; its draft keeps no password.
  CopyPassword(record.userPassword, {});
  CopyPassword(record.ownerPassword, {});
  if (first != nullptr) Impl()->password = boost::make_shared<UTF16String>(*first);
}

void CDocument::Unsecure() {
  const PDDoc doc = GetPDDoc();
  if (engine::PDModel::GetCryptHandler(doc) == ASAtomNull) return;
  CheckMayChangeSecurity(doc);
  engine::PDModel::SetCryptHandler(doc, ASAtomNull);
}

bool CDocument::PermRequest(std::int32_t operation) {
  const PDDoc doc = GetPDDoc();
  ASInt32 answer = engine::PDModel::PermRequest(doc, kTargetDocument, operation, nullptr);
  if (answer == kAnswerAskPage) answer = engine::PDModel::PermRequest(doc, kTargetPage, operation, nullptr);
  return answer == 0;
}

bool CDocument::PermRequest(const std::u16string& password, std::int32_t operation) {
  const PDDoc doc = GetPDDoc();
  OpenAuthorization auth;
  auth.operation = operation;
  auth.password = QM::Framework::ToNarrowPasswordString(password);
  const Wipe wipe{auth.password};
  const ASBool granted = OpenAuthorizationCallback(doc, &auth);
  if (auth.errorCode != 0) RaiseDocumentError(auth.errorCode, u"");
  return granted == 1;
}

}  // namespace kestrel
