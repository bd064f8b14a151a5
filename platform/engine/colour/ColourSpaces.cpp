// Content colour spaces (see catalogue/Colour.h): made from a family name
// or read, and checked, from a PDF colour-space object.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Handles.h"
#include "colour/ContentObjects.h"
#include "cos/CosInternal.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// DeviceN spaces name at most this many colorants.
constexpr std::size_t kMaxDeviceNColorants = 32;

// All fields are const, so a space can be shared between holders without a lock once it is made.
class ColourSpace final : public content::ContentObject {
 public:
  ColourSpace(ASAtom family, ASInt32 components, CosObj object, bool fromName)
      : family(family), components(components), object(object), fromName(fromName) {}
  const ASAtom family;
  const ASInt32 components;
  const CosObj object;  // the object read; unused for a space made from a name
  const bool fromName;
};

// What a reader learns of a space.
struct Family {
  std::string name;  // the family as the space reads ("DeviceCMYK" for CalCMYK)
  ASInt32 components = 0;
};

// The families that cannot serve as the alternate space of a Separation or DeviceN space; see
// CheckAlternate.
bool IsSpecial(const std::string& family) {
  return family == "Pattern" || family == "Indexed" || family == "Separation" || family == "DeviceN";
}

// The families a name alone stands for.
bool FamilyOfName(const std::string& name, Family& family) {
  // Families that need parameters, such as Indexed or ICCBased, are absent, so their bare names
  // are refused. CalCMYK is read as DeviceCMYK with 4 components.
  static const std::map<std::string, Family> kNames = {
      {"DeviceGray", {"DeviceGray", 1}}, {"DeviceRGB", {"DeviceRGB", 3}},   {"DeviceCMYK", {"DeviceCMYK", 4}},
      {"CalCMYK", {"DeviceCMYK", 4}},    {"DeviceRGBA", {"DeviceRGBA", 4}}, {"Pattern", {"Pattern", 1}},
  };
  const auto found = kNames.find(name);
  if (found == kNames.end()) return false;
  family = found->second;
  return true;
}

// Being noreturn, it can end a branch of a function that returns a value, as at the end of
// ReadDirect.
[[noreturn]] void Bad() { Fail(kErrBadColorSpace); }

bool IsFunction(QPDFObjectHandle object) { return object.isDictionary() || object.isStream(); }

bool IsNumber(QPDFObjectHandle object) { return object.isInteger() || object.isReal(); }

// Counts decoded bytes, keeping none.
class CountPipeline final : public Pipeline {
 public:
  CountPipeline() : Pipeline("kestrel count", nullptr) {}
  void write(unsigned char const*, size_t length) override {
    // count never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and 90
    // bytes counted, 10 more pass and 11 fail.
    if (length > limits::kMaxDecodedStreamBytes - count) Fail(kErrStreamTooLarge);
    count += length;
  }
  void finish() override {}
  std::size_t count = 0;
};

// Gives the length in bytes of an Indexed table: a string's own size, or a stream's size after
// decoding.
std::size_t LookupLength(QPDFObjectHandle lookup) {
  if (lookup.isString()) return lookup.getStringValue().size();
  if (!lookup.isStream()) Bad();
  // A single filter is a name and not an array, so only a chain needs its length checked, and that
  // happens before any decoding.
  QPDFObjectHandle filter = lookup.getDict().getKey("/Filter");
  if (filter.isArray() && static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) {
    Fail(kErrTooManyFilters);
  }
  CountPipeline counter;
  // At this level qpdf undoes general filters such as Flate and LZW but not image filters such as
  // DCT. False means it could not decode the stream, so the table's length is unknown and the
  // space is refused.
  if (!lookup.pipeStreamData(&counter, 0, qpdf_dl_generalized, true, false)) Bad();
  return counter.count;
}

// Checks a space and the spaces nested in it. A failure leaves path_ as it was at that point, so
// use a new Reader for each read.
class Reader {
 public:
  Family Read(QPDFObjectHandle space, int depth) {
    if (depth > limits::kMaxColorSpaceDepth) Fail(kErrColorSpaceTooDeep);
    if (space.isIndirect()) {
      const QPDFObjGen id = space.getObjGen();
      // path_ holds just the indirect spaces being read at this moment. A space that contains
      // itself fails, while two colorants that share one space pass, because the first use is
      // popped before the second starts.
      if (std::find(path_.begin(), path_.end(), id) != path_.end()) Fail(kErrColorSpaceTooDeep);
      path_.push_back(id);
      Family family = ReadDirect(space, depth);
      path_.pop_back();
      return family;
    }
    return ReadDirect(space, depth);
  }

