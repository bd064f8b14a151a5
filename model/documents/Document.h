// The document: one engine document (PDDoc) per implementation, and on each
// thread at most one implementation per engine document, found through the
// thread's map of known documents.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/KestrelFileSys.h"
#include "engine/include/KestrelTypes.h"
#include "model/documents/PageLabel.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CBookmark;
class CCancelProc;
class CCollection;
class CFileAttachment;
class CFont;
class CDotNetStreamFile;
class CFlattenTransparencyParams;
class CPDFAConvertParams;
class CPDFXConvertParams;
class CXPSConvertParams;
class CProgressMonitor;
class CReportProc;
class CNameTree;
class CPDFDict;
class CPDFObject;
class CPDFObjectEnumProc;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;
using kestrel::framework::WrappedSharedPtr;

// The framework's shared wide string: a document's stored file name and
// password.
using UTF16String = std::u16string;

class CDocumentImpl : public ContainerImpl, public Disposable {
 public:
  // Under the calling thread's library.
  CDocumentImpl();
  ~CDocumentImpl() override;

  // Disposes the document's children, then closes the engine document and
  // forgets it in the thread's map.
  void OnDispose() override;
  // A registered document is valid while it is open.
  bool Valid() override { return !bound_ || pdDoc_ != nullptr; }

  PDDoc GetPDDoc() const { return pdDoc_; }
  void Bind(PDDoc doc) {
    pdDoc_ = doc;
    bound_ = true;
  }

  boost::shared_ptr<UTF16String> fileName;
  boost::shared_ptr<UTF16String> password;
  // The engine file a document opened from a .NET stream reads; closed
  // with the document unless a save let it go.
  ASFile engineFile = nullptr;
  // The stored file name is the XPS file the document was made from, which
  // a save to the stored name must not overwrite.
  bool fileNameIsXps = false;

 private:
  PDDoc pdDoc_ = nullptr;
  bool bound_ = false;
};

// The implementation of an engine document on this thread, with the share
// of its Disposer that a new handle counts on.
struct DocumentLink {
  boost::shared_ptr<CDocumentImpl> impl;
  Disposable::Disposer disposer;
};

// Takes a document handle carrying one engine reference: shares the
// implementation the thread knows for it (and gives the reference back), or
// makes and enters a new one (which keeps it).
DocumentLink RegisterDocumentImpl(PDDoc doc);
// The live implementation the thread knows for a handle, or null; never
// creates the thread's map.
boost::shared_ptr<CDocumentImpl> LookUpDocumentImpl(PDDoc doc);

// Raises the engine error code as a KestrelLibraryError with the title.
[[noreturn]] void RaiseDocumentError(std::int32_t code, const std::u16string& title);

// The client data of the authorisation callback of an open with a
// password (and of a permission request with one).
struct OpenAuthorization {
  std::int32_t operation = 0;  // requested of the engine for the document
  std::string password;        // ANSI code page
  std::int16_t status = 0;     // the engine's answer
  std::int32_t errorCode = 0;  // an engine error caught in the callback
};

// Makes the permission request of the record on the document: 1 when it
// was granted, 0 when not, 0xFFFF when the engine failed (the record then
// holds the error code).
ASBool OpenAuthorizationCallback(PDDoc doc, void* record);

class CPage;
class CColorConvertParams;
struct CRect;

class CDocument;
class COptionalContentConfig;
class COptionalContentContext;
class COptionalContentGroup;
class CRedaction;
class CWatermarkParams;
class CPrintUserParams;
class CPrintCancelProc;
class CPrintProgressProc;
class CWatermarkTextParams;

// Watches a facade while an operation that calls .NET runs on this thread:
// a callback may delete the facade, and the operation then touches it no
// more. Whatever else the operation needs afterwards it holds itself.
class FacadeWatch {
 public:
  explicit FacadeWatch(CDocument& facade);
  ~FacadeWatch();
  FacadeWatch(const FacadeWatch&) = delete;
  FacadeWatch& operator=(const FacadeWatch&) = delete;

  // A completed save's pending versions are written; a deleted facade has
  // none left to clear.
  void ClearPendingVersions() const;
  // Called by every facade's destructor.
  static void FacadeDeleted(const CDocument* facade) noexcept;

 private:
  CDocument* facade_;
  FacadeWatch* outer_;
};

