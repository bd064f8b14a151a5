// Slots of shadings: the shading dictionaries (types 1 to 3) and streams
// (types 4 to 7) of sh operators and shading patterns.
//
// ShadingElementGetCosObj gives the shading object a sh element paints
// (kErrNotContent for other elements).
//
// ShadingFromCosObj reads and checks a shading as a reader does, into a
// content object with one reference for the caller (released with
// ReleaseObject):
//   every type: ShadingType 1 to 7; ColorSpace a color space (any family
//     but Pattern, checked as ColorSpaceFromCosObj checks it); Background,
//     when present, one number per component; BBox four numbers;
//     AntiAlias a boolean; Function a function object, or an array of one
//     function per component, of one output each (a single function gives
//     one output per component);
//   1: Domain four numbers (default [0 1 0 1]), Matrix six, a Function of
//     two inputs;
//   2 and 3: Coords four numbers (x0 y0 x1 y1) or six (x0 y0 r0 x1 y1 r1,
//     radii not negative, not both 0), Domain two (default [0 1]), Extend
//     two booleans (default false), a Function of one input;
//   4 to 7: a stream; BitsPerCoordinate 1, 2, 4, 8, 12, 16, 24 or 32,
//     BitsPerComponent 1, 2, 4, 8, 12 or 16, BitsPerFlag 2, 4 or 8 (not
//     type 5), VerticesPerRow at least 2 (type 5 only), Decode a pair for
//     x, y and each color value (one value, t, with a Function; Indexed
//     spaces take none); the data decoded within the engine's limits into
//     whole triangles (4), rows (5) or patches (6, 7), each vertex of 4 and
//     each patch of 6 and 7 beginning at a byte; a flag continuing nothing,
//     or no whole triangle, row pair or patch, is an error. What remains
//     after the last whole one is ignored, as readers ignore it.
// A bad shading raises kErrBadShading, naming the object, or the error of
// its color space or function; mesh data beyond the engine's limits
// kErrShadingTooLarge.
//
// ShadingEvaluate gives the color an axial (2) or radial (3) shading
// paints at a point of its own space, in its color space (count of
// components, written into room for capacity values; kErrFunctionOutputs
// when there is too little), and answers how many it wrote: 0 where it
// paints nothing (beyond an end not extended, a degenerate axis, no circle
// through the point). A radial shading takes the largest s with a circle of
// radius r(s) >= 0 through the point. Other types raise kErrBadParameter.
// ShadingGetMeshSize answers the triangles' vertices of types 4 and 5 and
// the patches of 6 and 7 (0 for the others).
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelContentTypes.h"
#include "engine/include/KestrelCosTypes.h"

#define KESTREL_SLOTS_SHADINGS(S)                                                                          \
  S(PDFEditRead, 0x2840, ShadingElementGetCosObj, void, (kestrel::PDEElement element, kestrel::CosObj* result)) \
  S(PDFEditWrite, 0x2840, ShadingFromCosObj, kestrel::PDEShading, (const kestrel::CosObj* object))        \
  S(PDFEditRead, 0x2844, ShadingGetType, kestrel::ASInt32, (kestrel::PDEShading shading))                 \
  S(PDFEditRead, 0x2848, ShadingGetNumComps, kestrel::ASInt32, (kestrel::PDEShading shading))             \
  S(PDFEditRead, 0x284c, ShadingEvaluate, kestrel::ASInt32,                                               \
    (kestrel::PDEShading shading, double x, double y, float* components, kestrel::ASInt32 capacity))      \
  S(PDFEditRead, 0x2850, ShadingGetMeshSize, kestrel::ASInt32, (kestrel::PDEShading shading))             \
  S(PDFEditRead, 0x2854, ShadingGetCosObj, void, (kestrel::PDEShading shading, kestrel::CosObj* result))
