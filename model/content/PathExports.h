// The exports of Path.
#pragma once

#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/SegmentExports.h"

KESTREL_EXPORT int CSharp_new_Path__SWIG_0();
KESTREL_EXPORT int CSharp_new_Path__SWIG_1(kestrel::CGraphicState* state);
KESTREL_EXPORT void CSharp_delete_Path(kestrel::CPath* self);
KESTREL_EXPORT kestrel::CElement* CSharp_PathUpcast(kestrel::CPath* object);
KESTREL_EXPORT void CSharp_Path_MoveTo(kestrel::CPath* self, kestrel::CPoint* point);
KESTREL_EXPORT void CSharp_Path_AddLine(kestrel::CPath* self, kestrel::CPoint* point);
KESTREL_EXPORT void CSharp_Path_AddCurve(kestrel::CPath* self, kestrel::CPoint* point1, kestrel::CPoint* point2,
                                         kestrel::CPoint* point3);
KESTREL_EXPORT void CSharp_Path_AddCurveV(kestrel::CPath* self, kestrel::CPoint* point2, kestrel::CPoint* point3);
KESTREL_EXPORT void CSharp_Path_AddCurveY(kestrel::CPath* self, kestrel::CPoint* point1, kestrel::CPoint* point3);
KESTREL_EXPORT void CSharp_Path_AddRect(kestrel::CPath* self, kestrel::CPoint* lowerLeft, double width, double height);
KESTREL_EXPORT void CSharp_Path_ClosePath(kestrel::CPath* self);
// A new copy in no content, owned by .NET.
KESTREL_EXPORT int CSharp_Path_Clone__SWIG_0(kestrel::CPath* self);
// A new converted copy .NET owns; none when the result is no path.
KESTREL_EXPORT int CSharp_Path_ColorConvert(kestrel::CPath* self, kestrel::CDocument* document, int profile,
                                           int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Path_Clone__SWIG_1(kestrel::CPath* self, int flags);
KESTREL_EXPORT void CSharp_Path_DisposeChildren(kestrel::CPath* self);
// A detached copy of the path's graphic state, or none; changes reach the
// path only when it is set back (null refused).
KESTREL_EXPORT int CSharp_Path_GraphicState_get(kestrel::CPath* self);
KESTREL_EXPORT void CSharp_Path_GraphicState_set(kestrel::CPath* self, kestrel::CGraphicState* state);
KESTREL_EXPORT int CSharp_Path_PaintOp_get(kestrel::CPath* self);
KESTREL_EXPORT void CSharp_Path_PaintOp_set(kestrel::CPath* self, int flags);
// A new vector of new segments read from the path: editing them changes
// nothing until they are set back (a null segment, or none, is refused).
KESTREL_EXPORT SegmentPtrVectorNative* CSharp_Path_Segments_get(kestrel::CPath* self);
KESTREL_EXPORT void CSharp_Path_Segments_set(kestrel::CPath* self, SegmentPtrVectorNative* segments);
