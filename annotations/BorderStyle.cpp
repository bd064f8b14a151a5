/*
 * Reads and writes an annotation's border, and turns it into line settings for drawing.
 * HasBorderStyle is a mixin that finds its annotation by casting itself, and works on the width,
 * style and dash entries of the BS dictionary. Its getters fall back to a default for an entry
 * that is missing or of the wrong type, and its setters create the dictionary when needed.
 * ApplyBorderStyle reads BS on its own, or else the older Border array, so a changed default has
 * to be changed there too.
 */
#include "annotations/BorderStyle.h"

#include <string_view>

#include "Source/Support/Framework/Exceptions.h"
#include "Source/Support/Framework/Strings.h"
#include "annotations/Annotation.h"
#include "content/GraphicState.h"
#include "engine/EngineCalls.h"

namespace kestrel {

namespace {

ASInt32 TypeOf(CosObj obj) { return engine::Cos::ObjGetType(obj); }

// A number's value; anything else reads as the fallback.
double NumberOr(CosObj obj, double fallback) {
  switch (TypeOf(obj)) {
    case kCosInteger: return engine::Cos::IntegerValue(obj);
    case kCosReal: return engine::Cos::RealValue(obj);
    default: return fallback;
  }
}

bool IsName(CosObj obj, std::string_view text) {
  return TypeOf(obj) == kCosName && engine::Core::AtomGetString(engine::Cos::NameAtom(obj)) == text;
}

// The most dash lengths a graphic state holds.
constexpr ASInt32 kMaxDashLengths = 11;

}  // namespace

// ---- HasBorderStyle ----

CosObj HasBorderStyle::GetAnnotationDict() const {
  // A sideways cast from one base class to another, which works only if the complete object
  // derives from both.
  const auto* annotation = dynamic_cast<const CAnnotation*>(this);
  if (annotation == nullptr) {
    throw QM::Framework::InternalError("Border Style subclasses must also be annotation subclasses");
  }
  return engine::PDModel::AnnotGetCosObj(annotation->GetCosObj());
}

CosObj HasBorderStyle::GetBorderStyleDict() const {
  const CosObj bs = engine::Cos::DictGetByText(GetAnnotationDict(), "BS");
  // A BS entry of another type is treated as absent, so the next setter call replaces it with a
  // new dictionary.
  return TypeOf(bs) == kCosDict ? bs : engine::Cos::NewNull();
}

CosObj HasBorderStyle::GetBorderStyleEntry(const char* key) const {
  const CosObj bs = GetBorderStyleDict();
  return TypeOf(bs) == kCosDict ? engine::Cos::DictGetByText(bs, key) : engine::Cos::NewNull();
}

void HasBorderStyle::PutBorderStyleEntry(const char* key, CosObj value) const {
  CosObj bs = GetBorderStyleDict();
  if (TypeOf(bs) != kCosDict) {
    const CosObj annotation = GetAnnotationDict();
    bs = engine::Cos::NewDict(engine::Cos::ObjGetDoc(annotation), 0, 1);
    engine::Cos::DictPutByText(annotation, "BS", bs);
  }
  engine::Cos::DictPutByText(bs, key, value);
}

double HasBorderStyle::GetWidth() const { return NumberOr(GetBorderStyleEntry("W"), 1.0); }

void HasBorderStyle::SetWidth(double width) const {
  const CosDoc doc = engine::Cos::ObjGetDoc(GetAnnotationDict());
  PutBorderStyleEntry("W", engine::Cos::NewReal(doc, 0, static_cast<float>(width)));
}

std::u16string HasBorderStyle::GetStyle() const {
  const CosObj style = GetBorderStyleEntry("S");
  // The S asked for above is the key; the S returned is a style name, the PDF default for a solid
  // border.
  if (TypeOf(style) != kCosName) return u"S";
  return QM::Framework::ToWideString(engine::Core::AtomGetString(engine::Cos::NameAtom(style)));
}

void HasBorderStyle::SetStyle(const std::u16string& style) const {
  // A character outside the code page is refused rather than written as
  // '?', which would make it another name.
  const std::string name = QM::Framework::ToNarrowNameString(style);
  const CosDoc doc = engine::Cos::ObjGetDoc(GetAnnotationDict());
  PutBorderStyleEntry("S", engine::Cos::NewName(doc, 0, name.c_str()));
}

std::vector<double> HasBorderStyle::GetDashPattern() const {
  const CosObj dash = GetBorderStyleEntry("D");
  // A missing pattern reads as one length of 3, but an empty array gives an empty pattern. An
  // element that is not a number becomes 0, so the positions of the others are kept.
  if (TypeOf(dash) != kCosArray) return {3.0};
  std::vector<double> pattern;
  const ASInt32 n = engine::Cos::ArrayLength(dash);
  for (ASInt32 i = 0; i < n; ++i) pattern.push_back(NumberOr(engine::Cos::ArrayGet(dash, i), 0.0));
  return pattern;
}

void HasBorderStyle::SetDashPattern(const std::vector<double>& pattern) const {
  const CosDoc doc = engine::Cos::ObjGetDoc(GetAnnotationDict());
  const CosObj array = engine::Cos::NewArray(doc, 0, static_cast<ASInt32>(pattern.size()));
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const ASFixed value = engine::OrbiSupport::DoubleToFixed(pattern[i]);
    engine::Cos::ArrayPut(array, static_cast<ASInt32>(i), engine::Cos::NewFixed(doc, 0, value));
  }
  PutBorderStyleEntry("D", array);
}

