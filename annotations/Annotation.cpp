/*
 * Reads and edits one PDF annotation through the engine, and picks the class that wraps an
 * existing one. A CAnnotation keeps its state in a CAnnotationImpl: the engine's annotation object
 * and a shared copy of the page wrapper. Getters and setters fetch that object through Impl() on
 * each call, then use the engine's annotation calls or go to the annotation's dictionary directly.
 * New annotations are made by AddToPage; CreateAnnotationBySubtype wraps existing ones by matching
 * their subtype against kKinds.
 */
#include "annotations/Annotation.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "Source/Support/Framework/Exceptions.h"
#include "Source/Support/Framework/Strings.h"
#include "annotations/FreeTextAnnotation.h"
#include "annotations/LineAnnotation.h"
#include "annotations/LinkAnnotation.h"
#include "annotations/PointListAnnotations.h"
#include "annotations/Redaction.h"
#include "annotations/ShapeAnnotations.h"
#include "annotations/TextMarkupAnnotations.h"
#include "color/ColorSpace.h"
#include "content/Form.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"
#include "engine/EngineText.h"
#include "objects/PDFDict.h"
#include "optional_content/OptionalContent.h"

namespace kestrel {

namespace {

bool IsNull(CosObj obj) { return engine::Cos::ObjGetType(obj) == kCosNull; }

// The page of an annotation made over an existing one: the parent itself.
std::shared_ptr<CPage> PageOf(const Container& parent) {
  // The wrapper is copied, so the annotation's hold on its page does not depend on how long the
  // caller's CPage object lives.
  const auto* page = dynamic_cast<const CPage*>(&parent);
  if (page == nullptr) throw QM::Framework::InternalError("The parent of an annotation must be its page");
  return std::make_shared<CPage>(*page);
}

// Subtypes whose appearance the model draws, and those that are not markup.
constexpr std::array<const char16_t*, 11> kGenerating = {u"Line",    u"FreeText", u"Square",    u"Circle",
                                                         u"Link",    u"Polygon",  u"PolyLine",  u"Ink",
                                                         u"Highlight", u"Underline", u"Redact"};
// The two lists overlap and leave gaps. Link is in both, so it can be drawn but takes no opacity;
// a subtype in neither, such as Stamp, counts as markup that the model cannot draw.
constexpr std::array<const char16_t*, 9> kNotMarkup = {u"Link",        u"Popup",   u"Movie",     u"Widget", u"Screen",
                                                       u"PrinterMark", u"TrapNet", u"Watermark", u"3D"};

template <std::size_t N>
bool Names(const std::array<const char16_t*, N>& list, const std::u16string& name) {
  // Compares the text and not the pointers, because one side is a string object. Case matters:
  // "line" does not match "Line".
  return std::any_of(list.begin(), list.end(), [&](const char16_t* item) { return name == item; });
}

}  // namespace

// ---- CAnnotationImpl ----

CAnnotationImpl::CAnnotationImpl(const Container& parent) : Disposable(parent) {}

// An exception that left a destructor would end the process, so a failure is logged instead. If
// disposing the children throws, the reset below is skipped and the member's own destructor
// releases the page.
CAnnotationImpl::~CAnnotationImpl() {
  try {
    DisposeConnectedChildren();
    page.reset();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  }
}

// Keeps the destructor's order, children before page, but catches nothing itself: if a child
// fails, annotation and page stay as they were.
void CAnnotationImpl::OnDispose() {
  DisposeConnectedChildren();
  annotation = CosObj{};  // the null object, without an engine call during disposal
  page.reset();
}

bool CAnnotationImpl::Valid() {
  // With check unset the answer is true without asking the engine. The constructors set it only
  // after annotation has been filled in, so a half-built object is not tested.
  if (!check) return true;
  // The null test comes first, so the engine's validity call is made only for an object that
  // exists.
  return !IsNull(engine::PDModel::AnnotGetCosObj(annotation)) && engine::PDModel::AnnotIsValid(annotation) != 0;
}

// ---- CAnnotation ----

CAnnotation::CAnnotation(const Container& parent, CosObj annotation)
    : HasImplementation([&] { return new CAnnotationImpl(parent); }), Container(ContainerPart()) {
  // Looked up before the implementation is filled in: a parent that is not a page throws here and
  // leaves the fields alone.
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

void CAnnotation::AddToPage(CPage& page, const std::u16string& subtype, const CRect& rect, std::int32_t position) {
  FixedRect fixed;
  rect.ToFixed(fixed);
  const ASAtom atom = engine::Core::AtomFromString(QM::Framework::ToNarrowString(subtype).c_str());
  // One engine call both makes the annotation and puts it on the page. The fields below are set
  // only once it has returned.
  const CosObj annotation = engine::PDModel::PageAddNewAnnot(page.GetPDPage(), position, atom, &fixed);
  CAnnotationImpl* impl = Impl().Get().get();
  impl->annotation = annotation;
  impl->check = true;
  impl->page = std::make_shared<CPage>(page);
}

// The base class has nothing to draw and returns null. Kinds that draw themselves return a new
// form, which the caller owns. The object is fetched and dropped so that this method goes through
// Impl() like the others.
CForm* CAnnotation::GenerateAppearance() const {
  (void)GetCosObj();
  return nullptr;
}

// The reader and the writer of the interior color both ask here for the key, so they cannot drift
// apart.
std::string CAnnotation::GetInteriorColorKey() const { return "IC"; }

CRect CAnnotation::GetRect() const {
  FixedRect rect;
  engine::PDModel::AnnotGetRect(Impl()->annotation, &rect);
  return CRect(rect);
}

void CAnnotation::SetRect(const CRect& rect) const {
  FixedRect fixed;
  rect.ToFixed(fixed);
  engine::PDModel::AnnotSetRect(Impl()->annotation, &fixed);
}

CColor CAnnotation::GetColor() const {
  PDColorValueRec record;  // black gray when the annotation has no colour
  engine::PDModel::AnnotGetColor(Impl()->annotation, &record);
  return CColor(record);
}

void CAnnotation::SetColor(CColor color) const {
  const CosObj annotation = Impl()->annotation;
  const PDColorValueRec record = color.GetPDColorValueRec();
  engine::PDModel::AnnotSetColor(annotation, &record);
}

// Returns a new color that the caller owns, or null when the entry is missing, is not an array or
// is empty.
CColor* CAnnotation::GetInteriorColor() const {
  const CosObj annotation = Impl()->annotation;
  const CosObj array = engine::Cos::DictGetByText(annotation, GetInteriorColorKey().c_str());
  if (engine::Cos::ObjGetType(array) != kCosArray) return nullptr;
  const ASInt32 n = engine::Cos::ArrayLength(array);
  // An empty array is PDF's way of saying "no colour".
  if (n == 0) return nullptr;
  PDColorValueRec record;
  // The array's length alone picks the color space. An entry [1 0 0.5] has three numbers, so it
  // gets space 1 and fills value[0] to value[2]. A length of 2, or of 5 and more, fits no space
  // and throws.
  switch (n) {
    case 1: record.space = 0; break;
    case 3: record.space = 1; break;
    case 4: record.space = 2; break;
    default: throw QM::Framework::InternalError("Invalid color");
  }
  for (ASInt32 i = 0; i < n; ++i) {
    const ASFixed component = engine::Cos::FixedValue(engine::Cos::ArrayGet(array, i));
    // The engine's null marker must not end up in the record as if it were a component, so it
    // becomes 0.
    record.value[i] = component == kFixedNull ? 0 : component;
  }
  return new CColor(record);
}

// A null color removes the entry. Any other is checked before anything is written, so a refused
// color leaves the old one in place.
void CAnnotation::SetInteriorColor(const CColor* color) const {
  (void)GetCosObj();
  if (color != nullptr) {
    // GetSpace hands over a new object, which is freed at the end of this block, also when the
    // throw below is taken.
    const std::unique_ptr<CColorSpace> space(color->GetSpace());
    if (space->GetNameAtom() != engine::Core::AtomFromString("DeviceRGB")) {
      throw std::runtime_error("Invalid annotation color (only RGB colors are allowed)");
    }
  }
  WriteInteriorColor(color);
}

// Writes without the color space test of SetInteriorColor, so a gray or four-component color is
// stored here as well.
void CAnnotation::WriteInteriorColor(const CColor* color) const {
  const CosObj annotation = Impl()->annotation;
  const std::string key = GetInteriorColorKey();
  if (color == nullptr) {
    // Taking the key out reads back as null in GetInteriorColor, just as an empty array would.
    engine::Cos::DictRemoveByText(annotation, key.c_str());
    return;
  }
  const CosDoc doc = engine::Cos::ObjGetDoc(annotation);
  const PDColorValueRec record = color->GetPDColorValueRec();
  // The reverse of the switch in GetInteriorColor: spaces 0, 1 and 2 give 1, 3 and 4 components.
  // Keep the two in step, or a color will read back in another space.
  const ASInt32 count = record.space == 0 ? 1 : record.space == 1 ? 3 : record.space == 2 ? 4 : 0;
  // Always a new array of exactly the colour's components: a longer array
  // already there would keep its tail and read back as another colour.
  const CosObj array = engine::Cos::NewArray(doc, 0, count);
  for (ASInt32 i = 0; i < count; ++i) {
    engine::Cos::ArrayPut(array, i, engine::Cos::NewFixed(doc, 0, record.value[i]));
  }
  engine::Cos::DictPutByText(annotation, key.c_str(), array);
}

std::u16string CAnnotation::GetContents() const {
  const CosObj annotation = Impl()->annotation;
  EngineText text;
  engine::PDModel::AnnotGetContents(annotation, text.Get());
  return text.GetWString();
}

void CAnnotation::SetContents(const std::u16string& value) const {
  const CosObj annotation = Impl()->annotation;
  EngineText text(value);
  engine::PDModel::AnnotSetContents(annotation, text.Get());
}

std::u16string CAnnotation::GetTitle() const {
  const CosObj annotation = Impl()->annotation;
  EngineText text;
  engine::PDModel::AnnotGetTitle(annotation, text.Get());
  return text.GetWString();
}

void CAnnotation::SetTitle(const std::u16string& value) const {
  const CosObj annotation = Impl()->annotation;
  EngineText text(value);
  engine::PDModel::AnnotSetTitle(annotation, text.Get());
}

std::int32_t CAnnotation::GetFlags() const { return engine::PDModel::AnnotGetFlags(Impl()->annotation); }

void CAnnotation::SetFlags(std::int32_t flags) const { engine::PDModel::AnnotSetFlags(Impl()->annotation, flags); }

double CAnnotation::GetOpacity() const {
  (void)GetCosObj();
  // A kind that is not markup reports full opacity even when its dictionary has a CA entry. For
  // the others, a missing CA or one that is not a number also reads as 1.0, and a number is
  // returned as stored, without limiting it.
  if (!IsMarkup()) return 1.0;
  const CosObj dict = engine::PDModel::AnnotGetCosObj(Impl()->annotation);
  const CosObj value = engine::Cos::DictGetByText(dict, "CA");
  switch (engine::Cos::ObjGetType(value)) {
    case kCosReal: return engine::Cos::RealValue(value);
    case kCosInteger: return engine::Cos::IntegerValue(value);
    default: return 1.0;
  }
}

void CAnnotation::SetOpacity(double opacity) const {
  const CosObj annotation = Impl()->annotation;
  // Both ends are allowed: 0.0 and 1.0 pass, 1.01 throws. The two tests stand before the write, so
  // a refused call changes nothing.
  if (opacity < 0.0 || opacity > 1.0) throw std::runtime_error("Invalid opacity value.");
  if (!IsMarkup()) throw std::runtime_error("Invalid annotation type.");
  const CosDoc doc = engine::Cos::ObjGetDoc(annotation);
  // The value goes in with single precision, so an opacity of 0.1 is stored as roughly
  // 0.1000000015; do not compare it exactly with the double passed in.
  engine::Cos::DictPutByText(annotation, "CA", engine::Cos::NewReal(doc, 0, static_cast<float>(opacity)));
}

std::u16string CAnnotation::GetSubtype() const {
  const ASAtom atom = engine::PDModel::AnnotGetSubtype(Impl()->annotation);
  return QM::Framework::ToWideString(engine::Core::AtomGetString(atom));
}

// Returns a new wrapper that the caller owns, with this annotation as its parent.
CPDFDict* CAnnotation::GetPDFDict() const {
  const CosObj dict = engine::PDModel::AnnotGetCosObj(Impl()->annotation);
  return new CPDFDict(*this, dict);
}

// Null means that the annotation has no membership dictionary; passing null to the setter brings
// that state about.
COptionalContentMembershipDict* CAnnotation::GetOptionalContentMembershipDict() const {
  const PDOCMD md = engine::PDModel::AnnotGetOCMD(Impl()->annotation);
  if (md == nullptr) return nullptr;
  return new COptionalContentMembershipDict(*this, md);
}

void CAnnotation::SetOptionalContentMembershipDict(const COptionalContentMembershipDict* md) const {
  const CosObj annotation = Impl()->annotation;
  if (md == nullptr) {
    engine::PDModel::AnnotRemoveOCMD(annotation);
  } else {
    engine::PDModel::AnnotSetOCMD(annotation, md->GetEngineOCMD());
  }
}

bool CAnnotation::IsCurrentlyVisible(const COptionalContentContext& context) const {
  const CosObj annotation = Impl()->annotation;
  return engine::PDModel::AnnotIsVisible(annotation, context.GetEngineContext()) != 0;
}

// Asks only whether RC is there, not what type it has; a null value counts as absent.
bool CAnnotation::HasRichTextData() const {
  return !IsNull(engine::Cos::DictGetByText(Impl()->annotation, "RC"));
}

bool CAnnotation::SameTypeEquals(const CAnnotation& other) const {
  const CosObj mine = Impl()->annotation;
  // The same wrapper needs no engine call. Two different wrappers can still be equal, because the
  // engine compares the annotations behind them.
  if (&other == this) return true;
  return engine::PDModel::AnnotEqual(mine, other.Impl()->annotation) != 0;
}

std::u16string CAnnotation::ToString() const {
  PDColorValueRec record;
  engine::PDModel::AnnotGetColor(Impl()->annotation, &record);
  std::u16string text = u"[ Title=" + GetTitle() + u", Color=" + CPDColorValue(record).ToString();
  // No names are given to the flag bits: the group shows the word itself.
  if (const std::int32_t flags = GetFlags(); flags != 0) {
    // Printed as unsigned, so a word with its top bit set shows no minus sign: -1 gives
    // 4294967295. With flags of 4 the text ends in ", Flags=[4] ]"; with 0 the group is left out.
    text += u", Flags=[" + QM::Framework::ToWideString(std::to_string(static_cast<std::uint32_t>(flags))) + u"]";
  }
  return text + u" ]";
}

CosObj CAnnotation::GetCosObj() const { return Impl()->annotation; }

// Decided by the subtype's name alone, without trying to draw. GetRenderWarnings relies on this
// being cheap and free of side effects.
bool CAnnotation::CanGenerateAppearance() const { return Names(kGenerating, GetSubtype()); }

bool CAnnotation::IsMarkup() const { return !Names(kNotMarkup, GetSubtype()); }

// ---- the factory ----

namespace {

using Maker = CAnnotation* (*)(const Container&, CosObj);

CAnnotation* MakePlain(const Container& parent, CosObj annotation) { return new CAnnotation(parent, annotation); }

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
// Holds the same subtypes as kGenerating, and a new kind that draws itself belongs in both. Listed
// only there, it would be called drawable while the plain class returns null; listed only here, it
// would be reported as missing an appearance.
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

// Returns a new object that the caller owns, or null when the engine gives no object for the
// annotation. The page's methods pass that null on, so their callers have to test for it.
CAnnotation* CreateAnnotationBySubtype(const Container& parent, CosObj annotation) {
  if (IsNull(engine::PDModel::AnnotGetCosObj(annotation))) return nullptr;
  // Atoms are equal exactly when their names are: the name is read once.
  const std::string_view subtype = engine::Core::AtomGetString(engine::PDModel::AnnotGetSubtype(annotation));
  for (const Kind& kind : kKinds) {
    if (subtype == kind.subtype) return kind.make(parent, annotation);
  }
  return MakePlain(parent, annotation);
}

}  // namespace kestrel
