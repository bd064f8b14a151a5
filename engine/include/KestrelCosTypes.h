// The engine's PDF object layer as both sides see it: the Cos document
// handle, the object type codes and small helpers on CosObj.
#pragma once

#include "engine/include/KestrelTypes.h"

namespace kestrel {

using ASUns8 = std::uint8_t;
using ASUns64 = std::uint64_t;
// Reals are held at single precision.
using ASReal = float;

// The object layer of one document. A PDDoc has exactly one, which lives as
// long as the PDDoc; the handle is never reused.
struct CosDocRec;
using CosDoc = CosDocRec*;

// Called by Cos ObjEnum for each entry; a zero answer stops the walk.
using CosObjEnumProc = ASBool (*)(CosObj key, CosObj value, void* data);

// What Cos ObjGetType answers. A destroyed or unknown handle answers
// kCosNull as well, so a holder that recorded another type notices.
inline constexpr ASInt32 kCosNull = 0;
inline constexpr ASInt32 kCosInteger = 1;
inline constexpr ASInt32 kCosReal = 2;
inline constexpr ASInt32 kCosBoolean = 3;
inline constexpr ASInt32 kCosName = 4;
inline constexpr ASInt32 kCosString = 5;
inline constexpr ASInt32 kCosDict = 6;
inline constexpr ASInt32 kCosArray = 7;
inline constexpr ASInt32 kCosStream = 8;

// What a PDModel PermRequest asks about: the kind of object and the
// operation on it.
inline constexpr ASInt32 kPermObjDoc = 1;
inline constexpr ASInt32 kPermOprModify = 4;

// Two handles are the same handle when both words match. The engine gives
// one object the same handle each time it is read, so this is identity; Cos
// ObjEqual compares values.
constexpr bool operator==(const CosObj& x, const CosObj& y) { return x.a == y.a && x.b == y.b; }

}  // namespace kestrel
