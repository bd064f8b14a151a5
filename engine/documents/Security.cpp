// The "Standard" password security of documents: the handler and record
// the next save writes, and what a document's file has now.
#include "engine/documents/Security.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/cos/CosInternal.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// The atom is made on the first call and kept in a local static, so later calls return the same
// value and handlers can be compared with ==.
ASAtom StandardAtom() {
  static const ASAtom atom = Atom("Standard");
  return atom;
}

// Tells of the file as it was opened, whatever security has been chosen since. A locked document
// is answered first, without reaching for its qpdf document; one with no cos document counts as
// not encrypted.
bool FileIsEncrypted(const Document& document) {
  if (document.access == Access::kLocked) return true;
  return document.cos != nullptr && cos::GetCosDocument(document.cos).Pdf().isEncrypted();
}

// Turns a handle into its document. The dereference relies on Fail not returning.
Document& Live(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) Fail(kErrBadParameter);
  return *document;
}

// The functions that read or take a record come through here; the two that only deal with the
// handler use Live, so they also work while the password is still missing.
Document& Unlocked(PDDoc doc) {
  Document& document = Live(doc);
  if (document.access == Access::kLocked) Fail(kErrNeedPassword);
  return document;
}

// The record of a file's encryption; its passwords stay empty.
StandardSecurityRecord FileRecord(QPDF& pdf) {
  StandardSecurityRecord record;
  int R = 0;
  int P = 0;
  int V = 0;
  QPDF::encryption_method_e stream = QPDF::e_none;
  QPDF::encryption_method_e string = QPDF::e_none;
  QPDF::encryption_method_e file = QPDF::e_none;
  // The result is ignored because both callers ask FileIsEncrypted first.
  pdf.isEncrypted(R, P, V, stream, string, file);
  record.revision = R;
  record.version = V;
  // P is a signed int in qpdf; the cast keeps its bits, so -4 becomes 0xFFFFFFFC and single rights
  // can be tested with a mask.
  record.permissions = static_cast<ASUns32>(P);
  QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
  // The record counts bytes while /Length counts bits: 128 gives 16. From version 5 on the length
  // is fixed and /Length is not looked at; without a usable /Length, version 4 gets 16 and the
  // older ones 5.
  if (V >= 5) {
    record.keyLength = 32;
  } else if (V >= 2 && encrypt.getKey("/Length").isInteger()) {
    record.keyLength = static_cast<ASInt32>(encrypt.getKey("/Length").getIntValue() / 8);
  } else {
    record.keyLength = V >= 4 ? 16 : 5;
  }
  // Only the method for streams decides this; those for strings and embedded files are fetched
  // because the call returns them, but do not enter the record.
  record.aes = stream == QPDF::e_aes || stream == QPDF::e_aesv3 ? 1 : 0;
  QPDFObjectHandle metadata = encrypt.getKey("/EncryptMetadata");
  // Only an explicit false gives 0; a missing entry, or one that is not a boolean, counts as true.
  record.encryptMetadata = metadata.isBool() && !metadata.getBoolValue() ? 0 : 1;
  return record;
}

// A password field must hold its NUL.
bool Terminated(const char (&field)[kSecurityPasswordBytes]) {
  // Taking the array by reference keeps its size, so the search stops at the field's end.
  // PasswordFor later builds a string from the field and depends on this NUL.
  return std::memchr(field, '\0', sizeof field) != nullptr;
}

// A malformed record fails with kErrBadParameter, a well-formed one of a kind that cannot be
// written with kErrUnwritableSecurity.
void CheckRecord(const StandardSecurityRecord& record) {
  if (record.size != sizeof(StandardSecurityRecord)) Fail(kErrBadParameter);
  if (!Terminated(record.userPassword) || !Terminated(record.ownerPassword)) Fail(kErrBadParameter);
  // The kinds the writer makes (see KestrelSecurityTypes.h); anything else
  // would be written as something the record did not ask for.
  struct Kind {
    ASInt32 revision, version, keyLength;
  };
  // All three numbers must match one row: 3, 2, 16 passes, but 3, 2, 8 does not, so a record read
  // from a file with a 64-bit key is refused when handed back unchanged.
  constexpr Kind kWritten[] = {{2, 1, 5}, {3, 2, 16}, {4, 4, 16}, {5, 5, 32}, {6, 5, 32}};
  bool writable = false;
  for (const Kind& kind : kWritten) {
    writable = writable || (record.revision == kind.revision && record.version == kind.version &&
                            record.keyLength == kind.keyLength);
  }
  // Only revision 4 passes aes on to the writer, so only there is its value checked.
  if (record.revision == 4 && record.aes != 0 && record.aes != 1) writable = false;
  if (!writable) Fail(kErrUnwritableSecurity);
}

