/*
 * Writes numbers, flags and lists as the UTF-16 pieces that text forms are put together from. The
 * three list functions feed their items one at a time to ListText, which adds brackets and
 * separators; numbers pass through NumberText first, while names are widened byte by byte.
 */
#include "model/objects/TextForms.h"

#include <locale>
#include <sstream>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"

namespace kestrel {
namespace {

// Builds a bracketed list, one item at a time.
class ListText {
 public:
  void Add(const std::u16string& item) {
    // The separator goes before each item but the first, so none is left at the end.
    if (!first_) text_ += u", ";
    first_ = false;
    text_ += item;
  }
  std::u16string Finish() { return text_ + u" ]"; }

 private:
  std::u16string text_ = u"[ ";
  bool first_ = true;
};

}  // namespace

std::u16string NumberText(double value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());  // a point, never a comma
  // Six significant digits: 0.1234567 gives 0.123457 and 1000000 gives 1e+06.
  stream << value;
  const std::string text = stream.str();
  // The stream writes ASCII only here, so each char becomes one unit.
  return std::u16string(text.begin(), text.end());
}

std::u16string BoolText(bool value) { return value ? u"true" : u"false"; }

std::u16string DoubleVectorToString(const std::vector<double>& values) {
  ListText list;
  for (double value : values) list.Add(NumberText(value));
  return list.Finish();
}

std::u16string CosRealArrayToString(CosObj array) {
  ListText list;
  for (ASInt32 i = 0; i < binding::Cos::ArrayLength(array); ++i) {
    const float value = binding::Cos::RealValue(binding::Cos::ArrayGet(array, i));
    list.Add(NumberText(value));
  }
  return list.Finish();
}

std::u16string CosArrayToString(CosObj array) {
  ListText list;
  for (ASInt32 i = 0; i < binding::Cos::ArrayLength(array); ++i) {
    // Made anew in each round, so one name is freed before the next is fetched.
    EngineMemoryGuard name(binding::Cos::NameValue(binding::Cos::ArrayGet(array, i), nullptr));
    std::u16string item;
    // By way of unsigned char, byte E9 becomes U+00E9; a signed char would widen to FFE9.
    for (const char* c = name.Bytes(); *c != '\0'; ++c) item += static_cast<char16_t>(static_cast<unsigned char>(*c));
    list.Add(item);
  }
  return list.Finish();
}

}  // namespace kestrel
