// Graphic-state records of elements, extended graphic states and the
// patterns and DeviceN values of color specs (see catalogue/Content.h and
// catalogue/Color.h).
#include "engine/content/GraphicStates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cos/CosInternal.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

// DeviceN colors name at most this many colorants, as DeviceN spaces do.
constexpr ASInt32 kMaxDeviceNValues = 32;

class DeviceNColors final : public ContentObject {
 public:
  explicit DeviceNColors(std::vector<ASFixed> values) : values(std::move(values)) {}
  const std::vector<ASFixed> values;
};

ASFixed ToFixed(double value) { return slots::OrbiSupport::DoubleToFixed(value); }
double FromFixed(ASFixed value) { return slots::OrbiSupport::FixedToDouble(value); }

cos::CosDocument* HoldDocumentOf(ASUns32 cosId) {
  if (cosId == 0) return nullptr;
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  return doc;
}

bool HasGraphicState(const Element& element) {
  switch (element.kind) {
    case kElementText:
    case kElementPath:
    case kElementImage:
    case kElementForm:
    case kElementPostScript:
    case kElementShading:
    case kElementTextRun:
      return true;
    default:
      return false;
  }
}

void CheckSize(const void* record, ASInt32 size) {
  if (record == nullptr || size != static_cast<ASInt32>(sizeof(GraphicStateRecord))) Raise(kErrBadParameter);
}

// A PDF object as a resource handle: the object and its document. Its
// object may be looked at only while its document is held.
struct Located {
  mutable QPDFObjectHandle object;
  ASUns32 cosId = 0;
};

// Inside a lock scope: the object stays held until the scope ends.
Located Locate(CosObj obj) {
  cos::Resolved resolved = cos::Resolve(obj);
  if (resolved.IsNull()) Fail(kErrBadParameter);
  return Located{resolved.entry->object, resolved.doc->Id()};
}

// Inside a lock scope: holds the documents of ids (0 for none) in lock
// order, so that a second document is waited for, never only tried and
// found busy.
void HoldInOrder(const std::vector<ASUns32>& ids) {
  std::vector<cos::LockRef> locks;
  for (ASUns32 id : ids) {
    if (id == 0) continue;
    cos::LockRef lock = cos::LockOf(CosObj{id, 0});  // an object's first word names its document
    if (lock != nullptr) locks.push_back(std::move(lock));
  }
  std::sort(locks.begin(), locks.end(), [](const cos::LockRef& x, const cos::LockRef& y) { return x->Order() < y->Order(); });
  for (const cos::LockRef& lock : locks) cos::Hold(*lock);
}

ASUns32 DocumentIdOf(const ResourcePtr& resource) { return resource != nullptr ? resource->cosId : 0; }

// The documents a state's resources lie in, read without looking at them.
std::vector<ASUns32> DocumentsOf(const GraphicState& state) {
  std::vector<ASUns32> ids{DocumentIdOf(state.fill.space.resource), DocumentIdOf(state.fill.pattern),
                           DocumentIdOf(state.stroke.space.resource), DocumentIdOf(state.stroke.pattern)};
  for (const auto& [key, entry] : state.extended) ids.push_back(DocumentIdOf(entry.source));
  return ids;
}

bool SameObject(const QPDFObjectHandle& x, ASUns32 xDoc, const QPDFObjectHandle& y, ASUns32 yDoc) {
  if (!Has(x) || !Has(y) || xDoc != yDoc) return false;
  auto& a = const_cast<QPDFObjectHandle&>(x);
  auto& b = const_cast<QPDFObjectHandle&>(y);
  if (a.isIndirect() || b.isIndirect()) return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
  return a.isSameObjectAs(b);
}

// ---- reading ----

// What a color of the tree needs to become a PDEColorSpec, gathered under the
// lock of the element's document.
struct ColorSource {
  std::string family;      // the tree's family name
  CosObj spaceObject{};    // of a resource that names an object
  bool broken = false;     // a resource that names nothing
  std::vector<double> values;
  ResourcePtr pattern;
  CosObj patternObject{};
};

