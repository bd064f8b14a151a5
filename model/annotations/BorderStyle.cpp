#include "model/annotations/BorderStyle.h"

#include <string_view>

#include "model/annotations/Annotation.h"
#include "model/binding/EngineCalls.h"
#include "model/content/GraphicState.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"

namespace kestrel {

namespace {

ASInt32 TypeOf(CosObj obj) { return binding::Cos::ObjGetType(obj); }

// A number's value; anything else reads as the fallback.
double NumberOr(CosObj obj, double fallback) {
  switch (TypeOf(obj)) {
    case kCosInteger: return binding::Cos::IntegerValue(obj);
    case kCosReal: return binding::Cos::RealValue(obj);
    default: return fallback;
  }
}

bool IsName(CosObj obj, std::string_view text) {
  return TypeOf(obj) == kCosName && binding::Core::AtomGetString(binding::Cos::NameAtom(obj)) == text;
}

// The most dash lengths a graphic state holds.
constexpr ASInt32 kMaxDashLengths = 11;

}  // namespace

// ---- HasBorderStyle ----

CosObj HasBorderStyle::GetAnnotationDict() const {
  const auto* annotation = dynamic_cast<const CAnnotation*>(this);
  if (annotation == nullptr) {
    throw kestrel::framework::InternalError("Border Style subclasses must also be annotation subclasses");
  }
  return binding::PDModel::AnnotGetCosObj(annotation->GetCosObj());
}

CosObj HasBorderStyle::GetBorderStyleDict() const {
  const CosObj bs = binding::Cos::DictGetByText(GetAnnotationDict(), "BS");
  return TypeOf(bs) == kCosDict ? bs : binding::Cos::NewNull();
}

CosObj HasBorderStyle::GetBorderStyleEntry(const char* key) const {
  const CosObj bs = GetBorderStyleDict();
  return TypeOf(bs) == kCosDict ? binding::Cos::DictGetByText(bs, key) : binding::Cos::NewNull();
}

void HasBorderStyle::PutBorderStyleEntry(const char* key, CosObj value) const {
  CosObj bs = GetBorderStyleDict();
  if (TypeOf(bs) != kCosDict) {
    const CosObj annotation = GetAnnotationDict();
    bs = binding::Cos::NewDict(binding::Cos::ObjGetDoc(annotation), 0, 1);
    binding::Cos::DictPutByText(annotation, "BS", bs);
  }
  binding::Cos::DictPutByText(bs, key, value);
}

double HasBorderStyle::GetWidth() const { return NumberOr(GetBorderStyleEntry("W"), 1.0); }

void HasBorderStyle::SetWidth(double width) const {
  const CosDoc doc = binding::Cos::ObjGetDoc(GetAnnotationDict());
  PutBorderStyleEntry("W", binding::Cos::NewReal(doc, 0, static_cast<float>(width)));
}

std::u16string HasBorderStyle::GetStyle() const {
  const CosObj style = GetBorderStyleEntry("S");
  if (TypeOf(style) != kCosName) return u"S";
  return kestrel::framework::ToWideString(binding::Core::AtomGetString(binding::Cos::NameAtom(style)));
}

void HasBorderStyle::SetStyle(const std::u16string& style) const {
  // A character outside the code page is refused rather than written as
  // '?', which would make it another name.
  const std::string name = kestrel::framework::ToNarrowNameString(style);
  const CosDoc doc = binding::Cos::ObjGetDoc(GetAnnotationDict());
  PutBorderStyleEntry("S", binding::Cos::NewName(doc, 0, name.c_str()));
}

std::vector<double> HasBorderStyle::GetDashPattern() const {
  const CosObj dash = GetBorderStyleEntry("D");
  if (TypeOf(dash) != kCosArray) return {3.0};
  std::vector<double> pattern;
  const ASInt32 n = binding::Cos::ArrayLength(dash);
  for (ASInt32 i = 0; i < n; ++i) pattern.push_back(NumberOr(binding::Cos::ArrayGet(dash, i), 0.0));
  return pattern;
}

void HasBorderStyle::SetDashPattern(const std::vector<double>& pattern) const {
  const CosDoc doc = binding::Cos::ObjGetDoc(GetAnnotationDict());
  const CosObj array = binding::Cos::NewArray(doc, 0, static_cast<ASInt32>(pattern.size()));
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const ASFixed value = binding::OrbiSupport::DoubleToFixed(pattern[i]);
    binding::Cos::ArrayPut(array, static_cast<ASInt32>(i), binding::Cos::NewFixed(doc, 0, value));
  }
  PutBorderStyleEntry("D", array);
}

bool HasNoStrokeColor(const CAnnotation& annotation) {
  const CosObj color = binding::Cos::DictGetByText(annotation.GetCosObj(), "C");
  return TypeOf(color) == kCosArray && binding::Cos::ArrayLength(color) == 0;
}

// ---- reading the border for drawing ----

bool CAnnotation::ApplyBorderStyle(CGraphicState& state) const {
  const CosObj annotation = binding::PDModel::AnnotGetCosObj(GetCosObj());
  const CosObj bs = binding::Cos::DictGetByText(annotation, "BS");
  const CosObj border = binding::Cos::DictGetByText(annotation, "Border");
  double width = 1.0;
  CosObj dash = binding::Cos::NewNull();
  if (TypeOf(bs) == kCosDict) {
    if (IsName(binding::Cos::DictGetByText(bs, "S"), "D") && binding::Cos::DictHasKeyByText(bs, "D") != 0) {
      dash = binding::Cos::DictGetByText(bs, "D");
    }
    width = NumberOr(binding::Cos::DictGetByText(bs, "W"), 1.0);
  } else if (TypeOf(bs) == kCosNull && TypeOf(border) == kCosArray) {
    const ASInt32 n = binding::Cos::ArrayLength(border);
    width = n >= 3 ? NumberOr(binding::Cos::ArrayGet(border, 2), 1.0) : 0.0;
    if (n == 4) dash = binding::Cos::ArrayGet(border, 3);
  }
  if (TypeOf(dash) == kCosArray) {
    const ASInt32 m = binding::Cos::ArrayLength(dash);
    // One length, or more than a graphic state holds: not drawn.
    if (m == 1 || m > kMaxDashLengths) return false;
    std::vector<double> pattern{0.0};
    for (ASInt32 i = 0; i < m; ++i) pattern.push_back(NumberOr(binding::Cos::ArrayGet(dash, i), 0.0));
    state.SetDashPattern(pattern);
  } else if (TypeOf(border) != kCosNull && TypeOf(dash) != kCosNull) {
    return false;
  }
  state.SetWidth(width);
  return true;
}

}  // namespace kestrel
