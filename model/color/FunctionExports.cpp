/*
 * Carries calls from .NET to the function classes through flat entry points that take raw
 * pointers, list the checks on their arguments and do the work in a lambda run by frame::Standard.
 * Numbers go straight back, while vectors, text and new objects pass through a last step that
 * makes a heap vector, a BSTR or an int handle of them. Disposing, deleting and reading text share
 * one template each, so those exports differ only in type and class name. A function whose kind is
 * known only at run time goes out through MakeManagedFunction, by way of the vector exports.
 */
#include "model/color/FunctionExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFStream.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

// Expands the list in FunctionExports.h into export definitions, so a vector type added to that
// list gets its bodies here without a change to this line.
KESTREL_FUNCTION_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace kestrel::interop {
namespace {

// One row for each subclass of CFunction, pairing the C++ type with its .NET class. A new subclass
// needs its own row to be handed out as itself. Plain CFunction has no row, since it is the base
// of the family.
const FamilyMember<CFunction> kFunctions[] = {
    Member<CFunction, CExponentialFunction>(FactoryClass::ExponentialFunction),
    Member<CFunction, CNamedFunction>(FactoryClass::NamedFunction),
    Member<CFunction, CPostScriptCalculatorFunction>(FactoryClass::PostScriptCalculatorFunction),
};

}  // namespace

// The base class code travels apart from the table, for a function that matches none of its rows,
// such as one that is a plain CFunction.
std::int32_t MakeManagedFunction(CFunction* function, std::int32_t owned) {
  return DispatchFamily(function, owned, FactoryClass::Function, kFunctions);
}

}  // namespace kestrel::interop

