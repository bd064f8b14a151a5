#include "model/color/ColorSpace.h"

#include "model/color/ColorSpaceKinds.h"
#include "model/color/SeparationSpaces.h"

#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Global.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::CGlobal;
using kestrel::framework::InternalError;
using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

[[noreturn]] void Unsupported(const std::string& family) {
  throw std::runtime_error("No support for color space: " + family);
}

void ReleaseSpaceHandle(PDEColorSpace space) { binding::release::PDFEditRead::ReleaseObject(space); }

std::string AtomText(ASAtom atom) {
  const char* text = binding::Core::AtomGetString(atom);
  return text != nullptr ? text : "";
}

// Validity checks of both spaces, this one's first.
void CheckBoth(const CColorSpace& self, const CColorSpace& other) {
  self.Impl()->Valid();
  other.Impl()->Valid();
}

}  // namespace

PDEColorSpaceRef AdoptPDEColorSpace(PDEColorSpace space) {
  return PDEColorSpaceRef(space, [](PDEColorSpace held) { ReleasePDEObject(held); });
}

void ReleasePDEObject(PDEObject object) noexcept {
  if (object == nullptr) return;
  try {
    binding::release::PDFEditRead::ReleaseObject(object);
  } catch (...) {
    // Nothing can be reported from a release at the end of a holder's life.
  }
}

// ---- CColorSpaceImpl ----

CColorSpaceImpl::CColorSpaceImpl(const Container& parent) : Disposable(parent) {}

std::u16string CColorSpaceImpl::ToString() const { return u"[ ColorSpace ]"; }

bool CColorSpaceImpl::SameTypeEquals(const CColorSpaceImpl&) const { return false; }

std::int32_t CColorSpaceImpl::GetNumComponents() const { throw InternalError("GetNumComponents must be overridden."); }

ASAtom CColorSpaceImpl::GetNameAtom() const { throw InternalError("GetNameAtom must be overridden."); }

CosObj CColorSpaceImpl::GetCosObj() const { throw InternalError("GetCosObj must be overridden."); }

PDEColorSpaceRef CColorSpaceImpl::GetPDEColorSpace() const {
  throw InternalError("GetPDEColorSpace must be overridden.");
}

PDColorSpace CColorSpaceImpl::GetPDColorSpaceValue() const {
  throw InternalError("GetPDColorSpaceValue must be overridden.");
}

std::u16string CColorSpaceImpl::GetName() const { return ToWideString(binding::Core::AtomGetString(GetNameAtom())); }

// ---- CRawPDEColorSpaceImpl ----

CRawPDEColorSpaceImpl::CRawPDEColorSpaceImpl(const Container& parent) : CColorSpaceImpl(parent) {}

CRawPDEColorSpaceImpl::~CRawPDEColorSpaceImpl() { ReleaseSpace(); }

void CRawPDEColorSpaceImpl::ReleaseSpace() noexcept {
  ReleasePDEObject(space);
  space = nullptr;
}

void CRawPDEColorSpaceImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleaseSpace();
}

bool CRawPDEColorSpaceImpl::Valid() { return space != nullptr; }

std::u16string CRawPDEColorSpaceImpl::ToString() const {
  const std::string family = AtomText(binding::PDFEditRead::ColorSpaceGetName(space));
  std::u16string text = u"[ space = ";
  for (unsigned char c : family) text += static_cast<char16_t>(c);
  return text + u" ]";
}

bool CRawPDEColorSpaceImpl::SameTypeEquals(const CColorSpaceImpl& other) const {
  const auto* raw = dynamic_cast<const CRawPDEColorSpaceImpl*>(&other);
  if (raw == nullptr) return false;
  if (raw == this || raw->space == space) return true;
  if (raw->space == nullptr || space == nullptr) return false;
  return binding::Cos::ObjEqual(GetCosObj(), raw->GetCosObj()) != 0;
}

std::int32_t CRawPDEColorSpaceImpl::GetNumComponents() const {
  return binding::PDFEditRead::ColorSpaceGetNumComps(space);
}

ASAtom CRawPDEColorSpaceImpl::GetNameAtom() const { return binding::PDFEditRead::ColorSpaceGetName(space); }

CosObj CRawPDEColorSpaceImpl::GetCosObj() const {
  CosObj result;
  binding::PDFEditRead::ColorSpaceGetCosObj(space, &result);
  return result;
}

PDEColorSpaceRef CRawPDEColorSpaceImpl::GetPDEColorSpace() const {
  binding::PDFEditRead::AcquireObject(space);
  return AdoptPDEColorSpace(space);
}

