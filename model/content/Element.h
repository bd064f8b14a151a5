// Content elements: CElement, the public base of every element kind, over
// CElementImpl, which holds the engine element (a PDEObject with one
// engine reference) and carries the virtual operations the kinds override.
// Kinds without a class of their own yet are plain CElement objects.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/include/KestrelContentTypes.h"
#include "model/binding/Geometry.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CClip;
class CDocument;
using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CElementImpl : public ContainerImpl, public Disposable {
 public:
  explicit CElementImpl(const Container& parent);
  ~CElementImpl() override;

  // Disposes the element's children, then gives its engine references back.
  void OnDispose() override;

  virtual CMatrix GetMatrix();
  virtual void SetMatrix(CMatrix matrix);
  virtual void Translate(double dx, double dy);
  virtual void Rotate(double degrees);
  virtual void Scale(double sx, double sy);
  // The element's clip under the thread's library, or null; null removes.
  virtual CClip* GetClip();
  virtual void SetClip(const CClip* clip);
  // The engine element, built first by the kinds that build it on use.
  virtual PDEObject GetPDEElement();
  virtual bool HasExtraReference() const { return extraReference_; }
  virtual void SetExtraReference(bool extra) { extraReference_ = extra; }

  // Null until set; holds one engine reference (two with the extra flag).
  PDEObject element = nullptr;

 private:
  void ReleaseElement() noexcept;

  bool extraReference_ = false;
};

// Makes the implementation of a kind under the given parent.
using ElementImplFactory = std::function<CElementImpl*(const Container&)>;

class CElement : public HasImplementation<CElementImpl>, public Container {
 public:
  // A plain element over an engine element; takes one engine reference.
  CElement(const Container& parent, PDEObject element);
  // A kind's implementation without an engine element yet.
  CElement(const Container& parent, const ElementImplFactory& factory);
  // A kind's implementation over an engine element; takes one reference.
  CElement(const Container& parent, const ElementImplFactory& factory, PDEObject element);
  ~CElement() override = default;
  CElement(const CElement&) = default;
  CElement& operator=(const CElement&) = default;

  PDEObject GetPDEElement() const;
  CMatrix GetMatrix() const;
  void SetMatrix(CMatrix matrix) const;
  void Translate(double dx, double dy) const;
  void Rotate(double degrees) const;
  void Scale(double sx, double sy) const;
  CRect GetBoundingBox() const;
  CClip* GetClip() const;
  void SetClip(const CClip* clip) const;
  // A copy of the element under the thread's library (flags: clone flags).
  CElement* Clone(std::int32_t flags = 0) const;
  // A copy under the thread's library whose colors are those of the
  // device profile numbered profile, converted with the intent.
  CElement* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;

  // The element factory: a new object of the element's kind; the caller's
  // own engine reference, if any, stays the caller's.
  static CElement* MakeFromPDEObject(const Container& parent, PDEObject element);
};

// An element made as a base class, as the kind asked for: null (and the
// object deleted) when it is of another kind.
template <class Kind>
Kind* AsKind(CElement* made) {
  auto* kind = dynamic_cast<Kind*>(made);
  if (kind == nullptr) delete made;
  return kind;
}

// Refuses NoGraphicState and CopyClipping together.
void ValidateCloneFlags(std::int32_t flags);

}  // namespace kestrel
