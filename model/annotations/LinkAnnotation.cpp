#include "model/annotations/LinkAnnotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/documents/Page.h"
#include "model/navigation/Navigation.h"

namespace kestrel {

namespace {

constexpr std::uint32_t kStrokeFlag = 1;
constexpr const char* kHighlightNames[] = {"N", "I", "O", "P"};
constexpr std::int32_t kHighlightInvert = 1;

bool IsNull(CosObj obj) { return binding::Cos::ObjGetType(obj) == kCosNull; }

void ReleaseCopyData(PDAnnotCopyData data) { binding::release::PDModel::AnnotCopyDataRelease(data); }

// A copy of obj for the document `here`: within it a plain copy, from
// another document one whose pages are the copies made of them here.
CosObj CopyInto(CosObj obj, CosDoc here, ASUns8 indirect) {
  if (binding::Cos::ObjGetDoc(obj) == here) return binding::Cos::ObjCopy(obj, here, indirect);
  return binding::PDModel::ObjCopyMappingPages(obj, here, indirect);
}

}  // namespace

CLinkAnnotation::CLinkAnnotation(const Container& parent, CosObj annotation) : CAnnotation(parent, annotation) {}
CLinkAnnotation::CLinkAnnotation(CPage& page, const CRect& rect) : CAnnotation(page, u"Link", rect) {}
CLinkAnnotation::CLinkAnnotation(CPage& page, const CRect& rect, std::int32_t position)
    : CAnnotation(page, u"Link", rect, position) {}

// ---- the action and the destination ----

CAction* CLinkAnnotation::GetAction() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  if (binding::Cos::DictHasKeyByText(dict, "A") == 0) return nullptr;
  const CosObj entry = binding::Cos::DictGetByText(dict, "A");
  return CAction::FromCosObj(*this, binding::PDModel::ActionFromCosObj(entry));
}

void CLinkAnnotation::SetAction(const CAction& action) const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  const EngineAction given = action.GetCosObj();
  const CosObj actionDict = binding::PDModel::ActionGetCosObj(given);
  const CosDoc here = binding::Cos::ObjGetDoc(dict);
  if (binding::Cos::ObjGetDoc(actionDict) == here) {
    binding::PDModel::LinkSetAction(dict, given);
    return;
  }
  // An action of the scratch document (a URI action made from a string)
  // comes this way too.
  const CosObj copy = CopyInto(actionDict, here, 1);
  binding::PDModel::LinkSetAction(dict, binding::PDModel::ActionFromCosObj(copy));
}

CViewDestination* CLinkAnnotation::GetDestination() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  const CosObj stored = binding::Cos::DictGetByText(dict, "Dest");
  if (IsNull(stored)) return nullptr;
  return CViewDestination::FromCosObj(*this, stored, binding::Cos::ObjGetDoc(dict));
}

void CLinkAnnotation::SetDestination(const CViewDestination& destination) const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  const CosObj array = binding::PDModel::ViewDestGetCosObj(destination.GetCosObj());
  // Copied before the action goes, so that a refused copy leaves the link
  // as it was.
  const CosObj copy = CopyInto(array, binding::Cos::ObjGetDoc(dict), 0);
  binding::PDModel::LinkRemoveAction(dict);
  binding::Cos::DictPutByText(dict, "Dest", copy);
}

// ---- the highlight mode ----

std::int32_t CLinkAnnotation::GetHighlight() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  if (binding::Cos::DictHasKeyByText(dict, "H") == 0) return kHighlightInvert;
  const CosObj name = binding::Cos::DictGetByText(dict, "H");
  if (binding::Cos::ObjGetType(name) != kCosName) return 0;
  const char* text = binding::Core::AtomGetString(binding::Cos::NameAtom(name));
  for (std::int32_t code = 0; code < 4; ++code) {
    if (std::strcmp(text, kHighlightNames[code]) == 0) return code;
  }
  return 0;
}

