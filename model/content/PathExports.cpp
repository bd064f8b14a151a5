/*
 * Lets .NET drive CPath through flat C functions. The exports written out here pass a list of
 * argument checks and a lambda to a frame function; those that yield objects mostly add a
 * deliverer that hands the result over. The lambdas dereference the raw pointers, so they rely on
 * the checks listed beside them. Geometry, paint flags and graphic state then go straight to the
 * CPath methods.
 */
#include "model/content/PathExports.h"

#include <memory>

#include "model/documents/Document.h"
#include "model/interop/Export.h"
#include "model/interop/Handover.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

constexpr char kPath[] = "CPath";
constexpr char kPoint[] = "CPoint";
constexpr char kSegments[] = "std::vector<boost::shared_ptr<CSegment > >";

// Hands a raw path over to .NET. The returned 0 carries no handle; the path travels through
// HandOverNew. It suits Clone, which either returns a new path or throws, so null does not arise.
struct DeliverPath {
  int operator()(CPath* path) const {
    HandOverNew(FactoryClass::Path, path);
    return 0;
  }
};

}  // namespace

// The unique_ptr keeps the new path owned until the deliverer takes it.
KESTREL_EXPORT int CSharp_new_Path__SWIG_0() {
  return frame::Standard({}, [] { return std::make_unique<CPath>(); }, frame::DeliverNew{FactoryClass::Path});
}

// The lambda dereferences state, so its check has to stay in the list, unlike in the GraphicState
// setter below, which takes a pointer.
KESTREL_EXPORT int CSharp_new_Path__SWIG_1(CGraphicState* state) {
  return frame::Standard({frame::ConstRef(state, "CGraphicState")}, [&] { return std::make_unique<CPath>(*state); },
                         frame::DeliverNew{FactoryClass::Path});
}

// Uses frame::Plain, where the other exports written out here use frame::Standard.
KESTREL_EXPORT void CSharp_delete_Path(CPath* self) {
  frame::Plain({Self(self, kPath)}, [&] { delete self; });
}

// A base-class pointer may differ in address from the derived one, so the conversion has to be
// done in C++ and not by reusing the raw pointer in .NET.
KESTREL_UPCAST(Path, CPath, CElement)

KESTREL_EXPORT void CSharp_Path_MoveTo(CPath* self, CPoint* point) {
  // H is the horizontal coordinate and becomes x; V is the vertical one and becomes y.
  frame::Standard({Self(self, kPath), Value(point, kPoint)}, [&] { self->MoveTo(point->H, point->V); });
}

KESTREL_EXPORT void CSharp_Path_AddLine(CPath* self, CPoint* point) {
  frame::Standard({Self(self, kPath), Value(point, kPoint)}, [&] { self->AddLine(point->H, point->V); });
}

KESTREL_EXPORT void CSharp_Path_AddCurve(CPath* self, CPoint* point1, CPoint* point2, CPoint* point3) {
  // All three points are listed for checking because the lambda reads each of them; a point added
  // to the call needs an entry here too.
  frame::Standard({Self(self, kPath), Value(point1, kPoint), Value(point2, kPoint), Value(point3, kPoint)}, [&] {
    self->AddCurve(point1->H, point1->V, point2->H, point2->V, point3->H, point3->V);
  });
}

KESTREL_EXPORT void CSharp_Path_AddCurveV(CPath* self, CPoint* point2, CPoint* point3) {
  frame::Standard({Self(self, kPath), Value(point2, kPoint), Value(point3, kPoint)},
                  [&] { self->AddCurveV(point2->H, point2->V, point3->H, point3->V); });
}

KESTREL_EXPORT void CSharp_Path_AddCurveY(CPath* self, CPoint* point1, CPoint* point3) {
  frame::Standard({Self(self, kPath), Value(point1, kPoint), Value(point3, kPoint)},
                  [&] { self->AddCurveY(point1->H, point1->V, point3->H, point3->V); });
}

