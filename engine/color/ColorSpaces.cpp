// Content color spaces (see catalogue/Color.h): made from a family name
// or read, and checked, from a PDF color-space object.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>
#include <zlib.h>

#include "engine/Handles.h"
#include "engine/color/ContentObjects.h"
#include "engine/color/Profiles.h"
#include "engine/color/Spaces.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/files/FileSys.h"
#include "engine/files/ReadStreams.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// DeviceN spaces name at most this many colorants.
constexpr std::size_t kMaxDeviceNColorants = 32;

// What a reader learns of a space.
struct Family {
  // The empty form lets a reader declare a Family first and have FamilyOfName fill it in;
  // components stays 0 until then.
  Family() = default;
  Family(std::string name, ASInt32 components) : name(std::move(name)), components(components) {}
  std::string name;  // the family as the space reads ("DeviceCMYK" for CalCMYK)
  // One for Indexed and for a bare Pattern; a Pattern over a base carries the base's count, so
  // over DeviceCMYK it is 4.
  ASInt32 components = 0;
  // Indexed spaces
  ASInt32 hival = -1;
  // The table cut to what the indices can reach, (hival + 1) times the base's components bytes;
  // empty for the other families.
  std::string lookup;
};

// These families may not serve as the alternate of a Separation or DeviceN space; both the reading
// path (CheckAlternate) and the making path (MakeTinted) ask here.
bool IsSpecial(const std::string& family) {
  return family == "Pattern" || family == "Indexed" || family == "Separation" || family == "DeviceN";
}

// The families a name alone stands for.
bool FamilyOfName(const std::string& name, Family& family) {
  // Keys carry no solidus. CalCMYK maps to DeviceCMYK, so a space made from that name reports the
  // device family from then on.
  static const std::map<std::string, Family> kNames = {
      {"DeviceGray", {"DeviceGray", 1}}, {"DeviceRGB", {"DeviceRGB", 3}},   {"DeviceCMYK", {"DeviceCMYK", 4}},
      {"CalCMYK", {"DeviceCMYK", 4}},    {"DeviceRGBA", {"DeviceRGBA", 4}}, {"Pattern", {"Pattern", 1}},
  };
  const auto found = kNames.find(name);
  // On failure family is left as the caller passed it.
  if (found == kNames.end()) return false;
  family = found->second;
  return true;
}

// Only the object's type is looked at, not the function's contents. Both tests are needed because
// qpdf does not count a stream as a dictionary.
bool IsFunction(QPDFObjectHandle object) { return object.isDictionary() || object.isStream(); }

bool IsNumber(QPDFObjectHandle object) { return object.isInteger() || object.isReal(); }

// Walks a color-space object recursively and fails on the first thing malformed. Read handles
// depth and references, ReadDirect the shape of each family, and both share path_. An error leaves
// path_ unpopped, so a Reader serves one top-level read, as in ColorSpaceFromCosObj.
class Reader {
 public:
  // The innermost indirect object being read, which errors name.
  [[noreturn]] void Bad() const { Fail(kErrBadColorSpace, path_.empty() ? std::string() : cos::NameOf(path_.back())); }

  // Nested spaces come back through here with depth + 1, which bounds direct nesting, while path_
  // catches references that lead back to themselves.
  Family Read(QPDFObjectHandle space, int depth) {
    if (depth > limits::kMaxColorSpaceDepth) Fail(kErrColorSpaceTooDeep);
    if (space.isIndirect()) {
      const QPDFObjGen id = space.getObjGen();
      // Only objects still being read are on the path, so a space that contains itself fails here,
      // while two colorants that refer to the same Separation one after the other are fine.
      if (std::find(path_.begin(), path_.end(), id) != path_.end()) Fail(kErrColorSpaceTooDeep);
      path_.push_back(id);
      Family family = ReadDirect(space, depth);
      // Popped only once the object has been read whole: while something inside it fails, Bad
      // still finds it at the back of the path and names it.
      path_.pop_back();
      return family;
    }
    return ReadDirect(space, depth);
  }

