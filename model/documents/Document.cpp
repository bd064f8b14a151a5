#include "model/documents/Document.h"

#include <boost/make_shared.hpp>
#include <boost/thread/tss.hpp>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/include/KestrelDocumentTypes.h"
#include "model/annotations/DocumentRedactions.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EngineText.h"
#include "model/binding/Library.h"
#include "model/documents/Attachments.h"
#include "model/documents/DocumentLabels.h"
#include "model/documents/DocumentOpen.h"
#include "model/documents/DocumentSave.h"
#include "model/documents/DocumentSecurity.h"
#include "model/documents/Page.h"
#include "model/fonts/DocumentFonts.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/navigation/Navigation.h"
#include "model/objects/NameTree.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"
#include "model/optional_content/DocumentOptionalContent.h"
#include "model/optional_content/OptionalContentFlattening.h"
#include "model/output/DocumentConvert.h"
#include "model/output/DocumentPrint.h"
#include "model/output/Watermark.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;
using kestrel::framework::WrappedWeakPtr;

namespace {

using DocumentMap = std::map<PDDoc, WrappedWeakPtr<CDocumentImpl>>;

// Never destroyed, so nothing is released from it at process exit (see
// HasPerThreadImplementation).
boost::thread_specific_ptr<DocumentMap>& MapSlot() {
  static auto* slot = new boost::thread_specific_ptr<DocumentMap>;
  return *slot;
}

// The thread's map; created on demand only when create is set.
DocumentMap* LookUpDocumentMap(bool create) {
  auto& slot = MapSlot();
  if (slot.get() == nullptr && create) slot.reset(new DocumentMap);
  return slot.get();
}

void ReleaseDocumentReference(PDDoc doc) { binding::PDModel::ReleaseDocument(doc); }

// A stopped engine's document handles mean nothing to the next engine of
// the thread; its map goes with it, so no new handle can find a disposed
// implementation.
const bool kDropsMapAtEngineStop = [] {
  AddEngineStopHook([] { MapSlot().reset(); });
  return true;
}();

}  // namespace

// ---- CDocumentImpl ----

CDocumentImpl::CDocumentImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

