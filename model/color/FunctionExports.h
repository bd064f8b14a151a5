// The exports of Function, ExponentialFunction, PostScriptCalculatorFunction,
// NamedFunction and FunctionPtrVector.
#pragma once

#include <cstdint>
#include <vector>

#include "model/color/Function.h"
#include "model/interop/Callbacks.h"
#include "model/interop/Vector.h"
#include "win/Types.h"

namespace kestrel::interop {
// Hands a function to .NET as the class of its exact type.
std::int32_t MakeManagedFunction(CFunction* function, std::int32_t owned);
}  // namespace kestrel::interop

using FunctionVectorPass = kestrel::interop::PassShared<kestrel::CFunction, &kestrel::interop::MakeManagedFunction>;
// A list macro: it applies V to each vector type with its pass and the C++ element name, and
// FunctionExports.cpp supplies the V that defines the exports. The declarations below name the
// same type and pass by hand, so a change to one must be made to the other.
#define KESTREL_FUNCTION_VECTORS(V) V(FunctionPtrVector, FunctionVectorPass, "boost::shared_ptr<CFunction >")
KESTREL_VECTOR_DECLARATIONS(FunctionPtrVector, FunctionVectorPass)

KESTREL_EXPORT std::vector<double>* CSharp_Function_Apply(kestrel::CFunction* self, std::vector<double>* inputs);
// The result is a new vector on each call, and the caller must free it. Editing it does not touch
// the function; write it back through the setter.
KESTREL_EXPORT std::vector<double>* CSharp_Function_Domain_get(kestrel::CFunction* self);
// Takes a minimum and a maximum for each input, so {0, 1, -1, 1} describes two inputs. Unlike the
// Range setter, it has no null form.
KESTREL_EXPORT void CSharp_Function_Domain_set(kestrel::CFunction* self, std::vector<double>* domain);
// A new vector, or null when the function has no Range; null removes it.
KESTREL_EXPORT std::vector<double>* CSharp_Function_Range_get(kestrel::CFunction* self);
// The vector stays the caller's. To remove the Range pass null, not an empty vector.
KESTREL_EXPORT void CSharp_Function_Range_set(kestrel::CFunction* self, std::vector<double>* range);
// Virtual behind the export, so it also answers for a named function after an upcast.
KESTREL_EXPORT int CSharp_Function_NInputs_get(kestrel::CFunction* self);
KESTREL_EXPORT int CSharp_Function_NOutputs_get(kestrel::CFunction* self);
KESTREL_EXPORT win::BSTR CSharp_Function_ToString(kestrel::CFunction* self);
// Releases what hangs below the function but leaves self allocated; the delete export ends its
// life.
KESTREL_EXPORT void CSharp_Function_DisposeChildren(kestrel::CFunction* self);
// The pointer must not be used after this call.
KESTREL_EXPORT void CSharp_delete_Function(kestrel::CFunction* self);

// Interpolates from c0 to c1 as x raised to the exponent goes from 0 to 1. With c0 {0}, c1 {1} and
// exponent 2, an input of 0.5 gives 0 + 0.25 * (1 - 0) = 0.25. Both vectors hold one value for
// each of the n outputs. The result is a handle, not a pointer.
KESTREL_EXPORT int CSharp_new_ExponentialFunction(std::vector<double>* domain, int n, std::vector<double>* c0,
                                                  std::vector<double>* c1, double exponent);
