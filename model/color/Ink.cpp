/*
 * Converts inks between the engine's InkRec and CInk, and builds the settings for printing
 * separations from them. Names cross as atoms and live here as text, and the type and preview
 * codes are limited in both directions. A plate starts from an ink, with defaults in place of
 * unusable screen values, and the parameters own their plates and a private copy of the optional
 * content context.
 */
#include "model/color/Ink.h"


#include "model/binding/EngineCalls.h"
#include "model/framework/Strings.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

// Codes outside the ranges the engine knows read as 0, both ways.
std::int32_t InkTypeCode(std::int32_t code) { return code >= 1 && code <= 3 ? code : 0; }
// Has one code fewer than the ink type: 3 is kept there but becomes 0 here.
std::int32_t PreviewCode(std::int32_t code) { return code == 1 || code == 2 ? code : 0; }

std::u16string AtomText(ASAtom atom) {
  // No atom reads as empty text, without asking the engine for a string.
  if (atom == ASAtomNull) return {};
  return ToWideString(binding::Core::AtomGetString(atom));
}

// The narrow string is a temporary that lives until the call ends, so its c_str() must not be
// kept.
ASAtom AtomOf(const std::u16string& text) { return binding::Core::AtomFromString(ToNarrowString(text).c_str()); }

}  // namespace

// ---- CInk ----

CInk::CInk(const InkRec& record)
    : colorantName_(AtomText(record.name)),
      isProcessColor_(record.isProcess != 0),
      frequency_(record.frequency),
      angle_(record.angle),
      density_(record.density),
      inkType_(InkTypeCode(record.inkType)),
      previewOption_(PreviewCode(record.preview)),
      alias_(AtomText(record.alias)),
      red_(record.red),
      green_(record.green),
      blue_(record.blue),
      cyan_(record.cyan),
      magenta_(record.magenta),
      yellow_(record.yellow),
      black_(record.black) {}

// Screen values, codes, alias and RGB are not set here; they start as their declarations leave
// them.
CInk::CInk(std::u16string colorantName, bool isProcessColor, double cyan, double magenta, double yellow, double black)
    : colorantName_(std::move(colorantName)),
      isProcessColor_(isProcessColor),
      cyan_(cyan),
      magenta_(magenta),
      yellow_(yellow),
      black_(black) {}

void CInk::ToInkRec(InkRec& record) const {
  // Clears whatever the caller's record held, so no stale field survives.
  record = InkRec{};
  record.name = AtomOf(colorantName_);
  record.isProcess = isProcessColor_ ? 1 : 0;
  // Narrowing to float loses digits, so 0.1 does not read back as exactly 0.1.
  record.frequency = static_cast<float>(frequency_);
  record.angle = static_cast<float>(angle_);
  record.density = static_cast<float>(density_);
  record.cyan = static_cast<float>(cyan_);
  record.magenta = static_cast<float>(magenta_);
  record.yellow = static_cast<float>(yellow_);
  record.black = static_cast<float>(black_);
  // Limited before the cast: 257 becomes 0, where the cast alone would make it 1.
  record.inkType = static_cast<ASUns8>(InkTypeCode(inkType_));
  record.preview = static_cast<ASUns8>(PreviewCode(previewOption_));
  // Empty text turns back into the null atom, the reverse of AtomText.
  record.alias = alias_.empty() ? ASAtomNull : AtomOf(alias_);
  // Keeps the low eight bits and does not clamp: 300 becomes 44.
  record.red = static_cast<ASUns8>(red_ & 0xff);
  record.green = static_cast<ASUns8>(green_ & 0xff);
  record.blue = static_cast<ASUns8>(blue_ & 0xff);
}

// ---- CSeparationPlate ----

CSeparationPlate::CSeparationPlate(const CInk& ink)
    : colorantName_(ink.GetColorantName()),
      // NaN fails each test and takes the default too.
      frequency_(ink.GetFrequency() > 0 ? ink.GetFrequency() : 60),
      angle_(ink.GetAngle() >= 0 ? ink.GetAngle() : 45),
      density_(ink.GetDensity() > 0 ? ink.GetDensity() : 1),
      inkType_(ink.GetInkType()),
      previewOption_(ink.GetPreviewOption()),
      alias_(ink.GetAlias()) {}

void CSeparationPlate::AssignNozzleInternal(BaseOutputNozzle* nozzle) { nozzle_ = LinkOfNozzle(nozzle); }

// ---- CSeparationParams ----

CSeparationParams::CSeparationParams(std::vector<CSeparationPlate> plates) : plates_(std::move(plates)) {}

// Members are default-constructed first, then assigned, so the copying rules stay in one place.
CSeparationParams::CSeparationParams(const CSeparationParams& other) { *this = other; }

CSeparationParams& CSeparationParams::operator=(const CSeparationParams& other) {
  if (this == &other) return *this;
// Copies each field on the shared list. Members outside it, the plates and the context, need their
// own lines below.
#define KESTREL_PARAM_COPY(type, name, initial) name##_ = other.name##_;
  KESTREL_SEPARATION_PARAM_FIELDS(KESTREL_PARAM_COPY)
#undef KESTREL_PARAM_COPY
  plates_ = other.plates_;
  SetOCContext(other.context_.get());
  return *this;
}

// Defaulted where OptionalContent.h is included, since destroying a unique_ptr needs the complete
// type.
CSeparationParams::~CSeparationParams() = default;

// Stores a copy, so the caller keeps its own; null clears it.
void CSeparationParams::SetOCContext(const COptionalContentContext* context) {
  context_ = context != nullptr ? std::make_unique<COptionalContentContext>(*context) : nullptr;
}

}  // namespace kestrel
