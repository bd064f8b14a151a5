// The engine's page handle and the codes of its page operations.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

// A page of a document. Acquiring a page that already has a handle gives
// the same handle with one more reference; the handle ends with its last
// release, or when its document closes.
struct PDPageRec;
using PDPage = PDPageRec*;

// The position before the first page, where a page list operation takes
// "after" a page.
inline constexpr ASInt32 kBeforeFirstPage = -1;

}  // namespace kestrel
