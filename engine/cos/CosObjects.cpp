// What every object offers: indirect state, number and generation, equality,
// order and hash, and copies into a document. The rules are set out in
// catalogue/Cos.h.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/cos/CosCopier.h"
#include "engine/cos/CosInternal.h"

namespace kestrel::engine::cos {
namespace {

// An object with the document its references belong to; the null object
// has document 0.
struct Side {
  ASUns32 doc = 0;
  QPDFObjectHandle object = QPDFObjectHandle::newNull();
};

// A null handle gives the default Side, so it compares and hashes like the null object of document
// 0.
Side SideOf(CosObj obj) {
  Resolved resolved = Resolve(obj);
  if (resolved.IsNull()) return {};
  return {resolved.doc->Id(), resolved.entry->object};
}

// Three-way order from operator< alone, which also works for bool: false comes before true.
template <class T>
int Order(const T& x, const T& y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

// std::string::compare may return any int, while Compare's results stay within -1, 0 and 1.
int Sign(int value) { return Order(value, 0); }

// NaN cannot be made through the slots, but a value read elsewhere might
// be one: all NaNs are equal and come after every number.
int OrderFloats(float x, float y) {
  const bool nx = std::isnan(x);
  const bool ny = std::isnan(y);
  if (nx || ny) return Order(nx, ny);
  return Order(x, y);
}

// null object, then direct objects, then indirect ones.
int Rank(QPDFObjectHandle& object, ASInt32 type) {
  // The type is tested before indirectness, so a reference whose type is null ranks as null too.
  if (type == kCosNull) return 0;
  return object.isIndirect() ? 2 : 1;
}

// Both sides carry their document id because object numbers mean something only within one
// document. Hash has to agree with this function: whatever compares equal here must hash alike, so
// a change to one needs the matching change in the other.
int Compare(ASUns32 dx, QPDFObjectHandle x, ASUns32 dy, QPDFObjectHandle y, int depth) {
  if (dx == dy && x.isSameObjectAs(y)) return 0;
  const ASInt32 tx = TypeOf(x);
  const ASInt32 ty = TypeOf(y);
  const int rx = Rank(x, tx);
  const int ry = Rank(y, ty);
  // A direct 5 and an indirect object holding 5 have ranks 1 and 2, so they are unequal and the
  // direct one comes first.
  if (rx != ry) return Order(rx, ry);
  if (rx == 0) return 0;
  if (rx == 2) {
    // Indirect objects are ordered by identity and their contents are not read, so references that
    // form a loop cannot make the recursion endless. Within one document, 3 0 comes before 12 0.
    if (int c = Order(dx, dy)) return c;
    if (int c = Order(x.getObjectID(), y.getObjectID())) return c;
    return Order(x.getGeneration(), y.getGeneration());
  }
  // The type decides before the value does, so the integer 1 and the real 1.0 are not equal.
  if (tx != ty) return Order(tx, ty);
  // References have returned by now, so the depth counts only direct values nested in one another.
  if (depth > kMaxNestingDepth) Fail(kErrCosTooDeep);
  switch (tx) {
    case kCosInteger:
      return Order(x.getIntValue(), y.getIntValue());
    case kCosReal:
      return OrderFloats(NumberValue(x), NumberValue(y));
    case kCosBoolean:
      return Order(x.getBoolValue(), y.getBoolValue());
    case kCosName:  // std::string compares its bytes unsigned
      return Sign(x.getName().compare(y.getName()));
    case kCosString:
      return Sign(x.getStringValue().compare(y.getStringValue()));
    case kCosArray: {
      const int nx = x.getArrayNItems();
      const int ny = y.getArrayNItems();
      // The first differing item decides, and the length only when one array is a prefix of the
      // other: [1 2] comes before [1 3] and before [1 2 0], but [2] comes after [1 9].
      for (int i = 0; i < std::min(nx, ny); ++i) {
        if (int c = Compare(dx, x.getArrayItem(i), dy, y.getArrayItem(i), depth + 1)) return c;
      }
      return Order(nx, ny);
    }
    case kCosDict: {
      const std::set<std::string> kx = x.getKeys();  // without null values
      const std::set<std::string> ky = y.getKeys();
      // Equal sizes let the loop below advance j without testing it for the end. The smaller
      // dictionary comes first whatever its keys are.
      if (kx.size() != ky.size()) return Order(kx.size(), ky.size());
      for (auto i = kx.begin(), j = ky.begin(); i != kx.end(); ++i, ++j) {
        if (int c = Sign(i->compare(*j))) return c;
        if (int c = Compare(dx, x.getKey(*i), dy, y.getKey(*j), depth + 1)) return c;
      }
      return 0;
    }
    default:  // streams are always indirect
      return 0;
  }
}

// How much of an array or dictionary the hash takes in.
constexpr int kHashDepth = 3;
// Anything past these limits is left out, which can only make unequal values collide: two arrays
// of nine integers that differ in the ninth alone hash the same.
constexpr std::size_t kHashSpan = 8;

// FNV-1a over the words of a value.
class Hasher {
 public:
  void Byte(unsigned char byte) {
    hash_ ^= byte;
    hash_ *= 16777619u;
  }
  // The lowest byte goes in first whatever the machine's byte order.
  void Word(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>(word >> (8 * i)));
  }
  void Bytes(const std::string& bytes) {
    // The length goes in first, so that "ab" followed by "c" does not feed the same bytes as "a"
    // followed by "bc".
    Word(bytes.size());
    for (char c : bytes) Byte(static_cast<unsigned char>(c));
  }
  std::uint32_t Value() const { return hash_; }

 private:
  std::uint32_t hash_ = 2166136261u;
};

std::uint32_t Hash(ASUns32 doc, QPDFObjectHandle object, int depth) {
  const ASInt32 type = TypeOf(object);
  // Tested before indirectness, as in Rank, so that a reference to null hashes like a direct null.
  if (type == kCosNull) return 0;
  Hasher hasher;
  if (object.isIndirect()) {
    hasher.Word(doc);
    hasher.Word(static_cast<std::uint32_t>(object.getObjectID()));
    hasher.Word(static_cast<std::uint32_t>(object.getGeneration()));
    // Only the identity is hashed, so editing an indirect object's contents leaves its hash
    // unchanged.
    return hasher.Value();
  }
  hasher.Word(static_cast<std::uint32_t>(type));
  switch (type) {
    case kCosInteger:
      hasher.Word(static_cast<std::uint64_t>(object.getIntValue()));
      break;
    case kCosReal: {
      float value = NumberValue(object);
      if (value == 0) value = 0;  // -0 equals 0
      // NaNs may differ in their bits although OrderFloats calls them equal, so one bit pattern
      // stands for them all.
      if (std::isnan(value)) value = std::numeric_limits<float>::quiet_NaN();
      hasher.Word(std::bit_cast<std::uint32_t>(value));
      break;
    }
    case kCosBoolean:
      hasher.Byte(object.getBoolValue() ? 1 : 0);
      break;
    case kCosName:
      hasher.Bytes(object.getName());
      break;
    case kCosString:
      hasher.Bytes(object.getStringValue());
      break;
    case kCosArray: {
      const int n = object.getArrayNItems();
      hasher.Word(static_cast<std::uint32_t>(n));
      // A container at this depth still adds its type and item count, but nothing of its items.
      if (depth >= kHashDepth) break;
      const int span = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), kHashSpan));
      for (int i = 0; i < span; ++i) hasher.Word(Hash(doc, object.getArrayItem(i), depth + 1));
      break;
    }
    case kCosDict: {
      const std::set<std::string> keys = object.getKeys();
      hasher.Word(keys.size());
      if (depth >= kHashDepth) break;
      std::size_t taken = 0;
      // The set is sorted, so the order in which keys were added to the dictionary does not affect
      // the hash.
      for (auto key = keys.begin(); key != keys.end() && taken < kHashSpan; ++key, ++taken) {
        hasher.Bytes(*key);
        hasher.Word(Hash(doc, object.getKey(*key), depth + 1));
      }
      break;
    }
    default:
      break;
  }
  return hasher.Value();
}

