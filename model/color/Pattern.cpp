/*
 * Reads and writes pattern dictionaries directly, keeping no copy of their entries on the C++
 * side. MakeFromCosObj picks the wrapper class for an existing pattern, while the other
 * constructors build a new dictionary in the scratch document, after checking their arguments. The
 * shading accessors go through Shading(), so a pattern's Shading entry has to be in place before
 * any of them is used. Optional entries share one convention: a getter returns null when the entry
 * is missing, and a setter given null removes it. CShading differs in that it asks the engine for
 * the shading object of a page element.
 */
#include "model/color/Pattern.h"

#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/Color.h"
#include "model/color/ColorSpace.h"
#include "model/color/Function.h"
#include "model/content/ExtendedGraphicStateFunctions.h"
#include "model/content/GraphicState.h"
#include "model/framework/Exceptions.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/PDFObject.h"
#include "model/objects/TextForms.h"

namespace kestrel {

using kestrel::framework::InternalError;

namespace {

CosDoc ScratchCosDoc() {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  return binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
}

ASInt32 TypeOf(CosObj object) { return binding::Cos::ObjGetType(object); }

// An integer entry, 0 when it is missing or of another type.
ASInt32 IntegerEntry(CosObj dict, const char* key) {
  const CosObj value = binding::Cos::DictGetByText(dict, key);
  return TypeOf(value) == kCosInteger ? binding::Cos::IntegerValue(value) : 0;
}

// The numbers of an entry; a missing or non-array entry has none.
std::vector<double> NumbersOf(CosObj dict, const char* key) {
  const CosObj value = binding::Cos::DictGetByText(dict, key);
  if (TypeOf(value) != kCosArray) return {};
  return CosArrayToDoubleVector(value);
}

std::u16string Flag(bool value) { return value ? u"True" : u"False"; }

// A color space is either a bare name or an array that starts with its family name, and both forms
// are tested. The name Pattern and the array [/Pattern /DeviceRGB] give true, [/ICCBased ...]
// gives false. An empty array is turned away before its first item is read.
bool IsPatternSpace(CosObj object) {
  const ASAtom pattern = binding::Core::AtomFromString("Pattern");
  if (TypeOf(object) == kCosName) return binding::Cos::NameAtom(object) == pattern;
  if (TypeOf(object) != kCosArray || binding::Cos::ArrayLength(object) < 1) return false;
  const CosObj first = binding::Cos::ArrayGet(object, 0);
  return TypeOf(first) == kCosName && binding::Cos::NameAtom(first) == pattern;
}

// Gives a content object's creation reference back unless released.
struct HeldObject {
  PDEObject object = nullptr;
  ~HeldObject() { ReleasePDEObject(object); }
  // Clearing the member keeps the destructor from giving back a reference that the caller now
  // holds.
  PDEObject Release() {
    PDEObject kept = object;
    object = nullptr;
    return kept;
  }
};

}  // namespace

// ---- CPatternImpl ----

CPatternImpl::CPatternImpl(const Container& parent) : Disposable(parent) {}

CPatternImpl::CPatternImpl() : Disposable(CLibrary::GetCurrentLibrary()) {}

// The null object is {0, 0}: clearing it needs no engine call, so it is
// safe once the engine is gone.
CPatternImpl::~CPatternImpl() { pattern = CosObj{}; }

// The children go first, while the pattern object is still set. After that the member is the null
// object, as in a newly made CPatternImpl.
void CPatternImpl::OnDispose() {
  DisposeConnectedChildren();
  pattern = CosObj{};
}

// ---- CPattern ----

CPattern::CPattern(const Container& parent, CosObj pattern)
    : HasImplementation([&] { return new CPatternImpl(parent); }) {
  Impl().Get()->pattern = pattern;
}

CPattern::CPattern(int patternType) : HasImplementation([] { return new CPatternImpl(); }) {
  const CosDoc doc = ScratchCosDoc();
  const CosObj dict = binding::Cos::NewDict(doc, 1, 3);
  Impl().Get()->pattern = dict;
  binding::Cos::DictPutByText(dict, "Type", binding::Cos::NewName(doc, 0, "Pattern"));
  binding::Cos::DictPutByText(dict, "PatternType", binding::Cos::NewInteger(doc, 0, patternType));
}

std::u16string CPattern::ToString() const {
  (void)Impl()->pattern;
  return u"[ Pattern ]";
}

// The base class cannot make a color. CShadingPattern overrides this, so a pattern that
// MakeFromCosObj wraps as a plain CPattern ends in this exception.
PDEColorSpec CPattern::MakeColorSpec() const {
  (void)Impl()->pattern;
  throw InternalError("Creating a color for this pattern type is not yet implemented.");
}

// Whatever does not prove to be a complete shading pattern falls back to a plain CPattern instead
// of failing. PatternType 1 gives CPattern, and so does PatternType 2 with a missing Shading or a
// ShadingType that is not an integer. PatternType 2 with ShadingType 2 gives CAxialShadingPattern,
// and with ShadingType 3 it gives CShadingPattern.
CPattern* CPattern::MakeFromCosObj(const Container& parent, CosObj pattern) {
  const ASInt32 dictType = TypeOf(pattern);
  if (dictType != kCosDict && dictType != kCosStream) return new CPattern(parent, pattern);
  if (IntegerEntry(pattern, "PatternType") != 2) return new CPattern(parent, pattern);
  const CosObj shading = binding::Cos::DictGetByText(pattern, "Shading");
  const ASInt32 shadingType = TypeOf(shading);
  if (shadingType != kCosDict && shadingType != kCosStream) return new CPattern(parent, pattern);
  const CosObj type = binding::Cos::DictGetByAtom(shading, binding::Core::AtomFromString("ShadingType"));
  if (TypeOf(type) != kCosInteger) return new CPattern(parent, pattern);
  if (binding::Cos::IntegerValue(type) == 2) return new CAxialShadingPattern(parent, pattern);
  return new CShadingPattern(parent, pattern);
}

// The new object is made under the pattern's own container rather than under the library.
CPDFObject* CPattern::GetPDFObject() const {
  const CosObj object = GetCosObj();
  const Container children = Children();
  return CreatePDFObject(&children, object);
}

CosObj CPattern::GetCosObj() const { return Impl()->pattern; }

Container CPattern::Children() const { return ContainerPart(); }

// ---- CShadingPattern ----

CShadingPattern::CShadingPattern(const Container& parent, CosObj pattern) : CPattern(parent, pattern) {}

// The comma expression runs CheckSpace before the base constructor, so a refused space leaves no
// dictionary behind in the scratch document. Its value, 2, is the PatternType handed to CPattern.
CShadingPattern::CShadingPattern(int shadingType, CColorSpace* space) : CPattern((CheckSpace(space), 2)) {
  const CosObj pattern = GetCosObj();
  const CosDoc doc = binding::Cos::ObjGetDoc(pattern);
  const CosObj shading = binding::Cos::NewDict(doc, 1, 7);
  // The shading must be linked into the pattern before SetColorSpace runs, because that method
  // finds it again through the pattern's Shading entry.
  binding::Cos::DictPutByText(pattern, "Shading", shading);
  binding::Cos::DictPutByText(shading, "ShadingType", binding::Cos::NewInteger(doc, 0, shadingType));
  SetColorSpace(space);
}

// The null test has to come first, since the second test reads the space. It is static because
// constructors call it before their base object exists.
void CShadingPattern::CheckSpace(const CColorSpace* space) {
  if (space == nullptr) throw std::runtime_error("Color space must not be null");
  if (IsPatternSpace(space->GetCosObj())) {
    throw std::runtime_error("Can't set a pattern's color space to a Pattern color space type");
  }
}

CosObj CShadingPattern::Shading() const { return binding::Cos::DictGetByText(GetCosObj(), "Shading"); }

std::u16string CShadingPattern::ToString() const {
  (void)Impl()->pattern;
  return u"[ ShadingPattern ]";
}

// Builds a base color space, a Pattern space over it and the pattern object, each held by a guard
// until all three exist. If a later step throws, the guards give back what was already made. A
// missing ColorSpace entry throws before the first of them is created.
PDEColorSpec CShadingPattern::MakeColorSpec() const {
  PDEColorSpec colorSpec;
  const CosObj pattern = GetCosObj();
  const CosObj space = SpaceEntry();
  const CosObj copy = binding::Cos::ObjCopy(space, binding::Cos::ObjGetDoc(pattern), 0);
  HeldObject base{binding::PDFEditWrite::ColorSpaceFromCosObj(&copy)};
  // The engine takes the address of an object, so it gets a separate variable, and the handle that
  // the guard will release stays out of its reach.
  PDEObject cell = base.object;
  HeldObject patternSpace{binding::PDFEditWrite::ColorSpaceCreate(binding::Core::AtomFromString("Pattern"), &cell)};
  // The Pattern space holds its base; the base's creation reference goes.
  HeldObject object{binding::PDFEditWrite::PatternFromCosObj(&pattern)};
  // Ownership passes to the caller only here, after the last engine call. The base is not released
  // from its guard, so its creation reference is given back on return.
  colorSpec.space = static_cast<PDEColorSpace>(patternSpace.Release());
  colorSpec.pattern = static_cast<PDEPattern>(object.Release());
  return colorSpec;
}

// GetColorSpace and MakeColorSpec both read the space through here, so they report a missing entry
// in the same way.
CosObj CShadingPattern::SpaceEntry() const {
  const CosObj space = binding::Cos::DictGetByText(Shading(), "ColorSpace");
  if (TypeOf(space) == kCosNull) throw InternalError("Shading object is invalid because it has no ColorSpace.");
  return space;
}

CColorSpace* CShadingPattern::GetColorSpace() const { return CColorSpace::MakeFromCosObj(SpaceEntry()); }

// The check comes before any write, so a refused space leaves the old entry in place. Background
// is not touched, so after a change to a space with another number of components the background
// has to be set again.
void CShadingPattern::SetColorSpace(CColorSpace* space) const {
  const CosObj shading = Shading();
  CheckSpace(space);
  // An indirect space of the shading's own document is referred to as it
  // is; any other is copied in, indirect where it was indirect, so a
  // device space stays a plain name.
  const CosObj object = space->GetCosObj();
  const CosDoc doc = binding::Cos::ObjGetDoc(shading);
  const bool indirect = binding::Cos::ObjIsIndirect(object) != 0;
  // An indirect array of the shading's document is stored as the same object, so both users share
  // it. The same array from another document is copied as a new indirect object, and the direct
  // name DeviceRGB is copied as a direct name.
  const CosObj stored = indirect && binding::Cos::ObjGetDoc(object) == doc
                            ? object
                            : binding::Cos::ObjCopy(object, doc, indirect ? 1 : 0);
  binding::Cos::DictPutByText(shading, "ColorSpace", stored);
}

// Background holds bare component values, which get their meaning from the shading's ColorSpace,
// so the color is built from both. Null means there is no entry. The caller owns the result.
CColor* CShadingPattern::GetBackgroundColor() const {
  const CosObj shading = Shading();
  const CosObj background = binding::Cos::DictGetByText(shading, "Background");
  if (TypeOf(background) == kCosNull) return nullptr;
  const std::vector<double> values = CosArrayToDoubleVector(background);
  std::unique_ptr<CColorSpace> space(GetColorSpace());
  return new CColor(space.get(), values);
}

// The entry stores only numbers, with no room for a space of its own. That is why a color from a
// different space is refused rather than stored, and why the shading's space must be set first.
void CShadingPattern::SetBackgroundColor(CColor* color) const {
  const CosObj shading = Shading();
  if (color == nullptr) {
    binding::Cos::DictRemoveByText(shading, "Background");
    return;
  }
  const std::shared_ptr<CColorSpace> colorSpace(color->GetSpace());
  const std::shared_ptr<CColorSpace> shadingSpace(GetColorSpace());
  // Spaces of one kind compare by their contents, so a color made in the
  // shading's own ICC-based or indexed space is accepted.
  if (!colorSpace->SameTypeEquals(*shadingSpace)) {
    throw std::runtime_error("Color space of the color does not match that of the shading");
  }
  PutDoubleVectorInCosDict(shading, "Background", color->GetValue());
}

// A missing box gives null, but one that is present and malformed throws. An entry that is not an
// array becomes an empty list, so it fails the same size test as an array of three numbers.
CRect* CShadingPattern::GetBoundingBox() const {
  const CosObj box = binding::Cos::DictGetByText(Shading(), "BBox");
  if (TypeOf(box) == kCosNull) return nullptr;
  const std::vector<double> b = TypeOf(box) == kCosArray ? CosArrayToDoubleVector(box) : std::vector<double>{};
  if (b.size() != 4) throw std::runtime_error("invalid bounding box size");
  return new CRect(b[0], b[1], b[2], b[3]);
}

void CShadingPattern::SetBoundingBox(CRect* box) const {
  const CosObj shading = Shading();
  if (box == nullptr) {
    binding::Cos::DictRemoveByText(shading, "BBox");
    return;
  }
  PutDoubleVectorInCosDict(shading, "BBox", {box->LLx, box->LLy, box->URx, box->URy});
}

// A missing entry and one that is not a boolean both read as false. The setter writes false
// explicitly rather than removing the entry.
bool CShadingPattern::GetAntiAlias() const {
  const CosObj value = binding::Cos::DictGetByText(Shading(), "AntiAlias");
  return TypeOf(value) == kCosBoolean && binding::Cos::BooleanValue(value) != 0;
}

void CShadingPattern::SetAntiAlias(bool value) const {
  const CosObj shading = Shading();
  binding::Cos::DictPutByText(shading, "AntiAlias",
                             binding::Cos::NewBoolean(binding::Cos::ObjGetDoc(shading), 0, value ? 1 : 0));
}

// ---- CAxialShadingPattern ----

CAxialShadingPattern::CAxialShadingPattern(const Container& parent, CosObj pattern) : CShadingPattern(parent, pattern) {}

// All three checks run inside the base initializer, before the pattern and shading dictionaries
// are made. The chain again ends in 2, here the ShadingType. Coords and Function are filled in
// afterwards, once the base constructor has linked the shading.
CAxialShadingPattern::CAxialShadingPattern(CColorSpace* space, const std::vector<CPoint>& coords,
                                           const FunctionPtrVector& functions)
    : CShadingPattern((CheckSpace(space), CheckCoords(coords), CheckFunctions(functions), 2), space) {
  SetCoords(coords);
  SetFunction(functions);
}

void CAxialShadingPattern::CheckCoords(const std::vector<CPoint>& coords) {
  if (coords.size() != 2) throw std::runtime_error("Axial shading patterns require two coordinates");
}

// The null test must precede the two calls on the function. One bad item refuses the whole list,
// whatever its position.
void CAxialShadingPattern::CheckFunctions(const FunctionPtrVector& functions) {
  if (functions.empty()) throw std::runtime_error("There must be at least one function");
  for (const FunctionPtr& function : functions) {
    if (function == nullptr) throw std::runtime_error("Attempt to dereference null CFunction");
    function->CheckNotNamed();
    function->GetCosObj();  // a disposed function fails here, before anything changes
  }
}

// Coords is not optional here: a missing entry reads as no numbers and throws, where GetDomain and
// GetExtend would return null. [0 0 100 0] gives the points (0, 0) and (100, 0).
std::vector<CPoint> CAxialShadingPattern::GetCoords() const {
  const std::vector<double> c = NumbersOf(Shading(), "Coords");
  if (c.size() != 4) throw std::runtime_error("invalid coordinate size");
  return {CPoint(c[0], c[1]), CPoint(c[2], c[3])};
}

void CAxialShadingPattern::SetCoords(const std::vector<CPoint>& coords) const {
  CheckCoords(coords);
  // The start point comes first and the end point second, each with H before V, the order in which
  // GetCoords takes the four numbers apart.
  PutDoubleVectorInCosDict(Shading(), "Coords", {coords[0].H, coords[0].V, coords[1].H, coords[1].V});
}

// Null says that the entry is absent, so callers can tell it from a stored domain. A wrong type or
// any count but two throws. The caller owns the vector.
std::vector<double>* CAxialShadingPattern::GetDomain() const {
  const CosObj domain = binding::Cos::DictGetByText(Shading(), "Domain");
  if (TypeOf(domain) == kCosNull) return nullptr;
  const std::vector<double> values = TypeOf(domain) == kCosArray ? CosArrayToDoubleVector(domain) : std::vector<double>{};
  if (values.size() != 2) throw std::runtime_error("invalid domain size");
  return new std::vector<double>(values);
}

void CAxialShadingPattern::SetDomain(std::vector<double>* values) const {
  const CosObj shading = Shading();
  if (values == nullptr) {
    binding::Cos::DictRemoveByText(shading, "Domain");
    return;
  }
  if (values->size() != 2) throw std::runtime_error("Axial shading pattern requires two elements in the domain");
  PutDoubleVectorInCosDict(shading, "Domain", *values);
}

// Works like GetDomain with two flags, one for each end of the axis: null when absent, an
// exception for a wrong type or count, and a vector the caller owns otherwise.
std::vector<bool>* CAxialShadingPattern::GetExtend() const {
  const CosObj extend = binding::Cos::DictGetByText(Shading(), "Extend");
  if (TypeOf(extend) == kCosNull) return nullptr;
  std::vector<bool> flags;
  if (TypeOf(extend) == kCosArray) {
    flags = CosArrayToVector<bool>(extend, [](CosObj item) { return binding::Cos::BooleanValue(item) != 0; });
  }
  if (flags.size() != 2) throw std::runtime_error("invalid extend size");
  return new std::vector<bool>(flags);
}

void CAxialShadingPattern::SetExtend(std::vector<bool>* flags) const {
  const CosObj shading = Shading();
  if (flags == nullptr) {
    binding::Cos::DictRemoveByText(shading, "Extend");
    return;
  }
  if (flags->size() != 2) throw std::runtime_error("Axial shading pattern requires two elements in the extend");
  PutVectorInCosDict(shading, "Extend", *flags,
                     [](CosDoc doc, bool flag) { return binding::Cos::NewBoolean(doc, 0, flag ? 1 : 0); });
}

// Function may hold one function or an array of them, and both come back as a list. A single
// dictionary or stream gives a list of one, an array of three gives three, and a missing entry
// gives an empty list instead of an exception.
FunctionPtrVector CAxialShadingPattern::GetFunction() const {
  const CosObj entry = binding::Cos::DictGetByText(Shading(), "Function");
  const Container children = Children();
  auto make = [&](CosObj object) { return FunctionPtr(CFunction::MakeFromCosObj(children, object)); };
  const ASInt32 type = TypeOf(entry);
  if (type == kCosArray) return CosArrayToVector<FunctionPtr>(entry, make);
  if (type != kCosDict && type != kCosStream) return {};  // no function
  return {make(entry)};
}

void CAxialShadingPattern::SetFunction(const FunctionPtrVector& functions) const {
  const CosObj shading = Shading();
  CheckFunctions(functions);
  // Every function is checked first; the entry is then replaced whole, so
  // a refused list leaves it as it was.
  const CosDoc doc = binding::Cos::ObjGetDoc(shading);
  // A single function is stored directly rather than as an array of one. GetFunction reads both
  // forms, so the list keeps its length either way.
  if (functions.size() == 1) {
    binding::Cos::DictPutByText(shading, "Function", egs::FunctionToCosObj(doc, *functions[0]));
    return;
  }
  const CosObj array = NewCosArray(
      doc, functions, [](CosDoc in, const FunctionPtr& function) { return egs::FunctionToCosObj(in, *function); });
  binding::Cos::DictPutByText(shading, "Function", array);
}

// Reads everything through the getters, so it throws where they do, for example on a missing
// ColorSpace or malformed Coords. Background, box, domain and extend appear only when present. The
// unique_ptr in each condition frees what the getter allocated.
std::u16string CAxialShadingPattern::ToString() const {
  std::u16string text = u"[ AxialShadingPattern, ColorSpace=";
  {
    std::unique_ptr<CColorSpace> space(GetColorSpace());
    text += space->ToString();
  }
  if (std::unique_ptr<CColor> background{GetBackgroundColor()}) text += u", BackgroundColor=" + background->ToString();
  if (std::unique_ptr<CRect> box{GetBoundingBox()}) text += u", BoundingBox=" + box->ToString();
  text += u", AntiAlias=" + Flag(GetAntiAlias());
  text += u", Coords=[ ";
  const std::vector<CPoint> coords = GetCoords();
  // The parentheses are needed because + binds tighter than the conditional operator. Without them
  // the item would be joined only to the empty string, and later items would add just a separator.
  for (std::size_t i = 0; i < coords.size(); ++i) text += (i > 0 ? u", " : u"") + coords[i].ToString();
  text += u" ], Function=[ ";
  const FunctionPtrVector functions = GetFunction();
  for (std::size_t i = 0; i < functions.size(); ++i) text += (i > 0 ? u", " : u"") + functions[i]->ToString();
  text += u" ]";
  if (std::unique_ptr<std::vector<double>> domain{GetDomain()}) text += u", Domain=" + DoubleVectorToString(*domain);
  if (std::unique_ptr<std::vector<bool>> extend{GetExtend()}) {
    text += u", Extend=[ ";
    for (std::size_t i = 0; i < extend->size(); ++i) text += (i > 0 ? u", " : u"") + Flag((*extend)[i]);
    text += u" ]";
  }
  return text + u" ]";
}

// ---- CShading ----

CShading::CShading(const Container& parent, PDEObject element) : CElement(parent, element) {}

// Asks the engine for the shading behind the element on each call, then applies the same rule as
// SpaceEntry: a shading without a ColorSpace is an error, not a null result. The caller owns the
// returned space.
CColorSpace* CShading::GetColorSpace() const {
  CosObj shading;
  binding::PDFEditRead::ShadingElementGetCosObj(GetPDEElement(), &shading);
  // A stream shading (types 4 to 7) keeps its entries in its dictionary.
  const ASInt32 type = TypeOf(shading);
  if (type != kCosDict && type != kCosStream) throw InternalError("Shading object is invalid.");
  const CosObj space = binding::Cos::DictGetByAtom(shading, binding::Core::AtomFromString("ColorSpace"));
  if (TypeOf(space) == kCosNull) throw InternalError("Shading object is invalid because it has no ColorSpace.");
  return CColorSpace::MakeFromCosObj(space);
}

// Null means that the engine reported no graphic state for the element. Otherwise the caller owns
// a new object whose parent is the current library, not this element.
CGraphicState* CShading::GetGraphicState() const {
  GraphicStateRecord record;
  if (binding::PDFEditRead::ElementGetGState(GetPDEElement(), &record, sizeof record) == 0) return nullptr;
  return new CGraphicState(CLibrary::GetCurrentLibrary(), record);
}

}  // namespace kestrel
