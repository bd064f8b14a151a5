/*
 * Loads image files into a list of shared image elements and saves the list back out. Load opens
 * the file, sniffs its format and either imports each TIFF page or lets CImage import the single
 * picture; both routes end in Append. Save checks the rules for the whole list first, then streams
 * the pages through one TiffOutput held in tiff_, which is set only while a save runs. Loading
 * adds to images already in the list.
 */
#include "model/images/ImageCollection.h"

#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/binding/EnginePathName.h"
#include "model/binding/Library.h"
#include "model/color/ColorSpace.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/images/ImageImport.h"
#include "model/images/ImageReaders.h"
#include "model/images/TiffOutput.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

namespace {
void CloseFile(ASFile file) { binding::release::OrbiSupport::FileClose(file); }
}  // namespace

CImageCollection::CImageCollection() = default;

CImageCollection::CImageCollection(const CImage& image) { Append(image); }

CImageCollection::CImageCollection(const std::u16string& path, const CDocument* document) { Load(path, document); }

CImageCollection::~CImageCollection() = default;

void CImageCollection::Load(const std::u16string& path, const CDocument* document) {
  ASFile file = nullptr;
  {
    const EnginePathName name(path);
    const ASErrorCode code = CatchEngineError([&] { file = binding::OrbiSupport::FileOpen(nullptr, name.Get(), kFileRead); });
    if (code != 0) throw kestrel::framework::KestrelLibraryError(code, path, u"", u"");
  }
  // From here the guard closes the file on every way out, including the throws below.
  EngineGuard<ASFile> closing(&CloseFile, file);
  const std::int32_t format = CImage::SniffImageFormat(file);
  if (format == images::kFormatUnknown) throw std::runtime_error("Invalid Image file");
  if (format != images::kFormatTiff) {
    // CImage opens the path again by itself, so this handle serves only for the sniffing. The
    // document plays no part on this branch.
    Append(CImage(path));
    return;
  }
  const CosDoc doc = binding::PDModel::GetCosDoc(document != nullptr ? document->GetPDDoc()
                                                                   : CLibrary::GetScratchDocument());
  // Each page arrives with a reference that this function must drop. CImage takes its own, so
  // Release can let go of all pages even if an Append throws halfway.
  std::vector<PDEObject> pages = ImportTiffPages(file, path, doc);
  struct Release {
    std::vector<PDEObject>& pages;
    ~Release() {
      for (PDEObject page : pages) ReleasePDEObject(page);
    }
  } release{pages};
  for (PDEObject page : pages) Append(CImage(page));
}

void CImageCollection::Append(const CImage& image) { images_.push_back(std::make_shared<CImage>(image)); }

CImage CImageCollection::GetImage(std::int32_t index) const {
  if (index < 0 || index >= GetCount()) throw std::runtime_error("Index out of range");
  return *images_[static_cast<std::size_t>(index)];
}

void CImageCollection::Save(const std::u16string& path, std::int32_t type, const CImageSaveParams& params) const {
  if (images_.empty()) throw std::runtime_error("No images are in this collection, therefore no saving can be performed.");
  if (type != kImageTypeTIFF) {
    if (images_.size() == 1) {
      GetImage(0).Save(path, type, params);
      return;
    }
    throw std::runtime_error("A multiple set of images can only be saved to an image type of TIFF.");
  }
  // Every page meets the rules of a TIFF before a byte is written.
  std::vector<CImageSaveParams> pageParams;
  for (const auto& image : images_) pageParams.push_back(image->CheckSaveRules(kImageTypeTIFF, params));
  try {
    tiff_ = std::make_unique<TiffOutput>(path);
  } catch (const kestrel::framework::KestrelLibraryError&) {
    throw std::runtime_error("Cannot write Image to a TIF file.");
  }
  try {
    for (std::size_t i = 0; i < images_.size(); ++i) {
      // GetImage returns a copy, so the tiffOutput pointer is set on the copy alone and cannot
      // outlive the save in the stored image.
      CImage page = GetImage(static_cast<std::int32_t>(i));
      page.tiffOutput = tiff_.get();
      page.WriteTIFF(path, pageParams[i], true);
    }
    tiff_->Finish();
  } catch (...) {
    CloseTiff();
    throw;
  }
  tiff_.reset();
}

void CImageCollection::CloseTiff() const { tiff_.reset(); }

}  // namespace kestrel