 private:
  // The first element of the array picks the family, and each branch checks the element count
  // before it touches the other elements. Bad does not return, so code after a failed check can
  // rely on what was checked.
  Family ReadDirect(QPDFObjectHandle space, int depth) {
    Family family;
    if (space.isName()) {
      // qpdf names begin with a solidus, which the table of families does not have; hence the
      // substr(1) here and for the head of an array.
      if (!FamilyOfName(space.getName().substr(1), family)) Bad();
      return family;
    }
    if (!space.isArray() || space.getArrayNItems() < 1) Bad();
    const int count = space.getArrayNItems();
    QPDFObjectHandle head = space.getArrayItem(0);
    if (!head.isName()) Bad();
    const std::string name = head.getName().substr(1);
    auto item = [&](int i) { return space.getArrayItem(i); };
    // The array form of a device space has the name and nothing else: [/DeviceRGB] reads like
    // /DeviceRGB, and a second element is an error.
    if (name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "DeviceRGBA") {
      if (count != 1) Bad();
      FamilyOfName(name, family);
      return family;
    }
    if (name == "Pattern") {
      if (count == 1) return Family{"Pattern", 1};
      if (count != 2) Bad();
      // The base is read in full, so a malformed one fails the pattern too. It may be Indexed but
      // not another Pattern.
      const Family base = Read(item(1), depth + 1);
      if (base.name == "Pattern") Bad();
      return Family{"Pattern", base.components};
    }
    if (name == "CalGray" || name == "CalRGB" || name == "Lab" || name == "CalCMYK") {
      if (count != 2 || !item(1).isDictionary()) Bad();
      // CalCMYK is read as DeviceCMYK, so its dictionary must be there but needs no white point.
      // For the others the white point must be three numbers; their values are not checked here.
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
      // The component count comes from /N alone; the profile data is not decoded at this point,
      // nor is /Alternate looked at. getKey gives a null object for a missing key, which fails the
      // integer test.
      QPDFObjectHandle n = item(1).getDict().getKey("/N");
      if (!n.isInteger()) Bad();
      const long long components = n.getIntValue();
      if (components != 1 && components != 3 && components != 4) Bad();
      return Family{"ICCBased", static_cast<ASInt32>(components)};
    }
    if (name == "Indexed") {
      if (count != 4) Bad();
      const Family base = Read(item(1), depth + 1);
      // An index must lead to a color in one step, so neither another Indexed space nor a Pattern
      // can be the base.
      if (base.name == "Indexed" || base.name == "Pattern") Bad();
      QPDFObjectHandle hival = item(2);
      if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() > 255) Bad();
      // One entry of base.components bytes for each index from 0 to hival: hival 255 over
      // DeviceCMYK needs 256 * 4 = 1024 bytes. The range check before this keeps the product
      // small.
      const std::uint64_t needed = static_cast<std::uint64_t>(hival.getIntValue() + 1) *
                                   static_cast<std::uint64_t>(base.components);
      Family indexed{"Indexed", 1};
      indexed.hival = static_cast<ASInt32>(hival.getIntValue());
      indexed.lookup = Lookup(item(3), static_cast<std::size_t>(needed));
      return indexed;
    }
    if (name == "Separation") {
      if (count != 4 || !item(1).isName()) Bad();
      // The alternate is checked before the tint transform, so if both are bad the error comes
      // from the alternate.
      CheckAlternate(item(2), depth);
      if (!IsFunction(item(3))) Bad();
      return Family{"Separation", 1};
    }
    if (name == "DeviceN") {
      // The fifth element, the attributes dictionary, is optional.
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
        // A missing /Colorants comes back as null and is accepted; one that is present must be a
        // dictionary.
        if (!colorants.isNull()) {
          if (!colorants.isDictionary()) Bad();
          for (const auto& entry : colorants.ditems()) {
            // Every entry is read as a complete color space, so a broken colorant fails the whole
            // DeviceN space, as does one of another family.
            if (Read(entry.second, depth + 1).name != "Separation") Bad();
          }
        }
      }
      // One component for each name: an array of five names makes a space of five components.
      return Family{"DeviceN", static_cast<ASInt32>(names.getArrayNItems())};
    }
    Bad();
  }

  // The first needed bytes of a lookup string or stream (a stream is
  // decoded only that far); a shorter one is an error naming it.
  std::string Lookup(QPDFObjectHandle lookup, std::size_t needed) {
    if (lookup.isString()) {
      std::string bytes = lookup.getStringValue();
      if (bytes.size() < needed) Bad();
      // Bytes past the last reachable index are dropped, so the stored table's size follows from
      // hival and the base alone.
      bytes.resize(needed);
      return bytes;
    }
    if (!lookup.isStream()) Bad();
    // The lookup stream is never put on path_, so Bad would name the space around it; its own name
    // is taken here for the error below.
    const std::string name = cos::NameOf(lookup.getObjGen());
    std::string bytes;
    if (!cos::ReadDecodedPrefix(lookup, needed, bytes) || bytes.size() < needed) Fail(kErrBadColorSpace, name);
    return bytes;
  }

  // Reads the alternate in full, so its own shape is checked too, and then refuses the special
  // families. The caller passes its own depth; the step down is added here.
  void CheckAlternate(QPDFObjectHandle alternate, int depth) {
    if (IsSpecial(Read(alternate, depth + 1).name)) Bad();
  }

  // The indirect objects now being read, outermost first.
  std::vector<QPDFObjGen> path_;
};

