// Color spaces: one public class, CColorSpace, over an implementation of
// each kind. Kinds without a class of their own are held raw, as the
// engine's content color space.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/include/KestrelColorTypes.h"
#include "model/framework/Container.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CPDFObject;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;
using kestrel::framework::WrappedSharedPtr;

// An engine content color space that owns one reference, given back when
// the last holder lets go.
using PDEColorSpaceRef = std::shared_ptr<PDEColorSpaceRec>;
// Takes over one reference the caller holds.
PDEColorSpaceRef AdoptPDEColorSpace(PDEColorSpace space);
// Gives one reference back, swallowing any error (for destructors).
void ReleasePDEObject(PDEObject object) noexcept;

class CColorSpaceImpl : public ContainerImpl, public Disposable {
 public:
  explicit CColorSpaceImpl(const Container& parent);

  virtual std::u16string ToString() const;
  // Equality with another implementation; false unless a kind says more.
  virtual bool SameTypeEquals(const CColorSpaceImpl& other) const;
  virtual std::int32_t GetNumComponents() const;
  virtual ASAtom GetNameAtom() const;
  virtual CosObj GetCosObj() const;
  virtual PDEColorSpaceRef GetPDEColorSpace() const;
  // The device selector; only the device families have one.
  virtual PDColorSpace GetPDColorSpaceValue() const;

  std::u16string GetName() const;
};

// A family without a class of its own, held as the engine's space.
class CRawPDEColorSpaceImpl final : public CColorSpaceImpl {
 public:
  explicit CRawPDEColorSpaceImpl(const Container& parent);
  ~CRawPDEColorSpaceImpl() override;
  void OnDispose() override;
  bool Valid() override;

  std::u16string ToString() const override;
  // Two raw spaces are equal when they stand for one Cos object.
  bool SameTypeEquals(const CColorSpaceImpl& other) const override;
  std::int32_t GetNumComponents() const override;
  ASAtom GetNameAtom() const override;
  CosObj GetCosObj() const override;
  PDEColorSpaceRef GetPDEColorSpace() const override;
  PDColorSpace GetPDColorSpaceValue() const override;

  // Holds one engine reference while set.
  PDEColorSpace space = nullptr;

 private:
  void ReleaseSpace() noexcept;
};

// Makes a new implementation object under a parent container.
using ImplFactory = std::function<CColorSpaceImpl*(const Container&)>;
CColorSpaceImpl* MakeRawPDEColorSpaceImpl(const Container& parent);

class CColorSpace : public HasImplementation<CColorSpaceImpl>, public Container {
 public:
  ~CColorSpace() override = default;
  CColorSpace(const CColorSpace&) = default;
  CColorSpace& operator=(const CColorSpace&) = default;

  // A space equals itself and its copies; otherwise the kinds decide.
  virtual bool SameTypeEquals(const CColorSpace& other) const;
  virtual CColorSpace* QM_SWIG_Internal_Clone() const;

  std::u16string GetName() const;
  std::int32_t GetNumComponents() const;
  ASAtom GetNameAtom() const;
  CosObj GetCosObj() const;
  PDEColorSpaceRef GetPDEColorSpace() const;
  PDColorSpace GetPDColorSpaceValue() const;
  std::u16string ToString() const;
  // The space's PDF object, under its document when it has a known one.
  CPDFObject* GetPDFObject() const;

  // A new public space of the kind of the engine's space; the caller's
  // reference on space is left as it is.
  static CColorSpace* MakeFromPDEColorSpace(PDEColorSpace space);
  // A new public space for a color-space object (a name or an array).
  static CColorSpace* MakeFromCosObj(CosObj object);

 protected:
  CColorSpace(const Container& parent, const ImplFactory& factory);
  // Under the calling thread's library.
  explicit CColorSpace(const ImplFactory& factory);
};

class CNamedColorSpaceImpl final : public CColorSpaceImpl {
 public:
  explicit CNamedColorSpaceImpl(const Container& parent);
  void OnDispose() override;
  bool Valid() override;

  std::u16string ToString() const override;
  bool SameTypeEquals(const CColorSpaceImpl& other) const override;
  std::int32_t GetNumComponents() const override;
  ASAtom GetNameAtom() const override;
  CosObj GetCosObj() const override;
  PDEColorSpaceRef GetPDEColorSpace() const override;
  PDColorSpace GetPDColorSpaceValue() const override;

  std::u16string name;
};

CColorSpaceImpl* MakeNamedColorSpaceImpl(const Container& parent);

// The spaces known by their family name alone: DeviceGray, DeviceRGB,
// DeviceCMYK, DeviceRGBA, Lab and LabA. They belong to no thread.
class CNamedColorSpace : public CColorSpace {
 public:
  explicit CNamedColorSpace(PDColorSpace selector);
  explicit CNamedColorSpace(const std::u16string& name);
  // The flag is not used.
  CNamedColorSpace(const std::u16string& name, bool flag);
  CNamedColorSpace(const CNamedColorSpace&) = default;
  ~CNamedColorSpace() override = default;

  CColorSpace* QM_SWIG_Internal_Clone() const override;
  using CColorSpace::SameTypeEquals;
  virtual bool SameTypeEquals(const CNamedColorSpace& other) const;

  static CNamedColorSpace* MakeDeviceGray();
  static CNamedColorSpace* MakeDeviceRGB();
  static CNamedColorSpace* MakeDeviceCMYK();
  static CNamedColorSpace* MakeDeviceRGBA();

 private:
  WrappedSharedPtr<CNamedColorSpaceImpl> named_;
};

}  // namespace kestrel
