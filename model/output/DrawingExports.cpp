/*
 * Flat entry points through which .NET drives CDrawParams and the drawing members of CPage.
 * Exports hand a frame helper a list of argument checks and a body lambda, plus an adaptor where
 * the result has to be turned into something .NET can take. The record's plain values go through
 * frame::Plain, while the color space, the optional content context, the callback objects and the
 * page's drawing go through frame::Standard. A caller fills a params object with the setters, then
 * passes it to one of the page exports, which reads it by reference during the call.
 */
#include "model/output/DrawingExports.h"

#include "model/color/ColorExports.h"
#include "model/color/ColorSpace.h"
#include "model/interop/Export.h"
#include "model/optional_content/OptionalContent.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;
using frame::Value;

namespace {

// Type names given to the argument checks: kParams goes with the receiver, kParamsRef with a
// params object passed as an argument.
constexpr char kParams[] = "CDrawParams";
constexpr char kParamsRef[] = "CDrawParams";
constexpr char kPage[] = "CPage";

// Hands a color space over to .NET together with its ownership. The object travels through
// MakeManagedColorSpace, so the returned 0 carries no information about it.
struct DeliverSpace {
  int operator()(std::unique_ptr<CColorSpace> space) const {
    // release() empties the unique_ptr as the argument is evaluated, so from here on the clone
    // belongs to its managed side and is not freed when space goes out of scope.
    MakeManagedColorSpace(space.release(), kOwned);
    return 0;
  }
};

// Hands over an object that the record merely points to. It takes a raw pointer because there is
// no ownership to pass on, and it is a template so that the cancel and the progress callbacks can
// share it, with cls telling them apart.
struct DeliverPart {
  FactoryClass cls;
  template <class T>
  int operator()(T* object) const {
    HandOverPart(cls, object);
    return 0;
  }
};

// Turns a vector returned by value into one on the heap whose address .NET can keep. The receiver
// of the pointer owns the vector and has to have it deleted.
struct ToHeapVector {
  std::vector<unsigned char>* operator()(std::vector<unsigned char> bytes) const {
    // Moving takes over the existing pixel buffer, so only the small vector object is allocated
    // here, however large the drawing is.
    return new std::vector<unsigned char>(std::move(bytes));
  }
};

}  // namespace

KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_0() {
  return frame::Plain({}, [] { return std::make_unique<CDrawParams>(); }, frame::DeliverNew{FactoryClass::DrawParams});
}

// The copy shares the callback holders with other, so both records hand the engine the same ones.
// ConstRef stands in the check list because the body dereferences other.
KESTREL_EXPORT int CSharp_new_DrawParams__SWIG_1(CDrawParams* other) {
  return frame::Plain({ConstRef(other, kParamsRef)}, [&] { return std::make_unique<CDrawParams>(*other); },
                      frame::DeliverNew{FactoryClass::DrawParams});
}

// The color space and the context go with the record, which holds them by unique_ptr. The callback
// objects are plain pointers in it and stay with their creators.
KESTREL_EXPORT void CSharp_delete_DrawParams(CDrawParams* self) {
  frame::Plain({Self(self, kParams)}, [&] { delete self; });
}

// The body is empty: the call does no more than pass through the frame with its receiver check,
// and the record keeps its contents.
KESTREL_EXPORT void CSharp_DrawParams_DisposeChildren(CDrawParams* self) {
  frame::FramedNoHandlers({Self(self, kParams)}, [] {});
}

// The plain fields: no engine frame.
#define KESTREL_DRAW_VALUE(Name, Type, Field, Check, Cls, Factory)                                 \
  KESTREL_EXPORT int CSharp_DrawParams_##Name##_get(CDrawParams* self) {                             \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Field; },                           \
                        frame::Deliver{FactoryClass::Factory});                                       \
  }                                                                                                   \
  KESTREL_EXPORT void CSharp_DrawParams_##Name##_set(CDrawParams* self, Type* value) {               \
    frame::Plain({Self(self, kParams), Check(value, Cls)}, [&] { self->Field = *value; });            \
  }
// This line produces CSharp_DrawParams_Matrix_get and CSharp_DrawParams_Matrix_set. The getter's
// lambda returns by value, so .NET receives a copy: changing that matrix leaves the record as it
// was until the setter is called with it. The setter dereferences value, which is why the Check
// argument must name a check that covers the pointer.
KESTREL_DRAW_VALUE(Matrix, CMatrix, Matrix, Value, "CMatrix", Matrix)
KESTREL_DRAW_VALUE(UpdateRect, CRect, UpdateRect, Value, "CRect", Rect)
KESTREL_DRAW_VALUE(DestRect, CRect, DestRect, Value, "CRect", Rect)
#undef KESTREL_DRAW_VALUE

#define KESTREL_DRAW_INT(Name)                                                                    \
  KESTREL_EXPORT int CSharp_DrawParams_##Name##_get(CDrawParams* self) {                            \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Name; });                          \
  }                                                                                                  \
  KESTREL_EXPORT void CSharp_DrawParams_##Name##_set(CDrawParams* self, int value) {                \
    frame::Plain({Self(self, kParams)}, [&] { self->Name = value; });                                \
  }
KESTREL_DRAW_INT(Flags)
KESTREL_DRAW_INT(SmoothFlags)
KESTREL_DRAW_INT(RenderIntent)
#undef KESTREL_DRAW_INT