// The engine's own Cos document, for the objects of spaces it makes: made
// on first use and kept for the life of the process.
struct Scratch {
  // Guards doc and names. It is not recursive, so nothing that holds it may call ScratchDoc.
  std::mutex mutex;
  // Null until ScratchDoc first succeeds.
  CosDoc doc = nullptr;
  // The handle last handed out for each family name, reused while it still resolves.
  std::map<ASAtom, CosObj> names;
};

CosDoc ScratchDoc() {
  Scratch& scratch = Lasting<Scratch>();
  std::lock_guard<std::mutex> guard(scratch.mutex);
  // If making the document throws, doc stays null and the next call tries again.
  if (scratch.doc == nullptr) {
    scratch.doc = cos::Run([&] {
      auto pdf = std::make_unique<QPDF>();
      pdf->emptyPDF();
      return cos::OpenCosDocument(std::move(pdf), nullptr);
    });
  }
  return scratch.doc;
}

CosObj ScratchName(ASAtom family) {
  // Fetched before the lock is taken: ScratchDoc locks the same mutex, and calling it under the
  // guard would deadlock.
  const CosDoc doc = ScratchDoc();
  Scratch& scratch = Lasting<Scratch>();
  std::lock_guard<std::mutex> guard(scratch.mutex);
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    auto found = scratch.names.find(family);
    // A client may have destroyed the handle handed out before.
    if (found != scratch.names.end() && cos::TryResolve(found->second) != nullptr) return found->second;
    // Atoms hold family names without the solidus that newName expects.
    const CosObj name =
        document.Intern(QPDFObjectHandle::newName(std::string("/") + slots::Core::AtomGetString(family)));
    // This also replaces a handle that no longer resolves, so later calls find the new one.
    scratch.names[family] = name;
    return name;
  });
}

PDEColorSpace AddSpace(std::shared_ptr<ColorSpace> space) {
  return static_cast<PDEColorSpace>(content::AddObject(std::move(space)));
}

// ---- Spaces made from records ----

PDEColorSpace AddMade(std::shared_ptr<ColorSpace> space) {
  // The space's own array goes in last: the callers have already recorded its parts, such as a
  // copied base or the profile stream.
  space->made.push_back(space->object);
  return AddSpace(std::move(space));
}

// The isfinite test refuses infinity, which the comparison alone would let through.
bool Positive(float value) { return std::isfinite(value) && value > 0; }
bool NonNegative(float value) { return std::isfinite(value) && value >= 0; }

// Y of the white point must be exactly 1 and X and Z above zero, so 0.95, 1, 1.09 passes and 95,
// 100, 109 does not. The black point may be zero but not negative.
void CheckWhiteBlack(const float* white, const float* black) {
  if (!Positive(white[0]) || white[1] != 1.0f || !Positive(white[2])) Raise(kErrBadColorSpace);
  for (int i = 0; i < 3; ++i) {
    if (!NonNegative(black[i])) Raise(kErrBadColorSpace);
  }
}

void CheckFinite(const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) Raise(kErrBadColorSpace);
  }
}

QPDFObjectHandle Reals(const float* values, int count) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (int i = 0; i < count; ++i) array.appendItem(cos::RealObject(values[i]));
  return array;
}

// The PDF object of an object of the document a made space is built in.
QPDFObjectHandle InDocument(cos::CosDocument& document, CosObj object) {
  cos::Resolved resolved = cos::ResolveIn(document, object);
  if (resolved.IsNull()) Fail(kErrBadParameter);
  // A qpdf object belongs to one document and cannot be stored directly in another, which is why
  // callers first bring a base or alternate over with CopyOf.
  if (resolved.doc != &document) Fail(kErrCosOtherDocument);
  return resolved.entry->object;
}

// A copy, in doc, of a space's object, to be stored in a made space's
// own: direct all the way down, so destroying the made space's object ends
// nothing of the other space's.
CosObj CopyOf(PDEColorSpace space, CosDoc doc) {
  CosObj object;
  // Asking through the slot also serves a space made from a name: its object field is empty, and
  // the slot supplies a name object from the scratch document.
  slots::PDFEditRead::ColorSpaceGetCosObj(space, &object);
  return slots::Cos::ObjCopy(object, doc, 0);
}

