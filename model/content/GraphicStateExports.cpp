/*
 * Flat C entry points through which .NET creates, edits and frees graphic states and extended
 * graphic states. The exports run their work in a lambda under frame::Standard, with the handles
 * they dereference listed first. Numbers pass straight through, booleans travel as unsigned
 * integers, and objects come back as new ones delivered under a factory class. Range and name
 * checks are left to the members called. A change to a GraphicState stays in its own record until
 * that state is set on an element, while a change to an ExtendedGraphicState acts on the engine
 * object at once.
 */
#include "model/content/GraphicStateExports.h"

#include <memory>

#include "model/color/Color.h"
#include "model/interop/Export.h"
#include "model/objects/PDFDict.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::Self;
using frame::Value;

namespace {

// These names accompany the self pointers below, so each must stay with handles of its own class.
constexpr char kGraphicState[] = "CGraphicState";
constexpr char kExtended[] = "CExtendedGraphicState";

}  // namespace

// ---- GraphicState ----

KESTREL_EXPORT int CSharp_new_GraphicState() {
  // There is no handle to list, as the state is built from the engine's default record.
  return frame::Standard({}, [&] { return std::make_unique<CGraphicState>(); }, frame::DeliverNew{FactoryClass::GraphicState});
}

KESTREL_EXPORT void CSharp_delete_GraphicState(CGraphicState* self) {
  // Frees the C++ object behind the handle, after which the pointer may not be passed to another
  // export.
  frame::Standard({Self(self, kGraphicState)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_GraphicState_DisposeChildren(CGraphicState* self) {
  // Disposes what hangs below the state and leaves self allocated, so the delete export is still
  // needed.
  frame::Standard({Self(self, kGraphicState)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT double CSharp_GraphicState_Width_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetWidth(); });
}

KESTREL_EXPORT void CSharp_GraphicState_Width_set(CGraphicState* self, double value) {
  // Also marks the width as set in the record, so writing back a value just read is not quite the
  // same as leaving it alone.
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetWidth(value); });
}

KESTREL_EXPORT double CSharp_GraphicState_MiterLimit_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetMiterLimit(); });
}

KESTREL_EXPORT void CSharp_GraphicState_MiterLimit_set(CGraphicState* self, double value) {
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetMiterLimit(value); });
}

KESTREL_EXPORT double CSharp_GraphicState_LineFlatness_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetLineFlatness(); });
}

KESTREL_EXPORT void CSharp_GraphicState_LineFlatness_set(CGraphicState* self, double value) {
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetLineFlatness(value); });
}

KESTREL_EXPORT int CSharp_GraphicState_LineCap_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetLineCap(); });
}

KESTREL_EXPORT void CSharp_GraphicState_LineCap_set(CGraphicState* self, int value) {
  // The number goes into the record as given; neither this export nor SetLineCap maps it.
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetLineCap(value); });
}

KESTREL_EXPORT int CSharp_GraphicState_LineJoin_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetLineJoin(); });
}

KESTREL_EXPORT void CSharp_GraphicState_LineJoin_set(CGraphicState* self, int value) {
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetLineJoin(value); });
}

KESTREL_EXPORT int CSharp_GraphicState_RenderIntent_get(CGraphicState* self) {
  // Gives 0 to 3 in the order of RenderIntent. A record without an intent reads as 1, and an
  // unknown name makes the member throw.
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetRenderIntent(); });
}

KESTREL_EXPORT void CSharp_GraphicState_RenderIntent_set(CGraphicState* self, int value) {
  // Accepts 0 to 3 only; 4, which stands for the profile's intent, is refused by the member along
  // with numbers outside the enum.
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetRenderIntent(value); });
}