ColorSource SourceOf(const Color& color) {
  ColorSource source;
  source.family = color.space.family;
  source.values = color.values;
  const ResourcePtr& resource = color.space.resource;
  if (resource != nullptr) {
    if (!Has(resource->object) || resource->cosId == 0) {
      source.broken = true;
    } else {
      source.spaceObject = HoldDocumentOf(resource->cosId)->Intern(resource->object);
    }
  }
  if (color.pattern != nullptr && Has(color.pattern->object) && color.pattern->cosId != 0) {
    source.pattern = color.pattern;
    source.patternObject = HoldDocumentOf(color.pattern->cosId)->Intern(color.pattern->object);
  }
  return source;
}

// The values a space starts with, as cs and CS leave it.
std::vector<double> InitialValues(const std::string& family, ASInt32 components) {
  if (family == "Pattern") return {};
  if (family == "DeviceCMYK") return {0, 0, 0, 1};
  const double value = family == "Separation" || family == "DeviceN" ? 1.0 : 0.0;
  return std::vector<double>(static_cast<std::size_t>(std::max<ASInt32>(components, 0)), value);
}

// Makes the PDEColorSpec of a color, with one reference on each object, kept in
// objects.
PDEColorSpec MakeSpec(const ColorSource& source, std::vector<PDEObject>& objects) {
  PDEColorSpec colorSpec;
  PDEColorSpace space = nullptr;
  if (source.spaceObject.a != 0 || source.spaceObject.b != 0) {
    try {
      space = slots::PDFEditWrite::ColorSpaceFromCosObj(&source.spaceObject);
    } catch (...) {
      space = nullptr;  // a space readers cannot use: drawn as gray, as they draw it
    }
  } else if (!source.broken) {
    try {
      space = slots::PDFEditWrite::ColorSpaceFromName(Atom(source.family.c_str()));
    } catch (...) {
      space = nullptr;
    }
  }
  if (space == nullptr) space = slots::PDFEditWrite::ColorSpaceFromName(Atom("DeviceGray"));
  objects.push_back(space);
  colorSpec.space = space;
  const std::string family = slots::Core::AtomGetString(slots::PDFEditRead::ColorSpaceGetName(space));
  const ASInt32 components = slots::PDFEditRead::ColorSpaceGetNumComps(space);
  std::vector<double> values = source.values.empty() ? InitialValues(family, components) : source.values;
  if (family == "Pattern" && source.pattern != nullptr) {
    auto pattern = std::make_shared<PatternObject>(source.pattern, source.patternObject);
    colorSpec.pattern = static_cast<PDEPattern>(AddObject(pattern));
    objects.push_back(colorSpec.pattern);
  }
  if (family == "DeviceN") {
    std::vector<ASFixed> fixed;
    for (std::size_t i = 0; i < values.size() && i < static_cast<std::size_t>(kMaxDeviceNValues); ++i) {
      fixed.push_back(ToFixed(values[i]));
    }
    colorSpec.deviceNColors = static_cast<PDEDeviceNColors>(AddObject(std::make_shared<DeviceNColors>(std::move(fixed))));
    objects.push_back(colorSpec.deviceNColors);
    return colorSpec;
  }
  for (std::size_t i = 0; i < values.size() && i < 7; ++i) colorSpec.value[i] = ToFixed(values[i]);
  return colorSpec;
}

ASUns32 FlagsOf(std::uint32_t set) {
  ASUns32 flags = 0;
  if (set & kSetFill) flags |= kGStateFillSpace | kGStateFillValue;
  if (set & kSetStroke) flags |= kGStateStrokeSpace | kGStateStrokeValue;
  if (set & kSetDash) flags |= kGStateDash;
  if (set & kSetLineWidth) flags |= kGStateLineWidth;
  if (set & kSetMiterLimit) flags |= kGStateMiterLimit;
  if (set & kSetFlatness) flags |= kGStateFlatness;
  if (set & kSetLineCap) flags |= kGStateLineCap;
  if (set & kSetLineJoin) flags |= kGStateLineJoin;
  if (set & kSetIntent) flags |= kGStateIntent;
  return flags;
}

