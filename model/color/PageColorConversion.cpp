/*
 * Turns a color-conversion parameter object into the engine's parameter record and runs the
 * conversion on one page. ColorConvertPageContent splits the actions into color and ink lists, has
 * MakeColorConvActionRecs translate each list, and passes the engine one record that points into
 * both. Profiles opened on the way are owned here, and guards and ActionRecords hand them to
 * ReleaseColorProfile on return and on exceptions alike. The record only borrows the profiles and
 * arrays, so their owners must outlive the engine call.
 */
#include "model/color/PageColorConversion.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineTables.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"

namespace kestrel {
namespace {

constexpr char kNoActions[] = "No color conversion action or ink action was specified.\n";
constexpr char kNoDeviceProfile[] = "Unable to create the device profile from device profile code\n";
constexpr char kPageError[] = "An error was encountered while processing page ";

// The caller owns the returned profile and must release it. A nonzero engine status becomes an
// exception, so callers need not test the result.
ICCProfile DeviceProfile(std::int32_t value) {
  ICCProfile profile = nullptr;
  if (binding::OrbiColorHFT::ProfileOpenDevice(&profile, GetDeviceProfileCode(static_cast<std::uint32_t>(value))) != 0) {
    throw std::runtime_error(kNoDeviceProfile);
  }
  return profile;
}

ASAtom AtomOf(const std::string& text) { return binding::Core::AtomFromString(text.c_str()); }

// The records of a list of actions, whose profiles are released with it
// unless the list is dismissed.
class ActionRecords {
 public:
  ActionRecords() = default;
  // Two lists with the same handles would release each profile twice, so copying is ruled out.
  ActionRecords(const ActionRecords&) = delete;
  ActionRecords& operator=(const ActionRecords&) = delete;
  ~ActionRecords() {
    for (ColorConvActionRec& rec : records) ReleaseColorProfile(rec.profile);
  }
  std::vector<ColorConvActionRec> records;
};

}  // namespace

void ReleaseColorProfile(ICCProfile profile) {
  if (profile != nullptr) binding::release::OrbiColorHFT::ProfileRelease(profile);
}

// The records come back in the order of the actions, and the caller takes over their profiles. If
// the third action cannot get its profile, the destructor of made releases those of the first two.
std::vector<ColorConvActionRec> MakeColorConvActionRecs(std::vector<CColorConvertActions> actions) {
  ActionRecords made;
  for (const CColorConvertActions& action : actions) {
    ColorConvActionRec rec{};
    rec.size = sizeof(ColorConvActionRec);
    rec.mustMatchAllAttrs = action.GetMustMatchAllAttrs();
    rec.mustMatchAnyAttrs = action.GetMustMatchAnyAttrs();
    rec.mustMatchAllCSAttrs = action.GetMustMatchAllCSAttrs();
    rec.mustMatchAnyCSAttrs = action.GetMustMatchAnyCSAttrs();
    rec.intentToMatch = action.GetIntentToMatch();
    rec.minFontSize = action.GetMinFontSizeMatch();
    rec.maxFontSize = action.GetMaxFontSizeMatch();
    rec.action = action.GetAction();
    rec.convertIntent = action.GetConvertIntent();
    rec.embedProfile = action.GetEmbedColorProfile() ? 1 : 0;
    rec.preserveBlack = action.GetPreserveBlack() ? 1 : 0;
    rec.promoteGrayToCMYK = action.GetPromoteGrayToCMYK() ? 1 : 0;
    rec.useBlackPointCompensation = action.GetUseBlackPointCompensation() ? 1 : 0;
    rec.colorantName = AtomOf(action.GetColorantName());
    rec.inkAlias = AtomOf(action.GetInkAlias());
    rec.isProcessColor = action.GetIsProcessColor() ? 1 : 0;
    rec.preserveCMYKPrimaries = action.GetPreserveCMYKPrimaries() ? 1 : 0;
    // The path counts only when the profile code is 0 and the path is not empty. A nonzero code
    // wins over a path, and code 0 with an empty path still goes to DeviceProfile.
    if (action.GetConvertProfile() == 0 && !action.GetConvertProfilePath().empty()) {
      rec.profile = LoadProfileFromPath(action.GetConvertProfilePath());
    } else {
      rec.profile = DeviceProfile(action.GetConvertProfile());
    }
    made.records.push_back(rec);
  }
  std::vector<ColorConvActionRec> result = std::move(made.records);
  // With the list emptied, the destructor of made releases nothing, and the profiles live on in
  // result.
  made.records.clear();
  return result;
}

bool ColorConvertPageContent(const CPage& page, const CColorConvertParams& params) {
  const std::vector<CColorConvertActions> actions = params.GetColorConvActions();
  if (actions.empty()) throw std::runtime_error(kNoActions);
  std::vector<CColorConvertActions> colorActions, inkActions;
  for (const CColorConvertActions& action : actions) (action.GetIsInkAction() ? inkActions : colorActions).push_back(action);
  ColorConvParamsRec rec{};
  rec.size = sizeof(ColorConvParamsRec);
  rec.intentCMYK = params.GetIntentCMYK();
  rec.intentGray = params.GetIntentGray();
  rec.intentRGB = params.GetIntentRGB();
  using ProfileGuard = EngineGuard<ICCProfile>;
  // A default code of 0 leaves the field null and opens nothing. Each profile gets its guard
  // before the next is opened, so a failure on gray still releases CMYK.
  rec.defaultCMYK = params.GetDefaultCMYK() != 0 ? DeviceProfile(params.GetDefaultCMYK()) : nullptr;
  const ProfileGuard cmyk(&ReleaseColorProfile, rec.defaultCMYK);
  rec.defaultGray = params.GetDefaultGray() != 0 ? DeviceProfile(params.GetDefaultGray()) : nullptr;
  const ProfileGuard gray(&ReleaseColorProfile, rec.defaultGray);
  rec.defaultRGB = params.GetDefaultRGB() != 0 ? DeviceProfile(params.GetDefaultRGB()) : nullptr;
  const ProfileGuard rgb(&ReleaseColorProfile, rec.defaultRGB);
  // Both lists' profiles go on every exit, the color actions' first.
  ActionRecords color, ink;
  if (!colorActions.empty()) {
    color.records = MakeColorConvActionRecs(colorActions);
    rec.numActions = static_cast<ASInt32>(color.records.size());
    // This points into the vector's storage, so color.records must not grow or be replaced before
    // the engine call. Without color actions the pointer stays null and the count 0, as rec was
    // zero-initialized.
    rec.actions = color.records.data();
  }
  if (!inkActions.empty()) {
    ink.records = MakeColorConvActionRecs(inkActions);
    rec.numInkActions = static_cast<ASInt32>(ink.records.size());
    rec.inkActions = ink.records.data();
  }
  const PDPage handle = page.GetPDPage();
  const std::int32_t number = page.GetPageNumber();
  try {
    const EngineExceptionFrame frame;
    const PDDoc doc = binding::PDModel::GetPageDoc(handle);
    ASInt32 result = 0;
    binding::OrbiColorHFT::PageColorConvert(doc, &rec, number, 0, 0, 0, 0, &result);
  } catch (const kestrel::framework::KestrelLibraryError& error) {
    // A malformed record is the record's fault; any other error keeps the
    // engine's own words.
    const std::string text = error.errorCode == kErrBadParameter ? std::string("The parameter block is ill-formed")
                                                                 : std::string(error.what());
    // A bad parameter on page 3 reads "An error was encountered while processing page 3 The
    // parameter block is ill-formed" and a line break.
    throw std::runtime_error(kPageError + std::to_string(number) + " " + text + "\n");
  }
  return true;
}

}  // namespace kestrel
