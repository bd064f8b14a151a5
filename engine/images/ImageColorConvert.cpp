// The samples of image elements converted to another color family for
// the conversions of content, encoded again as they were stored: Flate,
// or DCT at the quality the stream was made with.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cos/Deflate.h"
#include "engine/color/ContentConvert.h"
#include "engine/cos/CosInternal.h"
#include "engine/images/Codecs.h"
#include "engine/images/ImagesInternal.h"

namespace kestrel::engine::color {
namespace {

using content::XObjectElement;
using cos::Fail;
using images::Description;

// Colors converted through the general path at a time, so the floats of a
// large image never exist all at once.
constexpr std::size_t kChunkPixels = 1 << 16;

// Two digits a byte, then the > that ends ASCIIHexDecode data; the one extra byte reserved is for
// it. The byte 0x4A gives "4a".
std::string HexOf(const std::string& data) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2 + 1);
  for (unsigned char byte : data) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  out += '>';
  return out;
}

// The quality a baseline DCT stream was made at, from its first
// quantisation table against the standard luminance table it scales; 75
// when the stream has none.
int DctQuality(const std::string& data) {
  static const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t size = data.size();
  std::size_t at = 2;
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 75;
  while (at + 4 <= size) {
    // Each segment must begin with FF where the previous one ended; anything else means the walk
    // has lost its place, and the default is returned.
    if (bytes[at] != 0xFF) return 75;
    const unsigned marker = bytes[at + 1];
    // These markers carry no length field, so they are stepped over by their two bytes. An FF here
    // is a fill byte: advancing by one lets the second FF begin the next marker.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    // The length counts its own two bytes but not the marker's. The check keeps the table reads
    // below inside the data and makes each step move forward.
    const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length < 2 || at + 2 + length > size) return 75;
    // 67 is the length field, one byte of precision and table number, and 64 entries of one byte.
    // Entries of two bytes need 131, which is checked once the precision is known.
    if (marker == 0xDB && length >= 3 + 64) {
      const unsigned precision = bytes[at + 4] >> 4;
      if (precision != 0 && length < 3 + 128) return 75;
      double sum = 0, standard = 0;
      // Only the sums are compared, so it does not matter that the stream stores its entries in
      // zigzag order and the table above is in row order.
      for (int i = 0; i < 64; ++i) {
        sum += precision == 0 ? bytes[at + 5 + i] : ((bytes[at + 5 + 2 * i] << 8) | bytes[at + 6 + 2 * i]);
        standard += kLuminance[i];
      }
      const double scale = sum * 100.0 / standard;
      // Inverts libjpeg's scaling of the standard table by quality. A table at half the standard
      // sum has scale 50 and gives (200 - 50) / 2 = 75; one at double has scale 200 and gives 5000
      // / 200 = 25. The clamp keeps the result in the 1 to 100 that EncodeDct takes.
      const double quality = scale <= 100 ? (200 - scale) / 2 : 5000 / scale;
      return static_cast<int>(std::clamp(std::lround(quality), 1L, 100L));
    }
    if (marker == 0xDA) return 75;  // the scan: no table came before it
    at += 2 + length;
  }
  return 75;
}

// The profile 8-bit samples of a space are in when LittleCMS can convert
// them directly: device spaces (the caller's defaults, else the engine's)
// and readable ICC-based ones; null for any other.
profiles::Profile DirectProfile(QPDFObjectHandle space, int components, const DeviceDefaults& defaults) {
  // A null result is not an error: ConvertImage then takes ConvertGeneral, which is how Indexed,
  // Lab and other spaces are handled.
  const std::string family = FamilyOf(space);
  // A default profile counts only if its own color space has as many components as the image.
  // Otherwise the transform would read pixels at the wrong stride, so the engine's profile takes
  // its place.
  auto device = [&](const profiles::Profile& given, ASUns32 code) {
    if (given != nullptr && profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(given->handle))) == components) {
      return given;
    }
    return profiles::Device(code);
  };
  if (family == "DeviceGray") return device(defaults.gray, kProfileGray22);
  if (family == "DeviceRGB") return device(defaults.rgb, kProfileSRGB);
  if (family == "DeviceCMYK") return device(defaults.cmyk, kProfileCMYK);
  if (family != "ICCBased" || !space.isArray() || !space.getArrayItem(1).isStream()) return nullptr;
  std::shared_ptr<Buffer> data = space.getArrayItem(1).getStreamData(qpdf_dl_generalized);
  profiles::Profile profile =
      profiles::TryFromData(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
  // The component count comes from the profile itself, not from the stream's /N, and must match
  // the samples as they are laid out. A profile without an 8-bit format, or of the Lab kind, is
  // left to the general path.
  if (profile == nullptr || profiles::Format8(profile) == 0 ||
      profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(profile->handle))) != components ||
      profiles::KindOf(profile) == kColorKindLab) {
    return nullptr;
  }
  return profile;
}

