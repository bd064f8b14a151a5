/*
 * Stores device gray, RGB and CMYK colours as an engine record in fixed point and turns that
 * record into doubles, text, colour space objects or an engine colour spec. CColor is the handle:
 * its constructors build a CPDColorValue and its methods forward to it through Impl(). The record
 * is filled at construction and read until Release() drops it, while the engine colour space is
 * made on the first request for a spec. The record's space selector decides how many values the
 * readers take.
 */
#include "color/Color.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Source/Support/Framework/Strings.h"
#include "color/ColorSpace.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"

namespace kestrel {

namespace {

bool InRange(double value) { return value >= 0.0 && value <= 1.0; }  // NaN fails

// Throws on the first value that fails. The constructors call it before they allocate the record,
// so a rejected colour has built nothing that needs undoing.
void CheckRange(std::initializer_list<double> values, const char* message) {
  for (double value : values) {
    if (!InRange(value)) throw std::runtime_error(message);
  }
}

// ASFixed is 16.16 fixed point, so 0.5 is stored as 0x8000 and 1.0 as 0x10000. Finer differences
// between doubles are lost here, which GetValue() and SameTypeEquals() both show.
ASFixed ToFixed(double value) { return engine::OrbiSupport::DoubleToFixed(value); }
double FromFixed(ASFixed value) { return engine::OrbiSupport::FixedToDouble(value); }

// Zero marks a selector this code can't handle. The callers rely on it: GetValue() returns an
// empty vector, GetPDEColorSpec() throws, ToString() returns a fixed text and SameTypeEquals()
// answers false.
int ComponentCount(PDColorSpace selector) {
  switch (selector) {
    case kPDDeviceGray: return 1;
    case kPDDeviceRGB: return 3;
    case kPDDeviceCMYK: return 4;
    default: return 0;
  }
}

}  // namespace

CColorImpl::CColorImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

// ---- CPDColorValue ----

CPDColorValue::CPDColorValue(double gray) {
  CheckRange({gray}, "Grayscale value out of range (0.0 - 1.0)");
  record_ = std::make_unique<PDColorValueRec>();
  record_->space = kPDDeviceGray;
  record_->value[0] = ToFixed(gray);
}

CPDColorValue::CPDColorValue(double red, double green, double blue) {
  CheckRange({red, green, blue}, "RGB color values out of range (0.0 - 1.0)");
  record_ = std::make_unique<PDColorValueRec>();
  record_->space = kPDDeviceRGB;
  record_->value[0] = ToFixed(red);
  record_->value[1] = ToFixed(green);
  record_->value[2] = ToFixed(blue);
}

CPDColorValue::CPDColorValue(double cyan, double magenta, double yellow, double black) {
  CheckRange({cyan, magenta, yellow, black}, "CMYK color values out of range (0.0 - 1.0)");
  record_ = std::make_unique<PDColorValueRec>();
  record_->space = kPDDeviceCMYK;
  record_->value[0] = ToFixed(cyan);
  record_->value[1] = ToFixed(magenta);
  record_->value[2] = ToFixed(yellow);
  record_->value[3] = ToFixed(black);
}

// Copies the record as given, with no range check and no test of the selector. This is how a
// colour with a component count of zero can come about.
CPDColorValue::CPDColorValue(const PDColorValueRec& record) : record_(std::make_unique<PDColorValueRec>(record)) {}

CPDColorValue::~CPDColorValue() { Release(); }

// Runs on dispose and again from the destructor, so it leaves both members null for the second
// pass. ReleasePDEObject gets null whenever no colour spec was requested. Afterwards the record is
// gone, and the readers that dereference it need an object that has not been disposed.
void CPDColorValue::Release() noexcept {
  ReleasePDEObject(space_);
  space_ = nullptr;
  record_.reset();
}

void CPDColorValue::OnDispose() { Release(); }

std::vector<double> CPDColorValue::GetValue() const {
  std::vector<double> values;
  for (int i = 0; i < ComponentCount(record_->space); ++i) values.push_back(FromFixed(record_->value[i]));
  return values;
}

// Makes a new object on each call, and the caller owns it.
CColorSpace* CPDColorValue::CreateColorSpace() const { return new CNamedColorSpace(record_->space); }

PDColorValueRec CPDColorValue::GetPDColorValue() const { return *record_; }

PDEColorSpec CPDColorValue::GetPDEColorSpec() const {
  static constexpr const char* kFamilies[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
  const int count = ComponentCount(record_->space);
  // This test must come before kFamilies is indexed, because the selector itself is the index:
  // gray, RGB and CMYK have to be 0, 1 and 2.
  if (count == 0) throw std::runtime_error("Incompatible color space");
  // Created once and kept until Release(). The returned spec holds the same pointer without a
  // reference of its own, so it must not be used after this colour is disposed.
  if (space_ == nullptr) {
    space_ = engine::PDFEditWrite::ColorSpaceFromName(engine::Core::AtomFromString(kFamilies[record_->space]));
  }
  PDEColorSpec colorSpec;
  colorSpec.space = space_;
  for (int i = 0; i < count; ++i) colorSpec.value[i] = record_->value[i];
  return colorSpec;
}

// CPDColorValue(0, 0.5, 1) gives "[ space = DeviceRGB, Red=0, Green=0.5, Blue=1 ]". The rows of
// kNames follow the selector's order, as kSpaces does.
std::u16string CPDColorValue::ToString() const {
  static constexpr const char* kNames[3][4] = {
      {"Gray"}, {"Red", "Green", "Blue"}, {"Cyan", "Magenta", "Yellow", "Black"}};
  static constexpr const char* kSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
  const int count = ComponentCount(record_->space);
  if (count == 0) return u"Invalid Color Object!";
  std::ostringstream text;
  text << "[ space = " << kSpaces[record_->space];
  for (int i = 0; i < count; ++i) {
    text << ", " << kNames[record_->space][i] << '=' << static_cast<float>(FromFixed(record_->value[i]));
  }
  text << " ]";
  return QM::Framework::ToWideString(text.str());
}

// Compares the fixed-point values exactly, so two doubles that convert to the same ASFixed count
// as equal. A disposed colour, or one with an unhandled selector, is not equal even to itself.
bool CPDColorValue::SameTypeEquals(const CColorImpl& other) const {
  const auto* value = dynamic_cast<const CPDColorValue*>(&other);
  if (value == nullptr || value->record_ == nullptr || record_ == nullptr) return false;
  if (value->record_->space != record_->space) return false;
  const int count = ComponentCount(record_->space);
  if (count == 0) return false;
  for (int i = 0; i < count; ++i) {
    if (value->record_->value[i] != record_->value[i]) return false;
  }
  return true;
}

// ---- CColor ----

CColor::CColor(double gray) : HasImplementation([&] { return new CPDColorValue(gray); }) {}

CColor::CColor(double red, double green, double blue)
    : HasImplementation([&] { return new CPDColorValue(red, green, blue); }) {}

CColor::CColor(double cyan, double magenta, double yellow, double black)
    : HasImplementation([&] { return new CPDColorValue(cyan, magenta, yellow, black); }) {}

CColor::CColor(const PDColorValueRec& record) : HasImplementation([&] { return new CPDColorValue(record); }) {}

CColor::CColor(const CColorSpace* space, const std::vector<double>& values)
    : HasImplementation([&]() -> CColorImpl* {
        if (space == nullptr) throw std::runtime_error("Color space must not be null");
        const ASAtom family = space->GetNameAtom();
        // Has to run before values is indexed, since operator[] does no bounds check. The count
        // must match exactly: four values with DeviceRGB throw rather than dropping one.
        auto expect = [&](std::size_t count) {
          if (values.size() != count) {
            throw std::runtime_error("incorrect number of color values for given color space");
          }
        };
        // The engine gives equal strings the same atom, so comparing atoms compares names. The
        // range of the values is then checked by the CPDColorValue constructor.
        if (family == engine::Core::AtomFromString("DeviceGray")) {
          expect(1);
          return new CPDColorValue(values[0]);
        }
        if (family == engine::Core::AtomFromString("DeviceRGB")) {
          expect(3);
          return new CPDColorValue(values[0], values[1], values[2]);
        }
        if (family == engine::Core::AtomFromString("DeviceCMYK")) {
          expect(4);
          return new CPDColorValue(values[0], values[1], values[2], values[3]);
        }
        throw std::runtime_error("Colors in the " + std::string(engine::Core::AtomGetString(family)) +
                                 " color space are not supported yet");
      }) {}

CColorSpace* CColor::GetSpace() const { return Impl()->CreateColorSpace(); }

std::vector<double> CColor::GetValue() const { return Impl()->GetValue(); }

CPattern* CColor::GetPattern() const { return Impl()->GetPattern(); }

PDColorValueRec CColor::GetPDColorValueRec() const { return Impl()->GetPDColorValue(); }

PDEColorSpec CColor::GetPDEColorSpec() const { return Impl()->GetPDEColorSpec(); }

std::u16string CColor::ToString() const { return Impl()->ToString(); }

bool CColor::SameTypeEquals(const CColor& other) const {
  Impl()->Valid();
  other.Impl()->Valid();
  // The left side's implementation decides, and its dynamic_cast turns a different kind of colour
  // into false.
  return Impl()->SameTypeEquals(*other.Impl().Get());
}

}  // namespace kestrel