CDocumentImpl::~CDocumentImpl() {
  try {
    OnDispose();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CDocumentImpl::OnDispose() {
  DisposeConnectedChildren();
  bool missing = false;
  if (pdDoc_ != nullptr) {
    if (DocumentMap* map = LookUpDocumentMap(false)) {
      auto entry = map->find(pdDoc_);
      if (entry != map->end()) {
        map->erase(entry);
      } else {
        missing = true;
      }
    }
    const PDDoc doc = pdDoc_;
    pdDoc_ = nullptr;
    const ASFile file = engineFile;
    engineFile = nullptr;
    try {
      binding::PDModel::CloseDocument(doc);
    } catch (...) {
      // The file goes all the same; the document's failure is the one reported.
      if (file != nullptr) {
        try {
          binding::OrbiSupport::FileClose(file);
        } catch (...) {
        }
      }
      throw;
    }
    if (file != nullptr) binding::OrbiSupport::FileClose(file);
  }
  password.reset();
  if (missing) throw kestrel::framework::InternalError("Document not found in known documents");
}

// ---- the map ----

DocumentLink RegisterDocumentImpl(PDDoc doc) {
  EngineHandleGuard<PDDoc> reference(&ReleaseDocumentReference, doc);
  kestrel::framework::GetThreadDisposalManager()->ProcessPending(true);
  DocumentMap& map = *LookUpDocumentMap(true);

  auto entry = map.find(doc);
  if (entry != map.end()) {
    if (boost::shared_ptr<CDocumentImpl> known = entry->second.Lock()) {
      if (auto disposer = known->GetDisposer()) return {known, std::move(disposer)};
      // No handle holds it any more and its disposal has not run yet.
      known->OnDispose();
    }
  }

  boost::shared_ptr<CDocumentImpl> impl = kestrel::framework::AdoptImplementation(new CDocumentImpl);
  Disposable::Disposer disposer = impl->CreateDisposer();
  map[doc] = WrappedWeakPtr<CDocumentImpl>(boost::weak_ptr<CDocumentImpl>(impl));
  impl->Bind(doc);
  reference.Dismiss();
  return {impl, std::move(disposer)};
}

boost::shared_ptr<CDocumentImpl> LookUpDocumentImpl(PDDoc doc) {
  DocumentMap* map = LookUpDocumentMap(false);
  if (map == nullptr) return nullptr;
  auto entry = map->find(doc);
  return entry == map->end() ? nullptr : entry->second.Lock();
}

void RaiseDocumentError(std::int32_t code, const std::u16string& title) {
  throw kestrel::framework::KestrelLibraryError(code, title, u"", u"");
}

// ---- CDocument ----

CDocument::CDocument(DocumentLink link) : HasImplementation(link.impl, std::move(link.disposer)), Container(ContainerPart()) {}

CDocument::CDocument() : CDocument(RegisterDocumentImpl(binding::PDModel::CreateDocument())) {}

CDocument::CDocument(PDDoc doc) : CDocument(RegisterDocumentImpl(doc)) {}

CDocument::CDocument(const boost::shared_ptr<CDocumentImpl>& impl)
    : HasImplementation(impl), Container(ContainerPart()) {}

// Opened from files and .NET streams, with and without a password.

CDocument::CDocument(const std::u16string& path) : CDocument(RegisterDocumentImpl(OpenPath(path))) {
  Impl()->fileName = boost::make_shared<UTF16String>(path);
}

CDocument::CDocument(const std::u16string& path, const std::u16string& password, std::int32_t operation, bool flag)
    : CDocument([&] {
        OpenAuthorization auth;
        auth.operation = operation;
        auth.password = kestrel::framework::ToNarrowPasswordString(password);
        return RegisterDocumentImpl(OpenPathWithPassword(path, auth, flag));
      }()) {
  Impl()->fileName = boost::make_shared<UTF16String>(path);
  Impl()->password = boost::make_shared<UTF16String>(password);
}

CDocument::CDocument(ASFile file, CDotNetStreamFile*)
    : CDocument(RegisterDocumentImpl(binding::PDModel::OpenDocumentFromFile(file, nullptr, 1))) {
  Impl()->engineFile = file;
}

CDocument::CDocument(ASFile file, CDotNetStreamFile*, const std::u16string& password, std::int32_t operation,
                     bool flag)
    : CDocument([&] {
        OpenAuthorization auth;
        auth.operation = operation;
        auth.password = kestrel::framework::ToNarrowPasswordString(password);
        return RegisterDocumentImpl(OpenFileWithPassword(file, auth, flag));
      }()) {
  Impl()->password = boost::make_shared<UTF16String>(password);
  Impl()->engineFile = file;
}

CDocument::~CDocument() { FacadeWatch::FacadeDeleted(this); }

// Asked for every object made in the document: the guard runs, without a
// share of the implementation taken for the call.
PDDoc CDocument::GetPDDoc() const {
  return Impl().Read([](const CDocumentImpl& impl) { return impl.GetPDDoc(); });
}

void CDocument::Close() { Impl()->OnDispose(); }

CDocument* CDocument::FindByPDDoc(PDDoc doc) {
  boost::shared_ptr<CDocumentImpl> impl = LookUpDocumentImpl(doc);
  if (!impl) return nullptr;
  impl->CheckValid();
  return new CDocument(impl);
}

// ---- optional content ----

std::vector<COptionalContentGroup> CDocument::GetOptionalContentGroups() const {
  return DocumentOptionalContent(*this).Groups();
}

std::vector<COptionalContentConfig> CDocument::GetOptionalContentConfigs() const {
  return DocumentOptionalContent(*this).Configs();
}

COptionalContentConfig CDocument::GetDefaultOptionalContentConfig() const {
  return DocumentOptionalContent(*this).DefaultConfig();
}

COptionalContentContext CDocument::GetOptionalContentContext() const {
  return DocumentOptionalContent(*this).Context();
}

void CDocument::RemoveOCG(COptionalContentGroup group) const { DocumentOptionalContent(*this).RemoveGroup(group); }

bool CDocument::FlattenOptionalContent(COptionalContentContext context) {
  return kestrel::FlattenOptionalContent(GetPDDoc(), context.GetEngineContext());
}

bool CDocument::FlattenOptionalContent() { return FlattenOptionalContent(GetOptionalContentContext()); }

// ---- redaction ----

bool CDocument::ApplyRedactions(CRedaction* redaction) { return kestrel::ApplyRedactions(*this, redaction); }

// ---- watermarks ----

void CDocument::Watermark(const CPage& page, CWatermarkParams& params) { PlaceWatermark(*this, page, params); }

void CDocument::Watermark(CWatermarkTextParams& text, CWatermarkParams& params) { PlaceWatermark(*this, text, params); }

// ---- saving ----

void CDocument::Save(std::int32_t flags, const std::u16string& path) { Save(flags, path, nullptr, nullptr); }

void CDocument::Save(std::int32_t flags, const std::u16string& path, CProgressMonitor* monitor, CCancelProc* cancel) {
  SaveDocumentToPath(*this, flags, path, monitor, cancel);
}

void CDocument::Save(std::int32_t flags) { Save(flags, static_cast<CProgressMonitor*>(nullptr), nullptr); }

void CDocument::Save(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel) {
  const boost::shared_ptr<UTF16String> name = Impl()->fileName;
  // A document made from an XPS file names it, but is no PDF of it.
  if (!name || Impl()->fileNameIsXps) throw std::runtime_error("Document does not have a saved filename");
  Save(flags, UTF16String(*name), monitor, cancel);
}

void CDocument::Save(std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem) {
  Save(flags, stream, fileSystem, nullptr, nullptr);
}

void CDocument::Save(std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem, CProgressMonitor* monitor,
                     CCancelProc* cancel) {
  SaveDocumentToStream(*this, flags, stream, fileSystem, monitor, cancel);
}

void CDocument::CheckStreamSaveFlags(std::int32_t flags) { CheckFlagsForStreamSave(*this, flags); }

void CDocument::CompleteFontsForSave() { DocumentFonts(*this).CompleteForSave(); }

// ---- fonts ----

void CDocument::EmbedFonts() { EmbedFonts(0, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags) { EmbedFonts(flags, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel, CReportProc* report) {
  DocumentFonts(*this).Embed(flags, monitor, cancel, report);
}

void CDocument::EmbedFonts(std::vector<CFont>& fonts) { EmbedFonts(fonts, 0, nullptr, nullptr, nullptr); }

void CDocument::EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags) {
  EmbedFonts(fonts, flags, nullptr, nullptr, nullptr);
}

void CDocument::EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags, CProgressMonitor* monitor,
                           CCancelProc* cancel, CReportProc* report) {
  DocumentFonts(*this).Embed(fonts, flags, monitor, cancel, report);
}

std::vector<CFont> CDocument::GetFonts(std::int32_t firstPage, std::int32_t lastPage) const {
  return DocumentFonts(*this).GetFonts(firstPage, lastPage);
}

std::vector<CFont> CDocument::GetLoadedFonts() { return DocumentFonts(*this).GetLoadedFonts(); }

// ---- security ----

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second) {
  Secure(permissions, first, second, 0, true);
}

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
                       std::int32_t type) {
  Secure(permissions, first, second, type, true);
}