// The extended state applied last, with a dictionary.
ResourcePtr LastExtended(const GraphicState& state) {
  const ExtEntry* last = nullptr;
  for (const auto& [key, entry] : state.extended) {
    if (entry.source == nullptr || !Has(entry.source->object) || !entry.source->object.isDictionary()) continue;
    if (last == nullptr || entry.sequence > last->sequence) last = &entry;
  }
  return last != nullptr ? last->source : nullptr;
}

// The record this thread read last, for the elements that follow it.
thread_local std::weak_ptr<LentState> tLastLent;

void ReleaseAll(const std::vector<PDEObject>& objects) noexcept {
  for (PDEObject object : objects) {
    try {
      slots::PDFEditRead::ReleaseObject(object);
    } catch (...) {
      // Gone already: nothing is left to give back.
    }
  }
}

// ---- setting ----

// What a record's color stands for. TargetOf reads its content objects
// (no document lock); LocateTarget then reads the space's object, with the
// documents held.
struct ColorTarget {
  std::string family;
  CosObj spaceObject{};
  ASInt32 components = 0;
  PDEColorSpec colorSpec{};
  Located space;     // the space's object
  bool byName = false;  // a family that needs no resource, by its name
  std::vector<double> values;
  bool patterned = false;  // a Pattern space
  ResourcePtr pattern;
  std::vector<ASFixed> fixed;  // values as the record holds them
  bool truncated = false;      // a space of more components than the record holds
  bool countMismatch = false;  // DeviceN values not one per colorant
};

ColorTarget TargetOf(const PDEColorSpec& colorSpec) {
  if (colorSpec.space == nullptr) Raise(kErrBadParameter);
  ColorTarget target;
  target.colorSpec = colorSpec;
  target.family = slots::Core::AtomGetString(slots::PDFEditRead::ColorSpaceGetName(colorSpec.space));
  target.components = slots::PDFEditRead::ColorSpaceGetNumComps(colorSpec.space);
  slots::PDFEditRead::ColorSpaceGetCosObj(colorSpec.space, &target.spaceObject);
  target.patterned = target.family == "Pattern";
  if (target.patterned && colorSpec.pattern != nullptr) {
    target.pattern = FindAs<PatternObject>(colorSpec.pattern)->resource;
  }
  if (target.family == "DeviceN" && colorSpec.deviceNColors != nullptr) {
    target.fixed = FindAs<DeviceNColors>(colorSpec.deviceNColors)->values;
    target.countMismatch = target.fixed.size() != static_cast<std::size_t>(std::max<ASInt32>(target.components, 0));
  }
  return target;
}

// Inside a lock scope holding the space's document.
void LocateTarget(ColorTarget& target) {
  target.space = Locate(target.spaceObject);
  target.byName = target.space.object.isName();
  if (target.family == "DeviceN" && target.colorSpec.deviceNColors != nullptr) {
    for (ASFixed v : target.fixed) target.values.push_back(FromFixed(v));
    return;
  }
  ASInt32 count = target.components;
  if (target.patterned) {
    // A colored pattern has no values; an uncolored one its base's.
    const bool withBase = target.space.object.isArray() && target.space.object.getArrayNItems() > 1;
    count = withBase ? target.components : 0;
  }
  // Only an uncolored pattern over a DeviceN base has more components
  // than a PDEColorSpec holds: such a color can only be kept as it is.
  target.truncated = count > 7;
  target.fixed.assign(target.colorSpec.value, target.colorSpec.value + std::clamp<ASInt32>(count, 0, 7));
  for (ASFixed v : target.fixed) target.values.push_back(FromFixed(v));
}

bool SameSpace(const Space& current, const ColorTarget& target) {
  if (current.resource == nullptr) {
    return target.byName && target.space.object.getName() == "/" + current.family;
  }
  if (!Has(current.resource->object)) return target.byName && target.space.object.getName() == "/DeviceGray";
  return SameObject(current.resource->object, current.resource->cosId, target.space.object, target.space.cosId);
}