template <class Build>
CosObj MakeIn(CosDoc doc, Build&& build) {
  // The builder gets the document so that it can turn handles into objects with InDocument; what
  // it returns is interned, and the handle of that is the result.
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    return document.Intern(build(document));
  });
}

template <class Build>
CosObj MakeInDocument(Build&& build) {
  return MakeIn(ScratchDoc(), std::forward<Build>(build));
}

// The record's type is taken from family, and anything other than CalGray and CalRGB is read as a
// Lab record, so the caller must have narrowed the name. Each branch checks its values before it
// builds, so a refused record makes no object.
PDEColorSpace MakeCIE(const std::string& family, const void* record) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  ASInt32 components = 3;
  if (family == "CalGray") {
    const auto& cal = *static_cast<const CalGraySpaceRecord*>(record);
    CheckWhiteBlack(cal.whitePoint, cal.blackPoint);
    if (!Positive(cal.gamma)) Raise(kErrBadColorSpace);
    components = 1;
    const CosObj object = MakeInDocument([&](cos::CosDocument&) {
      dict.replaceKey("/WhitePoint", Reals(cal.whitePoint, 3));
      dict.replaceKey("/BlackPoint", Reals(cal.blackPoint, 3));
      dict.replaceKey("/Gamma", cos::RealObject(cal.gamma));
      return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/CalGray"), dict});
    });
    return AddMade(std::make_shared<ColorSpace>(Atom("CalGray"), components, object, false));
  }
  if (family == "CalRGB") {
    const auto& cal = *static_cast<const CalRGBSpaceRecord*>(record);
    CheckWhiteBlack(cal.whitePoint, cal.blackPoint);
    for (float gamma : cal.gamma) {
      if (!Positive(gamma)) Raise(kErrBadColorSpace);
    }
    // Matrix entries may be negative or zero; they only have to be finite.
    CheckFinite(cal.matrix, 9);
    const CosObj object = MakeInDocument([&](cos::CosDocument&) {
      dict.replaceKey("/WhitePoint", Reals(cal.whitePoint, 3));
      dict.replaceKey("/BlackPoint", Reals(cal.blackPoint, 3));
      dict.replaceKey("/Gamma", Reals(cal.gamma, 3));
      dict.replaceKey("/Matrix", Reals(cal.matrix, 9));
      return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/CalRGB"), dict});
    });
    return AddMade(std::make_shared<ColorSpace>(Atom("CalRGB"), components, object, false));
  }
  const auto& lab = *static_cast<const LabSpaceRecord*>(record);
  CheckWhiteBlack(lab.whitePoint, lab.blackPoint);
  CheckFinite(lab.range, 4);
  // Each pair is a minimum and a maximum: -100, 100, -100, 100 passes, equal ends pass, and a
  // reversed pair is refused.
  if (lab.range[0] > lab.range[1] || lab.range[2] > lab.range[3]) Raise(kErrBadColorSpace);
  const CosObj object = MakeInDocument([&](cos::CosDocument&) {
    dict.replaceKey("/WhitePoint", Reals(lab.whitePoint, 3));
    dict.replaceKey("/BlackPoint", Reals(lab.blackPoint, 3));
    dict.replaceKey("/Range", Reals(lab.range, 4));
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Lab"), dict});
  });
  return AddMade(std::make_shared<ColorSpace>(Atom("Lab"), components, object, false));
}

// The profile compressed for its Flate stream. Profiles are small: the
// window and hash tables are sized to the data, so each copy costs little
// memory.
std::string Deflate(const std::string& data) {
  // Grows from 512 bytes until the window holds the data plus 262 bytes, at most 32768. For 3000
  // bytes of data the loop passes 2048 and stops at 4096, which is 12 bits.
  int windowBits = 9;
  while (windowBits < 15 && (std::size_t{1} << windowBits) < data.size() + 262) ++windowBits;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 6, Z_DEFAULT_STRATEGY) != Z_OK) {
    Raise(kErrNoMemory);
  }
  // deflateBound gives the worst case for the settings just initialized, so it must follow
  // deflateInit2; with that much room a single deflate call with Z_FINISH can complete.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  // zlib's input pointer is not const by default, but deflate does not write through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The count is read before deflateEnd, and the buffer cut from the worst case to what was
  // written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Tested only after deflateEnd, so zlib's memory is released before the error is raised.
  if (result != Z_STREAM_END) Raise(kErrNoMemory);
  return out;
}