PDColorSpace CRawPDEColorSpaceImpl::GetPDColorSpaceValue() const {
  const std::string family = AtomText(GetNameAtom());
  if (family == "DeviceGray") return kPDDeviceGray;
  if (family == "DeviceRGB") return kPDDeviceRGB;
  if (family == "DeviceCMYK") return kPDDeviceCMYK;
  Unsupported(family);
}

CColorSpaceImpl* MakeRawPDEColorSpaceImpl(const Container&) {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  return new CRawPDEColorSpaceImpl(library);
}

// ---- CColorSpace ----

CColorSpace::CColorSpace(const Container& parent, const ImplFactory& factory)
    : HasImplementation([&] { return factory(parent); }), Container(ContainerPart()) {}

CColorSpace::CColorSpace(const ImplFactory& factory)
    : HasImplementation([&] {
        const CLibrary library = CLibrary::GetCurrentLibrary();
        return factory(library);
      }),
      Container(ContainerPart()) {}

bool CColorSpace::SameTypeEquals(const CColorSpace& other) const {
  CheckBoth(*this, other);
  if (Impl().Get() == other.Impl().Get()) return true;
  return Impl()->SameTypeEquals(*other.Impl().Get());
}

CColorSpace* CColorSpace::QM_SWIG_Internal_Clone() const {
  throw InternalError("QM_SWIG_Internal_Clone must be overridden.");
}

std::u16string CColorSpace::GetName() const { return Impl()->GetName(); }

std::int32_t CColorSpace::GetNumComponents() const { return Impl()->GetNumComponents(); }

ASAtom CColorSpace::GetNameAtom() const { return Impl()->GetNameAtom(); }

CosObj CColorSpace::GetCosObj() const { return Impl()->GetCosObj(); }

PDEColorSpaceRef CColorSpace::GetPDEColorSpace() const { return Impl()->GetPDEColorSpace(); }

PDColorSpace CColorSpace::GetPDColorSpaceValue() const { return Impl()->GetPDColorSpaceValue(); }

std::u16string CColorSpace::ToString() const { return Impl()->ToString(); }

CPDFObject* CColorSpace::GetPDFObject() const {
  const CosObj object = GetCosObj();
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(object, this);
  return CreatePDFObject(owner.get(), object);
}

CColorSpace* CColorSpace::MakeFromPDEColorSpace(PDEColorSpace space) {
  const ASAtom family = binding::PDFEditRead::ColorSpaceGetName(space);
  auto is = [&](const char* name) { return family == binding::Core::AtomFromString(name); };
  if (is("DeviceGray")) return CNamedColorSpace::MakeDeviceGray();
  if (is("DeviceRGB")) return CNamedColorSpace::MakeDeviceRGB();
  if (is("DeviceRGBA")) return CNamedColorSpace::MakeDeviceRGBA();
  if (is("DeviceCMYK") || is("CalCMYK")) return CNamedColorSpace::MakeDeviceCMYK();
  if (is("ICCBased")) return new CICCBasedColorSpace(space);
  if (is("Indexed")) return new CIndexedColorSpace(space);
  if (is("CalGray")) return new CCalGrayColorSpace(space);
  if (is("CalRGB")) return new CCalRGBColorSpace(space);
  if (is("Lab")) return new CLabColorSpace(space);
  if (is("Separation")) return new CSeparationColorSpace(space);
  if (is("DeviceN")) return new CDeviceNColorSpace(space);
  // Every other family (Pattern) is held raw.
  std::unique_ptr<CColorSpace> result(new CColorSpace(&MakeRawPDEColorSpaceImpl));
  const auto raw = boost::dynamic_pointer_cast<CRawPDEColorSpaceImpl>(result->Impl().Get());
  binding::PDFEditRead::AcquireObject(space);
  raw->space = space;
  return result.release();
}

CColorSpace* CColorSpace::MakeFromCosObj(CosObj object) {
  if (binding::Cos::ObjGetType(object) == kCosName) {
    const ASAtom name = binding::Cos::NameAtom(object);
    auto is = [&](const char* text) { return name == binding::Core::AtomFromString(text); };
    if (is("DeviceGray")) return CNamedColorSpace::MakeDeviceGray();
    if (is("DeviceRGB")) return CNamedColorSpace::MakeDeviceRGB();
    if (is("DeviceCMYK") || is("CalCMYK")) return CNamedColorSpace::MakeDeviceCMYK();
  }
  EngineHandleGuard<PDEColorSpace> created(&ReleaseSpaceHandle, binding::PDFEditWrite::ColorSpaceFromCosObj(&object));
  CColorSpace* result = MakeFromPDEColorSpace(created.Get());
  created.SafeExecute();
  return result;
}