bool SameValues(const std::vector<double>& values, const std::vector<ASFixed>& fixed) {
  if (values.size() != fixed.size()) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (ToFixed(values[i]) != fixed[i]) return false;
  }
  return true;
}

Color Apply(const Color& current, const ColorTarget& target) {
  // Written as they are, other counts would make the operator invalid.
  if (target.countMismatch) Fail(kErrBadParameter);
  const bool sameSpace = SameSpace(current.space, target);
  Color color = current;
  if (!sameSpace) {
    if (target.byName) {
      color.space = Space{target.space.object.getName().substr(1), nullptr};
    } else {
      color.space = Space{target.family,
                           std::make_shared<Resource>(Resource{"/ColorSpace", "/CS0", target.space.object, target.space.cosId, {}})};
    }
  }
  // Values read back as the element has them keep their own precision, and
  // an initial color stays initial.
  std::vector<double> now = current.values;
  if (now.empty() && sameSpace) now = InitialValues(current.space.family, static_cast<ASInt32>(target.fixed.size()));
  if (target.truncated) {
    if (!sameSpace || now.size() < target.fixed.size() ||
        !SameValues(std::vector<double>(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(target.fixed.size())),
                    target.fixed)) {
      Fail(kErrBadParameter);
    }
  } else if (!sameSpace || !SameValues(now, target.fixed)) {
    color.values = target.values;
  }
  if (target.patterned) {
    if (target.pattern != current.pattern || !sameSpace) color.pattern = target.pattern;
  } else {
    color.pattern = nullptr;
  }
  return color;
}

bool SameSpec(const PDEColorSpec& x, const PDEColorSpec& y) {
  return x.space == y.space && x.pattern == y.pattern && x.deviceNColors == y.deviceNColors &&
         std::equal(std::begin(x.value), std::end(x.value), std::begin(y.value));
}

double Keep(double current, ASFixed wanted) { return ToFixed(current) == wanted ? current : FromFixed(wanted); }

// The entries of an extended state applied as gs applies them.
void ApplyExtended(GraphicState& state, const ResourcePtr& resource, const Element& element) {
  std::uint64_t sequence = 0;
  for (const auto& [key, entry] : state.extended) sequence = std::max(sequence, entry.sequence);
  state.set |= kSetExtended;
  ApplyExtendedEntries(state, resource, element.ctm, element.chain, sequence);
}

// ---- extended graphic states ----

std::shared_ptr<ExtGStateObject> StateOf(PDEExtGState handle) { return FindAs<ExtGStateObject>(handle); }

template <class Read>
auto ReadEntry(PDEExtGState handle, const char* key, Read&& read) {
  std::shared_ptr<ExtGStateObject> state = StateOf(handle);
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(state->dict);
    if (resolved.IsNull() || !resolved.entry->object.isDictionary()) Fail(kErrCosWrongType);
    QPDFObjectHandle dict = resolved.entry->object;
    return read(dict, dict.getKey(key));
  });
}

void WriteEntry(PDEExtGState handle, const char* key, QPDFObjectHandle value) {
  std::shared_ptr<ExtGStateObject> state = StateOf(handle);
  cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(state->dict);
    if (resolved.IsNull() || !resolved.entry->object.isDictionary()) Fail(kErrCosWrongType);
    resolved.entry->object.replaceKey(key, value);
    resolved.doc->MarkChanged(*resolved.entry);
    // A state read from content may sit directly in its resources.
    if (!resolved.entry->indirect && state->resource->holder.isIndirect()) {
      resolved.doc->MarkChanged(state->resource->holder);
    }
  });
}

ASBool Flag(PDEExtGState handle, const char* key, bool absent) {
  return ReadEntry(handle, key, [&](QPDFObjectHandle&, QPDFObjectHandle value) -> ASBool {
    if (value.isBool()) return value.getBoolValue() ? 1 : 0;
    return absent ? 1 : 0;
  });
}

