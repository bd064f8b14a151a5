// Document security for the next save, and permission requests.
#include "model/documents/DocumentSecurity.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstring>
#include <stdexcept>

#include "engine/include/KestrelSecurityTypes.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/Document.h"
#include "model/framework/Strings.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;

namespace {

// The first two constants say what a permission request is about, the third is the operation asked
// for, and the last is an answer.
constexpr ASInt32 kTargetDocument = 1;
constexpr ASInt32 kTargetPage = 2;
constexpr ASInt32 kOperationSecure = 9;
constexpr ASInt32 kAnswerAskPage = 3;

// The narrow form of a password, checked to fit its field with its NUL.
// The message never repeats the password.
std::string FieldPassword(const std::u16string& password) {
  std::string narrow = kestrel::framework::ToNarrowPasswordString(password);
  // The comparison is >= because the terminating NUL needs one byte: with a field of N bytes the
  // longest password accepted has N - 1. CopyPassword relies on this check and makes none of its
  // own.
  if (narrow.size() >= kSecurityPasswordBytes) throw std::runtime_error("Password is too long");
  return narrow;
}

// Takes the array by reference so that sizeof covers the whole field, not a pointer. Zeroing first
// leaves no tail of a longer earlier password and supplies the NUL; an empty string simply clears
// the field.
void CopyPassword(char (&field)[kSecurityPasswordBytes], const std::string& password) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, password.data(), password.size());
}

void CheckMayChangeSecurity(PDDoc doc) {
  // Zero is the only answer that lets the change go on; an answer of 3, which PermRequest would
  // follow up with the page, is refused here.
  if (binding::PDModel::PermRequest(doc, kTargetDocument, kOperationSecure, nullptr) != 0) {
    throw std::runtime_error("Cannot change security settings");
  }
}

// Clears the copies of the passwords once the engine took the record.
struct Wipe {
  // A reference, so the caller's own string is overwritten and not a copy. Being a destructor, the
  // wipe also runs when the scope is left by an exception.
  std::string& text;
  ~Wipe() {
    std::fill(text.begin(), text.end(), '\0');
  }
};

}  // namespace

// First is the owner password and second the user password. A null pointer means there is none,
// while a pointer to an empty string still marks the password as present, with a zeroed field.
void DocumentSecurity::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
                              std::int32_t type, bool flag) const {
  const PDDoc doc = document_.GetPDDoc();
  // Both passwords are converted before anything changes.
  std::string owner = first != nullptr ? FieldPassword(*first) : std::string();
  std::string user = second != nullptr ? FieldPassword(*second) : std::string();
  const Wipe wipeOwner{owner};
  const Wipe wipeUser{user};

  // Read before SetCryptHandler replaces it: it decides whether permission must be asked, and type
  // 0 may reuse it.
  const ASAtom current = binding::PDModel::GetCryptHandler(doc);
  if (current != ASAtomNull) CheckMayChangeSecurity(doc);

  ASAtom handler = ASAtomNull;
  ASInt32 keyLength = 0;
  // Types 1 and 2 take the Standard handler with key length 32, and differ only in the revision
  // set below, 5 or 6. An unknown type throws here, before the document is touched.
  switch (type) {
    case 1:
    case 2:
      handler = binding::Core::AtomFromString("Standard");
      keyLength = 32;
      break;
    case 0:
      if (current == ASAtomNull) {
        handler = binding::Core::AtomFromString("Standard");
        keyLength = 16;
      } else {
        // Type 0 on a secured document keeps its handler and key length, falling back to 16 when
        // there is no security data to read.
        handler = current;
        const auto* data = static_cast<const StandardSecurityRecord*>(binding::PDModel::GetSecurityData(doc));
        keyLength = data != nullptr ? data->keyLength : 16;
      }
      break;
    default:
      throw std::runtime_error("Unsupported encryption type");
  }
  binding::PDModel::SetCryptHandler(doc, handler);
  auto& record = *static_cast<StandardSecurityRecord*>(binding::PDModel::NewSecurityData(doc));
  // For type 0 the version and revision stay as NewSecurityData supplied them.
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
  // Bits 0 and 15 are set whatever the caller passes: permissions of 0 are stored as 0x8001, and
  // 0x4 as 0x8005.
  record.permissions = static_cast<ASUns32>(permissions) | 0x8001u;
  record.encryptMetadata = flag ? 1 : 0;
  binding::PDModel::SetSecurityData(doc, &record);
  // The engine copied the record; its draft keeps no password.
  CopyPassword(record.userPassword, {});
  CopyPassword(record.ownerPassword, {});
  // Comes last, so an exception earlier in the method leaves the document's stored password as it
  // was. Without an owner password the stored one also stays.
  if (first != nullptr) document_.Impl()->password = boost::make_shared<UTF16String>(*first);
}

void DocumentSecurity::Unsecure() const {
  const PDDoc doc = document_.GetPDDoc();
  // With no handler there is nothing to remove, so the method returns without asking for
  // permission.
  if (binding::PDModel::GetCryptHandler(doc) == ASAtomNull) return;
  CheckMayChangeSecurity(doc);
  binding::PDModel::SetCryptHandler(doc, ASAtomNull);
}

bool DocumentSecurity::PermRequest(std::int32_t operation) const {
  const PDDoc doc = document_.GetPDDoc();
  ASInt32 answer = binding::PDModel::PermRequest(doc, kTargetDocument, operation, nullptr);
  // The document's answer may defer to the page, and then the second answer decides: 3 followed by
  // 0 grants, 3 followed by 3 refuses.
  if (answer == kAnswerAskPage) answer = binding::PDModel::PermRequest(doc, kTargetPage, operation, nullptr);
  return answer == 0;
}

bool DocumentSecurity::PermRequest(const std::u16string& password, std::int32_t operation) const {
  const PDDoc doc = document_.GetPDDoc();
  OpenAuthorization auth;
  auth.operation = operation;
  auth.password = kestrel::framework::ToNarrowPasswordString(password);
  const Wipe wipe{auth.password};
  // Uses the same callback as opening with a password, here on a document already open. An error
  // kept in auth is raised before the answer is looked at, so a failure isn't mistaken for a plain
  // refusal.
  const ASBool granted = OpenAuthorizationCallback(doc, &auth);
  if (auth.errorCode != 0) RaiseDocumentError(auth.errorCode, u"");
  return granted == 1;
}

}  // namespace kestrel
