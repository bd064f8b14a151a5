#include "navigation/NavigationInternal.h"

#include <charconv>
#include <cmath>

namespace kestrel::engine::navigation {

using cos::Fail;

// Exact in a double, written as the shortest text that reads back as it,
// with a point so that it stays a real.
QPDFObjectHandle FixedReal(ASFixed value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value / 65536.0, std::chars_format::fixed);
  if (error != std::errc()) Fail(kErrCosFailure);
  std::string real(text, end);
  if (real.find('.') == std::string::npos) real += ".0";
  return QPDFObjectHandle::newReal(real);
}

QPDFObjectHandle FixedObject(ASFixed value) {
  if (value == kFixedNull) return QPDFObjectHandle::newNull();
  if (value % 65536 == 0) return QPDFObjectHandle::newInteger(value / 65536);
  return FixedReal(value);
}

ASFixed FixedOf(QPDFObjectHandle object) {
  if (!object.isNumber()) return kFixedNull;
  const double scaled = std::round(object.getNumericValue() * 65536.0);
  if (std::isnan(scaled)) return kFixedNull;
  if (scaled >= kFixedMax) return kFixedMax;
  if (scaled <= kFixedMin) return kFixedMin;
  return static_cast<ASFixed>(scaled);
}

cos::Resolved LiveDictionary(CosObj obj) {
  cos::Resolved object = cos::Resolve(obj);
  if (object.IsNull() || !object.entry->object.isDictionary()) Fail(kErrCosWrongType);
  return object;
}

cos::Resolved LiveArray(CosObj obj) {
  cos::Resolved object = cos::Resolve(obj);
  if (object.IsNull() || !object.entry->object.isArray()) Fail(kErrCosWrongType);
  return object;
}

}  // namespace kestrel::engine::navigation

namespace kestrel::engine::slots::Cos {

CosObj NewFixed(CosDoc doc, ASUns8 indirect, ASFixed value) {
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDFObjectHandle object = navigation::FixedReal(value);
    if (indirect != 0) object = document.MakeIndirect(object);
    return document.Intern(object);
  });
}

ASFixed FixedValue(CosObj obj) {
  return cos::Run([&] {
    cos::Resolved object = cos::Resolve(obj);
    return object.IsNull() ? kFixedNull : navigation::FixedOf(object.entry->object);
  });
}

}  // namespace kestrel::engine::slots::Cos
