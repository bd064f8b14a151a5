// The inks of a page, and the page separated into one PostScript plate per
// ink, each written into its plate's nozzle.
#include "model/output/Separations.h"

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/color/Ink.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/StreamFile.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

using kestrel::framework::InternalError;
using kestrel::framework::ToNarrowString;

namespace {

ASBool CollectInkRec(const InkRec* ink, void* clientData) {
  static_cast<std::vector<InkRec>*>(clientData)->push_back(*ink);
  return 1;
}

// Where a plate's engine stream hands its bytes; freed by the stream's
// release procedure. The first failure of the nozzle is kept for the
// caller, and the stream takes nothing more.
struct PlateStreamHolder {
  BaseOutputNozzle* nozzle;
  std::exception_ptr* error;
};

ASInt32 PlateStreamWrite(const char* data, ASInt32 length, void* clientData) {
  auto* holder = static_cast<PlateStreamHolder*>(clientData);
  if (*holder->error || length < 0) return 0;
  try {
    const HeldExceptionWatch watch;
    ByteVector bytes(data, data + length);
    holder->nozzle->write(bytes);
    watch.Check();
  } catch (...) {
    *holder->error = std::current_exception();
    return 0;
  }
  return length;
}

void PlateStreamDestroy(void* clientData) { delete static_cast<PlateStreamHolder*>(clientData); }

// The engine records of the plates and their streams, released on every
// exit: streams closed, then the records and the array freed.
struct PlateRecords {
  ASInt32 count = 0;
  SeparationPlateRec** plates = nullptr;
  std::exception_ptr error;

  PlateRecords() = default;
  PlateRecords(const PlateRecords&) = delete;
  PlateRecords& operator=(const PlateRecords&) = delete;
  ~PlateRecords() {
    if (plates == nullptr) return;
    for (ASInt32 i = 0; i < count; ++i) {
      SeparationPlateRec* plate = plates[i];
      if (plate == nullptr) continue;
      try {
        if (plate->stream != nullptr) binding::release::OrbiSupport::ReadStreamClose(plate->stream);
      } catch (...) {
        // The engine went away meanwhile: the stream went with it.
      }
      try {
        binding::release::OrbiSupport::Free(plate);
      } catch (...) {
      }
    }
    try {
      binding::release::OrbiSupport::Free(plates);
    } catch (...) {
    }
  }
};

std::runtime_error PlateError(const char* what, const std::string& name, const char* rest) {
  return std::runtime_error(std::string(what) + name + rest);
}

}  // namespace

std::vector<CInk> PageSeparations::ListInks() const {
  const PDPage page = page_.GetPDPage();
  std::vector<InkRec> records;
  const ASCallback callback = binding::Core::MakeCallback(nullptr, reinterpret_cast<void*>(&CollectInkRec));
  struct Destroy {
    ASCallback callback;
    ~Destroy() {
      try {
        binding::release::Core::DestroyCallback(callback);
      } catch (...) {
      }
    }
  } destroy{callback};
  binding::PDModel::EnumPageInks(page, callback, &records, 0);
  std::vector<CInk> inks;
  inks.reserve(records.size());
  for (const InkRec& record : records) inks.emplace_back(record);
  return inks;
}

