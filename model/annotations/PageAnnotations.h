// A page's annotation list and what a viewer needs of it, over the page's
// own handle. The page's annotation members forward here.
#pragma once

#include <cstdint>
#include <string>

#include "model/binding/Geometry.h"

namespace kestrel {

class CAnnotation;
class CPage;

class PageAnnotations {
 public:
  explicit PageAnnotations(const CPage& page) : page_(page) {}

  std::int32_t Count() const;
  // Made as the class of its subtype with the page as parent; null for an
  // entry that is no annotation dictionary.
  CAnnotation* Get(std::int32_t index) const;
  void Add(std::int32_t index, const CAnnotation& annotation) const;
  CAnnotation* AddNew(std::int32_t index, const std::u16string& subtype, const CRect& rect) const;
  CAnnotation* Create(const std::u16string& subtype, const CRect& rect) const;
  void Remove(std::int32_t index) const;
  // The bits of CPage::GetRenderWarnings.
  std::int32_t RenderWarnings() const;
  // Gives a normal appearance to each annotation that lacks one and whose
  // appearance the model can make; fields with kids are left to the kids.
  void GenerateMissingAppearances() const;

 private:
  const CPage& page_;
};

}  // namespace kestrel
