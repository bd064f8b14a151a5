// The exports of the function entries of ExtendedGraphicState.
#pragma once

#include "model/color/FunctionExports.h"
#include "model/content/GraphicState.h"

// A new vector of new functions, or null when the state has none; setting
// takes one function or four, and null or none removes the entry.
KESTREL_EXPORT FunctionPtrVectorNative* CSharp_ExtendedGraphicState_TransferFunction_get(
    kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_TransferFunction_set(kestrel::CExtendedGraphicState* self,
                                                                     FunctionPtrVectorNative* functions);
// A new function .NET owns, or none (so for UndercolorRemoval); setting null
// removes the entry.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_BlackGeneration_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_BlackGeneration_set(kestrel::CExtendedGraphicState* self,
                                                                    kestrel::CFunction* function);
KESTREL_EXPORT int CSharp_ExtendedGraphicState_UndercolorRemoval_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_UndercolorRemoval_set(kestrel::CExtendedGraphicState* self,
                                                                      kestrel::CFunction* function);