KESTREL_EXPORT std::vector<double>* CSharp_ExponentialFunction_C0_get(kestrel::CExponentialFunction* self);
// Null is no way to ask for the default here; pass the values themselves.
KESTREL_EXPORT void CSharp_ExponentialFunction_C0_set(kestrel::CExponentialFunction* self, std::vector<double>* c0);
KESTREL_EXPORT std::vector<double>* CSharp_ExponentialFunction_C1_get(kestrel::CExponentialFunction* self);
KESTREL_EXPORT void CSharp_ExponentialFunction_C1_set(kestrel::CExponentialFunction* self, std::vector<double>* c1);
KESTREL_EXPORT double CSharp_ExponentialFunction_N_get(kestrel::CExponentialFunction* self);
KESTREL_EXPORT void CSharp_ExponentialFunction_N_set(kestrel::CExponentialFunction* self, double exponent);
KESTREL_EXPORT win::BSTR CSharp_ExponentialFunction_ToString(kestrel::CExponentialFunction* self);
KESTREL_EXPORT void CSharp_ExponentialFunction_DisposeChildren(kestrel::CExponentialFunction* self);
// Gives the pointer to use with the CSharp_Function_ exports, which is how an exponential function
// reaches Domain, Range and Apply. It makes no new object, so only one of the two pointers may be
// deleted.
KESTREL_EXPORT kestrel::CFunction* CSharp_ExponentialFunctionUpcast(kestrel::CExponentialFunction* self);
KESTREL_EXPORT void CSharp_delete_ExponentialFunction(kestrel::CExponentialFunction* self);

// Both vectors are required here, although other kinds may lack a Range. Each holds a minimum and
// maximum pair per value, so a range of {0, 1, 0, 1, 0, 1} means three outputs.
KESTREL_EXPORT int CSharp_new_PostScriptCalculatorFunction(std::vector<double>* domain, std::vector<double>* range,
                                                           win::BSTR code);
// The text comes back as a new BSTR, which the receiver frees.
KESTREL_EXPORT win::BSTR CSharp_PostScriptCalculatorFunction_Code_get(kestrel::CPostScriptCalculatorFunction* self);
// A new handle on the function's stream.
KESTREL_EXPORT int CSharp_PostScriptCalculatorFunction_Stream_get(kestrel::CPostScriptCalculatorFunction* self);
KESTREL_EXPORT win::BSTR CSharp_PostScriptCalculatorFunction_ToString(kestrel::CPostScriptCalculatorFunction* self);
KESTREL_EXPORT void CSharp_PostScriptCalculatorFunction_DisposeChildren(kestrel::CPostScriptCalculatorFunction* self);
KESTREL_EXPORT kestrel::CFunction* CSharp_PostScriptCalculatorFunctionUpcast(kestrel::CPostScriptCalculatorFunction* self);
KESTREL_EXPORT void CSharp_delete_PostScriptCalculatorFunction(kestrel::CPostScriptCalculatorFunction* self);

// Named functions belong to no thread: any thread may use them.
KESTREL_EXPORT int CSharp_new_NamedFunction(win::BSTR name);
// Needs no name and returns a handle to a newly delivered object, so two calls give two handles.
// Compare them with SameTypeEquals, not by handle.
KESTREL_EXPORT int CSharp_NamedFunction_MakeIdentity();
KESTREL_EXPORT int CSharp_NamedFunction_MakeDefault();
KESTREL_EXPORT win::BSTR CSharp_NamedFunction_Name_get(kestrel::CNamedFunction* self);
KESTREL_EXPORT std::vector<double>* CSharp_NamedFunction_Apply(kestrel::CNamedFunction* self, std::vector<double>* inputs);
// Returns nonzero for equal and 0 for not equal, as a 32-bit value.
KESTREL_EXPORT unsigned int CSharp_NamedFunction_SameTypeEquals(kestrel::CNamedFunction* self,
                                                                kestrel::CNamedFunction* other);
KESTREL_EXPORT win::BSTR CSharp_NamedFunction_ToString(kestrel::CNamedFunction* self);
KESTREL_EXPORT void CSharp_NamedFunction_DisposeChildren(kestrel::CNamedFunction* self);
KESTREL_EXPORT kestrel::CFunction* CSharp_NamedFunctionUpcast(kestrel::CNamedFunction* self);
KESTREL_EXPORT void CSharp_delete_NamedFunction(kestrel::CNamedFunction* self);
