// The color conversion of content (see catalogue/Content.h and
// catalogue/Color.h): a copy of an element whose colors are those of a
// device profile's space, and a page's colors converted by rules.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cos/Deflate.h"
#include "engine/color/ContentConvert.h"
#include "engine/content/ContentTree.h"
#include "engine/content/Forms.h"
#include "engine/cos/CosInternal.h"
#include "engine/images/ImagesInternal.h"

namespace kestrel::engine::color {

using cos::Fail;

Target TargetOf(const profiles::Profile& profile, ASInt32 intent) {
  Target target;
  target.profile = profile;
  target.intent = intent;
  switch (profiles::KindOf(profile)) {
    case kColorKindGray: target.family = "DeviceGray", target.components = 1; break;
    case kColorKindRGB: target.family = "DeviceRGB", target.components = 3; break;
    case kColorKindCMYK: target.family = "DeviceCMYK", target.components = 4; break;
    default: Raise(kErrBadParameter);
  }
  return target;
}

std::string FamilyOf(QPDFObjectHandle space) {
  if (space.isName()) return space.getName().substr(1);
  if (space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName()) {
    return space.getArrayItem(0).getName().substr(1);
  }
  return {};
}

int DeviceComponentsOf(QPDFObjectHandle space) {
  const std::string family = FamilyOf(space);
  if (family == "DeviceGray" || family == "CalGray") return 1;
  if (family == "DeviceRGB" || family == "CalRGB") return 3;
  if (family == "DeviceCMYK" || family == "CalCMYK") return 4;
  if (family == "ICCBased" && space.isArray() && space.getArrayItem(1).isStream()) {
    QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
    return n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3 || n.getIntValue() == 4)
               ? static_cast<int>(n.getIntValue())
               : 0;
  }
  return 0;
}

void KeepWhatTheRulesKeep(const Target& target, const unsigned char* source, int k, std::size_t count,
                          unsigned char* out) {
  if (target.components != 4) return;
  const bool black = target.preserveBlack && k == 4;
  const bool primaries = target.preservePrimaries && k == 4;
  const bool gray = target.promoteGray && k == 1;
  if (!black && !primaries && !gray) return;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* in = source + i * static_cast<std::size_t>(k);
    unsigned char* o = out + i * 4;
    if (gray) {
      o[0] = o[1] = o[2] = 0;
      o[3] = static_cast<unsigned char>(255 - in[0]);
      continue;
    }
    const bool kOnly = in[0] == 0 && in[1] == 0 && in[2] == 0;
    bool primary = true;
    for (int c = 0; c < 4; ++c) primary = primary && (in[c] == 0 || in[c] == 255);
    if ((black && kOnly) || (primaries && primary)) std::memcpy(o, in, 4);
  }
}

namespace {

// The profile streams embedded so far, by document and profile bytes: one
// stream a document for each profile.
struct Embedded {
  ASUns32 cos;
  std::size_t hash;
  std::size_t size;
  QPDFObjGen stream;
};

}  // namespace

QPDFObjectHandle TargetSpace(const Target& target, ASUns32 cosId) {
  if (!target.embed) return QPDFObjectHandle::newName("/" + target.family);
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(target.profile->handle, nullptr, &size) || size == 0) Raise(kErrBadProfile);
  std::string bytes(size, '\0');
  if (!cmsSaveProfileToMem(target.profile->handle, bytes.data(), &size)) Raise(kErrBadProfile);
  bytes.resize(size);
  const std::size_t hash = std::hash<std::string>()(bytes);
  thread_local std::vector<Embedded> embedded;
  QPDFObjectHandle stream;
  for (const Embedded& known : embedded) {
    if (known.cos != cosId || known.hash != hash || known.size != bytes.size()) continue;
    QPDFObjectHandle found = doc->Pdf().getObject(known.stream);
    if (found.isStream() && found.getDict().getKey("/N").isInteger() &&
        found.getDict().getKey("/N").getIntValue() == target.components) {
      stream = found;
    }
  }
  if (!stream.isInitialized()) {
    stream = doc->Pdf().newStream();
    stream.replaceStreamData(cos::Deflated(bytes), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(target.components));
    stream.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName("/" + target.family));
    doc->MarkChanged(stream.getObjGen());
    if (embedded.size() >= 64) embedded.erase(embedded.begin());
    embedded.push_back({cosId, hash, bytes.size(), stream.getObjGen()});
  }
  return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream});
}

}  // namespace kestrel::engine::color

namespace kestrel::engine::content {
namespace {

using color::Target;
using cos::Fail;

// What a color paints, for the rules of a page conversion.
struct Painted {
  ASInt32 objects = 0;  // kColorObj*
  std::string intent;   // without the solidus; "" for the default
  double fontSize = -1; // a text's size on the page; < 0 for anything else
};

// An ink action, by the ink it treats.
struct InkAction {
  std::string colorant;
  ASInt32 action = kColorActionKeep;
  std::string alias;
  Target target;
};

struct ColorAction {
  ColorConvActionRec rec;
  std::optional<Target> target;
};

// Decides what becomes of each color: one target for everything (the
// conversion of an element), or the first action whose tests it passes.
class Rules {
 public:
  explicit Rules(Target only) : only_(std::move(only)) {}
  Rules(std::vector<ColorAction> actions, std::vector<InkAction> inks, color::DeviceDefaults defaults)
      : defaults(std::move(defaults)), actions_(std::move(actions)), inks_(std::move(inks)) {}

