// A document's security for the next save, and its permission requests,
// over the document's own handle. The document's security members forward
// here.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

class CDocument;

class DocumentSecurity {
 public:
  explicit DocumentSecurity(const CDocument& document) : document_(document) {}

  // The types and passwords of CDocument::Secure; a secured document
  // changes only for its owner, and the owner password becomes the
  // document's own.
  void Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
              std::int32_t type, bool flag) const;
  void Unsecure() const;
  bool PermRequest(std::int32_t operation) const;
  bool PermRequest(const std::u16string& password, std::int32_t operation) const;

 private:
  const CDocument& document_;
};

}  // namespace kestrel
