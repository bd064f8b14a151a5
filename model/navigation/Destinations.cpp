#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Strings.h"
#include "model/navigation/Navigation.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

const double NullValue = -std::numeric_limits<double>::infinity();

CosObj NullCosObj() noexcept {
  try {
    return binding::Cos::NewNull();
  } catch (...) {
    return CosObj{};
  }
}

namespace {

CosObj ArrayOf(EngineViewDest destination) { return binding::PDModel::ViewDestGetCosObj(destination); }

void ReleasePage(PDPage page) { binding::release::PDModel::ReleasePage(page); }

std::u16string AtomText(ASAtom atom) { return ToWideString(binding::Core::AtomGetString(atom)); }

ASAtom FitAtom(const std::u16string& fit) { return binding::Core::AtomFromString(ToNarrowString(fit).c_str()); }

// ---- the remote array, read and written element by element ----

enum class RemoteFit { XYZ, FitH, FitV, FitR, FitB, FitBH, FitBV, Fit };

bool RemoteFitOf(const std::string& name, RemoteFit& fit) {
  static const std::pair<const char*, RemoteFit> kFits[] = {
      {"XYZ", RemoteFit::XYZ},   {"FitH", RemoteFit::FitH},   {"FitV", RemoteFit::FitV},
      {"FitR", RemoteFit::FitR}, {"FitB", RemoteFit::FitB},   {"FitBH", RemoteFit::FitBH},
      {"FitBV", RemoteFit::FitBV}, {"Fit", RemoteFit::Fit}};
  for (const auto& [text, kind] : kFits) {
    if (name == text) {
      fit = kind;
      return true;
    }
  }
  return false;
}

struct RemoteFields {
  std::int32_t page = 0;
  std::string fit;
  FixedRect rect{kFixedNull, kFixedNull, kFixedNull, kFixedNull};
  ASFixed zoom = kFixedNull;
};

ASFixed ElementFixed(CosObj array, std::int32_t length, std::int32_t index) {
  return index < length ? binding::Cos::FixedValue(binding::Cos::ArrayGet(array, index)) : kFixedNull;
}

RemoteFields ParseRemoteDestinationArray(CosObj array) {
  RemoteFields fields;
  const std::int32_t length = binding::Cos::ArrayLength(array);
  if (length > 0) {
    const CosObj page = binding::Cos::ArrayGet(array, 0);
    if (binding::Cos::ObjGetType(page) == kCosInteger) fields.page = binding::Cos::IntegerValue(page);
  }
  if (length > 1) {
    const CosObj name = binding::Cos::ArrayGet(array, 1);
    if (binding::Cos::ObjGetType(name) == kCosName) fields.fit = binding::Core::AtomGetString(binding::Cos::NameAtom(name));
  }
  RemoteFit fit = RemoteFit::Fit;
  if (!RemoteFitOf(fields.fit, fit)) return fields;
  const auto at = [&](std::int32_t i) { return ElementFixed(array, length, i); };
  switch (fit) {
    case RemoteFit::XYZ:
      fields.rect.left = at(2);
      fields.rect.top = at(3);
      fields.zoom = at(4);
      break;
    case RemoteFit::FitH:
    case RemoteFit::FitBH:
      fields.rect.top = at(2);
      break;
    case RemoteFit::FitV:
    case RemoteFit::FitBV:
      fields.rect.left = at(2);
      break;
    case RemoteFit::FitR:
      fields.rect.left = at(2);
      fields.rect.bottom = at(3);
      fields.rect.right = at(4);
      fields.rect.top = at(5);
      break;
    default:
      break;
  }
  return fields;
}

CosObj FixedElement(CosDoc doc, ASFixed value) {
  if (value == kFixedNull) return binding::Cos::NewNull();
  if (value % 65536 == 0) return binding::Cos::NewInteger(doc, 0, value / 65536);
  return binding::Cos::NewFixed(doc, 0, value);
}

void PutElement(CosObj array, std::int32_t index, CosObj value) { binding::Cos::ArrayPut(array, index, value); }

// Writes the whole array for its fit type and cuts what the type does not
// carry. An unknown fit name is refused before anything changes.
// The fit type of fields, refused when unknown or, for FitR, when a side is
// absent: there is no page here to take it from.
RemoteFit CheckRemoteFields(const RemoteFields& fields) {
  RemoteFit fit = RemoteFit::Fit;
  if (!RemoteFitOf(fields.fit, fit)) binding::Core::RaiseError(kErrBadFitName);
  const FixedRect& r = fields.rect;
  if (fit == RemoteFit::FitR &&
      (r.left == kFixedNull || r.bottom == kFixedNull || r.right == kFixedNull || r.top == kFixedNull)) {
    throw std::invalid_argument("A FitR destination in another file needs all four sides of its rectangle.");
  }
  return fit;
}

void WriteRemoteDestinationArray(CosObj array, const RemoteFields& fields) {
  const RemoteFit fit = CheckRemoteFields(fields);
  const FixedRect& r = fields.rect;
  const CosDoc doc = binding::Cos::ObjGetDoc(array);
  std::int32_t length = binding::Cos::ArrayLength(array);
  // Elements are written in order, so each index is at most the length
  // (where a put appends).
  const auto put = [&](std::int32_t index, CosObj value) {
    PutElement(array, index, value);
    if (index == length) ++length;
  };
  put(0, binding::Cos::NewInteger(doc, 0, fields.page));
  put(1, binding::Cos::NewName(doc, 0, fields.fit.c_str()));
  std::int32_t keep = 2;
  switch (fit) {
    case RemoteFit::XYZ:
      put(2, FixedElement(doc, r.left));
      put(3, FixedElement(doc, r.top));
      put(4, FixedElement(doc, fields.zoom));
      keep = 5;
      break;
    case RemoteFit::FitH:
    case RemoteFit::FitBH:
      put(2, FixedElement(doc, r.top));
      keep = 3;
      break;
    case RemoteFit::FitV:
    case RemoteFit::FitBV:
      put(2, FixedElement(doc, r.left));
      keep = 3;
      break;
    case RemoteFit::FitR:
      put(2, FixedElement(doc, r.left));
      put(3, FixedElement(doc, r.bottom));
      put(4, FixedElement(doc, r.right));
      put(5, FixedElement(doc, r.top));
      keep = 6;
      break;
    default:
      break;
  }
  for (; length > keep; --length) binding::Cos::ArrayRemoveAt(array, length - 1);
}

}  // namespace