KESTREL_EXPORT void CSharp_Path_AddRect(CPath* self, CPoint* lowerLeft, double width, double height) {
  // Only the corner is a pointer and needs a check; width and height pass by value, as sizes and
  // not as an opposite corner.
  frame::Standard({Self(self, kPath), Value(lowerLeft, kPoint)},
                  [&] { self->AddRect(lowerLeft->H, lowerLeft->V, width, height); });
}

KESTREL_EXPORT void CSharp_Path_ClosePath(CPath* self) {
  frame::Standard({Self(self, kPath)}, [&] { self->ClosePath(); });
}

KESTREL_EXPORT int CSharp_Path_ColorConvert(CPath* self, CDocument* document, int profile, int intent,
                                           unsigned int flag) {
  // Any nonzero flag counts as true, so 2 acts like 1. The unique_ptr may be empty, because
  // ColorConvert returns null when the result is not a path.
  return frame::Standard({Self(self, kPath), frame::Ref(document, "CDocument")},
                         [&] { return std::unique_ptr<CPath>(self->ColorConvert(*document, profile, intent, flag != 0)); },
                         frame::DeliverNew{FactoryClass::Path});
}

// C exports cannot be overloaded, so the default argument becomes an export of its own with flags
// fixed at 0.
KESTREL_EXPORT int CSharp_Path_Clone__SWIG_0(CPath* self) {
  return frame::Standard({Self(self, kPath)}, [&] { return self->Clone(0); }, DeliverPath{});
}

KESTREL_EXPORT int CSharp_Path_Clone__SWIG_1(CPath* self, int flags) {
  return frame::Standard({Self(self, kPath)}, [&] { return self->Clone(flags); }, DeliverPath{});
}

// Works through the path's disposable object and does not delete the path itself; that remains the
// task of CSharp_delete_Path.
KESTREL_EXPORT void CSharp_Path_DisposeChildren(CPath* self) {
  frame::Standard({Self(self, kPath)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Path_GraphicState_get(CPath* self) {
  // Empty when the engine reports no state for the path.
  return frame::Standard({Self(self, kPath)}, [&] { return std::unique_ptr<CGraphicState>(self->GetGraphicState()); },
                         frame::DeliverNew{FactoryClass::GraphicState});
}

// The state passes on unchecked: the member refuses null with its own message.
KESTREL_EXPORT void CSharp_Path_GraphicState_set(CPath* self, CGraphicState* state) {
  frame::Standard({Self(self, kPath)}, [&] { self->SetGraphicState(state); });
}

KESTREL_EXPORT int CSharp_Path_PaintOp_get(CPath* self) {
  // The cast keeps the bit pattern, and the setter casts back: a flag in the top bit shows as a
  // negative int in .NET but returns to the engine unchanged.
  return frame::Standard({Self(self, kPath)}, [&] { return static_cast<int>(self->GetPaintOp()); });
}

KESTREL_EXPORT void CSharp_Path_PaintOp_set(CPath* self, int flags) {
  frame::Standard({Self(self, kPath)}, [&] { self->SetPaintOp(static_cast<std::uint32_t>(flags)); });
}

KESTREL_EXPORT SegmentPtrVectorNative* CSharp_Path_Segments_get(CPath* self) {
  // Here the pointer itself is the result: release gives up ownership, so the caller must delete
  // the vector.
  return frame::Standard({Self(self, kPath)},
                         [&] { return std::make_unique<SegmentPtrVectorNative>(self->GetSegments()); },
                         [](std::unique_ptr<SegmentPtrVectorNative> segments) { return segments.release(); });
}

KESTREL_EXPORT void CSharp_Path_Segments_set(CPath* self, SegmentPtrVectorNative* segments) {
  frame::Standard({Self(self, kPath), Value(segments, kSegments)}, [&] {
    // Copies the list, not the segments: the shared pointers keep each segment alive while
    // SetSegments encodes it, and the loops there run over a list of their own.
    const SegmentPtrVectorNative copy = *segments;
    self->SetSegments(copy);
  });
}
