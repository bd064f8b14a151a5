// A document's optional content, over the document's own handle: its
// groups, configurations and context, and removing a group. The
// document's optional-content members forward here.
#pragma once

#include <vector>

#include "model/optional_content/OptionalContent.h"

namespace kestrel {

class DocumentOptionalContent {
 public:
  explicit DocumentOptionalContent(const CDocument& document) : document_(document) {}

  std::vector<COptionalContentGroup> Groups() const;
  // The default configuration first.
  std::vector<COptionalContentConfig> Configs() const;
  COptionalContentConfig DefaultConfig() const;
  COptionalContentContext Context() const;
  // From every place the document names it; a group of another document
  // is refused.
  void RemoveGroup(const COptionalContentGroup& group) const;

 private:
  const CDocument& document_;
};

}  // namespace kestrel
