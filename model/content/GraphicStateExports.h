// The exports of GraphicState and ExtendedGraphicState.
#pragma once

#include <vector>

#include "model/content/GraphicState.h"
#include "model/interop/Callbacks.h"

// A graphic state is a detached record: it changes an element only when
// handed to the element's setter.
KESTREL_EXPORT int CSharp_new_GraphicState();
// Elements already given this state are not affected: CPath::SetGraphicState, for one, passes the
// engine a copy of the record.
KESTREL_EXPORT void CSharp_delete_GraphicState(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_DisposeChildren(kestrel::CGraphicState* self);
KESTREL_EXPORT double CSharp_GraphicState_Width_get(kestrel::CGraphicState* self);
// Changing the line width of a path takes three calls: CSharp_Path_GraphicState_get, this setter
// on the result, then CSharp_Path_GraphicState_set.
KESTREL_EXPORT void CSharp_GraphicState_Width_set(kestrel::CGraphicState* self, double value);
// A ratio of miter length to line width, not a length, so it need not change when Width does.
KESTREL_EXPORT double CSharp_GraphicState_MiterLimit_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_MiterLimit_set(kestrel::CGraphicState* self, double value);
// Flatness is measured in device pixels in PDF, not in the user-space units of Width.
KESTREL_EXPORT double CSharp_GraphicState_LineFlatness_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_LineFlatness_set(kestrel::CGraphicState* self, double value);
// Line cap, line join and render intent cross as plain int in both directions, so a value read
// here can go back through its setter without conversion.
KESTREL_EXPORT int CSharp_GraphicState_LineCap_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_LineCap_set(kestrel::CGraphicState* self, int value);
KESTREL_EXPORT int CSharp_GraphicState_LineJoin_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_LineJoin_set(kestrel::CGraphicState* self, int value);
KESTREL_EXPORT int CSharp_GraphicState_RenderIntent_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_RenderIntent_set(kestrel::CGraphicState* self, int value);
// A new vector: the phase, then the lengths (at most 11 when set).
KESTREL_EXPORT std::vector<double>* CSharp_GraphicState_DashPattern_get(kestrel::CGraphicState* self);
// Takes the getter's layout. For example {1, 3, 2} is phase 1 with a dash of 3 and a gap of 2: the
// line starts one unit into its first dash. That is three entries but two lengths, and the limit
// of 11 counts lengths.
KESTREL_EXPORT void CSharp_GraphicState_DashPattern_set(kestrel::CGraphicState* self, std::vector<double>* pattern);
// A new color .NET owns (so for StrokeColor); setting copies the color in.
KESTREL_EXPORT int CSharp_GraphicState_FillColor_get(kestrel::CGraphicState* self);
// Because the color is copied in, one color object can serve both fill and stroke, and changing it
// later needs another set to have an effect.
KESTREL_EXPORT void CSharp_GraphicState_FillColor_set(kestrel::CGraphicState* self, kestrel::CColor* color);
KESTREL_EXPORT int CSharp_GraphicState_StrokeColor_get(kestrel::CGraphicState* self);
KESTREL_EXPORT void CSharp_GraphicState_StrokeColor_set(kestrel::CGraphicState* self, kestrel::CColor* color);
// A new handle on the same engine object, or none; setting null removes it.
KESTREL_EXPORT int CSharp_GraphicState_ExtendedGraphicState_get(kestrel::CGraphicState* self);
// Unlike the colors, the extended state is shared: edits through a handle from the getter reach
// the engine object without another call here.
KESTREL_EXPORT void CSharp_GraphicState_ExtendedGraphicState_set(kestrel::CGraphicState* self, kestrel::CExtendedGraphicState* state);

KESTREL_EXPORT int CSharp_new_ExtendedGraphicState();
// The getter above makes a new handle at each call, so two reads need two deletes even though both
// handles stand for one engine object.
KESTREL_EXPORT void CSharp_delete_ExtendedGraphicState(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_DisposeChildren(kestrel::CExtendedGraphicState* self);
// A new handle on the dictionary: edits through it change the state.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_PDFDict_get(kestrel::CExtendedGraphicState* self);
// Flags cross as unsigned int because a C++ bool is usually one byte while .NET marshals bool as
// four by default. This flag decides whether alpha is taken as shape (nonzero) or as opacity.
KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_AlphaIsShape_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_AlphaIsShape_set(kestrel::CExtendedGraphicState* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyAutoStroke_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyAutoStroke_set(kestrel::CExtendedGraphicState* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyOverprintForStroking_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyOverprintForStroking_set(kestrel::CExtendedGraphicState* self, unsigned int value);
// In a PDF dictionary the stroking overprint entry also governs other painting when this one is
// absent, so the two flags are not fully independent there.
KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_set(kestrel::CExtendedGraphicState* self, unsigned int value);
KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_TextKnockout_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_TextKnockout_set(kestrel::CExtendedGraphicState* self, unsigned int value);
// A number rather than a flag: PDF defines modes 0 and 1, and they matter only while overprinting
// is on.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_OverprintMode_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_OverprintMode_set(kestrel::CExtendedGraphicState* self, int value);
// Opacity runs from 0.0 (invisible) to 1.0 (opaque), and strokes have their own value: a path both
// filled and stroked needs this one and the next set to fade as a whole.
KESTREL_EXPORT double CSharp_ExtendedGraphicState_OpacityForStroking_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_OpacityForStroking_set(kestrel::CExtendedGraphicState* self, double value);
KESTREL_EXPORT double CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_set(kestrel::CExtendedGraphicState* self, double value);
// The PDF dictionary stores the blend mode as a name such as Multiply, so this int is not the form
// seen through PDFDict_get.
KESTREL_EXPORT int CSharp_ExtendedGraphicState_BlendMode_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_BlendMode_set(kestrel::CExtendedGraphicState* self, int value);
// Concerns color accuracy in shadings, as a fraction from 0 to 1, whereas LineFlatness concerns
// the shape of curves.
KESTREL_EXPORT double CSharp_ExtendedGraphicState_SmoothnessTolerance_get(kestrel::CExtendedGraphicState* self);
KESTREL_EXPORT void CSharp_ExtendedGraphicState_SmoothnessTolerance_set(kestrel::CExtendedGraphicState* self, double value);