// True when samples map to 0 to 1 unchanged, as with [0 1 0 1 0 1] for three components. An
// inverted [1 0] gives false, which keeps the image off the direct transform, where Decode is not
// applied.
bool DefaultDecode(const Description& d) {
  if (d.decode.empty()) return true;
  if (d.decode.size() < 2 * static_cast<std::size_t>(d.components)) return true;  // ignored as readers ignore it
  for (int c = 0; c < d.components; ++c) {
    if (d.decode[2 * c] != 0 || d.decode[2 * c + 1] != 1) return false;
  }
  return true;
}

// One sample of a row as read (bits 1 to 16).
unsigned SampleAt(const unsigned char* row, std::uint64_t index, long long bits) {
  switch (bits) {
    case 8: return row[index];
    case 16: return (static_cast<unsigned>(row[2 * index]) << 8) | row[2 * index + 1];
    default: {
      // For samples narrower than a byte, packed from the high bit down. With 4 bits, index 3
      // starts at bit 12, so the shift is 8 - 4 - 4 = 0 and the low half of byte 1 is read. The
      // widths 1, 2 and 4 never straddle two bytes.
      const std::uint64_t bit = index * static_cast<std::uint64_t>(bits);
      const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
  }
}

// Converts through the content color space of any family, the Decode
// array applied (an Indexed space's indices by default 0 to 2^bits - 1).
void ConvertGeneral(const XObjectElement& image, const Description& d, const std::string& samples,
                    const Target& target, const DeviceDefaults& defaults, unsigned char* out) {
  cos::CosDocument* doc = cos::FindCosDocument(image.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  const CosObj object = doc->Intern(d.space);
  PDEColorSpace space = slots::PDFEditWrite::ColorSpaceFromCosObj(&object);
  // Releases the color space on every way out, also when the conversion below throws.
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const int n = d.components;
  const bool indexed = FamilyOf(d.space) == "Indexed";
  const double top = static_cast<double>((1ull << d.bits) - 1);
  // What the lowest and highest sample stand for, per component. An Indexed space must get whole
  // indices, so with 4 bits its range is 0 to 15 and sample 7 stays 7.
  std::vector<std::pair<double, double>> ranges(static_cast<std::size_t>(n), {0.0, indexed ? top : 1.0});
  if (FamilyOf(d.space) == "Lab") {
    // The a and b ranges PDF assumes when /Range is absent. An entry that is not a number leaves
    // its default in place, and an array of another length is ignored whole.
    std::vector<double> r{-100, 100, -100, 100};
    QPDFObjectHandle spaceObject = d.space;
    QPDFObjectHandle range = spaceObject.isArray() && spaceObject.getArrayItem(1).isDictionary()
                                 ? spaceObject.getArrayItem(1).getKey("/Range")
                                 : QPDFObjectHandle::newNull();
    if (range.isArray() && range.getArrayNItems() == 4) {
      for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle v = range.getArrayItem(i);
        if (v.isInteger() || v.isReal()) r[static_cast<std::size_t>(i)] = v.getNumericValue();
      }
    }
    ranges = {{0.0, 100.0}, {r[0], r[1]}, {r[2], r[3]}};
  }
  // An explicit Decode array replaces the ranges above, those of Lab and Indexed included. One
  // that is too short is ignored, as in DefaultDecode.
  if (d.decode.size() >= 2 * static_cast<std::size_t>(n)) {
    for (int c = 0; c < n; ++c) ranges[static_cast<std::size_t>(c)] = {d.decode[2 * c], d.decode[2 * c + 1]};
  }
  const std::uint64_t width = static_cast<std::uint64_t>(d.width);
  const std::uint64_t pixels = width * static_cast<std::uint64_t>(d.height);
  const std::uint64_t rowBytes = d.RowBytes();
  const auto* base = reinterpret_cast<const unsigned char*>(samples.data());
  const std::size_t k = static_cast<std::size_t>(target.components);
  std::vector<float> values;
  std::vector<unsigned char> eight;
  // Chunks run across row ends, so each pixel finds its own row. An image of zero width has no
  // pixels and never reaches the division by width.
  for (std::uint64_t first = 0; first < pixels; first += kChunkPixels) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkPixels, pixels - first));
    values.resize(count * static_cast<std::size_t>(n));
    eight.resize(count * static_cast<std::size_t>(n));
    for (std::size_t p = 0; p < count; ++p) {
      const std::uint64_t pixel = first + p;
      const unsigned char* row = base + (pixel / width) * rowBytes;
      for (int c = 0; c < n; ++c) {
        const unsigned v = SampleAt(row, (pixel % width) * static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(c), d.bits);
        const auto& [lo, hi] = ranges[static_cast<std::size_t>(c)];
        // Linear from lo to hi: with a Decode of [1 0], the 8-bit sample 255 becomes 1 + 255 * (0
        // - 1) / 255 = 0.
        values[p * n + c] = static_cast<float>(lo + v * (hi - lo) / top);
        // The sample before Decode, scaled to a byte. It is used only for 8-bit images with the
        // default Decode, where it equals the stored sample.
        eight[p * n + c] = static_cast<unsigned char>(std::lround(std::clamp((v / top), 0.0, 1.0) * 255));
      }
    }
    unsigned char* chunk = out + first * k;
    ConvertToBytes(space, values.data(), count, target.profile, target.intent, defaults, target.flags, chunk, nullptr);
    // Runs after ConvertToBytes has filled the chunk, since it takes the source bytes and the
    // converted ones together. Indices are not colors, so Indexed images are left out.
    if (!indexed && d.bits == 8 && DefaultDecode(d)) KeepWhatTheRulesKeep(target, eight.data(), n, count, chunk);
  }
}

