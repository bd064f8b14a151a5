// Conversions through the engine's extensions: PDF/A and PDF/X copies, XPS
// files opened as documents, and transparency flattening. Each conversion
// looks its extension up, initialises it, makes one call and terminates it
// on every way out.
#include "model/output/DocumentConvert.h"

#include <sys/stat.h>

#include <mutex>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFObject.h"

namespace kestrel {
namespace {

// PDF/A and PDF/X conversions of every thread, one at a time; XPS ones the
// same among themselves.
std::recursive_mutex& ConverterLock() {
  static auto* lock = new std::recursive_mutex;  // never destroyed: no exit-order hazard
  return *lock;
}
std::recursive_mutex& XPSConverterLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

// One use of an extension: looked up afresh, initialised, and terminated
// when the use ends, when the initialise answered ready.
template <ExtensionId Id>
class ExtensionUse {
 public:
  explicit ExtensionUse(const char* startMessage) {
    const EngineTable table = GetExtensionTable(Id);
    if (table == nullptr) throw std::runtime_error(startMessage);
    initialized_ = Initialize() != 0;
    bool usable = false;
    try {
      usable = initialized_ && binding::OrbiSupport::CheckTable(table) != 0;
    } catch (...) {
      End();
      throw;
    }
    if (!usable) {
      // No destructor runs for a constructor that throws.
      End();
      throw std::runtime_error(startMessage);
    }
  }
  ~ExtensionUse() { End(); }
  ExtensionUse(const ExtensionUse&) = delete;
  ExtensionUse& operator=(const ExtensionUse&) = delete;

