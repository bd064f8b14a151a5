// The colour conversion of content elements (see catalogue/Content.h): a
// copy of an element whose colours are those of a device profile's space.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "content/ContentTree.h"
#include "content/Forms.h"
#include "cos/CosInternal.h"

namespace kestrel::engine::content {
namespace {

using cos::Fail;

// Copies a content element and rewrites its fill and stroke colours as device colours of the
// profile's space: gray, RGB or CMYK. ElementColorConvert works out the Target, clones the element
// under the layer's lock and lets ConvertElement walk the clone, descending through marked content
// and forms. Colours held in graphic states and colour operators inside texts both end in Convert,
// which does the arithmetic through a PDEColorSpace. Inside the lock errors are thrown with Fail;
// code outside it uses Raise. A failure part way through gives the caller no handle.
constexpr ASUns32 kGraySignature = 0x47524159;  // 'GRAY'
constexpr ASUns32 kRgbSignature = 0x52474220;   // 'RGB '
constexpr ASUns32 kCmykSignature = 0x434D594B;  // 'CMYK'

// What the colours become: the device family of the profile's space.
struct Target {
  ICCProfile profile;
  ASInt32 intent;
  std::string family;
  int components;
};

// Runs before the lock is taken, so it raises directly. A profile of another space, such as Lab,
// is refused, which keeps components between 1 and 4 for the output array in Convert.
Target TargetOf(ICCProfile profile, ASInt32 intent) {
  ASUns32 signature = 0;
  if (slots::OrbiColorHFT::ProfileGetColorSpace(profile, &signature) != 0) Raise(kErrBadParameter);
  if (signature == kGraySignature) return {profile, intent, "DeviceGray", 1};
  if (signature == kRgbSignature) return {profile, intent, "DeviceRGB", 3};
  if (signature == kCmykSignature) return {profile, intent, "DeviceCMYK", 4};
  Raise(kErrBadParameter);
}

// The colour a space starts with before any value is set: black for DeviceCMYK, full tint for
// Separation and DeviceN, zeros for the rest. A negative component count is taken as 0, since the
// cast would make it a huge size.
std::vector<double> InitialValues(const std::string& family, ASInt32 components) {
  if (family == "DeviceCMYK") return {0, 0, 0, 1};
  const double value = family == "Separation" || family == "DeviceN" ? 1.0 : 0.0;
  return std::vector<double>(static_cast<std::size_t>(std::max<ASInt32>(components, 0)), value);
}

// The colour in the target's family; false when it stays as it is (a
// pattern, a colour that makes no mark).
bool Convert(Colour& colour, const Target& target) {
  // Until the last check has passed, colour is left untouched, so false means it is exactly as it
  // came in.
  if (colour.space.family == "Pattern") return false;
  PDEColorSpace space = nullptr;
  if (colour.space.resource != nullptr) {
    const ResourcePtr& resource = colour.space.resource;
    if (!Has(resource->object) || resource->cosId == 0) return false;  // drawn as readers draw it
    cos::CosDocument* doc = cos::FindCosDocument(resource->cosId);
    // A resource that names a document no longer open is an error, unlike one that belongs to no
    // document, which is left alone above.
    if (doc == nullptr) Fail(kErrCosInvalidObject);
    const CosObj object = doc->Intern(resource->object);
    space = slots::PDFEditWrite::ColorSpaceFromCosObj(&object);
  } else {
    space = slots::PDFEditWrite::ColorSpaceFromName(slots::Core::AtomFromString(colour.space.family.c_str()));
  }
  // Releases the space on every way out from here, the throw from Fail included.
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const std::string family = slots::Core::AtomGetString(slots::PDFEditRead::ColorSpaceGetName(space));
  // Asked again because a space that comes from a resource may carry an empty family, as
  // ConvertTextOps builds it; only the opened space tells what it is.
  if (family == "Pattern") return false;
  const ASInt32 components = slots::PDFEditRead::ColorSpaceGetNumComps(space);
  // No values means the space was selected but no colour set in it, so its initial colour is what
  // gets converted.
  const std::vector<double> values = colour.values.empty() ? InitialValues(family, components) : colour.values;
  // The conversion reads one input value for each component, so a colour with too few or too many
  // values stops here.
  if (values.size() != static_cast<std::size_t>(components)) Fail(kErrBadColorSpace);
  std::vector<float> input(values.begin(), values.end());
  ASUns8 output[4] = {};
  ASUns8 mark = 1;
  slots::PDFEditRead::ColorSpaceConvert(space, input.data(), 1, target.profile, target.intent, output, &mark);
  if (mark == 0) return false;
  colour.space = Space{target.family, nullptr};
  colour.values.clear();
  // Bytes become fractions rounded to three decimals: 128 / 255 is 0.50196, stored as 0.502.
  for (int i = 0; i < target.components; ++i) colour.values.push_back(std::round(output[i] / 255.0 * 1000) / 1000);
  colour.pattern = nullptr;
  return true;
}

// Colours the content sets; inherited ones are converted where they are set.
StatePtr ConvertState(const StatePtr& state, const Target& target) {
  if (state == nullptr) return state;
  // Works on a copy because a state is shared by pointer, and whoever else holds it must keep the
  // old colours.
  auto converted = std::make_shared<GraphicState>(*state);
  if ((converted->set & kSetFill) != 0) Convert(converted->fill, target);
  if ((converted->set & kSetStroke) != 0) Convert(converted->stroke, target);
  return converted;
}

const char* DeviceOperator(const std::string& family, bool stroke) {
  if (family == "DeviceGray") return stroke ? "G" : "g";
  if (family == "DeviceRGB") return stroke ? "RG" : "rg";
  // Every family other than gray and RGB lands here, which is right only because a Target has no
  // fourth family.
  return stroke ? "K" : "k";
}

Op DeviceOp(const Colour& colour, bool stroke) {
  Op op{DeviceOperator(colour.space.family, stroke), {}, {}};
  for (double value : colour.values) op.operands.push_back(Operand{value, {}});
  return op;
}

bool AllNumbers(const Op& op) {
  for (const Operand& operand : op.operands) {
    if (!operand.IsNumber()) return false;
  }
  return true;
}

// The colour operators inside a text, each set in the target's family; the
// spaces they draw from followed through cs and CS.
void ConvertTextOps(TextElement& text, const Target& target) {
  Space spaces[2] = {text.state->fill.space, text.state->stroke.space};
  for (Op& op : text.ops) {
    const std::string& name = op.op;
    // The case of the first letter separates stroke operators (RG, SCN) from fill ones (rg, scn).
    // Operators that are not about colour get a meaningless answer here, but leave the loop body
    // below before it is used.
    const bool stroke = !name.empty() && std::isupper(static_cast<unsigned char>(name[0])) != 0;
    Space& current = spaces[stroke ? 1 : 0];
    std::string device;
    if (name == "g" || name == "G") device = "DeviceGray";
    if (name == "rg" || name == "RG") device = "DeviceRGB";
    if (name == "k" || name == "K") device = "DeviceCMYK";
    Colour colour;
    if (!device.empty()) {
      if (!AllNumbers(op)) continue;
      // A device operator also selects its space, so an sc after it is read in that space.
      current = Space{device, nullptr};
      colour.space = current;
      for (const Operand& operand : op.operands) colour.values.push_back(operand.number);
    } else if (name == "cs" || name == "CS") {
      if (op.operands.size() != 1 || op.operands[0].IsNumber() || !op.operands[0].object.isName()) continue;
      const std::string family = op.operands[0].object.getName().substr(1);
      ResourcePtr resource;
      // A resource is paired with the index of the operand that names it, and the space's name is
      // operand 0.
      for (const auto& [index, named] : op.resources) {
        if (index == 0) resource = named;
      }
      // With a resource the family stays empty, since a name such as /CS0 is only a key in the
      // resources and not a family.
      current = resource != nullptr ? Space{"", resource} : Space{family, nullptr};
      if (family == "Pattern") current.family = "Pattern";
      // No values are given, so Convert takes the initial colour of the space, and the cs itself
      // turns into an operator such as g or k that sets it.
      colour.space = current;
    } else if (name == "sc" || name == "scn" || name == "SC" || name == "SCN") {
      if (!AllNumbers(op)) continue;  // a pattern stays
      colour.space = current;
      for (const Operand& operand : op.operands) colour.values.push_back(operand.number);
    } else {
      continue;
    }
    // A resource can itself be a pattern space, as a bare name or an array such as [/Pattern
    // /DeviceRGB]. It is noted in current too, so that a later scn leaves its colour alone.
    if (colour.space.resource != nullptr && colour.space.family.empty() && Has(colour.space.resource->object)) {
      QPDFObjectHandle object = colour.space.resource->object;
      if (object.isNameAndEquals("/Pattern") ||
          (object.isArray() && object.getArrayNItems() > 0 && object.getArrayItem(0).isNameAndEquals("/Pattern"))) {
        colour.space.family = "Pattern";
        current.family = "Pattern";
      }
    }
    // Convert changes only colour; current still names the source space, in which the operands of
    // the next sc are written.
    if (Convert(colour, target)) op = DeviceOp(colour, stroke);
  }
}

// The streams of the forms being converted, outermost first: a form that
// draws itself cannot be converted.
using FormPath = std::vector<QPDFObjGen>;

void ConvertElements(std::vector<ElementPtr>& elements, const Target& target, FormPath& forms, int depth);

// Converts one element in place: it is a copy no content holds yet, or an
// element of such a copy.
void ConvertElement(const ElementPtr& element, const Target& target, FormPath& forms, int depth) {
  // Marked content and forms add to the same depth, which bounds the recursion.
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  element->state = ConvertState(element->state, target);
  if (auto* text = dynamic_cast<TextElement*>(element.get())) {
    ConvertTextOps(*text, target);
    text->after = ConvertState(text->after, target);
    return;
  }
  if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->content != nullptr) {
    ConvertElements(mark->content->elements, target, forms, depth + 1);
    return;
  }
  auto* form = dynamic_cast<XObjectElement*>(element.get());
  if (form == nullptr || form->kind != kElementForm || form->xobject == nullptr || !form->xobject->object.isStream()) {
    return;
  }
  // Its own stream, read again and written with the converted content, so
  // that the form it came from keeps its colours.
  cos::CosDocument* doc = cos::FindCosDocument(form->xobject->cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  // Taken before the copy, which gets a number of its own. Forms deeper down still refer to the
  // original, so only that number can reveal a cycle.
  const QPDFObjGen original = form->xobject->object.getObjGen();
  // Form 12 drawing form 15 that draws form 12 again fails here. The same form drawn twice side by
  // side is fine, as each leaves the path when it is done.
  if (std::find(forms.begin(), forms.end(), original) != forms.end()) Fail(kErrContentHoldsItself);
  QPDFObjectHandle stream = form->xobject->object.copyStream();
  doc->MarkChanged(stream.getObjGen());
  form->xobject = std::make_shared<Resource>(Resource{"/XObject", form->xobject->name, stream, doc->Id(), {}});
  form->content = nullptr;
  Content& content = FormContent(*form);
  forms.push_back(original);
  ConvertElements(content.elements, target, forms, depth + 1);
  forms.pop_back();
  // Forms inside this one have already been rewritten by the recursion, so the stream is written
  // after the copies it draws exist.
  RewriteForm(*form);
}

void ConvertElements(std::vector<ElementPtr>& elements, const Target& target, FormPath& forms, int depth) {
  for (const ElementPtr& element : elements) ConvertElement(element, target, forms, depth);
}

}  // namespace
}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::OrbiColorHFT {

using namespace content;

PDEElement ElementColorConvert(PDDoc doc, PDEElement handle, ICCProfile profile, ASInt32 intent, ASUns8) {
  if (doc == nullptr || profile == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  const Target target = TargetOf(profile, intent);
  ElementPtr copy = cos::Run([&] {
    // An id of 0 marks an element that belongs to no document; any other id has to be that of a
    // document still open.
    if (element->cosId != 0 && cos::FindCosDocument(element->cosId) == nullptr) Fail(kErrCosInvalidObject);
    ElementPtr made = element->Clone();
    FormPath forms;
    ConvertElement(made, target, forms, 0);
    return made;
  });
  copy->handle = AddObject(copy);  // the caller's reference
  return copy->handle;
}

}  // namespace kestrel::engine::slots::OrbiColorHFT