bool Has(ASUns32 permissions, ASUns32 bit) { return (permissions & bit) != 0; }

// The high-quality bit counts only together with the plain print bit; alone it grants nothing.
qpdf_r3_print_e PrintRight(ASUns32 permissions) {
  if (!Has(permissions, kPermBitPrint)) return qpdf_r3p_none;
  return Has(permissions, kPermBitPrintHigh) ? qpdf_r3p_full : qpdf_r3p_low;
}

// A password of the record as the revision writes it: revisions 5 and 6
// take UTF-8, the older ones the bytes as given.
std::string PasswordFor(const StandardSecurityRecord& record, bool given, const char* field) {
  // Without the flag the field's content is ignored and the password is empty.
  if (!given) return {};
  std::string password(field);
  return record.revision >= 5 ? AnsiToUtf8(password) : password;
}

// Expects a record that went through CheckRecord, which leaves 2 to 6 as possible revisions.
void ApplyRecord(const StandardSecurityRecord& record, QPDFWriter& writer) {
  const std::string user = PasswordFor(record, record.hasUserPassword != 0, record.userPassword);
  const std::string owner = PasswordFor(record, record.hasOwnerPassword != 0, record.ownerPassword);
  const ASUns32 p = record.permissions;
  const bool accessible = Has(p, kPermBitAccessible);
  const bool copy = Has(p, kPermBitCopy);
  const bool assemble = Has(p, kPermBitAssemble);
  const bool annotate = Has(p, kPermBitAnnotate);
  const bool fill = Has(p, kPermBitFillForm);
  const bool modify = Has(p, kPermBitModify);
  const bool metadata = record.encryptMetadata != 0;
  switch (record.revision) {
    case 2:
      // Revision 2 takes just these four rights: printing is yes or no, and the accessibility,
      // assembly and form-filling bits are dropped.
      writer.setR2EncryptionParametersInsecure(user.c_str(), owner.c_str(), Has(p, kPermBitPrint), modify, copy,
                                               annotate);
      break;
    case 3:
      writer.setR3EncryptionParametersInsecure(user.c_str(), owner.c_str(), accessible, copy, assemble, annotate, fill,
                                               modify, PrintRight(p));
      break;
    case 4:
      writer.setR4EncryptionParametersInsecure(user.c_str(), owner.c_str(), accessible, copy, assemble, annotate, fill,
                                               modify, PrintRight(p), metadata, record.aes != 0);
      break;
    case 5:
      writer.setR5EncryptionParameters(user.c_str(), owner.c_str(), accessible, copy, assemble, annotate, fill, modify,
                                       PrintRight(p), metadata);
      break;
    // Revision 6, the only one left after CheckRecord.
    default:
      writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), accessible, copy, assemble, annotate, fill, modify,
                                       PrintRight(p), metadata);
      break;
  }
}

}  // namespace

// A handler chosen without a record falls to the last branch, which keeps whatever encryption the
// file has. WritesEncrypted must follow the same order of cases.
void ConfigureWriterSecurity(Document& document, QPDFWriter& writer) {
  const SecurityChoice& choice = document.security;
  if (choice.chosen && choice.encrypt && choice.data) {
    ApplyRecord(*choice.data, writer);
  } else if (choice.chosen && !choice.encrypt) {
    writer.setPreserveEncryption(false);
  } else {
    writer.setPreserveEncryption(true);
  }
}

// Differs from ConfigureWriterSecurity only when no record or removal applies: the encryption is
// then copied from original, if it has one, instead of being preserved by the writer.
void ConfigureCopySecurity(Document& document, QPDFWriter& writer, QPDF& original) {
  const SecurityChoice& choice = document.security;
  if (choice.chosen && choice.encrypt && choice.data) {
    ApplyRecord(*choice.data, writer);
  } else if (choice.chosen && !choice.encrypt) {
    writer.setPreserveEncryption(false);
  } else if (original.isEncrypted()) {
    writer.copyEncryptionParameters(original);
  } else {
    writer.setPreserveEncryption(false);
  }
}

bool WritesEncrypted(const Document& document) {
  const SecurityChoice& choice = document.security;
  if (choice.chosen && choice.encrypt && choice.data) return true;
  if (choice.chosen && !choice.encrypt) return false;
  return FileIsEncrypted(document);
}

