#include "navigation/NavigationInternal.h"

#include <charconv>
#include <cmath>

namespace kestrel::engine::navigation {

using cos::Fail;

QPDFObjectHandle FixedObject(ASFixed value) {
  if (value == kFixedNull) return QPDFObjectHandle::newNull();
  return cos::FixedNumber(value);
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