// ---- values ----

ASFixed DestinationFixed(double value) {
  return value == NullValue ? kFixedNull : binding::OrbiSupport::DoubleToFixed(value);
}

double DestinationDouble(ASFixed value) {
  return value == kFixedNull ? NullValue : binding::OrbiSupport::FixedToDouble(value);
}

FixedRect DestinationFixedRect(const CRect& rect) {
  FixedRect result;
  result.left = DestinationFixed(std::min(rect.LLx, rect.URx));
  result.top = DestinationFixed(std::max(rect.LLy, rect.URy));
  result.right = DestinationFixed(std::max(rect.LLx, rect.URx));
  result.bottom = DestinationFixed(std::min(rect.LLy, rect.URy));
  return result;
}

CRect DestinationRect(const FixedRect& rect) {
  CRect result;
  result.LLx = DestinationDouble(rect.left);
  result.LLy = DestinationDouble(rect.bottom);
  result.URx = DestinationDouble(rect.right);
  result.URy = DestinationDouble(rect.top);
  return result;
}

std::u16string FormatDestinationNumber(double value) {
  if (value == NullValue) return u"NullValue";
  std::ostringstream text;
  text << value;
  return ToWideString(text.str());
}

std::u16string DestinationText(std::int32_t page, const std::u16string& fit, const CRect& rect, double zoom) {
  return u"[ Page=" + ToWideString(std::to_string(page)) + u", Fit=" + fit + u", DestRect=[ left=" +
         FormatDestinationNumber(rect.LLx) + u", bottom=" + FormatDestinationNumber(rect.LLy) + u", right=" +
         FormatDestinationNumber(rect.URx) + u", top=" + FormatDestinationNumber(rect.URy) + u" ], Zoom=" +
         FormatDestinationNumber(zoom) + u" ]";
}

// ---- CViewDestination ----

CViewDestinationImpl::CViewDestinationImpl(const Container& parent)
    : Disposable(parent), destination(NullHandle<EngineViewDest>()) {}

CViewDestinationImpl::~CViewDestinationImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CViewDestinationImpl::OnDispose() {
  DisposeConnectedChildren();
  destination = NullHandle<EngineViewDest>();
}

bool CViewDestinationImpl::Valid() {
  if (document == nullptr) return true;
  return binding::Cos::ObjGetType(ArrayOf(destination)) != kCosNull &&
         binding::PDModel::ViewDestIsValid(destination) != 0;
}