 private:
  Family ReadDirect(QPDFObjectHandle space, int depth) {
    Family family;
    if (space.isName()) {
      // qpdf returns names with their leading slash, which substr drops.
      if (!FamilyOfName(space.getName().substr(1), family)) Bad();
      return family;
    }
    if (!space.isArray() || space.getArrayNItems() < 1) Bad();
    const int count = space.getArrayNItems();
    QPDFObjectHandle head = space.getArrayItem(0);
    if (!head.isName()) Bad();
    const std::string name = head.getName().substr(1);
    auto item = [&](int i) { return space.getArrayItem(i); };
    if (name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "DeviceRGBA") {
      if (count != 1) Bad();
      FamilyOfName(name, family);
      return family;
    }
    if (name == "Pattern") {
      if (count == 1) return Family{"Pattern", 1};
      if (count != 2) Bad();
      const Family base = Read(item(1), depth + 1);
      if (base.name == "Pattern") Bad();
      // A pattern with an underlying space reports that space's components: 3 over DeviceRGB,
      // against 1 for Pattern alone.
      return Family{"Pattern", base.components};
    }
    if (name == "CalGray" || name == "CalRGB" || name == "Lab" || name == "CalCMYK") {
      if (count != 2 || !item(1).isDictionary()) Bad();
      // CalCMYK is treated as DeviceCMYK, so its dictionary must be there but needs no white
      // point.
      if (name != "CalCMYK") {
        QPDFObjectHandle white = item(1).getKey("/WhitePoint");
        if (!white.isArray() || white.getArrayNItems() != 3) Bad();
        for (int i = 0; i < 3; ++i) {
          if (!IsNumber(white.getArrayItem(i))) Bad();
        }
      }
      if (name == "CalCMYK") return Family{"DeviceCMYK", 4};
      return Family{name, name == "CalGray" ? 1 : 3};
    }
    if (name == "ICCBased") {
      if (count != 2 || !item(1).isStream()) Bad();
      QPDFObjectHandle n = item(1).getDict().getKey("/N");
      if (!n.isInteger()) Bad();
      const long long components = n.getIntValue();
      // Checked while still a long long, so the narrowing cast below only sees 1, 3 or 4.
      if (components != 1 && components != 3 && components != 4) Bad();
      return Family{"ICCBased", static_cast<ASInt32>(components)};
    }
    if (name == "Indexed") {
      if (count != 4) Bad();
      const Family base = Read(item(1), depth + 1);
      if (base.name == "Indexed" || base.name == "Pattern") Bad();
      QPDFObjectHandle hival = item(2);
      if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() > 255) Bad();
      // hival is the highest index, so the table has hival + 1 entries of one byte per base
      // component: 15 over DeviceRGB needs 16 * 3 = 48 bytes. A longer table is accepted.
      const std::size_t needed = static_cast<std::size_t>(hival.getIntValue() + 1) * base.components;
      if (LookupLength(item(3)) < needed) Bad();
      // One component, the index, whatever the base space has.
      return Family{"Indexed", 1};
    }
    if (name == "Separation") {
      if (count != 4 || !item(1).isName()) Bad();
      CheckAlternate(item(2), depth);
      if (!IsFunction(item(3))) Bad();
      return Family{"Separation", 1};
    }
    if (name == "DeviceN") {
      if (count != 4 && count != 5) Bad();
      QPDFObjectHandle names = item(1);
      if (!names.isArray() || names.getArrayNItems() < 1 ||
          static_cast<std::size_t>(names.getArrayNItems()) > kMaxDeviceNColorants) {
        Bad();
      }
      for (int i = 0; i < names.getArrayNItems(); ++i) {
        if (!names.getArrayItem(i).isName()) Bad();
      }
      CheckAlternate(item(2), depth);
      if (!IsFunction(item(3))) Bad();
      if (count == 5) {
        QPDFObjectHandle attributes = item(4);
        if (!attributes.isDictionary()) Bad();
        QPDFObjectHandle colorants = attributes.getKey("/Colorants");
        // qpdf gives null for a key that is absent, so attributes without /Colorants pass.
        if (!colorants.isNull()) {
          if (!colorants.isDictionary()) Bad();
          for (const auto& entry : colorants.ditems()) {
            // Goes through Read, so the depth limit and the loop check cover colorants too.
            if (Read(entry.second, depth + 1).name != "Separation") Bad();
          }
        }
      }
      // One component for each colorant name, so three names give 3.
      return Family{"DeviceN", static_cast<ASInt32>(names.getArrayNItems())};
    }
    Bad();
  }

  // The alternate is read in full, so it must be valid in itself before its family is looked at.
  void CheckAlternate(QPDFObjectHandle alternate, int depth) {
    if (IsSpecial(Read(alternate, depth + 1).name)) Bad();
  }

  std::vector<QPDFObjGen> path_;
};

