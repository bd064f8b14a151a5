// The vector classes whose elements are values, strings and geometry or
// page-range records.
#pragma once

#include "engine/include/KestrelTypes.h"
#include "model/binding/Geometry.h"
#include "model/interop/Vector.h"

// KESTREL_VALUE_VECTOR(Name, Pass, element type as messages spell it)
#define KESTREL_VALUE_VECTORS(V)                                                  \
  V(BooleanVector, kestrel::interop::PassFlag, "bool")                            \
  V(ByteVector, kestrel::interop::PassByte, "unsigned char")                      \
  V(DoubleVector, kestrel::interop::PassByValue<double>, "double")                \
  V(Int32Vector, kestrel::interop::PassByValue<std::int32_t>, "long")             \
  V(PageRangeVector, kestrel::interop::PassRecord<kestrel::PDPageRange>, "_t_PDPageRange") \
  V(PointVector, kestrel::interop::PassRecord<kestrel::CPoint>, "CPoint")         \
  V(QuadVector, kestrel::interop::PassRecord<kestrel::CQuad>, "CQuad")            \
  V(StringVector, kestrel::interop::PassString, "std::wstring")

// The list hands three arguments to whatever macro it is given, so E has to be accepted here even
// though a declaration uses only the name and the pass policy.
#define KESTREL_VALUE_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
// The first row becomes KESTREL_VECTOR_DECLARATIONS(BooleanVector, kestrel::interop::PassFlag).
// VectorExports.cpp expands the same rows, so a row added to the list is both declared and
// exported.
KESTREL_VALUE_VECTORS(KESTREL_VALUE_VECTOR_DECLARE)
#undef KESTREL_VALUE_VECTOR_DECLARE
