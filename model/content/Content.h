// Content: an ordered list of content elements over one engine content
// (a page's, or one .NET builds). Edits act on the engine content at once;
// its owner (the page's UpdateContent) writes it back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/include/KestrelContentTypes.h"
#include "model/binding/Geometry.h"
#include "model/content/Element.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColorSpace;
class CDocument;
class CPage;
class COptionalContentContext;

// Gives the engine content back; runs once.
using ReleaseFunction = std::function<void()>;

class CContentImpl : public Disposable {
 public:
  CContentImpl(const Container& parent, PDEObject content, ReleaseFunction release);
  ~CContentImpl() override;
  void OnDispose() override;

  const PDEObject content;

 private:
  void RunRelease() noexcept;

  bool released_ = false;
  ReleaseFunction release_;
};

class CContent : public HasImplementation<CContentImpl> {
 public:
  // A new empty content under the thread's library.
  CContent();
  // A new content holding one element.
  explicit CContent(const CElement& element);
  // Over an engine content the caller holds, given back by release.
  CContent(const Container& parent, PDEObject content, ReleaseFunction release);
  virtual ~CContent() = default;
  CContent(const CContent&) = default;
  CContent& operator=(const CContent&) = default;

  PDEObject GetPDEContent() const;
  std::int32_t GetNumElements() const;
  CElement* GetElement(std::int32_t index) const;
  void AddElement(CElement element) const;
  void AddElement(CElement element, std::int32_t index) const;
  void RemoveElement(std::int32_t index) const;
  void AddPage(std::int32_t index, const CDocument& document, const CPage& page, const CMatrix* matrix,
               const std::vector<std::u16string>* names, std::int32_t flags, const CRect* rect) const;
  CRect GetBoundingBox() const;
  CColorSpace* GetDefaultColorSpace(const std::u16string& name) const;
  void SetDefaultColorSpace(const std::u16string& name, const CColorSpace* space) const;
  bool FlattenOptionalContent(COptionalContentContext context) const;
  std::u16string ToString() const;
};

}  // namespace kestrel