void CDocument::Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
                       std::int32_t type, bool flag) {
  DocumentSecurity(*this).Secure(permissions, first, second, type, flag);
}

void CDocument::Unsecure() { DocumentSecurity(*this).Unsecure(); }

bool CDocument::PermRequest(std::int32_t operation) { return DocumentSecurity(*this).PermRequest(operation); }

bool CDocument::PermRequest(const std::u16string& password, std::int32_t operation) {
  return DocumentSecurity(*this).PermRequest(password, operation);
}

// ---- the information dictionary, the base URI and the XMP metadata ----
//
// Texts go to the engine as its text objects, each destroyed before the
// member returns.

namespace {

void FreeEngineMemory(char* block) { binding::OrbiSupport::Free(block); }

// Adopts a text the engine returned and gives its content.
std::u16string TakeText(ASText text) { return EngineText(text).GetWString(); }

}  // namespace

std::u16string CDocument::GetInfo(const std::u16string& key) const {
  const PDDoc doc = GetPDDoc();
  EngineText keyText(key);
  EngineText value;
  // Held in the guard, so it is freed on every path.
  char* keyBytes = binding::ASExtra::TextGetEncoded(keyText.Get(), kTextEncodingUTF8);
  EngineGuard<char*> keyGuard(&FreeEngineMemory, keyBytes);
  if (binding::PDModel::GetInfoLength(doc, keyBytes, nullptr, 0) == 0) return {};
  binding::PDModel::GetInfoText(doc, keyText.Get(), value.Get());
  return value.GetWString();
}

void CDocument::SetInfo(const std::u16string& key, const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText keyText(key);
  EngineText valueText(value);
  binding::PDModel::SetInfoText(doc, keyText.Get(), valueText.Get());
}