class CDocument : public HasImplementation<CDocumentImpl>, public Container {
 public:
  // A new empty document.
  CDocument();
  // Opens the PDF file at a path. An engine error is raised with the path
  // as title.
  explicit CDocument(const std::u16string& path);
  // Opens it with a password, for a requested operation; flag goes to the
  // engine's open (it allows repairs).
  CDocument(const std::u16string& path, const std::u16string& password, std::int32_t operation, bool flag);
  // Opens the document an engine file on a .NET stream holds; the document
  // closes the file. Engine errors of the password open are titled "Error
  // opening document".
  CDocument(ASFile file, CDotNetStreamFile* stream);
  CDocument(ASFile file, CDotNetStreamFile* stream, const std::u16string& password, std::int32_t operation,
            bool flag);
  // Takes over one engine reference of the handle.
  explicit CDocument(PDDoc doc);
  // Another handle on a known implementation.
  explicit CDocument(const boost::shared_ptr<CDocumentImpl>& impl);
  ~CDocument() override;
  CDocument(const CDocument&) = default;
  CDocument& operator=(const CDocument&) = default;

  PDDoc GetPDDoc() const;
  void Close();

  // Optional content: the document's groups, configurations (the default
  // first), default configuration and its own context. RemoveOCG removes
  // the group from every place this document names it.
  std::vector<COptionalContentGroup> GetOptionalContentGroups() const;
  std::vector<COptionalContentConfig> GetOptionalContentConfigs() const;
  COptionalContentConfig GetDefaultOptionalContentConfig() const;
  COptionalContentContext GetOptionalContentContext() const;
  void RemoveOCG(COptionalContentGroup group) const;
  // Removes what the context (the document's own when none is given)
  // hides, and the optional content itself; true when anything changed.
  bool FlattenOptionalContent(COptionalContentContext context);
  bool FlattenOptionalContent();

  // Applies one redaction mark, or every mark of the document when none
  // is given: what lies under it is removed for good. True on success; an
  // engine error keeps its code under the title "Applying redactions
  // generated an error.".
  bool ApplyRedactions(CRedaction* redaction);

  // Places a page, or a text, as a watermark on the parameters' pages.
  void Watermark(const CPage& page, CWatermarkParams& params);
  void Watermark(CWatermarkTextParams& text, CWatermarkParams& params);