// The profile's Flate data, made only when something reads the stored
// bytes (a save, a copy into a file): most made spaces are never written.
class DeflatedOnRequest final : public QPDFObjectHandle::StreamDataProvider {
 public:
  explicit DeflatedOnRequest(std::string plain) : plain_(std::move(plain)) {}
  // Compresses afresh on each request and leaves plain_ as it is, so it can be asked repeatedly.
  // The bytes must be Flate data because MakeICCBased names /FlateDecode for the stream.
  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    const std::string encoded = Deflate(plain_);
    pipeline->write(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size());
    pipeline->finish();
  }

 private:
  const std::string plain_;
};

// Reads the whole profile from the client's stream, checks it against the record, then builds
// [/ICCBased stream] in the scratch document. No object is made until the profile's header has
// agreed with the component count.
PDEColorSpace MakeICCBased(const ICCBasedSpaceRecord& record) {
  if (record.size != static_cast<ASInt32>(sizeof record)) Raise(kErrBadParameter);
  const ASInt32 components = record.components;
  if (components != 1 && components != 3 && components != 4) Raise(kErrBadColorSpace);
  // The client's stream is read without the layer's lock.
  std::string data = files::Guard([&] {
    streams::CheckLive(record.stream);
    ChunkSink sink;
    streams::ReadInto(record.stream, sink, -1);
    const std::shared_ptr<const Chunks> chunks = sink.Take();
    std::string bytes;
    // The chunks are joined because both the header reader and the later compression take one
    // contiguous string.
    for (const auto& part : chunks->parts) bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
    return bytes;
  });
  const ICCProfileHeader header = profiles::ReadHeader(data);
  // The record's count must match the profile's own data space, since it becomes /N: a record
  // saying 3 for a profile that counts 4 is refused.
  if (profiles::ComponentsOf(header.dataSpace) != components) Raise(kErrBadColorSpace);
  // Copied into the scratch document because InDocument accepts only objects of the document being
  // built in.
  const CosObj alternate = record.alternate != nullptr ? CopyOf(record.alternate, ScratchDoc()) : CosObj{};
  const CosObj object = MakeInDocument([&](cos::CosDocument& scratch) {
    QPDFObjectHandle stream = scratch.Pdf().newStream();
    // The profile moves into the provider here, so data must not be used after this; the header
    // was read from it beforehand.
    stream.replaceStreamData(std::make_shared<DeflatedOnRequest>(std::move(data)),
                             QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    // getDict shares the stream's dictionary, so the keys set on this handle land in the stream
    // itself.
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/N", QPDFObjectHandle::newInteger(components));
    if (record.alternate != nullptr) dict.replaceKey("/Alternate", InDocument(scratch, alternate));
    scratch.Adopt(dict, stream.getObjGen());
    scratch.MarkChanged(stream.getObjGen());
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream});
  });
  auto space = std::make_shared<ColorSpace>(Atom("ICCBased"), components, object, false);
  // Element 1 of the array is the profile stream, an indirect object of its own, so it is recorded
  // beside the array.
  space->made.push_back(slots::Cos::ArrayGet(object, 1));
  return AddMade(std::move(space));
}

// Checks the record and the table's length, then builds the array beside the base's object and
// takes a reference on the base. The new space keeps its own copy of the table, so the client's
// buffer is not needed afterwards.
PDEColorSpace MakeIndexed(const IndexedSpaceRecord& record) {
  if (record.size != static_cast<ASInt32>(sizeof record) || record.base == nullptr || record.lookupLength < 0 ||
      (record.lookup == nullptr && record.lookupLength > 0)) {
    Raise(kErrBadParameter);
  }
  std::shared_ptr<ColorSpace> base = SpaceOf(record.base);
  const std::string baseFamily = slots::Core::AtomGetString(base->family);
  if (baseFamily == "Indexed" || baseFamily == "Pattern") Raise(kErrBadColorSpace);
  // Only the upper end needs a test: the braces around record.hival two lines down compile only
  // for an unsigned type.
  if (record.hival > 255) Raise(kErrBadColorSpace);
  const std::uint64_t needed = (std::uint64_t{record.hival} + 1) * static_cast<std::uint64_t>(base->components);
  // The length must match exactly, unlike a table read from a file, where extra bytes are dropped:
  // hival 15 over DeviceRGB takes 16 * 3 = 48 bytes, no more and no fewer.
  if (static_cast<std::uint64_t>(record.lookupLength) != needed) Raise(kErrBadColorSpace);
  std::string table(reinterpret_cast<const char*>(record.lookup), static_cast<std::size_t>(record.lookupLength));
  // The array is made where the base's object is (the scratch document, or
  // the base's file), so nothing of the base is copied.
  CosObj where;
  slots::PDFEditRead::ColorSpaceGetCosObj(record.base, &where);
  const CosDoc doc = slots::Cos::ObjGetDoc(where);
  const CosObj baseObject = CopyOf(record.base, doc);
  const CosObj object = MakeIn(doc, [&](cos::CosDocument& document) {
    QPDFObjectHandle lookup = QPDFObjectHandle::newString(table);
    // The order is the one ReadDirect expects: family, base, highest index, table.
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), InDocument(document, baseObject),
                                       QPDFObjectHandle::newInteger(record.hival), lookup});
  });
  auto space = std::make_shared<ColorSpace>(Atom("Indexed"), 1, object, false);
  space->hival = record.hival;
  // Moved only now, because the builder above captured table by reference and had to read it
  // first.
  space->lookup = std::move(table);
  // The reference is taken before the handle is stored, so the base stays alive if the client
  // releases its own.
  slots::PDFEditRead::AcquireObject(record.base);
  space->base = record.base;
  space->made.push_back(baseObject);
  return AddMade(std::move(space));
}