CPDFDict* CDocument::GetInfoDict() {
  const CosObj info = binding::Cos::DocGetInfoDict(binding::PDModel::GetCosDoc(GetPDDoc()));
  return new CPDFDict(*this, info);
}

std::u16string CDocument::GetBaseURI() {
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(GetPDDoc()));
  if (!binding::Cos::DictHasKeyByText(root, "URI")) return {};
  const CosObj base = binding::Cos::DictGetByText(binding::Cos::DictGetByText(root, "URI"), "Base");
  ASInt32 length = 0;
  return ToWideString(binding::Cos::StringBytes(base, &length));
}

void CDocument::SetBaseURI(const std::u16string& uri) {
  const std::string narrow = ToNarrowString(uri);
  const CosDoc cosDoc = binding::PDModel::GetCosDoc(GetPDDoc());
  const CosObj text = binding::Cos::NewString(cosDoc, 0, narrow.data(), static_cast<ASInt32>(narrow.size()));
  const CosObj root = binding::Cos::DocGetRoot(cosDoc);
  if (binding::Cos::DictHasKeyByText(root, "URI")) {
    binding::Cos::DictPutByText(binding::Cos::DictGetByText(root, "URI"), "Base", text);
    return;
  }
  const CosObj dict = binding::Cos::NewDict(cosDoc, 0, 1);
  binding::Cos::DictPutByText(dict, "Base", text);
  binding::Cos::DictPutByText(root, "URI", dict);
}

std::u16string CDocument::GetXMPMetadata() { return TakeText(binding::PDMetadata::GetXMP(GetPDDoc())); }

void CDocument::SetXMPMetadata(const std::u16string& xmp) {
  const PDDoc doc = GetPDDoc();
  EngineText text(xmp);
  binding::PDMetadata::SetXMP(doc, text.Get());
}

std::u16string CDocument::GetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& path) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return TakeText(binding::PDMetadata::GetProperty(doc, ns.Get(), name.Get()));
}

void CDocument::SetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                                       const std::u16string& path, const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText prefix(namespacePrefix);
  EngineText name(path);
  EngineText text(value);
  binding::PDMetadata::SetProperty(doc, ns.Get(), prefix.Get(), name.Get(), text.Get());
}

std::u16string CDocument::GetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& path,
                                                  std::int32_t index) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return TakeText(binding::PDMetadata::GetArrayItem(doc, ns.Get(), name.Get(), index));
}

void CDocument::SetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                                        const std::u16string& path, std::int32_t index,
                                        const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText prefix(namespacePrefix);
  EngineText name(path);
  EngineText text(value);
  binding::PDMetadata::SetArrayItem(doc, ns.Get(), prefix.Get(), name.Get(), index, text.Get());
}

std::int32_t CDocument::CountXMPMetadataArrayItems(const std::u16string& nameSpace,
                                                   const std::u16string& path) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return binding::PDMetadata::CountArrayItems(doc, ns.Get(), name.Get());
}

void CDocument::MergeXMPKeywords() { binding::PDMetadata::MergeKeywords(GetPDDoc()); }

std::u16string CDocument::GetMergedXMPKeywords() {
  return TakeText(binding::PDMetadata::GetMergedKeywords(GetPDDoc()));
}

// ---- properties: each read from the engine when asked ----

