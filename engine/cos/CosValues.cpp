// Making and reading scalars, strings, arrays and dictionaries. The rules
// are set out in catalogue/Cos.h.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelNavigationTypes.h"

namespace kestrel::engine::cos {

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

QPDFObjectHandle FixedNumber(ASFixed value) {
  if (value % kFixedOne == 0) return QPDFObjectHandle::newInteger(value / kFixedOne);
  return FixedReal(value);
}

namespace {

// A real's value as qpdf reads it (strtod of its text, correctly rounded
// as from_chars is), without qpdf's second look at the object's type.
double RealOf(QPDFObjectHandle& real) {
  const std::string text = real.getRealValue();
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc() && end == last && first != last) return value;
  return real.getNumericValue();  // beyond the range, or text only qpdf makes sense of
}

}  // namespace

ASFixed FixedOf(QPDFObjectHandle object) {
  // The type asked once: numbers are most of what arrays of geometry hold.
  double value = 0;
  switch (object.getTypeCode()) {
    case ::ot_integer: value = static_cast<double>(object.getIntValue()); break;
    case ::ot_real: value = RealOf(object); break;
    default: return kFixedNull;
  }
  const double scaled = std::round(value * 65536.0);
  if (std::isnan(scaled)) return kFixedNull;
  if (scaled >= kFixedMax) return kFixedMax;
  if (scaled <= kFixedMin) return kFixedMin;
  return static_cast<ASFixed>(scaled);
}

QPDFObjectHandle RealObject(float value) {
  if (!std::isfinite(value)) Fail(kErrBadParameter);
  if (value == 0) value = 0;  // no "-0" in the file
  // The shortest fixed-point text that reads back as this very float;
  // with a point, so it stays a real when the file is read again.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) Fail(kErrCosFailure);
  std::string real(text, end);
  if (real.find('.') == std::string::npos) real += ".0";
  return QPDFObjectHandle::newReal(real);
}

float NumberValue(QPDFObjectHandle& number) {
  if (number.isInteger()) return static_cast<float>(number.getIntValue());
  const std::string text = number.getRealValue();
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  float value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc() && end == last) return value;
  // Beyond the float range, or text only qpdf's reading makes sense of.
  const double wide = number.getNumericValue();
  if (std::isnan(wide)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(wide, -kMax, kMax));
}

namespace {

CosObj Create(CosDoc doc, ASUns8 indirect, QPDFObjectHandle object, ASInt32 type) {
  CosDocument& document = GetCosDocument(doc);
  if (indirect != 0) return document.Intern(document.MakeIndirect(object));
  return document.InternMade(std::move(object), type);
}

// The live object of a handle of one type.
Resolved Expect(CosObj obj, ASInt32 type) {
  Resolved object = Resolve(obj);
  if (object.IsNull() || TypeOf(*object.entry) != type) Fail(kErrCosWrongType);
  return object;
}

// The live dictionary of a handle: a dictionary, or a stream's own
// dictionary (interned as the stream's Dict gives it), so that every
// dictionary operation acts on a stream as on its dictionary.
Resolved ExpectDict(CosObj obj) {
  Resolved object = Resolve(obj);
  if (!object.IsNull() && TypeOf(*object.entry) == kCosStream) {
    const CosObj dict = object.doc->Intern(object.entry->object.getDict(), object.entry);
    return Resolved{object.doc, object.doc->Find(dict.b)};
  }
  if (object.IsNull() || TypeOf(*object.entry) != kCosDict) Fail(kErrCosWrongType);
  return object;
}

// What to store for value in container: the object of its handle, or a PDF
// null made in spare; entry is set to the value's own entry (null for a PDF
// null), which the caller hands to Adopt.
const QPDFObjectHandle& StoredValue(Resolved& container, CosObj value, Entry*& entry, QPDFObjectHandle& spare) {
  entry = nullptr;
  Resolved stored = ResolveIn(*container.doc, value);
  if (stored.IsNull()) {
    spare = QPDFObjectHandle::newNull();
    return spare;
  }
  if (stored.doc != container.doc) Fail(kErrCosOtherDocument);
  entry = stored.entry;
  const QPDFObjectHandle& object = stored.entry->object;
  QPDFObjectHandle& target = container.entry->object;
  // Only a direct container can end up inside a direct value; an indirect
  // one is only ever referred to. A scalar holds nothing.
  const ASInt32 type = TypeOf(*entry);
  if ((type == kCosArray || type == kCosDict) && WouldHoldItself(object, target)) Fail(kErrCosCycle);
  return object;
}

std::string KeyFromText(const char* key) {
  if (key == nullptr) Fail(kErrBadParameter);
  const std::size_t length = std::strlen(key);
  std::string name;
  name.reserve(length + 1);
  name += '/';
  name.append(key, length);
  return name;
}

std::string KeyFromObject(CosObj key) { return Expect(key, kCosName).entry->object.getName(); }

// Atoms are looked up before the layer is entered: an unknown one raises.
std::string KeyFromAtom(ASAtom key) {
  if (key == ASAtomNull) Raise(kErrBadParameter);
  return std::string("/") + slots::Core::AtomGetString(key);
}

// A NUL-terminated copy in engine memory, released with OrbiSupport Free.
char* EngineCopy(const std::string& text, ASInt32* length) {
  auto* block = static_cast<char*>(slots::OrbiSupport::Malloc(text.size() + 1));
  std::memcpy(block, text.c_str(), text.size() + 1);
  if (length != nullptr) *length = static_cast<ASInt32>(text.size());
  return block;
}

ASInt32 CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<ASInt32>::max())) Fail(kErrCosRange);
  return static_cast<ASInt32>(size);
}

