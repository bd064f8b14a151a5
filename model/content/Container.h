// Containers and groups: elements that hold a content of their own instead
// of drawing. A container is a marked-content sequence (a tag, and an
// optional-content membership dictionary that decides whether it shows);
// a group is a plain q ... Q around its content.
#pragma once

#include <string>

#include "model/content/Element.h"

namespace kestrel {

class CContent;
class CDocument;
class COptionalContentContext;
class COptionalContentMembershipDict;

class CContainer : public CElement {
 public:
  // A new container without a tag: no marked-content sequence of its own,
  // its elements written in its place (within the /OC sequence of its
  // membership dictionary, when it has one); its tag reads as "".
  CContainer();
  // A new container with the tag (in the ANSI code page).
  explicit CContainer(const std::u16string& tag);
  // Over an existing engine container; takes one engine reference.
  CContainer(const Container& parent, PDEObject container);

  CContainer* Clone(std::int32_t flags = 0) const;
  // The element color conversion, or null when its result is of another kind.
  CContainer* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;
  // A new content over the container's own, under the container's parent.
  CContent* GetContent() const;
  void SetContent(const CContent* content) const;
  std::u16string GetMarkedContentTag() const;
  void SetMarkedContentTag(const std::u16string& tag) const;
  // A new dictionary under the thread's library, or null; null removes.
  COptionalContentMembershipDict* GetOptionalContentMembershipDict() const;
  void SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const;
  // Whether the context shows the container, and, given a content (null:
  // none), the containers around it there; MakeVisible changes states so
  // that it shows, or gives false and changes nothing.
  bool IsCurrentlyVisible(const COptionalContentContext& context) const;
  bool IsCurrentlyVisible(const COptionalContentContext& context, const CContent* content) const;
  bool MakeVisible(COptionalContentContext context, const CContent* content) const;
};

class CGroup : public CElement {
 public:
  // A new empty group.
  CGroup();
  // A new group over the content given (its own engine content, not a
  // copy); null makes an empty group.
  explicit CGroup(const CContent* content);
  // Over an existing engine group; takes one engine reference.
  CGroup(const Container& parent, PDEObject group);

  CGroup* Clone(std::int32_t flags = 0) const;
  CGroup* ColorConvert(const CDocument& document, std::int32_t profile, std::int32_t intent, bool flag) const;
  CContent* GetContent() const;
  void SetContent(const CContent* content) const;
};

}  // namespace kestrel