 private:
  static ASUns16 Initialize() {
    if constexpr (Id == ExtensionId::PDFProcessor) return binding::ext::PDFProcessor::Initialize();
    if constexpr (Id == ExtensionId::XPS2PDF) return binding::ext::XPS2PDF::Initialize();
    if constexpr (Id == ExtensionId::DIZavuderir) return binding::ext::DIZavuderir::Initialize();
  }
  static void Terminate() {
    if constexpr (Id == ExtensionId::PDFProcessor) binding::ext::PDFProcessor::Terminate();
    if constexpr (Id == ExtensionId::XPS2PDF) binding::ext::XPS2PDF::Terminate();
    if constexpr (Id == ExtensionId::DIZavuderir) binding::ext::DIZavuderir::Terminate();
  }
  void End() noexcept {
    if (!initialized_) return;
    initialized_ = false;
    try {
      Terminate();
    } catch (...) {  // an engine shut down meanwhile terminated it with itself
    }
  }
  bool initialized_ = false;
};

constexpr char kProcessorStart[] = "Error initializing PDFProcessor.";

// The flag word of a conversion's save record: the high half, then the low
// half as it is (a value with bit 15 set is no negative number).
std::uint32_t SaveFlagsOf(const PDSaveRecord& record) {
  return (static_cast<std::uint32_t>(record.flags2) << 16) | static_cast<std::uint32_t>(record.flags);
}

// The shared course of the PDF/A and PDF/X conversions; convert makes the
// extension's call on the source, the new handle and the result record.
template <class Call>
std::unique_ptr<CDocument> CloneThrough(const Call& convert, const char* failure, const char16_t* title,
                                        std::uint32_t CDocument::*flagsField) {
  std::lock_guard<std::recursive_mutex> lock(ConverterLock());
  std::unique_ptr<CDocument> made;
  ASErrorCode engineError = 0;
  std::u16string about;  // what the engine's error names (a font and its page)
  PDDoc handle = nullptr;
  try {
    ExtensionUse<ExtensionId::PDFProcessor> use(kProcessorStart);
    handle = binding::PDModel::CreateDocument();
    PDSaveRecord result;
    ASUns16 converted = 0;
    engineError = CatchEngineError([&] { converted = convert(&handle, &result); });
    if (engineError != 0) {
      const char* detail = binding::Core::GetErrorDetail();
      if (detail != nullptr) about = kestrel::framework::UTF8ToUTF16Lenient(detail);
    }
    if (converted != 0 && engineError == 0) {
      const PDDoc taken = handle;
      handle = nullptr;
      made = std::make_unique<CDocument>(taken);
      made->PendingMajorVersion = result.major;
      made->PendingMinorVersion = result.minor;
      (*made).*flagsField = SaveFlagsOf(result);
    }
  } catch (...) {
    if (handle != nullptr) {
      try {
        binding::release::PDModel::CloseDocument(handle);
      } catch (...) {  // closed with its engine already
      }
    }
    throw std::runtime_error(failure);
  }
  if (handle != nullptr) binding::PDModel::CloseDocument(handle);
  if (engineError != 0) throw kestrel::framework::KestrelLibraryError(engineError, title, about, u"");
  return made;
}

// Destroys an engine text when it goes, also when the operation fails.
struct HeldText {
  ASText text = nullptr;
  ~HeldText() {
    if (text == nullptr) return;
    try {
      binding::release::ASExtra::DestroyText(text);
    } catch (...) {  // gone with its engine
    }
  }
};

ASText TextOf(const std::u16string& text) {
  return binding::ASExtra::TextFromUnicode(text.c_str(), kTextUTF16HostEndian);
}

}  // namespace

std::unique_ptr<CDocument> ConvertToPDFA(const CDocument& document, std::int32_t type,
                                         const CPDFAConvertParams& params) {
  PDFAConversionRecord record;
  record.removeAllAnnotations = params.GetRemoveAllAnnotations() ? 1 : 0;
  record.failOnFontErrors = params.GetIgnoreFontErrors() ? 0 : 1;
  record.abortIfXFA = params.GetAbortIfXFAIsPresent() ? 1 : 0;
  record.noValidationErrors = params.GetNoValidationErrors() ? 1 : 0;
  record.rasterizationResolution = params.GetRasterizationResolution();
  const PDDoc source = document.GetPDDoc();
  return CloneThrough(
      [&](PDDoc* handle, PDSaveRecord* result) {
        return binding::ext::PDFProcessor::ConvertToPDFA(source, handle, type, &record, result);
      },
      "Could not convert the document to PDF/A.", u"Document.CloneAsPDFADocument failed.",
      &CDocument::CloneAsPDFADocumentSaveFlags);
}

std::unique_ptr<CDocument> ConvertToPDFX(const CDocument& document, std::int32_t type,
                                         const CPDFXConvertParams& params) {
  PDFXConversionRecord record;
  record.removeAllAnnotations = params.GetRemoveAllAnnotations() ? 1 : 0;
  record.abortIfXFA = params.GetAbortIfXFAIsPresent() ? 1 : 0;
  const PDDoc source = document.GetPDDoc();
  return CloneThrough(
      [&](PDDoc* handle, PDSaveRecord* result) {
        return binding::ext::PDFProcessor::ConvertToPDFX(source, handle, type, &record, result);
      },
      "Could not convert the document to PDF/X.", u"Document.CloneAsPDFXDocument failed.",
      &CDocument::CloneAsPDFXDocumentSaveFlags);
}

PDDoc ConvertXPSToPDF(const std::u16string& path, CXPSConvertParams params) {
  // The settings file is looked for on this system's own file names (UTF-8).
  const std::string settings = kestrel::framework::UTF16ToUTF8(params.GetPathToSettingsFile());
  struct stat status {};
  if (::stat(settings.c_str(), &status) != 0) throw std::runtime_error("The specified .joboptions file does not exist!");
  std::lock_guard<std::recursive_mutex> lock(XPSConverterLock());
  struct HeldCabinet {
    ASCab cabinet = nullptr;
    ~HeldCabinet() {
      if (cabinet == nullptr) return;
      try {
        binding::release::ASExtra::DestroyCabinet(cabinet);
      } catch (...) {  // gone with its engine
      }
    }
  } cabinet;
  cabinet.cabinet = binding::ASExtra::NewCabinet();
  for (const auto& [key, value] : {std::pair<const char*, std::u16string>{"PDFSettingsLang", u"ENU"},
                                   {"PDFSettings", params.GetPathToSettingsFile()}}) {
    HeldText text{TextOf(value)};
    binding::ASExtra::PutTextInCabinet(cabinet.cabinet, key, text.text);
    text.text = nullptr;  // the cabinet's now
  }
  PDDoc result = nullptr;
  {
    ExtensionUse<ExtensionId::XPS2PDF> use("Error initializing XPS converter.");
    EnginePathName name(path);
    binding::ext::XPS2PDF::ConvertXPS(cabinet.cabinet, 0, name.Get(), 0, &result, 0);
  }
  if (result == nullptr) throw kestrel::framework::InternalError("XPS to PDF conversion failed. No document was created.");
  return result;
}

std::int32_t FlattenDocumentTransparency(const CDocument& document, const CFlattenTransparencyParams& params,
                                         std::int32_t first, std::int32_t last) {
  FlattenerSettingsRecord settings;
  settings.useTextOutlines = params.GetUseTextOutlines() ? 1 : 0;
  settings.convertStrokesToOutlines = params.GetConvertStrokesToOutlines() ? 1 : 0;
  settings.clipComplexRegions = params.GetClipComplexRegions() ? 1 : 0;
  settings.internalDPI = static_cast<float>(params.GetInternalDPI());
  settings.externalDPI = static_cast<float>(params.GetExternalDPI());
  settings.preserveOverprint = params.GetPreserveOverprint() ? 1 : 0;
  settings.maxPageFlatteningTime = params.GetMaxPageFlatteningTime();
  FlattenerRecord record;
  record.settings = &settings;
  record.quality = static_cast<float>(params.GetQuality());
  record.colorCompression = params.GetColorCompressionScheme();
  record.grayCompression = params.GetGrayCompressionScheme();
  record.monoCompression = params.GetMonoCompressionScheme();
  record.colorImageQuality = params.GetColorImageQuality();
  record.grayImageQuality = params.GetGrayImageQuality();
  HeldText description;
  if (!params.GetProfileDescription().empty()) description.text = TextOf(params.GetProfileDescription());
  record.profileDescription = description.text;
  const PDDoc doc = document.GetPDDoc();
  if (last == -2) last = binding::PDModel::GetNumPages(doc) - 1;
  ASInt32 result = 0;
  ExtensionUse<ExtensionId::DIZavuderir> use("Error initializing PDF flattener.");
  binding::ext::DIZavuderir::FlattenPages(doc, first, last, &result, &record);
  return result;
}

}  // namespace kestrel
