/*
 * Passes each call straight to the engine and turns its numeric answer into a bool; the page-only
 * overload first fetches the context of the document that owns the page.
 */
#include "model/optional_content/OptionalContentFlattening.h"

#include "model/binding/EngineCalls.h"

namespace kestrel {

bool FlattenOptionalContent(PDDoc doc, PDOCContext context) {
  return binding::PDModel::DocFlattenOC(doc, context) != 0;
}

bool FlattenOptionalContent(PDPage page, PDOCContext context) {
  return binding::PDModel::PageFlattenOC(page, context) != 0;
}

bool FlattenOptionalContent(PDPage page) {
  const PDOCContext context = binding::PDModel::DocGetOCContext(binding::PDModel::GetPageDoc(page));
  return binding::PDModel::PageFlattenOC(page, context) != 0;
}

}  // namespace kestrel