ASFixed Opacity(PDEExtGState handle, const char* key) {
  return ReadEntry(handle, key, [&](QPDFObjectHandle&, QPDFObjectHandle value) {
    return ToFixed(value.isNumber() ? value.getNumericValue() : 1.0);
  });
}

void SetFlag(PDEExtGState handle, const char* key, ASUns8 value) {
  WriteEntry(handle, key, QPDFObjectHandle::newBool(value != 0));
}

const char* const kBlendModes[] = {"Compatible", "Normal",     "Multiply",  "Screen",    "Difference", "Darken",
                                   "Lighten",    "ColorDodge", "ColorBurn", "Exclusion", "HardLight",  "Overlay",
                                   "SoftLight",  "Luminosity", "Hue",       "Saturation", "Color"};

bool KnownBlendMode(const std::string& name) {
  for (const char* known : kBlendModes) {
    if (name == std::string("/") + known) return true;
  }
  return false;
}

}  // namespace

LentState::~LentState() { ReleaseAll(objects); }

}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

void DefaultGState(GraphicStateRecord* record, ASInt32 size) {
  CheckSize(record, size);
  GraphicStateRecord made;
  made.fillColorSpec.space = PDFEditWrite::ColorSpaceFromName(Atom("DeviceGray"));
  try {
    made.strokeColorSpec.space = PDFEditWrite::ColorSpaceFromName(Atom("DeviceGray"));
  } catch (...) {
    ReleaseObject(made.fillColorSpec.space);
    throw;
  }
  made.lineWidth = ToFixed(1);
  made.miterLimit = ToFixed(10);
  made.flatness = ToFixed(1);
  *record = made;
}

ASBool ElementGetGState(PDEElement handle, GraphicStateRecord* record, ASInt32 size) {
  CheckSize(record, size);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  if (!HasGraphicState(*element)) return 0;
  struct Snapshot {
    StatePtr state;
    std::shared_ptr<LentState> lent;
    ColorSource fill, stroke;
    ResourcePtr extended;
    CosObj extendedDict{};
  };
  Snapshot snap = cos::Run([&] {
    HoldDocumentOf(element->cosId);
    Snapshot s;
    s.state = element->state;
    if (element->lent != nullptr && element->lent->state == s.state) {
      s.lent = element->lent;
      return s;
    }
    // Elements drawn one after another mostly share their state: they
    // share what it lends too.
    std::shared_ptr<LentState> last = tLastLent.lock();
    if (last != nullptr && last->state == s.state) {
      element->lent = last;
      s.lent = std::move(last);
    }
    return s;
  });
  if (snap.lent == nullptr) snap = cos::Run([&] {
    // The state is immutable; its resources may lie in other documents,
    // which are held with the element's in lock order.
    Snapshot s = snap;
    const GraphicState& st = *s.state;
    std::vector<ASUns32> ids = DocumentsOf(st);
    ids.push_back(element->cosId);
    HoldInOrder(ids);
    s.fill = SourceOf(s.state->fill);
    s.stroke = SourceOf(s.state->stroke);
    s.extended = LastExtended(*s.state);
    if (s.extended != nullptr) {
      // A state sitting directly in its resources is known to sit in their
      // holder, so an edit of its dictionary through any slot marks that.
      cos::Entry holder;
      holder.indirect = true;
      holder.objGen = s.extended->holder;
      const bool held = !s.extended->object.isIndirect() && s.extended->holder.isIndirect();
      s.extendedDict = HoldDocumentOf(s.extended->cosId)->Intern(s.extended->object, held ? &holder : nullptr);
    }
    return s;
  });
  if (snap.lent != nullptr) {
    *record = snap.lent->record;
    return 1;
  }
  auto lent = std::make_shared<LentState>();
  lent->state = snap.state;
  GraphicStateRecord& made = lent->record;
  const GraphicState& state = *snap.state;
  made.setFlags = FlagsOf(state.set);
  made.fillColorSpec = MakeSpec(snap.fill, lent->objects);
  made.strokeColorSpec = MakeSpec(snap.stroke, lent->objects);
  made.dashPhase = ToFixed(state.dashPhase);
  made.dashLength = static_cast<ASInt32>(std::min<std::size_t>(state.dash.size(), kGStateMaxDashes));
  for (ASInt32 i = 0; i < made.dashLength; ++i) made.dashes[i] = ToFixed(state.dash[static_cast<std::size_t>(i)]);
  made.lineWidth = ToFixed(state.lineWidth);
  made.miterLimit = ToFixed(state.miterLimit);
  made.flatness = ToFixed(state.flatness);
  made.lineCap = state.lineCap;
  made.lineJoin = state.lineJoin;
  made.renderIntent = state.intent.empty() ? ASAtomNull : Atom(state.intent.c_str() + 1);
  if (snap.extended != nullptr) {
    made.extGState =
        static_cast<PDEExtGState>(AddObject(std::make_shared<ExtGStateObject>(snap.extended, snap.extendedDict)));
    lent->objects.push_back(made.extGState);
  }
  // Another reader may have lent the same state meanwhile; one set is kept.
  std::shared_ptr<LentState> kept = cos::Run([&] {
    HoldDocumentOf(element->cosId);
    if (element->lent != nullptr && element->lent->state == snap.state) return element->lent;
    std::shared_ptr<LentState> old = std::move(element->lent);
    element->lent = lent;
    return old;  // given back below, outside the lock
  });
  if (kept != nullptr && kept->state == snap.state) {
    *record = kept->record;
    return 1;
  }
  tLastLent = lent;
  *record = made;
  return 1;
}

