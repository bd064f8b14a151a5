/*
 * Holds colors in two forms behind CColor and turns them into the records the engine takes.
 * CPDColorValue keeps the fixed-point values of a gray, RGB or CMYK color with a space selector;
 * CPDEColor keeps a PDEColorSpec and owns references on the space, pattern and DeviceN values in
 * it. The CColor constructors choose the form, and its methods pass each request to that
 * implementation. Both forms check plain numbers before storing them, take ready-made records as
 * they are, and drop what they hold when disposed.
 */
#include "model/color/Color.h"

#include <cmath>
#include <iomanip>
#include <typeinfo>
#include <sstream>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/color/ColorSpaceKinds.h"
#include "model/color/Pattern.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

namespace {

bool InRange(double value) { return value >= 0.0 && value <= 1.0; }  // NaN fails

void CheckRange(std::initializer_list<double> values, const char* message) {
  for (double value : values) {
    if (!InRange(value)) throw std::runtime_error(message);
  }
}

ASFixed ToFixed(double value) { return binding::OrbiSupport::DoubleToFixed(value); }
double FromFixed(ASFixed value) { return binding::OrbiSupport::FixedToDouble(value); }

// A count of 0 marks a selector with no table entry here; it can arrive through the constructor
// that copies a record, and the methods below test for it before indexing their name tables.
int ComponentCount(PDColorSpace selector) {
  switch (selector) {
    case kPDDeviceGray: return 1;
    case kPDDeviceRGB: return 3;
    case kPDDeviceCMYK: return 4;
    default: return 0;
  }
}

}  // namespace

// Hands the calling thread's library to the base and throws when that is not initialised. The
// handle is a temporary, so its count goes back once the base is built; it does not keep the
// engine running for the color.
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

CPDColorValue::CPDColorValue(const PDColorValueRec& record) : record_(std::make_unique<PDColorValueRec>(record)) {}

CPDColorValue::~CPDColorValue() { Release(); }

// Runs on disposal and again in the destructor; space_ is nulled so that its reference is not
// given back twice.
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

CColorSpace* CPDColorValue::CreateColorSpace() const { return new CNamedColorSpace(record_->space); }

PDColorValueRec CPDColorValue::GetPDColorValue() const { return *record_; }

// Looks the space up on first need and keeps it in space_, so later calls reuse one reference. The
// result borrows that reference: a caller that keeps the record beyond this color's life must
// acquire the space itself.
PDEColorSpec CPDColorValue::GetPDEColorSpec() const {
  static constexpr const char* kFamilies[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
  const int count = ComponentCount(record_->space);
  // Must precede the lookup, as the selector indexes kFamilies; the table therefore has to follow
  // the order of the selector values.
  if (count == 0) throw std::runtime_error("Incompatible color space");
  if (space_ == nullptr) {
    space_ = binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString(kFamilies[record_->space]));
  }
  PDEColorSpec colorSpec;
  colorSpec.space = space_;
  for (int i = 0; i < count; ++i) colorSpec.value[i] = record_->value[i];
  return colorSpec;
}

// RGB values 1, 0.5 and 0 give "[ space = DeviceRGB, Red=1, Green=0.5, Blue=0 ]".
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
  return kestrel::framework::ToWideString(text.str());
}

// Compares the stored fixed-point values exactly, so two doubles that convert to the same fixed
// value make equal colors. A disposed color has no record and an unknown selector has no
// components; neither equals anything, itself included.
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

// ---- CPDEColor ----

namespace {

// The components a PDEColorSpec holds beside the DeviceN values.
constexpr std::int32_t kSpecComponents = 7;

void AcquireIfSet(PDEObject object) {
  if (object != nullptr) binding::PDFEditRead::AcquireObject(object);
}

void CheckValue(std::size_t index, double value, double minimum, double maximum) {
  if (value >= minimum && value <= maximum) return;  // NaN fails
  std::ostringstream text;
  text << "color value " << index << " out of range (" << std::fixed << std::setprecision(1) << minimum << " - "
       << maximum << ")";
  throw std::runtime_error(text.str());
}

std::string AtomText(ASAtom atom) { return binding::Core::AtomGetString(atom); }

// A Lab or ICC-based family on a space object of another class.
class BadCast final : public std::bad_cast {
 public:
  const char* what() const noexcept override { return "bad cast"; }
};

template <class Kind>
const Kind& KindOf(const CColorSpace& space) {
  const auto* kind = dynamic_cast<const Kind*>(&space);
  if (kind == nullptr) throw BadCast();
  return *kind;
}

}  // namespace

