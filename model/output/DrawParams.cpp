/*
 * Holds the settings of one drawing and turns them into the records the engine draws from: a
 * device record, a memory record, or a memory record with separated inks. The color space and
 * optional content context are kept as private copies, cloned on the way in and out. Callbacks are
 * kept as a pointer plus a holder, and a record names the holder only while the two still agree.
 * Records point into this object, so it must stay alive and unchanged until the drawing is done.
 */
#include "model/output/DrawParams.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/color/ColorSpace.h"
#include "model/color/Ink.h"
#include "model/color/SeparationSpaces.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

CDrawParams::CDrawParams() : colorSpace_(CNamedColorSpace::MakeDeviceRGB()) {}

// The context and color space are duplicated, so changing one object's does not touch the other's;
// the callback holders are shared. The scratch areas are left out, as a memory record refills
// them.
CDrawParams::CDrawParams(const CDrawParams& other)
    : Matrix(other.Matrix),
      Flags(other.Flags),
      UpdateRect(other.UpdateRect),
      DestRect(other.DestRect),
      SmoothFlags(other.SmoothFlags),
      BypassCopyPerm(other.BypassCopyPerm),
      EnableBlackPointCompensation(other.EnableBlackPointCompensation),
      EnableThinLineHeuristics(other.EnableThinLineHeuristics),
      RenderIntent(other.RenderIntent),
      context_(other.context_ != nullptr ? std::make_unique<COptionalContentContext>(*other.context_) : nullptr),
      colorSpace_(other.colorSpace_->QM_SWIG_Internal_Clone()),
      cancelProc_(other.cancelProc_),
      cancelHolder_(other.cancelHolder_),
      progressProc_(other.progressProc_),
      progressHolder_(other.progressHolder_) {}

CDrawParams::~CDrawParams() = default;

// The caller owns the clone, and changing it has no effect here until it is set again.
CColorSpace* CDrawParams::GetColorSpace() const { return colorSpace_->QM_SWIG_Internal_Clone(); }

void CDrawParams::SetColorSpace(const CColorSpace* space) {
  // Null is refused because the copy constructor, the getter and the memory record use colorSpace_
  // without a test.
  if (space == nullptr) throw std::runtime_error("attempt to set a null ColorSpace into DrawParams");
  colorSpace_.reset(space->QM_SWIG_Internal_Clone());
}

COptionalContentContext* CDrawParams::GetOptionalContentContext() const {
  return context_ != nullptr ? new COptionalContentContext(*context_) : nullptr;
}

void CDrawParams::SetOptionalContentContext(const COptionalContentContext* context) {
  // Null clears the context. Otherwise the copy is made before the old one is released, so a
  // failed copy leaves the old one in place.
  context_.reset(context != nullptr ? new COptionalContentContext(*context) : nullptr);
}

// A callback object deleted meanwhile is no longer named.
CCancelProc* CDrawParams::GetCancelProc() const {
  return cancelHolder_ != nullptr && cancelHolder_->Proc() == cancelProc_ ? cancelProc_ : nullptr;
}

void CDrawParams::SetCancelProc(CCancelProc* proc) {
  cancelProc_ = proc;
  // With null the old holder stays, but the getter then answers null and records leave the
  // callback out.
  if (proc != nullptr) cancelHolder_ = CCancelProc::MakeDrawCallback(proc);
}

CRenderProgressProc* CDrawParams::GetProgressProc() const {
  return progressHolder_ != nullptr && progressHolder_->Proc() == progressProc_ ? progressProc_ : nullptr;
}

void CDrawParams::SetProgressProc(CRenderProgressProc* proc) {
  progressProc_ = proc;
  if (proc != nullptr) progressHolder_ = CRenderProgressProc::MakeCallback(proc);
}

namespace {

// Smaller x in left, larger y in top, whatever corners the rectangle holds.
void Ordered(const CRect& rect, FloatRect& out) {
  // Corners LLx 10 and URx 2 give left 2 and right 10; LLy 0 and URy 5 give top 5 and bottom 0.
  out.left = static_cast<float>(std::min(rect.LLx, rect.URx));
  out.right = static_cast<float>(std::max(rect.LLx, rect.URx));
  out.top = static_cast<float>(std::max(rect.LLy, rect.URy));
  out.bottom = static_cast<float>(std::min(rect.LLy, rect.URy));
}

// Compares with a tolerance, so a rectangle a rounding error away from zero still counts as not
// set.
bool AllZero(const CRect& rect) {
  return NearlyEqual(rect.LLx, 0) && NearlyEqual(rect.LLy, 0) && NearlyEqual(rect.URx, 0) && NearlyEqual(rect.URy, 0);
}

}  // namespace