CViewDestination::CViewDestination(const CDocument& document, std::int32_t page, const std::u16string& fit,
                                   const CRect& rect, double zoom)
    : HasImplementation([&] {
        std::unique_ptr<CViewDestinationImpl> impl(new CViewDestinationImpl(document));
        const CPage target(document, page);
        const ASAtom atom = FitAtom(fit);
        impl->destination = binding::PDModel::ViewDestCreate(document.GetPDDoc(), target.GetPDPage(), atom,
                                                            DestinationFixedRect(rect), DestinationFixed(zoom), 0);
        impl->document = document.GetPDDoc();
        return impl.release();
      }),
      Container(ContainerPart()) {}

CViewDestination::CViewDestination(const Container& parent, EngineViewDest destination)
    : HasImplementation([&] {
        std::unique_ptr<CViewDestinationImpl> impl(new CViewDestinationImpl(parent));
        const CosDoc cosDoc = binding::Cos::ObjGetDoc(ArrayOf(destination));
        impl->destination = destination;
        impl->document = binding::PDModel::GetDocFromCosDoc(cosDoc);
        return impl.release();
      }),
      Container(ContainerPart()) {}

CViewDestination* CViewDestination::FromCosObj(const Container& parent, CosObj stored, CosDoc holder) {
  if (binding::Cos::ObjGetType(stored) == kCosArray && binding::Cos::ArrayLength(stored) > 0 &&
      binding::Cos::ObjGetType(binding::Cos::ArrayGet(stored, 0)) == kCosNull) {
    return nullptr;
  }
  if (holder == nullptr) throw std::runtime_error("View Destination does not point to a document");
  const PDDoc doc = binding::PDModel::GetDocFromCosDoc(holder);
  const EngineViewDest resolved = binding::PDModel::ViewDestResolve(doc, stored);
  if (binding::Cos::ObjGetType(ArrayOf(resolved)) == kCosNull) {
    throw std::runtime_error("View destination does not exist in this document");
  }
  return new CViewDestination(parent, resolved);
}

EngineViewDest CViewDestination::GetCosObj() const { return Impl()->destination; }

CViewDestination::Fields CViewDestination::Read() const {
  Fields fields;
  binding::PDModel::ViewDestGetAttr(Impl()->destination, &fields.page, &fields.fit, &fields.rect, &fields.zoom);
  return fields;
}

void CViewDestination::Rewrite(const Fields& fields) const {
  const auto impl = Impl();
  EngineHandleGuard<PDPage> page(&ReleasePage, binding::PDModel::AcquirePage(impl->document, fields.page));
  binding::PDModel::ViewDestSetAttr(impl->destination, page.Get(), fields.fit, fields.rect, fields.zoom);
}

std::int32_t CViewDestination::GetPageNumber() const { return Read().page; }

void CViewDestination::SetPageNumber(std::int32_t page) const {
  const auto impl = Impl();
  EngineHandleGuard<PDPage> target(&ReleasePage, binding::PDModel::AcquirePage(impl->document, page));
  binding::Cos::ArrayPut(ArrayOf(impl->destination), 0, binding::PDModel::GetPageCosObj(target.Get()));
}

std::u16string CViewDestination::GetFitType() const { return AtomText(Read().fit); }

void CViewDestination::SetFitType(const std::u16string& fit) const {
  Fields fields = Read();
  fields.fit = FitAtom(fit);
  Rewrite(fields);
}

CRect CViewDestination::GetDestRect() const { return DestinationRect(Read().rect); }

void CViewDestination::SetDestRect(const CRect& rect) const {
  Fields fields = Read();
  fields.rect = DestinationFixedRect(rect);
  Rewrite(fields);
}

double CViewDestination::GetZoom() const { return DestinationDouble(Read().zoom); }

void CViewDestination::SetZoom(double zoom) const {
  Fields fields = Read();
  if (AtomText(fields.fit) != u"XYZ") {
    throw std::runtime_error("Only a destination of the fit type XYZ has a zoom.");
  }
  fields.zoom = DestinationFixed(zoom);
  Rewrite(fields);
}

CPDFArray CViewDestination::GetPDFArray() const {
  return CPDFArray(GetChildContainer(), ArrayOf(Impl()->destination));
}

bool CViewDestination::SameTypeEquals(const CViewDestination& other) const {
  if (&other == this) return true;
  return binding::Cos::ObjEqual(ArrayOf(Impl()->destination), ArrayOf(other.Impl()->destination)) != 0;
}

