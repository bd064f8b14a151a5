// The exports of PostScript.
#pragma once

#include "model/content/PostScript.h"
#include "model/interop/Export.h"

// Reads the nozzle to its end here; the nozzle stays the caller's.
KESTREL_EXPORT int CSharp_new_PostScript(kestrel::BaseInputNozzle* nozzle);
KESTREL_EXPORT void CSharp_delete_PostScript(kestrel::CPostScript* self);
KESTREL_EXPORT kestrel::CElement* CSharp_PostScriptUpcast(kestrel::CPostScript* object);
KESTREL_EXPORT void CSharp_PostScript_DisposeChildren(kestrel::CPostScript* self);
// A new handle on the XObject's stream.
KESTREL_EXPORT int CSharp_PostScript_Stream_get(kestrel::CPostScript* self);