// A Pattern space over a base (uncolored patterns and shading patterns
// painted in it), made where the base's object is. The space holds a
// reference on its base.
PDEColorSpace MakePattern(PDEColorSpace baseHandle) {
  // There is always a base here, as ColorSpaceCreate refuses a null cell; a Pattern space without
  // one comes from ColorSpaceFromName.
  std::shared_ptr<ColorSpace> base = SpaceOf(baseHandle);
  if (slots::Core::AtomGetString(base->family) == std::string("Pattern")) Raise(kErrBadColorSpace);
  CosObj where;
  slots::PDFEditRead::ColorSpaceGetCosObj(baseHandle, &where);
  const CosDoc doc = slots::Cos::ObjGetDoc(where);
  const CosObj baseObject = CopyOf(baseHandle, doc);
  const CosObj object = MakeIn(doc, [&](cos::CosDocument& document) {
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Pattern"), InDocument(document, baseObject)});
  });
  // The count is the base's, as when such an array is read: a pattern over DeviceCMYK has 4
  // components.
  auto space = std::make_shared<ColorSpace>(Atom("Pattern"), base->components, object, false);
  slots::PDFEditRead::AcquireObject(baseHandle);
  space->base = baseHandle;
  space->made.push_back(baseObject);
  return AddMade(std::move(space));
}

// Separation and DeviceN spaces are made in their tint transform's
// document, so a function of a file stays that file's object; the
// alternate's object is copied there. The space holds a reference on its
// alternate.
PDEColorSpace MakeTinted(const char* family, const ASAtom* names, ASInt32 count, PDEColorSpace alternate,
                         CosObj tint) {
  // Missing arguments are parameter errors, while too many colorants or an unsuitable alternate is
  // a color-space error.
  if (alternate == nullptr || names == nullptr || count < 1) Raise(kErrBadParameter);
  if (static_cast<std::size_t>(count) > kMaxDeviceNColorants) Raise(kErrBadColorSpace);
  for (ASInt32 i = 0; i < count; ++i) {
    if (names[i] == ASAtomNull) Raise(kErrBadParameter);
  }
  std::shared_ptr<ColorSpace> alt = SpaceOf(alternate);
  const std::string altFamily = slots::Core::AtomGetString(alt->family);
  if (IsSpecial(altFamily) || altFamily == "DeviceRGBA") Raise(kErrBadColorSpace);
  const ASInt32 type = slots::Cos::ObjGetType(tint);
  // The same test of type that IsFunction makes when reading; the function itself is not
  // evaluated.
  if (type != kCosDict && type != kCosStream) Raise(kErrBadColorSpace);
  const CosDoc doc = slots::Cos::ObjGetDoc(tint);
  const CosObj altObject = CopyOf(alternate, doc);
  // A Separation array holds the bare name and a DeviceN array a list, even when that list has a
  // single name.
  const bool separation = std::string(family) == "Separation";
  const CosObj object = MakeIn(doc, [&](cos::CosDocument& document) {
    QPDFObjectHandle colorants = QPDFObjectHandle::newArray();
    for (ASInt32 i = 0; i < count; ++i) {
      colorants.appendItem(QPDFObjectHandle::newName("/" + std::string(slots::Core::AtomGetString(names[i]))));
    }
    QPDFObjectHandle head = QPDFObjectHandle::newName(std::string("/") + family);
    return QPDFObjectHandle::newArray({head, separation ? colorants.getArrayItem(0) : colorants,
                                       InDocument(document, altObject), InDocument(document, tint)});
  });
  auto space = std::make_shared<ColorSpace>(Atom(family), separation ? 1 : count, object, false);
  slots::PDFEditRead::AcquireObject(alternate);
  space->base = alternate;
  space->made.push_back(altObject);
  return AddMade(std::move(space));
}