// Removing encryption is a change only if the file has some, and choosing it only once a record is
// set. A record equal to the file's own still counts.
bool HasSecurityChange(const Document& document) {
  const SecurityChoice& choice = document.security;
  if (!choice.chosen) return false;
  if (choice.encrypt) return choice.data != nullptr;
  return FileIsEncrypted(document);
}

namespace slots::PDModel {

// A pending choice outweighs the file, so "Standard" is returned as soon as it is set, even before
// a record is.
ASAtom GetCryptHandler(PDDoc doc) {
  return cos::Run([&] {
    const Document& document = Live(doc);
    const bool encrypted = document.security.chosen ? document.security.encrypt : FileIsEncrypted(document);
    return encrypted ? StandardAtom() : ASAtomNull;
  });
}

void SetCryptHandler(PDDoc doc, ASAtom handler) {
  cos::Run([&] {
    Document& document = Live(doc);
    if (handler != ASAtomNull && handler != StandardAtom()) Fail(kErrUnsupportedSecurity);
    SecurityChoice& choice = document.security;
    const bool encrypt = handler != ASAtomNull;
    // Setting "Standard" again keeps the record set for it.
    if (!encrypt || !choice.chosen || !choice.encrypt) choice.data.reset();
    choice.chosen = true;
    choice.encrypt = encrypt;
    // Set even when the same handler is chosen again, where HasSecurityChange may still answer
    // false.
    document.flags |= kDocNeedsSave | kDocIsModified;
  });
}

// Returns a copy the document owns, valid until a later call replaces it. Editing it changes
// nothing until it is passed to SetSecurityData. A record set earlier comes back with its
// passwords, one read from the file without.
SecurityData* GetSecurityData(PDDoc doc) {
  return cos::Run([&]() -> SecurityData* {
    Document& document = Unlocked(doc);
    SecurityChoice& choice = document.security;
    if (choice.chosen && choice.encrypt && choice.data) {
      choice.current = std::make_unique<StandardSecurityRecord>(*choice.data);
    } else if ((!choice.chosen || choice.encrypt) && FileIsEncrypted(document)) {
      choice.current =
          std::make_unique<StandardSecurityRecord>(FileRecord(cos::GetCosDocument(document.cos).Pdf()));
    } else {
      return nullptr;
    }
    return choice.current.get();
  });
}

// The document owns the draft, and the next call frees it. It has no effect on a save until
// SetSecurityData takes it.
void* NewSecurityData(PDDoc doc) {
  return cos::Run([&] {
    Document& document = Unlocked(doc);
    auto record = std::make_unique<StandardSecurityRecord>();
    // It starts as the encryption the next save would write, without its
    // passwords.
    const SecurityChoice& choice = document.security;
    std::optional<StandardSecurityRecord> base;
    if (choice.chosen && choice.encrypt && choice.data) {
      base = *choice.data;
    } else if (FileIsEncrypted(document)) {
      base = FileRecord(cos::GetCosDocument(document.cos).Pdf());
    }
    // Copied field by field so that the size and password fields keep their initial values; with
    // no base, all fields do.
    if (base) {
      record->permissions = base->permissions;
      record->keyLength = base->keyLength;
      record->revision = base->revision;
      record->version = base->version;
      record->encryptMetadata = base->encryptMetadata;
      record->aes = base->aes;
    }
    document.security.draft = std::move(record);
    return static_cast<void*>(document.security.draft.get());
  });
}

// SetCryptHandler must have chosen "Standard" first, even for a file that is already encrypted.
// Nothing in the document changes until every check has passed.
void SetSecurityData(PDDoc doc, void* data) {
  cos::Run([&] {
    Document& document = Unlocked(doc);
    if (data == nullptr) Fail(kErrBadParameter);
    // The size comes first, so a record too small is not read past its end.
    if (static_cast<const StandardSecurityRecord*>(data)->size != sizeof(StandardSecurityRecord)) {
      Fail(kErrBadParameter);
    }
    // The checks run on this copy, which is also what gets stored, so the caller's memory,
    // possibly the draft itself, is not needed afterwards.
    auto record = std::make_unique<StandardSecurityRecord>(*static_cast<const StandardSecurityRecord*>(data));
    CheckRecord(*record);
    SecurityChoice& choice = document.security;
    if (!choice.chosen || !choice.encrypt) Fail(kErrBadParameter);  // no handler to take it
    choice.data = std::move(record);
    document.flags |= kDocNeedsSave | kDocIsModified;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