// The stream dictionary's entries that stay with the samples' new form.
bool KeptEntry(const std::string& key) {
  // The new samples are 8-bit, in the target space and under the default Decode, so entries that
  // describe the old encoding must not be copied. Others, such as /Width, /SMask and /Interpolate,
  // still hold.
  return key != "/Filter" && key != "/DecodeParms" && key != "/Decode" && key != "/ColorSpace" &&
         key != "/BitsPerComponent" && key != "/Length" && key != "/SMaskInData";
}

}  // namespace

namespace {

// An Indexed image keeps its samples: its table is converted, entry by
// entry, into the target's space.
void ConvertTable(XObjectElement& image, const Description& d, const Target& target, const DeviceDefaults& defaults) {
  cos::CosDocument* doc = cos::FindCosDocument(image.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  const CosObj object = doc->Intern(d.space);
  PDEColorSpace space = slots::PDFEditWrite::ColorSpaceFromCosObj(&object);
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const ASInt32 hival = slots::PDFEditRead::ColorSpaceGetHiVal(space);
  // PDF allows at most 256 table entries. The check also bounds the allocations below and keeps
  // the entry count from being zero or less.
  if (hival < 0 || hival > 255) Fail(kErrBadColorSpace);
  const std::size_t entries = static_cast<std::size_t>(hival) + 1;
  // Each index is converted as if it were a one-component color of the Indexed space, so the old
  // table is looked up on the way and the new one comes out in index order.
  std::vector<float> indexes(entries);
  for (std::size_t i = 0; i < entries; ++i) indexes[i] = static_cast<float>(i);
  // Bytes of the new table: with hival 15 and a four-component target, 16 * 4 = 64.
  std::string table(entries * static_cast<std::size_t>(target.components), '\0');
  auto* out = reinterpret_cast<unsigned char*>(table.data());
  ConvertToBytes(space, indexes.data(), entries, target.profile, target.intent, defaults, target.flags, out, nullptr);
  QPDFObjectHandle spaceObject = d.space;
  // The rules compare device colors, so they need the old table's raw bytes next to the converted
  // ones. This is done only for base spaces for which DeviceComponentsOf gives 1 or 4.
  const int k = DeviceComponentsOf(spaceObject.getArrayItem(1));
  if (k == 1 || k == 4) {
    std::string lookup(entries * static_cast<std::size_t>(k), '\0');
    slots::PDFEditRead::ColorSpaceGetIndexLookup(space, reinterpret_cast<ASUns8*>(lookup.data()),
                                                 static_cast<ASInt32>(lookup.size()));
    KeepWhatTheRulesKeep(target, reinterpret_cast<const unsigned char*>(lookup.data()), k, entries, out);
  }
  // The hival is unchanged, so every sample in the image still points at the entry it did before;
  // bit depth, filters and Decode can stay too.
  ReplaceImageSpace(image, QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"),
                                                       TargetSpace(target, image.cosId),
                                                       QPDFObjectHandle::newInteger(hival),
                                                       QPDFObjectHandle::newString(table)}));
}

}  // namespace