void PageSeparations::MakeSeparations(const CSeparationParams& params) const {
  const std::vector<CSeparationPlate> plates = params.GetPlates();
  // Refused before any engine work: output with nowhere to go, and a
  // profile name the engine's field cannot hold.
  for (const CSeparationPlate& plate : plates) {
    if (plate.GetNozzle() == nullptr) {
      throw PlateError("The plate for ink ", ToNarrowString(plate.GetColorantName()), " has no output nozzle.");
    }
  }
  const std::string profile = ToNarrowString(params.GetDestinationProfileString());
  SeparationParamsRec record;
  if (profile.size() >= sizeof record.destinationProfile) {
    throw std::runtime_error("The destination profile name must be shorter than 256 bytes.");
  }

  const auto n = static_cast<ASInt32>(plates.size());
  PlateRecords made;
  made.plates = static_cast<SeparationPlateRec**>(binding::OrbiSupport::Malloc(sizeof(SeparationPlateRec*) * (n > 0 ? n : 1)));
  if (made.plates == nullptr) throw InternalError("Could not allocate memory for separation plates.");
  for (ASInt32 i = 0; i < n; ++i) made.plates[i] = nullptr;
  made.count = n;
  for (ASInt32 i = 0; i < n; ++i) {
    const CSeparationPlate& plate = plates[static_cast<std::size_t>(i)];
    auto* rec = static_cast<SeparationPlateRec*>(binding::OrbiSupport::Malloc(sizeof(SeparationPlateRec)));
    if (rec == nullptr) throw InternalError("Could not allocate memory for plate #" + std::to_string(i));
    std::memset(static_cast<void*>(rec), 0, sizeof *rec);
    made.plates[i] = rec;
    const std::string name = ToNarrowString(plate.GetColorantName());
    rec->size = sizeof(SeparationPlateRec);
    rec->name = binding::Core::AtomFromString(name.c_str());
    rec->preview = static_cast<ASUns8>(plate.GetPreviewOption());
    if (!(plate.GetFrequency() > 0)) throw PlateError("The frequency for ink ", name, " cannot be less than or equal to 0.");
    rec->frequency = static_cast<float>(plate.GetFrequency());
    if (plate.GetAngle() < 0) throw PlateError("The angle for ink ", name, " cannot be less than 0.");
    rec->angle = static_cast<float>(plate.GetAngle());
    rec->inkType = static_cast<ASUns8>(plate.GetInkType());
    rec->position = i;
    if (!(plate.GetDensity() > 0)) throw PlateError("The density for ink ", name, " cannot be less than or equal to 0.");
    rec->density = static_cast<float>(plate.GetDensity());
    rec->alias = binding::Core::AtomFromString(ToNarrowString(plate.GetAlias()).c_str());
    auto holder = std::make_unique<PlateStreamHolder>(PlateStreamHolder{plate.GetNozzle(), &made.error});
    rec->stream = binding::OrbiSupport::NewProcWriteStream(&PlateStreamWrite, &PlateStreamDestroy, holder.get());
    holder.release();  // the stream's now: its release procedure frees it
  }

  record.postScriptLevel = params.GetPostScriptLevel();
  record.binaryChannelAvailable = params.GetBinaryChannelAvailable() ? 1 : 0;
  record.emitAnnotations = params.GetEmitAnnotations() ? 1 : 0;
  record.emitHalftones = params.GetEmitHalftones() ? 1 : 0;
  record.emitTransferFunctions = params.GetEmitTransferFunctions() ? 1 : 0;
  record.emitSeparableImagesOnly = params.GetEmitSeparableImagesOnly() ? 1 : 0;
  record.suppressCJKSubstitution = params.GetSuppressCJKSubstitution() ? 1 : 0;
  record.emitFontOption = static_cast<ASInt16>(params.GetEmitFontOption());
  record.convertTrueTypeToType42 = params.GetConvertTrueTypeToType42() ? 1 : 0;
  record.printerHasFarEastFonts = params.GetPrinterHasFarEastFonts() ? 1 : 0;
  record.transparencyLevel = params.GetTransparencyLevel();
  record.useCMYKWorkingColorSpace = params.GetUseCMYKWorkingColorSpace() ? 1 : 0;
  std::memcpy(record.destinationProfile, profile.c_str(), profile.size() + 1);
  record.convertToProcessUsingOPP = params.GetConvertToProcessUsingOPP() ? 1 : 0;
  record.plateCount = n;
  record.plates = made.plates;
  if (const COptionalContentContext* context = params.GetOCContext()) record.ocContext = context->GetEngineContext();
  record.applyOCGPrintOverrides = params.GetApplyOCGPrintOverrides() ? 1 : 0;
  record.invertPlates = params.GetInvertPlates() ? 1 : 0;
  record.mirrorPrint = static_cast<ASInt16>(params.GetMirrorPrint());
  record.pageMarksToEmit = params.GetPageMarksToEmit();
  record.useWesternStylePageMarks = params.GetUseWesternStylePageMarks() ? 1 : 0;

  // A nozzle's own failure is what the caller gets, not the engine's
  // write error that followed it.
  try {
    binding::PDModel::MakePageSeparations(page_.GetPDPage(), &record);
  } catch (...) {
    if (made.error) std::rethrow_exception(made.error);
    throw;
  }
  if (made.error) std::rethrow_exception(made.error);
}

}  // namespace kestrel
