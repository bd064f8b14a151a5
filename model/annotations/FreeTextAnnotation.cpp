/*
 * Builds free-text annotations and keeps their "DA", "Q" and feature-level entries. The drawing
 * settings have two sources, the "DA" string and the normal appearance, and the one read last
 * wins: a new annotation ends with the font of "DA", an existing one with the text of its
 * appearance. The string helpers at the top serve the parsing of "DA". Writing "DA" or "Q" later
 * changes the dictionary only, not the face, size or color held in the object.
 */
#include "model/annotations/FreeTextAnnotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "model/annotations/ShapeAnnotations.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Text.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

constexpr char kNoCosObj[] = "PDAnnot has no CosObj.  Possibly invalid.";

// PDF's white space: any of it separates the operands of "DA".
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0; }

// The last white space at or before at, or npos.
std::size_t LastSpace(const std::u16string& text, std::size_t at) {
  // Starting from at + 1 includes at itself, capped at the length. The test comes before the
  // decrement, so index 0 is looked at too and an empty text gives npos.
  for (std::size_t i = std::min(at + 1, text.size()); i-- > 0;) {
    if (IsSpace(text[i])) return i;
  }
  return std::u16string::npos;
}

// A PDF number (sign, digits, an optional fraction), or nothing.
std::optional<double> Number(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  double sign = 1.0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) sign = text[i++] == u'-' ? -1.0 : 1.0;
  double value = 0.0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true) value = value * 10 + (text[i] - u'0');
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, scale /= 10, digits = true) {
      value += (text[i] - u'0') * scale;
    }
  }
  while (i < text.size() && IsSpace(text[i])) ++i;
  // The whole text has to be one number: " -12.50 " gives -12.5, ".5" gives 0.5 and "4." gives 4,
  // while "1e3", "--1" and a lone "-" give nothing. A run of digits too long for a double becomes
  // infinite and is refused as well.
  if (!digits || i != text.size() || !std::isfinite(value)) return std::nullopt;
  return sign * value;
}

std::vector<std::u16string> Tokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  std::u16string token;
  for (char16_t c : text) {
    if (IsSpace(c)) {
      if (!token.empty()) tokens.push_back(std::move(token));
      // A moved-from string has no specified content, so this makes the token empty again. Several
      // blanks in a row add no empty tokens.
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

// The fill color the last g, rg or k operator of "DA" sets, with numbers
// as its operands.
std::optional<CColor> FillColorOf(const std::u16string& appearance) {
  const std::vector<std::u16string> tokens = Tokens(appearance);
  std::optional<CColor> color;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The operands stand before their operator: in "1 0 0 rg" the operator is token 3 and needs
    // tokens 0 to 2. An operator with too few tokens before it is passed over.
    const std::size_t count = tokens[i] == u"g" ? 1 : tokens[i] == u"rg" ? 3 : tokens[i] == u"k" ? 4 : 0;
    if (count == 0 || i < count) continue;
    double v[4] = {};
    bool numbers = true;
    for (std::size_t k = 0; k < count && numbers; ++k) {
      const std::optional<double> n = Number(tokens[i - count + k]);
      numbers = n.has_value();
      // Out-of-range components are clamped, so "2 g" counts as "1 g".
      if (numbers) v[k] = std::clamp(*n, 0.0, 1.0);
    }
    // One operand that is no number drops this operator only; a color found earlier stays.
    // Otherwise the later one replaces it, so "0 g 1 0 0 rg" gives red.
    if (!numbers) continue;
    if (count == 1) color.emplace(v[0]);
    if (count == 3) color.emplace(v[0], v[1], v[2]);
    if (count == 4) color.emplace(v[0], v[1], v[2], v[3]);
  }
  return color;
}

// The name of a font without the six-letter tag of a subset ("ABCDEF+").
std::u16string WithoutSubsetTag(const std::u16string& name) {
  // More than 7 characters, so that a name is left after the tag: "ABCDEF+Arial" gives "Arial",
  // but "ABCDEF+" alone stays whole.
  if (name.size() > 7 && name[6] == u'+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char16_t c) { return c >= u'A' && c <= u'Z'; })) {
    return name.substr(7);
  }
  return name;
}

}  // namespace

CFreeTextAnnotation::CFreeTextAnnotation(CPage& page, const CRect& rect, const std::u16string& appearance)
    : CFreeTextAnnotation(page, rect, appearance, kAnnotAppend) {}