namespace {

// These names go to the argument checks along with each pointer, so an export must pass the one
// that fits its parameter's type.
constexpr char kFunction[] = "CFunction";
constexpr char kExponential[] = "CExponentialFunction";
constexpr char kCalculator[] = "CPostScriptCalculatorFunction";
constexpr char kNamed[] = "CNamedFunction";
// The space before the closing bracket is part of the text.
constexpr char kVector[] = "std::vector<double >";

// For vectors that the body dereferences. Where null has a meaning, as in Range_set, this check
// must be left out.
frame::Check Vec(const std::vector<double>* values) { return ConstRef(values, kVector); }

// Moves a vector returned by value onto the heap, because the exports hand vectors over by
// pointer. The new vector belongs to the receiver, and changing it leaves the function as it was.
struct ToVector {
  std::vector<double>* operator()(std::vector<double> values) const {
    return new std::vector<double>(std::move(values));
  }
};

// Reaches the children through the function's disposable. The C++ object itself is not deleted, so
// its delete export still has to be called.
template <class F>
void DisposeChildrenOf(F* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// Deleting through a CFunction pointer is fine for a subclass too, as the base destructor is
// virtual.
template <class F>
void Delete(F* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { delete self; });
}

// ToString is virtual, so an upcast pointer still gives the text of its real kind.
template <class F>
win::BSTR Text(F* self, const char* cls) {
  return frame::Standard({ConstSelf(self, cls)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// Takes the static maker as a pointer, so both named constants share one body. The raw result goes
// into a unique_ptr at once, which keeps it owned until it is delivered.
int NewNamed(CNamedFunction* (*make)()) {
  return frame::Standard({}, [&] { return std::unique_ptr<CNamedFunction>(make()); },
                         frame::DeliverNew{FactoryClass::NamedFunction});
}

}  // namespace

// ---- Function ----

KESTREL_EXPORT std::vector<double>* CSharp_Function_Apply(CFunction* self, std::vector<double>* inputs) {
  // Apply is virtual, so a named function that arrives here upcast runs its own override.
  return frame::Standard({ConstSelf(self, kFunction), Vec(inputs)}, [&] { return self->Apply(*inputs); }, ToVector{});
}

KESTREL_EXPORT std::vector<double>* CSharp_Function_Domain_get(CFunction* self) {
  return frame::Standard({Self(self, kFunction)}, [&] { return self->GetDomain(); }, ToVector{});
}

KESTREL_EXPORT void CSharp_Function_Domain_set(CFunction* self, std::vector<double>* domain) {
  frame::Standard({Self(self, kFunction), frame::Value(domain, kVector)}, [&] {
    // SetDomain gets a pointer to this local copy, so it never sees the caller's vector or a null.
    // The copy dies when the lambda ends, after the setter has returned.
    const std::vector<double> copy = *domain;
    self->SetDomain(&copy);
  });
}

KESTREL_EXPORT std::vector<double>* CSharp_Function_Range_get(CFunction* self) {
  // GetRange already returns a new vector or null, so the pointer goes out unchanged. ToVector
  // would not fit, as it takes a vector by value and has no way to say null.
  return frame::Standard({Self(self, kFunction)}, [&] { return self->GetRange(); });
}

KESTREL_EXPORT void CSharp_Function_Range_set(CFunction* self, std::vector<double>* range) {
  // The vector is passed on without a check of its own because null is a valid argument here: it
  // removes the Range. Adding Vec would treat that request like a missing argument.
  frame::Standard({Self(self, kFunction)}, [&] { self->SetRange(range); });
}

KESTREL_EXPORT int CSharp_Function_NInputs_get(CFunction* self) {
  return frame::Standard({Self(self, kFunction)}, [&] { return self->GetNInputs(); });
}

KESTREL_EXPORT int CSharp_Function_NOutputs_get(CFunction* self) {
  return frame::Standard({Self(self, kFunction)}, [&] { return self->GetNOutputs(); });
}

KESTREL_EXPORT win::BSTR CSharp_Function_ToString(CFunction* self) { return Text(self, kFunction); }

KESTREL_EXPORT void CSharp_Function_DisposeChildren(CFunction* self) { DisposeChildrenOf(self, kFunction); }

KESTREL_EXPORT void CSharp_delete_Function(CFunction* self) { Delete(self, kFunction); }

// ---- ExponentialFunction ----

KESTREL_UPCAST(ExponentialFunction, CExponentialFunction, CFunction)

KESTREL_EXPORT int CSharp_new_ExponentialFunction(std::vector<double>* domain, int n, std::vector<double>* c0,
                                                  std::vector<double>* c1, double exponent) {
  // The three vectors are dereferenced in the lambda, hence a check for each. The exponent and n
  // go on as given.
  return frame::Standard({Vec(domain), Vec(c0), Vec(c1)},
                         [&] { return std::make_unique<CExponentialFunction>(*domain, n, *c0, *c1, exponent); },
                         frame::DeliverNew{FactoryClass::ExponentialFunction});
}

KESTREL_EXPORT std::vector<double>* CSharp_ExponentialFunction_C0_get(CExponentialFunction* self) {
  return frame::Standard({Self(self, kExponential)}, [&] { return self->GetC0(); }, ToVector{});
}

KESTREL_EXPORT void CSharp_ExponentialFunction_C0_set(CExponentialFunction* self, std::vector<double>* c0) {
  frame::Standard({Self(self, kExponential), frame::Value(c0, kVector)}, [&] {
    // Copied for the same reason as the domain: the setter takes a pointer, but this export has no
    // null case to offer.
    const std::vector<double> copy = *c0;
    self->SetC0(&copy);
  });
}

KESTREL_EXPORT std::vector<double>* CSharp_ExponentialFunction_C1_get(CExponentialFunction* self) {
  return frame::Standard({Self(self, kExponential)}, [&] { return self->GetC1(); }, ToVector{});
}

KESTREL_EXPORT void CSharp_ExponentialFunction_C1_set(CExponentialFunction* self, std::vector<double>* c1) {
  frame::Standard({Self(self, kExponential), frame::Value(c1, kVector)}, [&] {
    const std::vector<double> copy = *c1;
    self->SetC1(&copy);
  });
}

KESTREL_EXPORT double CSharp_ExponentialFunction_N_get(CExponentialFunction* self) {
  return frame::Standard({Self(self, kExponential)}, [&] { return self->GetN(); });
}

KESTREL_EXPORT void CSharp_ExponentialFunction_N_set(CExponentialFunction* self, double exponent) {
  frame::Standard({Self(self, kExponential)}, [&] { self->SetN(exponent); });
}

KESTREL_EXPORT win::BSTR CSharp_ExponentialFunction_ToString(CExponentialFunction* self) {
  return Text(self, kExponential);
}

KESTREL_EXPORT void CSharp_ExponentialFunction_DisposeChildren(CExponentialFunction* self) {
  DisposeChildrenOf(self, kExponential);
}

KESTREL_EXPORT void CSharp_delete_ExponentialFunction(CExponentialFunction* self) { Delete(self, kExponential); }

// ---- PostScriptCalculatorFunction ----

KESTREL_UPCAST(PostScriptCalculatorFunction, CPostScriptCalculatorFunction, CFunction)

KESTREL_EXPORT int CSharp_new_PostScriptCalculatorFunction(std::vector<double>* domain, std::vector<double>* range,
                                                           win::BSTR code) {
  // The code is listed with the checks as a string and is converted from BSTR only inside the
  // lambda.
  return frame::Standard(
      {Vec(domain), Vec(range), frame::String(code)},
      [&] { return std::make_unique<CPostScriptCalculatorFunction>(*domain, *range, BstrToWString(code)); },
      frame::DeliverNew{FactoryClass::PostScriptCalculatorFunction});
}

KESTREL_EXPORT win::BSTR CSharp_PostScriptCalculatorFunction_Code_get(CPostScriptCalculatorFunction* self) {
  return frame::Standard({Self(self, kCalculator)}, [&] { return self->GetCode(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_PostScriptCalculatorFunction_Stream_get(CPostScriptCalculatorFunction* self) {
  // GetStream returns a raw pointer, and the unique_ptr owns that wrapper until delivery. The
  // wrapper is delivered as a PDFStream, not as a function.
  return frame::Standard({Self(self, kCalculator)}, [&] { return std::unique_ptr<CPDFStream>(self->GetStream()); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT win::BSTR CSharp_PostScriptCalculatorFunction_ToString(CPostScriptCalculatorFunction* self) {
  return Text(self, kCalculator);
}

KESTREL_EXPORT void CSharp_PostScriptCalculatorFunction_DisposeChildren(CPostScriptCalculatorFunction* self) {
  DisposeChildrenOf(self, kCalculator);
}

KESTREL_EXPORT void CSharp_delete_PostScriptCalculatorFunction(CPostScriptCalculatorFunction* self) {
  Delete(self, kCalculator);
}

// ---- NamedFunction ----

KESTREL_UPCAST(NamedFunction, CNamedFunction, CFunction)

KESTREL_EXPORT int CSharp_new_NamedFunction(win::BSTR name) {
  return frame::Standard({frame::String(name)}, [&] { return std::make_unique<CNamedFunction>(BstrToWString(name)); },
                         frame::DeliverNew{FactoryClass::NamedFunction});
}

KESTREL_EXPORT int CSharp_NamedFunction_MakeIdentity() { return NewNamed(&CNamedFunction::MakeIdentity); }

KESTREL_EXPORT int CSharp_NamedFunction_MakeDefault() { return NewNamed(&CNamedFunction::MakeDefault); }

KESTREL_EXPORT win::BSTR CSharp_NamedFunction_Name_get(CNamedFunction* self) {
  return frame::Standard({Self(self, kNamed)}, [&] { return self->GetName(); }, frame::ToBstr{});
}

KESTREL_EXPORT std::vector<double>* CSharp_NamedFunction_Apply(CNamedFunction* self, std::vector<double>* inputs) {
  // Has the same body as the Function export, but takes the pointer as a CNamedFunction and names
  // that class in the checks.
  return frame::Standard({ConstSelf(self, kNamed), Vec(inputs)}, [&] { return self->Apply(*inputs); }, ToVector{});
}

KESTREL_EXPORT unsigned int CSharp_NamedFunction_SameTypeEquals(CNamedFunction* self, CNamedFunction* other) {
  // Both sides are needed, so other is checked before it is dereferenced. ToInt32Bool turns the
  // bool into the integer that crosses the boundary.
  return frame::Standard({ConstSelf(self, kNamed), ConstRef(other, kNamed)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_NamedFunction_ToString(CNamedFunction* self) { return Text(self, kNamed); }

KESTREL_EXPORT void CSharp_NamedFunction_DisposeChildren(CNamedFunction* self) { DisposeChildrenOf(self, kNamed); }

KESTREL_EXPORT void CSharp_delete_NamedFunction(CNamedFunction* self) { Delete(self, kNamed); }
