// Opening documents from files, with and without a password: each gives a
// new engine document (one reference). The document's constructors open
// through these.
#pragma once

#include <string>

#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelTypes.h"
#include "model/documents/Document.h"

namespace kestrel {

// An engine error is raised with the path as title.
PDDoc OpenPath(const std::u16string& path);
// Engine errors (the open's, then one the authorisation callback kept)
// are titled with the path, a refusing answer prefixed "<path>: "; a
// refused document is closed before its error is raised.
PDDoc OpenPathWithPassword(const std::u16string& path, OpenAuthorization& auth, bool flag);
// As for a path, the errors titled "Error opening document".
PDDoc OpenFileWithPassword(ASFile file, OpenAuthorization& auth, bool flag);

}  // namespace kestrel