CosObj DictGetKey(CosObj dict, const std::string& key) {
  Resolved object = ExpectDict(dict);
  return object.doc->Intern(object.entry->object.getKey(key), object.entry);
}

bool DictHasKeyNamed(CosObj dict, const std::string& key) { return ExpectDict(dict).entry->object.hasKey(key); }

void DictPutKey(CosObj dict, const std::string& key, CosObj value) {
  Resolved object = ExpectDict(dict);
  object.doc->NoteEdit(object.entry->object);
  Entry* own = nullptr;
  QPDFObjectHandle spare;
  const QPDFObjectHandle& stored = StoredValue(object, value, own, spare);
  object.entry->object.replaceKey(key, stored);
  object.doc->Adopt(stored, own, *object.entry);
  object.doc->MarkChanged(*object.entry);
}

void DictRemoveKey(CosObj dict, const std::string& key) {
  Resolved object = ExpectDict(dict);
  if (!object.entry->object.hasKey(key)) return;
  object.doc->NoteEdit(object.entry->object);
  object.entry->object.removeKey(key);
  object.doc->MarkChanged(*object.entry);
}

// An array with its length, and the index checked against it; last is the
// highest index the operation takes.
Resolved ArrayAt(CosObj array, ASInt32 index, bool upToLength) {
  Resolved object = Expect(array, kCosArray);
  const int length = object.entry->object.getArrayNItems();
  if (index < 0 || index > length || (index == length && !upToLength)) Fail(kErrCosRange);
  return object;
}

}  // namespace
}  // namespace kestrel::engine::cos

namespace kestrel::engine::slots::Cos {

using namespace kestrel::engine::cos;

// Scalars

CosObj NewInteger(CosDoc doc, ASUns8 indirect, ASInt32 value) {
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newInteger(value), kCosInteger); });
}

CosObj NewBoolean(CosDoc doc, ASUns8 indirect, ASUns8 value) {
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newBool(value != 0), kCosBoolean); });
}

CosObj NewReal(CosDoc doc, ASUns8 indirect, ASReal value) {
  return Run([&] { return Create(doc, indirect, cos::RealObject(value), kCosReal); });
}

CosObj NewName(CosDoc doc, ASUns8 indirect, const char* text) {
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newName(KeyFromText(text)), kCosName); });
}

CosObj NewNameFromAtom(CosDoc doc, ASUns8 indirect, ASAtom name) {
  const std::string key = KeyFromAtom(name);
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newName(key), kCosName); });
}

