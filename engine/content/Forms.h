// What the slots of other areas use of form XObjects; the lock of the
// form's document is held.
#pragma once

#include "engine/content/ContentTree.h"

namespace kestrel::engine::content {

// The form's content, read from its stream the first time.
Content& FormContent(XObjectElement& form);
// Writes the form's content back into its stream, /Resources and /BBox.
void RewriteForm(XObjectElement& form);

}  // namespace kestrel::engine::content
