// Flattening optional content: what a context hides is removed for good,
// and what stays loses its optional-content marks. True when anything
// changed.
#pragma once

#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

bool FlattenOptionalContent(PDDoc doc, PDOCContext context);
bool FlattenOptionalContent(PDPage page, PDOCContext context);
// By the page's document's own context.
bool FlattenOptionalContent(PDPage page);

}  // namespace kestrel
