// Graphic states and extended graphic states of content. A CGraphicState
// holds the engine's graphic-state record and edits it field by field; it
// is attached to nothing, and changes a document only when an element's
// setter is handed its record. A CExtendedGraphicState is a handle on one
// engine extended-graphic-state object (an ExtGState dictionary).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/include/KestrelContentTypes.h"
#include "model/content/ExtendedGraphicStateFunctions.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColor;
class CPDFDict;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

// The rendering intents of a graphic state.
enum RenderIntent : std::int32_t {
  kRenderIntentPerceptual = 0,
  kRenderIntentRelativeColorimetric = 1,
  kRenderIntentSaturation = 2,
  kRenderIntentAbsoluteColorimetric = 3,
  kRenderIntentUseProfileIntent = 4,
};

// The blend modes of an extended graphic state; 17 stands for any name
// outside the list.
enum BlendMode : std::int32_t {
  kBlendModeCompatible = 0,
  kBlendModeNormal,
  kBlendModeMultiply,
  kBlendModeScreen,
  kBlendModeDifference,
  kBlendModeDarken,
  kBlendModeLighten,
  kBlendModeColorDodge,
  kBlendModeColorBurn,
  kBlendModeExclusion,
  kBlendModeHardLight,
  kBlendModeOverlay,
  kBlendModeSoftLight,
  kBlendModeLuminosity,
  kBlendModeHue,
  kBlendModeSaturation,
  kBlendModeColor,
  kBlendModeOther,
};

class CExtendedGraphicStateImpl final : public ContainerImpl, public Disposable {
 public:
  explicit CExtendedGraphicStateImpl(const Container& parent);
  ~CExtendedGraphicStateImpl() override;
  void OnDispose() override;

  // Holds one engine reference while set.
  PDEExtGState state = nullptr;

 private:
  void Release() noexcept;
};

class CExtendedGraphicState : public HasImplementation<CExtendedGraphicStateImpl>, public Container {
 public:
  // A new /Type /ExtGState dictionary in the library's scratch document.
  CExtendedGraphicState();
  // Over an engine object; takes a reference of its own.
  explicit CExtendedGraphicState(PDEExtGState state);
  ~CExtendedGraphicState() override = default;
  CExtendedGraphicState(const CExtendedGraphicState&) = default;
  CExtendedGraphicState& operator=(const CExtendedGraphicState&) = default;

  // The engine object, without a new reference.
  PDEExtGState GetPDEExtGState() const;

  bool GetAlphaIsShape() const;
  void SetAlphaIsShape(bool value) const;
  bool GetApplyAutoStroke() const;
  void SetApplyAutoStroke(bool value) const;
  bool GetApplyOverprintForStroking() const;
  void SetApplyOverprintForStroking(bool value) const;
  bool GetApplyOverprintForOtherThanStroking() const;
  void SetApplyOverprintForOtherThanStroking(bool value) const;
  std::int32_t GetOverprintMode() const;
  void SetOverprintMode(std::int32_t value) const;
  double GetOpacityForStroking() const;
  void SetOpacityForStroking(double value) const;
  double GetOpacityForOtherThanStroking() const;
  void SetOpacityForOtherThanStroking(double value) const;
  std::int32_t GetBlendMode() const;
  void SetBlendMode(std::int32_t value) const;
  bool GetTextKnockout() const;
  void SetTextKnockout(bool value) const;
  double GetSmoothnessTolerance() const;
  void SetSmoothnessTolerance(double value) const;
  // The dictionary, under the library; edits through it change the state.
  CPDFDict* GetPDFDict() const;

  // The dictionary of the engine object.
  CosObj GetCosObj() const;

  // The transfer function (one, or four), black generation and undercolor
  // removal: stored functions or the names Identity and Default. The
  // getters make new objects (the list null when there is none).
  FunctionPtrVector* GetTransferFunction() const;
  void SetTransferFunction(const FunctionPtrVector* functions) const;
  CFunction* GetBlackGeneration() const;
  void SetBlackGeneration(const CFunction* function) const;
  CFunction* GetUndercolorRemoval() const;
  void SetUndercolorRemoval(const CFunction* function) const;
};

class CGraphicStateImpl final : public ContainerImpl, public Disposable {
 public:
  explicit CGraphicStateImpl(const Container& parent);
  ~CGraphicStateImpl() override;
  void OnDispose() override;

  GraphicStateRecord record;
  // The record's seven engine objects are given back once.
  bool released = false;

 private:
  void Release() noexcept;
};

class CGraphicState : public HasImplementation<CGraphicStateImpl>, public Container {
 public:
  // PDF's initial state, as the engine's default record gives it.
  CGraphicState();
  // A copy of record, with a reference of its own on each object it names.
  CGraphicState(const Container& parent, const GraphicStateRecord& record);
  ~CGraphicState() override = default;
  CGraphicState(const CGraphicState&) = default;
  CGraphicState& operator=(const CGraphicState&) = default;

  // A copy of the record; no references are taken for it.
  void GetRecord(GraphicStateRecord* record) const;
  GraphicStateRecord GetRecord() const;

  double GetWidth() const;
  void SetWidth(double value) const;
  double GetMiterLimit() const;
  void SetMiterLimit(double value) const;
  double GetLineFlatness() const;
  void SetLineFlatness(double value) const;
  std::int32_t GetLineCap() const;
  void SetLineCap(std::int32_t value) const;
  std::int32_t GetLineJoin() const;
  void SetLineJoin(std::int32_t value) const;
  std::int32_t GetRenderIntent() const;
  void SetRenderIntent(std::int32_t intent) const;
  // The phase, then the dash lengths.
  std::vector<double> GetDashPattern() const;
  // At most the phase and 11 lengths.
  void SetDashPattern(const std::vector<double>& pattern) const;
  // New colors, owned by the caller.
  CColor* GetFillColor() const;
  void SetFillColor(const CColor& color) const;
  CColor* GetStrokeColor() const;
  void SetStrokeColor(const CColor& color) const;
  // A new object under the library, or null when there is none.
  CExtendedGraphicState* GetExtendedGraphicState() const;
  void SetExtendedGraphicState(const CExtendedGraphicState* state) const;
};

}  // namespace kestrel