// The object asked for, at depth 0, is written out in full even when it is indirect; indirect
// objects inside it appear as references, which also ends any loop.
void Write(CosDocument& doc, QPDFObjectHandle object, int depth, std::string& out) {
  if (depth > 0 && object.isIndirect()) {
    out += object.unparse();  // "n g R"
    return;
  }
  if (depth > kMaxNestingDepth) Fail(kErrCosTooDeep);
  if (object.isStream()) {
    Write(doc, object.getDict(), depth, out);  // the data is not shown
  } else if (object.isString()) {
    // The hex choice is kept in the entry and not in the qpdf object, so a string without an entry
    // gets qpdf's own choice of form.
    const Entry* entry = doc.FindByObject(object);
    out += entry != nullptr && entry->hex ? object.unparseBinary() : object.unparseResolved();
  } else if (object.isArray()) {
    out += "[ ";
    for (auto& item : object.aitems()) {
      Write(doc, item, depth + 1, out);
      out += ' ';
    }
    out += ']';
  } else if (object.isDictionary()) {
    out += "<< ";
    for (auto& [key, value] : object.ditems()) {
      // A direct null is no entry; a reference is written as it is, without
      // reading the object it names.
      if (!value.isIndirect() && value.isNull()) continue;
      // Going through a name object escapes what a bare key may not contain: a key "/A B" is
      // written /A#20B.
      out += QPDFObjectHandle::newName(key).unparse();
      out += ' ';
      Write(doc, value, depth + 1, out);
      out += ' ';
    }
    out += ">>";
  } else {
    // Plain unparse would give "n g R" for an indirect scalar at depth 0; this gives its value.
    out += object.unparseResolved();
  }
}

}  // namespace

