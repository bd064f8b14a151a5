// Annotations: the base of every annotation the model hands out, over one
// annotation dictionary of a page. Getters read the dictionary through the
// engine at each call and setters write it at once; the annotation keeps a
// page object (sharing the page's implementation) of the page it is on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/include/KestrelCosTypes.h"
#include "model/binding/Geometry.h"
#include "model/color/Color.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CForm;
class CGraphicState;
class CPath;
class COptionalContentContext;
class COptionalContentMembershipDict;
class CPage;
class CPDFDict;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CAnnotationImpl : public ContainerImpl, public Disposable {
 public:
  explicit CAnnotationImpl(const Container& parent);
  ~CAnnotationImpl() override;
  void OnDispose() override;
  // True until the annotation is known; then while the engine holds it.
  bool Valid() override;

  CosObj annotation{};
  bool check = false;
  std::shared_ptr<CPage> page;
};

class CAnnotation : public HasImplementation<CAnnotationImpl>, public Container {
 public:
  // Over an existing annotation; the parent must be the annotation's page.
  CAnnotation(const Container& parent, CosObj annotation);
  // A new annotation of the subtype added to the page at position (-2:
  // after the last).
  CAnnotation(CPage& page, const std::u16string& subtype, const CRect& rect);
  CAnnotation(CPage& page, const std::u16string& subtype, const CRect& rect, std::int32_t position);
  ~CAnnotation() override = default;
  CAnnotation(const CAnnotation&) = default;

  // A new form drawing the annotation, or null; the base draws nothing.
  virtual CForm* GenerateAppearance() const;
  // The PDF version the dictionary's keys need, and the removal of the
  // keys a lower version lacks.
  virtual double GetAnnotationFeatureLevel() const;
  virtual void SetAnnotationFeatureLevel(double level) const;
  virtual std::string GetInteriorColorKey() const;

  CRect GetRect() const;
  void SetRect(const CRect& rect) const;
  CColor GetColor() const;
  void SetColor(CColor color) const;
  // A new color, or null when there is none.
  CColor* GetInteriorColor() const;
  // Only RGB colors; null removes the entry.
  void SetInteriorColor(const CColor* color) const;
  // Any device color, written as a new array of its components.
  void WriteInteriorColor(const CColor* color) const;
  std::u16string GetContents() const;
  void SetContents(const std::u16string& text) const;
  std::u16string GetTitle() const;
  void SetTitle(const std::u16string& text) const;
  std::int32_t GetFlags() const;
  void SetFlags(std::int32_t flags) const;
  double GetOpacity() const;
  void SetOpacity(double opacity) const;
  std::u16string GetSubtype() const;
  // Disposed with the annotation.
  CPDFDict* GetPDFDict() const;
  COptionalContentMembershipDict* GetOptionalContentMembershipDict() const;
  void SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const;
  bool IsCurrentlyVisible(const COptionalContentContext& context) const;
  bool HasRichTextData() const;
  bool SameTypeEquals(const CAnnotation& other) const;
  std::u16string ToString() const;
  CosObj GetCosObj() const;
  bool CanGenerateAppearance() const;
  bool IsMarkup() const;

  // Gives the state the border's width and dash pattern (from "BS", else
  // the older "Border"); false, leaving the state as it was, for a border
  // the kinds do not draw.
  bool ApplyBorderStyle(CGraphicState& state) const;
  // A new path of the ending style drawn at `at`, the line running from
  // there towards `other`, sized by `size` (the line width); closed shapes
  // are filled and stroked unless strokeOnly. Styles outside the drawn
  // ones give an empty path.
  static CPath* DrawLineEnding(std::int32_t style, const CPoint& other, const CPoint& at, double size,
                               bool strokeOnly);

  // The normal appearance ("N" of "AP") as a new form, or null.
  CForm* GetNormalAppearance() const;
  // Stores the form's stream as the normal appearance; null removes "AP".
  void SetNormalAppearance(const CForm* form) const;
  bool HasNormalAppearanceStream() const;

 private:
  void AddToPage(CPage& page, const std::u16string& subtype, const CRect& rect, std::int32_t position);
};

// A new annotation of the class of its subtype, or null for the null object.
CAnnotation* CreateAnnotationBySubtype(const Container& parent, CosObj annotation);
// The same for a handle the engine has just handed out, which is the null
// object or a live dictionary: it is not asked again whether it is one.
CAnnotation* CreateFoundAnnotation(const Container& parent, CosObj annotation);

}  // namespace kestrel