  // The action for a color of a space with these attributes; null: kept.
  const ColorAction* Choose(const Painted& painted, ASInt32 spaceAttrs) const {
    for (const ColorAction& action : actions_) {
      const ColorConvActionRec& r = action.rec;
      if ((painted.objects & r.mustMatchAllAttrs) != r.mustMatchAllAttrs) continue;
      if (r.mustMatchAnyAttrs != 0 && (painted.objects & r.mustMatchAnyAttrs) == 0) continue;
      if ((spaceAttrs & r.mustMatchAllCSAttrs) != r.mustMatchAllCSAttrs) continue;
      if (r.mustMatchAnyCSAttrs != 0 && (spaceAttrs & r.mustMatchAnyCSAttrs) == 0) continue;
      if (r.intentToMatch != 0 && (r.intentToMatch & IntentBit(painted.intent)) == 0) continue;
      if (r.minFontSize != 0 || r.maxFontSize != 0) {
        if (painted.fontSize < 0 || painted.fontSize < r.minFontSize) continue;
        if (r.maxFontSize != 0 && painted.fontSize > r.maxFontSize) continue;
      }
      return &action;
    }
    return nullptr;
  }
  const InkAction* InkFor(const std::vector<std::string>& colorants) const {
    for (const InkAction& ink : inks_) {
      if (std::find(colorants.begin(), colorants.end(), ink.colorant) != colorants.end()) return &ink;
    }
    return nullptr;
  }
  const std::optional<Target>& Only() const { return only_; }

  color::DeviceDefaults defaults;
  std::size_t converted = 0;  // colors and images changed
  // Images converted so far, by document, image and target: an image drawn
  // again is given the stream made the first time.
  std::map<std::tuple<ASUns32, QPDFObjGen, const Target*>, QPDFObjectHandle> images;
  // Patterns converted so far, by document, pattern and what paints with
  // them (null: the pattern stays); and the patterns being converted, a
  // pattern that paints with itself being refused.
  std::map<std::tuple<ASUns32, QPDFObjGen, ASInt32>, ResourcePtr> patterns;
  std::vector<QPDFObjGen> openPatterns;
  // Type 3 fonts converted so far, as patterns are (null: the font stays).
  std::map<std::tuple<ASUns32, QPDFObjGen, ASInt32>, ResourcePtr> type3Fonts;