void ExtGStateGetCosObj(PDEExtGState handle, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  *result = StateOf(handle)->dict;
}

ASBool ExtGStateGetAIS(PDEExtGState state) { return Flag(state, "/AIS", false); }
ASBool ExtGStateGetSA(PDEExtGState state) { return Flag(state, "/SA", false); }
ASBool ExtGStateGetOPStroke(PDEExtGState state) { return Flag(state, "/OP", false); }
ASBool ExtGStateGetOPFill(PDEExtGState state) {
  // Without /op, the stroking value serves both.
  return ReadEntry(state, "/op", [&](QPDFObjectHandle& dict, QPDFObjectHandle value) -> ASBool {
    if (!value.isBool()) value = dict.getKey("/OP");
    return value.isBool() && value.getBoolValue() ? 1 : 0;
  });
}
ASInt32 ExtGStateGetOPM(PDEExtGState state) {
  return ReadEntry(state, "/OPM", [&](QPDFObjectHandle&, QPDFObjectHandle value) -> ASInt32 {
    int mode = 0;
    if (value.isNumber()) IntegerValue(value.getNumericValue(), &mode);
    return mode;
  });
}
ASFixed ExtGStateGetOpacityStroke(PDEExtGState state) { return Opacity(state, "/CA"); }
ASFixed ExtGStateGetOpacityFill(PDEExtGState state) { return Opacity(state, "/ca"); }
ASAtom ExtGStateGetBlendMode(PDEExtGState state) {
  const std::string name = ReadEntry(state, "/BM", [&](QPDFObjectHandle&, QPDFObjectHandle value) -> std::string {
    if (value.isName()) return value.getName();
    if (value.isArray()) {
      std::string first;
      for (auto& item : value.aitems()) {
        if (!item.isName()) continue;
        if (KnownBlendMode(item.getName())) return item.getName();
        if (first.empty()) first = item.getName();
      }
      if (!first.empty()) return first;
    }
    return "/Normal";
  });
  return Atom(name.c_str() + 1);
}
ASBool ExtGStateGetTK(PDEExtGState state) { return Flag(state, "/TK", true); }

ASInt32 DeviceNColorsGetCount(PDEDeviceNColors colors) {
  return static_cast<ASInt32>(FindAs<DeviceNColors>(colors)->values.size());
}

