/*
 * Wraps one engine page. CPageImpl holds a single reference to the page and gives it back once, on
 * disposal or destruction, after its connected children are disposed. CPage reaches the engine
 * through that implementation: boxes, rotation, the page dictionary and content are handled here,
 * while annotations, drawing, separations and page images go to helper objects built over the page
 * for the length of one call. The constructors either acquire an existing page or create a new
 * one, and both pass the reference through MakeImpl.
 */
#include "model/documents/Page.h"

#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/annotations/PageAnnotations.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/color/Ink.h"
#include "model/color/PageColorConversion.h"
#include "model/content/Content.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/images/Image.h"
#include "model/images/ImageCollection.h"
#include "model/objects/PDFDict.h"
#include "model/optional_content/OptionalContent.h"
#include "model/optional_content/OptionalContentFlattening.h"
#include "model/output/PageDrawing.h"
#include "model/output/PageImage.h"
#include "model/output/PageImageParams.h"
#include "model/output/Separations.h"

namespace kestrel {

namespace {

void ReleaseEnginePage(PDPage page) { binding::PDModel::ReleasePage(page); }

// Builds the implementation over a page reference, giving the reference
// back when that fails.
CPageImpl* MakeImpl(const CDocument& document, PDPage page) {
  // The guard is set before the allocation, so a failing new or a throwing constructor still gives
  // the reference back. Dismiss comes only once the implementation owns it; dismissing later would
  // risk releasing the page twice.
  EngineHandleGuard<PDPage> reference(&ReleaseEnginePage, page);
  auto* impl = new CPageImpl(document, page);
  reference.Dismiss();
  return impl;
}

}  // namespace

// ---- CPageImpl ----

CPageImpl::CPageImpl(const Container& document, PDPage page) : Disposable(document), page_(page) {}

// An exception must not leave a destructor, which would end the program, so a failure is logged
// here, whereas OnDispose lets it reach the caller. After an earlier disposal ReleasePage finds a
// null handle and does nothing.
CPageImpl::~CPageImpl() {
  try {
    DisposeConnectedChildren();
    ReleasePage();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CPageImpl::OnDispose() {
  // Children go first, while the page they are connected to still has its reference.
  DisposeConnectedChildren();
  ReleasePage();
}

void CPageImpl::ReleasePage() {
  // A null handle means the reference was already given back, which makes repeated calls harmless.
  if (page_ == nullptr) return;
  // Cleared first: the reference is given back once, even when that fails.
  const PDPage page = page_;
  page_ = nullptr;
  binding::PDModel::ReleasePage(page);
}

// ---- CPage ----

CPage::CPage(const CDocument& document, std::int32_t index)
    : HasImplementation([&] { return MakeImpl(document, binding::PDModel::AcquirePage(document.GetPDDoc(), index)); }),
      Container(ContainerPart()) {}

// Creates a page in the document, placed after the page at index. With -2 and five pages, the new
// page goes after index 4; in a document without pages the same sum gives -1.
CPage::CPage(const CDocument& document, std::int32_t index, const CRect& mediaBox)
    : HasImplementation([&] {
        const PDDoc doc = document.GetPDDoc();
        // -2 stands for the current last page, so the new page comes last.
        const std::int32_t after = index == -2 ? document.GetNumPages() - 1 : index;
        FixedRect box;
        // Converted before CreatePage is called, so a failure here adds no page to the document.
        mediaBox.ToFixed(box);
        return MakeImpl(document, binding::PDModel::CreatePage(doc, after, box));
      }),
      Container(ContainerPart()) {}

// The caller owns the returned rectangle and must expect null, which is given when the engine
// reports no box for the key.
CRect* CPage::GetBox(const std::string& key) const {
  const PDPage page = Impl()->GetPDPage();
  FixedRect box;
  if (binding::PDModel::GetPageBox(page, binding::Core::AtomFromString(key.c_str()), &box) == 0) return nullptr;
  return new CRect(box);
}

void CPage::SetBox(const std::string& key, const CRect* rect) const {
  const PDPage page = Impl()->GetPDPage();
  // Null would mean removing the box, which is refused before anything on the page changes.
  if (rect == nullptr) throw std::runtime_error("Not currently possible to remove a box from a page");
  FixedRect box;
  rect->ToFixed(box);
  binding::PDModel::SetPageBox(page, binding::Core::AtomFromString(key.c_str()), box);
}

// Unlike GetBox this has no null result; the new rectangle belongs to the caller.
CRect* CPage::GetBBox() const {
  FixedRect box;
  binding::PDModel::GetPageBBox(Impl()->GetPDPage(), &box);
  return new CRect(box);
}

std::int32_t CPage::GetRotation() const { return binding::PDModel::GetPageRotate(Impl()->GetPDPage()); }

void CPage::SetRotation(std::int32_t rotation) const { binding::PDModel::SetPageRotate(Impl()->GetPDPage(), rotation); }

std::int32_t CPage::GetPageNumber() const { return binding::PDModel::GetPageNumber(Impl()->GetPDPage()); }

CPDFDict* CPage::GetPDFDict() const {
  const auto impl = Impl();
  const CosObj dict = binding::PDModel::GetPageCosObj(impl->GetPDPage());
  // The dictionary is attached to the container the page itself belongs to, not to the page.
  return new CPDFDict(impl->GetParentContainer(), dict);
}

// No reference is added for the caller: the handle rests on the one that CPageImpl gives back on
// disposal.
PDPage CPage::GetPDPage() const { return Impl()->GetPDPage(); }

// Permission is asked for before the content is acquired, so a refusal leaves nothing to release.
// From then on each acquire is matched by one release, made either by the returned content's
// callback or by the handler below.
CContent CPage::GetContent() const {
  const PDPage page = Impl()->GetPDPage();
  const PDDoc doc = binding::PDModel::GetPageDoc(page);
  if (binding::PDModel::PermRequest(doc, kPermTargetDocument, kPermOpPageContent, nullptr) != kPermGranted) {
    binding::Core::RaiseError(kErrNoPermission);
  }
  const PDEObject content = binding::PagePDEContent::AcquirePageContent(page, 0);
  try {
    // The callback captures the engine handle by value and not this object, so it doesn't depend
    // on the CPage still existing.
    return CContent(*this, content, [page] { binding::release::PagePDEContent::ReleasePageContent(page); });
  } catch (...) {
    // Construction failed, so the content is released here. A second failure during that release
    // is swallowed, so that the throw below passes on the original exception.
    try {
      binding::PagePDEContent::ReleasePageContent(page);
    } catch (...) {
    }
    throw;
  }
}

void CPage::UpdateContent() const { binding::PagePDEContent::UpdatePageContent(Impl()->GetPDPage(), 0); }

// ---- color conversion ----

bool CPage::ColorConvertContent(const CColorConvertParams& params) const { return DoColorConvertContent(params); }

// Takes the parameters by value, so the conversion works on a copy and the caller's const object
// stays as it was.
bool CPage::DoColorConvertContent(CColorConvertParams params) const { return ColorConvertPageContent(*this, params); }

// ---- annotations ----

std::int32_t CPage::GetNumAnnotations() const { return PageAnnotations(*this).Count(); }

// As with the other annotation members, the helper is a temporary over this page, so nothing it
// holds carries over to the next call.
CAnnotation* CPage::GetAnnotation(std::int32_t index) const { return PageAnnotations(*this).Get(index); }

void CPage::AddAnnotation(std::int32_t index, const CAnnotation& annotation) const {
  PageAnnotations(*this).Add(index, annotation);
}

CAnnotation* CPage::AddNewAnnotation(std::int32_t index, const std::u16string& subtype, const CRect& rect) const {
  return PageAnnotations(*this).AddNew(index, subtype, rect);
}

CAnnotation* CPage::CreateAnnotation(const std::u16string& subtype, const CRect& rect) const {
  return PageAnnotations(*this).Create(subtype, rect);
}

void CPage::RemoveAnnotation(std::int32_t index) const { PageAnnotations(*this).Remove(index); }

std::int32_t CPage::GetRenderWarnings() const { return PageAnnotations(*this).RenderWarnings(); }

void CPage::GenerateMissingAnnotationAppearances() const { PageAnnotations(*this).GenerateMissingAppearances(); }

// ---- optional content ----

bool CPage::FlattenOptionalContent(COptionalContentContext context) const {
  // The kestrel:: prefix is needed: inside the class the plain name finds the CPage members, which
  // hide the free function.
  return kestrel::FlattenOptionalContent(GetPDPage(), context.GetEngineContext());
}

bool CPage::FlattenOptionalContent() const { return kestrel::FlattenOptionalContent(GetPDPage()); }

// ---- drawing ----

std::vector<unsigned char> CPage::DrawContents(const CDrawParams& params) const {
  return PageDrawing(*this).DrawContents(params);
}

void CPage::DrawToBuffer(EngineMemoryDrawRecord& record, const CDrawParams& params,
                         std::vector<unsigned char>& buffer) const {
  PageDrawing(*this).DrawToBuffer(record, params, buffer);
}

// The DrawContentsInternal overloads are told apart by their target, an integer device context or
// a bitmap pointer, and by whether they take a matrix with an update rectangle or a full set of
// draw parameters.
void CPage::DrawContentsInternal(std::int32_t deviceContext, const CMatrix& matrix, const CRect& updateRect) const {
  PageDrawing(*this).DrawToDevice(deviceContext, matrix, updateRect);
}

void CPage::DrawContentsInternal(std::int32_t deviceContext, const CDrawParams& params) const {
  PageDrawing(*this).DrawToDevice(deviceContext, params);
}

void CPage::DrawContentsInternal(CallerBitmap* bitmap, const CMatrix& matrix, const CRect& updateRect) const {
  PageDrawing(*this).DrawToBitmap(bitmap, matrix, updateRect);
}

void CPage::DrawContentsInternal(CallerBitmap* bitmap, const CDrawParams& params) const {
  PageDrawing(*this).DrawToBitmap(bitmap, params);
}

void CPage::DrawContentsSeparated(const CDrawParams& params,
                                  const std::vector<boost::shared_ptr<CSeparationColorSpace>>& inks, bool padRows,
                                  unsigned char* const* buffers) const {
  PageDrawing(*this).DrawSeparated(params, inks, padRows, buffers);
}

bool CPage::HasTransparency(bool annotations) const { return PageDrawing(*this).HasTransparency(annotations); }

// ---- inks and separations ----

std::vector<CInk> CPage::ListInks() const { return PageSeparations(*this).ListInks(); }

std::vector<CInk> CPage::ListInks(bool) const { return PageSeparations(*this).ListInks(); }

void CPage::MakeSeparations(CSeparationParams params) const { PageSeparations(*this).MakeSeparations(params); }

// ---- page images ----

void CPage::CalculateBufferDimension(std::int32_t* width, std::int32_t* height, const CRect& area,
                                     const CPageImageParams& params) const {
  // The results come back through the width and height pointers.
  PageImage(*this).CalculateBufferDimension(width, height, area, params);
}

std::unique_ptr<CImage> CPage::GetImage(const CRect& area) const { return PageImage(*this).GetImage(area); }

std::unique_ptr<CImage> CPage::GetImage(const CRect& area, const CPageImageParams& params) const {
  return PageImage(*this).GetImage(area, params);
}

std::unique_ptr<CImage> CPage::GetImage(const CRect& area, const CPageImageParams& params,
                                        const PageInks& inks) const {
  return PageImage(*this).GetImage(area, params, inks);
}

std::unique_ptr<CImageCollection> CPage::GetImageSeparations(const CRect& area, const CPageImageParams& params,
                                                             const PageInks& inks,
                                                             CRenderProgressProc* progress) const {
  return PageImage(*this).GetImageSeparations(area, params, inks, progress);
}

std::unique_ptr<CImage> CPage::RenderPageImage(const CRect& area, CPageImageParams params, const PageInks& inks,
                                               bool keepInkAmounts, CRenderProgressProc* progress) const {
  // The parameters arrived by value, so this moves from the method's own copy and leaves the
  // caller's object alone.
  return PageImage(*this).Render(area, std::move(params), inks, keepInkAmounts, progress);
}

// Here the parameters are a non-const reference handed straight on, so unlike in RenderPageImage a
// change made while drawing would show in the caller's object.
void CPage::DrawContentsToCSharpBitmap(CallerBitmap* bitmap, const CRect& area, CPageImageParams& params,
                                       CRenderProgressProc* progress) const {
  PageImage(*this).DrawToBitmap(bitmap, area, params, progress);
}

}  // namespace kestrel