void CLinkAnnotation::SetHighlight(std::int32_t mode) const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  if (mode < 0 || mode > 3) return;
  const CosDoc doc = binding::Cos::ObjGetDoc(dict);
  binding::Cos::DictPutByText(dict, "H", binding::Cos::NewName(doc, 0, kHighlightNames[mode]));
}

// ---- copies ----

CLinkAnnotation* CLinkAnnotation::CopyTo(CPage& target) const { return Copy(target, nullptr); }

CLinkAnnotation* CLinkAnnotation::CopyTo(CPage& target, const CPoint& point) const { return Copy(target, &point); }

// Without a point the paste is asked about, and made, with none: the copy
// keeps its place.
CLinkAnnotation* CLinkAnnotation::Copy(CPage& target, const CPoint* point) const {
  const auto impl = Impl();
  if (impl->page == nullptr) throw std::runtime_error("The annotation is on no page, so it cannot be copied.");
  const PDPage source = impl->page->GetPDPage();
  const CosObj annotation = impl->annotation;
  if (binding::PDModel::AnnotCanCopy(source, annotation) == 0) throw std::runtime_error(kCannotCopyAnnotation);
  EngineHandleGuard<PDAnnotCopyData> data(&ReleaseCopyData, binding::PDModel::AnnotCopy(source, annotation));
  FixedPoint fixed;
  if (point != nullptr) point->ToFixed(fixed);
  const FixedPoint* at = point != nullptr ? &fixed : nullptr;
  const PDPage page = target.GetPDPage();
  if (binding::PDModel::AnnotCanPaste(page, at, data.Get()) == 0) throw std::runtime_error(kCannotPasteAnnotation);
  const CosObj pasted = binding::PDModel::AnnotPaste(page, at, data.Get());
  return new CLinkAnnotation(target, pasted);
}

// ---- the appearance ----

CForm* CLinkAnnotation::GenerateAppearance() const {
  CGraphicState state;
  if (!ApplyBorderStyle(state)) return nullptr;
  CContent content;
  // A border without a color ("C" an empty array) is not drawn.
  const double width = state.GetWidth();
  if (std::fabs(width) >= kZeroWidth && !HasNoStrokeColor(*this)) {
    CPath path;
    path.SetPaintOp(0);
    state.SetStrokeColor(GetColor());
    path.SetPaintOp(path.GetPaintOp() | kStrokeFlag);
    const CRect rect = GetRect();
    // The inset follows the width drawn, whichever entry gave it ("BS" or
    // the older "Border"), so the stroke stays inside "Rect".
    const double h = 0.5 * width + 0.5;
    path.SetGraphicState(&state);
    path.AddRect(rect.LLx + h, rect.LLy + h, (rect.URx - rect.LLx) - 2 * h, (rect.URy - rect.LLy) - 2 * h);
    content.AddElement(path);
  }
  return new CForm(content);
}

// ---- feature levels ----

double CLinkAnnotation::GetAnnotationFeatureLevel() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  const auto has = [&](const char* key) { return binding::Cos::DictHasKeyByText(dict, key) != 0; };
  double level = 1.0;
  if (has("QuadPoints")) {
    level = 1.6;
  } else if (has("PA")) {
    level = 1.3;
  } else if (has("H")) {
    level = 1.2;
  } else if (has("A")) {
    level = 1.1;
  }
  return std::max(level, CAnnotation::GetAnnotationFeatureLevel());
}

void CLinkAnnotation::SetAnnotationFeatureLevel(double level) const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(GetCosObj());
  if (level < 1.6) binding::Cos::DictRemoveByText(dict, "QuadPoints");
  if (level < 1.3) binding::Cos::DictRemoveByText(dict, "PA");
  if (level < 1.2) binding::Cos::DictRemoveByText(dict, "H");
  if (level < 1.1) binding::Cos::DictRemoveByText(dict, "A");
  CAnnotation::SetAnnotationFeatureLevel(level);
}

}  // namespace kestrel
