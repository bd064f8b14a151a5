/*
 * Keeps PDF graphic states as engine records and extended graphic states as counted engine
 * objects, and converts between engine values and plain C++ ones. The Impl objects own the engine
 * references; the public classes reach them through Impl() and hold no state of their own here.
 * Disposal and destruction both end in Release, which gives the references back once. Edits to a
 * CGraphicState stay in its record and are marked in setFlags by the setters of the scalar fields
 * and colors, whereas edits to a CExtendedGraphicState go straight to the engine object. Setters
 * validate and convert first and store last, so a refused value changes nothing.
 */
#include "model/content/GraphicState.h"

#include <cmath>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/Color.h"
#include "model/color/ColorSpace.h"
#include "model/objects/PDFDict.h"

namespace kestrel {

namespace {

ASFixed ToFixed(double value) { return binding::OrbiSupport::DoubleToFixed(value); }
double FromFixed(ASFixed value) { return binding::OrbiSupport::FixedToDouble(value); }

// Dash patterns the record holds: the phase and this many lengths.
constexpr std::size_t kMaxDashValues = kGStateMaxDashes + 1;

// Indexed by RenderIntent, so the order must follow the enum: 2 gives Saturation. UseProfileIntent
// (4) has no entry and must be turned away before the lookup.
const char* const kIntents[] = {"Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};

// Indexed by BlendMode, with 17 names for the values 0 to 16, so a mode added to one list needs
// its place in the other. kBlendModeOther (17) lies just past the end and must not be used as an
// index.
const char* const kBlendModes[] = {"Compatible", "Normal",     "Multiply",  "Screen",    "Difference", "Darken",
                                   "Lighten",    "ColorDodge", "ColorBurn", "Exclusion", "HardLight",  "Overlay",
                                   "SoftLight",  "Luminosity", "Hue",       "Saturation", "Color"};

// Slots of a record may be empty, so null is passed over and not handed to the engine.
void Acquire(PDEObject object) {
  if (object != nullptr) binding::PDFEditRead::AcquireObject(object);
}

// Takes one reference on each object of a PDEColorSpec, all or none.
void AcquireSpec(const PDEColorSpec& colorSpec) {
  // The nesting undoes the steps in reverse. If taking the space throws, the inner handler gives
  // back deviceNColors and the outer one the pattern; if taking deviceNColors throws, only the
  // pattern has been taken and only it is given back.
  Acquire(colorSpec.pattern);
  try {
    Acquire(colorSpec.deviceNColors);
    try {
      Acquire(colorSpec.space);
    } catch (...) {
      ReleasePDEObject(colorSpec.deviceNColors);
      throw;
    }
  } catch (...) {
    ReleasePDEObject(colorSpec.pattern);
    throw;
  }
}

// Runs inside catch blocks and under destructors, where a second exception could not be dealt
// with, hence noexcept.
void ReleaseSpec(const PDEColorSpec& colorSpec) noexcept {
  ReleasePDEObject(colorSpec.space);
  ReleasePDEObject(colorSpec.pattern);
  ReleasePDEObject(colorSpec.deviceNColors);
}

void CheckOpacity(double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too. The bounds 0.0 and 1.0 themselves pass.
  if (!(value >= 0.0 && value <= 1.0)) throw std::runtime_error("Opacity value must be between 0.0 and 1.0");
}

}  // namespace

// ---- CExtendedGraphicStateImpl ----

CExtendedGraphicStateImpl::CExtendedGraphicStateImpl(const Container& parent) : Disposable(parent) {}

CExtendedGraphicStateImpl::~CExtendedGraphicStateImpl() { Release(); }

void CExtendedGraphicStateImpl::OnDispose() {
  // Functions read from the state are disposed before it.
  DisposeConnectedChildren();
  Release();
}

void CExtendedGraphicStateImpl::Release() noexcept {
  // Both OnDispose and the destructor come here. The null left by the first call makes the second
  // do nothing, so the reference is given back only once.
  if (state == nullptr) return;
  ReleasePDEObject(state);
  state = nullptr;
}

// ---- CExtendedGraphicState ----

CExtendedGraphicState::CExtendedGraphicState()
    : HasImplementation([] {
        auto* impl = new CExtendedGraphicStateImpl(CLibrary::GetCurrentLibrary());
        try {
          const CosDoc doc = binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
          impl->state = binding::PDFEditWrite::ExtGStateCreate(doc);
        } catch (...) {
          // The state is still null if creation failed, so deleting impl releases nothing.
          delete impl;
          throw;
        }
        return impl;
      }),
      Container(ContainerPart()) {}

CExtendedGraphicState::CExtendedGraphicState(PDEExtGState state)
    : HasImplementation([&] {
        auto* impl = new CExtendedGraphicStateImpl(CLibrary::GetCurrentLibrary());
        try {
          // The reference is taken before the pointer is stored. Were the pointer stored first, a
          // failure here would make the destructor release a reference that was never taken.
          binding::PDFEditRead::AcquireObject(state);
        } catch (...) {
          delete impl;
          throw;
        }
        impl->state = state;
        return impl;
      }),
      Container(ContainerPart()) {}

PDEExtGState CExtendedGraphicState::GetPDEExtGState() const { return Impl()->state; }

CosObj CExtendedGraphicState::GetCosObj() const {
  CosObj dict;
  binding::PDFEditRead::ExtGStateGetCosObj(Impl()->state, &dict);
  return dict;
}

bool CExtendedGraphicState::GetAlphaIsShape() const { return binding::PDFEditRead::ExtGStateGetAIS(Impl()->state) != 0; }
void CExtendedGraphicState::SetAlphaIsShape(bool value) const {
  binding::PDFEditWrite::ExtGStateSetAIS(Impl()->state, value ? 1 : 0);
}

bool CExtendedGraphicState::GetApplyAutoStroke() const { return binding::PDFEditRead::ExtGStateGetSA(Impl()->state) != 0; }
void CExtendedGraphicState::SetApplyAutoStroke(bool value) const {
  binding::PDFEditWrite::ExtGStateSetSA(Impl()->state, value ? 1 : 0);
}

bool CExtendedGraphicState::GetApplyOverprintForStroking() const {
  return binding::PDFEditRead::ExtGStateGetOPStroke(Impl()->state) != 0;
}
void CExtendedGraphicState::SetApplyOverprintForStroking(bool value) const {
  binding::PDFEditWrite::ExtGStateSetOPStroke(Impl()->state, value ? 1 : 0);
}

bool CExtendedGraphicState::GetApplyOverprintForOtherThanStroking() const {
  return binding::PDFEditRead::ExtGStateGetOPFill(Impl()->state) != 0;
}
void CExtendedGraphicState::SetApplyOverprintForOtherThanStroking(bool value) const {
  binding::PDFEditWrite::ExtGStateSetOPFill(Impl()->state, value ? 1 : 0);
}

std::int32_t CExtendedGraphicState::GetOverprintMode() const { return binding::PDFEditRead::ExtGStateGetOPM(Impl()->state); }
void CExtendedGraphicState::SetOverprintMode(std::int32_t value) const {
  binding::PDFEditWrite::ExtGStateSetOPM(Impl()->state, value);
}

double CExtendedGraphicState::GetOpacityForStroking() const {
  return FromFixed(binding::PDFEditRead::ExtGStateGetOpacityStroke(Impl()->state));
}
void CExtendedGraphicState::SetOpacityForStroking(double value) const {
  // Checked before the conversion, so the engine object keeps its old opacity when the value is
  // refused.
  CheckOpacity(value);
  binding::PDFEditWrite::ExtGStateSetOpacityStroke(Impl()->state, ToFixed(value));
}

double CExtendedGraphicState::GetOpacityForOtherThanStroking() const {
  return FromFixed(binding::PDFEditRead::ExtGStateGetOpacityFill(Impl()->state));
}
void CExtendedGraphicState::SetOpacityForOtherThanStroking(double value) const {
  CheckOpacity(value);
  binding::PDFEditWrite::ExtGStateSetOpacityFill(Impl()->state, ToFixed(value));
}

std::int32_t CExtendedGraphicState::GetBlendMode() const {
  const ASAtom mode = binding::PDFEditRead::ExtGStateGetBlendMode(Impl()->state);
  // Atoms are compared, not strings. A state with Multiply matches at index 2 and returns 2; a
  // name that matches none of the 17 entries falls out of the loop as kBlendModeOther.
  for (std::int32_t i = 0; i <= kBlendModeColor; ++i) {
    if (mode == binding::Core::AtomFromString(kBlendModes[i])) return i;
  }
  return kBlendModeOther;
}

void CExtendedGraphicState::SetBlendMode(std::int32_t value) const {
  // The getter's "other" comes back unchanged, so a value read can be set.
  if (value == kBlendModeOther) return;
  // With 17 already dealt with above, this leaves exactly the valid indexes 0 to 16; -1 and 18
  // throw.
  if (value < 0 || value > kBlendModeOther) {
    throw std::invalid_argument("Blend mode must be a number from 0 to 16");
  }
  const ASAtom mode = binding::Core::AtomFromString(kBlendModes[value]);
  if (mode == ASAtomNull) return;
  binding::PDFEditWrite::ExtGStateSetBlendMode(Impl()->state, mode);
}

bool CExtendedGraphicState::GetTextKnockout() const { return binding::PDFEditRead::ExtGStateGetTK(Impl()->state) != 0; }
void CExtendedGraphicState::SetTextKnockout(bool value) const {
  binding::PDFEditWrite::ExtGStateSetTK(Impl()->state, value ? 1 : 0);
}

double CExtendedGraphicState::GetSmoothnessTolerance() const {
  // Read from the SM entry of the dictionary itself, unlike the other properties here, which go
  // through an engine accessor.
  const CosObj value = binding::Cos::DictGetByText(GetCosObj(), "SM");
  // The type is tested before the number is read, since the entry may be missing or hold something
  // else. An integer counts as well as a real, so a stored 1 reads as 1.0.
  const ASInt32 type = binding::Cos::ObjGetType(value);
  // An absent entry reads as no tolerance at all.
  if (type != kCosInteger && type != kCosReal) return 0.0;
  return binding::Cos::RealValue(value);
}

void CExtendedGraphicState::SetSmoothnessTolerance(double value) const {
  // As with opacity, the negated test also refuses NaN.
  if (!(value >= 0.0 && value <= 1.0)) {
    throw std::runtime_error("Smoothness tolerance value must be between 0.0 and 1.0");
  }
  const CosObj dict = GetCosObj();
  // The new number is made in the document that owns the dictionary it goes into. Narrowing to
  // float costs precision: 0.1 is stored as about 0.1000000015.
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  binding::Cos::DictPutByText(dict, "SM", binding::Cos::NewReal(doc, 0, static_cast<float>(value)));
}

CPDFDict* CExtendedGraphicState::GetPDFDict() const {
  const auto impl = Impl();
  CosObj dict;
  binding::PDFEditRead::ExtGStateGetCosObj(impl->state, &dict);
  // Parented to the state's own parent and not to the state, so disposing the state's children
  // does not reach this dictionary object.
  return new CPDFDict(impl->GetParentContainer(), dict);
}

// ---- CGraphicStateImpl ----

CGraphicStateImpl::CGraphicStateImpl(const Container& parent) : Disposable(parent) {}

CGraphicStateImpl::~CGraphicStateImpl() { Release(); }

void CGraphicStateImpl::OnDispose() {
  // Connected children go first, while the objects in the record are still held.
  DisposeConnectedChildren();
  Release();
}

void CGraphicStateImpl::Release() noexcept {
  // A flag is used here because the record holds seven references, three in each color spec and
  // one for the extended state. The pointers keep their values after release and say nothing about
  // ownership.
  if (released) return;
  released = true;
  ReleaseSpec(record.fillColorSpec);
  ReleaseSpec(record.strokeColorSpec);
  ReleasePDEObject(record.extGState);
}

// ---- CGraphicState ----

CGraphicState::CGraphicState()
    : HasImplementation([] {
        auto* impl = new CGraphicStateImpl(CLibrary::GetCurrentLibrary());
        try {
          // The default record's objects come with their references.
          GraphicStateRecord record;
          binding::PDFEditRead::DefaultGState(&record, static_cast<ASInt32>(sizeof record));
          impl->record = record;
        } catch (...) {
          // The record was never filled from the engine, so the destructor must be kept from
          // releasing what it names.
          impl->released = true;
          delete impl;
          throw;
        }
        return impl;
      }),
      Container(ContainerPart()) {}

CGraphicState::CGraphicState(const Container& parent, const GraphicStateRecord& record)
    : HasImplementation([&] {
        auto* impl = new CGraphicStateImpl(parent);
        impl->released = true;  // nothing is held until every reference is taken
        try {
          // References are taken in the order fill, stroke, extended state, and undone in reverse.
          // If the last one fails, the stroke spec is released, then the fill spec, and impl is
          // deleted with released still true, so nothing is given back twice.
          AcquireSpec(record.fillColorSpec);
          try {
            AcquireSpec(record.strokeColorSpec);
            try {
              Acquire(record.extGState);
            } catch (...) {
              ReleaseSpec(record.strokeColorSpec);
              throw;
            }
          } catch (...) {
            ReleaseSpec(record.fillColorSpec);
            throw;
          }
        } catch (...) {
          delete impl;
          throw;
        }
        // From here on impl owns the references taken above, and clearing the flag makes Release
        // responsible for them.
        impl->record = record;
        impl->released = false;
        return impl;
      }),
      Container(ContainerPart()) {}

// The object pointers in the copy are borrowed: they are good only while this state still holds
// them, and a later color or extended state setter may release them.
void CGraphicState::GetRecord(GraphicStateRecord* record) const { *record = Impl()->record; }

GraphicStateRecord CGraphicState::GetRecord() const { return Impl()->record; }

double CGraphicState::GetWidth() const { return FromFixed(Impl()->record.lineWidth); }
void CGraphicState::SetWidth(double value) const {
  // Converted before the record is touched, so a failing conversion leaves both the value and its
  // flag alone.
  const ASFixed fixed = ToFixed(value);
  auto impl = Impl();
  impl->record.lineWidth = fixed;
  // The bit is or-ed in, which keeps the marks of fields set earlier. The other scalar setters
  // work the same way.
  impl->record.setFlags |= kGStateLineWidth;
}

double CGraphicState::GetMiterLimit() const { return FromFixed(Impl()->record.miterLimit); }
void CGraphicState::SetMiterLimit(double value) const {
  const ASFixed fixed = ToFixed(value);
  auto impl = Impl();
  impl->record.miterLimit = fixed;
  impl->record.setFlags |= kGStateMiterLimit;
}

double CGraphicState::GetLineFlatness() const { return FromFixed(Impl()->record.flatness); }
void CGraphicState::SetLineFlatness(double value) const {
  const ASFixed fixed = ToFixed(value);
  auto impl = Impl();
  impl->record.flatness = fixed;
  impl->record.setFlags |= kGStateFlatness;
}

std::int32_t CGraphicState::GetLineCap() const { return Impl()->record.lineCap; }
void CGraphicState::SetLineCap(std::int32_t value) const {
  auto impl = Impl();
  impl->record.lineCap = value;
  impl->record.setFlags |= kGStateLineCap;
}

std::int32_t CGraphicState::GetLineJoin() const { return Impl()->record.lineJoin; }
void CGraphicState::SetLineJoin(std::int32_t value) const {
  auto impl = Impl();
  impl->record.lineJoin = value;
  impl->record.setFlags |= kGStateLineJoin;
}

std::int32_t CGraphicState::GetRenderIntent() const {
  const ASAtom intent = Impl()->record.renderIntent;
  if (intent == binding::Core::AtomFromString("AbsoluteColorimetric")) return kRenderIntentAbsoluteColorimetric;
  if (intent == binding::Core::AtomFromString("Saturation")) return kRenderIntentSaturation;
  if (intent == binding::Core::AtomFromString("Perceptual")) return kRenderIntentPerceptual;
  // A null atom means that the record names no intent, which reads as RelativeColorimetric, the
  // default in PDF. A name outside the four throws, where GetBlendMode would return a value for
  // "other".
  if (intent == binding::Core::AtomFromString("RelativeColorimetric") || intent == ASAtomNull) {
    return kRenderIntentRelativeColorimetric;
  }
  throw std::runtime_error("Unknown rendering intent.");
}

void CGraphicState::SetRenderIntent(std::int32_t intent) const {
  if (intent == kRenderIntentUseProfileIntent) {
    throw std::runtime_error("UseProfileIntent not permitted for graphic state.");
  }
  // Guards the table lookup below: 0 to 3 pass, while -1 and 5 throw. The value 4 was refused
  // above with a message of its own.
  if (intent < 0 || intent > kRenderIntentAbsoluteColorimetric) throw std::runtime_error("Unknown rendering intent.");
  const ASAtom atom = binding::Core::AtomFromString(kIntents[intent]);
  auto impl = Impl();
  impl->record.renderIntent = atom;
  impl->record.setFlags |= kGStateIntent;
}

std::vector<double> CGraphicState::GetDashPattern() const {
  const GraphicStateRecord record = Impl()->record;
  // The phase is added in every case, so the result is never empty: a state without dashes gives
  // one value.
  std::vector<double> pattern{FromFixed(record.dashPhase)};
  // The length is clamped before it bounds the loop over the fixed array: -1 counts as 0, and 20
  // as 11.
  const ASInt32 count = std::min<ASInt32>(std::max<ASInt32>(record.dashLength, 0), kGStateMaxDashes);
  for (ASInt32 i = 0; i < count; ++i) pattern.push_back(FromFixed(record.dashes[i]));
  return pattern;
}

void CGraphicState::SetDashPattern(const std::vector<double>& pattern) const {
  if (pattern.size() > kMaxDashValues) {
    throw std::invalid_argument("A dash pattern holds at most 12 values: the phase and 11 dash lengths");
  }
  // Changes are made on a copy, so a conversion that throws halfway leaves the state with its old
  // pattern.
  GraphicStateRecord record = Impl()->record;
  if (pattern.empty()) {
    record.dashPhase = 0;
    record.dashLength = 0;
  } else {
    // The first value is the phase and the rest move down by one. For {0, 3, 2} the phase is 0,
    // dashLength is 2, and dashes starts with 3 and 2; slots past dashLength keep old values,
    // which the getter does not read.
    record.dashPhase = ToFixed(pattern[0]);
    record.dashLength = static_cast<ASInt32>(pattern.size() - 1);
    for (std::size_t i = 1; i < pattern.size(); ++i) record.dashes[i - 1] = ToFixed(pattern[i]);
    record.setFlags |= kGStateDash;
  }
  auto impl = Impl();
  // Only the dash fields and the flags go back, so the object pointers and their ownership are not
  // involved.
  impl->record.dashPhase = record.dashPhase;
  impl->record.dashLength = record.dashLength;
  std::copy(std::begin(record.dashes), std::end(record.dashes), std::begin(impl->record.dashes));
  impl->record.setFlags = record.setFlags;
}

CColor* CGraphicState::GetFillColor() const { return new CColor(Impl()->record.fillColorSpec); }

CColor* CGraphicState::GetStrokeColor() const { return new CColor(Impl()->record.strokeColorSpec); }

// The new PDEColorSpec and its references are taken before the old ones go, so a
// failure leaves the record as it was.
void CGraphicState::SetFillColor(const CColor& color) const {
  auto impl = Impl();
  // The old spec is kept aside and released last. If the same color is set again, its objects gain
  // a reference before losing one and cannot drop to zero in between.
  const PDEColorSpec old = impl->record.fillColorSpec;
  const PDEColorSpec colorSpec = color.GetPDEColorSpec();
  AcquireSpec(colorSpec);
  impl->record.fillColorSpec = colorSpec;
  impl->record.setFlags |= kGStateFillSpace | kGStateFillValue;
  ReleaseSpec(old);
}

// Same order as SetFillColor: take the new references, store, then release the old. Both the space
// and value bits are set because a spec carries the two together.
void CGraphicState::SetStrokeColor(const CColor& color) const {
  auto impl = Impl();
  const PDEColorSpec old = impl->record.strokeColorSpec;
  const PDEColorSpec colorSpec = color.GetPDEColorSpec();
  AcquireSpec(colorSpec);
  impl->record.strokeColorSpec = colorSpec;
  impl->record.setFlags |= kGStateStrokeSpace | kGStateStrokeValue;
  ReleaseSpec(old);
}

CExtendedGraphicState* CGraphicState::GetExtendedGraphicState() const {
  const PDEExtGState state = Impl()->record.extGState;
  if (state == nullptr) return nullptr;
  // The new object takes its own reference, so it stays valid if this state is released or given
  // another extended state.
  return new CExtendedGraphicState(state);
}

void CGraphicState::SetExtendedGraphicState(const CExtendedGraphicState* state) const {
  // A null state clears the slot, and the old object is still released below.
  PDEExtGState object = state != nullptr ? state->GetPDEExtGState() : nullptr;
  // Taken before the old object is released, so setting the state already in the record does not
  // free it.
  if (object != nullptr) binding::PDFEditRead::AcquireObject(object);
  auto impl = Impl();
  const PDEExtGState old = impl->record.extGState;
  impl->record.extGState = object;
  ReleasePDEObject(old);
}

}  // namespace kestrel
