/*
 * Keeps the engine's print-parameter record consistent with the C++ objects that own what it
 * points to. Each setter updates the owner and the record's raw pointer together, so those
 * pointers stay valid until the next set or the object's end.
 */
#include "model/output/PrintParams.h"

#include "model/optional_content/OptionalContent.h"

namespace kestrel {

CPrintParams::CPrintParams() : flatten_(std::make_unique<EnginePrintFlattenParams>()) {
  record.flatten = flatten_.get();
}

// Defined here, where COptionalContentContext is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CPrintParams::~CPrintParams() = default;

void CPrintParams::SetPageRanges(const std::vector<PDPageRange>& ranges) {
  ranges_ = ranges;
  // Assigning the vector may move its storage, so the pointer is taken again after every change.
  record.ranges = ranges_.empty() ? nullptr : ranges_.data();
  record.numRanges = static_cast<ASInt32>(ranges_.size());
}

std::unique_ptr<COptionalContentContext> CPrintParams::GetOptionalContentContext() const {
  if (context_ == nullptr) return nullptr;
  return std::make_unique<COptionalContentContext>(*context_);
}

void CPrintParams::SetOptionalContentContext(const COptionalContentContext* context) {
  if (context == nullptr) {
    context_.reset();
    record.context = nullptr;
    return;
  }
  auto copy = std::make_unique<COptionalContentContext>(*context);
  // Read before anything changes: a disposed context raises here.
  const PDOCContext engineContext = copy->GetEngineContext();
  context_ = std::move(copy);
  record.context = engineContext;
}

CRect CPrintParams::GetBoundingBox() const { return CRect(record.boundingBox); }

void CPrintParams::SetBoundingBox(const CRect& box) { box.ToFixed(record.boundingBox); }

}  // namespace kestrel
