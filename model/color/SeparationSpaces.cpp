#include "model/color/SeparationSpaces.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/Library.h"
#include "model/color/Function.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"
#include "model/objects/TextForms.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

[[noreturn]] void Refuse(const char* message) { throw std::runtime_error(message); }

void ReleaseSpace(PDEColorSpace space) { binding::release::PDFEditRead::ReleaseObject(space); }

ASAtom AtomOf(const std::u16string& text) { return binding::Core::AtomFromString(ToNarrowString(text).c_str()); }

std::string NameText(CosObj name) { return binding::Core::AtomGetString(binding::Cos::NameAtom(name)); }

bool IsName(CosObj object, const char* text) {
  return binding::Cos::ObjGetType(object) == kCosName && NameText(object) == text;
}

// The checks both tinted kinds make, in their order, before anything is made.
void CheckTintTransform(const CColorSpace& alternate, const CFunction& tint) {
  if (tint.GetNOutputs() != alternate.GetNumComponents()) {
    Refuse("number of outputs from tint transform must be equal to number of components in alternate color space");
  }
  const std::u16string family = alternate.GetName();
  if (family == u"Pattern" || family == u"Indexed" || family == u"Separation" || family == u"DeviceN") {
    Refuse("Alternate color space may not be a pattern, indexed, separation, or deviceN space");
  }
}

PDEColorSpace Create(const char* family, const void* record) {
  const void* cell = record;
  return binding::PDFEditWrite::ColorSpaceCreate(binding::Core::AtomFromString(family), &cell);
}

PDEColorSpace MakeSeparation(ASAtom name, PDEColorSpace alternate, CosObj tint) {
  SeparationSpaceRecord record;
  record.name = name;
  record.alternate = alternate;
  record.tintTransform = tint;
  return Create("Separation", &record);
}

std::u16string AlternateText(CosObj alternate) {
  const std::unique_ptr<CColorSpace> made(CColorSpace::MakeFromCosObj(alternate));
  return made->ToString();
}

std::u16string FunctionText(CosObj function) {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  const std::unique_ptr<CFunction> made(CFunction::MakeFromCosObj(library, function));
  return made->ToString();
}

template <class Impl>
void Wrap(const WrappedSharedPtr<Impl>& typed, PDEColorSpace space) {
  binding::PDFEditRead::AcquireObject(space);
  typed.Get()->space = space;
}

struct KeysData {
  std::vector<std::string>* keys;
  bool failed = false;
};

ASBool CollectKey(CosObj key, CosObj, void* data) {
  auto* record = static_cast<KeysData*>(data);
  // Nothing may leave through the engine's enumeration.
  try {
    record->keys->push_back(NameText(key));
    return 1;
  } catch (...) {
    record->failed = true;
    return 0;
  }
}

// The Resources a page draws with: its own, or the nearest of its
// ancestors'. Null when there are none.
CosObj EffectiveResources(CosObj page) {
  // Deeper page trees than this are refused by readers; a cycle ends here too.
  constexpr int kMaxDepth = 256;
  CosObj node = page;
  for (int depth = 0; depth < kMaxDepth && binding::Cos::ObjGetType(node) == kCosDict; ++depth) {
    const CosObj resources = binding::Cos::DictGetByText(node, "Resources");
    if (binding::Cos::ObjGetType(resources) == kCosDict) return resources;
    node = binding::Cos::DictGetByText(node, "Parent");
  }
  return CosObj{};
}

const char* const kProcessNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

}  // namespace

std::vector<std::string> CollectDictKeys(CosObj dict) {
  std::vector<std::string> keys;
  KeysData data{&keys};
  binding::Cos::ObjEnum(dict, &CollectKey, &data);
  if (data.failed) throw std::bad_alloc();
  return keys;
}

// ---- implementations ----

std::u16string CSeparationColorSpaceImpl::ToString() const {
  const CosObj array = GetCosObj();
  return u"[ " + GetName() + u", Name=" + ToWideString(NameText(binding::Cos::ArrayGet(array, 1))) +
         u", Alternate=" + AlternateText(binding::Cos::ArrayGet(array, 2)) +
         u", Function=" + FunctionText(binding::Cos::ArrayGet(array, 3)) + u" ]";
}