// ---- CNamedColorSpaceImpl ----

CNamedColorSpaceImpl::CNamedColorSpaceImpl(const Container& parent) : CColorSpaceImpl(parent) {}

void CNamedColorSpaceImpl::OnDispose() {
  DisposeConnectedChildren();
  name.clear();
}

bool CNamedColorSpaceImpl::Valid() { return !name.empty(); }

std::u16string CNamedColorSpaceImpl::ToString() const { return name; }

bool CNamedColorSpaceImpl::SameTypeEquals(const CColorSpaceImpl& other) const {
  const auto* named = dynamic_cast<const CNamedColorSpaceImpl*>(&other);
  return named != nullptr && named->name == name;
}

std::int32_t CNamedColorSpaceImpl::GetNumComponents() const {
  if (name == u"DeviceGray") return 1;
  if (name == u"DeviceRGB") return 3;
  if (name == u"DeviceRGBA") return 4;
  if (name == u"DeviceCMYK") return 4;
  if (name == u"Lab") return 3;
  if (name == u"LabA") return 4;
  Unsupported(ToNarrowString(name));
}

ASAtom CNamedColorSpaceImpl::GetNameAtom() const { return binding::Core::AtomFromString(ToNarrowString(name).c_str()); }

CosObj CNamedColorSpaceImpl::GetCosObj() const {
  if (name != u"DeviceGray" && name != u"DeviceRGB" && name != u"DeviceCMYK") Unsupported(ToNarrowString(name));
  const CLibrary library = CLibrary::GetCurrentLibrary();
  const CosDoc doc = binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
  return binding::Cos::NewName(doc, 0, ToNarrowString(name).c_str());
}

PDEColorSpaceRef CNamedColorSpaceImpl::GetPDEColorSpace() const {
  return AdoptPDEColorSpace(binding::PDFEditWrite::ColorSpaceFromName(GetNameAtom()));
}

PDColorSpace CNamedColorSpaceImpl::GetPDColorSpaceValue() const {
  if (name == u"DeviceGray") return kPDDeviceGray;
  if (name == u"DeviceRGB") return kPDDeviceRGB;
  if (name == u"DeviceCMYK") return kPDDeviceCMYK;
  Unsupported(ToNarrowString(name));
}

CColorSpaceImpl* MakeNamedColorSpaceImpl(const Container& parent) { return new CNamedColorSpaceImpl(parent); }

// ---- CNamedColorSpace ----

CNamedColorSpace::CNamedColorSpace(const std::u16string& name)
    : CColorSpace(CGlobal(), &MakeNamedColorSpaceImpl), named_(Impl()) {
  named_.Get()->name = name;
}

CNamedColorSpace::CNamedColorSpace(const std::u16string& name, bool) : CNamedColorSpace(name) {}

CNamedColorSpace::CNamedColorSpace(PDColorSpace selector) : CColorSpace(CGlobal(), &MakeNamedColorSpaceImpl), named_(Impl()) {
  switch (selector) {
    case kPDDeviceGray: named_.Get()->name = u"DeviceGray"; break;
    case kPDDeviceRGB: named_.Get()->name = u"DeviceRGB"; break;
    case kPDDeviceCMYK: named_.Get()->name = u"DeviceCMYK"; break;
    default: throw InternalError("invalid PDColorSpace value");
  }
}

CColorSpace* CNamedColorSpace::QM_SWIG_Internal_Clone() const { return new CNamedColorSpace(*this); }

bool CNamedColorSpace::SameTypeEquals(const CNamedColorSpace& other) const {
  if (&other == this) return true;
  other.named_->Valid();
  named_->Valid();
  return other.named_.Get()->name == named_.Get()->name;
}

CNamedColorSpace* CNamedColorSpace::MakeDeviceGray() { return new CNamedColorSpace(kPDDeviceGray); }
CNamedColorSpace* CNamedColorSpace::MakeDeviceRGB() { return new CNamedColorSpace(kPDDeviceRGB); }
CNamedColorSpace* CNamedColorSpace::MakeDeviceCMYK() { return new CNamedColorSpace(kPDDeviceCMYK); }
CNamedColorSpace* CNamedColorSpace::MakeDeviceRGBA() { return new CNamedColorSpace(u"DeviceRGBA"); }

}  // namespace kestrel
