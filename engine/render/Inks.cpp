// The inks of a page: the process inks, then the colorants of the
// Separation and DeviceN spaces its content uses, in the order they are met.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/Limits.h"
#include "engine/content/ContentParser.h"
#include "engine/content/Forms.h"
#include "engine/cos/StreamData.h"
#include "engine/documents/Documents.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine {
namespace {

using content::Element;
using content::ElementPtr;
using content::Has;

// A spot colorant met for the first time, with the space it came from.
struct Found {
  // The colorant's name without the leading slash of the PDF name, so it can go straight to
  // AtomFromString.
  std::string name;
  CosObj space{};
};

// Walks content recursively and collects spot colorants in the order they are met. Elements goes
// through a parsed tree and Stream parses a nested one; every color found on the way ends in
// Space, the one method that adds to the result. One scan serves one page, because the two seen
// sets live as long as the object.
class InkScan {
 public:
  explicit InkScan(cos::CosDocument& doc) : doc_(doc) {}

  // The result, read once the walk is over. A name appears here once at most, since seenInks_
  // guards the only push_back.
  std::vector<Found> found;

  void Space(QPDFObjectHandle space, int depth = 0) {
    // The depth limit ends a chain of base spaces that refers back to itself. Device spaces given
    // as plain names stop here too, because they have no colorants to report.
    if (depth > 8 || !space.isArray() || space.getArrayNItems() < 2) return;
    QPDFObjectHandle family = space.getArrayItem(0);
    if (!family.isName()) return;
    const std::string name = family.getName();
    // Both families keep their base space in item 1, so [/Indexed [/Separation /Gold ...] 255 ...]
    // leads to Gold on the next call. /I is the short form that inline images use.
    if (name == "/Indexed" || name == "/I" || name == "/Pattern") {
      Space(space.getArrayItem(1), depth + 1);
      return;
    }
    if (name != "/Separation" && name != "/DeviceN") return;
    QPDFObjectHandle colorants = space.getArrayItem(1);
    std::vector<QPDFObjectHandle> names;
    // Separation holds a single name and DeviceN an array of names; both become one list, so the
    // loop below serves either.
    if (colorants.isName()) names.push_back(colorants);
    if (colorants.isArray()) names = colorants.getArrayAsVector();
    for (QPDFObjectHandle& colorant : names) {
      if (!colorant.isName()) continue;
      const std::string ink = colorant.getName().substr(1);
      // All and None are reserved names rather than inks, and the four process colorants are
      // already supplied by EnumPageInks. Letting them through would list Cyan twice, for example.
      if (ink == "All" || ink == "None" || ink == "Cyan" || ink == "Magenta" || ink == "Yellow" || ink == "Black") continue;
      // Only the first space that names an ink counts. A later space with the same colorant, even
      // with another alternate color, changes nothing.
      if (!seenInks_.insert(ink).second) continue;
      found.push_back({ink, doc_.Intern(space)});
    }
  }

  // The resources are those the elements were parsed under; they are handed down so that a nested
  // stream without its own can fall back on them.
  void Elements(const std::vector<ElementPtr>& elements, QPDFObjectHandle resources, int depth) {
    if (depth > limits::kMaxContentNesting) return;
    for (const ElementPtr& element : elements) ElementInks(*element, resources, depth);
  }

  // A content stream (a form's, a pattern's or an appearance's) with its
  // own resources, else those it is used under.
  void Stream(QPDFObjectHandle stream, QPDFObjectHandle resources, int depth) {
    if (!stream.isStream() || depth > limits::kMaxContentNesting) return;
    // A form or pattern used many times is parsed once, and one that draws itself ends here
    // instead of recursing. Direct streams have no object number to remember, so only the depth
    // limit bounds them.
    if (stream.isIndirect() && !seenStreams_.insert(stream.getObjGen()).second) return;
    QPDFObjectHandle own = stream.getDict().getKey("/Resources");
    if (own.isDictionary()) resources = own;
    std::string data;
    if (!cos::ReadDecoded(stream, data)) return;
    content::ParseResult parsed = content::ParseContent(data, resources, doc_.Id(), stream.getObjGen());
    Elements(parsed.elements, resources, depth + 1);
  }

  // A tiling pattern is a stream with content of its own to scan, while a shading pattern is a
  // plain dictionary whose colors come from its shading.
  void Pattern(QPDFObjectHandle pattern, QPDFObjectHandle resources, int depth) {
    if (pattern.isStream()) {
      Stream(pattern, resources, depth);
    } else if (pattern.isDictionary()) {
      Shading(pattern.getKey("/Shading"));
    }
  }

