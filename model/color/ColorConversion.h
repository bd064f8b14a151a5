// Color-value conversion between device profiles and ICC profile files,
// and the records of a page color conversion: its actions and parameters.
// The records are plain values: no thread guard, no parent, copied by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"

namespace kestrel {

// The engine's four-character code of a device-profile number (1 to 26);
// 0 for any other number.
std::uint32_t GetDeviceProfileCode(std::uint32_t value);

// An engine color profile read from the file at path (narrow, in the ANSI
// code page); the caller releases it (OrbiColorHFT ProfileRelease).
// Throws std::runtime_error naming the path when the file cannot be opened
// or holds no profile.
ICCProfile LoadProfileFromPath(std::string path);

class CColorValueConverter {
 public:
  // Converts count colors of 8-bit values from one profile to another,
  // each named by a device-profile number or the path of an ICC file.
  std::vector<ASUns8> ConvertValues(std::int32_t source, std::int32_t destination, std::int32_t intent,
                                    std::int32_t count, const std::vector<ASUns8>& values);
  std::vector<ASUns8> ConvertValues(const std::u16string& source, std::int32_t destination, std::int32_t intent,
                                    std::int32_t count, const std::vector<ASUns8>& values);
  std::vector<ASUns8> ConvertValues(std::int32_t source, const std::u16string& destination, std::int32_t intent,
                                    std::int32_t count, const std::vector<ASUns8>& values);
  std::vector<ASUns8> ConvertValues(const std::u16string& source, const std::u16string& destination,
                                    std::int32_t intent, std::int32_t count, const std::vector<ASUns8>& values);

  // A number of 0 means the path names the profile. A negative count, or
  // values shorter than the colors need, is refused before the engine
  // reads anything.
  std::vector<ASUns8> ConvertColorValues(std::int32_t sourceNumber, std::int32_t destinationNumber,
                                         const std::u16string& sourcePath, const std::u16string& destinationPath,
                                         std::int32_t intent, std::int32_t count, const std::vector<ASUns8>& values);
};

// One rule of a page color conversion: what it matches, what it does,
// and the options of the conversion. The attribute masks are set, not
// combined, so a caller can clear them.
class CColorConvertActions {
 public:
  std::int32_t GetMustMatchAllAttrs() const { return mustMatchAllAttrs_; }
  void SetMustMatchAllAttrs(std::int32_t value) { mustMatchAllAttrs_ = value; }
  std::int32_t GetMustMatchAnyAttrs() const { return mustMatchAnyAttrs_; }
  void SetMustMatchAnyAttrs(std::int32_t value) { mustMatchAnyAttrs_ = value; }
  std::int32_t GetMustMatchAllCSAttrs() const { return mustMatchAllCSAttrs_; }
  void SetMustMatchAllCSAttrs(std::int32_t value) { mustMatchAllCSAttrs_ = value; }
  std::int32_t GetMustMatchAnyCSAttrs() const { return mustMatchAnyCSAttrs_; }
  void SetMustMatchAnyCSAttrs(std::int32_t value) { mustMatchAnyCSAttrs_ = value; }
  std::int32_t GetIntentToMatch() const { return intentToMatch_; }
  void SetIntentToMatch(std::int32_t value) { intentToMatch_ = value; }
  double GetMinFontSizeMatch() const { return minFontSizeMatch_; }
  void SetMinFontSizeMatch(double value) { minFontSizeMatch_ = value; }
  double GetMaxFontSizeMatch() const { return maxFontSizeMatch_; }
  void SetMaxFontSizeMatch(double value) { maxFontSizeMatch_ = value; }
  std::int32_t GetAction() const { return action_; }
  void SetAction(std::int32_t value) { action_ = value; }
  std::int32_t GetConvertIntent() const { return convertIntent_; }
  void SetConvertIntent(std::int32_t value) { convertIntent_ = value; }
  std::int32_t GetConvertProfile() const { return convertProfile_; }
  void SetConvertProfile(std::int32_t value) { convertProfile_ = value; }
  std::string GetConvertProfilePath() const { return convertProfilePath_; }
  void SetConvertProfilePath(const std::string& value) { convertProfilePath_ = value; }
  bool GetEmbedColorProfile() const { return embedColorProfile_; }
  void SetEmbedColorProfile(bool value) { embedColorProfile_ = value; }
  bool GetPreserveBlack() const { return preserveBlack_; }
  void SetPreserveBlack(bool value) { preserveBlack_ = value; }
  bool GetPromoteGrayToCMYK() const { return promoteGrayToCMYK_; }
  void SetPromoteGrayToCMYK(bool value) { promoteGrayToCMYK_ = value; }
  bool GetUseBlackPointCompensation() const { return useBlackPointCompensation_; }
  void SetUseBlackPointCompensation(bool value) { useBlackPointCompensation_ = value; }
  std::string GetColorantName() const { return colorantName_; }
  void SetColorantName(const std::string& value) { colorantName_ = value; }
  std::string GetInkAlias() const { return inkAlias_; }
  void SetInkAlias(const std::string& value) { inkAlias_ = value; }
  bool GetIsProcessColor() const { return isProcessColor_; }
  void SetIsProcessColor(bool value) { isProcessColor_ = value; }
  bool GetPreserveCMYKPrimaries() const { return preserveCMYKPrimaries_; }
  void SetPreserveCMYKPrimaries(bool value) { preserveCMYKPrimaries_ = value; }
  bool GetIsInkAction() const { return isInkAction_; }
  void SetIsInkAction(bool value) { isInkAction_ = value; }