ASFixed DeviceNColorsGetValue(PDEDeviceNColors colors, ASInt32 index) {
  std::shared_ptr<DeviceNColors> found = FindAs<DeviceNColors>(colors);
  if (index < 0 || static_cast<std::size_t>(index) >= found->values.size()) Raise(kErrCosRange);
  return found->values[static_cast<std::size_t>(index)];
}

void PatternGetCosObj(PDEPattern pattern, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  *result = FindAs<PatternObject>(pattern)->object;
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

void ElementSetGState(PDEElement handle, const GraphicStateRecord* record, ASInt32 size) {
  CheckSize(record, size);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  if (!HasGraphicState(*element)) Raise(kErrNotContent);
  const GraphicStateRecord in = *record;
  if (in.dashLength < 0 || in.dashLength > kGStateMaxDashes) Raise(kErrBadParameter);
  // Everything the record names is read before the element changes.
  const bool fillSet = (in.setFlags & (kGStateFillSpace | kGStateFillValue)) != 0;
  const bool strokeSet = (in.setFlags & (kGStateStrokeSpace | kGStateStrokeValue)) != 0;
  ColorTarget fill, stroke;
  if (fillSet) fill = TargetOf(in.fillColorSpec);
  if (strokeSet) stroke = TargetOf(in.strokeColorSpec);
  ResourcePtr extended;
  if (in.extGState != nullptr) extended = StateOf(in.extGState)->resource;
  cos::Run([&] {
    // Every document the record names is held with the element's, in lock
    // order, while its objects are read and the element changes.
    HoldInOrder({element->cosId, fillSet ? fill.spaceObject.a : 0, DocumentIdOf(fill.pattern),
                 strokeSet ? stroke.spaceObject.a : 0, DocumentIdOf(stroke.pattern), DocumentIdOf(extended)});
    if (fillSet) LocateTarget(fill);
    if (strokeSet) LocateTarget(stroke);
    if (extended != nullptr) {
      HoldDocumentOf(extended->cosId);
      if (!Has(extended->object) || !extended->object.isDictionary()) Fail(kErrCosWrongType);
    }
    HoldDocumentOf(element->cosId);
    GraphicState state = *element->state;
    // A color set back as this state lent it stays as the stream has it,
    // also where the PDEColorSpec could not hold it (a space readers cannot use
    // is lent as gray).
    std::shared_ptr<LentState> lent = element->lent;
    if (lent == nullptr || lent->state != element->state) lent = tLastLent.lock();
    if (lent != nullptr && lent->state != element->state) lent = nullptr;
    if (extended != nullptr) {
      ResourcePtr last = LastExtended(state);
      const bool same = last != nullptr && (last == extended || SameObject(last->object, last->cosId, extended->object,
                                                                          extended->cosId));
      if (!same) {
        HoldDocumentOf(extended->cosId);
        ApplyExtended(state, extended, *element);
      }
    }
    if (fillSet) {
      if (lent == nullptr || !SameSpec(in.fillColorSpec, lent->record.fillColorSpec)) state.fill = Apply(state.fill, fill);
      state.set |= kSetFill;
    }
    if (strokeSet) {
      if (lent == nullptr || !SameSpec(in.strokeColorSpec, lent->record.strokeColorSpec)) {
        state.stroke = Apply(state.stroke, stroke);
      }
      state.set |= kSetStroke;
    }
    if (in.setFlags & kGStateDash) {
      const std::size_t kept = std::min<std::size_t>(state.dash.size(), kGStateMaxDashes);
      bool same = ToFixed(state.dashPhase) == in.dashPhase && kept == static_cast<std::size_t>(in.dashLength);
      for (std::size_t i = 0; same && i < kept; ++i) same = ToFixed(state.dash[i]) == in.dashes[i];
      if (!same) {
        state.dashPhase = FromFixed(in.dashPhase);
        state.dash.assign(static_cast<std::size_t>(in.dashLength), 0);
        for (std::size_t i = 0; i < state.dash.size(); ++i) state.dash[i] = FromFixed(in.dashes[i]);
      }
      state.set |= kSetDash;
    }
    if (in.setFlags & kGStateLineWidth) {
      state.lineWidth = Keep(state.lineWidth, in.lineWidth);
      state.set |= kSetLineWidth;
    }
    if (in.setFlags & kGStateMiterLimit) {
      state.miterLimit = Keep(state.miterLimit, in.miterLimit);
      state.set |= kSetMiterLimit;
    }
    if (in.setFlags & kGStateFlatness) {
      state.flatness = Keep(state.flatness, in.flatness);
      state.set |= kSetFlatness;
    }
    if (in.setFlags & kGStateLineCap) {
      state.lineCap = in.lineCap;
      state.set |= kSetLineCap;
    }
    if (in.setFlags & kGStateLineJoin) {
      state.lineJoin = in.lineJoin;
      state.set |= kSetLineJoin;
    }
    if (in.setFlags & kGStateIntent) {
      state.intent = in.renderIntent == ASAtomNull ? std::string() : std::string("/") + Core::AtomGetString(in.renderIntent);
      state.set |= kSetIntent;
    }
    if (state == *element->state) return;
    element->state = std::make_shared<const GraphicState>(std::move(state));
    element->Changed();
  });
}

PDEExtGState ExtGStateCreate(CosDoc doc) {
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    dict = document.MakeIndirect(dict);
    auto resource = std::make_shared<Resource>(Resource{"/ExtGState", "/GS0", dict, document.Id(), {}});
    return static_cast<PDEExtGState>(AddObject(std::make_shared<ExtGStateObject>(resource, document.Intern(dict))));
  });
}