 private:
  static ASInt32 IntentBit(const std::string& intent) {
    if (intent == "Perceptual") return kColorIntentPerceptual;
    if (intent == "Saturation") return kColorIntentSaturation;
    if (intent == "AbsoluteColorimetric") return kColorIntentAbsolute;
    return kColorIntentRelative;
  }
  std::optional<Target> only_;
  std::vector<ColorAction> actions_;
  std::vector<InkAction> inks_;
};

// The attributes of a color-space object.
ASInt32 SpaceAttrs(QPDFObjectHandle space, int depth = 0) {
  const std::string family = color::FamilyOf(space);
  ASInt32 bits = 0;
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK") bits |= kColorSpaceDevice;
  if (family == "CalGray" || family == "CalRGB" || family == "Lab") bits |= kColorSpaceCalibrated;
  if (family == "ICCBased") bits |= kColorSpaceICC;
  if (family == "Lab") bits |= kColorSpaceLab;
  if (family == "Separation") bits |= kColorSpaceSeparation;
  if (family == "DeviceN") bits |= kColorSpaceDeviceN;
  switch (color::DeviceComponentsOf(space)) {
    case 1: bits |= kColorSpaceGray; break;
    case 3: bits |= kColorSpaceRGB; break;
    case 4: bits |= kColorSpaceCMYK; break;
    default: break;
  }
  if (family == "Indexed" && space.isArray() && depth < 4) {
    bits |= kColorSpaceIndexed | SpaceAttrs(space.getArrayItem(1), depth + 1);
  }
  return bits;
}

// The colorants a Separation or DeviceN space names; none for others.
std::vector<std::string> ColorantsOf(QPDFObjectHandle space) {
  const std::string family = color::FamilyOf(space);
  std::vector<std::string> names;
  if (!space.isArray() || space.getArrayNItems() < 4) return names;
  QPDFObjectHandle colorants = space.getArrayItem(1);
  if (family == "Separation" && colorants.isName()) names.push_back(colorants.getName().substr(1));
  if (family == "DeviceN" && colorants.isArray()) {
    for (auto& name : colorants.aitems()) {
      if (name.isName()) names.push_back(name.getName().substr(1));
    }
  }
  return names;
}

// The space with the colorant renamed (a new direct array).
QPDFObjectHandle Renamed(QPDFObjectHandle space, const std::string& from, const std::string& to) {
  QPDFObjectHandle copy = space.shallowCopy();
  QPDFObjectHandle colorants = copy.getArrayItem(1);
  if (colorants.isName()) {
    copy.setArrayItem(1, QPDFObjectHandle::newName("/" + to));
  } else {
    QPDFObjectHandle names = colorants.shallowCopy();
    for (int i = 0; i < names.getArrayNItems(); ++i) {
      if (names.getArrayItem(i).isNameAndEquals("/" + from)) names.setArrayItem(i, QPDFObjectHandle::newName("/" + to));
    }
    copy.setArrayItem(1, names);
  }
  return copy;
}

// The device space of a calibrated or ICC-based one, null for others.
std::optional<std::string> DecalibratedFamily(QPDFObjectHandle space) {
  const std::string family = color::FamilyOf(space);
  if (family != "CalGray" && family != "CalRGB" && family != "ICCBased") return std::nullopt;
  switch (color::DeviceComponentsOf(space)) {
    case 1: return "DeviceGray";
    case 3: return "DeviceRGB";
    case 4: return "DeviceCMYK";
    default: return std::nullopt;
  }
}

std::vector<double> InitialValues(const std::string& family, ASInt32 components) {
  if (family == "DeviceCMYK") return {0, 0, 0, 1};
  const double value = family == "Separation" || family == "DeviceN" ? 1.0 : 0.0;
  return std::vector<double>(static_cast<std::size_t>(std::max<ASInt32>(components, 0)), value);
}

// The object of a color's space (a name for the families that need no
// resource); null when it names nothing.
QPDFObjectHandle SpaceObject(const Color& color) {
  if (color.space.resource == nullptr) return QPDFObjectHandle::newName("/" + color.space.family);
  return Has(color.space.resource->object) ? color.space.resource->object : QPDFObjectHandle();
}

ResourcePtr SpaceResource(QPDFObjectHandle object, ASUns32 cosId, const std::string& name) {
  return std::make_shared<Resource>(Resource{"/ColorSpace", name, object, cosId, {}});
}

// One resource for the embedded profile's space of a document, so every
// color written in it names the same entry.
ResourcePtr EmbeddedResource(const Target& target, ASUns32 cosId) {
  thread_local std::map<std::pair<ASUns32, const void*>, ResourcePtr> made;
  QPDFObjectHandle space = color::TargetSpace(target, cosId);
  const auto key = std::make_pair(cosId, static_cast<const void*>(target.profile.get()));
  auto found = made.find(key);
  if (found != made.end() && found->second->object.getArrayItem(1).getObjGen() == space.getArrayItem(1).getObjGen()) {
    return found->second;
  }
  if (made.size() >= 64) made.clear();
  ResourcePtr resource = SpaceResource(space, cosId, "/CSProfile");
  made[key] = resource;
  return resource;
}

// Converts one color to a target: false when it stays as it is.
bool ConvertTo(Color& color, const Target& target, const color::DeviceDefaults& defaults, ASUns32 cosId) {
  PDEColorSpace space = nullptr;
  QPDFObjectHandle object = SpaceObject(color);
  const std::string objectFamily = color::FamilyOf(object);
  if (objectFamily == target.family && !target.embed) return false;  // in the destination's space already
  if (color.space.resource != nullptr) {
    const ResourcePtr& resource = color.space.resource;
    if (!Has(resource->object) || resource->cosId == 0) return false;  // drawn as readers draw it
    cos::CosDocument* doc = cos::FindCosDocument(resource->cosId);
    if (doc == nullptr) Fail(kErrCosInvalidObject);
    const CosObj cosObject = doc->Intern(resource->object);
    space = slots::PDFEditWrite::ColorSpaceFromCosObj(&cosObject);
  } else {
    space = slots::PDFEditWrite::ColorSpaceFromName(slots::Core::AtomFromString(color.space.family.c_str()));
  }
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const std::string family = slots::Core::AtomGetString(slots::PDFEditRead::ColorSpaceGetName(space));
  if (family == "Pattern") return false;
  const ASInt32 components = slots::PDFEditRead::ColorSpaceGetNumComps(space);
  const std::vector<double> values = color.values.empty() ? InitialValues(family, components) : color.values;
  if (values.size() != static_cast<std::size_t>(components)) Fail(kErrBadColorSpace);
  std::vector<float> input(values.begin(), values.end());
  ASUns8 output[4] = {};
  ASUns8 mark = 1;
  color::ConvertToBytes(space, input.data(), 1, target.profile, target.intent, defaults, target.flags, output, &mark);
  if (mark == 0) return false;
  std::vector<double> result;
  for (int i = 0; i < target.components; ++i) result.push_back(std::round(output[i] / 255.0 * 1000) / 1000);
  const int k = color::DeviceComponentsOf(object);
  if (target.components == 4 && (k == 1 || k == 4) && family != "Indexed") {
    // What black, primaries and gray promotion keep, on exact values.
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    unsigned char in[4] = {};
    for (int i = 0; i < k; ++i) in[i] = byte(values[static_cast<std::size_t>(i)]);
    unsigned char kept[4] = {output[0], output[1], output[2], output[3]};
    color::KeepWhatTheRulesKeep(target, in, k, 1, kept);
    if (std::memcmp(kept, output, 4) != 0) {
      result.clear();
      if (k == 4 && std::memcmp(kept, in, 4) == 0) {
        result = values;  // as it was, exactly
      } else {
        result = {0, 0, 0, k == 1 ? std::round((1 - std::clamp(values[0], 0.0, 1.0)) * 1000) / 1000 : kept[3] / 255.0};
      }
    }
  }
  if (target.embed) {
    color.space = Space{"", EmbeddedResource(target, cosId)};
  } else {
    color.space = Space{target.family, nullptr};
  }
  color.values = result;
  color.pattern = nullptr;
  return true;
}

bool ConvertPattern(Color& color, Rules& rules, const Painted& painted);
void ConvertType3Fonts(TextElement& text, Rules& rules, const Painted& painted);

bool IsPatternColor(const Color& color) {
  if (color.space.family == "Pattern") return true;
  QPDFObjectHandle object = SpaceObject(color);
  return object.isInitialized() && (object.isNameAndEquals("/Pattern") || color::FamilyOf(object) == "Pattern");
}

// The color as the rules say; false when it stays.
bool Convert(Color& color, Rules& rules, const Painted& painted, ASUns32 cosId) {
  if (IsPatternColor(color)) return ConvertPattern(color, rules, painted);
  if (rules.Only()) return ConvertTo(color, *rules.Only(), rules.defaults, cosId);
  QPDFObjectHandle object = SpaceObject(color);
  if (!object.isInitialized()) return false;
  const std::vector<std::string> colorants = ColorantsOf(object);
  if (const InkAction* ink = colorants.empty() ? nullptr : rules.InkFor(colorants)) {
    if (ink->action == kColorActionInkAlias && !ink->alias.empty() && color.space.resource != nullptr) {
      color.space = Space{"", SpaceResource(Renamed(object, ink->colorant, ink->alias), color.space.resource->cosId,
                                             color.space.resource->name)};
      ++rules.converted;
      return true;
    }
    if (ink->action == kColorActionInkToProcess) {
      const bool changed = ConvertTo(color, ink->target, rules.defaults, cosId);
      rules.converted += changed ? 1 : 0;
      return changed;
    }
  }
  const ColorAction* action = rules.Choose(painted, SpaceAttrs(object));
  if (action == nullptr) return false;
  if (action->rec.action == kColorActionDecalibrate) {
    const std::optional<std::string> device = DecalibratedFamily(object);
    if (!device) return false;
    color.space = Space{*device, nullptr};
    if (color.values.empty()) color.values = InitialValues(*device, color::DeviceComponentsOf(object));
    ++rules.converted;
    return true;
  }
  if (action->rec.action != kColorActionConvert || !action->target) return false;
  const bool changed = ConvertTo(color, *action->target, rules.defaults, cosId);
  rules.converted += changed ? 1 : 0;
  return changed;
}

// Colors the content sets; inherited ones are converted where they are set.
StatePtr ConvertState(const StatePtr& state, Rules& rules, Painted painted, ASUns32 cosId) {
  if (state == nullptr) return state;
  auto converted = std::make_shared<GraphicState>(*state);
  if (painted.intent.empty()) painted.intent = state->intent;
  Painted fill = painted, stroke = painted;
  fill.objects |= kColorObjFill;
  stroke.objects |= kColorObjStroke;
  if ((converted->set & kSetFill) != 0) Convert(converted->fill, rules, fill, cosId);
  if ((converted->set & kSetStroke) != 0) Convert(converted->stroke, rules, stroke, cosId);
  return converted;
}

const char* DeviceOperator(const std::string& family, bool stroke) {
  if (family == "DeviceGray") return stroke ? "G" : "g";
  if (family == "DeviceRGB") return stroke ? "RG" : "rg";
  return stroke ? "K" : "k";
}

Op DeviceOp(const Color& color, bool stroke) {
  Op op{DeviceOperator(color.space.family, stroke), {}, {}};
  for (double value : color.values) op.operands.push_back(Operand{value, {}});
  return op;
}

bool AllNumbers(const Op& op) {
  for (const Operand& operand : op.operands) {
    if (!operand.IsNumber()) return false;
  }
  return true;
}

// The color operators inside a text, each set in a device family (an
// operator stands alone there, so an embedded profile is not written); the
// spaces they draw from followed through cs and CS.
void ConvertTextOps(TextElement& text, Rules& rules, const Painted& painted, ASUns32 cosId) {
  Space spaces[2] = {text.state->fill.space, text.state->stroke.space};
  for (Op& op : text.ops) {
    const std::string& name = op.op;
    const bool stroke = !name.empty() && std::isupper(static_cast<unsigned char>(name[0])) != 0;
    Space& current = spaces[stroke ? 1 : 0];
    std::string device;
    if (name == "g" || name == "G") device = "DeviceGray";
    if (name == "rg" || name == "RG") device = "DeviceRGB";
    if (name == "k" || name == "K") device = "DeviceCMYK";
    Color color;
    if (!device.empty()) {
      if (!AllNumbers(op)) continue;
      current = Space{device, nullptr};
      color.space = current;
      for (const Operand& operand : op.operands) color.values.push_back(operand.number);
    } else if (name == "cs" || name == "CS") {
      if (op.operands.size() != 1 || op.operands[0].IsNumber() || !op.operands[0].object.isName()) continue;
      const std::string family = op.operands[0].object.getName().substr(1);
      ResourcePtr resource;
      for (auto& [index, named] : op.resources) {
        if (index != 0) continue;
        // A renamed ink is renamed where its space is set.
        if (!rules.Only() && named != nullptr && Has(named->object)) {
          const std::vector<std::string> colorants = ColorantsOf(named->object);
          const InkAction* ink = colorants.empty() ? nullptr : rules.InkFor(colorants);
          if (ink != nullptr && ink->action == kColorActionInkAlias && !ink->alias.empty()) {
            named = SpaceResource(Renamed(named->object, ink->colorant, ink->alias), named->cosId, named->name);
            ++rules.converted;
          }
        }
        resource = named;
      }
      current = resource != nullptr ? Space{"", resource} : Space{family, nullptr};
      if (family == "Pattern") current.family = "Pattern";
      color.space = current;
    } else if (name == "sc" || name == "scn" || name == "SC" || name == "SCN") {
      if (!AllNumbers(op)) {
        // A pattern: the operator names a converted copy of it.
        for (auto& [index, named] : op.resources) {
          if (index + 1 != op.operands.size() || named == nullptr) continue;
          Color patterned;
          patterned.space = Space{"Pattern", nullptr};
          patterned.pattern = named;
          Painted which = painted;
          which.objects |= stroke ? kColorObjStroke : kColorObjFill;
          if (ConvertPattern(patterned, rules, which)) named = patterned.pattern;
        }
        continue;
      }
      color.space = current;
      for (const Operand& operand : op.operands) color.values.push_back(operand.number);
    } else {
      continue;
    }
    if (color.space.resource != nullptr && color.space.family.empty() && Has(color.space.resource->object)) {
      QPDFObjectHandle object = color.space.resource->object;
      if (object.isNameAndEquals("/Pattern") ||
          (object.isArray() && object.getArrayNItems() > 0 && object.getArrayItem(0).isNameAndEquals("/Pattern"))) {
        color.space.family = "Pattern";
        current.family = "Pattern";
      }
    }
    Painted which = painted;
    which.objects |= stroke ? kColorObjStroke : kColorObjFill;
    if (!Convert(color, rules, which, cosId)) continue;
    if (color.space.resource != nullptr) {
      // An embedded profile's values are its device family's.
      QPDFObjectHandle object = color.space.resource->object;
      if (color::FamilyOf(object) != "ICCBased") continue;  // a renamed ink: its cs says it
      QPDFObjectHandle alternate = object.getArrayItem(1).getDict().getKey("/Alternate");
      if (!alternate.isName()) continue;
      color.space = Space{alternate.getName().substr(1), nullptr};
    }
    op = DeviceOp(color, stroke);
  }
}

double ScaleOf(const Matrix& m) { return std::sqrt(std::fabs(m.m[0] * m.m[3] - m.m[1] * m.m[2])); }

// A text's size on the page: its first show's, through the text and
// current matrices.
double FontSizeOf(const TextElement& text) {
  if (!text.shows.empty() && text.shows[0].state != nullptr) {
    const TextShow& show = text.shows[0];
    return show.state->fontSize * ScaleOf(show.lineMatrix.Then(show.ctm));
  }
  return text.state->fontSize * ScaleOf(text.ctm);
}

// The streams of the forms being converted, outermost first: a form that
// draws itself cannot be converted.
using FormPath = std::vector<QPDFObjGen>;

void ConvertElements(std::vector<ElementPtr>& elements, Rules& rules, ASInt32 where, FormPath& forms, int depth);

// Converts an image's samples to target, once for each image XObject.
bool ConvertImageOnce(XObjectElement& image, const Target& target, Rules& rules) {
  if (image.xobject == nullptr || !image.xobject->object.isIndirect()) {
    return color::ConvertImage(image, target, rules.defaults);
  }
  const auto key = std::make_tuple(image.xobject->cosId, image.xobject->object.getObjGen(), &target);
  if (auto found = rules.images.find(key); found != rules.images.end()) {
    image.xobject = std::make_shared<Resource>(Resource{"/XObject", image.xobject->name, found->second, image.cosId, {}});
    return true;
  }
  if (!color::ConvertImage(image, target, rules.defaults)) return false;
  rules.images.emplace(key, image.xobject->object);
  return true;
}

// The samples of an image as the rules say.
void ConvertImageElement(XObjectElement& image, Rules& rules, const Painted& painted) {
  if (rules.Only()) {
    ConvertImageOnce(image, *rules.Only(), rules);
    return;
  }
  images::Description d;
  // A JPEG 2000 image whose codestream cannot be read is chosen for by its
  // dictionary and left as it is unless the rules would change it; an
  // action that needs its samples fails with the decoder's error.
  std::exception_ptr unread;
  try {
    d = images::Describe(image);
  } catch (const cos::CosError& e) {
    if (e.code == kErrNoMemory) throw;
    d = images::DescribeDictionary(image);
    if (!d.IsJpx()) throw;
    unread = std::current_exception();
  }
  if (d.mask) return;
  const std::vector<std::string> colorants = ColorantsOf(d.space);
  if (const InkAction* ink = colorants.empty() ? nullptr : rules.InkFor(colorants)) {
    if (ink->action == kColorActionInkAlias && !ink->alias.empty()) {
      color::ReplaceImageSpace(image, Renamed(d.space, ink->colorant, ink->alias));
      ++rules.converted;
      return;
    }
    if (ink->action == kColorActionInkToProcess) {
      rules.converted += ConvertImageOnce(image, ink->target, rules) ? 1 : 0;
      return;
    }
  }
  Painted which = painted;
  if (!d.filters.empty() && d.filters.back().first == "/DCTDecode") which.objects |= kColorObjJPEG;
  if (image.xobject == nullptr) which.objects |= kColorObjInlineImage;
  if (!d.intent.empty()) which.intent = d.intent;
  if (unread && d.space.isNull()) {
    // Its space is the codestream's: gray, RGB or CMYK, device or ICC. The
    // image stays only when the rules leave every one of them alone.
    for (ASInt32 kind : {kColorSpaceGray, kColorSpaceRGB, kColorSpaceCMYK}) {
      for (ASInt32 family : {kColorSpaceDevice, kColorSpaceICC}) {
        const ColorAction* maybe = rules.Choose(which, kind | family);
        if (maybe == nullptr) continue;
        const ASInt32 what = maybe->rec.action;
        if ((what == kColorActionConvert && maybe->target) ||
            (what == kColorActionDecalibrate && family == kColorSpaceICC)) {
          std::rethrow_exception(unread);
        }
      }
    }
    return;
  }
  const ColorAction* action = rules.Choose(which, SpaceAttrs(d.space));
  if (action == nullptr) return;
  if (action->rec.action == kColorActionDecalibrate) {
    if (const std::optional<std::string> device = DecalibratedFamily(d.space)) {
      color::ReplaceImageSpace(image, QPDFObjectHandle::newName("/" + *device));
      ++rules.converted;
    }
    return;
  }
  if (action->rec.action != kColorActionConvert || !action->target) return;
  rules.converted += ConvertImageOnce(image, *action->target, rules) ? 1 : 0;
}

// A shading painted by sh as the rules say (its colors are its
// function's; an ink action does not reach into them).
void ConvertShadingElement(ShadingElement& shading, Rules& rules, const Painted& painted) {
  if (rules.Only()) {
    color::ConvertShading(shading, *rules.Only(), rules.defaults);
    return;
  }
  if (shading.shading == nullptr || !Has(shading.shading->object)) return;
  QPDFObjectHandle object = shading.shading->object;
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return;
  const ColorAction* action = rules.Choose(painted, SpaceAttrs(dict.getKey("/ColorSpace")));
  if (action == nullptr || action->rec.action != kColorActionConvert || !action->target) return;
  rules.converted += color::ConvertShading(shading, *action->target, rules.defaults) ? 1 : 0;
}

// Converts one element in place: it is a copy no content holds yet, an
// element of such a copy, or an element of the page being converted.
void ConvertElement(const ElementPtr& element, Rules& rules, ASInt32 where, FormPath& forms, int depth) {
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  const ASUns32 cosId = element->cosId;
  Painted painted;
  painted.objects = where;
  if (auto* text = dynamic_cast<TextElement*>(element.get())) {
    painted.objects |= kColorObjText;
    painted.fontSize = FontSizeOf(*text);
    if (painted.fontSize < 12) painted.objects |= kColorObjSmallText;
    element->state = ConvertState(element->state, rules, painted, cosId);
    ConvertTextOps(*text, rules, painted, cosId);
    ConvertType3Fonts(*text, rules, painted);
    text->after = ConvertState(text->after, rules, painted, cosId);
    return;
  }
  if (element->kind == kElementPath) painted.objects |= kColorObjLineArt;
  if (element->kind == kElementShading) painted.objects |= kColorObjShading;
  if (element->kind == kElementImage) painted.objects |= kColorObjImage;
  element->state = ConvertState(element->state, rules, painted, cosId);
  if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->content != nullptr) {
    ConvertElements(mark->content->elements, rules, where, forms, depth + 1);
    return;
  }
  if (auto* shading = dynamic_cast<ShadingElement*>(element.get())) {
    ConvertShadingElement(*shading, rules, painted);
    return;
  }
  auto* xobject = dynamic_cast<XObjectElement*>(element.get());
  if (xobject != nullptr && xobject->kind == kElementImage) {
    ConvertImageElement(*xobject, rules, painted);
    return;
  }
  if (xobject == nullptr || xobject->kind != kElementForm || xobject->xobject == nullptr ||
      !xobject->xobject->object.isStream()) {
    return;
  }
  XObjectElement* form = xobject;
  // Its own stream, read again and written with the converted content, so
  // that the form it came from keeps its colors.
  cos::CosDocument* doc = cos::FindCosDocument(form->xobject->cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  const QPDFObjGen original = form->xobject->object.getObjGen();
  if (std::find(forms.begin(), forms.end(), original) != forms.end()) Fail(kErrContentHoldsItself);
  QPDFObjectHandle stream = form->xobject->object.copyStream();
  doc->MarkChanged(stream.getObjGen());
  form->xobject = std::make_shared<Resource>(Resource{"/XObject", form->xobject->name, stream, doc->Id(), {}});
  form->content = nullptr;
  Content& content = FormContent(*form);
  forms.push_back(original);
  ConvertElements(content.elements, rules, where | kColorObjInForm, forms, depth + 1);
  forms.pop_back();
  RewriteForm(*form);
}

void ConvertElements(std::vector<ElementPtr>& elements, Rules& rules, ASInt32 where, FormPath& forms, int depth) {
  for (const ElementPtr& element : elements) ConvertElement(element, rules, where, forms, depth);
}

// A copy of a pattern whose shading, or whose cell's content for a colored
// tiling pattern, is converted as what paints with the pattern; null when
// nothing in it changes. An uncolored tiling pattern takes its colors where
// it is painted, and a mesh keeps the colors of its data.
ResourcePtr ConvertedPattern(const Resource& pattern, Rules& rules, const Painted& painted) {
  QPDFObjectHandle object = pattern.object;
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  if (!dict.isDictionary()) return nullptr;
  cos::CosDocument* doc = cos::FindCosDocument(pattern.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  QPDFObjectHandle type = dict.getKey("/PatternType");
  if (type.isInteger() && type.getIntValue() == 2) {
    ShadingElement shading;
    shading.cosId = pattern.cosId;
    shading.shading = std::make_shared<Resource>(Resource{"/Shading", "/Sh", dict.getKey("/Shading"), pattern.cosId, {}});
    const ResourcePtr before = shading.shading;
    Painted which = painted;
    which.objects |= kColorObjShading;
    ConvertShadingElement(shading, rules, which);
    if (shading.shading == before) return nullptr;
    QPDFObjectHandle copy = doc->Pdf().makeIndirectObject(dict.shallowCopy());
    copy.replaceKey("/Shading", shading.shading->object);
    doc->MarkChanged(copy.getObjGen());
    return std::make_shared<Resource>(Resource{"/Pattern", pattern.name, copy, pattern.cosId, {}});
  }
  QPDFObjectHandle paintType = dict.getKey("/PaintType");
  if (!type.isInteger() || type.getIntValue() != 1 || !object.isStream() || !paintType.isInteger() ||
      paintType.getIntValue() != 1) {
    return nullptr;
  }
  const QPDFObjGen original = object.getObjGen();
  if (std::find(rules.openPatterns.begin(), rules.openPatterns.end(), original) != rules.openPatterns.end() ||
      rules.openPatterns.size() >= static_cast<std::size_t>(limits::kMaxContentNesting)) {
    Fail(kErrContentHoldsItself);
  }
  auto cell = std::make_shared<XObjectElement>(kElementForm);
  cell->cosId = pattern.cosId;
  cell->xobject = std::make_shared<Resource>(Resource{"/Pattern", pattern.name, object.copyStream(), pattern.cosId, {}});
  Content& content = FormContent(*cell);
  const std::size_t before = rules.converted;
  FormPath forms;
  rules.openPatterns.push_back(original);
  ConvertElements(content.elements, rules, (painted.objects & kColorObjInAnnotation) | kColorObjInForm, forms,
                  static_cast<int>(rules.openPatterns.size()));
  rules.openPatterns.pop_back();
  if (rules.converted == before) return nullptr;
  doc->MarkChanged(cell->xobject->object.getObjGen());
  RewriteForm(*cell);
  return cell->xobject;
}

// A pattern color as the rules say: the color names a converted copy of
// its pattern, made once for each pattern and way of painting.
bool ConvertPattern(Color& color, Rules& rules, const Painted& painted) {
  if (color.pattern == nullptr || !Has(color.pattern->object)) return false;
  const bool shared = color.pattern->object.isIndirect();
  // A tiling pattern's cell converts alike wherever it is painted, but for
  // inside an annotation.
  const ASInt32 how = color.pattern->object.isStream() ? (painted.objects & kColorObjInAnnotation) : painted.objects;
  const auto key = std::make_tuple(color.pattern->cosId, color.pattern->object.getObjGen(), how);
  ResourcePtr converted;
  if (auto found = rules.patterns.find(key); shared && found != rules.patterns.end()) {
    converted = found->second;
  } else {
    converted = ConvertedPattern(*color.pattern, rules, painted);
    if (shared) rules.patterns.emplace(key, converted);
  }
  if (converted == nullptr) return false;
  color.pattern = converted;
  return true;
}

// Adds what a glyph's rewritten resources name to a font's: false when a
// name would stand for two objects.
bool MergeResources(QPDFObjectHandle into, QPDFObjectHandle from) {
  if (!from.isDictionary()) return true;
  for (auto& [category, entries] : from.ditems()) {
    if (!entries.isDictionary()) {
      if (!into.hasKey(category)) into.replaceKey(category, entries);
      continue;
    }
    QPDFObjectHandle target = into.getKey(category);
    if (!target.isDictionary()) {
      target = QPDFObjectHandle::newDictionary();
      into.replaceKey(category, target);
    }
    for (auto& [name, object] : entries.ditems()) {
      QPDFObjectHandle held = target.getKey(name);
      if (held.isNull()) {
        target.replaceKey(name, object);
      } else if (!(held.isIndirect() && object.isIndirect() && held.getObjGen() == object.getObjGen()) &&
                 held.unparse() != object.unparse()) {
        return false;
      }
    }
  }
  return true;
}

// A copy of a Type 3 font whose glyph procedures are converted as what
// shows the text; null when nothing in it changes or when the glyphs'
// converted resources cannot share the font's.
ResourcePtr ConvertedType3(const Resource& font, Rules& rules, const Painted& painted) {
  QPDFObjectHandle dict = font.object;
  QPDFObjectHandle procs = dict.isDictionary() ? dict.getKey("/CharProcs") : QPDFObjectHandle::newNull();
  if (!procs.isDictionary()) return nullptr;
  cos::CosDocument* doc = cos::FindCosDocument(font.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  const QPDFObjGen original = dict.isIndirect() ? dict.getObjGen() : QPDFObjGen();
  if (std::find(rules.openPatterns.begin(), rules.openPatterns.end(), original) != rules.openPatterns.end() ||
      rules.openPatterns.size() >= static_cast<std::size_t>(limits::kMaxContentNesting)) {
    Fail(kErrContentHoldsItself);
  }
  QPDFObjectHandle own = dict.getKey("/Resources");
  QPDFObjectHandle resources = own.isDictionary() ? own.shallowCopy() : QPDFObjectHandle::newDictionary();
  QPDFObjectHandle converted = QPDFObjectHandle::newDictionary();
  const std::size_t before = rules.converted;
  rules.openPatterns.push_back(original);
  bool shared = true;
  for (auto& [name, proc] : procs.ditems()) {
    if (!proc.isStream()) {
      converted.replaceKey(name, proc);
      continue;
    }
    auto glyph = std::make_shared<XObjectElement>(kElementForm);
    glyph->cosId = font.cosId;
    QPDFObjectHandle copy = proc.copyStream();
    // A glyph draws with its font's resources.
    if (own.isDictionary()) copy.getDict().replaceKey("/Resources", own);
    glyph->xobject = std::make_shared<Resource>(Resource{"/Font", font.name, copy, font.cosId, {}});
    const std::size_t glyphBefore = rules.converted;
    FormPath forms;
    ConvertElements(FormContent(*glyph).elements, rules, (painted.objects & kColorObjInAnnotation) | kColorObjInForm,
                    forms, static_cast<int>(rules.openPatterns.size()));
    if (rules.converted == glyphBefore) {
      converted.replaceKey(name, proc);
      continue;
    }
    RewriteForm(*glyph);
    QPDFObjectHandle written = copy.getDict().getKey("/Resources");
    copy.getDict().removeKey("/Resources");
    if (!(own.isDictionary() && written.isIndirect() == own.isIndirect() && written.unparse() == own.unparse())) {
      shared = shared && MergeResources(resources, written);
    }
    doc->MarkChanged(copy.getObjGen());
    converted.replaceKey(name, copy);
  }
  rules.openPatterns.pop_back();
  if (rules.converted == before || !shared) return nullptr;
  QPDFObjectHandle copy = doc->Pdf().makeIndirectObject(dict.shallowCopy());
  copy.replaceKey("/CharProcs", converted);
  if (own.isDictionary() || resources.getKeys().size() > 0) copy.replaceKey("/Resources", resources);
  doc->MarkChanged(copy.getObjGen());
  return std::make_shared<Resource>(Resource{"/Font", font.name, copy, font.cosId, {}});
}

// The Type 3 fonts a text shows in name converted copies, made once for
// each font and way of painting: in its operators and in its runs' states.
void ConvertType3Fonts(TextElement& text, Rules& rules, const Painted& painted) {
  std::map<const Resource*, ResourcePtr> swapped;
  auto convert = [&](const ResourcePtr& font) -> ResourcePtr {
    if (font == nullptr || !Has(font->object) || !font->object.isDictionary() ||
        !font->object.getKey("/Subtype").isNameAndEquals("/Type3")) {
      return nullptr;
    }
    if (auto found = swapped.find(font.get()); found != swapped.end()) return found->second;
    const bool shared = font->object.isIndirect();
    const auto key = std::make_tuple(font->cosId, shared ? font->object.getObjGen() : QPDFObjGen(),
                                     painted.objects & kColorObjInAnnotation);
    ResourcePtr converted;
    if (auto found = rules.type3Fonts.find(key); shared && found != rules.type3Fonts.end()) {
      converted = found->second;
    } else {
      converted = ConvertedType3(*font, rules, painted);
      if (shared) rules.type3Fonts.emplace(key, converted);
    }
    swapped.emplace(font.get(), converted);
    return converted;
  };
  for (Op& op : text.ops) {
    if (op.op != "Tf") continue;
    for (auto& [index, named] : op.resources) {
      if (ResourcePtr converted = convert(named)) named = converted;
    }
  }
  auto restate = [&](StatePtr& state) {
    if (state == nullptr) return;
    ResourcePtr converted = convert(state->font);
    if (converted == nullptr) return;
    auto changed = std::make_shared<GraphicState>(*state);
    changed->font = converted;
    state = changed;
  };
  restate(text.state);
  for (const TextRunPtr& run : text.runs) restate(run->state);
}

// The appearance streams of the page's annotations (normal, rollover and
// down, each a stream or a dictionary of states), each converted as a form
// of its own and put in the place of the one it came from.
void ConvertAppearances(cos::CosDocument& doc, QPDFObjectHandle page, Rules& rules) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  // An appearance stream named in several places is converted once; null:
  // it kept its colors.
  std::map<QPDFObjGen, QPDFObjectHandle> done;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (!annot.isDictionary()) continue;
    QPDFObjectHandle appearances = annot.getKey("/AP");
    if (!appearances.isDictionary()) continue;
    bool changed = false;
    auto convert = [&](QPDFObjectHandle holder, const std::string& key) {
      QPDFObjectHandle stream = holder.getKey(key);
      if (!stream.isStream()) return;
      const QPDFObjGen original = stream.getObjGen();
      if (auto found = done.find(original); stream.isIndirect() && found != done.end()) {
        if (found->second.isNull()) return;
        holder.replaceKey(key, found->second);
        changed = true;
        return;
      }
      auto form = std::make_shared<XObjectElement>(kElementForm);
      form->cosId = doc.Id();
      form->xobject = std::make_shared<Resource>(Resource{"/XObject", "/Appearance", stream, doc.Id(), {}});
      const std::size_t before = rules.converted;
      FormPath forms;
      ConvertElement(form, rules, kColorObjInAnnotation, forms, 0);
      const bool converted = rules.converted != before;
      if (stream.isIndirect()) done[original] = converted ? form->xobject->object : QPDFObjectHandle::newNull();
      if (!converted) return;  // the copy goes unused
      // A dictionary of appearances shared by annotations holds the copy
      // when the next one comes to it: it is converted already.
      done[form->xobject->object.getObjGen()] = QPDFObjectHandle::newNull();
      holder.replaceKey(key, form->xobject->object);
      changed = true;
    };
    for (const char* which : {"/N", "/R", "/D"}) {
      QPDFObjectHandle entry = appearances.getKey(which);
      if (entry.isStream()) {
        convert(appearances, which);
      } else if (entry.isDictionary()) {
        for (const std::string& state : entry.getKeys()) convert(entry, state);
        if (changed && entry.isIndirect()) doc.MarkChanged(entry.getObjGen());
      }
    }
    if (!changed) continue;
    if (appearances.isIndirect()) doc.MarkChanged(appearances.getObjGen());
    doc.MarkChanged(annot.isIndirect() ? annot.getObjGen() : page.getObjGen());
  }
}

// The rules of a page conversion from its record, checked.
Rules RulesOf(const ColorConvParamsRec& params) {
  auto profileOf = [](ICCProfile handle) -> profiles::Profile {
    return handle == nullptr ? nullptr : profiles::OfHandle(handle);
  };
  auto check = [](ASInt32 count, const ColorConvActionRec* list) {
    if (count < 0 || (count > 0 && list == nullptr)) Raise(kErrBadParameter);
    for (ASInt32 i = 0; i < count; ++i) {
      if (list[i].size != static_cast<ASInt32>(sizeof(ColorConvActionRec))) Raise(kErrBadParameter);
    }
  };
  check(params.numActions, params.actions);
  check(params.numInkActions, params.inkActions);
  auto targetOf = [&](const ColorConvActionRec& r, bool processIfNone) -> std::optional<Target> {
    profiles::Profile profile = profileOf(r.profile);
    if (profile == nullptr && processIfNone) profile = profiles::Device(kProfileCMYK);
    if (profile == nullptr) return std::nullopt;
    Target target = color::TargetOf(profile, r.convertIntent);
    if (r.convertIntent < 0 || r.convertIntent > 4) Raise(kErrBadParameter);
    target.flags = r.useBlackPointCompensation != 0 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    target.embed = r.embedProfile != 0;
    target.preserveBlack = r.preserveBlack != 0;
    target.promoteGray = r.promoteGrayToCMYK != 0;
    target.preservePrimaries = r.preserveCMYKPrimaries != 0;
    return target;
  };
  std::vector<ColorAction> actions;
  for (ASInt32 i = 0; i < params.numActions; ++i) {
    const ColorConvActionRec& r = params.actions[i];
    if (r.action == kColorActionConvert && r.profile == nullptr) Raise(kErrBadParameter);
    actions.push_back({r, r.action == kColorActionConvert ? targetOf(r, false) : std::nullopt});
  }
  std::vector<InkAction> inks;
  for (ASInt32 i = 0; i < params.numInkActions; ++i) {
    const ColorConvActionRec& r = params.inkActions[i];
    InkAction ink;
    const char* name = r.colorantName == ASAtomNull ? "" : slots::Core::AtomGetString(r.colorantName);
    const char* alias = r.inkAlias == ASAtomNull ? "" : slots::Core::AtomGetString(r.inkAlias);
    ink.colorant = name != nullptr ? name : "";
    ink.alias = alias != nullptr ? alias : "";
    ink.action = r.action;
    if (r.action == kColorActionInkToProcess) ink.target = *targetOf(r, true);
    if (!ink.colorant.empty()) inks.push_back(std::move(ink));
  }
  color::DeviceDefaults defaults{profileOf(params.defaultGray), profileOf(params.defaultRGB),
                                  profileOf(params.defaultCMYK)};
  return Rules(std::move(actions), std::move(inks), std::move(defaults));
}

}  // namespace
}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::OrbiColorHFT {

using namespace content;

PDEElement ElementColorConvert(PDDoc doc, PDEElement handle, ICCProfile profile, ASInt32 intent, ASUns8) {
  if (doc == nullptr || profile == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  Rules rules(color::TargetOf(profiles::OfHandle(profile), intent));
  ElementPtr copy = cos::Run([&] {
    if (element->cosId != 0 && cos::FindCosDocument(element->cosId) == nullptr) Fail(kErrCosInvalidObject);
    ElementPtr made = element->Clone();
    FormPath forms;
    ConvertElement(made, rules, 0, forms, 0);
    return made;
  });
  copy->handle = AddObject(copy);  // the caller's reference
  return copy->handle;
}

void PageColorConvert(PDDoc doc, const ColorConvParamsRec* params, ASInt32 pageNumber, ASInt32, ASInt32, ASInt32,
                      ASInt32, ASInt32* result) {
  if (doc == nullptr || params == nullptr || params->size != static_cast<ASInt32>(sizeof(ColorConvParamsRec))) {
    Raise(kErrBadParameter);
  }
  Rules rules = RulesOf(*params);
  const PDPage page = PDModel::AcquirePage(doc, pageNumber);
  struct PageHeld {
    PDPage page;
    ~PageHeld() {
      try {
        PDModel::ReleasePage(page);
      } catch (...) {
        // The document went meanwhile: nothing is left to give back.
      }
    }
  } pageHeld{page};
  const PDEContent handle = PagePDEContent::AcquirePageContent(page, 0);
  struct ContentHeld {
    PDPage page;
    ~ContentHeld() {
      try {
        PagePDEContent::ReleasePageContent(page);
      } catch (...) {
        // As above.
      }
    }
  } contentHeld{page};
  PDFEditRead::ContentGetNumElements(handle);  // reads the page's content
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  cos::Run([&] {
    cos::CosDocument* cosDoc = cos::FindCosDocument(content->cosId);
    if (cosDoc == nullptr) Fail(kErrCosInvalidObject);
    FormPath forms;
    ConvertElements(content->elements, rules, 0, forms, 0);
    content->edited = true;
    content->pruneResources = true;
    ConvertAppearances(*cosDoc, content->page, rules);
  });
  // The appearances were written in place; the page's own content only
  // when a color of it changed.
  if (rules.converted > 0) PagePDEContent::UpdatePageContent(page, 0);
  if (result != nullptr) *result = static_cast<ASInt32>(std::min<std::size_t>(rules.converted, 0x7fffffff));
}

}  // namespace kestrel::engine::slots::OrbiColorHFT