  void Shading(QPDFObjectHandle shading) {
    // Mesh shadings are streams and the other types dictionaries; the color space sits under the
    // same key in both.
    QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
    if (dict.isDictionary()) Space(dict.getKey("/ColorSpace"));
  }

 private:
  void ColorInks(const content::Color& color, QPDFObjectHandle resources, int depth) {
    // An uncolored tiling pattern takes its color from the base of its Pattern space, so the space
    // is looked at as well as the pattern itself.
    if (color.space.resource != nullptr) Space(color.space.resource->object);
    if (color.pattern != nullptr) Pattern(color.pattern->object, resources, depth);
  }

  void ElementInks(const Element& element, QPDFObjectHandle resources, int depth) {
    switch (element.kind) {
      case kElementContainer:
      case kElementGroup: {
        auto& mark = static_cast<const content::MarkElement&>(element);
        if (mark.content != nullptr) Elements(mark.content->elements, resources, depth + 1);
        return;
      }
      case kElementPath: {
        auto& path = static_cast<const content::PathElement&>(element);
        const std::string& paint = path.paint;
        // The paint operator decides which colors reach the page: "f*" uses the fill only, "S" the
        // stroke only, "B" both, and "n" neither. A color that is set but not painted with adds no
        // ink.
        if (paint.find_first_of("fFbB") != std::string::npos) ColorInks(element.state->fill, resources, depth);
        if (paint.find_first_of("SsbB") != std::string::npos) ColorInks(element.state->stroke, resources, depth);
        return;
      }
      case kElementText:
        // Fill and stroke are both counted, whatever the text's rendering mode.
        ColorInks(element.state->fill, resources, depth);
        ColorInks(element.state->stroke, resources, depth);
        return;
      case kElementImage: {
        auto& image = static_cast<const content::XObjectElement&>(element);
        if (image.xobject != nullptr && Has(image.xobject->object) && image.xobject->object.isStream()) {
          QPDFObjectHandle dict = image.xobject->object.getDict();
          // A stencil mask paints with the fill color.
          if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) {
            ColorInks(element.state->fill, resources, depth);
          }
          Space(dict.getKey("/ColorSpace"));
        }
        bool stencil = false;
        // Entries lie flat as key, value, key, value. The i + 1 bound leaves out a last key that
        // has no value.
        for (std::size_t i = 0; i + 1 < image.inlineEntries.size(); i += 2) {
          QPDFObjectHandle key = image.inlineEntries[i].object;
          QPDFObjectHandle value = image.inlineEntries[i + 1].object;
          if (!Has(key) || !key.isName()) continue;
          if ((key.getName() == "/IM" || key.getName() == "/ImageMask") && Has(value) && value.isBool()) {
            // Only noted here and acted on after the loop, so the fill color is scanned once even
            // if the key is repeated, and the last value holds.
            stencil = value.getBoolValue();
          }
          if ((key.getName() == "/CS" || key.getName() == "/ColorSpace") && Has(value)) Space(value);
        }
        // An inline image may name a color space from the resources instead of spelling it out.
        // Space ignores a bare name, so the resolved resource has to be scanned separately.
        for (const auto& [index, resource] : image.inlineResources) {
          if (resource != nullptr && resource->category == "/ColorSpace") Space(resource->object);
        }
        if (stencil) ColorInks(element.state->fill, resources, depth);
        return;
      }
      case kElementForm: {
        auto& form = static_cast<const content::XObjectElement&>(element);
        if (form.xobject != nullptr && Has(form.xobject->object)) Stream(form.xobject->object, resources, depth);
        return;
      }
      case kElementShading: {
        auto& shading = static_cast<const content::ShadingElement&>(element);
        if (shading.shading != nullptr && Has(shading.shading->object)) Shading(shading.shading->object);
        return;
      }
      default:
        return;
    }
  }

  cos::CosDocument& doc_;
  std::set<std::string> seenInks_;
  std::set<QPDFObjGen> seenStreams_;
};

// The color is given twice: as amounts of the four process inks from 0 to 1, and as the RGB bytes
// that show it. Cyan, for example, is 1, 0, 0, 0 and 0, 255, 255.
InkRec ProcessInk(const char* name, float c, float m, float y, float k, ASUns8 r, ASUns8 g, ASUns8 b) {
  InkRec ink;
  ink.name = slots::Core::AtomFromString(name);
  ink.isProcess = 1;
  ink.cyan = c;
  ink.magenta = m;
  ink.yellow = y;
  ink.black = k;
  ink.red = r;
  ink.green = g;
  ink.blue = b;
  return ink;
}