// Takes one reference each on the space, pattern and DeviceN values that are set. The destructor
// does not run for a constructor that throws, so every level gives back what the level outside it
// acquired: when the DeviceN values fail, the pattern goes back, then the space; when the pattern
// fails, only the space.
CPDEColor::CPDEColor(const PDEColorSpec& colorSpec) : spec_(std::make_unique<PDEColorSpec>(colorSpec)) {
  try {
    AcquireIfSet(colorSpec.space);
    try {
      AcquireIfSet(colorSpec.pattern);
      try {
        AcquireIfSet(colorSpec.deviceNColors);
      } catch (...) {
        ReleasePDEObject(colorSpec.pattern);
        throw;
      }
    } catch (...) {
      ReleasePDEObject(colorSpec.space);
      throw;
    }
  } catch (...) {
    spec_.reset();
    throw;
  }
}

// Checks the count and the ranges, converts to fixed point, and only then acquires the color's own
// references, so a refused value leaves none behind. DeviceN values go into an engine object of
// their own, others into the record's value array.
CPDEColor::CPDEColor(const CColorSpace* space, const std::vector<double>& values) {
  if (space == nullptr) throw std::runtime_error("Color space must not be null");
  auto colorSpec = std::make_unique<PDEColorSpec>();
  const PDEColorSpaceRef held = space->GetPDEColorSpace();
  const std::string family = AtomText(space->GetNameAtom());
  const std::int32_t components = space->GetNumComponents();
  if (values.size() != static_cast<std::size_t>(std::max(components, 0))) {
    throw std::runtime_error("incorrect number of color values for given color space");
  }
  std::shared_ptr<PDEDeviceNColorsRec> deviceN;
  if (family == "DeviceN") {
    std::vector<ASFixed> fixed;
    for (std::size_t i = 0; i < values.size(); ++i) {
      CheckValue(i, values[i], 0.0, 1.0);
      fixed.push_back(ToFixed(values[i]));
    }
    // Owns the creation reference until the constructor ends; the color takes a second one below,
    // and the deleter gives the first back whether or not that succeeds.
    deviceN.reset(binding::PDFEditWrite::DeviceNColorsCreate(fixed.empty() ? nullptr : fixed.data(),
                                                            static_cast<ASInt32>(fixed.size())),
                  [](PDEDeviceNColors colors) { ReleasePDEObject(colors); });
  } else {
    // Guards the conversion loop below, which would otherwise write past the record's value array.
    if (components > kSpecComponents) {
      throw std::runtime_error("A color space of more than 7 components can't hold a color, except DeviceN");
    }
    if (family == "Lab") {
      const auto& lab = KindOf<CLabColorSpace>(*space);
      // GetRange gives minimum and maximum pairs, first for the second component and then for the
      // third; the first component has the fixed limits 0 to 100. With a range of -100, 100, -50,
      // 50 the third value must lie between -50 and 50.
      const std::vector<double> range = lab.GetRange();
      CheckValue(0, values[0], 0.0, 100.0);
      CheckValue(1, values[1], range.at(0), range.at(1));
      CheckValue(2, values[2], range.at(2), range.at(3));
    } else if (family == "ICCBased") {
      const auto& icc = KindOf<CICCBasedColorSpace>(*space);
      const std::vector<double> range = icc.GetRange();
      // Component i has its limits at 2i and 2i + 1, so component 1 uses entries 2 and 3; at()
      // throws when the range is too short.
      for (std::size_t i = 0; i < values.size(); ++i) CheckValue(i, values[i], range.at(2 * i), range.at(2 * i + 1));
    } else {
      // An Indexed value is a table index, so its limit is the highest index: with 15, values from
      // 0 to 15 pass, where the other spaces in this branch stop at 1.
      const double maximum =
          space->GetName() == u"Indexed" ? static_cast<double>(binding::PDFEditRead::ColorSpaceGetHiVal(held.get())) : 1.0;
      for (std::size_t i = 0; i < values.size(); ++i) CheckValue(i, values[i], 0.0, maximum);
    }
    for (std::size_t i = 0; i < values.size(); ++i) colorSpec->value[i] = ToFixed(values[i]);
  }
  binding::PDFEditRead::AcquireObject(held.get());
  colorSpec->space = held.get();
  if (deviceN != nullptr) {
    try {
      binding::PDFEditRead::AcquireObject(deviceN.get());
    } catch (...) {
      ReleasePDEObject(colorSpec->space);
      throw;
    }
    colorSpec->deviceNColors = deviceN.get();
  }
  spec_ = std::move(colorSpec);
}