// Equal contents of two objects, following references; a pair met again
// on the way (a cycle) counts as equal there.
class ContentsEqual {
 public:
  // Compares by value, stepping into arrays, dictionaries and streams. The first difference makes
  // the whole comparison false, so a pair left in seen_ can be taken as equal: it has either
  // matched already or is still being compared further up.
  bool operator()(QPDFObjectHandle x, QPDFObjectHandle y, int depth) {
    if (depth > limits::kMaxNestingDepth) Fail(kErrCosTooDeep);
    if (x.isIndirect() && y.isIndirect()) {
      const auto pair = std::make_pair(x.getObjGen(), y.getObjGen());
      if (std::find(seen_.begin(), seen_.end(), pair) != seen_.end()) return true;
      // Recorded before the contents are compared; otherwise two structures that refer back to
      // themselves would recurse until the depth limit failed them.
      seen_.push_back(pair);
    }
    // Comes before the type test so that an integer and a real of the same value, 1 and 1.0, are
    // equal.
    if (IsNumber(x) && IsNumber(y)) return x.getNumericValue() == y.getNumericValue();
    // From here on both have the same type, so the tests below need to ask only x.
    if (x.getTypeCode() != y.getTypeCode()) return false;
    if (x.isNull()) return true;
    if (x.isBool()) return x.getBoolValue() == y.getBoolValue();
    if (x.isName()) return x.getName() == y.getName();
    if (x.isString()) return x.getStringValue() == y.getStringValue();
    if (x.isArray()) {
      const int n = x.getArrayNItems();
      if (n != y.getArrayNItems()) return false;
      for (int i = 0; i < n; ++i) {
        if (!(*this)(x.getArrayItem(i), y.getArrayItem(i), depth + 1)) return false;
      }
      return true;
    }
    if (x.isDictionary()) return Entries(x, y, depth, false);
    if (x.isStream()) {
      // The dictionaries are compared first, so streams that differ there are never decoded.
      if (!Entries(x.getDict(), y.getDict(), depth, true)) return false;
      std::string a, b;
      // A stream that cannot be decoded is unequal to everything, even to itself.
      if (!cos::ReadDecoded(x, a) || !cos::ReadDecoded(y, b)) return false;
      return a == b;
    }
    return false;
  }

 private:
  // The entries of two dictionaries; for a stream's, not those of how its
  // data is stored.
  bool Entries(QPDFObjectHandle x, QPDFObjectHandle y, int depth, bool stream) {
    // The data is compared decoded, so these keys do not matter: a Flate stream and an
    // uncompressed one with the same bytes are equal.
    auto stored = [&](const std::string& key) {
      return stream && (key == "/Length" || key == "/Filter" || key == "/DecodeParms");
    };
    std::set<std::string> keys;
    for (const std::string& key : x.getKeys()) {
      // A key whose value is null counts as absent, as PDF has it, so {/A null} equals an empty
      // dictionary.
      if (!stored(key) && !x.getKey(key).isNull()) keys.insert(key);
    }
    for (const std::string& key : y.getKeys()) {
      if (!stored(key) && !y.getKey(key).isNull() && keys.count(key) == 0) return false;
    }
    // The loop above caught keys that only y has. One that only x has shows up here, since getKey
    // gives null for it in y and the types then differ.
    for (const std::string& key : keys) {
      if (!(*this)(x.getKey(key), y.getKey(key), depth + 1)) return false;
    }
    return true;
  }

  std::vector<std::pair<QPDFObjGen, QPDFObjGen>> seen_;
};

}  // namespace
}  // namespace kestrel::engine

