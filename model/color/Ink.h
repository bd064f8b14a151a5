// Inks of a page or of a separation color space, and the plates and
// parameters of a request to separate a page. Plain values: no thread
// guard, no parent, copied by value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "model/interop/StreamFile.h"

namespace kestrel {

// A forward declaration is enough while only pointers to the class appear in this header.
class COptionalContentContext;

// Red, green, blue and the four CMYK values have getters but no setters, so from outside they
// change only when a whole ink is constructed or assigned. A default ink has empty names, zero in
// its numeric fields and is not a process color.
class CInk {
 public:
  CInk() = default;
  explicit CInk(const InkRec& record);
  // An ink of a color space: its colorant and, for a spot ink, its CMYK.
  CInk(std::u16string colorantName, bool isProcessColor, double cyan, double magenta, double yellow, double black);
  void ToInkRec(InkRec& record) const;

  std::u16string GetColorantName() const { return colorantName_; }
  void SetColorantName(const std::u16string& value) { colorantName_ = value; }
  bool GetIsProcessColor() const { return isProcessColor_; }
  void SetIsProcessColor(bool value) { isProcessColor_ = value; }
  double GetFrequency() const { return frequency_; }
  void SetFrequency(double value) { frequency_ = value; }
  double GetAngle() const { return angle_; }
  void SetAngle(double value) { angle_ = value; }
  double GetDensity() const { return density_; }
  void SetDensity(double value) { density_ = value; }
  std::int32_t GetInkType() const { return inkType_; }
  void SetInkType(std::int32_t value) { inkType_ = value; }
  std::int32_t GetPreviewOption() const { return previewOption_; }
  void SetPreviewOption(std::int32_t value) { previewOption_ = value; }
  std::u16string GetAlias() const { return alias_; }
  void SetAlias(const std::u16string& value) { alias_ = value; }
  std::int32_t GetRed() const { return red_; }
  std::int32_t GetGreen() const { return green_; }
  std::int32_t GetBlue() const { return blue_; }
  double GetCyan() const { return cyan_; }
  double GetMagenta() const { return magenta_; }
  double GetYellow() const { return yellow_; }
  double GetBlack() const { return black_; }

 private:
  std::u16string colorantName_;
  bool isProcessColor_ = false;
  double frequency_ = 0;
  double angle_ = 0;
  double density_ = 0;
  std::int32_t inkType_ = 0;
  std::int32_t previewOption_ = 0;
  std::u16string alias_;
  std::int32_t red_ = 0, green_ = 0, blue_ = 0;
  double cyan_ = 0, magenta_ = 0, yellow_ = 0, black_ = 0;
};

// Carries the settable members of an ink except the process-color flag, and adds a nozzle. There
// is no field for that flag or for the RGB and CMYK values, so a plate built from an ink cannot
// give them back.
class CSeparationPlate {
 public:
  CSeparationPlate() = default;
  // Explicit, so an ink does not turn into a plate unnoticed when a list of plates is filled.
  explicit CSeparationPlate(const CInk& ink);

  std::u16string GetColorantName() const { return colorantName_; }
  void SetColorantName(const std::u16string& value) { colorantName_ = value; }
  double GetFrequency() const { return frequency_; }
  void SetFrequency(double value) { frequency_ = value; }
  double GetAngle() const { return angle_; }
  void SetAngle(double value) { angle_ = value; }
  double GetDensity() const { return density_; }
  void SetDensity(double value) { density_ = value; }
  std::int32_t GetInkType() const { return inkType_; }
  void SetInkType(std::int32_t value) { inkType_ = value; }
  std::int32_t GetPreviewOption() const { return previewOption_; }
  void SetPreviewOption(std::int32_t value) { previewOption_ = value; }
  std::u16string GetAlias() const { return alias_; }
  void SetAlias(const std::u16string& value) { alias_ = value; }

  // Null is accepted. The plate does not own the nozzle.
  void AssignNozzleInternal(BaseOutputNozzle* nozzle);
  // The nozzle, or null when none was given or it has been deleted since.
  BaseOutputNozzle* GetNozzle() const { return nozzle_ ? nozzle_->nozzle : nullptr; }

