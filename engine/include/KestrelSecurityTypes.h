// The security data of the "Standard" password handler: the record a
// caller fills for the next save, and the one that describes a document's
// current encryption.
#pragma once

#include <cstddef>

#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Passwords are NUL-terminated, in the ANSI code page, at most 255 bytes.
inline constexpr ASSize kSecurityPasswordBytes = 256;

// What each revision writes (the key length is in bytes), with the version
// (/V) it goes with; the engine writes exactly these and refuses any other
// record with kErrUnwritableSecurity:
//   revision 2, version 1          RC4, 40-bit key (key length 5)
//   revision 3, version 2          RC4, 128-bit key (key length 16)
//   revision 4, version 4          AES or RC4 (aes: 1 or 0), 128-bit key
//                                  (key length 16)
//   revisions 5 and 6, version 5   AES, 256-bit key (key length 32); 6 is
//                                  the one the PDF 2.0 standard keeps, 5 is
//                                  deprecated
// Files may hold revision 3 with shorter keys, or other versions; such an
// encryption is read, and kept by saves that do not change the security,
// but a record asking for it to be written again is refused.
// A new record (PDModel NewSecurityData) starts as the document's current
// encryption, or as revision 4 with version 4 and AES for a document
// without one.
struct StandardSecurityRecord {
  ASUns32 size = sizeof(StandardSecurityRecord);
  ASBool newUserPassword = 0;   // the user password below is to be set
  ASBool hasUserPassword = 0;   // 0: the user password is empty
  char userPassword[kSecurityPasswordBytes] = {};
  ASBool newOwnerPassword = 0;  // the owner password below is to be set
  ASBool hasOwnerPassword = 0;  // 0: the owner password is empty
  char ownerPassword[kSecurityPasswordBytes] = {};
  // The permission word of the encryption dictionary (/P): bit 1 is the
  // least significant; see PermOperation for what each bit allows.
  ASUns32 permissions = 0;
  ASInt32 keyLength = 16;
  ASInt32 revision = 4;         // /R
  ASBool encryptMetadata = 1;   // whether the XMP metadata is encrypted too
  ASInt32 aes = 1;              // revision 4: 1 AES, 0 RC4; the others fix their cipher
  ASInt32 reserved1 = 0;
  ASInt32 version = 4;          // /V: the algorithm's version
};

// The record as PDModel GetSecurityData hands it out.
using SecurityData = StandardSecurityRecord;
// Offsets are those of the record's 32-bit layout; the fields keep them.
static_assert(offsetof(SecurityData, permissions) == 524);

// Permission bits of the word (bit n = 1 << (n - 1)).
enum PermissionBit : ASUns32 {
  kPermBitPrint = 1u << 2,       // bit 3
  kPermBitModify = 1u << 3,      // bit 4
  kPermBitCopy = 1u << 4,        // bit 5
  kPermBitAnnotate = 1u << 5,    // bit 6
  kPermBitFillForm = 1u << 8,    // bit 9
  kPermBitAccessible = 1u << 9,  // bit 10
  kPermBitAssemble = 1u << 10,   // bit 11
  kPermBitPrintHigh = 1u << 11,  // bit 12
};

}  // namespace kestrel