ASInt32 IntegerValue(CosObj obj) {
  return Run([&] {
    const long long value = Expect(obj, kCosInteger).entry->object.getIntValue();
    return static_cast<ASInt32>(
        std::clamp<long long>(value, std::numeric_limits<ASInt32>::min(), std::numeric_limits<ASInt32>::max()));
  });
}

ASBool BooleanValue(CosObj obj) {
  return Run([&]() -> ASBool { return Expect(obj, kCosBoolean).entry->object.getBoolValue(); });
}

ASReal RealValue(CosObj obj) {
  return Run([&] {
    Resolved object = Resolve(obj);
    const ASInt32 type = object.IsNull() ? kCosNull : TypeOf(*object.entry);
    if (type != kCosReal && type != kCosInteger) Fail(kErrCosWrongType);
    return NumberValue(object.entry->object);
  });
}

char* NameValue(CosObj obj, ASInt32* length) {
  const std::string text = Run([&] { return Expect(obj, kCosName).entry->object.getName().substr(1); });
  return EngineCopy(text, length);
}

ASAtom NameAtom(CosObj obj) {
  const std::string text = Run([&] { return Expect(obj, kCosName).entry->object.getName().substr(1); });
  return slots::Core::AtomFromString(text.c_str());
}

// Strings

CosObj NewString(CosDoc doc, ASUns8 indirect, const char* bytes, ASInt32 count) {
  return Run([&] {
    if (count < 0 || (bytes == nullptr && count > 0)) Fail(kErrBadParameter);
    std::string value = count == 0 ? std::string() : std::string(bytes, static_cast<std::size_t>(count));
    return Create(doc, indirect, QPDFObjectHandle::newString(value), kCosString);
  });
}

const char* StringBytes(CosObj obj, ASInt32* length) {
  return Run([&] {
    Resolved object = Expect(obj, kCosString);
    const std::string& bytes = object.doc->BytesOf(*object.entry);
    const ASInt32 size = CheckedLength(bytes.size());
    if (length != nullptr) *length = size;
    return bytes.c_str();
  });
}

char* StringCopyBytes(CosObj obj, ASInt32* length) {
  return Run([&] {
    const std::string bytes = Expect(obj, kCosString).entry->object.getStringValue();
    CheckedLength(bytes.size());
    return EngineCopy(bytes, length);
  });
}

void StringSetHex(CosObj obj, ASUns8 hex) {
  Run([&] {
    Resolved object = Expect(obj, kCosString);
    object.entry->hex = hex != 0;
    object.doc->MarkChanged(*object.entry);
  });
}

ASBool StringIsHex(CosObj obj) {
  return Run([&]() -> ASBool { return Expect(obj, kCosString).entry->hex; });
}

// Arrays

CosObj NewArray(CosDoc doc, ASUns8 indirect, ASInt32 /*capacity*/) {
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newArray(), kCosArray); });
}

ASInt32 ArrayLength(CosObj array) {
  return Run([&] { return Expect(array, kCosArray).entry->object.getArrayNItems(); });
}

CosObj ArrayGet(CosObj array, ASInt32 index) {
  return Run([&] {
    Resolved object = ArrayAt(array, index, false);
    return object.doc->Intern(object.entry->object.getArrayItem(index), object.entry);
  });
}

void ArrayPut(CosObj array, ASInt32 index, CosObj value) {
  Run([&] {
    Resolved object = ArrayAt(array, index, true);
    object.doc->NoteEdit(object.entry->object);
    Entry* own = nullptr;
    QPDFObjectHandle spare;
    const QPDFObjectHandle& stored = StoredValue(object, value, own, spare);
    if (index == object.entry->object.getArrayNItems()) {
      object.entry->object.appendItem(stored);
    } else {
      object.entry->object.setArrayItem(index, stored);
    }
    object.doc->Adopt(stored, own, *object.entry);
    object.doc->MarkChanged(*object.entry);
  });
}

void ArrayInsert(CosObj array, ASInt32 index, CosObj value) {
  Run([&] {
    Resolved object = ArrayAt(array, index, true);
    object.doc->NoteEdit(object.entry->object);
    Entry* own = nullptr;
    QPDFObjectHandle spare;
    const QPDFObjectHandle& stored = StoredValue(object, value, own, spare);
    object.entry->object.insertItem(index, stored);
    object.doc->Adopt(stored, own, *object.entry);
    object.doc->MarkChanged(*object.entry);
  });
}