 private:
  std::u16string colorantName_;
  double frequency_ = 0;
  double angle_ = 0;
  double density_ = 0;
  std::int32_t inkType_ = 0;
  std::int32_t previewOption_ = 0;
  std::u16string alias_;
  // The nozzle is reached through a shared link, not a bare pointer. Copying a plate copies the
  // shared_ptr, so the copies look at one link, and clearing the pointer inside it makes GetNozzle
  // return null for all of them. The link itself is null until a nozzle is assigned.
  std::shared_ptr<NozzleLink> nozzle_;
};

// The copy operations are declared because the unique_ptr to the context rules out the default
// ones. Declaring them also suppresses the implicit moves, so even a temporary is copied, plates
// and context included.
class CSeparationParams {
 public:
  explicit CSeparationParams(std::vector<CSeparationPlate> plates);
  CSeparationParams(const CSeparationParams& other);
  CSeparationParams& operator=(const CSeparationParams& other);
  // Only declared here, because destroying context_ needs the complete context class.
  ~CSeparationParams();

  // Returns a copy, so editing the result leaves the parameters as they were; pass the edited list
  // to SetPlates.
  std::vector<CSeparationPlate> GetPlates() const { return plates_; }
  void SetPlates(const std::vector<CSeparationPlate>& plates) { plates_ = plates; }
  // The record keeps a copy of the context, sharing its implementation, so
  // it stays valid after the caller's context is deleted.
  const COptionalContentContext* GetOCContext() const { return context_.get(); }
  void SetOCContext(const COptionalContentContext* context);

// Each row gives the type, name and starting value of one parameter, and the list is expanded
// twice so that fields and accessors stay in step. The first row, with PostScriptLevel and 2,
// yields GetPostScriptLevel, SetPostScriptLevel and a field PostScriptLevel_ that starts at 2. A
// bare comma inside a type or value would split it into extra macro arguments. The declared copy
// operations must carry the field of a new row too.
#define KESTREL_SEPARATION_PARAM_FIELDS(F)                                   \
  F(std::int32_t, PostScriptLevel, 2)                                        \
  F(bool, BinaryChannelAvailable, false)                                     \
  F(bool, EmitAnnotations, false)                                            \
  F(bool, EmitHalftones, true)                                               \
  F(bool, EmitTransferFunctions, true)                                       \
  F(bool, EmitSeparableImagesOnly, false)                                    \
  F(bool, SuppressCJKSubstitution, false)                                    \
  F(std::int32_t, EmitFontOption, 2)                                         \
  F(bool, ConvertTrueTypeToType42, false)                                    \
  F(bool, PrinterHasFarEastFonts, false)                                     \
  F(std::int32_t, TransparencyLevel, 75)                                     \
  F(bool, UseCMYKWorkingColorSpace, false)                                   \
  F(std::u16string, DestinationProfileString, u"US Web Coated (SWOP) v2")   \
  F(bool, ConvertToProcessUsingOPP, false)                                   \
  F(bool, ApplyOCGPrintOverrides, false)                                     \
  F(bool, InvertPlates, false)                                               \
  F(std::int32_t, MirrorPrint, 1)                                            \
  F(std::int32_t, PageMarksToEmit, 0)                                        \
  F(bool, UseWesternStylePageMarks, false)

// The starting value is not used here but stays a parameter because each row passes three
// arguments. The setters store what they get without a range check.
#define KESTREL_PARAM_ACCESSORS(type, name, initial)        \
  type Get##name() const { return name##_; }                \
  void Set##name(const type& value) { name##_ = value; }
  KESTREL_SEPARATION_PARAM_FIELDS(KESTREL_PARAM_ACCESSORS)
#undef KESTREL_PARAM_ACCESSORS

 private:
// The second expansion turns the starting values into member initializers, which hold unless a
// constructor sets the field itself.
#define KESTREL_PARAM_FIELD(type, name, initial) type name##_ = initial;
  KESTREL_SEPARATION_PARAM_FIELDS(KESTREL_PARAM_FIELD)
#undef KESTREL_PARAM_FIELD
  std::vector<CSeparationPlate> plates_;
  std::unique_ptr<COptionalContentContext> context_;
};

}  // namespace kestrel