namespace {

bool FlagOf(PDDoc doc, ASUns32 mask) { return (binding::PDModel::GetDocumentFlags(doc) & mask) != 0; }

// Sets or clears the bits of mask, leaving the others as the engine has
// them.
void SetFlag(PDDoc doc, ASUns32 mask, bool value) {
  if (value) {
    binding::PDModel::SetDocumentFlags(doc, mask);
  } else {
    binding::PDModel::ClearDocumentFlags(doc, mask);
  }
}

// One identifier of the trailer's pair: the first or the second.
std::unique_ptr<std::vector<unsigned char>> Identifier(PDDoc doc, bool second) {
  const CosDoc cos = binding::PDModel::GetCosDoc(doc);
  const char* bytes = nullptr;
  ASInt32 length = 0;
  const ASBool found = second ? binding::Cos::DocGetID(cos, nullptr, &bytes, nullptr, &length)
                              : binding::Cos::DocGetID(cos, &bytes, nullptr, &length, nullptr);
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
  binding::PDModel::GetVersion(GetPDDoc(), &major, &minor);
  return major;
}

std::int16_t CDocument::GetMinorVersion() const {
  ASInt16 major = 0;
  ASInt16 minor = 0;
  binding::PDModel::GetVersion(GetPDDoc(), &major, &minor);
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
  binding::PDModel::GetVersion(GetPDDoc(), &major, &minor);
  return kestrel::framework::ToWideString(std::to_string(major) + "." + std::to_string(minor));
}

int CDocument::GetCompressionLevel() const {
  const CosDoc cos = binding::PDModel::GetCosDoc(GetPDDoc());
  if (binding::Cos::DocHasObjectStreams(cos) != 0) return 2;
  return binding::Cos::DocHasFlateStreams(cos) != 0 ? 1 : 0;
}

int CDocument::GetPageMode() const { return binding::PDModel::GetPageMode(GetPDDoc()); }

void CDocument::SetPageMode(int mode) { binding::PDModel::SetPageMode(GetPDDoc(), mode); }

std::unique_ptr<std::vector<unsigned char>> CDocument::GetInstanceID() const { return Identifier(GetPDDoc(), false); }

std::unique_ptr<std::vector<unsigned char>> CDocument::GetPermanentID() const { return Identifier(GetPDDoc(), true); }

std::int32_t CDocument::GetPermissionFlags() const {
  const SecurityData* security = binding::PDModel::GetSecurityData(GetPDDoc());
  return security == nullptr ? 0 : static_cast<std::int32_t>(security->permissions);
}

std::unique_ptr<UTF16String> CDocument::GetFileName() const {
  const boost::shared_ptr<UTF16String>& name = Impl()->fileName;
  return name ? std::make_unique<UTF16String>(*name) : nullptr;
}

// ---- pages: each member is one engine call, with the arguments as given;
// the engine checks them ----

std::int32_t CDocument::GetNumPages() const { return binding::PDModel::GetNumPages(GetPDDoc()); }

CPage CDocument::GetPage(std::int32_t index) const { return CPage(*this, index); }

CPage CDocument::CreatePage(std::int32_t index, const CRect& mediaBox) const { return CPage(*this, index, mediaBox); }

void CDocument::InsertPages(std::int32_t afterPage, const CDocument& source, std::int32_t sourceFirstPage,
                            std::int32_t pageCount, std::int32_t flags) {
  const PDDoc doc = GetPDDoc();
  binding::PDModel::InsertPages(doc, afterPage, source.GetPDDoc(), sourceFirstPage, pageCount, flags, nullptr, nullptr,
                               nullptr, nullptr);
}

void CDocument::ReplacePages(std::int32_t firstPage, const CDocument& source, std::int32_t sourceFirstPage,
                             std::int32_t pageCount, bool mergeFlag) {
  const PDDoc doc = GetPDDoc();
  binding::PDModel::ReplacePages(doc, firstPage, source.GetPDDoc(), sourceFirstPage, pageCount, mergeFlag ? 1 : 0,
                                nullptr, nullptr, nullptr, nullptr);
}

void CDocument::DeletePages(std::int32_t firstPage, std::int32_t lastPage) {
  binding::PDModel::DeletePages(GetPDDoc(), firstPage, lastPage, nullptr, nullptr);
}

void CDocument::MovePage(std::int32_t afterPage, std::int32_t page) {
  binding::PDModel::MovePage(GetPDDoc(), afterPage, page);
}

bool CDocument::ColorConvertPages(const CColorConvertParams& params) const {
  bool any = false;
  const std::int32_t count = GetNumPages();
  for (std::int32_t i = 0; i < count; ++i) any = GetPage(i).ColorConvertContent(params) || any;
  return any;
}

// ---- page labels ----

std::vector<CPageLabel> CDocument::GetPageLabels() const { return DocumentLabels(*this).Get(); }

void CDocument::SetPageLabels(std::vector<CPageLabel> labels) { DocumentLabels(*this).Set(labels); }

std::u16string CDocument::FindLabelForPageNum(std::int32_t page) const { return DocumentLabels(*this).LabelOf(page); }

std::int32_t CDocument::FindPageNumForLabel(std::u16string label) const { return DocumentLabels(*this).PageOf(label); }

// ---- lookups: the catalog, objects by number and the walk of every
// indirect object, the outline, and the document's name trees ----

namespace {

ASAtom TreeAtom(const std::u16string& name) {
  return binding::Core::AtomFromString(ToNarrowString(name).c_str());
}

}  // namespace

CPDFDict* CDocument::GetRoot() {
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(GetPDDoc()));
  return new CPDFDict(*this, root);
}

