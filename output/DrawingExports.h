// The exports of DrawParams, and of the page's drawing members.
#pragma once

#include "document/Page.h"
#include "engine/Geometry.h"
#include "interop/Callbacks.h"
#include "output/DrawParams.h"

namespace kestrel {
// Just pointers to these two types appear below, so a declaration is enough here; code that looks
// inside them needs the full definitions.
class CColorSpace;
class COptionalContentContext;
}  // namespace kestrel

KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_0();
// The other constructor takes no arguments; this one takes existing parameters to start from. The
// number is part of the exported name, so renumbering the overloads breaks callers that bind by
// name.
KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_1(kestrel::CDrawParams* other);
KESTREL_EXPORT void CSharp_delete_DrawParams(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_DisposeChildren(kestrel::CDrawParams* self);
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
// This flag and the two after it cross the boundary as unsigned int, since the size of a C++ bool
// is left to the implementation and the two sides must agree on the width.
KESTREL_EXPORT unsigned int CSharp_DrawParams_BypassCopyPerm_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_BypassCopyPerm_set(kestrel::CDrawParams* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_DrawParams_EnableBlackPointCompensation_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_EnableBlackPointCompensation_set(kestrel::CDrawParams* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_DrawParams_EnableThinLineHeuristics_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_EnableThinLineHeuristics_set(kestrel::CDrawParams* self, unsigned int value);
KESTREL_EXPORT int CSharp_DrawParams_ColorSpace_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_ColorSpace_set(kestrel::CDrawParams* self, kestrel::CColorSpace* value);
KESTREL_EXPORT int CSharp_DrawParams_OptionalContentContext_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_OptionalContentContext_set(kestrel::CDrawParams* self,
                                                                kestrel::COptionalContentContext* value);
KESTREL_EXPORT int CSharp_DrawParams_CancelProc_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_CancelProc_set(kestrel::CDrawParams* self, kestrel::CCancelProc* value);
KESTREL_EXPORT int CSharp_DrawParams_ProgressProc_get(kestrel::CDrawParams* self);
KESTREL_EXPORT void CSharp_DrawParams_ProgressProc_set(kestrel::CDrawParams* self, kestrel::CRenderProgressProc* value);

// The result is a pointer to a C++ vector, not to its bytes, so a caller needs the vector's own
// size and data to reach them.
KESTREL_EXPORT std::vector<unsigned char>* CSharp_Page_DrawContents(kestrel::CPage* self, kestrel::CDrawParams* params);
// The four overloads are two targets times two ways to describe the drawing. Numbers 0 and 1 draw
// to a device context, 2 and 3 to the caller's bitmap; the even ones take a matrix and an update
// rectangle, the odd ones a DrawParams. Number 3, for example, is a bitmap with DrawParams.
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_0(kestrel::CPage* self, int deviceContext,
                                                             kestrel::CMatrix* matrix, kestrel::CRect* updateRect);
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_1(kestrel::CPage* self, int deviceContext,
                                                             kestrel::CDrawParams* params);
// From here the target is a CallerBitmap pointer instead of an integer device context; the
// remaining arguments match those of overload 0.
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_2(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                             kestrel::CMatrix* matrix, kestrel::CRect* updateRect);
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_3(kestrel::CPage* self, kestrel::CallerBitmap* bitmap,
                                                             kestrel::CDrawParams* params);
// Both the argument and the answer are yes-or-no values carried as unsigned int, like the flags of
// DrawParams.
KESTREL_EXPORT unsigned int CSharp_Page_HasTransparency(kestrel::CPage* self, unsigned int annotations);