void ArrayRemove(CosObj array, CosObj value) {
  Run([&] {
    HoldDocumentsOf(array, value);  // the value may be of another document
    Resolved object = Expect(array, kCosArray);
    Resolved wanted = Resolve(value);
    const ASUns32 wantedDoc = wanted.IsNull() ? 0 : wanted.doc->Id();
    const QPDFObjectHandle wantedObject = wanted.IsNull() ? QPDFObjectHandle::newNull() : wanted.entry->object;
    QPDFObjectHandle& items = object.entry->object;
    const int length = items.getArrayNItems();
    for (int i = 0; i < length; ++i) {
      if (CompareObjects(object.doc->Id(), items.getArrayItem(i), wantedDoc, wantedObject) == 0) {
        object.doc->NoteEdit(items);
        items.eraseItem(i);
        object.doc->MarkChanged(*object.entry);
        return;
      }
    }
  });
}

void ArrayRemoveAt(CosObj array, ASInt32 index) {
  Run([&] {
    Resolved object = ArrayAt(array, index, false);
    object.doc->NoteEdit(object.entry->object);
    object.entry->object.eraseItem(index);
    object.doc->MarkChanged(*object.entry);
  });
}

// Dictionaries

CosObj NewDict(CosDoc doc, ASUns8 indirect, ASInt32 /*capacity*/) {
  return Run([&] { return Create(doc, indirect, QPDFObjectHandle::newDictionary(), kCosDict); });
}

ASInt32 DictLength(CosObj dict) {
  return Run([&] { return CheckedLength(ExpectDict(dict).entry->object.getKeys().size()); });
}

CosObj DictGet(CosObj dict, CosObj key) {
  return Run([&] {
    HoldDocumentsOf(dict, key);  // a key may be a name of another document
    return DictGetKey(dict, KeyFromObject(key));
  });
}
ASBool DictHasKey(CosObj dict, CosObj key) {
  return Run([&]() -> ASBool {
    HoldDocumentsOf(dict, key);
    return DictHasKeyNamed(dict, KeyFromObject(key));
  });
}
void DictPut(CosObj dict, CosObj key, CosObj value) {
  Run([&] {
    HoldDocumentsOf(dict, key);
    DictPutKey(dict, KeyFromObject(key), value);
  });
}
void DictRemove(CosObj dict, CosObj key) {
  Run([&] {
    HoldDocumentsOf(dict, key);
    DictRemoveKey(dict, KeyFromObject(key));
  });
}

CosObj DictGetByText(CosObj dict, const char* key) {
  return Run([&] { return DictGetKey(dict, KeyFromText(key)); });
}
ASBool DictHasKeyByText(CosObj dict, const char* key) {
  return Run([&]() -> ASBool { return DictHasKeyNamed(dict, KeyFromText(key)); });
}
void DictPutByText(CosObj dict, const char* key, CosObj value) {
  Run([&] { DictPutKey(dict, KeyFromText(key), value); });
}
void DictRemoveByText(CosObj dict, const char* key) {
  Run([&] { DictRemoveKey(dict, KeyFromText(key)); });
}

CosObj DictGetByAtom(CosObj dict, ASAtom key) {
  const std::string name = KeyFromAtom(key);
  return Run([&] { return DictGetKey(dict, name); });
}
ASBool DictHasKeyByAtom(CosObj dict, ASAtom key) {
  const std::string name = KeyFromAtom(key);
  return Run([&]() -> ASBool { return DictHasKeyNamed(dict, name); });
}
void DictPutByAtom(CosObj dict, ASAtom key, CosObj value) {
  const std::string name = KeyFromAtom(key);
  Run([&] { DictPutKey(dict, name, value); });
}
void DictRemoveByAtom(CosObj dict, ASAtom key) {
  const std::string name = KeyFromAtom(key);
  Run([&] { DictRemoveKey(dict, name); });
}

}  // namespace kestrel::engine::slots::Cos