CBookmark CDocument::GetBookmarkRoot() { return DocumentBookmarkRoot(*this); }

CBookmark* CDocument::FindBookmark(const std::u16string& title, std::int32_t depth) {
  return FindDocumentBookmark(*this, title, depth);
}

CPDFObject* CDocument::FindPDFObjectByID(std::int32_t id) const {
  const CosObj object = binding::Cos::DocGetObjByNumber(binding::PDModel::GetCosDoc(GetPDDoc()), id);
  return CreatePDFObject(this, object);
}

bool CDocument::EnumIndirectPDFObjects(CPDFObjectEnumProc& proc) {
  // The procedure may delete this facade or close the document: the walk
  // holds its own handle on the document, under which the objects are made,
  // and each call first checks that the document is still there.
  const CDocument holder(*this);
  const auto impl = holder.Impl();
  const PDFObjectEnumData data(&proc, &holder, impl.Get().get());
  const CosDoc cosDoc = binding::PDModel::GetCosDoc(holder.GetPDDoc());
  return binding::Cos::DocEnumIndirect(cosDoc, &PDFObjectEnumCallback, const_cast<PDFObjectEnumData*>(&data)) != 0;
}

CNameTree* CDocument::GetNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  CosObj tree{};
  binding::PDModel::GetNameTree(GetPDDoc(), atom, &tree);
  if (binding::PDModel::NameTreeIsValid(binding::PDModel::NameTreeFromCosObj(tree)) == 0) return nullptr;
  return new CNameTree(*this, tree);
}

CNameTree* CDocument::CreateNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  CosObj tree{};
  binding::PDModel::CreateNameTree(GetPDDoc(), atom, &tree);
  return new CNameTree(*this, tree);
}

void CDocument::RemoveNameTree(const std::u16string& name) {
  const ASAtom atom = TreeAtom(name);
  binding::PDModel::RemoveNameTree(GetPDDoc(), atom);
}

// ---- attachments and collections ----

std::vector<boost::shared_ptr<CFileAttachment>> CDocument::GetAttachments() { return ListAttachments(*this); }

CCollection* CDocument::GetCollection() {
  const EngineCollection collection = binding::PDModel::GetCollection(GetPDDoc());
  if (binding::PDModel::CollectionIsValid(collection) == 0) return nullptr;
  return new CCollection(collection);
}

void CDocument::CreateCollection() { binding::PDModel::CreateCollection(GetPDDoc()); }

void CDocument::RemoveCollection() { binding::PDModel::RemoveCollection(GetPDDoc()); }

// ---- conversions ----

CDocument::CDocument(const std::u16string& xpsPath, const CXPSConvertParams& params)
    : CDocument(RegisterDocumentImpl(ConvertXPSToPDF(xpsPath, params))) {
  Impl()->fileName = boost::make_shared<UTF16String>(xpsPath);
  Impl()->fileNameIsXps = true;
}

std::unique_ptr<CDocument> CDocument::CloneAsPDFADocument(std::int32_t type, CPDFAConvertParams params) {
  return ConvertToPDFA(*this, type, params);
}

std::unique_ptr<CDocument> CDocument::CloneAsPDFXDocument(std::int32_t type, CPDFXConvertParams params) {
  return ConvertToPDFX(*this, type, params);
}

std::int32_t CDocument::FlattenTransparency(CFlattenTransparencyParams params, std::int32_t first,
                                            std::int32_t last) {
  return FlattenDocumentTransparency(*this, params, first, last);
}

std::int32_t CDocument::FlattenTransparency(CFlattenTransparencyParams params) {
  return FlattenTransparency(std::move(params), 0, -2);
}

std::int32_t CDocument::FlattenTransparency() { return FlattenTransparency(CFlattenTransparencyParams(), 0, -2); }

// ---- printing ----

void CDocument::ExportAsPostScript(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
                                   const std::u16string& path) {
  ExportDocumentAsPostScript(*this, params, cancel, progress, path);
}

void CDocument::Print(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress) {
  PrintDocument(*this, params, cancel, progress);
}

void CDocument::PrintToFile(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
                            const std::u16string& path) {
  PrintDocumentToFile(*this, params, cancel, progress, path);
}

}  // namespace kestrel