 private:
  std::int32_t mustMatchAllAttrs_ = 0;
  std::int32_t mustMatchAnyAttrs_ = 0;
  std::int32_t mustMatchAllCSAttrs_ = 0;
  std::int32_t mustMatchAnyCSAttrs_ = 0;
  std::int32_t intentToMatch_ = 0;
  double minFontSizeMatch_ = 0;
  double maxFontSizeMatch_ = 0;
  std::int32_t action_ = 0;
  std::int32_t convertIntent_ = 0;
  std::int32_t convertProfile_ = 0;
  std::string convertProfilePath_;
  bool embedColorProfile_ = false;
  bool preserveBlack_ = false;
  bool promoteGrayToCMYK_ = false;
  bool useBlackPointCompensation_ = false;
  std::string colorantName_;
  std::string inkAlias_;
  bool isProcessColor_ = false;
  bool preserveCMYKPrimaries_ = false;
  bool isInkAction_ = false;
};

class CColorConvertParams {
 public:
  explicit CColorConvertParams(std::vector<CColorConvertActions> actions) : actions_(std::move(actions)) {}

  std::vector<CColorConvertActions> GetColorConvActions() const { return actions_; }
  void SetColorConvActions(const std::vector<CColorConvertActions>& value) { actions_ = value; }
  bool GetAllowLossyCompression() const { return allowLossyCompression_; }
  void SetAllowLossyCompression(bool value) { allowLossyCompression_ = value; }
  std::int32_t GetDefaultCMYK() const { return defaultCMYK_; }
  void SetDefaultCMYK(std::int32_t value) { defaultCMYK_ = value; }
  std::int32_t GetDefaultGray() const { return defaultGray_; }
  void SetDefaultGray(std::int32_t value) { defaultGray_ = value; }
  std::int32_t GetDefaultRGB() const { return defaultRGB_; }
  void SetDefaultRGB(std::int32_t value) { defaultRGB_ = value; }
  std::int32_t GetIntentCMYK() const { return intentCMYK_; }
  void SetIntentCMYK(std::int32_t value) { intentCMYK_ = value; }
  std::int32_t GetIntentGray() const { return intentGray_; }
  void SetIntentGray(std::int32_t value) { intentGray_ = value; }
  std::int32_t GetIntentRGB() const { return intentRGB_; }
  void SetIntentRGB(std::int32_t value) { intentRGB_ = value; }

 private:
  std::vector<CColorConvertActions> actions_;
  bool allowLossyCompression_ = false;
  std::int32_t defaultCMYK_ = 0;
  std::int32_t defaultGray_ = 0;
  std::int32_t defaultRGB_ = 0;
  std::int32_t intentCMYK_ = 0;
  std::int32_t intentGray_ = 0;
  std::int32_t intentRGB_ = 0;
};

// The engine's records of a page conversion's actions, in order, each with
// its own engine profile (its device profile, or the file of its path when
// it names no device profile); when one fails, the profiles made for the
// others are released before the error leaves.
std::vector<ColorConvActionRec> MakeColorConvActionRecs(std::vector<CColorConvertActions> actions);
// Releases an engine profile; nothing for null.
void ReleaseColorProfile(ICCProfile profile);

}  // namespace kestrel
