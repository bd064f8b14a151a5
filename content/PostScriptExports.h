// The exports of PostScript.
#pragma once

#include "content/PostScript.h"
#include "interop/Export.h"

// Creation takes a nozzle, never an existing element; for calls on Element, .NET first converts
// the pointer with the upcast export below.
KESTREL_EXPORT int CSharp_new_PostScript(kestrel::BaseInputNozzle* nozzle);
KESTREL_EXPORT void CSharp_delete_PostScript(kestrel::CPostScript* self);
KESTREL_EXPORT kestrel::CElement* CSharp_PostScriptUpcast(kestrel::CPostScript* object);
KESTREL_EXPORT void CSharp_PostScript_DisposeChildren(kestrel::CPostScript* self);
KESTREL_EXPORT int CSharp_PostScript_Stream_get(kestrel::CPostScript* self);