std::string WriteObject(CosDocument& doc, QPDFObjectHandle object) {
  std::string out;
  Write(doc, object, 0, out);
  return out;
}

int CompareObjects(ASUns32 dx, QPDFObjectHandle x, ASUns32 dy, QPDFObjectHandle y) { return Compare(dx, x, dy, y, 0); }

std::string NameOf(QPDFObjGen id) {
  return "object " + std::to_string(id.getObj()) + " " + std::to_string(id.getGen());
}

}  // namespace kestrel::engine::cos

namespace kestrel::engine::slots::Cos {

using namespace kestrel::engine::cos;

ASBool ObjIsIndirect(CosObj obj) {
  return Run([&]() -> ASBool {
    Resolved object = Resolve(obj);
    return !object.IsNull() && object.entry->object.isIndirect();
  });
}

ASInt32 ObjGetNumber(CosObj obj) {
  return Run([&] {
    Resolved object = Resolve(obj);
    return object.IsNull() ? 0 : object.entry->object.getObjectID();
  });
}

ASUns16 ObjGetGeneration(CosObj obj) {
  return Run([&] {
    Resolved object = Resolve(obj);
    const int generation = object.IsNull() ? 0 : object.entry->object.getGeneration();
    // Clamped because a bare cast would wrap: 70000 becomes 65535 here, not 4464.
    return static_cast<ASUns16>(std::clamp(generation, 0, 0xFFFF));
  });
}

ASBool ObjEqual(CosObj x, CosObj y) {
  return Run([&]() -> ASBool {
    HoldDocumentsOf(x, y);
    Side a = SideOf(x);
    Side b = SideOf(y);
    return Compare(a.doc, a.object, b.doc, b.object, 0) == 0;
  });
}

ASInt32 ObjCompare(CosObj x, CosObj y) {
  return Run([&] {
    HoldDocumentsOf(x, y);
    Side a = SideOf(x);
    Side b = SideOf(y);
    return Compare(a.doc, a.object, b.doc, b.object, 0);
  });
}

ASInt32 ObjHash(CosObj obj) {
  return Run([&] {
    Side side = SideOf(obj);
    // Hashes from 0x80000000 up come out negative.
    return static_cast<ASInt32>(Hash(side.doc, side.object, 0));
  });
}

CosObj ObjCopy(CosObj obj, CosDoc target, ASUns8 indirect) {
  return Run([&] {
    // Both locks are taken before either document is used, the lower Order() first, so that two
    // threads copying in opposite directions between the same documents do not each wait for the
    // other.
    HoldBoth(LockOf(obj), LockOf(target));
    Resolved source = Resolve(obj);
    CosDocument& document = GetCosDocument(target);
    if (source.IsNull()) return CosObj{};
    QPDFObjectHandle original = source.entry->object;
    const bool hex = source.entry->hex;
    Copier copier(*source.doc, document);
    // Only a copy into another document of an indirect original is remembered, since a direct
    // original has no references that could lead back to it.
    const bool remember = !copier.SameDocument() && original.isIndirect();
    QPDFObjectHandle copy;
    copier.Complete([&] {
      if (original.isStream()) {
        // A stream has to be indirect, so the indirect argument is not consulted for it.
        copy = copier.Reserve(original, remember);
      } else if (indirect == 0) {
        copy = copier.Direct(original, 0);
      } else if (remember) {  // references back to the original lead to the copy
        copy = copier.Reserve(original, true);
      } else {
        // Reached for a direct original, or for any non-stream copied within its own document: the
        // copy is built as a direct value and then given an object number of its own.
        copy = document.MakeIndirect(copier.Direct(original, 0));
      }
    });
    // A direct copy has no object number yet, so there is nothing to mark until it is put into a
    // container.
    if (copy.isIndirect()) document.MarkChanged(copy.getObjGen());
    const CosObj result = document.Intern(copy);
    // The flag belongs to the entry, so copying the qpdf object does not bring it along; this sets
    // it for the outermost object only.
    if (hex) {
      if (Entry* entry = document.Find(result.b)) entry->hex = true;
    }
    return result;
  });
}

}  // namespace kestrel::engine::slots::Cos
