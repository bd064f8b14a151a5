// The colour conversion of a page's content, and of every page of a
// document, by the rules of a colour-conversion parameter record.
#include <stdexcept>
#include <string>
#include <vector>

#include "KestrelColourTypes.h"
#include "KestrelErrors.h"
#include "Source/Support/Framework/Exceptions.h"
#include "color/ColorConversion.h"
#include "document/Document.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/EngineTables.h"

namespace kestrel {
namespace {

// Converts a page's colours by turning a parameter object into the engine's plain records and
// making one engine call per page. CDocument::ColorConvertPages loops over
// CPage::ColorConvertContent, whose work is in DoColorConvertContent: it sorts the actions into
// two lists, opens the default profiles, has MakeColorConvActionRecs build the action records and
// then calls the engine. The records hold raw profile handles and pointers, so the local objects
// that own them must outlive that call. Failures surface as exceptions, not as a false result.
constexpr char kNoActions[] = "No color conversion action or ink action was specified.\n";
constexpr char kNoDeviceProfile[] = "Unable to create the device profile from device profile code\n";
constexpr char kPageError[] = "An error was encountered while processing page ";

ICCProfile DeviceProfile(std::int32_t value) {
  ICCProfile profile = nullptr;
  if (engine::OrbiColorHFT::ProfileOpenDevice(&profile, GetDeviceProfileCode(static_cast<std::uint32_t>(value))) != 0) {
    throw std::runtime_error(kNoDeviceProfile);
  }
  return profile;
}

// Atoms are never released, so a record's names need no clean-up, unlike its profile. Text after
// an embedded NUL is dropped by c_str().
ASAtom AtomOf(const std::string& text) { return engine::Core::AtomFromString(text.c_str()); }

// The records of a list of actions, whose profiles are released with it
// unless the list is dismissed.
class ActionRecords {
 public:
  ActionRecords() = default;
  ActionRecords(const ActionRecords&) = delete;
  ActionRecords& operator=(const ActionRecords&) = delete;
  ~ActionRecords() {
    for (ColorConvActionRec& rec : records) ReleaseColorProfile(rec.profile);
  }
  std::vector<ColorConvActionRec> records;
};

}  // namespace

void ReleaseColorProfile(ICCProfile profile) {
  if (profile != nullptr) engine::release::OrbiColorHFT::ProfileRelease(profile);
}

// The caller takes over the profiles in the returned records and must release each one. If an
// action fails midway, the destructor of made releases those already collected.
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
    // The path counts only when the profile code is 0. Code 0 with a path loads that file; code 3
    // with the same path ignores it and opens the device profile; code 0 without a path also goes
    // to DeviceProfile.
    if (action.GetConvertProfile() == 0 && !action.GetConvertProfilePath().empty()) {
      rec.profile = LoadProfileFromPath(action.GetConvertProfilePath());
    } else {
      rec.profile = DeviceProfile(action.GetConvertProfile());
    }
    made.records.push_back(rec);
  }
  std::vector<ColorConvActionRec> result = std::move(made.records);
  // Leaves made surely empty after the move, so its destructor does not release profiles that
  // result now holds.
  made.records.clear();
  return result;
}

bool CPage::ColorConvertContent(const CColorConvertParams& params) const { return DoColorConvertContent(params); }

bool CPage::DoColorConvertContent(CColorConvertParams params) const {
  const std::vector<CColorConvertActions> actions = params.GetColorConvActions();
  if (actions.empty()) throw std::runtime_error(kNoActions);
  std::vector<CColorConvertActions> colourActions, inkActions;
  // Each action lands in exactly one list and keeps its relative order: ink, colour, ink gives one
  // colour action and two ink actions.
  for (const CColorConvertActions& action : actions) (action.GetIsInkAction() ? inkActions : colourActions).push_back(action);
  ColorConvParamsRec rec{};
  rec.size = sizeof(ColorConvParamsRec);
  rec.intentCMYK = params.GetIntentCMYK();
  rec.intentGray = params.GetIntentGray();
  rec.intentRGB = params.GetIntentRGB();
  using ProfileGuard = EngineGuard<ICCProfile>;
  // A code of 0 means no default and leaves the field null, which ReleaseColorProfile accepts.
  // Each guard is set up before the next profile is opened, so a later failure does not lose an
  // earlier profile.
  rec.defaultCMYK = params.GetDefaultCMYK() != 0 ? DeviceProfile(params.GetDefaultCMYK()) : nullptr;
  const ProfileGuard cmyk(&ReleaseColorProfile, rec.defaultCMYK);
  rec.defaultGray = params.GetDefaultGray() != 0 ? DeviceProfile(params.GetDefaultGray()) : nullptr;
  const ProfileGuard gray(&ReleaseColorProfile, rec.defaultGray);
  rec.defaultRGB = params.GetDefaultRGB() != 0 ? DeviceProfile(params.GetDefaultRGB()) : nullptr;
  const ProfileGuard rgb(&ReleaseColorProfile, rec.defaultRGB);
  // Both lists' profiles go on every exit, the colour actions' first.
  ActionRecords colour, ink;
  if (!colourActions.empty()) {
    colour.records = MakeColorConvActionRecs(colourActions);
    rec.numActions = static_cast<ASInt32>(colour.records.size());
    // Points into the vector's own storage, so colour.records must not grow or be replaced before
    // the engine call. An empty list keeps the zero count and null pointer from rec{}.
    rec.actions = colour.records.data();
  }
  if (!inkActions.empty()) {
    ink.records = MakeColorConvActionRecs(inkActions);
    rec.numInkActions = static_cast<ASInt32>(ink.records.size());
    rec.inkActions = ink.records.data();
  }
  const PDPage page = GetPDPage();
  // Read outside the try block because the handler below puts it in the message.
  const std::int32_t number = GetPageNumber();
  try {
    const EngineExceptionFrame frame;
    const PDDoc doc = engine::PDModel::GetPageDoc(page);
    ASInt32 result = 0;
    engine::OrbiColorHFT::PageColorConvert(doc, &rec, number, 0, 0, 0, 0, &result);
  } catch (const QM::Framework::KestrelLibraryError& error) {
    // A malformed record is the record's fault; any other error keeps the
    // engine's own words.
    const std::string text = error.errorCode == kErrBadParameter ? std::string("The parameter block is ill-formed")
                                                                 : std::string(error.what());
    throw std::runtime_error(kPageError + std::to_string(number) + " " + text + "\n");
  }
  return true;
}

bool CDocument::ColorConvertPages(const CColorConvertParams& params) const {
  bool any = false;
  const std::int32_t count = GetNumPages();
  // The call stands left of || so that it runs for each page; with any first, conversion would
  // stop after the first success. An exception ends the loop with earlier pages already converted,
  // and a document with no pages gives false.
  for (std::int32_t i = 0; i < count; ++i) any = GetPage(i).ColorConvertContent(params) || any;
  return any;
}

}  // namespace kestrel