// Returns false when the image is left as it was and true when it was replaced. The cheap refusals
// come first, before any samples are decoded.
bool ConvertImage(XObjectElement& image, const Target& target, const DeviceDefaults& defaults) {
  const Description d = images::Describe(image);
  if (d.mask) return false;
  const std::string family = FamilyOf(d.space);
  if (family == target.family && !target.embed) return false;
  // A /Mask array names ranges of raw sample values to leave unpainted. Converted samples would no
  // longer match them, so such an image is not touched.
  if (image.xobject != nullptr && image.xobject->object.getDict().getKey("/Mask").isArray()) return false;
  if (family == "Indexed") {
    QPDFObjectHandle spaceObject = d.space;
    // For an Indexed image the base space decides whether there is anything to convert; the family
    // itself would just say Indexed.
    if (FamilyOf(spaceObject.getArrayItem(1)) == target.family && !target.embed) return false;
    // Inline images name no indirect profile: their table stays direct.
    if (image.xobject != nullptr || !target.embed) {
      ConvertTable(image, d, target, defaults);
      return true;
    }
  }
  const std::string samples = images::DecodeSamples(image, d);
  const std::uint64_t pixels = static_cast<std::uint64_t>(d.width) * static_cast<std::uint64_t>(d.height);
  const std::size_t k = static_cast<std::size_t>(target.components);
  std::string converted(static_cast<std::size_t>(pixels * k), '\0');
  auto* out = reinterpret_cast<unsigned char*>(converted.data());
  // The fast path hands stored bytes to LittleCMS as they are, so it needs 8-bit samples with
  // nothing for Decode to change.
  const profiles::Profile direct = d.bits == 8 && DefaultDecode(d) ? DirectProfile(d.space, d.components, defaults) : nullptr;
  if (direct != nullptr) {
    const ASInt32 intent = target.intent;
    cmsUInt32Number lcmsIntent = static_cast<cmsUInt32Number>(intent);
    // Intent 4 takes the rendering intent from the source profile's header, with perceptual when
    // the header holds a value above 3. 0 to 3 pass through unchanged, and others raise an error.
    if (intent == 4) {
      lcmsIntent = cmsGetHeaderRenderingIntent(direct->handle);
      if (lcmsIntent > 3) lcmsIntent = INTENT_PERCEPTUAL;
    } else if (intent < 0 || intent > 4) {
      Raise(kErrBadParameter);
    }
    std::shared_ptr<const profiles::CmsTransform> transform = profiles::Transform(
        direct, profiles::Format8(direct), target.profile, profiles::Format8(target.profile), lcmsIntent, target.flags);
    if (transform == nullptr) Raise(kErrBadProfile, profiles::Reason());
    const auto* in = reinterpret_cast<const unsigned char*>(samples.data());
    // In rows of bounded size: cmsDoTransform counts in 32 bits.
    for (std::uint64_t first = 0; first < pixels; first += kChunkPixels * 16) {
      // At most 65536 * 16 = 1048576 pixels a call. The offsets into both buffers are computed in
      // 64 bits and differ, since source and target may have different component counts.
      const auto count = static_cast<cmsUInt32Number>(std::min<std::uint64_t>(kChunkPixels * 16, pixels - first));
      cmsDoTransform(transform->handle, in + first * static_cast<std::uint64_t>(d.components), out + first * k, count);
    }
    KeepWhatTheRulesKeep(target, in, d.components, static_cast<std::size_t>(pixels), out);
  } else {
    ConvertGeneral(image, d, samples, target, defaults, out);
  }
  // DCT stays DCT when its samples come straight from it.
  const bool dct = !d.filters.empty() && d.filters.back().first == "/DCTDecode";
  std::string encoded;
  QPDFObjectHandle filter = QPDFObjectHandle::newName(dct ? "/DCTDecode" : "/FlateDecode");
  if (dct) {
    std::string raw;
    // The tables can be read from the raw stream only when DCT is its sole filter; under another
    // filter the bytes are still wrapped. In that case, and for inline images, quality 75 is used.
    if (image.xobject != nullptr && d.filters.size() == 1) {
      std::shared_ptr<Buffer> buffer = image.xobject->object.getRawStreamData();
      raw.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    encoded = images::EncodeDct(out, static_cast<long>(d.width), static_cast<long>(d.height), target.components,
                                raw.empty() ? 75 : DctQuality(raw));
  } else {
    encoded = cos::Deflated(std::string_view(reinterpret_cast<const char*>(out), converted.size()));
  }
  cos::CosDocument* doc = cos::FindCosDocument(image.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  QPDFObjectHandle space = TargetSpace(target, image.cosId);
  if (image.xobject == nullptr) {
    // Inline: hexadecimal over the filter, so the data cannot hold EI.
    std::vector<content::Operand> entries;
    auto add = [&](const char* key, QPDFObjectHandle value) {
      entries.push_back(content::Operand{0, QPDFObjectHandle::newName(key)});
      entries.push_back(value.isInteger() ? content::Operand{static_cast<double>(value.getIntValue()), {}}
                                          : content::Operand{0, value});
    };
    add("/W", QPDFObjectHandle::newInteger(d.width));
    add("/H", QPDFObjectHandle::newInteger(d.height));
    add("/BPC", QPDFObjectHandle::newInteger(8));
    // A space that is not a plain name cannot be written here, so the device abbreviation of the
    // target's family stands in for it.
    add("/CS", space.isName() ? space : QPDFObjectHandle::newName(target.family == "DeviceGray"  ? "/G"
                                                                   : target.family == "DeviceRGB" ? "/RGB"
                                                                                                  : "/CMYK"));
    // Filters are listed in decoding order: the hexadecimal comes off first, then Flate or DCT.
    add("/F", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/AHx"), filter}));
    const std::vector<content::Operand>& old = image.inlineEntries;
    // Entries are key and value in turn. Only interpolation and intent are carried over; size,
    // depth, space and filter were written anew above, and the old Decode and filter parameters no
    // longer fit the samples.
    for (std::size_t i = 0; i + 1 < old.size(); i += 2) {
      if (!content::Has(old[i].object) || !old[i].object.isName()) continue;
      const std::string key = old[i].object.getName();
      if (key == "/I" || key == "/Interpolate" || key == "/Intent") {
        entries.push_back(old[i]);
        entries.push_back(old[i + 1]);
      }
    }
    image.inlineEntries = std::move(entries);
    // These are tied to entries by position, as ReplaceImageSpace shows, and the positions have
    // just changed.
    image.inlineResources.clear();
    // The hexadecimal filter skips white space, so the space and the line end around the digits
    // add nothing to the data.
    image.inlineData = " " + HexOf(encoded) + "\n";
    return true;
  }
  // A new stream is made instead of changing the old one, so other places that use the same image
  // object keep their samples and color space.
  QPDFObjectHandle stream = doc->Pdf().newStream();
  QPDFObjectHandle dict = stream.getDict();
  for (auto& [key, value] : image.xobject->object.getDict().ditems()) {
    if (KeptEntry(key)) dict.replaceKey(key, value);
  }
  dict.replaceKey("/ColorSpace", space);
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  // The opacity a JPEG 2000 codestream carried becomes a soft mask of its own.
  QPDFObjectHandle softMask = images::JpxSoftMask(image, d);
  // Set after the copied entries, so that it takes the place of an /SMask copied from the old
  // dictionary.
  if (softMask.isStream()) dict.replaceKey("/SMask", softMask);
  // The null clears the decode parameters: the new data are written without a predictor, and old
  // parameters would make readers misread them.
  stream.replaceStreamData(encoded, filter, QPDFObjectHandle::newNull());
  doc->MarkChanged(stream.getObjGen());
  // The element gets a resource of its own under the old name; whoever shares the previous one
  // still sees the old stream.
  image.xobject = std::make_shared<content::Resource>(
      content::Resource{"/XObject", image.xobject->name, stream, image.cosId, {}});
  return true;
}

// Changes only the color space and leaves the samples alone, so the new space must read the
// existing samples correctly, as the table from ConvertTable does.
void ReplaceImageSpace(XObjectElement& image, QPDFObjectHandle space) {
  if (image.xobject == nullptr) {
    for (std::size_t i = 0; i + 1 < image.inlineEntries.size(); i += 2) {
      const content::Operand& key = image.inlineEntries[i];
      if (!content::Has(key.object) || !key.object.isName()) continue;
      if (key.object.getName() != "/CS" && key.object.getName() != "/ColorSpace") continue;
      image.inlineEntries[i + 1] = content::Operand{0, space};
      // The resource recorded for the old value's position, i + 1, would otherwise still be
      // attached to the new space.
      std::erase_if(image.inlineResources, [&](const auto& entry) { return entry.first == i + 1; });
    }
    return;
  }
  cos::CosDocument* doc = cos::FindCosDocument(image.cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  // The copy has its own dictionary, so replacing /ColorSpace does not reach other users of the
  // original stream.
  QPDFObjectHandle stream = image.xobject->object.copyStream();
  stream.getDict().replaceKey("/ColorSpace", space);
  doc->MarkChanged(stream.getObjGen());
  image.xobject = std::make_shared<content::Resource>(
      content::Resource{"/XObject", image.xobject->name, stream, image.cosId, {}});
}

}  // namespace kestrel::engine::color
