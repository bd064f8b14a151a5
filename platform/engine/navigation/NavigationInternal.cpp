#include "navigation/NavigationInternal.h"

#include <charconv>
#include <cmath>

#include "Limits.h"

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

namespace {

// Nodes one search may visit: a damaged tree whose kids lack limits could
// otherwise be walked at length, or round a loop.
constexpr int kSearchBudget = 4096;

bool Limits(QPDFObjectHandle kid, std::string& low, std::string& high) {
  if (!kid.isDictionary()) return false;
  QPDFObjectHandle limits = kid.getKey("/Limits");
  if (!limits.isArray() || limits.getArrayNItems() != 2) return false;
  QPDFObjectHandle a = limits.getArrayItem(0);
  QPDFObjectHandle b = limits.getArrayItem(1);
  if (!a.isString() || !b.isString()) return false;
  low = a.getStringValue();
  high = b.getStringValue();
  return true;
}

bool Find(QPDFObjectHandle node, const std::string& key, int depth, int& budget, QPDFObjectHandle& value,
          QPDFObjectHandle& owner) {
  if (depth > limits::kMaxNestingDepth || --budget < 0 || !node.isDictionary()) return false;
  if (node.isIndirect()) owner = node;
  QPDFObjectHandle names = node.getKey("/Names");
  if (names.isArray()) {
    // Leaves are sorted by their keys' bytes.
    int lo = 0;
    int hi = names.getArrayNItems() / 2 - 1;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      QPDFObjectHandle k = names.getArrayItem(2 * mid);
      if (!k.isString()) break;
      const int order = key.compare(k.getStringValue());
      if (order == 0) {
        value = names.getArrayItem(2 * mid + 1);
        return true;
      }
      if (order < 0) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
  }
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (!kids.isArray()) return false;
  const int count = kids.getArrayNItems();
  std::string low;
  std::string high;
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    QPDFObjectHandle kid = kids.getArrayItem(mid);
    if (!Limits(kid, low, high)) {
      lo = -1;  // limits missing: look at every kid
      break;
    }
    if (key < low) {
      hi = mid - 1;
    } else if (key > high) {
      lo = mid + 1;
    } else {
      return Find(kid, key, depth + 1, budget, value, owner);
    }
  }
  if (lo != -1) return false;
  for (int i = 0; i < count && budget > 0; ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (Limits(kid, low, high) && (key < low || key > high)) continue;
    QPDFObjectHandle below = owner;
    if (Find(kid, key, depth + 1, budget, value, below)) {
      owner = below;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindInNameTree(QPDFObjectHandle root, const std::string& key, QPDFObjectHandle& value,
                    QPDFObjectHandle& owner) {
  int budget = kSearchBudget;
  return Find(root, key, 0, budget, value, owner);
}

CosObj InternHeld(cos::CosDocument& doc, QPDFObjectHandle value, QPDFObjectHandle owner) {
  const CosObj handle = doc.Intern(value);
  if (!value.isIndirect() && owner.isIndirect()) doc.Adopt(value, owner.getObjGen());
  return handle;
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