CFreeTextAnnotation::CFreeTextAnnotation(CPage& page, const CRect& rect, const std::u16string& appearance,
                                         std::int32_t position)
    : CAnnotation(page, u"FreeText", rect, position) {
  SetDefaultAppearance(appearance);
  // Runs before the parse below, so that the face and size named in appearance win over those of a
  // normal appearance. It also writes the fill color.
  ReadStyleFromAppearance(true);
  // A new annotation's text is black until set: its "DA" gives the font.
  ParseFontFromDefaultAppearance(appearance, false);
}

// Reading an annotation changes nothing in it: its "DA" and appearance
// give the style, and "C" stays as it is.
CFreeTextAnnotation::CFreeTextAnnotation(const Container& parent, CosObj annotation)
    : CAnnotation(parent, annotation) {
  // The opposite order to a new annotation: "DA" gives the starting values, and text found in the
  // normal appearance replaces them.
  ParseFontFromDefaultAppearance(GetDefaultAppearance(), true);
  ReadStyleFromAppearance(false);
}

std::string CFreeTextAnnotation::GetInteriorColorKey() const { return "C"; }

CosObj CFreeTextAnnotation::Dictionary() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  if (binding::Cos::ObjGetType(dict) == kCosNull) throw kestrel::framework::InternalError(kNoCosObj);
  return dict;
}

// ---- "DA" ----

std::u16string CFreeTextAnnotation::GetDefaultAppearance() const {
  const CosObj value = binding::Cos::DictGetByText(Dictionary(), "DA");
  if (binding::Cos::ObjGetType(value) != kCosString) return {};
  ASInt32 length = 0;
  const char* bytes = binding::Cos::StringBytes(value, &length);
  if (bytes == nullptr || length <= 0) return {};
  // Ends the text at the first zero byte, and stops at length when there is none.
  const std::size_t count = strnlen(bytes, static_cast<std::size_t>(length));
  return kestrel::framework::ToWideString(bytes, count);
}

void CFreeTextAnnotation::SetDefaultAppearance(const std::u16string& appearance) const {
  const CosObj dict = Dictionary();
  const std::string bytes = kestrel::framework::ToNarrowString(appearance);
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  binding::Cos::DictPutByText(dict, "DA",
                             binding::Cos::NewString(doc, 0, bytes.data(), static_cast<ASInt32>(bytes.size())));
}

// The operands of the first "Tf": a name and a number, each set off by
// white space ("0 g /Helv 12 Tf"); anything else leaves face and size.
void CFreeTextAnnotation::ParseFontFromDefaultAppearance(const std::u16string& appearance, bool readColor) {
  // Looked up before the font, so a "DA" without a usable "Tf" can still give the color.
  if (std::optional<CColor> color = FillColorOf(appearance); color.has_value() && readColor) textColor_ = *color;
  constexpr auto npos = std::u16string::npos;
  const std::size_t t = appearance.find(u"Tf");
  if (t == npos || t == 0) return;
  // Walks back over three blanks. In "0 g /Helv 12 Tf", "Tf" is at 13, so s1 = 12, s2 = 9 and s3 =
  // 3; the slash at 4 gives the face "Helv" (5 to 8) and the size 12 (10 to 11). All three blanks
  // must exist, so the name needs one in front of it.
  const std::size_t s1 = LastSpace(appearance, t);
  if (s1 == npos || s1 == 0) return;
  const std::size_t s2 = LastSpace(appearance, s1 - 1);
  if (s2 == npos || s2 == 0) return;
  const std::size_t s3 = LastSpace(appearance, s2 - 1);
  if (s3 == npos) return;
  // The name lies between the third and second blanks; a "/" only after
  // the size belongs to no font operand.
  const std::size_t p = appearance.find(u'/', s3);
  if (p == npos || p >= s2) return;
  std::u16string face = appearance.substr(p + 1, s2 - p - 1);
  face.erase(std::find_if(face.begin(), face.end(), IsSpace), face.end());
  const std::optional<double> size = Number(std::u16string_view(appearance).substr(s2 + 1, s1 - s2 - 1));
  // Face and size change together or not at all.
  if (face.empty() || !size.has_value()) return;
  fontFace_ = face;
  fontSize_ = *size;
}

// ---- "Q" ----

std::int32_t CFreeTextAnnotation::GetQuadding() const {
  const CosObj value = binding::Cos::DictGetByText(Dictionary(), "Q");
  const ASInt32 type = binding::Cos::ObjGetType(value);
  if (type == kCosInteger) return binding::Cos::IntegerValue(value);
  // A real is cut toward zero, so 1.9 reads as 1. An entry that is no number reads as 0,
  // left-aligned.
  if (type == kCosReal) return static_cast<std::int32_t>(binding::Cos::RealValue(value));
  return 0;
}