std::vector<Found> ScanPage(PDPage page) {
  return cos::Run([&] {
    pages::Page& held = pages::LivePage(page);
    Document& document = LiveDocument(held.doc);
    cos::CosDocument& doc = cos::GetCosDocument(document.cos);
    QPDFObjectHandle dict = held.dict;
    QPDFObjectHandle resources = pages::Inherited(dict, "/Resources");
    InkScan scan(doc);
    QPDFObjectHandle contents = dict.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isArray()) streams = contents.getArrayAsVector();
    if (contents.isStream()) streams.push_back(contents);
    std::string data;
    for (QPDFObjectHandle& stream : streams) {
      if (!stream.isStream()) continue;
      std::string decoded;
      // A stream that can't be decoded ends the page's content: what came before it is still
      // scanned, what follows is not.
      if (!cos::ReadDecoded(stream, decoded)) break;
      data += decoded;
      // The newline keeps the last token of one stream apart from the first of the next. Without
      // it "0 g" followed by "1 w" would read as "0 g1 w".
      data += '\n';
    }
    content::ParseResult parsed = content::ParseContent(data, resources, doc.Id(), dict.getObjGen());
    scan.Elements(parsed.elements, resources, 0);
    QPDFObjectHandle annots = dict.getKey("/Annots");
    if (annots.isArray()) {
      for (QPDFObjectHandle& annot : annots.aitems()) {
        if (!annot.isDictionary() || !annot.getKey("/AP").isDictionary()) continue;
        // Normal, rollover and down appearances are all scanned, so inks of states that are not
        // showing are listed too. Each entry is either one stream or a dictionary with a stream
        // for each state.
        for (const char* key : {"/N", "/R", "/D"}) {
          QPDFObjectHandle appearance = annot.getKey("/AP").getKey(key);
          if (appearance.isStream()) {
            scan.Stream(appearance, resources, 1);
          } else if (appearance.isDictionary()) {
            for (auto& [state, stream] : appearance.ditems()) scan.Stream(stream, resources, 1);
          }
        }
      }
    }
    return scan.found;
  });
}

}  // namespace

namespace slots::Core {

void DestroyCallback(ASCallback callback) {
  // Nothing is freed here; the only effect is to reject a null callback.
  if (callback == nullptr) Raise(kErrBadParameter);
}

}  // namespace slots::Core

namespace slots::PDModel {

void EnumPageInks(PDPage page, ASCallback proc, void* clientData, ASBool) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // The scan is finished and its results copied before the first callback runs, so no callback is
  // made from inside cos::Run.
  const std::vector<Found> found = ScanPage(page);
  std::vector<InkRec> inks = {
      ProcessInk("Cyan", 1, 0, 0, 0, 0, 255, 255),
      ProcessInk("Magenta", 0, 1, 0, 0, 255, 0, 255),
      ProcessInk("Yellow", 0, 0, 1, 0, 255, 255, 0),
      ProcessInk("Black", 0, 0, 0, 1, 0, 0, 0),
  };
  // Each spot ink's values from the space it was first met in.
  for (const Found& spot : found) {
    PDEColorSpace space = PDFEditWrite::ColorSpaceFromCosObj(&spot.space);
    // Releases the space on each way out of the loop body, including an exception from the calls
    // below. The destructor has to swallow exceptions itself, since one escaping from it would end
    // the process.
    struct Release {
      PDEColorSpace space;
      ~Release() {
        try {
          PDFEditRead::ReleaseObject(reinterpret_cast<PDEObject>(space));
        } catch (...) {
          // Gone with its document: nothing is left to release.
        }
      }
    } release{space};
    // The first call asks for the count alone, the second fills the records.
    const ASInt32 count = PDFEditRead::ColorSpaceGetInks(space, nullptr, 0);
    std::vector<InkRec> records(static_cast<std::size_t>(std::max(0, count)));
    PDFEditRead::ColorSpaceGetInks(space, records.data(), count);
    const ASAtom name = Core::AtomFromString(spot.name.c_str());
    // A DeviceN space returns a record for each of its colorants, so the wanted one is picked by
    // name. A spot with no matching record is left out of the enumeration.
    for (const InkRec& record : records) {
      if (record.name == name) {
        inks.push_back(record);
        break;
      }
    }
  }
  // The callback must really have the type InkEnumProc, as the cast checks nothing. The record it
  // receives belongs to this function's vector and is gone after the return, so it must be copied
  // to be kept.
  const auto call = reinterpret_cast<InkEnumProc>(proc);
  for (const InkRec& ink : inks) {
    if (call(&ink, clientData) == 0) return;
  }
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