  // Saving. Bit 14 of the flags (CloseAfterSave) closes the document after
  // a successful save, bit 15 and bits 16-31 go to their own fields of the
  // engine's save record, bit 30 skips completing the fonts; bits 0 (a
  // full save, to path; the path becomes the stored name) and 1 (a copy)
  // go to the engine with the others.
  void Save(std::int32_t flags, const std::u16string& path);
  void Save(std::int32_t flags, const std::u16string& path, CProgressMonitor* monitor, CCancelProc* cancel);
  // To the stored file name: "Document does not have a saved filename"
  // when there is none.
  void Save(std::int32_t flags);
  void Save(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel);
  // To a .NET stream through its file system ("QMXFileSys"). Without
  // CloseAfterSave the engine always gets bits 0 and 1 (a full copy).
  void Save(std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem);
  void Save(std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem, CProgressMonitor* monitor,
            CCancelProc* cancel);
  void CompleteFontsForSave();
  void CheckStreamSaveFlags(std::int32_t flags);
  // Font embedding: the engine gives the document's fonts without a
  // program their system fonts' (bit 0x10000 never reaches it). Each
  // callback may be null.
  void EmbedFonts();
  void EmbedFonts(std::int32_t flags);
  void EmbedFonts(std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel, CReportProc* report);
  // A list of fonts: each must be of this document ("Font <name> at
  // position <i> was not obtained from this Document." otherwise, before
  // anything is embedded), unless bit 0x10000 asks for the content fonts
  // the fonts hold to be embedded at once.
  void EmbedFonts(std::vector<CFont>& fonts);
  void EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags);
  void EmbedFonts(std::vector<CFont>& fonts, std::int32_t flags, CProgressMonitor* monitor, CCancelProc* cancel,
                  CReportProc* report);
  // The fonts of pages firstPage to lastPage (their resources, inherited
  // ones too, and the forms they hold), each once; the loaded fonts are
  // those of every page.
  std::vector<CFont> GetFonts(std::int32_t firstPage, std::int32_t lastPage) const;
  std::vector<CFont> GetLoadedFonts();
  // Security for the next save: the owner password (first), the user
  // password (second), either null for none. Types: 0 keeps the
  // document's current encryption (or AES with a 128-bit key for a
  // document without one), 1 and 2 AES with a 256-bit key (revisions 5 and
  // 6); flag: whether the XMP metadata is encrypted too. A secured document
  // changes only for its owner.
  void Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second);
  void Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
              std::int32_t type);
  void Secure(std::int32_t permissions, const std::u16string* first, const std::u16string* second,
              std::int32_t type, bool flag);
  // The next save writes no encryption.
  void Unsecure();
  // Whether the engine permits the operation (a PermOperation), as the
  // document stands or with a password.
  bool PermRequest(std::int32_t operation);
  bool PermRequest(const std::u16string& password, std::int32_t operation);

  // The information dictionary's entries, as text.
  std::u16string GetInfo(const std::u16string& key) const;
  void SetInfo(const std::u16string& key, const std::u16string& value);
  std::u16string GetAuthor() const { return GetInfo(u"Author"); }
  std::u16string GetCreator() const { return GetInfo(u"Creator"); }
  std::u16string GetKeywords() const { return GetInfo(u"Keywords"); }
  std::u16string GetProducer() const { return GetInfo(u"Producer"); }
  std::u16string GetSubject() const { return GetInfo(u"Subject"); }
  std::u16string GetTitle() const { return GetInfo(u"Title"); }
  void SetAuthor(const std::u16string& value) { SetInfo(u"Author", value); }
  void SetCreator(const std::u16string& value) { SetInfo(u"Creator", value); }
  void SetKeywords(const std::u16string& value) { SetInfo(u"Keywords", value); }
  void SetProducer(const std::u16string& value) { SetInfo(u"Producer", value); }
  void SetSubject(const std::u16string& value) { SetInfo(u"Subject", value); }
  void SetTitle(const std::u16string& value) { SetInfo(u"Title", value); }
  // A new dictionary object over the information dictionary.
  CPDFDict* GetInfoDict();
  // The catalog's URI dictionary's Base, in the ANSI code page.
  std::u16string GetBaseURI();
  void SetBaseURI(const std::u16string& uri);
  // XMP metadata: the whole packet, properties and array items of a
  // namespace, and the keywords merged with the information dictionary's.
  std::u16string GetXMPMetadata();
  void SetXMPMetadata(const std::u16string& xmp);
  std::u16string GetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& path) const;
  void SetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                              const std::u16string& path, const std::u16string& value);
  std::u16string GetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& path,
                                         std::int32_t index) const;
  void SetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                               const std::u16string& path, std::int32_t index, const std::u16string& value);
  std::int32_t CountXMPMetadataArrayItems(const std::u16string& nameSpace, const std::u16string& path) const;
  void MergeXMPKeywords();
  std::u16string GetMergedXMPKeywords();
  // A new handle on the thread's document for the engine document, or null.
  static CDocument* FindByPDDoc(PDDoc doc);

  // Properties. The flags are bits of the engine's flag word, read afresh
  // each time; the version is the engine document's, whatever minor
  // version is pending for the next save.
  bool GetNeedsSave() const;
  void SetNeedsSave(bool value);
  bool GetRequiresFullSave() const;
  void SetRequiresFullSave(bool value);
  bool GetIsModified() const;
  bool GetDeleteOnClose() const;
  void SetDeleteOnClose(bool value);
  bool GetWasRepaired() const;
  bool GetMajorVersionIsNewerThanCurrentLibrary() const;
  bool GetMinorVersionIsNewerThanCurrentLibrary() const;
  bool GetVersionIsOlderThanCurrentLibrary() const;
  bool GetSuppressErrors() const;
  void SetSuppressErrors(bool value);
  bool GetIsEmbedded() const;
  void SetIsEmbedded(bool value);
  bool GetIsLinearized() const;
  bool GetIsOptimized() const;
  void SetIsOptimized(bool value);
  bool GetIsPxDF() const;
  std::int16_t GetMajorVersion() const;
  std::int16_t GetMinorVersion() const;
  // Only stores the value for the next save; negative values are refused.
  void SetMinorVersion(std::int16_t value);
  std::u16string GetVersionString() const;
  // 2 when the first compression test holds, 1 when only the second does.
  int GetCompressionLevel() const;
  int GetPageMode() const;
  void SetPageMode(int mode);
  // Copies of the identifiers, or null when the document has none.
  std::unique_ptr<std::vector<unsigned char>> GetInstanceID() const;
  std::unique_ptr<std::vector<unsigned char>> GetPermanentID() const;
  // The permission word of the current security data; 0 without one.
  std::int32_t GetPermissionFlags() const;
  // A copy of the stored file name, or null when there is none.
  std::unique_ptr<UTF16String> GetFileName() const;
  // ---- Pages: zero-based page numbers, checked by the engine ----
  std::int32_t GetNumPages() const;
  CPage GetPage(std::int32_t index) const;
  // Converts the colors of every page in turn (see CPage); false for a
  // document without pages. An error stops it: earlier pages stay converted.
  bool ColorConvertPages(const CColorConvertParams& params) const;
  // After the page at index; -2 appends.
  CPage CreatePage(std::int32_t index, const CRect& mediaBox) const;
  void InsertPages(std::int32_t afterPage, const CDocument& source, std::int32_t sourceFirstPage,
                   std::int32_t pageCount, std::int32_t flags);
  void ReplacePages(std::int32_t firstPage, const CDocument& source, std::int32_t sourceFirstPage,
                    std::int32_t pageCount, bool mergeFlag);
  void DeletePages(std::int32_t firstPage, std::int32_t lastPage);
  void MovePage(std::int32_t afterPage, std::int32_t page);

  // ---- Page labels ----
  // The ranges in page order, each with the last page the engine gives it.
  std::vector<CPageLabel> GetPageLabels() const;
  // Replaces every range; a label that cannot be written (its style,
  // prefix, start or first number) changes nothing.
  void SetPageLabels(std::vector<CPageLabel> labels);
  std::u16string FindLabelForPageNum(std::int32_t page) const;
  // The first page with the label, or -1.
  std::int32_t FindPageNumForLabel(std::u16string label) const;

  // ---- Lookups: new objects the caller owns ----
  CPDFDict* GetRoot();
  // The outline's root (empty when the document has none), and an item
  // found below it by its title, or null.
  CBookmark GetBookmarkRoot();
  CBookmark* FindBookmark(const std::u16string& title, std::int32_t depth = -1);
  // Null for a free or deleted number.
  CPDFObject* FindPDFObjectByID(std::int32_t id) const;
  bool EnumIndirectPDFObjects(CPDFObjectEnumProc& proc);
  // The document's name tree of a name, or null when it has none.
  CNameTree* GetNameTree(const std::u16string& name);
  // The tree of the name, made when there is none.
  CNameTree* CreateNameTree(const std::u16string& name);
  void RemoveNameTree(const std::u16string& name);

  // ---- Attachments and collections ----
  // Every attachment of the "EmbeddedFiles" tree, in key order.
  std::vector<boost::shared_ptr<CFileAttachment>> GetAttachments();
  // A new collection object, or null when the document is no portfolio.
  CCollection* GetCollection();
  void CreateCollection();
  void RemoveCollection();

  // ---- Conversions through the engine's extensions ----
  // Opens an XPS file as a new document; its path is the stored file name,
  // which a save to the stored name does not overwrite.
  CDocument(const std::u16string& xpsPath, const CXPSConvertParams& params);
  // A new PDF/A or PDF/X document of this one (null when the extension
  // made none), carrying the save flags and version to save it with.
  std::unique_ptr<CDocument> CloneAsPDFADocument(std::int32_t type, CPDFAConvertParams params);
  std::unique_ptr<CDocument> CloneAsPDFXDocument(std::int32_t type, CPDFXConvertParams params);
  std::uint32_t RetrieveCloneAsPDFADocumentSaveFlags() const { return CloneAsPDFADocumentSaveFlags; }
  std::uint32_t RetrieveCloneAsPDFXDocumentSaveFlags() const { return CloneAsPDFXDocumentSaveFlags; }
  // Flattens the transparency of pages first to last (-2: the last page);
  // the number the flattener answers.
  std::int32_t FlattenTransparency(CFlattenTransparencyParams params, std::int32_t first, std::int32_t last);
  std::int32_t FlattenTransparency(CFlattenTransparencyParams params);
  std::int32_t FlattenTransparency();
  // ---- Printing and PostScript export ----
  // One engine print job with the user's settings; the cancel and progress
  // objects may be null and are hooked into the settings for the job only.
  // An engine failure is a KestrelLibraryError; an exception of a callback
  // stops the job and is raised after it.
  void ExportAsPostScript(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
                          const std::u16string& path);
  void Print(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress);
  void PrintToFile(CPrintUserParams& params, CPrintCancelProc* cancel, CPrintProgressProc* progress,
                   const std::u16string& path);

  std::int16_t PendingMinorVersion = -1;
  std::int16_t PendingMajorVersion = -1;
  std::uint32_t CloneAsPDFADocumentSaveFlags = 0;
  std::uint32_t CloneAsPDFXDocumentSaveFlags = 0;

 private:
  explicit CDocument(DocumentLink link);
};

}  // namespace kestrel