void ExtGStateSetAIS(PDEExtGState state, ASUns8 value) { SetFlag(state, "/AIS", value); }
void ExtGStateSetSA(PDEExtGState state, ASUns8 value) { SetFlag(state, "/SA", value); }
void ExtGStateSetOPStroke(PDEExtGState state, ASUns8 value) { SetFlag(state, "/OP", value); }
void ExtGStateSetOPFill(PDEExtGState state, ASUns8 value) { SetFlag(state, "/op", value); }
void ExtGStateSetOPM(PDEExtGState state, ASInt32 value) { WriteEntry(state, "/OPM", QPDFObjectHandle::newInteger(value)); }
void ExtGStateSetOpacityStroke(PDEExtGState state, ASFixed value) {
  WriteEntry(state, "/CA", cos::RealObject(static_cast<float>(FromFixed(value))));
}
void ExtGStateSetOpacityFill(PDEExtGState state, ASFixed value) {
  WriteEntry(state, "/ca", cos::RealObject(static_cast<float>(FromFixed(value))));
}
void ExtGStateSetBlendMode(PDEExtGState state, ASAtom value) {
  if (value == ASAtomNull) Raise(kErrBadParameter);
  WriteEntry(state, "/BM", QPDFObjectHandle::newName(std::string("/") + Core::AtomGetString(value)));
}
void ExtGStateSetTK(PDEExtGState state, ASUns8 value) { SetFlag(state, "/TK", value); }

PDEDeviceNColors DeviceNColorsCreate(const ASFixed* values, ASInt32 count) {
  if (count < 0 || count > kMaxDeviceNValues || (values == nullptr && count > 0)) Raise(kErrBadParameter);
  std::vector<ASFixed> copy(values, values + count);
  return static_cast<PDEDeviceNColors>(AddObject(std::make_shared<DeviceNColors>(std::move(copy))));
}

PDEPattern PatternFromCosObj(const CosObj* object) {
  if (object == nullptr) Raise(kErrBadParameter);
  const CosObj obj = *object;
  Located located = cos::Run([&] {
    Located found = Locate(obj);
    if (!found.object.isDictionary() && !found.object.isStream()) Fail(kErrBadParameter);
    return found;
  });
  auto resource = std::make_shared<Resource>(Resource{"/Pattern", "/P0", located.object, located.cosId, {}});
  return static_cast<PDEPattern>(AddObject(std::make_shared<PatternObject>(resource, obj)));
}

}  // namespace kestrel::engine::slots::PDFEditWrite