std::u16string CViewDestination::ToString() const {
  const Fields fields = Read();
  return DestinationText(fields.page, AtomText(fields.fit), DestinationRect(fields.rect),
                         DestinationDouble(fields.zoom));
}

// ---- CRemoteDestination ----

CRemoteDestinationImpl::CRemoteDestinationImpl(const Container& parent)
    : Disposable(parent), destination(NullCosObj()) {}

CRemoteDestinationImpl::~CRemoteDestinationImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CRemoteDestinationImpl::OnDispose() {
  DisposeConnectedChildren();
  destination = NullCosObj();
}

bool CRemoteDestinationImpl::Valid() {
  return !constructed || binding::Cos::ObjGetType(destination) != kCosNull;
}

CRemoteDestination::CRemoteDestination(const CDocument& document, std::int32_t page, const std::u16string& fit,
                                       const CRect& rect, double zoom)
    : HasImplementation([&] {
        std::unique_ptr<CRemoteDestinationImpl> impl(new CRemoteDestinationImpl(document));
        RemoteFields fields;
        fields.page = page;
        fields.fit = ToNarrowString(fit);
        fields.rect = DestinationFixedRect(rect);
        fields.zoom = DestinationFixed(zoom);
        CheckRemoteFields(fields);  // before the array is made: a refusal leaves nothing
        const CosDoc doc = binding::PDModel::GetCosDoc(document.GetPDDoc());
        const CosObj array = binding::Cos::NewArray(doc, 1, 2);
        WriteRemoteDestinationArray(array, fields);
        impl->destination = array;
        impl->constructed = true;
        return impl.release();
      }),
      Container(ContainerPart()) {}

CRemoteDestination::CRemoteDestination(const Container& parent, CosObj destination)
    : HasImplementation([&] {
        auto* impl = new CRemoteDestinationImpl(parent);
        impl->destination = destination;
        impl->constructed = true;
        return impl;
      }),
      Container(ContainerPart()) {}

CosObj CRemoteDestination::GetCosObj() const { return Impl()->destination; }

std::int32_t CRemoteDestination::GetPageNumber() const {
  return ParseRemoteDestinationArray(Impl()->destination).page;
}

void CRemoteDestination::SetPageNumber(std::int32_t page) const {
  const CosObj array = Impl()->destination;
  binding::Cos::ArrayPut(array, 0, binding::Cos::NewInteger(binding::Cos::ObjGetDoc(array), 0, page));
}

std::u16string CRemoteDestination::GetFitType() const {
  return ToWideString(ParseRemoteDestinationArray(Impl()->destination).fit);
}

void CRemoteDestination::SetFitType(const std::u16string& fit) const {
  const CosObj array = Impl()->destination;
  RemoteFields fields = ParseRemoteDestinationArray(array);
  fields.fit = ToNarrowString(fit);
  WriteRemoteDestinationArray(array, fields);
}

CRect CRemoteDestination::GetDestRect() const {
  return DestinationRect(ParseRemoteDestinationArray(Impl()->destination).rect);
}

void CRemoteDestination::SetDestRect(const CRect& rect) const {
  const CosObj array = Impl()->destination;
  RemoteFields fields = ParseRemoteDestinationArray(array);
  fields.rect = DestinationFixedRect(rect);
  WriteRemoteDestinationArray(array, fields);
}

double CRemoteDestination::GetZoom() const {
  return DestinationDouble(ParseRemoteDestinationArray(Impl()->destination).zoom);
}

void CRemoteDestination::SetZoom(double zoom) const {
  const CosObj array = Impl()->destination;
  RemoteFields fields = ParseRemoteDestinationArray(array);
  if (fields.fit != "XYZ") throw std::runtime_error("Only a destination of the fit type XYZ has a zoom.");
  fields.zoom = DestinationFixed(zoom);
  WriteRemoteDestinationArray(array, fields);
}

CPDFObject* CRemoteDestination::GetPDFObject() const {
  const Container child = GetChildContainer();
  return CreatePDFObject(&child, Impl()->destination);
}

bool CRemoteDestination::SameTypeEquals(const CRemoteDestination& other) const {
  if (&other == this) return true;
  return binding::Cos::ObjEqual(Impl()->destination, other.Impl()->destination) != 0;
}

std::u16string CRemoteDestination::ToString() const {
  const RemoteFields fields = ParseRemoteDestinationArray(Impl()->destination);
  return DestinationText(fields.page, ToWideString(fields.fit), DestinationRect(fields.rect),
                         DestinationDouble(fields.zoom));
}

}  // namespace kestrel
