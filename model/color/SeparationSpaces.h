// Separation and DeviceN color spaces: colorants, an alternate space and a
// tint transform, and the separation space of a page's ink.
#pragma once

#include <string>
#include <vector>

#include "model/color/ColorSpaceKinds.h"
#include "model/color/Ink.h"

namespace kestrel {

class CFunction;
class CPage;
class CPDFDict;

class CSeparationColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CSeparationColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "Separation") {}
  std::u16string ToString() const override;
};

class CDeviceNColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CDeviceNColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "DeviceN") {}
  std::u16string ToString() const override;
};

CColorSpaceImpl* MakeSeparationColorSpaceImpl(const Container& parent);
CColorSpaceImpl* MakeDeviceNColorSpaceImpl(const Container& parent);

// The keys of a dictionary as narrow strings, in the engine's order.
std::vector<std::string> CollectDictKeys(CosObj dict);

class CSeparationColorSpace : public CColorSpace {
 public:
  CSeparationColorSpace(const std::u16string& name, const CColorSpace& alternate, const CFunction& tintTransform);
  // The separation space of an ink of the page: a process ink's over
  // DeviceCMYK, else the page's Separation space of that colorant, else
  // one over DeviceCMYK from the ink's CMYK values.
  CSeparationColorSpace(CPage& page, const CInk& ink);
  explicit CSeparationColorSpace(PDEColorSpace space);
  CSeparationColorSpace(const CSeparationColorSpace&) = default;
  ~CSeparationColorSpace() override = default;
  CSeparationColorSpace* QM_SWIG_Internal_Clone() const override;

  std::u16string GetSeparationName() const;
  CColorSpace* GetAlternate() const;
  CFunction* GetFunction() const;
  CInk GetInk() const { return ink_; }

 private:
  void MakeOverCMYK(const std::u16string& code);
  bool FindInResources(CPage& page);
  WrappedSharedPtr<CSeparationColorSpaceImpl> typed_;
  CInk ink_;
};

class CDeviceNColorSpace : public CColorSpace {
 public:
  CDeviceNColorSpace(const std::vector<std::u16string>& names, const CColorSpace& alternate,
                     const CFunction& tintTransform);
  explicit CDeviceNColorSpace(PDEColorSpace space);
  CDeviceNColorSpace(const CDeviceNColorSpace&) = default;
  ~CDeviceNColorSpace() override = default;
  CDeviceNColorSpace* QM_SWIG_Internal_Clone() const override;

  std::vector<std::u16string> GetNames() const;
  CColorSpace* GetAlternate() const;
  CFunction* GetFunction() const;
  // The attributes dictionary; a space without one is given an empty one.
  CPDFDict* GetAttributes() const;

 private:
  WrappedSharedPtr<CDeviceNColorSpaceImpl> typed_;
};

// The inks of a Separation or DeviceN space, in colorant order: process
// inks for Cyan, Magenta, Yellow, Black and the colorants of a DeviceN
// Process dictionary; spot inks for the others (their CMYK the tint
// transform at 1 over a DeviceCMYK alternate, else that color converted,
// and their RGB); none for All and None. The engine lists them.
std::vector<CInk> InksOfColorSpace(const CColorSpace& space);

}  // namespace kestrel
