// Colors: one color in one color space. A device color (gray, RGB,
// CMYK) is held as the engine's color value record; colors of the other
// families come with content color specs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColorSpace;
class CPattern;

using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CColorImpl : public Disposable {
 public:
  // Under the calling thread's library.
  CColorImpl();

  virtual std::vector<double> GetValue() const = 0;
  // A new public space of the color's space, owned by the caller.
  virtual CColorSpace* CreateColorSpace() const = 0;
  virtual CPattern* GetPattern() const { return nullptr; }
  virtual PDColorValueRec GetPDColorValue() const = 0;
  // The space of the PDEColorSpec handed out is borrowed: the color keeps
  // its reference.
  virtual PDEColorSpec GetPDEColorSpec() const = 0;
  virtual std::u16string ToString() const = 0;
  virtual bool SameTypeEquals(const CColorImpl& other) const = 0;
};

// A device color.
class CPDColorValue final : public CColorImpl {
 public:
  explicit CPDColorValue(double gray);
  CPDColorValue(double red, double green, double blue);
  CPDColorValue(double cyan, double magenta, double yellow, double black);
  // The record's five words exactly.
  explicit CPDColorValue(const PDColorValueRec& record);
  ~CPDColorValue() override;

  void OnDispose() override;

  std::vector<double> GetValue() const override;
  CColorSpace* CreateColorSpace() const override;
  PDColorValueRec GetPDColorValue() const override;
  PDEColorSpec GetPDEColorSpec() const override;
  std::u16string ToString() const override;
  bool SameTypeEquals(const CColorImpl& other) const override;

 private:
  void Release() noexcept;

  std::unique_ptr<PDColorValueRec> record_;
  // The device space of the PDEColorSpec, made on first use and kept (with its one
  // reference) until the color is disposed.
  mutable PDEColorSpace space_ = nullptr;
};

// A color of content: a content color space and values in it, held as
// the engine's PDEColorSpec with one reference on each of its objects.
class CPDEColor final : public CColorImpl {
 public:
  // Takes references of its own; no checks.
  explicit CPDEColor(const PDEColorSpec& colorSpec);
  // Checks the values against the space (count and range by family).
  CPDEColor(const CColorSpace* space, const std::vector<double>& values);
  ~CPDEColor() override;

  void OnDispose() override;

  std::vector<double> GetValue() const override;
  CColorSpace* CreateColorSpace() const override;
  CPattern* GetPattern() const override;
  PDColorValueRec GetPDColorValue() const override;
  PDEColorSpec GetPDEColorSpec() const override;
  std::u16string ToString() const override;
  bool SameTypeEquals(const CColorImpl& other) const override;

 private:
  void Release() noexcept;
  std::string Family() const;

  std::unique_ptr<PDEColorSpec> spec_;
};

class CColor : public HasImplementation<CColorImpl> {
 public:
  explicit CColor(double gray);
  CColor(double red, double green, double blue);
  CColor(double cyan, double magenta, double yellow, double black);
  // By the space's family: a device family gives a device color.
  CColor(const CColorSpace* space, const std::vector<double>& values);
  explicit CColor(const PDColorValueRec& record);
  // Over a copy of a content PDEColorSpec, with references of its own.
  explicit CColor(const PDEColorSpec& colorSpec);
  // A color of a pattern, over the PDEColorSpec the pattern makes.
  explicit CColor(const CPattern& pattern);

  CColorSpace* GetSpace() const;
  std::vector<double> GetValue() const;
  CPattern* GetPattern() const;
  PDColorValueRec GetPDColorValueRec() const;
  PDEColorSpec GetPDEColorSpec() const;
  std::u16string ToString() const;
  bool SameTypeEquals(const CColor& other) const;
};

}  // namespace kestrel
