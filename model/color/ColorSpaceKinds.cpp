#include "model/color/ColorSpaceKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/color/HeldBytes.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFStream.h"
#include "model/objects/TextForms.h"

namespace kestrel {

using kestrel::framework::KestrelLibraryError;
using kestrel::framework::ToWideString;

namespace {

[[noreturn]] void Refuse(const char* message) { throw std::runtime_error(message); }

void CloseStream(ASStm stream) { binding::release::OrbiSupport::ReadStreamClose(stream); }
void ReleaseProfile(ICCProfile profile) { binding::release::OrbiColorHFT::ProfileRelease(profile); }

// The checks every CIE-based kind makes of its white and black points. A
// NaN or an infinity fails the test of its own position.
void CheckWhiteAndBlack(const std::vector<double>& white, const std::vector<double>& black) {
  auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  auto nonNegative = [](double v) { return std::isfinite(v) && v >= 0; };
  if (white.size() != 3) Refuse("whitePoint must have three elements");
  if (!positive(white[0])) Refuse("whitePoint X must be positive");
  if (white[1] != 1.0) Refuse("whitePoint Y must be equal to 1.0");
  if (!positive(white[2])) Refuse("whitePoint Z must be positive");
  if (black.size() != 3) Refuse("blackPoint must have three elements");
  if (!nonNegative(black[0])) Refuse("blackPoint X must be non-negative");
  if (!nonNegative(black[1])) Refuse("blackPoint Y must be non-negative");
  if (!nonNegative(black[2])) Refuse("blackPoint Z must be non-negative");
}

void ToFloats(const std::vector<double>& values, float* out) {
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
}

// Has the engine make a space of family from its record.
PDEColorSpace Create(const char* family, const void* record) {
  const void* cell = record;
  return binding::PDFEditWrite::ColorSpaceCreate(binding::Core::AtomFromString(family), &cell);
}

// The array under key, or fallback when the key is missing.
std::vector<double> ArrayOr(CosObj dict, const char* key, std::vector<double> fallback) {
  const CosObj value = binding::Cos::DictGetByText(dict, key);
  if (binding::Cos::ObjGetType(value) == kCosNull) return fallback;
  return CosArrayToDoubleVector(value);
}

bool Present(CosObj dict, const char* key) {
  return binding::Cos::ObjGetType(binding::Cos::DictGetByText(dict, key)) != kCosNull;
}

// ", Key = [ ... ]" for an array the dictionary holds.
std::u16string ArrayField(CosObj dict, const char* key, bool always = false) {
  if (!always && !Present(dict, key)) return {};
  return u", " + ToWideString(key) + u" = " + CosRealArrayToString(binding::Cos::DictGetByText(dict, key));
}

// value, brought into the document of target when it lies in another one.
CosObj InDocumentOf(CosObj target, CosObj value) {
  const CosDoc doc = binding::Cos::ObjGetDoc(target);
  if (binding::Cos::ObjGetDoc(value) == doc) return value;
  return binding::Cos::ObjCopy(value, doc, 0);
}

std::u16string ObjectName(CosObj object) {
  return u"object " + ToWideString(std::to_string(binding::Cos::ObjGetNumber(object))) + u" " +
         ToWideString(std::to_string(binding::Cos::ObjGetGeneration(object)));
}

// The decoded bytes of an engine read stream, to its end.
std::vector<char> ReadAll(ASStm stream) {
  std::vector<char> bytes;
  std::size_t used = 0;
  for (;;) {
    // Room grows with what came, so a small profile costs a small buffer.
    if (used == bytes.size()) bytes.resize(std::max<std::size_t>(16 * 1024, 2 * bytes.size()));
    const ASInt32 got = binding::OrbiSupport::ReadStreamRead(bytes.data() + used, 1,
                                                            static_cast<ASInt32>(bytes.size() - used), stream);
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

// The components a profile's data space gives; 0 for one no ICC-based
// space may have.
std::int32_t ComponentsOfSignature(ASUns32 signature) {
  switch (signature) {
    case 0x47524159: return 1;  // 'GRAY'
    case 0x52474220:            // 'RGB '
    case 0x4c616220:            // 'Lab '
    case 0x58595a20:            // 'XYZ '
    case 0x4c757620:            // 'Luv '
    case 0x59436272:            // 'YCbr'
    case 0x48535620:            // 'HSV '
    case 0x484c5320:            // 'HLS '
    case 0x434d5920:            // 'CMY '
    case 0x33434c52: return 3;  // '3CLR'
    case 0x434d594b:            // 'CMYK'
    case 0x34434c52: return 4;  // '4CLR'
    default: return 0;
  }
}

// A profile's decoded bytes, read once, and the component count its header
// gives. A profile the engine cannot load is an error naming the stream.
struct ProfileData {
  std::vector<char> bytes;
  std::int32_t components = 0;
};

ProfileData ReadProfile(const CPDFStream& stream) {
  ProfileData profile;
  EngineGuard<ASStm> opened(&CloseStream, stream.OpenEngineStream(kStreamDecoded));
  profile.bytes = ReadAll(opened.Get());
  opened.SafeExecute();
  ICCProfile loaded = nullptr;
  const ASErrorCode code = CatchEngineError([&] {
    loaded = binding::OrbiColorHFT::ProfileFromMemory(profile.bytes.data(), static_cast<ASInt32>(profile.bytes.size()));
  });
  if (code != 0) throw KestrelLibraryError(code, u"Kestrel Library Error", ObjectName(stream.GetCosObj()), u"");
  EngineGuard<ICCProfile> held(&ReleaseProfile, loaded);
  ICCProfileHeader header;
  binding::OrbiColorHFT::ProfileGetHeader(loaded, &header);
  profile.components = ComponentsOfSignature(header.dataSpace);
  if (profile.components == 0) Refuse("ICC profile has color space with unsupported components amount");
  return profile;
}

}  // namespace

bool SameColorSpaceContents(CosObj x, CosObj y) { return binding::PDFEditRead::ColorSpaceObjectsEqual(x, y) != 0; }

// ---- CHeldColorSpaceImpl ----

CHeldColorSpaceImpl::CHeldColorSpaceImpl(const Container& parent, const char* family)
    : CColorSpaceImpl(parent), family_(family) {}

CHeldColorSpaceImpl::~CHeldColorSpaceImpl() { ReleaseSpace(); }

void CHeldColorSpaceImpl::ReleaseSpace() noexcept {
  ReleasePDEObject(space);
  space = nullptr;
}

void CHeldColorSpaceImpl::OnDispose() {
  DisposeConnectedChildren();
  ReleaseSpace();
}

bool CHeldColorSpaceImpl::Valid() { return space != nullptr; }

bool CHeldColorSpaceImpl::SameTypeEquals(const CColorSpaceImpl& other) const {
  if (typeid(other) != typeid(*this)) return false;
  const auto& held = static_cast<const CHeldColorSpaceImpl&>(other);
  if (held.space == space) return true;
  if (held.space == nullptr || space == nullptr) return false;
  return SameColorSpaceContents(GetCosObj(), held.GetCosObj());
}

std::int32_t CHeldColorSpaceImpl::GetNumComponents() const { return binding::PDFEditRead::ColorSpaceGetNumComps(space); }

ASAtom CHeldColorSpaceImpl::GetNameAtom() const { return binding::PDFEditRead::ColorSpaceGetName(space); }

CosObj CHeldColorSpaceImpl::GetCosObj() const {
  CosObj result;
  binding::PDFEditRead::ColorSpaceGetCosObj(space, &result);
  return result;
}

PDEColorSpaceRef CHeldColorSpaceImpl::GetPDEColorSpace() const {
  binding::PDFEditRead::AcquireObject(space);
  return AdoptPDEColorSpace(space);
}

PDColorSpace CHeldColorSpaceImpl::GetPDColorSpaceValue() const {
  throw std::runtime_error(std::string("No conversion for ") + family_ + " color space");
}

CosObj CHeldColorSpaceImpl::GetDict() const { return binding::Cos::ArrayGet(GetCosObj(), 1); }

std::u16string CCalGrayColorSpaceImpl::ToString() const {
  const CosObj dict = GetDict();
  std::u16string text = u"[ " + GetName() + ArrayField(dict, "WhitePoint", true) + ArrayField(dict, "BlackPoint");
  if (Present(dict, "Gamma")) {
    text += u", Gamma = " + NumberText(binding::Cos::RealValue(binding::Cos::DictGetByText(dict, "Gamma")));
  }
  return text + u" ]";
}

std::u16string CCalRGBColorSpaceImpl::ToString() const {
  const CosObj dict = GetDict();
  return u"[ " + GetName() + ArrayField(dict, "WhitePoint", true) + ArrayField(dict, "BlackPoint") +
         ArrayField(dict, "Gamma") + ArrayField(dict, "Matrix") + u" ]";
}

std::u16string CLabColorSpaceImpl::ToString() const {
  const CosObj dict = GetDict();
  return u"[ " + GetName() + ArrayField(dict, "WhitePoint", true) + ArrayField(dict, "BlackPoint") +
         ArrayField(dict, "Range") + u" ]";
}

std::u16string CICCBasedColorSpaceImpl::ToString() const {
  std::u16string text = u"[ " + GetName() + u", Components=" + ToWideString(std::to_string(GetNumComponents()));
  const CosObj dict = binding::Cos::StreamDict(GetDict());
  const CosObj alternate = binding::Cos::DictGetByText(dict, "Alternate");
  if (binding::Cos::ObjGetType(alternate) != kCosNull) {
    std::unique_ptr<CColorSpace> made(CColorSpace::MakeFromCosObj(alternate));
    text += u", Alternate=" + made->ToString();
  }
  return text + u" ]";
}

std::u16string CIndexedColorSpaceImpl::ToString() const {
  std::u16string text = u"[ " + GetName();
  const CosObj base = GetDict();
  if (binding::Cos::ObjGetType(base) != kCosNull) {
    std::unique_ptr<CColorSpace> made(CColorSpace::MakeFromCosObj(base));
    text += u", Base=" + made->ToString();
  }
  return text + u", HiVal=" + ToWideString(std::to_string(binding::PDFEditRead::ColorSpaceGetHiVal(space))) + u" ]";
}

CColorSpaceImpl* MakeCalGrayColorSpaceImpl(const Container& parent) { return new CCalGrayColorSpaceImpl(parent); }
CColorSpaceImpl* MakeCalRGBColorSpaceImpl(const Container& parent) { return new CCalRGBColorSpaceImpl(parent); }
CColorSpaceImpl* MakeLabColorSpaceImpl(const Container& parent) { return new CLabColorSpaceImpl(parent); }
CColorSpaceImpl* MakeICCBasedColorSpaceImpl(const Container& parent) { return new CICCBasedColorSpaceImpl(parent); }
CColorSpaceImpl* MakeIndexedColorSpaceImpl(const Container& parent) { return new CIndexedColorSpaceImpl(parent); }

namespace {

// Wraps an engine space in a new implementation's handle.
template <class Impl>
void Wrap(const WrappedSharedPtr<Impl>& typed, PDEColorSpace space) {
  binding::PDFEditRead::AcquireObject(space);
  typed.Get()->space = space;
}

}  // namespace

// ---- CCalGrayColorSpace ----

CCalGrayColorSpace::CCalGrayColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint,
                                       double gamma)
    : CColorSpace(&MakeCalGrayColorSpaceImpl), typed_(Impl()) {
  CheckWhiteAndBlack(whitePoint, blackPoint);
  CalGraySpaceRecord record{};
  ToFloats(whitePoint, record.whitePoint);
  ToFloats(blackPoint, record.blackPoint);
  record.gamma = static_cast<float>(gamma);
  typed_.Get()->space = Create("CalGray", &record);
}

CCalGrayColorSpace::CCalGrayColorSpace(const std::vector<double>& whitePoint)
    : CCalGrayColorSpace(whitePoint, {0, 0, 0}, 1.0) {}

CCalGrayColorSpace::CCalGrayColorSpace(PDEColorSpace space)
    : CColorSpace(&MakeCalGrayColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CColorSpace* CCalGrayColorSpace::QM_SWIG_Internal_Clone() const { return new CCalGrayColorSpace(*this); }

std::vector<double> CCalGrayColorSpace::GetWhitePoint() const {
  return CosArrayToDoubleVector(binding::Cos::DictGetByText(typed_->GetDict(), "WhitePoint"));
}

std::vector<double> CCalGrayColorSpace::GetBlackPoint() const { return ArrayOr(typed_->GetDict(), "BlackPoint", {0, 0, 0}); }

double CCalGrayColorSpace::GetGamma() const {
  const CosObj gamma = binding::Cos::DictGetByText(typed_->GetDict(), "Gamma");
  if (binding::Cos::ObjGetType(gamma) == kCosNull) return 1.0;
  return binding::Cos::RealValue(gamma);
}

// ---- CCalRGBColorSpace ----

CCalRGBColorSpace::CCalRGBColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint,
                                     const std::vector<double>& gamma, const std::vector<double>& matrix)
    : CColorSpace(&MakeCalRGBColorSpaceImpl), typed_(Impl()) {
  CheckWhiteAndBlack(whitePoint, blackPoint);
  if (gamma.size() != 3) Refuse("gamma must have three elements");
  if (matrix.size() != 9) Refuse("matrix must have nine elements");
  CalRGBSpaceRecord record{};
  ToFloats(whitePoint, record.whitePoint);
  ToFloats(blackPoint, record.blackPoint);
  ToFloats(gamma, record.gamma);
  ToFloats(matrix, record.matrix);
  typed_.Get()->space = Create("CalRGB", &record);
}

CCalRGBColorSpace::CCalRGBColorSpace(const std::vector<double>& whitePoint)
    : CCalRGBColorSpace(whitePoint, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}) {}

CCalRGBColorSpace::CCalRGBColorSpace(PDEColorSpace space) : CColorSpace(&MakeCalRGBColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CColorSpace* CCalRGBColorSpace::QM_SWIG_Internal_Clone() const { return new CCalRGBColorSpace(*this); }

std::vector<double> CCalRGBColorSpace::GetWhitePoint() const {
  return CosArrayToDoubleVector(binding::Cos::DictGetByText(typed_->GetDict(), "WhitePoint"));
}

std::vector<double> CCalRGBColorSpace::GetBlackPoint() const { return ArrayOr(typed_->GetDict(), "BlackPoint", {0, 0, 0}); }

std::vector<double> CCalRGBColorSpace::GetGamma() const { return ArrayOr(typed_->GetDict(), "Gamma", {1, 1, 1}); }

std::vector<double> CCalRGBColorSpace::GetMatrix() const {
  return ArrayOr(typed_->GetDict(), "Matrix", {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

// ---- CLabColorSpace ----

CLabColorSpace::CLabColorSpace(const std::vector<double>& whitePoint, const std::vector<double>& blackPoint,
                               const std::vector<double>& range)
    : CColorSpace(&MakeLabColorSpaceImpl), typed_(Impl()) {
  CheckWhiteAndBlack(whitePoint, blackPoint);
  if (range.size() != 4) Refuse("range must have four elements");
  // A NaN or an infinity fails the test of its pair.
  if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] > range[1]) {
    Refuse("first two range elements must be in ascending order");
  }
  if (!std::isfinite(range[2]) || !std::isfinite(range[3]) || range[2] > range[3]) {
    Refuse("last two range elements must be in ascending order");
  }
  LabSpaceRecord record{};
  ToFloats(whitePoint, record.whitePoint);
  ToFloats(blackPoint, record.blackPoint);
  ToFloats(range, record.range);
  typed_.Get()->space = Create("Lab", &record);
}

CLabColorSpace::CLabColorSpace(const std::vector<double>& whitePoint)
    : CLabColorSpace(whitePoint, {0, 0, 0}, {-100, 100, -100, 100}) {}

CLabColorSpace::CLabColorSpace(PDEColorSpace space) : CColorSpace(&MakeLabColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CColorSpace* CLabColorSpace::QM_SWIG_Internal_Clone() const { return new CLabColorSpace(*this); }

std::vector<double> CLabColorSpace::GetWhitePoint() const {
  return CosArrayToDoubleVector(binding::Cos::DictGetByText(typed_->GetDict(), "WhitePoint"));
}

std::vector<double> CLabColorSpace::GetBlackPoint() const { return ArrayOr(typed_->GetDict(), "BlackPoint", {0, 0, 0}); }

std::vector<double> CLabColorSpace::GetRange() const {
  return ArrayOr(typed_->GetDict(), "Range", {-100, 100, -100, 100});
}

// ---- CICCBasedColorSpace ----

CICCBasedColorSpace::CICCBasedColorSpace(const CPDFStream& stream) : CICCBasedColorSpace(stream, 0, false) {}

CICCBasedColorSpace::CICCBasedColorSpace(const CPDFStream& stream, std::int32_t components)
    : CICCBasedColorSpace(stream, components, true) {}

CICCBasedColorSpace::CICCBasedColorSpace(const CPDFStream& stream, std::int32_t components, bool counted)
    : CColorSpace(&MakeICCBasedColorSpaceImpl), typed_(Impl()) {
  if (counted && components != 1 && components != 3 && components != 4) {
    Refuse("ICC-based color space must have 1, 3 or 4 components");
  }
  const ProfileData profile = ReadProfile(stream);
  if (counted && components != profile.components) Refuse("Number of components does not match the ICC profile");
  HeldBytes cell{std::string_view(profile.bytes.data(), profile.bytes.size())};
  EngineGuard<ASStm> opened(&CloseStream, OpenHeldBytes(cell));
  ICCBasedSpaceRecord record;
  record.stream = opened.Get();
  record.components = profile.components;
  typed_.Get()->space = Create("ICCBased", &record);
}

CICCBasedColorSpace::CICCBasedColorSpace(PDEColorSpace space)
    : CColorSpace(&MakeICCBasedColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CColorSpace* CICCBasedColorSpace::QM_SWIG_Internal_Clone() const { return new CICCBasedColorSpace(*this); }

CosObj CICCBasedColorSpace::ProfileDict() const { return binding::Cos::StreamDict(typed_->GetDict()); }

CPDFStream* CICCBasedColorSpace::GetStream() const {
  const CosObj stream = typed_->GetDict();
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(stream, this);
  return new CPDFStream(*owner, stream);
}

CColorSpace* CICCBasedColorSpace::GetAlternate() const {
  const CosObj alternate = binding::Cos::DictGetByText(ProfileDict(), "Alternate");
  if (binding::Cos::ObjGetType(alternate) == kCosNull) return nullptr;
  return CColorSpace::MakeFromCosObj(alternate);
}

void CICCBasedColorSpace::SetAlternate(const CColorSpace* alternate) {
  const CosObj dict = ProfileDict();
  if (alternate == nullptr) {
    if (binding::Cos::DictHasKeyByText(dict, "Alternate")) binding::Cos::DictRemoveByText(dict, "Alternate");
    return;
  }
  if (alternate->GetName() == u"Pattern") Refuse("Alternate color space may not be a pattern space");
  if (alternate->GetNumComponents() != GetNumComponents()) {
    Refuse("Alternate color space number of components must match this color space's number of components");
  }
  binding::Cos::DictPutByText(dict, "Alternate", InDocumentOf(dict, alternate->GetCosObj()));
}

std::vector<double> CICCBasedColorSpace::GetRange() const {
  const CosObj range = binding::Cos::DictGetByText(ProfileDict(), "Range");
  if (binding::Cos::ObjGetType(range) != kCosNull) return CosArrayToDoubleVector(range);
  std::vector<double> pairs;
  for (std::int32_t i = 0; i < GetNumComponents(); ++i) {
    pairs.push_back(0.0);
    pairs.push_back(1.0);
  }
  return pairs;
}

void CICCBasedColorSpace::SetRange(const std::vector<double>& range) {
  if (range.size() != 2 * static_cast<std::size_t>(GetNumComponents())) {
    Refuse("Range must have twice as many elements as the space has components");
  }
  for (std::size_t i = 0; i < range.size(); i += 2) {
    if (!(range[i] < range[i + 1])) Refuse("Range must be pairs of low, hi values, with low < hi");
  }
  PutDoubleVectorInCosDict(ProfileDict(), "Range", range);
}

// ---- CIndexedColorSpace ----

CIndexedColorSpace::CIndexedColorSpace(const CColorSpace& base, int hival, std::vector<long> lookup)
    : CColorSpace(&MakeIndexedColorSpaceImpl), typed_(Impl()) {
  const std::u16string family = base.GetName();
  if (family == u"Pattern" || family == u"Indexed") Refuse("Base color space may not be a pattern, or indexed space");
  // In 64 bits: the product of a large hival must not wrap round to the
  // table's size.
  const std::int64_t m = base.GetNumComponents();
  if (static_cast<std::int64_t>(lookup.size()) != m * (static_cast<std::int64_t>(hival) + 1)) {
    Refuse("Lookup table must contain m * (hival + 1) entries, where m is the number of components in base");
  }
  if (static_cast<std::uint32_t>(hival) > 255) Refuse("Hival must be between 0 and 255, inclusive");
  std::vector<ASUns8> bytes;
  bytes.reserve(lookup.size());
  for (long sample : lookup) {
    // Whole values: a sample of 256 + 2^32 is out of range, not 256.
    if (sample < 0 || sample > 255) Refuse("Each sample in lookup must be between 0 and 255, inclusive");
    bytes.push_back(static_cast<ASUns8>(sample));
  }
  const PDEColorSpaceRef held = base.GetPDEColorSpace();
  IndexedSpaceRecord record;
  record.base = held.get();
  record.hival = static_cast<ASUns16>(hival);
  record.lookup = bytes.data();
  record.lookupLength = static_cast<ASInt32>(bytes.size());
  typed_.Get()->space = Create("Indexed", &record);
}

CIndexedColorSpace::CIndexedColorSpace(PDEColorSpace space)
    : CColorSpace(&MakeIndexedColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CColorSpace* CIndexedColorSpace::QM_SWIG_Internal_Clone() const { return new CIndexedColorSpace(*this); }

CColorSpace* CIndexedColorSpace::GetBase() const { return CColorSpace::MakeFromCosObj(typed_->GetDict()); }

int CIndexedColorSpace::GetHiVal() const { return binding::PDFEditRead::ColorSpaceGetHiVal(typed_->space); }

std::vector<long> CIndexedColorSpace::GetLookup() const {
  const std::unique_ptr<CColorSpace> base(GetBase());
  const std::size_t size =
      static_cast<std::size_t>(GetHiVal() + 1) * static_cast<std::size_t>(base->GetNumComponents());
  std::vector<ASUns8> bytes(size);
  const ASInt32 written =
      binding::PDFEditRead::ColorSpaceGetIndexLookup(typed_->space, bytes.data(), static_cast<ASInt32>(size));
  bytes.resize(static_cast<std::size_t>(written));
  return std::vector<long>(bytes.begin(), bytes.end());
}

}  // namespace kestrel
