// A document's page labels, over the document's own handle: the engine
// keeps the ranges. The document's label members forward here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/documents/PageLabel.h"

namespace kestrel {

class CDocument;

class DocumentLabels {
 public:
  explicit DocumentLabels(const CDocument& document) : document_(document) {}

  // The ranges in page order, each with the last page the engine gives it.
  std::vector<CPageLabel> Get() const;
  // Replaces every range; a label that cannot be written changes nothing.
  void Set(const std::vector<CPageLabel>& labels) const;
  std::u16string LabelOf(std::int32_t page) const;
  // The first page with the label, or -1.
  std::int32_t PageOf(const std::u16string& label) const;

 private:
  const CDocument& document_;
};

}  // namespace kestrel
