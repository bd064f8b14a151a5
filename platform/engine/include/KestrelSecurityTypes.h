// The security-data record of a document: what the engine knows of the
// encryption a document has (PDModel GetSecurityData) and, for a new
// encryption, what the caller fills in.
#pragma once

#include <cstddef>

#include "KestrelTypes.h"

namespace kestrel {

// Offsets are those of the record's 32-bit layout; the fields keep them.
struct SecurityData {
  ASUns32 size = sizeof(SecurityData);
  // The passwords and their flags; the security code fills them.
  unsigned char reserved[520] = {};
  // The permission word of the encryption dictionary (/P), bit for bit.
  ASUns32 permissions = 0;
};
static_assert(offsetof(SecurityData, permissions) == 524);

}  // namespace kestrel
