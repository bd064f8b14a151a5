// What the slots of other areas use of form XObjects; the lock of the
// form's document is held.
#pragma once

#include "engine/content/ContentTree.h"

namespace kestrel::engine::content {

// The form's content, read from its stream the first time.
Content& FormContent(XObjectElement& form);
// Writes the form's content back into its stream and /Resources. The form
// keeps its /BBox and /Matrix: it stands where the original stood, and a
// content's own box does not count what a shading or a clip paints. With
// fitBox (a content a caller gave the form), /BBox becomes the content's
// box, unless the content draws only what its box does not count.
void RewriteForm(XObjectElement& form, bool fitBox = false);

}  // namespace kestrel::engine::content