namespace kestrel::engine::slots::PDFEditRead {

ASBool ColorSpaceObjectsEqual(CosObj x, CosObj y) {
  return cos::Run([&]() -> ASBool {
    cos::HoldDocumentsOf(x, y);
    cos::Resolved a = cos::Resolve(x);
    cos::Resolved b = cos::Resolve(y);
    // Two null objects are equal; a null and anything else are not.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    return ContentsEqual()(a.entry->object, b.entry->object, 0);
  });
}

ASAtom ColorSpaceGetName(PDEColorSpace space) { return SpaceOf(space)->family; }

ASInt32 ColorSpaceGetNumComps(PDEColorSpace space) { return SpaceOf(space)->components; }

void ColorSpaceGetCosObj(PDEColorSpace handle, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<ColorSpace> space = SpaceOf(handle);
  *result = space->fromName ? ScratchName(space->family) : space->object;
}

ASInt32 ColorSpaceGetHiVal(PDEColorSpace handle) {
  std::shared_ptr<ColorSpace> space = SpaceOf(handle);
  // A negative hival marks a space that is not Indexed, and asking such a space is an error rather
  // than an answer of -1.
  if (space->hival < 0) Raise(kErrBadParameter);
  return space->hival;
}

ASInt32 ColorSpaceGetIndexLookup(PDEColorSpace handle, ASUns8* buffer, ASInt32 size) {
  std::shared_ptr<ColorSpace> space = SpaceOf(handle);
  if (space->hival < 0 || size < 0 || (buffer == nullptr && size > 0)) Raise(kErrBadParameter);
  // Copies what fits and returns the number of bytes copied, not the table's size: a 48-byte table
  // with size 10 gives 10. A null buffer is allowed with size 0, and gives 0.
  const std::size_t n = std::min(space->lookup.size(), static_cast<std::size_t>(size));
  if (n > 0) std::memcpy(buffer, space->lookup.data(), n);
  return static_cast<ASInt32>(n);
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

// Only families that need no parameters can be made this way; CalRGB, for one, is refused. The
// space stores an empty object and the fromName mark, and ColorSpaceGetCosObj makes the name
// object when asked.
PDEColorSpace ColorSpaceFromName(ASAtom family) {
  if (family == ASAtomNull) Raise(kErrBadParameter);
  Family read;
  if (!FamilyOfName(Core::AtomGetString(family), read)) Raise(kErrBadColorSpace);
  return AddSpace(std::make_shared<ColorSpace>(Atom(read.name.c_str()), read.components, CosObj{}, true));
}

PDEColorSpace ColorSpaceFromCosObj(const CosObj* object) {
  if (object == nullptr) Raise(kErrBadParameter);
  const CosObj obj = *object;
  // The object is read and checked in full before a space exists, so a malformed one registers
  // nothing.
  Family read = cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(obj);
    if (resolved.IsNull()) Fail(kErrBadParameter);
    return Reader().Read(resolved.entry->object, 0);
  });
  auto space = std::make_shared<ColorSpace>(Atom(read.name.c_str()), read.components, obj, false);
  space->hival = read.hival;
  space->lookup = std::move(read.lookup);
  // Registered without AddMade: the object was handed in by the caller, not built here, so it is
  // not recorded in made.
  return AddSpace(std::move(space));
}

PDEColorSpace ColorSpaceCreate(ASAtom family, const void* recordCell) {
  if (family == ASAtomNull || recordCell == nullptr) Raise(kErrBadParameter);
  // The argument points to a cell that holds the record's pointer, so there are two levels, each
  // checked for null.
  const void* record = *static_cast<const void* const*>(recordCell);
  if (record == nullptr) Raise(kErrBadParameter);
  const std::string name = Core::AtomGetString(family);
  // The family name alone decides which record type the pointer is cast to, so it must match what
  // the client passed.
  if (name == "CalGray" || name == "CalRGB" || name == "Lab") return MakeCIE(name, record);
  if (name == "ICCBased") return MakeICCBased(*static_cast<const ICCBasedSpaceRecord*>(record));
  if (name == "Indexed") return MakeIndexed(*static_cast<const IndexedSpaceRecord*>(record));
  // The cell of a Pattern space holds its base's handle itself.
  if (name == "Pattern") return MakePattern(static_cast<PDEColorSpace>(const_cast<void*>(record)));
  if (name == "Separation") {
    const auto& separation = *static_cast<const SeparationSpaceRecord*>(record);
    if (separation.size != static_cast<ASInt32>(sizeof separation)) Raise(kErrBadParameter);
    // A single name is passed as an array of one, so both tinted families share the same checks
    // and construction.
    return MakeTinted("Separation", &separation.name, 1, separation.alternate, separation.tintTransform);
  }
  if (name == "DeviceN") {
    const auto& deviceN = *static_cast<const DeviceNSpaceRecord*>(record);
    if (deviceN.size != static_cast<ASInt32>(sizeof deviceN)) Raise(kErrBadParameter);
    return MakeTinted("DeviceN", deviceN.names, deviceN.count, deviceN.alternate, deviceN.tintTransform);
  }
  // Device families end here too, as they have no record; they are made with ColorSpaceFromName.
  Raise(kErrBadColorSpace);
}

}  // namespace kestrel::engine::slots::PDFEditWrite
