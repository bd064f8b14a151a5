// The document's properties: flags, versions, compression, page mode,
// identifiers, permissions and file name, each read from the engine when
// asked.
#include <stdexcept>
#include <string>

#include "KestrelDocumentTypes.h"
#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"

namespace kestrel {

namespace {

bool FlagOf(PDDoc doc, ASUns32 mask) { return (engine::PDModel::GetDocumentFlags(doc) & mask) != 0; }

// Sets or clears the bits of mask, leaving the others as the engine has
// them.
void SetFlag(PDDoc doc, ASUns32 mask, bool value) {
  if (value) {
    engine::PDModel::SetDocumentFlags(doc, mask);
  } else {
    engine::PDModel::ClearDocumentFlags(doc, mask);
  }
}

// One identifier of the trailer's pair: the first or the second.
std::unique_ptr<std::vector<unsigned char>> Identifier(PDDoc doc, bool second) {
  const CosDoc cos = engine::PDModel::GetCosDoc(doc);
  const char* bytes = nullptr;
  ASInt32 length = 0;
  const ASBool found = second ? engine::Cos::DocGetID(cos, nullptr, &bytes, nullptr, &length)
                              : engine::Cos::DocGetID(cos, &bytes, nullptr, &length, nullptr);
  if (found == 0) return nullptr;
  auto copy = std::make_unique<std::vector<unsigned char>>();
  if (length > 0 && bytes != nullptr) {
    const auto* first = reinterpret_cast<const unsigned char*>(bytes);
    copy->assign(first, first + length);
  }
  return copy;
}

}  // namespace

#define KESTREL_DOCUMENT_FLAG_GET(Name, mask) \
  bool CDocument::Get##Name() const { return FlagOf(GetPDDoc(), mask); }
#define KESTREL_DOCUMENT_FLAG_SET(Name, mask) \
  void CDocument::Set##Name(bool value) { SetFlag(GetPDDoc(), mask, value); }

KESTREL_DOCUMENT_FLAG_GET(NeedsSave, kDocNeedsSave)
KESTREL_DOCUMENT_FLAG_SET(NeedsSave, kDocNeedsSave)
KESTREL_DOCUMENT_FLAG_GET(RequiresFullSave, kDocRequiresFullSave)
KESTREL_DOCUMENT_FLAG_SET(RequiresFullSave, kDocRequiresFullSave)
KESTREL_DOCUMENT_FLAG_GET(IsModified, kDocIsModified)
KESTREL_DOCUMENT_FLAG_GET(DeleteOnClose, kDocDeleteOnClose)
KESTREL_DOCUMENT_FLAG_SET(DeleteOnClose, kDocDeleteOnClose)
KESTREL_DOCUMENT_FLAG_GET(WasRepaired, kDocWasRepaired)
KESTREL_DOCUMENT_FLAG_GET(MajorVersionIsNewerThanCurrentLibrary, kDocMajorVersionNewer)
KESTREL_DOCUMENT_FLAG_GET(MinorVersionIsNewerThanCurrentLibrary, kDocMinorVersionNewer)
KESTREL_DOCUMENT_FLAG_GET(VersionIsOlderThanCurrentLibrary, kDocVersionOlder)
KESTREL_DOCUMENT_FLAG_GET(SuppressErrors, kDocSuppressErrors)
KESTREL_DOCUMENT_FLAG_SET(SuppressErrors, kDocSuppressErrors)
KESTREL_DOCUMENT_FLAG_GET(IsEmbedded, kDocIsEmbedded)
KESTREL_DOCUMENT_FLAG_SET(IsEmbedded, kDocIsEmbedded)
KESTREL_DOCUMENT_FLAG_GET(IsLinearized, kDocIsLinearized)
KESTREL_DOCUMENT_FLAG_GET(IsOptimized, kDocIsOptimized)
KESTREL_DOCUMENT_FLAG_SET(IsOptimized, kDocIsOptimized)
KESTREL_DOCUMENT_FLAG_GET(IsPxDF, kDocIsPxDF)

#undef KESTREL_DOCUMENT_FLAG_GET
#undef KESTREL_DOCUMENT_FLAG_SET

std::int16_t CDocument::GetMajorVersion() const {
  ASInt16 major = 0;
  ASInt16 minor = 0;
  engine::PDModel::GetVersion(GetPDDoc(), &major, &minor);
  return major;
}

std::int16_t CDocument::GetMinorVersion() const {
  ASInt16 major = 0;
  ASInt16 minor = 0;
  engine::PDModel::GetVersion(GetPDDoc(), &major, &minor);
  return minor;
}

// The engine document is left alone: the value waits for this facade's
// next save.
void CDocument::SetMinorVersion(std::int16_t value) {
  if (value < 0) throw std::runtime_error("MinorVersion cannot be a negative number.");
  PendingMinorVersion = value;
}

std::u16string CDocument::GetVersionString() const {
  ASInt16 major = 0;
  ASInt16 minor = 0;
  engine::PDModel::GetVersion(GetPDDoc(), &major, &minor);
  return QM::Framework::ToWideString(std::to_string(major) + "." + std::to_string(minor));
}

int CDocument::GetCompressionLevel() const {
  const CosDoc cos = engine::PDModel::GetCosDoc(GetPDDoc());
  if (engine::Cos::DocHasObjectStreams(cos) != 0) return 2;
  return engine::Cos::DocHasFlateStreams(cos) != 0 ? 1 : 0;
}

int CDocument::GetPageMode() const { return engine::PDModel::GetPageMode(GetPDDoc()); }

void CDocument::SetPageMode(int mode) { engine::PDModel::SetPageMode(GetPDDoc(), mode); }

std::unique_ptr<std::vector<unsigned char>> CDocument::GetInstanceID() const { return Identifier(GetPDDoc(), false); }

std::unique_ptr<std::vector<unsigned char>> CDocument::GetPermanentID() const { return Identifier(GetPDDoc(), true); }

std::int32_t CDocument::GetPermissionFlags() const {
  const SecurityData* security = engine::PDModel::GetSecurityData(GetPDDoc());
  return security == nullptr ? 0 : static_cast<std::int32_t>(security->permissions);
}

std::unique_ptr<UTF16String> CDocument::GetFileName() const {
  const boost::shared_ptr<UTF16String>& name = Impl()->fileName;
  return name ? std::make_unique<UTF16String>(*name) : nullptr;
}

}  // namespace kestrel