void CFreeTextAnnotation::SetQuadding(std::int32_t quadding) const {
  const CosObj dict = Dictionary();
  binding::Cos::DictPutByText(dict, "Q", binding::Cos::NewInteger(binding::Cos::ObjGetDoc(dict), 0, quadding));
}

// ---- the style of the normal appearance ----

void CFreeTextAnnotation::ReadStyleFromAppearance(bool writeFill) {
  // These starting values hold when there is no normal appearance or no path in it: the fill is
  // then yellow.
  CColor fill(1.0, 1.0, 0.0);
  bool filled = true;
  if (const std::unique_ptr<CForm> form(GetNormalAppearance()); form != nullptr) {
    const std::unique_ptr<CContent> content(form->GetContent());
    // Runs through all elements without stopping, so the last text and the last path decide.
    for (std::int32_t i = 0; i < content->GetNumElements(); ++i) {
      const std::unique_ptr<CElement> element(content->GetElement(i));
      if (element == nullptr) continue;
      const std::type_info& type = typeid(*element);
      if (type == typeid(CText)) {
        const auto& text = static_cast<const CText&>(*element);
        // A text without runs changes nothing; of the others, only the first run counts.
        if (text.GetNumberOfRuns() < 1) continue;
        const std::unique_ptr<CTextRun> run(text.GetRun(0));
        fontSize_ = run->GetTextState().GetFontSize();
        fontFace_ = WithoutSubsetTag(run->GetFont().GetName());
        const std::unique_ptr<CGraphicState> state(run->GetGraphicState());
        const std::unique_ptr<CColor> color(state->GetFillColor());
        if (color != nullptr) textColor_ = *color;
      } else if (type == typeid(CPath)) {
        const auto& path = static_cast<const CPath&>(*element);
        // A path with neither bit of 6 in its paint operation is not filled: 1 gives false, 3
        // gives true. Its color is still read, but filled decides below whether it is used.
        filled = (path.GetPaintOp() & 6) != 0;
        const std::unique_ptr<CGraphicState> state(path.GetGraphicState());
        const std::unique_ptr<CColor> color(state->GetFillColor());
        if (color != nullptr) fill = *color;
      }
    }
  }
  // Existing annotations stop here, which keeps reading free of writes.
  if (!writeFill) return;
  try {
    WriteInteriorColor(filled ? &fill : nullptr);
  } catch (const std::exception&) {
    // A color that cannot be written leaves the new annotation without one.
  }
}

// ---- feature levels ----

namespace {

constexpr std::initializer_list<const char*> kLevel16 = {"LE", "BS", "RD", "BE", "IT", "CL"};
constexpr std::initializer_list<const char*> kLevel15 = {"DS", "RC"};

// One key of a list is enough to call for that list's level.
bool HasAny(CosObj dict, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const char* key) { return binding::Cos::DictHasKeyByText(dict, key) != 0; });
}

}  // namespace

double CFreeTextAnnotation::GetAnnotationFeatureLevel() const {
  const CosObj dict = GetCosObj();
  double level = 1.3;
  // Tested from the highest level down, so a dictionary with both "Q" and "BS" gives 1.6. The base
  // class can only raise the result.
  if (HasAny(dict, kLevel16)) {
    level = 1.6;
  } else if (HasAny(dict, kLevel15)) {
    level = 1.5;
  } else if (HasAny(dict, {"Q"})) {
    level = 1.4;
  }
  return std::max(level, CAnnotation::GetAnnotationFeatureLevel());
}

void CFreeTextAnnotation::SetAnnotationFeatureLevel(double level) const {
  // Refused before anything is removed.
  if (level < 1.3) throw std::runtime_error(kBelowSpecializedLevel);
  const CosObj dict = GetCosObj();
  const auto remove = [&](std::initializer_list<const char*> keys) {
    for (const char* key : keys) binding::Cos::DictRemoveByText(dict, key);
  };
  // The tests are separate, so a lower level removes more: 1.5 drops only the first list, 1.4 the
  // first two, 1.3 all three groups. Losing "BS" also resets width, style and dashes to their
  // defaults, and losing "Q" makes the text left-aligned.
  if (level < 1.6) remove(kLevel16);
  if (level < 1.5) remove(kLevel15);
  if (level < 1.4) remove({"Q"});
  CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace kestrel