void CDrawParams::MakeDeviceDrawRecord(EngineDeviceDrawRecord& record) const {
  // Starts from an empty record, so a context or callback that is not set stays null.
  record = EngineDeviceDrawRecord{};
  Matrix.ToFixed(record.matrix);
  UpdateRect.ToFixed(record.updateRect);
  record.flags = static_cast<ASUns32>(Flags);
  if (context_ != nullptr) record.ocContext = context_->GetEngineContext();
  // Asks the getter, not the holder, so that a callback object deleted since it was set is not
  // called.
  if (GetCancelProc() != nullptr) {
    record.cancel = &EngineCancelCallback;
    record.cancelData = cancelHolder_.get();
  }
  if (GetProgressProc() != nullptr) {
    record.progress = &EngineRenderProgressCallback;
    record.progressData = progressHolder_.get();
  }
}

void CDrawParams::MakeMemoryDrawRecord(EngineMemoryDrawRecord& record) const {
  record = EngineMemoryDrawRecord{};
  record.colorSpace = colorSpace_->GetNameAtom();
  record.bitsPerComponent = 8;
  record.smoothFlags = SmoothFlags;
  record.drawFlags = static_cast<ASUns32>(Flags);
  record.bypassCopyPerm = BypassCopyPerm ? 1 : 0;
  record.intent = RenderIntent;
  // The record takes pointers, so the values live in scratch members of this object. A second
  // memory record made from the same params overwrites what the first one points to.
  Ordered(DestRect, destScratch_);
  record.destRect = &destScratch_;
  // An UpdateRect of 0, 0, 0, 0 means the whole destination: DestRect is used in its place.
  Ordered(AllZero(UpdateRect) ? DestRect : UpdateRect, updateScratch_);
  record.updateRect = &updateScratch_;
  Matrix.ToFloatMatrix(matrixScratch_);
  record.matrix = &matrixScratch_;
  if (context_ != nullptr) record.ocContext = context_->GetEngineContext();
  if (GetCancelProc() != nullptr) {
    record.cancel = &EngineCancelCallback;
    record.cancelData = cancelHolder_.get();
  }
  if (GetProgressProc() != nullptr) {
    record.progress = &EngineRenderProgressCallback;
    record.progressData = progressHolder_.get();
  }
}

void CDrawParams::MakeSeparatedDrawRecord(EngineMemoryDrawRecord& record, MallocBlockList& blocks,
                                          const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks) const {
  // Must come first: it resets the whole record and would wipe the inks if it ran second.
  MakeMemoryDrawRecord(record);
  SetSeparatedInks(record, blocks, inks);
}

bool AllProcessInks(const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks) {
  for (const auto& ink : inks) {
    // A null ink answers false, which sends the list down the DeviceN path, where it is refused
    // with an error. An empty list would answer true, so callers test for that themselves.
    if (ink == nullptr || !ink->GetInk().GetIsProcessColor()) return false;
  }
  return true;
}

void SetSeparatedInks(EngineMemoryDrawRecord& record, MallocBlockList& blocks,
                      const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks) {
  // Without inks the record keeps the color space it came with.
  if (inks.empty()) return;
  if (AllProcessInks(inks)) {
    // Process inks need no list of their own: cyan and black alone still draw as DeviceCMYK, with
    // the ink fields untouched. One spot ink among them moves the whole list to DeviceN.
    record.colorSpace = binding::Core::AtomFromString("DeviceCMYK");
    return;
  }
  // The count travels in one byte.
  if (inks.size() > 255) throw std::runtime_error("A separated drawing takes at most 255 inks");
  record.colorSpace = binding::Core::AtomFromString("DeviceN");
  auto* count = static_cast<ASUns8*>(std::malloc(1));
  if (count == nullptr) throw std::bad_alloc();
  // Handed to blocks as soon as it exists, so that a later throw does not lose it. The list must
  // outlive the drawing, because the record points at this block and the next.
  blocks.Add(count);
  *count = static_cast<ASUns8>(inks.size());
  auto* records = static_cast<InkRec*>(std::malloc(sizeof(InkRec) * inks.size()));
  if (records == nullptr) throw std::bad_alloc();
  blocks.Add(records);
  // malloc gives raw memory, so the array is zeroed and an InkRec constructed in each place before
  // ToInkRec fills it.
  std::memset(static_cast<void*>(records), 0, sizeof(InkRec) * inks.size());
  for (std::size_t i = 0; i < inks.size(); ++i) {
    if (inks[i] == nullptr) throw std::runtime_error("Data buffer can't be NULL");
    new (&records[i]) InkRec();
    inks[i]->GetInk().ToInkRec(records[i]);
  }
  // Set only once every ink is converted, so a throw in the loop never leaves the record pointing
  // at a half-filled list. For three inks, inkCount and the byte behind inkCountBlock both read 3.
  record.inkCount = static_cast<ASUns8>(inks.size());
  record.inkCountBlock = count;
  record.inks = records;
}

}  // namespace kestrel
