// The exports of DrawParams, and of the page's drawing members.
#pragma once

#include "model/binding/Geometry.h"
#include "model/documents/Page.h"
#include "model/interop/Callbacks.h"
#include "model/output/DrawParams.h"

namespace kestrel {
class CColorSpace;
class COptionalContentContext;
}  // namespace kestrel

KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_0();
KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_1(kestrel::CDrawParams* other);
KESTREL_EXPORT void CSharp_delete_DrawParams(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_DisposeChildren(kestrel::CDrawParams* self);
// The record's fields: getters hand over copies, setters copy the value in.
KESTREL_EXPORT int CSharp_DrawParams_Matrix_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_Matrix_set(kestrel::CDrawParams* self, kestrel::CMatrix* value);
KESTREL_EXPORT int CSharp_DrawParams_UpdateRect_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_UpdateRect_set(kestrel::CDrawParams* self, kestrel::CRect* value);
KESTREL_EXPORT int CSharp_DrawParams_DestRect_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_DestRect_set(kestrel::CDrawParams* self, kestrel::CRect* value);
KESTREL_EXPORT int CSharp_DrawParams_Flags_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_Flags_set(kestrel::CDrawParams* self, int value);
KESTREL_EXPORT int CSharp_DrawParams_SmoothFlags_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_SmoothFlags_set(kestrel::CDrawParams* self, int value);
KESTREL_EXPORT int CSharp_DrawParams_RenderIntent_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_RenderIntent_set(kestrel::CDrawParams* self, int value);
KESTREL_EXPORT unsigned int CSharp_DrawParams_BypassCopyPerm_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_BypassCopyPerm_set(kestrel::CDrawParams* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_DrawParams_EnableBlackPointCompensation_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_EnableBlackPointCompensation_set(kestrel::CDrawParams* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_DrawParams_EnableThinLineHeuristics_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_EnableThinLineHeuristics_set(kestrel::CDrawParams* self, unsigned int value);
// A new clone of the output space, owned by .NET; setting clones the space
// in and refuses null.
KESTREL_EXPORT int CSharp_DrawParams_ColorSpace_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_ColorSpace_set(kestrel::CDrawParams* self, kestrel::CColorSpace* value);
// A new handle sharing the held context, or none.
KESTREL_EXPORT int CSharp_DrawParams_OptionalContentContext_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_OptionalContentContext_set(kestrel::CDrawParams* self,
                                                                kestrel::COptionalContentContext* value);
// The stored callback object itself (flag 0: it stays its creator's), or
// none once it was deleted; the record does not own it (so for ProgressProc).
KESTREL_EXPORT int CSharp_DrawParams_CancelProc_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_CancelProc_set(kestrel::CDrawParams* self, kestrel::CCancelProc* value);
KESTREL_EXPORT int CSharp_DrawParams_ProgressProc_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_ProgressProc_set(kestrel::CDrawParams* self, kestrel::CRenderProgressProc* value);

// A new vector of the drawn pixels.
KESTREL_EXPORT std::vector<unsigned char>* CSharp_Page_DrawContents(kestrel::CPage* self, kestrel::CDrawParams* params);
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_0(kestrel::CPage* self, int deviceContext,
                                                             kestrel::CMatrix* matrix, kestrel::CRect* updateRect);
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_1(kestrel::CPage* self, int deviceContext,
                                                             kestrel::CDrawParams* params);
// bitmap is .NET's record of its bitmap, drawn into through its first-row
// pointer (stride times height bytes); it must not be null.
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_2(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                             kestrel::CMatrix* matrix, kestrel::CRect* updateRect);
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_3(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                             kestrel::CDrawParams* params);
KESTREL_EXPORT unsigned int CSharp_Page_HasTransparency(kestrel::CPage* self, unsigned int annotations);