CPDEColor::~CPDEColor() { Release(); }

void CPDEColor::OnDispose() { Release(); }

void CPDEColor::Release() noexcept {
  if (spec_ == nullptr) return;
  ReleasePDEObject(spec_->space);
  ReleasePDEObject(spec_->pattern);
  ReleasePDEObject(spec_->deviceNColors);
  spec_.reset();
}

std::string CPDEColor::Family() const { return AtomText(binding::PDFEditRead::ColorSpaceGetName(spec_->space)); }

// DeviceN values are read from their own engine object, with no limit on their number; all other
// families read the record's array, which ends at 7 whatever count the space reports.
std::vector<double> CPDEColor::GetValue() const {
  std::vector<double> values;
  const ASInt32 count = binding::PDFEditRead::ColorSpaceGetNumComps(spec_->space);
  if (Family() == "DeviceN") {
    // A color holds one value per colorant; fewer is an engine error.
    for (ASInt32 i = 0; i < count; ++i) {
      const ASFixed value = binding::PDFEditRead::DeviceNColorsGetValue(spec_->deviceNColors, i);
      values.push_back(static_cast<float>(FromFixed(value)));
    }
    return values;
  }
  for (ASInt32 i = 0; i < count && i < kSpecComponents; ++i) values.push_back(FromFixed(spec_->value[i]));
  return values;
}

CColorSpace* CPDEColor::CreateColorSpace() const { return CColorSpace::MakeFromPDEColorSpace(spec_->space); }

// Null for a color that is no pattern or has none set. The new pattern is made with the container
// found for its Cos object, and the caller owns it.
CPattern* CPDEColor::GetPattern() const {
  if (Family() != "Pattern" || spec_->pattern == nullptr) return nullptr;
  CosObj object;
  binding::PDFEditRead::PatternGetCosObj(spec_->pattern, &object);
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(object, nullptr);
  return CPattern::MakeFromCosObj(*owner, object);
}

// Only the three device families fit this record, so any other one throws with its name. The
// fixed-point values are copied without a round trip through double, so nothing is lost to
// rounding.
PDColorValueRec CPDEColor::GetPDColorValue() const {
  const std::string family = Family();
  PDColorValueRec record;
  int count = 0;
  if (family == "DeviceGray") {
    record.space = kPDDeviceGray;
    count = 1;
  } else if (family == "DeviceRGB") {
    record.space = kPDDeviceRGB;
    count = 3;
  } else if (family == "DeviceCMYK") {
    record.space = kPDDeviceCMYK;
    count = 4;
  } else {
    throw std::runtime_error(family + " color space can't be used here");
  }
  for (int i = 0; i < count; ++i) record.value[i] = spec_->value[i];
  return record;
}

// A plain copy that takes no references; its objects are sure to last only while this color does,
// and CColor's constructor from a PDEColorSpec acquires its own.
PDEColorSpec CPDEColor::GetPDEColorSpec() const { return *spec_; }

// Device families name their components, a pattern shows its own text, and other spaces list
// numbers. Values 0.5 and 1 in a space whose text is S give "[ space = S, values = [ 0.5, 1] ]".
std::u16string CPDEColor::ToString() const {
  static const std::pair<const char*, std::vector<const char*>> kDevices[] = {
      {"DeviceGray", {"Gray"}},
      {"DeviceRGB", {"Red", "Green", "Blue"}},
      {"DeviceCMYK", {"Cyan", "Magenta", "Yellow", "Black"}}};
  const std::string family = Family();
  std::ostringstream text;
  for (const auto& [name, parts] : kDevices) {
    if (family != name) continue;
    text << "[ space = " << name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      text << ", " << parts[i] << '=' << static_cast<float>(FromFixed(spec_->value[i]));
    }
    text << " ]";
    return kestrel::framework::ToWideString(text.str());
  }
  if (family == "Pattern") {
    if (spec_->pattern == nullptr) return u"[ space = Pattern ]";
    CosObj object;
    binding::PDFEditRead::PatternGetCosObj(spec_->pattern, &object);
    std::unique_ptr<CPattern> pattern(CPattern::MakeFromCosObj(CLibrary::GetCurrentLibrary(), object));
    return u"[ space = Pattern, Pattern=" + pattern->ToString() + u" ]";
  }
  std::unique_ptr<CColorSpace> space(CreateColorSpace());
  std::u16string result = u"[ space = " + space->ToString() + u", values = [ ";
  const std::vector<double> values = GetValue();
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::ostringstream number;
    number << static_cast<float>(values[i]);
    if (i > 0) result += u", ";
    result += kestrel::framework::ToWideString(number.str());
  }
  return result + u"] ]";
}

