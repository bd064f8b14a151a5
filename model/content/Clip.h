// Clips: the ordered paths and texts that clip an element, over one engine
// clip object. An element's clip comes and goes through its Clip property;
// a clip is given to an element as it is at that moment.
#pragma once

#include <string>

#include "model/content/Element.h"

namespace kestrel {

class CClipImpl : public ContainerImpl, public Disposable {
 public:
  CClipImpl(const Container& parent, PDEObject clip) : Disposable(parent), clip(clip) {}
  ~CClipImpl() override;
  void OnDispose() override;
  bool Valid() override { return clip != nullptr; }

  // Holds one engine reference; null once disposed.
  PDEObject clip;

 private:
  void ReleaseClip() noexcept;
};

class CClip : public HasImplementation<CClipImpl>, public Container {
 public:
  // A new, empty clip under the thread's library.
  CClip();
  // Over an engine clip; takes one engine reference.
  CClip(const Container& parent, PDEObject clip);

  // At index (the engine's position index - 1), or first.
  void AddElement(const CElement& element, std::int32_t index) const;
  void AddElement(const CElement& element) const;
  // The element at index under the thread's library, or null.
  CElement* GetElement(std::int32_t index) const;
  std::int32_t NumElements() const;
  void RemoveElements(std::int32_t index, std::int32_t count = 1) const;
  // A clip over the engine's copy, under this clip's parent.
  CClip* Clone() const;
  std::u16string ToString() const { return u""; }
  PDEObject GetPDEClip() const;

 private:
  CClip(const Container& parent, PDEObject clip, bool adopt);
};

}  // namespace kestrel