std::u16string CDeviceNColorSpaceImpl::ToString() const {
  const CosObj array = GetCosObj();
  return u"[ " + GetName() + u", Names=" + CosArrayToString(binding::Cos::ArrayGet(array, 1)) +
         u", Alternate=" + AlternateText(binding::Cos::ArrayGet(array, 2)) +
         u", Function=" + FunctionText(binding::Cos::ArrayGet(array, 3)) + u" ]";
}

CColorSpaceImpl* MakeSeparationColorSpaceImpl(const Container& parent) { return new CSeparationColorSpaceImpl(parent); }
CColorSpaceImpl* MakeDeviceNColorSpaceImpl(const Container& parent) { return new CDeviceNColorSpaceImpl(parent); }

// ---- CSeparationColorSpace ----

CSeparationColorSpace::CSeparationColorSpace(const std::u16string& name, const CColorSpace& alternate,
                                             const CFunction& tintTransform)
    : CColorSpace(&MakeSeparationColorSpaceImpl), typed_(Impl()) {
  tintTransform.CheckNotNamed();
  if (tintTransform.GetNInputs() != 1) Refuse("tint transform must be a function taking one input");
  CheckTintTransform(alternate, tintTransform);
  const ASAtom atom = AtomOf(name);
  const PDEColorSpaceRef held = alternate.GetPDEColorSpace();
  typed_.Get()->space = MakeSeparation(atom, held.get(), tintTransform.GetCosObj());
}

CSeparationColorSpace::CSeparationColorSpace(CPage& page, const CInk& ink)
    : CColorSpace(&MakeSeparationColorSpaceImpl), typed_(Impl()), ink_(ink) {
  const std::string name = ToNarrowString(ink_.GetColorantName());
  if (ink_.GetIsProcessColor()) {
    int selected = -1;
    for (int i = 0; i < 4; ++i) {
      if (name == kProcessNames[i]) selected = i;
    }
    // Any other name would give a tint transform of five outputs.
    if (selected < 0) Refuse("A process ink must be named Cyan, Magenta, Yellow or Black");
    std::u16string code = u"{ ";
    for (int i = 0; i < 4; ++i) {
      if (i < selected) code += u"0 exch ";
      if (i > selected) code += u"0 ";
    }
    MakeOverCMYK(code + u"}");
    return;
  }
  if (FindInResources(page)) return;
  const double values[] = {ink_.GetCyan(), ink_.GetMagenta(), ink_.GetYellow(), ink_.GetBlack()};
  std::u16string code = u"{";
  for (double value : values) {
    if (!std::isfinite(value) || value < 0 || value > 1) Refuse("Ink CMYK values must be between 0 and 1");
    // Independent of the process locale: the point is always a point.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 5);
    code += u"dup " + ToWideString(std::string(digits, written.ptr)) + u" mul exch ";
  }
  MakeOverCMYK(code + u"pop}");
}

void CSeparationColorSpace::MakeOverCMYK(const std::u16string& code) {
  EngineHandleGuard<PDEColorSpace> cmyk(&ReleaseSpace,
                                        binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString("DeviceCMYK")));
  const CPostScriptCalculatorFunction tint({0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, code);
  typed_.Get()->space = MakeSeparation(AtomOf(ink_.GetColorantName()), cmyk.Get(), tint.GetCosObj());
  cmyk.SafeExecute();
}

bool CSeparationColorSpace::FindInResources(CPage& page) {
  const std::unique_ptr<CPDFDict> dict(page.GetPDFDict());
  const CosObj resources = EffectiveResources(dict->GetCosObj());
  if (binding::Cos::ObjGetType(resources) != kCosDict) return false;
  const CosObj spaces = binding::Cos::DictGetByText(resources, "ColorSpace");
  if (binding::Cos::ObjGetType(spaces) != kCosDict) return false;
  const std::string colorant = ToNarrowString(ink_.GetColorantName());
  for (const std::string& key : CollectDictKeys(spaces)) {
    const CosObj space = binding::Cos::DictGetByText(spaces, key.c_str());
    if (binding::Cos::ObjGetType(space) != kCosArray || binding::Cos::ArrayLength(space) < 2) continue;
    if (!IsName(binding::Cos::ArrayGet(space, 0), "Separation")) continue;
    if (!IsName(binding::Cos::ArrayGet(space, 1), colorant.c_str())) continue;
    typed_.Get()->space = binding::PDFEditWrite::ColorSpaceFromCosObj(&space);
    return true;
  }
  return false;
}

