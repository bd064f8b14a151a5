/*
 * Exposes the transfer function, black generation and undercolor removal of an extended graphic
 * state to .NET as plain exported functions. Each passes its checked self to frame::Standard
 * together with a lambda that calls one method of the state. The getters for a single function add
 * a delivery step that turns the result into the int returned.
 */
#include "model/content/ExtendedGraphicStateFunctionExports.h"

#include "model/interop/Export.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;

namespace {

constexpr char kState[] = "CExtendedGraphicState";

// Hands the function over with kOwned, so the .NET side is responsible for it. A null from the
// getter, meaning no usable entry, comes through here too.
struct DeliverFunction {
  int operator()(CFunction* function) const { return MakeManagedFunction(function, kOwned); }
};

}  // namespace

// Has no delivery step, since the result is a pointer to a whole vector and not one function to
// wrap.
KESTREL_EXPORT FunctionPtrVectorNative* CSharp_ExtendedGraphicState_TransferFunction_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kState)}, [&] { return self->GetTransferFunction(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_TransferFunction_set(CExtendedGraphicState* self,
                                                                     FunctionPtrVectorNative* functions) {
  frame::Standard({Self(self, kState)}, [&] { self->SetTransferFunction(functions); });
}

KESTREL_EXPORT int CSharp_ExtendedGraphicState_BlackGeneration_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kState)}, [&] { return self->GetBlackGeneration(); }, DeliverFunction{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_BlackGeneration_set(CExtendedGraphicState* self, CFunction* function) {
  frame::Standard({Self(self, kState)}, [&] { self->SetBlackGeneration(function); });
}

KESTREL_EXPORT int CSharp_ExtendedGraphicState_UndercolorRemoval_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kState)}, [&] { return self->GetUndercolorRemoval(); }, DeliverFunction{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_UndercolorRemoval_set(CExtendedGraphicState* self,
                                                                      CFunction* function) {
  frame::Standard({Self(self, kState)}, [&] { self->SetUndercolorRemoval(function); });
}