KESTREL_EXPORT std::vector<double>* CSharp_GraphicState_DashPattern_get(CGraphicState* self) {
  // The member returns the vector by value, so the last argument moves it into one on the heap
  // whose pointer outlives the call. The receiver owns that vector and has to free it.
  return frame::Standard({Self(self, kGraphicState)}, [&] { return self->GetDashPattern(); },
                         [](std::vector<double> values) { return new std::vector<double>(std::move(values)); });
}

KESTREL_EXPORT void CSharp_GraphicState_DashPattern_set(CGraphicState* self, std::vector<double>* pattern) {
  // The pattern is the phase followed by the dash lengths, so {0, 3, 2} means phase 0 with dashes
  // 3 and 2. More than 12 values make the member throw.
  frame::Standard({Self(self, kGraphicState), Value(pattern, "std::vector<double >")},
                  [&] { self->SetDashPattern(std::vector<double>(*pattern)); });
}

KESTREL_EXPORT int CSharp_GraphicState_FillColor_get(CGraphicState* self) {
  // A new color for the caller on each read. The unique_ptr frees it if delivery fails before
  // taking it over.
  return frame::Standard({Self(self, kGraphicState)}, [&] { return std::unique_ptr<CColor>(self->GetFillColor()); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_GraphicState_FillColor_set(CGraphicState* self, CColor* color) {
  // The temporary copy ends with the lambda. That is enough, because SetFillColor takes references
  // of its own on the color's objects.
  frame::Standard({Self(self, kGraphicState), Value(color, "CColor")}, [&] { self->SetFillColor(CColor(*color)); });
}

KESTREL_EXPORT int CSharp_GraphicState_StrokeColor_get(CGraphicState* self) {
  return frame::Standard({Self(self, kGraphicState)}, [&] { return std::unique_ptr<CColor>(self->GetStrokeColor()); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT void CSharp_GraphicState_StrokeColor_set(CGraphicState* self, CColor* color) {
  // As for the fill color, the copy need not outlive the call.
  frame::Standard({Self(self, kGraphicState), Value(color, "CColor")}, [&] { self->SetStrokeColor(CColor(*color)); });
}

KESTREL_EXPORT int CSharp_GraphicState_ExtendedGraphicState_get(CGraphicState* self) {
  // The pointer is empty when the record has no extended state, so DeliverNew has to be able to
  // receive null here.
  return frame::Standard({Self(self, kGraphicState)},
                         [&] { return std::unique_ptr<CExtendedGraphicState>(self->GetExtendedGraphicState()); },
                         frame::DeliverNew{FactoryClass::ExtendedGraphicState});
}

KESTREL_EXPORT void CSharp_GraphicState_ExtendedGraphicState_set(CGraphicState* self, CExtendedGraphicState* state) {
  // The state is left out of the handle list because null is meaningful: it clears the extended
  // state.
  frame::Standard({Self(self, kGraphicState)}, [&] { self->SetExtendedGraphicState(state); });
}

// ---- ExtendedGraphicState ----

KESTREL_EXPORT int CSharp_new_ExtendedGraphicState() {
  // The new state's dictionary lives in the library's scratch document until it is used elsewhere.
  return frame::Standard({}, [&] { return std::make_unique<CExtendedGraphicState>(); },
                         frame::DeliverNew{FactoryClass::ExtendedGraphicState});
}

KESTREL_EXPORT void CSharp_delete_ExtendedGraphicState(CExtendedGraphicState* self) {
  frame::Standard({Self(self, kExtended)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_DisposeChildren(CExtendedGraphicState* self) {
  // Functions read from the state are among its children, so this ends them while the state itself
  // can still be used.
  frame::Standard({Self(self, kExtended)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_ExtendedGraphicState_PDFDict_get(CExtendedGraphicState* self) {
  // This dictionary is not a child of the state, so the DisposeChildren export above does not
  // dispose it.
  return frame::Standard({Self(self, kExtended)}, [&] { return std::unique_ptr<CPDFDict>(self->GetPDFDict()); },
                         frame::DeliverNew{FactoryClass::PDFDict});
}


KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_AlphaIsShape_get(CExtendedGraphicState* self) {
  // A C++ bool is usually one byte, while .NET marshals its bool as four by default, so the result
  // is widened before it crosses.
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetAlphaIsShape(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_AlphaIsShape_set(CExtendedGraphicState* self, unsigned int value) {
  // Compared with zero and not cast, so 1 and 2 both mean true.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetAlphaIsShape(value != 0); });
}

KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyAutoStroke_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetApplyAutoStroke(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyAutoStroke_set(CExtendedGraphicState* self, unsigned int value) {
  frame::Standard({Self(self, kExtended)}, [&] { self->SetApplyAutoStroke(value != 0); });
}

KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyOverprintForStroking_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetApplyOverprintForStroking(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyOverprintForStroking_set(CExtendedGraphicState* self, unsigned int value) {
  // Covers strokes only; the setting for other painting is a separate one and keeps its value.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetApplyOverprintForStroking(value != 0); });
}

KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetApplyOverprintForOtherThanStroking(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_ApplyOverprintForOtherThanStroking_set(CExtendedGraphicState* self, unsigned int value) {
  // The counterpart for painting other than strokes, which leaves the stroke setting alone.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetApplyOverprintForOtherThanStroking(value != 0); });
}

KESTREL_EXPORT unsigned int CSharp_ExtendedGraphicState_TextKnockout_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetTextKnockout(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_TextKnockout_set(CExtendedGraphicState* self, unsigned int value) {
  frame::Standard({Self(self, kExtended)}, [&] { self->SetTextKnockout(value != 0); });
}

KESTREL_EXPORT int CSharp_ExtendedGraphicState_OverprintMode_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetOverprintMode(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_OverprintMode_set(CExtendedGraphicState* self, int value) {
  // The mode reaches the engine as given, with no range test on the way.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetOverprintMode(value); });
}

KESTREL_EXPORT double CSharp_ExtendedGraphicState_OpacityForStroking_get(CExtendedGraphicState* self) {
  // Converted from the engine's fixed-point number, so a value set earlier may come back slightly
  // rounded.
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetOpacityForStroking(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_OpacityForStroking_set(CExtendedGraphicState* self, double value) {
  // Values from 0.0 to 1.0 pass; 1.5 or NaN makes the member throw before the state changes.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetOpacityForStroking(value); });
}

KESTREL_EXPORT double CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_get(CExtendedGraphicState* self) {
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetOpacityForOtherThanStroking(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_OpacityForOtherThanStroking_set(CExtendedGraphicState* self, double value) {
  frame::Standard({Self(self, kExtended)}, [&] { self->SetOpacityForOtherThanStroking(value); });
}

KESTREL_EXPORT int CSharp_ExtendedGraphicState_BlendMode_get(CExtendedGraphicState* self) {
  // Returns 0 to 16 for a known mode and 17 for a name outside the list, so callers must expect
  // 17.
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetBlendMode(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_BlendMode_set(CExtendedGraphicState* self, int value) {
  // Writing 17 is accepted and changes nothing; -1 or 18 makes the member throw.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetBlendMode(value); });
}

KESTREL_EXPORT double CSharp_ExtendedGraphicState_SmoothnessTolerance_get(CExtendedGraphicState* self) {
  // Returns 0.0 both for a stored zero and for an entry that is missing or not a number, so the
  // two cannot be told apart here.
  return frame::Standard({Self(self, kExtended)}, [&] { return self->GetSmoothnessTolerance(); });
}

KESTREL_EXPORT void CSharp_ExtendedGraphicState_SmoothnessTolerance_set(CExtendedGraphicState* self, double value) {
  // Takes 0.0 to 1.0 and writes the number into the state's dictionary, so it also shows up
  // through the PDFDict export.
  frame::Standard({Self(self, kExtended)}, [&] { self->SetSmoothnessTolerance(value); });
}
