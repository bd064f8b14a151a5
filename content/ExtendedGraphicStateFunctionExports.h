// The exports of the function entries of ExtendedGraphicState.
#pragma once

#include "color/FunctionExports.h"
#include "content/GraphicState.h"

// Transfer functions travel as a whole vector of function pointers, in both directions, since PDF
// allows either one function or one for each of four colorants.
KESTREL_EXPORT FunctionPtrVectorNative* CSharp_ExtendedGraphicState_TransferFunction_get(
    kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_TransferFunction_set(kestrel::CExtendedGraphicState* self,
                                                                     FunctionPtrVectorNative* functions);
// A single function, unlike the transfer functions: the getter yields an int for .NET, while the
// setter takes the CFunction pointer itself.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_BlackGeneration_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_BlackGeneration_set(kestrel::CExtendedGraphicState* self,
                                                                    kestrel::CFunction* function);
// Follows the same pattern as BlackGeneration, with an int out and a pointer in.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_UndercolorRemoval_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_UndercolorRemoval_set(kestrel::CExtendedGraphicState* self,
                                                                      kestrel::CFunction* function);