// The spaces are compared by name alone and the values exactly in fixed point, with no tolerance.
bool CPDEColor::SameTypeEquals(const CColorImpl& other) const {
  const auto* color = dynamic_cast<const CPDEColor*>(&other);
  if (color == nullptr || color->spec_ == nullptr || spec_ == nullptr) return false;
  if (binding::PDFEditRead::ColorSpaceGetName(spec_->space) != binding::PDFEditRead::ColorSpaceGetName(color->spec_->space)) {
    return false;
  }
  const ASInt32 count = binding::PDFEditRead::ColorSpaceGetNumComps(spec_->space);
  if (count <= 0) return true;
  if (Family() == "DeviceN") {
    for (ASInt32 i = 0; i < count; ++i) {
      if (binding::PDFEditRead::DeviceNColorsGetValue(spec_->deviceNColors, i) !=
          binding::PDFEditRead::DeviceNColorsGetValue(color->spec_->deviceNColors, i)) {
        return false;
      }
    }
    return true;
  }
  for (ASInt32 i = 0; i < count && i < kSpecComponents; ++i) {
    if (spec_->value[i] != color->spec_->value[i]) return false;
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

CColor::CColor(const PDEColorSpec& colorSpec) : HasImplementation([&] { return new CPDEColor(colorSpec); }) {}

CColor::CColor(const CPattern& pattern)
    : HasImplementation([&] {
        // The color takes references of its own; the PDEColorSpec's creation
        // references go back once it has, the space's first.
        struct Made {
          PDEColorSpec colorSpec;
          // Runs when CPDEColor's constructor throws as well, so the creation references go back
          // either way.
          ~Made() {
            ReleasePDEObject(colorSpec.space);
            ReleasePDEObject(colorSpec.pattern);
          }
        } made{pattern.MakeColorSpec()};
        return new CPDEColor(made.colorSpec);
      }) {}

// Device families become a CPDColorValue, which needs no engine space object until its
// PDEColorSpec is asked for; all others become a CPDEColor, which checks the number of values
// itself.
CColor::CColor(const CColorSpace* space, const std::vector<double>& values)
    : HasImplementation([&]() -> CColorImpl* {
        if (space == nullptr) throw std::runtime_error("Color space must not be null");
        const ASAtom family = space->GetNameAtom();
        // Called before the values are indexed, since a shorter vector would be read past its end.
        auto expect = [&](std::size_t count) {
          if (values.size() != count) {
            throw std::runtime_error("incorrect number of color values for given color space");
          }
        };
        if (family == binding::Core::AtomFromString("DeviceGray")) {
          expect(1);
          return new CPDColorValue(values[0]);
        }
        if (family == binding::Core::AtomFromString("DeviceRGB")) {
          expect(3);
          return new CPDColorValue(values[0], values[1], values[2]);
        }
        if (family == binding::Core::AtomFromString("DeviceCMYK")) {
          expect(4);
          return new CPDColorValue(values[0], values[1], values[2], values[3]);
        }
        return new CPDEColor(space, values);
      }) {}

CColorSpace* CColor::GetSpace() const { return Impl()->CreateColorSpace(); }

std::vector<double> CColor::GetValue() const { return Impl()->GetValue(); }

CPattern* CColor::GetPattern() const { return Impl()->GetPattern(); }

PDColorValueRec CColor::GetPDColorValueRec() const { return Impl()->GetPDColorValue(); }

PDEColorSpec CColor::GetPDEColorSpec() const { return Impl()->GetPDEColorSpec(); }

std::u16string CColor::ToString() const { return Impl()->ToString(); }

// Validity of both is settled before the comparison. A color of the other form fails the cast
// inside it, so a gray made from a number does not equal the same gray made from a PDEColorSpec.
bool CColor::SameTypeEquals(const CColor& other) const {
  Impl()->Valid();
  other.Impl()->Valid();
  return Impl()->SameTypeEquals(*other.Impl().Get());
}

}  // namespace kestrel
