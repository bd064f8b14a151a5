// The color-space kinds held as an engine content color space of their
// own family: CalGray, CalRGB, Lab, ICC-based and indexed spaces. Each is
// made from checked values (the engine creates the space) or wraps a space
// the engine holds already; values are read back from the space's PDF
// object on every call.
#pragma once

#include <string>
#include <vector>

#include "model/color/ColorSpace.h"

namespace kestrel {

class CPDFStream;

// Whether two color-space objects (or parts of them, such as a shading's
// background) have equal contents: family, values, and streams by their
// decoded bytes.
bool SameColorSpaceContents(CosObj x, CosObj y);

// An implementation over an engine content color space of one family; it
// holds one engine reference while its handle is set.
class CHeldColorSpaceImpl : public CColorSpaceImpl {
 public:
  CHeldColorSpaceImpl(const Container& parent, const char* family);
  ~CHeldColorSpaceImpl() override;
  void OnDispose() override;
  bool Valid() override;

  // The same kind with equal contents (SameColorSpaceContents).
  bool SameTypeEquals(const CColorSpaceImpl& other) const override;
  std::int32_t GetNumComponents() const override;
  ASAtom GetNameAtom() const override;
  CosObj GetCosObj() const override;
  PDEColorSpaceRef GetPDEColorSpace() const override;
  // "No conversion for <family> color space": these kinds have no device
  // selector.
  PDColorSpace GetPDColorSpaceValue() const override;

  // The space's dictionary: element 1 of its array.
  CosObj GetDict() const;

  PDEColorSpace space = nullptr;

 private:
  void ReleaseSpace() noexcept;
  const char* family_;
};

class CCalGrayColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CCalGrayColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "CalGray") {}
  std::u16string ToString() const override;
};

class CCalRGBColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CCalRGBColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "CalRGB") {}
  std::u16string ToString() const override;
};

class CLabColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CLabColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "Lab") {}
  std::u16string ToString() const override;
};

class CICCBasedColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CICCBasedColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "ICCBased") {}
  std::u16string ToString() const override;
};

class CIndexedColorSpaceImpl final : public CHeldColorSpaceImpl {
 public:
  explicit CIndexedColorSpaceImpl(const Container& parent) : CHeldColorSpaceImpl(parent, "Indexed") {}
  std::u16string ToString() const override;
};

CColorSpaceImpl* MakeCalGrayColorSpaceImpl(const Container& parent);
CColorSpaceImpl* MakeCalRGBColorSpaceImpl(const Container& parent);
CColorSpaceImpl* MakeLabColorSpaceImpl(const Container& parent);
CColorSpaceImpl* MakeICCBasedColorSpaceImpl(const Container& parent);
CColorSpaceImpl* MakeIndexedColorSpaceImpl(const Container& parent);

class CCalGrayColorSpace : public CColorSpace {
 public:
  CCalGrayColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint, double gamma);
  explicit CCalGrayColorSpace(const std::vector<double>& whitePoint);
  // Wraps the engine's space, taking a reference of its own.
  explicit CCalGrayColorSpace(PDEColorSpace space);
  CCalGrayColorSpace(const CCalGrayColorSpace&) = default;
  ~CCalGrayColorSpace() override = default;
  CColorSpace* QM_SWIG_Internal_Clone() const override;

  std::vector<double> GetWhitePoint() const;
  std::vector<double> GetBlackPoint() const;
  double GetGamma() const;

 private:
  WrappedSharedPtr<CCalGrayColorSpaceImpl> typed_;
};

class CCalRGBColorSpace : public CColorSpace {
 public:
  CCalRGBColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint,
                    const std::vector<double>& gamma, const std::vector<double>& matrix);
  explicit CCalRGBColorSpace(const std::vector<double>& whitePoint);
  explicit CCalRGBColorSpace(PDEColorSpace space);
  CCalRGBColorSpace(const CCalRGBColorSpace&) = default;
  ~CCalRGBColorSpace() override = default;
  CColorSpace* QM_SWIG_Internal_Clone() const override;

  std::vector<double> GetWhitePoint() const;
  std::vector<double> GetBlackPoint() const;
  std::vector<double> GetGamma() const;
  std::vector<double> GetMatrix() const;

 private:
  WrappedSharedPtr<CCalRGBColorSpaceImpl> typed_;
};

class CLabColorSpace : public CColorSpace {
 public:
  CLabColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint,
                 const std::vector<double>& range);
  explicit CLabColorSpace(const std::vector<double>& whitePoint);
  explicit CLabColorSpace(PDEColorSpace space);
  CLabColorSpace(const CLabColorSpace&) = default;
  ~CLabColorSpace() override = default;
  CColorSpace* QM_SWIG_Internal_Clone() const override;

  std::vector<double> GetWhitePoint() const;
  std::vector<double> GetBlackPoint() const;
  std::vector<double> GetRange() const;

 private:
  WrappedSharedPtr<CLabColorSpaceImpl> typed_;
};

class CICCBasedColorSpace : public CColorSpace {
 public:
  // The count from the profile's header.
  explicit CICCBasedColorSpace(const CPDFStream& stream);
  // The count given, which must be 1, 3 or 4 and agree with the profile.
  CICCBasedColorSpace(const CPDFStream& stream, std::int32_t components);
  explicit CICCBasedColorSpace(PDEColorSpace space);
  CICCBasedColorSpace(const CICCBasedColorSpace&) = default;
  ~CICCBasedColorSpace() override = default;
  CColorSpace* QM_SWIG_Internal_Clone() const override;

  CPDFStream* GetStream() const;
  CColorSpace* GetAlternate() const;
  void SetAlternate(const CColorSpace* alternate);
  std::vector<double> GetRange() const;
  void SetRange(const std::vector<double>& range);

 private:
  CICCBasedColorSpace(const CPDFStream& stream, std::int32_t components, bool counted);
  CosObj ProfileDict() const;
  WrappedSharedPtr<CICCBasedColorSpaceImpl> typed_;
};

class CIndexedColorSpace : public CColorSpace {
 public:
  CIndexedColorSpace(const CColorSpace& base, int hival, std::vector<long> lookup);
  explicit CIndexedColorSpace(PDEColorSpace space);
  CIndexedColorSpace(const CIndexedColorSpace&) = default;
  ~CIndexedColorSpace() override = default;
  CColorSpace* QM_SWIG_Internal_Clone() const override;

  CColorSpace* GetBase() const;
  int GetHiVal() const;
  std::vector<long> GetLookup() const;

 private:
  WrappedSharedPtr<CIndexedColorSpaceImpl> typed_;
};

}  // namespace kestrel