// The engine's own Cos document, for the name objects of spaces made from a
// name; made on first use and kept for the life of the process.
struct Scratch {
  std::mutex mutex;
  CosDoc doc = nullptr;
  std::map<ASAtom, CosObj> names;
};

CosObj ScratchName(ASAtom family) {
  Scratch& scratch = Lasting<Scratch>();
  // Held for the whole call, so two threads cannot both create the document or both add the same
  // name.
  std::lock_guard<std::mutex> guard(scratch.mutex);
  return cos::Run([&] {
    if (scratch.doc == nullptr) {
      auto pdf = std::make_unique<QPDF>();
      pdf->emptyPDF();
      scratch.doc = cos::OpenCosDocument(std::move(pdf), nullptr);
    }
    cos::CosDocument& document = cos::GetCosDocument(scratch.doc);
    auto found = scratch.names.find(family);
    // A client may have destroyed the handle handed out before.
    if (found != scratch.names.end() && cos::TryResolve(found->second) != nullptr) return found->second;
    // Reached for a new family and for one whose earlier handle no longer resolves; the assignment
    // below then replaces the old entry.
    const CosObj name =
        document.Intern(QPDFObjectHandle::newName(std::string("/") + slots::Core::AtomGetString(family)));
    scratch.names[family] = name;
    return name;
  });
}

std::shared_ptr<ColourSpace> SpaceOf(PDEColorSpace handle) { return content::FindAs<ColourSpace>(handle); }

PDEColorSpace AddSpace(std::shared_ptr<ColourSpace> space) {
  return static_cast<PDEColorSpace>(content::AddObject(std::move(space)));
}

}  // namespace
}  // namespace kestrel::engine

namespace kestrel::engine::slots::PDFEditRead {

ASAtom ColorSpaceGetName(PDEColorSpace space) { return SpaceOf(space)->family; }

ASInt32 ColorSpaceGetNumComps(PDEColorSpace space) { return SpaceOf(space)->components; }

void ColorSpaceGetCosObj(PDEColorSpace handle, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  // The local shared_ptr keeps the space alive until the result is written, even if its handle is
  // released meanwhile.
  std::shared_ptr<ColourSpace> space = SpaceOf(handle);
  *result = space->fromName ? ScratchName(space->family) : space->object;
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

PDEColorSpace ColorSpaceFromName(ASAtom family) {
  if (family == ASAtomNull) Raise(kErrBadParameter);
  Family read;
  if (!FamilyOfName(Core::AtomGetString(family), read)) Raise(kErrBadColorSpace);
  // The family stored is the one read, not the one passed in, so a space made from CalCMYK answers
  // DeviceCMYK.
  return AddSpace(std::make_shared<ColourSpace>(Atom(read.name.c_str()), read.components, CosObj{}, true));
}

PDEColorSpace ColorSpaceFromCosObj(const CosObj* object) {
  if (object == nullptr) Raise(kErrBadParameter);
  const CosObj obj = *object;
  // The whole space is checked before anything is added, so a failed read leaves no handle behind.
  const Family read = cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(obj);
    if (resolved.IsNull()) Fail(kErrBadParameter);
    return Reader().Read(resolved.entry->object, 0);
  });
  // Keeps the caller's own Cos object, which ColorSpaceGetCosObj later gives back unchanged.
  return AddSpace(std::make_shared<ColourSpace>(Atom(read.name.c_str()), read.components, obj, false));
}

}  // namespace kestrel::engine::slots::PDFEditWrite