CSeparationColorSpace::CSeparationColorSpace(PDEColorSpace space)
    : CColorSpace(&MakeSeparationColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CSeparationColorSpace* CSeparationColorSpace::QM_SWIG_Internal_Clone() const { return new CSeparationColorSpace(*this); }

std::u16string CSeparationColorSpace::GetSeparationName() const {
  return ToWideString(NameText(binding::Cos::ArrayGet(typed_->GetCosObj(), 1)));
}

CColorSpace* CSeparationColorSpace::GetAlternate() const {
  return CColorSpace::MakeFromCosObj(binding::Cos::ArrayGet(typed_->GetCosObj(), 2));
}

CFunction* CSeparationColorSpace::GetFunction() const {
  const CosObj function = binding::Cos::ArrayGet(typed_->GetCosObj(), 3);
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(function, this);
  return CFunction::MakeFromCosObj(*owner, function);
}

// ---- CDeviceNColorSpace ----

CDeviceNColorSpace::CDeviceNColorSpace(const std::vector<std::u16string>& names, const CColorSpace& alternate,
                                       const CFunction& tintTransform)
    : CColorSpace(&MakeDeviceNColorSpaceImpl), typed_(Impl()) {
  tintTransform.CheckNotNamed();
  if (static_cast<std::int64_t>(names.size()) != tintTransform.GetNInputs()) {
    Refuse("tint transform must be a function taking as many inputs as there are colorants");
  }
  CheckTintTransform(alternate, tintTransform);
  std::vector<ASAtom> atoms;
  atoms.reserve(names.size());
  for (const std::u16string& name : names) atoms.push_back(AtomOf(name));
  const PDEColorSpaceRef held = alternate.GetPDEColorSpace();
  DeviceNSpaceRecord record;
  record.names = atoms.data();
  record.count = static_cast<ASInt32>(atoms.size());
  record.alternate = held.get();
  record.tintTransform = tintTransform.GetCosObj();
  typed_.Get()->space = Create("DeviceN", &record);
}

CDeviceNColorSpace::CDeviceNColorSpace(PDEColorSpace space)
    : CColorSpace(&MakeDeviceNColorSpaceImpl), typed_(Impl()) {
  Wrap(typed_, space);
}

CDeviceNColorSpace* CDeviceNColorSpace::QM_SWIG_Internal_Clone() const { return new CDeviceNColorSpace(*this); }

std::vector<std::u16string> CDeviceNColorSpace::GetNames() const {
  const CosObj names = binding::Cos::ArrayGet(typed_->GetCosObj(), 1);
  std::vector<std::u16string> result;
  const ASInt32 count = binding::Cos::ArrayLength(names);
  for (ASInt32 i = 0; i < count; ++i) result.push_back(ToWideString(NameText(binding::Cos::ArrayGet(names, i))));
  return result;
}

CColorSpace* CDeviceNColorSpace::GetAlternate() const {
  return CColorSpace::MakeFromCosObj(binding::Cos::ArrayGet(typed_->GetCosObj(), 2));
}

CFunction* CDeviceNColorSpace::GetFunction() const {
  const CosObj function = binding::Cos::ArrayGet(typed_->GetCosObj(), 3);
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(function, this);
  return CFunction::MakeFromCosObj(*owner, function);
}

CPDFDict* CDeviceNColorSpace::GetAttributes() const {
  const CosObj array = typed_->GetCosObj();
  if (binding::Cos::ArrayLength(array) < 5) {
    binding::Cos::ArrayPut(array, 4, binding::Cos::NewDict(binding::Cos::ObjGetDoc(array), 0, 0));
  }
  const CosObj attributes = binding::Cos::ArrayGet(array, 4);
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(attributes, this);
  return new CPDFDict(*owner, attributes);
}

// ---- inks of a space ----

std::vector<CInk> InksOfColorSpace(const CColorSpace& space) {
  const PDEColorSpaceRef held = space.GetPDEColorSpace();
  std::vector<InkRec> records(static_cast<std::size_t>(binding::PDFEditRead::ColorSpaceGetInks(held.get(), nullptr, 0)));
  const ASInt32 count =
      binding::PDFEditRead::ColorSpaceGetInks(held.get(), records.data(), static_cast<ASInt32>(records.size()));
  records.resize(std::min(records.size(), static_cast<std::size_t>(count)));
  return std::vector<CInk>(records.begin(), records.end());
}

}  // namespace kestrel
