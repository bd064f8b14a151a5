/*
 * Prints a page label range as text and converts numbering styles to and from the engine's names,
 * all from one table.
 */
#include "model/documents/PageLabel.h"

#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {
namespace {

struct StyleEntry {
  PageLabelNumberStyle style;
  const char* name;
  const char16_t* text;
};

// A new style needs its row here: without one it prints as decimal, and PageLabelStyleToName
// throws for it.
constexpr StyleEntry kStyles[] = {
    {kPageLabelDecimal, "D", u", Number Style=decimal"},
    {kPageLabelUpperRoman, "R", u", Number Style=uppercase roman"},
    {kPageLabelLowerRoman, "r", u", Number Style=lowercase roman"},
    {kPageLabelUpperLetters, "A", u", Number Style=uppercase letters"},
    {kPageLabelLowerLetters, "a", u", Number Style=lowercase letters"},
    {kPageLabelNone, "None", u", Number Style=none"},
};

// Being noreturn lets the two conversions end in this call without a return value.
[[noreturn]] void UnknownStyle() {
  throw kestrel::framework::InternalError("Unknown page label numbering style encountered.");
}

std::u16string Decimal(std::int32_t value) { return kestrel::framework::ToWideString(std::to_string(value)); }

}  // namespace

std::u16string CPageLabel::ToString() const {
  const char16_t* style = kStyles[0].text;  // any unknown value prints as decimal
  for (const StyleEntry& entry : kStyles) {
    if (entry.style == style_) style = entry.text;
  }
  // A default label gives "[ Start Page=-1, End Page=-1, Number Style=decimal, Prefix=, First Page
  // Number=1 ]".
  return u"[ Start Page=" + Decimal(start_) + u", End Page=" + Decimal(end_) + style + u", Prefix=" + prefix_ +
         u", First Page Number=" + Decimal(firstNumber_) + u" ]";
}

std::string PageLabelStyleToName(PageLabelNumberStyle style) {
  for (const StyleEntry& entry : kStyles) {
    if (entry.style == style) return entry.name;
  }
  UnknownStyle();
}

PageLabelNumberStyle PageLabelStyleFromName(const std::string& name) {
  for (const StyleEntry& entry : kStyles) {
    // The comparison must stay case-sensitive: "R" and "r" are different styles, as are "A" and
    // "a".
    if (name == entry.name) return entry.style;
  }
  UnknownStyle();
}

}  // namespace kestrel
