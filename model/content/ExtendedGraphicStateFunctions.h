// The function-valued entries of an extended graphic state's dictionary:
// the transfer functions (TR2, else TR), black generation (BG2, else BG) and
// undercolor removal (UCR2, else UCR). Reads prefer the newer key; writes
// go to it, with functions of other documents copied in.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "engine/include/KestrelCosTypes.h"
#include "model/color/Function.h"

namespace kestrel {

using FunctionPtr = boost::shared_ptr<CFunction>;
using FunctionPtrVector = std::vector<FunctionPtr>;

namespace egs {

// A function of an entry (a dictionary, a stream, or one of the names
// Identity and Default), under parent; null for anything else.
FunctionPtr CosObjToFunction(const Container& parent, CosObj object);
// The object a function is written as into doc: its own when it lies
// there, else a copy; named functions are refused.
CosObj FunctionToCosObj(CosDoc doc, const CFunction& function);

// Null when neither key holds anything; functions read from the entries are
// made under parent.
FunctionPtrVector* GetTransferFunction(CosObj dict, const Container& parent);
// One function or four (what PDF allows); null or an empty list removes
// both keys. A refused list changes nothing.
void SetTransferFunction(CosObj dict, const FunctionPtrVector* functions);

// key2 and key: "BG2" and "BG", or "UCR2" and "UCR". Stored functions are
// made under the container owning their object (fallback when none).
CFunction* GetSeparationFunction(CosObj dict, const char* key2, const char* key, const Container* fallback);
// Null removes both keys; a function is written under key2 (key left as it
// is); of the named functions only Default is allowed there.
void SetSeparationFunction(CosObj dict, const char* key2, const char* key, const CFunction* function);

}  // namespace egs
}  // namespace kestrel
