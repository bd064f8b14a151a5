// Link annotations: a rectangle of a page that takes the reader somewhere,
// through an action ("A") or directly to a destination ("Dest"), with a
// highlight mode ("H") and a border drawn from the border style. Links copy
// to other pages, of this document or another, with their targets intact.
#pragma once

#include "model/annotations/Annotation.h"
#include "model/annotations/BorderStyle.h"

namespace kestrel {

class CAction;
class CViewDestination;

class CLinkAnnotation : public CAnnotation, public HasBorderStyle {
 public:
  CLinkAnnotation(const Container& parent, CosObj annotation);
  CLinkAnnotation(CPage& page, const CRect& rect);
  CLinkAnnotation(CPage& page, const CRect& rect, std::int32_t position);

  // A new action of its kind, disposed with the link; null without "A".
  CAction* GetAction() const;
  // An action of another document is stored as a copy whose destinations
  // go to the copies of their pages here. Removes "Dest".
  void SetAction(const CAction& action) const;
  // A new destination, disposed with the link; null without "Dest".
  CViewDestination* GetDestination() const;
  // Stores a copy of the destination's array, its page mapped as for
  // actions, and removes the action.
  void SetDestination(const CViewDestination& destination) const;
  // 0 None, 1 Invert (also when "H" is absent), 2 Outline, 3 Push; any
  // other name reads 0, and any other code is not written.
  std::int32_t GetHighlight() const;
  void SetHighlight(std::int32_t mode) const;

  // A copy of the link on the target page (its lower-left corner at the
  // point, when one is given); the link itself stays as it is.
  CLinkAnnotation* CopyTo(CPage& target) const;
  CLinkAnnotation* CopyTo(CPage& target, const CPoint& point) const;

  CForm* GenerateAppearance() const override;
  double GetAnnotationFeatureLevel() const override;
  void SetAnnotationFeatureLevel(double level) const override;

 private:
  CLinkAnnotation* Copy(CPage& target, const CPoint* point) const;
};

inline constexpr char kCannotCopyAnnotation[] =
    "Cannot copy this annotation.  Check the permissions on the source document and make sure annotation copying "
    "is allowed.";
inline constexpr char kCannotPasteAnnotation[] =
    "Cannot paste this annotation into the specified page.  The destination may be invalid, or annotation pasting "
    "may not be  allowed.";

}  // namespace kestrel