#define KESTREL_DRAW_BOOL(Name)                                                                          \
  KESTREL_EXPORT unsigned int CSharp_DrawParams_##Name##_get(CDrawParams* self) {                          \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Name; }, frame::ToInt32Bool{});           \
  }                                                                                                         \
  KESTREL_EXPORT void CSharp_DrawParams_##Name##_set(CDrawParams* self, unsigned int value) {              \
    frame::Plain({Self(self, kParams)}, [&] { self->Name = value != 0; });                                  \
  }
KESTREL_DRAW_BOOL(BypassCopyPerm)
KESTREL_DRAW_BOOL(EnableBlackPointCompensation)
KESTREL_DRAW_BOOL(EnableThinLineHeuristics)
#undef KESTREL_DRAW_BOOL

KESTREL_EXPORT int CSharp_DrawParams_ColorSpace_get(CDrawParams* self) {
  // GetColorSpace returns a clone the caller owns, so it is put into a unique_ptr at once and
  // stays owned until DeliverSpace releases it.
  return frame::Standard({Self(self, kParams)}, [&] { return std::unique_ptr<CColorSpace>(self->GetColorSpace()); },
                         DeliverSpace{});
}

// value is absent from the check list, so the refusal of null happens in SetColorSpace and not in
// the frame. As the space is cloned in, the caller keeps its own object.
KESTREL_EXPORT void CSharp_DrawParams_ColorSpace_set(CDrawParams* self, CColorSpace* value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetColorSpace(value); });
}

// The context may be null, in which case an empty unique_ptr reaches DeliverNew. Otherwise the new
// handle is owned here until it is delivered.
KESTREL_EXPORT int CSharp_DrawParams_OptionalContentContext_get(CDrawParams* self) {
  return frame::Standard({Self(self, kParams)},
                         [&] { return std::unique_ptr<COptionalContentContext>(self->GetOptionalContentContext()); },
                         frame::DeliverNew{FactoryClass::OptionalContentContext});
}

// A null value is let through to the setter, since only the receiver is checked.
KESTREL_EXPORT void CSharp_DrawParams_OptionalContentContext_set(CDrawParams* self, COptionalContentContext* value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetOptionalContentContext(value); });
}

// The stored pointer is returned raw on purpose: wrapping it in a unique_ptr, as the two getters
// above do, would delete an object that belongs to its creator.
KESTREL_EXPORT int CSharp_DrawParams_CancelProc_get(CDrawParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetCancelProc(); },
                         DeliverPart{FactoryClass::CancelProc});
}

// Passing the pointer in does not transfer it: the creator still has to delete the callback
// object.
KESTREL_EXPORT void CSharp_DrawParams_CancelProc_set(CDrawParams* self, CCancelProc* value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetCancelProc(value); });
}

KESTREL_EXPORT int CSharp_DrawParams_ProgressProc_get(CDrawParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetProgressProc(); },
                         DeliverPart{FactoryClass::RenderProgressProc});
}

KESTREL_EXPORT void CSharp_DrawParams_ProgressProc_set(CDrawParams* self, CRenderProgressProc* value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetProgressProc(value); });
}

// ---- the page's drawing ----

KESTREL_EXPORT std::vector<unsigned char>* CSharp_Page_DrawContents(CPage* self, CDrawParams* params) {
  // The body returns the pixels by value and ToHeapVector moves them to the heap, so the result
  // stays valid after params has been changed or deleted.
  return frame::Standard({Self(self, kPage), ConstRef(params, kParamsRef)}, [&] { return self->DrawContents(*params); },
                         ToHeapVector{});
}

// The four numbered exports cover two targets and two ways to describe the drawing: 0 and 1 draw
// to a device context, 2 and 3 into a bitmap; 0 and 2 take a matrix and an update rectangle, 1 and
// 3 a whole params object. The number must agree with the .NET declaration, because the name alone
// selects the overload.
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_0(CPage* self, int deviceContext, CMatrix* matrix,
                                                             CRect* updateRect) {
  frame::Standard({Self(self, kPage), ConstRef(matrix, "CMatrix"), ConstRef(updateRect, "CRect")},
                  [&] { self->DrawContentsInternal(deviceContext, *matrix, *updateRect); });
}

KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_1(CPage* self, int deviceContext, CDrawParams* params) {
  frame::Standard({Self(self, kPage), ConstRef(params, kParamsRef)},
                  [&] { self->DrawContentsInternal(deviceContext, *params); });
}

// matrix and updateRect are dereferenced in the body, whereas bitmap is passed on as a pointer, so
// drawing lands in the caller's own pixels.
KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_2(CPage* self, CallerBitmap* bitmap, CMatrix* matrix,
                                                             CRect* updateRect) {
  // The bitmap is the caller's pixels: a null one is refused, never read.
  frame::Standard({Self(self, kPage), Value(bitmap, "BitmapData"), ConstRef(matrix, "CMatrix"),
                   ConstRef(updateRect, "CRect")},
                  [&] { self->DrawContentsInternal(bitmap, *matrix, *updateRect); });
}

KESTREL_EXPORT void CSharp_Page_DrawContentsInternal__SWIG_3(CPage* self, CallerBitmap* bitmap, CDrawParams* params) {
  frame::Standard({Self(self, kPage), Value(bitmap, "BitmapData"), ConstRef(params, kParamsRef)},
                  [&] { self->DrawContentsInternal(bitmap, *params); });
}

// Any nonzero annotations value counts as true, so 2 acts like 1. The bool result is widened again
// by ToInt32Bool.
KESTREL_EXPORT unsigned int CSharp_Page_HasTransparency(CPage* self, unsigned int annotations) {
  return frame::Standard({Self(self, kPage)}, [&] { return self->HasTransparency(annotations != 0); },
                         frame::ToInt32Bool{});
}
