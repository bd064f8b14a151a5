// Patterns: CPattern over a pattern dictionary (or a tiling pattern's
// stream), its shading kind CShadingPattern and the axial kind
// CAxialShadingPattern, whose entries live in the pattern's Shading
// dictionary and are read back on every call; and CShading, the element
// of a sh operator.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelCosTypes.h"
#include "model/binding/Geometry.h"
#include "model/content/Element.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColor;
class CColorSpace;
class CFunction;
class CGraphicState;
class CPDFObject;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CPatternImpl : public ContainerImpl, public Disposable {
 public:
  explicit CPatternImpl(const Container& parent);
  // Under the calling thread's library.
  CPatternImpl();
  ~CPatternImpl() override;
  void OnDispose() override;

  CosObj pattern{};  // the null object until a pattern is set
};

class CPattern : public HasImplementation<CPatternImpl> {
 public:
  CPattern(const Container& parent, CosObj pattern);
  // A new pattern dictionary of that type in the library's scratch document.
  explicit CPattern(int patternType);
  virtual ~CPattern() = default;

  virtual std::u16string ToString() const;
  // A Pattern PDEColorSpec of this pattern, with the creation references of
  // its space and pattern object for the caller.
  virtual PDEColorSpec MakeColorSpec() const;

  // The kind the dictionary's PatternType (and its shading's ShadingType)
  // selects; the caller owns it.
  static CPattern* MakeFromCosObj(const Container& parent, CosObj pattern);
  CPDFObject* GetPDFObject() const;
  CosObj GetCosObj() const;

 protected:
  // The container of what the pattern hands out, disposed with it.
  Container Children() const;
};

class CShadingPattern : public CPattern {
 public:
  CShadingPattern(const Container& parent, CosObj pattern);
  // A new pattern and shading dictionary; the space is checked first.
  CShadingPattern(int shadingType, CColorSpace* space);
  ~CShadingPattern() override = default;

  std::u16string ToString() const override;
  PDEColorSpec MakeColorSpec() const override;

  CColorSpace* GetColorSpace() const;
  void SetColorSpace(CColorSpace* space) const;
  CColor* GetBackgroundColor() const;
  void SetBackgroundColor(CColor* color) const;
  CRect* GetBoundingBox() const;
  void SetBoundingBox(CRect* box) const;
  bool GetAntiAlias() const;
  void SetAntiAlias(bool value) const;

 protected:
  CosObj Shading() const;
  // The ColorSpace entry; a shading without one is refused.
  CosObj SpaceEntry() const;
  // Throws when the space may not be a shading's; nothing is changed.
  static void CheckSpace(const CColorSpace* space);
};

using FunctionPtr = boost::shared_ptr<CFunction>;
using FunctionPtrVector = std::vector<FunctionPtr>;

class CAxialShadingPattern : public CShadingPattern {
 public:
  CAxialShadingPattern(const Container& parent, CosObj pattern);
  // Checks every argument before anything is made.
  CAxialShadingPattern(CColorSpace* space, const std::vector<CPoint>& coords, const FunctionPtrVector& functions);
  ~CAxialShadingPattern() override = default;

  std::u16string ToString() const override;

  std::vector<CPoint> GetCoords() const;
  void SetCoords(const std::vector<CPoint>& coords) const;
  std::vector<double>* GetDomain() const;
  void SetDomain(std::vector<double>* values) const;
  std::vector<bool>* GetExtend() const;
  void SetExtend(std::vector<bool>* flags) const;
  FunctionPtrVector GetFunction() const;
  void SetFunction(const FunctionPtrVector& functions) const;

 private:
  static void CheckCoords(const std::vector<CPoint>& coords);
  static void CheckFunctions(const FunctionPtrVector& functions);
};

// The element of a sh operator.
class CShading : public CElement {
 public:
  CShading(const Container& parent, PDEObject element);
  ~CShading() override = default;

  CColorSpace* GetColorSpace() const;
  CGraphicState* GetGraphicState() const;
};

}  // namespace kestrel
