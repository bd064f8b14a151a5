// The page: one page of a document held by the engine. The implementation
// holds one engine reference to the page and gives it back when it is
// disposed; the page caches nothing of its attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/include/KestrelPageTypes.h"
#include "engine/include/KestrelRenderTypes.h"
#include "model/binding/Geometry.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CAnnotation;
class CColorConvertParams;
class CContent;
class CDocument;
class CDrawParams;
class CImage;
class CImageCollection;
class CPageImageParams;
class CRenderProgressProc;
class CPDFDict;
class COptionalContentContext;
class CInk;
class CSeparationColorSpace;
class CSeparationParams;

// A caller's bitmap: five 32-bit fields, as .NET lays them out.
struct CallerBitmap {
  std::int32_t width;
  std::int32_t height;
  std::int32_t stride;
  std::int32_t pixelFormat;
  void* scan0;
};

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

class CPageImpl : public ContainerImpl, public Disposable {
 public:
  // Under the document; takes over one engine reference of the page.
  CPageImpl(const Container& document, PDPage page);
  ~CPageImpl() override;

  // Disposes the page's children, then gives the engine page back.
  void OnDispose() override;

  PDPage GetPDPage() const { return page_; }

 private:
  void ReleasePage();

  PDPage page_;
};

class CPage : public HasImplementation<CPageImpl>, public Container {
 public:
  // The page at a zero-based index.
  CPage(const CDocument& document, std::int32_t index);
  // A new page after the page at index (-2: after the last page).
  CPage(const CDocument& document, std::int32_t index, const CRect& mediaBox);
  ~CPage() override = default;
  CPage(const CPage&) = default;
  CPage& operator=(const CPage&) = default;

  // The box of a key ("MediaBox", "CropBox", "BleedBox", "TrimBox",
  // "ArtBox") as a new rectangle, or null when the page has none.
  CRect* GetBox(const std::string& key) const;
  // A null rectangle is refused: boxes cannot be removed.
  void SetBox(const std::string& key, const CRect* rect) const;
  CRect* GetBBox() const;
  std::int32_t GetRotation() const;
  void SetRotation(std::int32_t rotation) const;
  std::int32_t GetPageNumber() const;
  // The page dictionary, owned by the document: it outlives the page.
  CPDFDict* GetPDFDict() const;
  PDPage GetPDPage() const;
  // The page's live content, acquired anew for each call; given back when
  // the content (or the page) is disposed.
  CContent GetContent() const;
  // Writes the page's content back into the page.
  void UpdateContent() const;
  // Converts the colors of the page's content by the parameters' rules
  // (on a copy of them) and writes the page; true when it returns.
  bool ColorConvertContent(const CColorConvertParams& params) const;
  bool DoColorConvertContent(CColorConvertParams params) const;

  // The page's annotations (PageAnnotations), each made as the class of
  // its subtype with the page as parent; new ones go to the position given
  // (-2: the end).
  std::int32_t GetNumAnnotations() const;
  // Null for an entry that is no annotation dictionary.
  CAnnotation* GetAnnotation(std::int32_t index) const;
  void AddAnnotation(std::int32_t index, const CAnnotation& annotation) const;
  CAnnotation* AddNewAnnotation(std::int32_t index, const std::u16string& subtype, const CRect& rect) const;
  // Made for the page, placed nowhere yet.
  CAnnotation* CreateAnnotation(const std::u16string& subtype, const CRect& rect) const;
  void RemoveAnnotation(std::int32_t index) const;
  // Bits of what a viewer cannot draw as it stands: 1 the form asks for
  // new appearances, 2 rich text without an appearance, 4 an appearance
  // missing that the model cannot make, 8 the engine recorded a drawing
  // problem.
  std::int32_t GetRenderWarnings() const;
  // Removes what the context (the document's own when none is given)
  // hides from this page, and the optional-content marks of what stays.
  bool FlattenOptionalContent(COptionalContentContext context) const;
  bool FlattenOptionalContent() const;

  // Drawing (PageDrawing): into memory, device contexts, caller bitmaps and
  // one buffer per ink.
  std::vector<unsigned char> DrawContents(const CDrawParams& params) const;
  void DrawToBuffer(EngineMemoryDrawRecord& record, const CDrawParams& params, std::vector<unsigned char>& buffer) const;
  void DrawContentsInternal(std::int32_t deviceContext, const CMatrix& matrix, const CRect& updateRect) const;
  void DrawContentsInternal(std::int32_t deviceContext, const CDrawParams& params) const;
  void DrawContentsInternal(CallerBitmap* bitmap, const CMatrix& matrix, const CRect& updateRect) const;
  void DrawContentsInternal(CallerBitmap* bitmap, const CDrawParams& params) const;
  void DrawContentsSeparated(const CDrawParams& params, const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks,
                             bool padRows, unsigned char* const* buffers) const;
  void GenerateMissingAnnotationAppearances() const;
  // Whether drawing the page needs transparency (its annotations too when asked).
  bool HasTransparency(bool annotations) const;

  // Inks and separations (PageSeparations): the process inks, then the
  // spot inks the page uses (the flag is not read); one PostScript plate
  // per plate of the parameters, into its nozzle.
  std::vector<CInk> ListInks() const;
  std::vector<CInk> ListInks(bool flag) const;
  void MakeSeparations(CSeparationParams params) const;

  // Page images (PageImage): an area of the page as an image element, by
  // the page-image parameters; with inks one channel per ink.
  using PageInks = std::vector<boost::shared_ptr<CSeparationColorSpace>>;
  // The image size in pixels, with no limit on it.
  void CalculateBufferDimension(std::int32_t* width, std::int32_t* height, const CRect& area,
                                const CPageImageParams& params) const;
  std::unique_ptr<CImage> GetImage(const CRect& area) const;
  std::unique_ptr<CImage> GetImage(const CRect& area, const CPageImageParams& params) const;
  // The ink amounts as drawn (0 = no ink).
  std::unique_ptr<CImage> GetImage(const CRect& area, const CPageImageParams& params, const PageInks& inks) const;
  // One DeviceGray image per ink, in their order, in printed gray levels
  // (0 = full ink).
  std::unique_ptr<CImageCollection> GetImageSeparations(const CRect& area, const CPageImageParams& params,
                                                        const PageInks& inks,
                                                        CRenderProgressProc* progress = nullptr) const;
  std::unique_ptr<CImage> RenderPageImage(const CRect& area, CPageImageParams params, const PageInks& inks,
                                          bool keepInkAmounts, CRenderProgressProc* progress) const;
  // Draws the area into a .NET bitmap of the page-image size; resolutions
  // of 0 or less become 72 in the caller's parameters.
  void DrawContentsToCSharpBitmap(CallerBitmap* bitmap, const CRect& area, CPageImageParams& params,
                                  CRenderProgressProc* progress = nullptr) const;
};

}  // namespace kestrel
