/*
 * Presents an annotation dictionary of the engine as a model object, with its rectangle, colors,
 * texts, flags and opacity, and chooses the class for an annotation found on a page. The engine
 * handle, the page and a check flag live in a shared implementation, which the constructors fill
 * once the handle is known. Simple reads go through ReadAnnotation, where the engine call itself
 * shows whether the handle is alive; most other members reach the handle through the guarded link.
 * The factory at the end reads the subtype once and looks it up in a table of makers.
 */
#include "model/annotations/Annotation.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "model/annotations/FreeTextAnnotation.h"
#include "model/annotations/LineAnnotation.h"
#include "model/annotations/LinkAnnotation.h"
#include "model/annotations/PointListAnnotations.h"
#include "model/annotations/Redaction.h"
#include "model/annotations/ShapeAnnotations.h"
#include "model/annotations/TextMarkupAnnotations.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/color/ColorSpace.h"
#include "model/content/Form.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFDict.h"
#include "model/optional_content/OptionalContent.h"

namespace kestrel {

namespace {

bool IsNull(CosObj obj) { return binding::Cos::ObjGetType(obj) == kCosNull; }

// The page of an annotation made over an existing one: the parent itself.
std::shared_ptr<CPage> PageOf(const Container& parent) {
  // Only a page can be the parent here, and any other container throws. The annotation keeps a
  // CPage of its own, copied from the caller's.
  const auto* page = dynamic_cast<const CPage*>(&parent);
  if (page == nullptr) throw kestrel::framework::InternalError("The parent of an annotation must be its page");
  return std::make_shared<CPage>(*page);
}

// Subtypes whose appearance the model draws, and those that are not markup.
constexpr std::array<const char16_t*, 11> kGenerating = {u"Line",    u"FreeText", u"Square",    u"Circle",
                                                         u"Link",    u"Polygon",  u"PolyLine",  u"Ink",
                                                         u"Highlight", u"Underline", u"Redact"};
// Lists the exceptions, so a subtype not named here, even an unknown one, counts as markup and may
// have an opacity.
constexpr std::array<const char16_t*, 9> kNotMarkup = {u"Link",        u"Popup",   u"Movie",     u"Widget", u"Screen",
                                                       u"PrinterMark", u"TrapNet", u"Watermark", u"3D"};

template <std::size_t N>
bool Names(const std::array<const char16_t*, N>& list, const std::u16string& name) {
  // The string comparison goes by characters, not by pointer, and case matters.
  return std::any_of(list.begin(), list.end(), [&](const char16_t* item) { return name == item; });
}

// A read whose one engine call answers for the annotation's validity too:
// the engine refuses a handle that died or is no dictionary, under the one
// lock of the call. Only when it fails is the object's own check made,
// which disposes an object no longer valid and reports it as the guard of
// every other call does; any other failure goes on as it came. Objects any
// thread may call keep their guard, which serialises them.
template <class Read>
auto ReadAnnotation(const framework::WrappedSharedPtr<CAnnotationImpl>& link, Read&& read) {
  const boost::shared_ptr<CAnnotationImpl>& impl = link.Get();
  // The guarded route is taken when there is no implementation, when the object has a call lock,
  // or when the check flag is not yet set. The rest of the function relies on all three being
  // ruled out.
  if (impl == nullptr || impl->GetCallLock() != nullptr || !impl->check) {
    return link.Read([&](const CAnnotationImpl& held) { return read(held.annotation); });
  }
  impl->CheckThread();
  // Disposal replaces the handle with the null object, so this is tested before the engine is
  // called with it.
  if (impl->IsDisposed()) throw std::runtime_error(framework::kNoLongerValidMessage);
  try {
    // This object's own share keeps the implementation for the call.
    return read(impl->annotation);
  } catch (...) {
    // Throws its own error if the object has died, which then replaces the engine's. If the object
    // is still valid, control reaches the rethrow and the caller sees the first failure unchanged.
    impl->CheckValid();
    throw;
  }
}

}  // namespace

// ---- CAnnotationImpl ----

CAnnotationImpl::CAnnotationImpl(const Container& parent) : Disposable(parent) {}

CAnnotationImpl::~CAnnotationImpl() {
  // An exception leaving a destructor would end the program, so a failure is logged instead. The
  // children are disposed while the page is still held.
  try {
    DisposeConnectedChildren();
    page.reset();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

// The children go first, while the handle and the page are still in place for them.
void CAnnotationImpl::OnDispose() {
  DisposeConnectedChildren();
  annotation = CosObj{};  // the null object, without an engine call during disposal
  page.reset();
}

bool CAnnotationImpl::Valid() {
  // Until a constructor has stored the handle and set the flag there is nothing to ask the engine
  // about, so a half-made object counts as valid.
  if (!check) return true;
  // One engine call: a live dictionary, as AnnotGetCosObj would answer.
  return binding::PDModel::AnnotIsValid(annotation) != 0;
}

// ---- CAnnotation ----

CAnnotation::CAnnotation(const Container& parent, CosObj annotation)
    : HasImplementation([&] { return new CAnnotationImpl(parent); }), Container(ContainerPart()) {
  // Done before the implementation is filled: if the parent is no page, this throws with the check
  // flag still off.
  std::shared_ptr<CPage> page = PageOf(parent);
  CAnnotationImpl* impl = Impl().Get().get();
  impl->annotation = annotation;
  impl->check = true;
  impl->page = std::move(page);
}

CAnnotation::CAnnotation(CPage& page, const std::u16string& subtype, const CRect& rect)
    : CAnnotation(page, subtype, rect, -2) {}

CAnnotation::CAnnotation(CPage& page, const std::u16string& subtype, const CRect& rect, std::int32_t position)
    : HasImplementation([&] { return new CAnnotationImpl(page); }), Container(ContainerPart()) {
  AddToPage(page, subtype, rect, position);
}

// The engine creates the annotation first, and the implementation is filled only once that has
// worked. After a failure the handle is still the null object and the flag is off.
void CAnnotation::AddToPage(CPage& page, const std::u16string& subtype, const CRect& rect, std::int32_t position) {
  FixedRect fixed;
  rect.ToFixed(fixed);
  const ASAtom atom = binding::Core::AtomFromString(kestrel::framework::ToNarrowString(subtype).c_str());
  const CosObj annotation = binding::PDModel::PageAddNewAnnot(page.GetPDPage(), position, atom, &fixed);
  CAnnotationImpl* impl = Impl().Get().get();
  impl->annotation = annotation;
  impl->check = true;
  impl->page = std::make_shared<CPage>(page);
}

// The plain annotation draws nothing and answers null. The handle is fetched only for its guard,
// so that a disposed annotation raises an error instead of looking like one without an appearance.
CForm* CAnnotation::GenerateAppearance() const {
  (void)GetCosObj();
  return nullptr;
}

// Reading and writing the interior color both take the key from here, which keeps them on the same
// dictionary entry.
std::string CAnnotation::GetInteriorColorKey() const { return "IC"; }

CRect CAnnotation::GetRect() const {
  FixedRect rect;
  ReadAnnotation(Impl(), [&](CosObj annotation) { binding::PDModel::AnnotGetRect(annotation, &rect); });
  return CRect(rect);
}

void CAnnotation::SetRect(const CRect& rect) const {
  FixedRect fixed;
  rect.ToFixed(fixed);
  binding::PDModel::AnnotSetRect(Impl()->annotation, &fixed);
}

CColor CAnnotation::GetColor() const {
  PDColorValueRec record;  // black gray when the annotation has no color
  ReadAnnotation(Impl(), [&](CosObj annotation) { binding::PDModel::AnnotGetColor(annotation, &record); });
  return CColor(record);
}

void CAnnotation::SetColor(CColor color) const {
  const CosObj annotation = Impl()->annotation;
  const PDColorValueRec record = color.GetPDColorValueRec();
  binding::PDModel::AnnotSetColor(annotation, &record);
}

// Null means no interior color: the entry is missing, is no array, or is empty. Otherwise the
// caller owns the new color.
CColor* CAnnotation::GetInteriorColor() const {
  const CosObj annotation = Impl()->annotation;
  const CosObj array = binding::Cos::DictGetByText(annotation, GetInteriorColorKey().c_str());
  if (binding::Cos::ObjGetType(array) != kCosArray) return nullptr;
  const ASInt32 n = binding::Cos::ArrayLength(array);
  // An empty array is PDF's way of saying "no color".
  if (n == 0) return nullptr;
  PDColorValueRec record;
  // The number of components decides the color space, as PDF defines it: one is gray, three RGB
  // and four CMYK. An array of two or of five throws.
  switch (n) {
    case 1: record.space = 0; break;
    case 3: record.space = 1; break;
    case 4: record.space = 2; break;
    default: throw kestrel::framework::InternalError("Invalid color");
  }
  for (ASInt32 i = 0; i < n; ++i) {
    const ASFixed component = binding::Cos::FixedValue(binding::Cos::ArrayGet(array, i));
    // A component that does not read as a number counts as 0, so the marker value does not get
    // into the color.
    record.value[i] = component == kFixedNull ? 0 : component;
  }
  return new CColor(record);
}

// Lets through RGB colors, or null to remove the entry. The tests come before the write, so a
// refused color leaves the old one in place.
void CAnnotation::SetInteriorColor(const CColor* color) const {
  (void)GetCosObj();
  if (color != nullptr) {
    // GetSpace hands over a new object, which is freed here also when the test below throws.
    const std::unique_ptr<CColorSpace> space(color->GetSpace());
    if (space->GetNameAtom() != binding::Core::AtomFromString("DeviceRGB")) {
      throw std::runtime_error("Invalid annotation color (only RGB colors are allowed)");
    }
  }
  WriteInteriorColor(color);
}

// Does not test the color space itself: gray and CMYK colors are written too, so a caller that
// allows only RGB has to check first, as SetInteriorColor does.
void CAnnotation::WriteInteriorColor(const CColor* color) const {
  const CosObj annotation = Impl()->annotation;
  const std::string key = GetInteriorColorKey();
  if (color == nullptr) {
    binding::Cos::DictRemoveByText(annotation, key.c_str());
    return;
  }
  const CosDoc doc = binding::Cos::ObjGetDoc(annotation);
  const PDColorValueRec record = color->GetPDColorValueRec();
  // A space other than these three gives a count of 0 and so an empty array, which
  // GetInteriorColor reads back as no color.
  const ASInt32 count = record.space == 0 ? 1 : record.space == 1 ? 3 : record.space == 2 ? 4 : 0;
  // Always a new array of exactly the color's components: a longer array
  // already there would keep its tail and read back as another color.
  const CosObj array = binding::Cos::NewArray(doc, 0, count);
  for (ASInt32 i = 0; i < count; ++i) {
    binding::Cos::ArrayPut(array, i, binding::Cos::NewFixed(doc, 0, record.value[i]));
  }
  binding::Cos::DictPutByText(annotation, key.c_str(), array);
}

std::u16string CAnnotation::GetContents() const {
  return ReadAnnotation(Impl(), [](CosObj annotation) {
    const EngineText text;
    binding::PDModel::AnnotGetContents(annotation, text.Get());
    return text.GetWString();
  });
}

void CAnnotation::SetContents(const std::u16string& value) const {
  const CosObj annotation = Impl()->annotation;
  EngineText text(value);
  binding::PDModel::AnnotSetContents(annotation, text.Get());
}

std::u16string CAnnotation::GetTitle() const {
  return ReadAnnotation(Impl(), [](CosObj annotation) {
    const EngineText text;
    binding::PDModel::AnnotGetTitle(annotation, text.Get());
    return text.GetWString();
  });
}

void CAnnotation::SetTitle(const std::u16string& value) const {
  const CosObj annotation = Impl()->annotation;
  EngineText text(value);
  binding::PDModel::AnnotSetTitle(annotation, text.Get());
}

std::int32_t CAnnotation::GetFlags() const {
  return ReadAnnotation(Impl(), [](CosObj annotation) { return binding::PDModel::AnnotGetFlags(annotation); });
}

void CAnnotation::SetFlags(std::int32_t flags) const { binding::PDModel::AnnotSetFlags(Impl()->annotation, flags); }

// Answers 1.0, fully opaque, for annotations that are not markup and for a missing or non-numeric
// entry.
double CAnnotation::GetOpacity() const {
  (void)GetCosObj();
  if (!IsMarkup()) return 1.0;
  const CosObj dict = binding::PDModel::AnnotGetCosObj(Impl()->annotation);
  const CosObj value = binding::Cos::DictGetByText(dict, "CA");
  // Both number types are needed: a file may store full opacity as the integer 1 as well as the
  // real 1.0.
  switch (binding::Cos::ObjGetType(value)) {
    case kCosReal: return binding::Cos::RealValue(value);
    case kCosInteger: return binding::Cos::IntegerValue(value);
    default: return 1.0;
  }
}

void CAnnotation::SetOpacity(double opacity) const {
  const CosObj annotation = Impl()->annotation;
  // Both ends are allowed. The range is tested before the type, so a value of 2 on a link reports
  // the value, not the annotation type.
  if (opacity < 0.0 || opacity > 1.0) throw std::runtime_error("Invalid opacity value.");
  if (!IsMarkup()) throw std::runtime_error("Invalid annotation type.");
  const CosDoc doc = binding::Cos::ObjGetDoc(annotation);
  // Stored in single precision, so 0.1 reads back as roughly 0.100000001; compare opacities with a
  // tolerance.
  binding::Cos::DictPutByText(annotation, "CA", binding::Cos::NewReal(doc, 0, static_cast<float>(opacity)));
}

std::u16string CAnnotation::GetSubtype() const {
  const ASAtom atom =
      ReadAnnotation(Impl(), [](CosObj annotation) { return binding::PDModel::AnnotGetSubtype(annotation); });
  return kestrel::framework::ToWideString(binding::Core::AtomGetString(atom));
}

// The caller owns the returned object, which is made with this annotation as its parent.
CPDFDict* CAnnotation::GetPDFDict() const {
  const CosObj dict = binding::PDModel::AnnotGetCosObj(Impl()->annotation);
  return new CPDFDict(*this, dict);
}

COptionalContentMembershipDict* CAnnotation::GetOptionalContentMembershipDict() const {
  const PDOCMD md = binding::PDModel::AnnotGetOCMD(Impl()->annotation);
  if (md == nullptr) return nullptr;
  return new COptionalContentMembershipDict(*this, md);
}

// Null removes the entry, and GetOptionalContentMembershipDict then answers null.
void CAnnotation::SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const {
  const CosObj annotation = Impl()->annotation;
  if (md == nullptr) {
    binding::PDModel::AnnotRemoveOCMD(annotation);
  } else {
    binding::PDModel::AnnotSetOCMD(annotation, md->GetEngineOCMD());
  }
}

bool CAnnotation::IsCurrentlyVisible(const COptionalContentContext& context) const {
  const CosObj annotation = Impl()->annotation;
  return binding::PDModel::AnnotIsVisible(annotation, context.GetEngineContext()) != 0;
}

// Tells only whether the entry exists, whatever its type: a missing key comes back from the engine
// as the null object.
bool CAnnotation::HasRichTextData() const {
  return !IsNull(binding::Cos::DictGetByText(Impl()->annotation, "RC"));
}

bool CAnnotation::SameTypeEquals(const CAnnotation& other) const {
  // Fetched before the shortcut below, so a disposed annotation raises an error even when compared
  // with itself.
  const CosObj mine = Impl()->annotation;
  if (&other == this) return true;
  return binding::PDModel::AnnotEqual(mine, other.Impl()->annotation) != 0;
}

// Gives text such as [ Title=Note, Color=..., Flags=[4] ], where the flags part is left out when
// they are 0. The unsigned cast shows a set top bit as a large number instead of a minus sign.
std::u16string CAnnotation::ToString() const {
  PDColorValueRec record;
  binding::PDModel::AnnotGetColor(Impl()->annotation, &record);
  std::u16string text = u"[ Title=" + GetTitle() + u", Color=" + CPDColorValue(record).ToString();
  // No names are given to the flag bits: the group shows the word itself.
  if (const std::int32_t flags = GetFlags(); flags != 0) {
    text += u", Flags=[" + kestrel::framework::ToWideString(std::to_string(static_cast<std::uint32_t>(flags))) + u"]";
  }
  return text + u" ]";
}

CosObj CAnnotation::GetCosObj() const { return Impl()->annotation; }

bool CAnnotation::CanGenerateAppearance() const { return Names(kGenerating, GetSubtype()); }

bool CAnnotation::IsMarkup() const { return !Names(kNotMarkup, GetSubtype()); }

// ---- the factory ----

namespace {

using Maker = CAnnotation* (*)(const Container&, CosObj);

CAnnotation* MakePlain(const Container& parent, CosObj annotation) { return new CAnnotation(parent, annotation); }

// A constructor has no address to put in a table, so each class gets a plain function of the Maker
// type here.
template <class Kind>
CAnnotation* Make(const Container& parent, CosObj annotation) {
  return new Kind(parent, annotation);
}

// The kinds by subtype, in the order they are matched; a kind whose class
// the model does not have yet is made as a plain annotation.
struct Kind {
  const char* subtype;
  Maker make;
};
// These are the same eleven subtypes as in kGenerating. A class added to the model needs a row
// here, or its annotations go on being made as plain ones.
constexpr Kind kKinds[] = {
    {"Line", &Make<CLineAnnotation>}, {"FreeText", &Make<CFreeTextAnnotation>}, {"Square", &Make<CSquareAnnotation>},
    {"Circle", &Make<CCircleAnnotation>},
    {"Link", &Make<CLinkAnnotation>},
    {"Polygon", &Make<CPolygonAnnotation>},
    {"PolyLine", &Make<CPolyLineAnnotation>},
    {"Ink", &Make<CInkAnnotation>},
    {"Highlight", &Make<CHighlightAnnotation>}, {"Underline", &Make<CUnderlineAnnotation>}, {"Redact", &Make<CRedaction>},
};

}  // namespace

// For handles that may be dead or no dictionary: those give null instead of an error. The caller
// owns the annotation returned.
CAnnotation* CreateAnnotationBySubtype(const Container& parent, CosObj annotation) {
  if (binding::PDModel::AnnotIsValid(annotation) == 0) return nullptr;
  return CreateFoundAnnotation(parent, annotation);
}

// Makes no validity call of its own, so it suits a handle the caller has just found on a page.
CAnnotation* CreateFoundAnnotation(const Container& parent, CosObj annotation) {
  // Only the null object is caught here, by its two zero fields and without asking the engine.
  if (annotation.a == 0 && annotation.b == 0) return nullptr;
  // Atoms are equal exactly when their names are: the name is read once.
  const std::string_view subtype = binding::Core::AtomGetString(binding::PDModel::AnnotGetSubtype(annotation));
  for (const Kind& kind : kKinds) {
    // The match is exact, so a subtype spelled line falls through to a plain annotation, as an
    // unknown one does.
    if (subtype == kind.subtype) return kind.make(parent, annotation);
  }
  return MakePlain(parent, annotation);
}

}  // namespace kestrel