bool HasNoStrokeColor(const CAnnotation& annotation) {
  const CosObj color = engine::Cos::DictGetByText(annotation.GetCosObj(), "C");
  // A missing C entry does not count; only an array that is there and empty means that no stroke
  // is wanted.
  return TypeOf(color) == kCosArray && engine::Cos::ArrayLength(color) == 0;
}

// ---- reading the border for drawing ----

bool CAnnotation::ApplyBorderStyle(CGraphicState& state) const {
  const CosObj annotation = engine::PDModel::AnnotGetCosObj(GetCosObj());
  const CosObj bs = engine::Cos::DictGetByText(annotation, "BS");
  const CosObj border = engine::Cos::DictGetByText(annotation, "Border");
  double width = 1.0;
  CosObj dash = engine::Cos::NewNull();
  if (TypeOf(bs) == kCosDict) {
    if (IsName(engine::Cos::DictGetByText(bs, "S"), "D") && engine::Cos::DictHasKeyByText(bs, "D") != 0) {
      dash = engine::Cos::DictGetByText(bs, "D");
    }
    // BS wins whenever it is a dictionary: Border then supplies neither width nor dash, even if BS
    // lacks them.
    width = NumberOr(engine::Cos::DictGetByText(bs, "W"), 1.0);
  } else if (TypeOf(bs) == kCosNull && TypeOf(border) == kCosArray) {
    const ASInt32 n = engine::Cos::ArrayLength(border);
    // Border [0 0 2 [4 2]] has four elements, so the width is 2 and the dash is [4 2]. With fewer
    // than three elements the width is 0.
    width = n >= 3 ? NumberOr(engine::Cos::ArrayGet(border, 2), 1.0) : 0.0;
    if (n == 4) dash = engine::Cos::ArrayGet(border, 3);
  }
  if (TypeOf(dash) == kCosArray) {
    const ASInt32 m = engine::Cos::ArrayLength(dash);
    // One length, or more than a graphic state holds: not drawn.
    if (m == 1 || m > kMaxDashLengths) return false;
    // The lengths follow a leading 0, so a dash of [4 2] is passed on as 0, 4, 2.
    std::vector<double> pattern{0.0};
    for (ASInt32 i = 0; i < m; ++i) pattern.push_back(NumberOr(engine::Cos::ArrayGet(dash, i), 0.0));
    state.SetDashPattern(pattern);
  } else if (TypeOf(border) != kCosNull && TypeOf(dash) != kCosNull) {
    return false;
  }
  // Set last, so a return of false leaves the caller's graphic state as it was.
  state.SetWidth(width);
  return true;
}

}  // namespace kestrel
