// The slots of image elements (see catalogue/Images.h): image XObjects made
// from samples, and what image XObjects and inline images hold.
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/cos/Deflate.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/cos/StreamPipes.h"
#include "engine/images/Codecs.h"
#include "engine/images/FlateRows.h"
#include "engine/images/ImagesInternal.h"
#include "engine/images/Jbig2.h"
#include "engine/include/KestrelImageLimits.h"

namespace kestrel::engine::images {

using content::Has;
using content::Operand;
using content::XObjectElement;
using cos::Fail;

namespace {

// ASFixed holds 16 fraction bits, so dividing by 65536 gives the real value: 98304 reads as 1.5.
double D(ASFixed v) { return static_cast<double>(v) / 65536.0; }
ASFixed F(double v) {
  const double scaled = std::round(v * 65536.0);
  // The test is negated so that a NaN, which compares false with everything, ends here too and not
  // in the cast below, where converting it would be undefined. The low bound returned is
  // -2147483647, the mirror of the high one.
  if (!(scaled > -2147483647.0)) return static_cast<ASFixed>(0x80000001u);
  if (scaled > 2147483647.0) return 0x7FFFFFFF;
  return static_cast<ASFixed>(scaled);
}

// Fails when the element's document can no longer be found. Several slots call it and drop the
// result, just for this check, before they touch the element's qpdf objects. It reports with Fail,
// so it belongs inside cos::Run.
cos::CosDocument& HeldDocument(ASUns32 cosId) {
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  return *doc;
}

// The full names of the abbreviations inline images may use.
std::string FullName(const std::string& name) {
  // Names without an entry here come back unchanged, so full names may be passed as well.
  // DescribeDictionary sends the filter names of XObjects through this table too, so "/Fl" is
  // accepted there as in an inline image.
  static const std::pair<const char*, const char*> kNames[] = {
      {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},       {"/CMYK", "/DeviceCMYK"},
      {"/I", "/Indexed"},          {"/AHx", "/ASCIIHexDecode"},  {"/A85", "/ASCII85Decode"},
      {"/LZW", "/LZWDecode"},      {"/Fl", "/FlateDecode"},      {"/RL", "/RunLengthDecode"},
      {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
  };
  for (const auto& [shortName, full] : kNames) {
    if (name == shortName) return full;
  }
  return name;
}

QPDFObjectHandle OperandObject(const Operand& operand) {
  if (!operand.IsNumber()) return operand.object;
  const double v = operand.number;
  // Whole numbers become integer objects, so an inline "/W 10" answers isInteger() as an XObject's
  // entry would. The bound keeps the cast in range, and larger or fractional values become reals
  // with up to 6 decimals.
  if (std::floor(v) == v && std::fabs(v) < 2147483647.0) return QPDFObjectHandle::newInteger(static_cast<long long>(v));
  return QPDFObjectHandle::newReal(v, 6);
}

// An entry of an image's dictionary, by its full name or (inline) its
// abbreviation; inline color spaces named as resources read as the
// resource's object.
QPDFObjectHandle Entry(const XObjectElement& image, const char* key, const char* abbreviation) {
  // An XObject is asked for the full key alone; the abbreviation counts just for inline images. A
  // missing key reads as a null object on both paths, so callers test the type and not for
  // presence.
  if (image.xobject != nullptr) {
    QPDFObjectHandle dict = image.xobject->object.getDict();
    return dict.getKey(key);
  }
  const std::vector<Operand>& entries = image.inlineEntries;
  // Inline entries are a flat list of key, value, key, value. Stepping by two with i + 1 in range
  // ignores a last key that has no value.
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    const Operand& name = entries[i];
    if (!Has(name.object) || !name.object.isName()) continue;
    const std::string k = name.object.getName();
    if (k != key && (abbreviation == nullptr || k != abbreviation)) continue;
    // The resources are listed by the position of the operand they replace, and the value of the
    // key at i stands at i + 1. A resource found there wins over the bare name.
    for (const auto& [index, resource] : image.inlineResources) {
      if (index == i + 1 && resource != nullptr && Has(resource->object)) return resource->object;
    }
    return OperandObject(entries[i + 1]);
  }
  return QPDFObjectHandle::newNull();
}

// An inline color space with its abbreviations spelt out (arrays copied).
QPDFObjectHandle SpelledOut(QPDFObjectHandle space) {
  if (space.isName()) return QPDFObjectHandle::newName(FullName(space.getName()));
  // An indirect array is an object of the file and is returned as it is. A direct [/I /RGB 255
  // ...] becomes [/Indexed /DeviceRGB 255 ...]; names inside nested arrays are not looked at.
  if (!space.isArray() || space.isIndirect()) return space;
  QPDFObjectHandle copy = QPDFObjectHandle::newArray();
  for (auto& item : space.aitems()) copy.appendItem(item.isName() ? QPDFObjectHandle::newName(FullName(item.getName())) : item);
  return copy;
}

bool IsNumber(QPDFObjectHandle object) { return object.isInteger() || object.isReal(); }

// Reals are cut toward zero, so 2.7 reads as 2. Non-numbers, infinities, NaN and values of 9e15 or
// more give the fallback, which keeps the cast within range.
long long IntegerOf(QPDFObjectHandle object, long long otherwise) {
  if (object.isInteger()) return object.getIntValue();
  if (object.isReal()) {
    const double v = object.getNumericValue();
    if (std::isfinite(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
  }
  return otherwise;
}

// The scratch document where inline images and chains ending in a filter
// the engine applies itself are decoded: one stream a thread, refilled.
struct Decoder {
  QPDF pdf;
  QPDFObjectHandle stream;
  Decoder() {
    // The document must be set up before the stream is made, because a qpdf stream is an indirect
    // object of the QPDF that owns it.
    pdf.emptyPDF();
    stream = QPDFObjectHandle::newStream(&pdf);
  }
};

Decoder& ThreadDecoder() {
  // One decoder for each thread, so decoding needs no lock. Its stream is refilled for the next
  // image, so the decoded bytes must be taken out before the function is used again on the same
  // thread.
  thread_local Decoder decoder;
  return decoder;
}

// A direct copy of decode parameters that holds only plain values, so the
// scratch document never refers into another.
QPDFObjectHandle PlainParams(QPDFObjectHandle params) {
  if (!params.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
  // Arrays, strings, dictionaries and streams are left out. The predictor and geometry entries of
  // Flate and LZW are numbers and so come through.
  for (auto& [key, value] : params.ditems()) {
    if (IsNumber(value) || value.isBool() || value.isName()) copy.replaceKey(key, value.shallowCopy());
  }
  return copy;
}

// Runs a stream through qpdf's filters and returns what arrived, at most limit bytes of interest
// to the caller. The result can be shorter than the image needs; DecodeSamples and ReadSamples pad
// it with zeros.
std::string Pipe(QPDFObjectHandle stream, std::uint64_t limit) {
  std::string out;
  Pl_String sink("kestrel image", nullptr, out);
  cos::LimitPipeline limited(&sink, static_cast<std::size_t>(limit), true);
  bool filtered = false;
  // Checked before decoding starts, and outside the try block, so this failure reaches the caller
  // and is not taken for data that merely end early.
  if (!cos::PredictorRowsFit(stream)) Fail(kErrImageDataDamaged);
  try {
    // The specialized level is needed for RunLengthDecode, which qpdf leaves encoded at its
    // generalized level. The last two arguments suppress warnings and say that no retry follows.
    stream.pipeStreamData(&limited, &filtered, 0, qpdf_dl_specialized, true, false);
  } catch (const cos::CosError&) {
    // Engine errors must go on to the caller. The handler after this one is for errors of the
    // data, after which the bytes already in out are kept.
    throw;
  } catch (const std::exception&) {
    // Damaged data decode as far as they go, as readers draw them.
  }
  // When qpdf could not apply the filters, the bytes are still encoded and must not pass for
  // samples. The exception is a pipe that reached its limit.
  if (!filtered && !limited.Full()) Fail(kErrImageDataDamaged);
  return out;
}

// BeforeEngineFilter stops ahead of these four and ApplyEngineFilter decodes them. A name added
// here needs a branch there, or it ends in that function's final Fail.
bool EngineFilter(const std::string& name) {
  return name == "/DCTDecode" || name == "/CCITTFaxDecode" || name == "/JPXDecode" || name == "/JBIG2Decode";
}

// The filters qpdf decodes at its generalized level.
bool GeneralFilter(const std::string& name) {
  // A filter in neither this list nor EngineFilter makes BeforeEngineFilter refuse the image.
  return name == "/FlateDecode" || name == "/LZWDecode" || name == "/RunLengthDecode" || name == "/ASCII85Decode" ||
         name == "/ASCIIHexDecode" || name == "/Crypt";
}

// A DCT stream's frame, checked against the image's dictionary.
DctFrame CheckedFrame(const std::string& encoded, const Description& description) {
  const DctFrame frame = ReadDctFrame(encoded);
  // Callers size the output from the description, not from the frame, so the two must agree before
  // DecodeDct writes. An image described as 100 by 50 in RGB has room for 15000 bytes, and a frame
  // of another size or component count is refused.
  if (frame.width != description.width || frame.height != description.height ||
      frame.components != description.components || description.bits != 8) {
    Fail(kErrBadImage, "DCTDecode");
  }
  return frame;
}

// How a JPEG 2000 image's components become the description's samples.
JpxRequest JpxRequestOf(const Description& description) {
  JpxRequest request;
  request.channels = description.mask ? 1 : description.components;
  request.bits = static_cast<int>(description.bits);
  // Palette indices must keep their values. Index 3 of a 4-bit image scaled to 8 bits would become
  // 51 and pick another color.
  request.scale = !description.jpx.indices;
  request.ycc = description.jpx.ycc;
  request.ignorePalette = description.jpx.indices;
  request.alphaChannel = description.jpx.alphaChannel;
  request.premultiplied = description.jpx.premultiplied;
  return request;
}

// Decodes at full size when minWidth is 0 or less. With a positive minimum the result may have
// other dimensions than the description, so the caller has to use the width and height that come
// back.
JpxImage DecodedJpx(const std::string& encoded, const Description& description, long minWidth, long minHeight) {
  JpxRequest request = JpxRequestOf(description);
  request.minWidth = minWidth;
  request.minHeight = minHeight;
  JpxImage decoded = DecodeJpx(encoded, request);
  // The size is compared at full resolution alone, since samples of another size would not fill
  // the rows that the description promises.
  if (minWidth <= 0 && (decoded.width != description.width || decoded.height != description.height)) {
    Fail(kErrBadImage, "JPXDecode");
  }
  return decoded;
}

std::string ApplyEngineFilter(const std::string& name, QPDFObjectHandle params, const std::string& encoded,
                              const Description& description) {
  if (name == "/JPXDecode") return DecodedJpx(encoded, description, 0, 0).samples;
  if (name == "/DCTDecode") {
    const DctFrame frame = CheckedFrame(encoded, description);
    std::string out(static_cast<std::size_t>(description.Length()), '\0');
    DecodeDct(encoded, frame, reinterpret_cast<unsigned char*>(out.data()), out.size(), false);
    return out;
  }
  if (name == "/CCITTFaxDecode") {
    if (description.bits != 1 || description.components != 1) Fail(kErrBadImage, "CCITTFaxDecode");
    FaxParams fax;
    // 1728 columns is the filter's default width and applies when there are no parameters. The
    // rows start from the image's height and change just for a positive /Rows.
    fax.columns = 1728;
    fax.rows = static_cast<long>(description.height);
    if (params.isDictionary()) {
      fax.k = static_cast<long>(IntegerOf(params.getKey("/K"), 0));
      fax.columns = static_cast<long>(IntegerOf(params.getKey("/Columns"), 1728));
      const long long rows = IntegerOf(params.getKey("/Rows"), 0);
      // A /Rows above the height is cut to it, while a smaller one is kept and fails the
      // comparison below. With height 1000, /Rows 2000 decodes 1000 rows and /Rows 500 is refused.
      if (rows > 0) fax.rows = static_cast<long>(std::min(rows, description.height));
      fax.blackIs1 = params.getKey("/BlackIs1").isBool() && params.getKey("/BlackIs1").getBoolValue();
      fax.endOfLine = params.getKey("/EndOfLine").isBool() && params.getKey("/EndOfLine").getBoolValue();
      fax.byteAlign = params.getKey("/EncodedByteAlign").isBool() && params.getKey("/EncodedByteAlign").getBoolValue();
    }
    // DecodeFax takes its geometry from these parameters. If the columns differed from the image's
    // width, each row would have another length than RowBytes() says.
    if (fax.columns != description.width || fax.rows != description.height) Fail(kErrBadImage, "CCITTFaxDecode");
    std::string out;
    DecodeFax(encoded, fax, out);
    return out;
  }
  if (name == "/JBIG2Decode") {
    if (description.bits != 1 || description.components != 1) Fail(kErrBadImage, "JBIG2Decode");
    // Segments several images share (their dictionaries) come first.
    std::string globals;
    if (params.isDictionary() && params.getKey("/JBIG2Globals").isStream()) {
      // The shared segments are a stream of their own with its own filters, so they are decoded
      // through Pipe before they are handed over with the image's data.
      globals = Pipe(params.getKey("/JBIG2Globals"), limits::kMaxImageBytes);
    }
    return DecodeJbig2(encoded, globals, static_cast<long>(description.width), static_cast<long>(description.height));
  }
  Fail(kErrImageFilterUnsupported, name.substr(1));
}

}  // namespace

std::uint64_t Description::RowBytes() const {
  // Rows are padded to whole bytes. Ten 1-bit samples take (10 + 7) / 8 = 2 bytes, and five RGB
  // pixels of 4 bits take (60 + 7) / 8 = 8. The factors are widened first so that the product is
  // formed in 64 bits.
  return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(components) * static_cast<std::uint64_t>(bits) +
          7) /
         8;
}

// Turns a handle into its image element, and the shared pointer keeps that element alive while a
// slot works on it. It reports with Raise because the slots call it before they enter cos::Run,
// inside which errors go through Fail.
std::shared_ptr<XObjectElement> ImageOf(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = std::dynamic_pointer_cast<XObjectElement>(content::FindObject(handle));
  if (image == nullptr || image->kind != kElementImage) Raise(kErrNotContent);
  return image;
}

// Answers 0 for a space that is unknown, malformed or a pattern; Describe turns that into
// kErrBadImage. ICCBased and DeviceN count by their second item, and the other array families are
// counted by their name.
int ComponentsOf(QPDFObjectHandle space, int depth) {
  if (depth > limits::kMaxColorSpaceDepth) return 0;
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/DeviceGray" || name == "/CalGray" || name == "/Indexed" || name == "/Separation") return 1;
    if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/Lab") return 3;
    if (name == "/DeviceCMYK" || name == "/CalCMYK") return 4;
    return 0;
  }
  if (!space.isArray() || space.getArrayNItems() < 1) return 0;
  QPDFObjectHandle family = space.getArrayItem(0);
  if (!family.isName()) return 0;
  const std::string name = family.getName();
  if (name == "/ICCBased") {
    QPDFObjectHandle stream = space.getArrayItem(1);
    return stream.isStream() ? static_cast<int>(IntegerOf(stream.getDict().getKey("/N"), 0)) : 0;
  }
  if (name == "/DeviceN") {
    QPDFObjectHandle names = space.getArrayItem(1);
    return names.isArray() ? names.getArrayNItems() : 0;
  }
  if (name == "/Pattern") return 0;
  // The family name is looked up by the branch above, so [/Indexed ...] and [/Separation ...] give
  // 1 and [/CalRGB ...] gives 3. The base space of an Indexed array plays no part, because its
  // samples are single indices.
  return ComponentsOf(family, depth + 1);
}

namespace {

std::string BeforeEngineFilter(const XObjectElement& image, const Description& description, std::size_t& special);

// Gives a null object for counts without a device space, such as 2. DescribeJpx checks for that
// null and refuses the image.
QPDFObjectHandle DeviceSpace(int components) {
  if (components == 1) return QPDFObjectHandle::newName("/DeviceGray");
  if (components == 3) return QPDFObjectHandle::newName("/DeviceRGB");
  if (components == 4) return QPDFObjectHandle::newName("/DeviceCMYK");
  return QPDFObjectHandle::newNull();
}

// A codestream's ICC profile as an ICCBased space of the image's document.
// The stream is made once for each image (and thread) and stays
// unreferenced until something places the space, so neither saving nor the
// document's changes see it.
QPDFObjectHandle IccSpace(const XObjectElement& image, const std::string& profile, int components) {
  // A profile stream needs an engine document to own it and an object number to be remembered by.
  // Without those, as for inline images, the device space with the same number of components
  // stands in.
  if (image.xobject == nullptr || !image.xobject->object.isIndirect() || components < 1 || components > 4) {
    return DeviceSpace(components);
  }
  cos::CosDocument* doc = cos::FindCosDocument(image.xobject->cosId);
  if (doc == nullptr) return DeviceSpace(components);
  using Key = std::pair<ASUns32, std::string>;
  thread_local std::map<Key, QPDFObjectHandle> made;
  // The key joins document, object number and profile size, so describing the same image again
  // yields the same stream and does not add another to the document.
  const Key key{image.xobject->cosId, image.xobject->object.getObjGen().unparse(' ') + " " + std::to_string(profile.size())};
  auto found = made.find(key);
  if (found == made.end()) {
    // Limits how many stream handles a thread keeps. After clearing, an image described again gets
    // a new stream, while spaces already given out keep their own.
    if (made.size() >= 64) made.clear();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&doc->Pdf(), profile);
    stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(components));
    found = made.emplace(key, stream).first;
  }
  QPDFObjectHandle space = QPDFObjectHandle::newArray();
  space.appendItem(QPDFObjectHandle::newName("/ICCBased"));
  space.appendItem(found->second);
  return space;
}

// What a JPEG 2000 image's codestream settles: its depth, its color space
// when the dictionary gives none, its soft mask (/SMaskInData) and how its
// components become samples.
void DescribeJpx(const XObjectElement& image, Description& d) {
  std::size_t special = 0;
  // Needs the filters that DescribeDictionary has already collected. The result is the codestream
  // itself, with any filters ahead of JPXDecode undone.
  const std::string encoded = BeforeEngineFilter(image, d, special);
  // Indexed images must be known before the header is read, because their single channel holds
  // indices into the dictionary's palette. Both spellings of the family name are accepted.
  const bool indexed = !d.mask && d.space.isArray() && d.space.getArrayNItems() > 0 &&
                       d.space.getArrayItem(0).isName() &&
                       (d.space.getArrayItem(0).getName() == "/Indexed" || d.space.getArrayItem(0).getName() == "/I");
  const JpxHeader header = ReadJpxHeader(encoded, indexed);
  // A size missing from the dictionary is taken from the codestream. One that is given must match
  // it, as the check after these lines demands.
  if (d.width <= 0) d.width = header.width;
  if (d.height <= 0) d.height = header.height;
  if (header.width != d.width || header.height != d.height) Fail(kErrBadImage, "JPXDecode");
  const QPDFObjectHandle inData = Entry(image, "/SMaskInData", nullptr);
  // A soft mask of its own (/SMask) overrides the one in the data.
  const bool ownMask = Entry(image, "/SMask", nullptr).isStream();
  const long long smaskInData = d.mask || ownMask ? 0 : IntegerOf(inData, 0);
  // The color channels: all but the one the file marks as opacity.
  int colors = header.channels - (header.alphaChannel >= 0 ? 1 : 0);
  if (!d.mask && d.space.isNull()) {
    int expected = 0;
    switch (header.color) {
      case JpxColor::kGray: expected = 1; break;
      case JpxColor::kRgb:
      case JpxColor::kYcc: expected = 3; break;
      case JpxColor::kCmyk: expected = 4; break;
      case JpxColor::kIcc:
      case JpxColor::kUnspecified: break;
    }
    // Without a stated space, a soft mask in the data is the channel past
    // the colors (gray or RGB with opacity).
    if (expected == 0) {
      expected = colors;
      // An unmarked last channel counts as opacity when /SMaskInData asks for one: 2 channels
      // become gray with opacity, 4 become RGB with opacity. With 4 channels and no such entry the
      // image is taken as CMYK.
      if (smaskInData != 0 && header.alphaChannel < 0 && (colors == 2 || colors == 4)) expected = colors - 1;
    }
    // The header may name a color space that needs more channels than are there, such as RGB with
    // two color channels. Going on would ask the decoder for a channel that does not exist.
    if (expected < 1 || expected > colors) Fail(kErrBadImage, "JPXDecode");
    d.space = header.color == JpxColor::kIcc ? IccSpace(image, header.icc, expected) : DeviceSpace(expected);
    if (d.space.isNull()) Fail(kErrBadImage, "JPXDecode");
    d.components = expected;
  }
  const int wanted = d.mask ? 1 : d.components;
  // The codestream gives the colors the space needs, and at most one
  // channel more (its opacity), which is the soft mask with /SMaskInData
  // and is dropped without.
  if (wanted <= 0 || colors < wanted || header.channels > wanted + 1) Fail(kErrBadImage, "JPXDecode");
  if (smaskInData != 0 && header.channels == wanted + 1) {
    // Without a marked channel the opacity is the one right after the colors, index 3 for RGB. A
    // value of 0 or more in this field is what JpxSoftMask and ImageHasSMask take as the sign of a
    // soft mask in the data.
    d.jpx.alphaChannel = header.alphaChannel >= 0 ? header.alphaChannel : wanted;
    d.jpx.premultiplied = smaskInData == 2;
  }
  d.jpx.indices = indexed;
  d.jpx.ycc = header.color == JpxColor::kYcc && wanted == 3 && !indexed;
  // An image mask keeps the single bit that DescribeDictionary gave it, whatever the codestream's
  // precision.
  if (d.mask) return;
  // Depths readers take as they are; others are scaled to the next one.
  // The first color's (the opacity may come first).
  const std::size_t first = header.alphaChannel == 0 && header.precision.size() > 1 ? 1 : 0;
  const int precision = header.precision.empty() ? 8 : header.precision[first];
  if (precision == 1 || precision == 2 || precision == 4 || precision == 8 || precision == 16) {
    d.bits = precision;
  } else {
    // A precision of 5 is delivered as 8 bits and one of 12 as 16. The decoder is told this depth
    // through JpxRequestOf, so d.bits and the samples agree.
    d.bits = precision < 8 ? 8 : 16;
  }
  // Raises the depth of YCC images to at least 8 bits, so one stored with a precision of 4 is
  // described as 8-bit RGB.
  if (d.jpx.ycc) d.bits = std::max<long long>(d.bits, 8);
}

}  // namespace

// Reads the dictionary without decoding any data and without checking sizes or depth. For a JPEG
// 2000 image, width, height, depth and color space may still be unset in the result; Describe
// completes and checks them.
Description DescribeDictionary(const XObjectElement& image) {
  if (image.xobject != nullptr && !image.xobject->object.isStream()) Fail(kErrBadImage);
  Description d;
  d.mask = Entry(image, "/ImageMask", "/IM").isBool() && Entry(image, "/ImageMask", "/IM").getBoolValue();
  d.width = IntegerOf(Entry(image, "/Width", "/W"), 0);
  d.height = IntegerOf(Entry(image, "/Height", "/H"), 0);
  // A mask has one bit a sample, whatever the dictionary says. A missing depth becomes 0, which
  // Describe refuses unless DescribeJpx has set it in between.
  d.bits = d.mask ? 1 : IntegerOf(Entry(image, "/BitsPerComponent", "/BPC"), 0);
  QPDFObjectHandle filter = Entry(image, "/Filter", "/F");
  QPDFObjectHandle params = Entry(image, "/DecodeParms", "/DP");
  if (filter.isName()) {
    // Some files give a single filter but wrap its parameters in an array; the first item is then
    // used. An empty array is passed on as it is and counts as no parameters, since it is not a
    // dictionary.
    d.filters.emplace_back(FullName(filter.getName()), params.isArray() && params.getArrayNItems() > 0
                                                           ? params.getArrayItem(0)
                                                           : params);
  } else if (filter.isArray()) {
    // Refuses overlong chains before an entry is made for each filter.
    if (static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) Fail(kErrTooManyFilters);
    for (int i = 0; i < filter.getArrayNItems(); ++i) {
      QPDFObjectHandle name = filter.getArrayItem(i);
      if (!name.isName()) Fail(kErrBadImage);
      // Parameters belong to filters by position. When /Filter is an array and the parameters are
      // not, each filter gets null parameters.
      d.filters.emplace_back(FullName(name.getName()),
                             params.isArray() ? params.getArrayItem(i) : QPDFObjectHandle::newNull());
    }
  }
  if (!d.mask) {
    d.space = Entry(image, "/ColorSpace", "/CS");
    // Abbreviated color space names are an inline image's privilege, so an XObject's space is left
    // as the file states it.
    if (image.xobject == nullptr) d.space = SpelledOut(d.space);
    d.components = ComponentsOf(d.space);
  }
  QPDFObjectHandle intent = Entry(image, "/Intent", nullptr);
  if (intent.isName()) d.intent = intent.getName().substr(1);
  return d;
}

// Gives the checked description that the decoding functions rely on. DescribeJpx has to run ahead
// of the checks, because a JPEG 2000 dictionary may leave out the depth and the color space that
// they test.
Description Describe(const XObjectElement& image) {
  Description d = DescribeDictionary(image);
  if (d.IsJpx()) DescribeJpx(image, d);
  if (!d.mask && d.components <= 0) Fail(kErrBadImage);
  if (d.width <= 0 || d.height <= 0 || (d.bits != 1 && d.bits != 2 && d.bits != 4 && d.bits != 8 && d.bits != 16)) {
    Fail(kErrBadImage);
  }
  // Checked before DecodeSamples and ReadSamples allocate from Length(), so dimensions claimed by
  // a small file cannot demand a buffer beyond the budget.
  if (!limits::ImageWithinBudget(static_cast<std::uint64_t>(d.width), static_cast<std::uint64_t>(d.height),
                                 static_cast<std::uint64_t>(d.components), static_cast<std::uint64_t>(d.bits))) {
    Fail(kErrImageTooLarge);
  }
  QPDFObjectHandle decode = Entry(image, "/Decode", "/D");
  // A JPEG 2000 image's samples are its colors as decoded: its Decode
  // array counts only for an image mask.
  if (decode.isArray() && (d.mask || !d.IsJpx())) {
    for (auto& value : decode.aitems()) {
      // Items that are not numbers are skipped, so the list can be shorter than two values a
      // component. Code that reads it must go by its size.
      if (IsNumber(value)) d.decode.push_back(value.getNumericValue());
    }
  }
  // Inline images have no dictionary object to hold a soft mask, so the field stays unset for
  // them.
  if (image.xobject != nullptr) {
    QPDFObjectHandle smask = image.xobject->object.getDict().getKey("/SMask");
    if (smask.isStream()) d.smask = smask;
  }
  return d;
}

namespace {

// The data before the filter the engine applies itself (special, the
// index of that filter), or the decoded samples when there is none
// (special is then the number of filters).
std::string BeforeEngineFilter(const XObjectElement& image, const Description& description, std::size_t& special) {
  const std::uint64_t length = description.Length();
  // Room for what the filters decode to; what lies beyond the samples is
  // dropped.
  const std::uint64_t room = std::min<std::uint64_t>(limits::kMaxImageBytes, length + 4096);
  special = description.filters.size();
  for (std::size_t i = 0; i < description.filters.size(); ++i) {
    // Data behind a filter no one decodes would pass through as they are,
    // and raw bytes are no samples.
    if (!EngineFilter(description.filters[i].first) && !GeneralFilter(description.filters[i].first)) {
      // The name is the file's: only its printable ASCII goes into the message.
      std::string shown = description.filters[i].first.substr(1);
      for (char& c : shown) {
        if (c < 0x20 || c > 0x7e) c = '?';
      }
      Fail(kErrImageFilterUnsupported, shown);
    }
    if (!EngineFilter(description.filters[i].first)) continue;
    // The engine's filters yield samples, so they must be the last step of decoding.
    // [/ASCII85Decode /DCTDecode] passes with special 1, while [/DCTDecode /FlateDecode] is
    // refused.
    if (i + 1 != description.filters.size()) Fail(kErrImageFilterUnsupported, description.filters[i].first.substr(1));
    special = i;
  }
  // An XObject whose filters are all qpdf's can be decoded from its own stream, without the copy
  // into the scratch document.
  if (image.xobject != nullptr && special == description.filters.size()) return Pipe(image.xobject->object, room);
  std::string raw;
  if (image.xobject != nullptr) {
    std::shared_ptr<Buffer> buffer = image.xobject->object.getRawStreamData();
    raw.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } else {
    // The data as read after ID: the one white-space byte that ends ID first.
    raw = image.inlineData;
    if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\n' || raw[0] == '\r' || raw[0] == '\t')) {
      raw.erase(0, 1);
    }
  }
  // Reached when the engine's filter is the first one, or when an inline image has no filters at
  // all. In both cases no filter has to be undone here.
  if (special == 0) return raw;
  Decoder& decoder = ThreadDecoder();
  QPDFObjectHandle names = QPDFObjectHandle::newArray();
  QPDFObjectHandle params = QPDFObjectHandle::newArray();
  // Just the filters ahead of the engine's are put on the scratch stream, so qpdf decodes that far
  // and leaves, for instance, the DCT data untouched.
  for (std::size_t i = 0; i < special; ++i) {
    names.appendItem(QPDFObjectHandle::newName(description.filters[i].first));
    params.appendItem(PlainParams(description.filters[i].second));
  }
  decoder.stream.replaceStreamData(raw, names, params);
  // Filters the engine applies itself decode from their whole input.
  std::string data = Pipe(decoder.stream, special == description.filters.size() ? room : limits::kMaxImageBytes);
  // Empties the scratch stream so that the thread does not hold on to the last image's bytes. If
  // Pipe throws, this is skipped and the next image's data replace the old ones.
  decoder.stream.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return data;
}

void SwapRedBlue(unsigned char* data, std::size_t size) {
  // Works on whole pixels. With 10 bytes it swaps in the pixels at 0, 3 and 6 and leaves byte 9
  // alone, which matters when a caller's buffer ends inside a pixel.
  for (std::size_t i = 0; i + 2 < size; i += 3) std::swap(data[i], data[i + 2]);
}

}  // namespace

// Returns exactly Length() bytes, whichever way the data were stored, so callers can index rows by
// RowBytes() without checking for short data. Data beyond the last row are cut off by the same
// resize.
std::string DecodeSamples(const XObjectElement& image, const Description& description) {
  std::size_t special = 0;
  std::string data = BeforeEngineFilter(image, description, special);
  if (special < description.filters.size()) {
    data = ApplyEngineFilter(description.filters[special].first, description.filters[special].second, data,
                             description);
  }
  // Short data read as readers draw them: the missing samples are 0.
  data.resize(static_cast<std::size_t>(description.Length()), '\0');
  return data;
}

namespace {

// An XObject's rows stored with Flate alone, with no predictor or the PNG
// ones over the image's own geometry, decoded straight into out when all
// of them fit; false for any other stream, and for data that do not decode
// to exactly the rows, which the general path reads as far as they go.
bool ReadFlateRows(const XObjectElement& image, const Description& d, unsigned char* out, std::uint64_t size) {
  // These tests keep the shortcut to plain cases: one Flate filter, no image mask and a buffer
  // that holds every row. Any failed test sends ReadSamples down its general path, so returning
  // false is no error.
  if (image.xobject == nullptr || d.mask || d.filters.size() != 1 || d.filters[0].first != "/FlateDecode" ||
      size < d.Length()) {
    return false;
  }
  QPDFObjectHandle params = d.filters[0].second;
  FlateRows rows;
  rows.rowBytes = static_cast<std::size_t>(d.RowBytes());
  rows.rows = static_cast<std::size_t>(d.height);
  if (params.isDictionary()) {
    const long long predictor = IntegerOf(params.getKey("/Predictor"), 1);
    // Values from 10 up are the PNG predictors. Each row then starts with a byte naming its own
    // method, so the exact value makes no difference to decoding.
    if (predictor >= 10) {
      // The fallbacks 1, 8 and 1 are the filter's defaults for absent entries. The predictor's
      // geometry has to be the image's own, because the row length used here comes from the image.
      if (IntegerOf(params.getKey("/Colors"), 1) != d.components ||
          IntegerOf(params.getKey("/BitsPerComponent"), 8) != d.bits || IntegerOf(params.getKey("/Columns"), 1) != d.width) {
        return false;
      }
      rows.predicted = true;
      // The PNG methods look back by whole bytes, at least one. RGB at 8 bits gives 3, RGB at 4
      // bits gives (12 + 7) / 8 = 2, and gray at 1 bit gives 1.
      rows.pixelBytes = static_cast<std::size_t>(std::max<long long>(1, (d.components * d.bits + 7) / 8));
    } else if (predictor != 1) {
      return false;
    }
  }
  std::shared_ptr<Buffer> raw;
  try {
    raw = image.xobject->object.getRawStreamData();
  } catch (const cos::CosError&) {
    throw;
  } catch (const std::exception&) {
    return false;  // the general path reads what it can
  }
  return raw != nullptr && DecodeFlateRows(raw->getBuffer(), raw->getSize(), rows, out);
}

}  // namespace

// Like DecodeSamples, but a JPEG 2000 image may come back at a reduced size and with its opacity.
// The minimum sizes have no effect on other images.
DrawnSamples DecodeForDrawing(const XObjectElement& image, const Description& description, long minWidth,
                              long minHeight) {
  DrawnSamples drawn;
  drawn.description = description;
  if (!description.IsJpx()) {
    drawn.samples = DecodeSamples(image, description);
    return drawn;
  }
  std::size_t special = 0;
  const std::string encoded = BeforeEngineFilter(image, description, special);
  JpxImage decoded = DecodedJpx(encoded, description, minWidth, minHeight);
  // The decoded size replaces the described one, so row lengths must be computed from
  // drawn.description and not from the description passed in.
  drawn.description.width = decoded.width;
  drawn.description.height = decoded.height;
  drawn.samples = std::move(decoded.samples);
  drawn.alpha = std::move(decoded.alpha);
  return drawn;
}

// Builds a gray image stream from the opacity that a JPEG 2000 image carries, or gives null when
// there is none. Each call decodes the image in full and adds a new stream to the document. It
// expects to run inside cos::Run.
QPDFObjectHandle JpxSoftMask(const XObjectElement& image, const Description& description, bool markChanged) {
  if (!description.IsJpx() || description.jpx.alphaChannel < 0 || image.xobject == nullptr) {
    return QPDFObjectHandle::newNull();
  }
  cos::CosDocument* doc = cos::FindCosDocument(image.xobject->cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  const DrawnSamples drawn = DecodeForDrawing(image, description, 0, 0);
  QPDFObjectHandle mask = doc->Pdf().newStream();
  QPDFObjectHandle dict = mask.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(drawn.description.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(drawn.description.height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  mask.replaceStreamData(cos::Deflated(drawn.alpha), QPDFObjectHandle::newName("/FlateDecode"),
                         QPDFObjectHandle::newNull());
  // Without the mark the stream is made but not recorded as a change. ImageGetSMask passes false,
  // so that merely looking at a mask does not count as editing the document.
  if (markChanged) doc->MarkChanged(mask.getObjGen());
  return mask;
}

// Fills a caller's buffer by the cheapest route that fits: Flate rows straight into it, then DCT
// straight into it, then a decoded copy. It returns the bytes written, which is less than Length()
// when the buffer is smaller.
std::uint64_t ReadSamples(const XObjectElement& image, const Description& description, bool bgr, unsigned char* out,
                          std::uint64_t size) {
  // The order of red and blue has a meaning just for three 8-bit components. For other images the
  // request is dropped without an error.
  bgr = bgr && description.components == 3 && description.bits == 8;
  const std::uint64_t length = description.Length();
  if (ReadFlateRows(image, description, out, size)) {
    if (bgr) SwapRedBlue(out, static_cast<std::size_t>(length));
    return length;
  }
  std::size_t special = 0;
  std::string data = BeforeEngineFilter(image, description, special);
  // DCT samples go straight where they are wanted, when all of them fit.
  if (special < description.filters.size() && description.filters[special].first == "/DCTDecode" && size >= length) {
    const DctFrame frame = CheckedFrame(data, description);
    DecodeDct(data, frame, out, static_cast<std::size_t>(size), bgr);
    return length;
  }
  if (special < description.filters.size()) {
    data = ApplyEngineFilter(description.filters[special].first, description.filters[special].second, data,
                             description);
  }
  data.resize(static_cast<std::size_t>(length), '\0');
  // A smaller buffer gets the first size bytes. With size 0 nothing is copied, the pointer may be
  // null, and the answer is 0; ImageGetDataLen gives the size to allocate.
  const std::uint64_t n = std::min<std::uint64_t>(size, data.size());
  if (n > 0) std::memcpy(out, data.data(), static_cast<std::size_t>(n));
  if (bgr) SwapRedBlue(out, static_cast<std::size_t>(n));
  return n;
}

namespace {

std::string RunLength(const std::string& data) {
  std::string out;
  Pl_String sink("kestrel image", nullptr, out);
  Pl_RunLength encoder("kestrel run length", &sink, Pl_RunLength::a_encode);
  encoder.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // The encoder holds back the run it is collecting, so the output is complete only after
  // finish().
  encoder.finish();
  return out;
}

// One filter of a new image. encodeParams steer the encoder, and decodeParams go into the stream's
// dictionary. Encode rewrites decodeParams through a const list to match what it did, hence
// mutable, so the list must reach Place after Encode has run.
struct Filter {
  std::string name;  // with the solidus
  // qpdf's queries are not const.
  mutable QPDFObjectHandle decodeParams;
  mutable QPDFObjectHandle encodeParams;
};

// Horizontal differencing of 8-bit samples, row by row: each sample less
// the same component of the pixel before it.
std::string TiffPredicted(const std::string& samples, const Description& d) {
  std::string out = samples;
  const std::size_t row = static_cast<std::size_t>(d.RowBytes());
  const std::size_t pixel = static_cast<std::size_t>(d.components);
  for (std::size_t start = 0; start + row <= out.size(); start += row) {
    unsigned char* p = reinterpret_cast<unsigned char*>(out.data()) + start;
    const unsigned char* q = reinterpret_cast<const unsigned char*>(samples.data()) + start;
    // Reads from the untouched samples, since the row in out already holds differences to the left
    // of i. Gray values 10 12 15 become 10 2 3, and a fall from 10 to 5 is stored as 251, modulo
    // 256. The first pixel of each row stays as it is.
    for (std::size_t i = pixel; i < row; ++i) p[i] = static_cast<unsigned char>(q[i] - q[i - pixel]);
  }
  return out;
}

// The predictor a Flate or LZW encoding asks for is applied when it is the
// TIFF one on 8-bit samples; the decode parameters then say so, with
// the image's own geometry, and never name a predictor that was not applied.
std::string Predicted(const std::string& samples, const Filter& filter, const Description& d) {
  const bool asked = filter.encodeParams.isDictionary() && IntegerOf(filter.encodeParams.getKey("/Predictor"), 1) == 2;
  const bool applied = asked && !d.mask && d.bits == 8;
  if (filter.decodeParams.isDictionary()) {
    // Old entries go first in every case. If they stayed while no predictor was applied, a reader
    // would undo a prediction that the data do not have.
    for (const char* key : {"/Predictor", "/Colors", "/BitsPerComponent", "/Columns"}) filter.decodeParams.removeKey(key);
  }
  if (!applied) {
    // A dictionary left without entries is replaced by null, so that ParamsArray can leave the
    // parameters out altogether.
    if (filter.decodeParams.isDictionary() && filter.decodeParams.getKeys().empty()) {
      filter.decodeParams = QPDFObjectHandle::newNull();
    }
    return samples;
  }
  if (!filter.decodeParams.isDictionary()) filter.decodeParams = QPDFObjectHandle::newDictionary();
  filter.decodeParams.replaceKey("/Predictor", QPDFObjectHandle::newInteger(2));
  filter.decodeParams.replaceKey("/Colors", QPDFObjectHandle::newInteger(d.components));
  filter.decodeParams.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(d.bits));
  filter.decodeParams.replaceKey("/Columns", QPDFObjectHandle::newInteger(d.width));
  return TiffPredicted(samples, d);
}

// samples encoded by the filters, innermost (last) first.
std::string Encode(const std::string& samples, const std::vector<Filter>& filters, const Description& d) {
  std::string data = samples;
  // Filters are listed in decoding order, so encoding runs from the last to the first. For
  // [/LZWDecode /DCTDecode] the samples are DCT-encoded first and that result is packed with LZW.
  // An empty list returns the samples unchanged.
  for (std::size_t n = filters.size(); n-- > 0;) {
    const Filter& filter = filters[n];
    const bool innermost = n + 1 == filters.size();
    if (filter.name == "/FlateDecode") {
      // A predictor works on the rows of the image. Just the innermost filter sees samples; those
      // further out get encoded bytes without that geometry.
      data = cos::Deflated(innermost ? Predicted(data, filter, d) : data);
    } else if (filter.name == "/LZWDecode") {
      if (innermost) data = Predicted(data, filter, d);
      data = EncodeLzw(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    } else if (filter.name == "/RunLengthDecode") {
      data = RunLength(data);
    } else if (filter.name == "/DCTDecode" && innermost) {
      if (d.bits != 8 || (d.components != 1 && d.components != 3 && d.components != 4)) Fail(kErrBadImage, "DCTDecode");
      double q = 0.5;
      if (filter.encodeParams.isDictionary() && IsNumber(filter.encodeParams.getKey("/QFactor"))) {
        q = filter.encodeParams.getKey("/QFactor").getNumericValue();
      }
      // QFactor 0 is the best quality, 1 and above the smallest stream.
      const int quality = static_cast<int>(std::clamp(std::lround(95.0 - 30.0 * q), 10L, 100L));
      data = EncodeDct(reinterpret_cast<const unsigned char*>(data.data()), static_cast<long>(d.width),
                       static_cast<long>(d.height), d.components, quality);
    } else if (filter.name == "/CCITTFaxDecode" && innermost) {
      if (d.bits != 1 || d.components != 1) Fail(kErrBadImage, "CCITTFaxDecode");
      FaxParams fax;
      fax.columns = static_cast<long>(d.width);
      fax.rows = static_cast<long>(d.height);
      QPDFObjectHandle params = filter.encodeParams;
      if (params.isDictionary()) {
        // The sign of K picks the coding: negative is Group 4, while 0, the default, and positive
        // values are Group 3. The flags for alignment and end-of-line codes below follow from it.
        fax.k = static_cast<long>(IntegerOf(params.getKey("/K"), 0));
        fax.blackIs1 = params.getKey("/BlackIs1").isBool() && params.getKey("/BlackIs1").getBoolValue();
        // Our Group 4 coder cannot align its rows; Group 3 rows end in
        // end-of-line codes that it can pad to a byte.
        fax.byteAlign = fax.k >= 0 && params.getKey("/EncodedByteAlign").isBool() &&
                        params.getKey("/EncodedByteAlign").getBoolValue();
      }
      // Group 3 rows go out behind end-of-line codes, which the decode
      // parameters then announce.
      fax.endOfLine = fax.k >= 0;
      // Readers need the row width (1728 when absent) and the coding.
      if (!filter.decodeParams.isDictionary()) filter.decodeParams = QPDFObjectHandle::newDictionary();
      // The geometry is written from the image and overrides what the caller's parameters said, so
      // a reader decodes rows of the width that was encoded.
      filter.decodeParams.replaceKey("/K", QPDFObjectHandle::newInteger(fax.k));
      filter.decodeParams.replaceKey("/Columns", QPDFObjectHandle::newInteger(d.width));
      filter.decodeParams.replaceKey("/Rows", QPDFObjectHandle::newInteger(d.height));
      if (fax.endOfLine) filter.decodeParams.replaceKey("/EndOfLine", QPDFObjectHandle::newBool(true));
      // Byte-aligned rows only where they were written so.
      if (fax.byteAlign) {
        filter.decodeParams.replaceKey("/EncodedByteAlign", QPDFObjectHandle::newBool(true));
      } else {
        filter.decodeParams.removeKey("/EncodedByteAlign");
      }
      data = EncodeFax(reinterpret_cast<const unsigned char*>(data.data()), fax);
    } else {
      // Also reached by DCT and fax filters that are not innermost, and by filters the engine can
      // decode but has no encoder for here, such as ASCII85Decode and JPXDecode.
      Fail(kErrImageFilterUnsupported, filter.name.substr(1));
    }
  }
  return data;
}

// Follows the forms /Filter may take: null for no filter, a plain name for one and an array for
// more. ParamsArray chooses its form by the same count, so the two entries match.
QPDFObjectHandle NameArray(const std::vector<Filter>& filters) {
  if (filters.empty()) return QPDFObjectHandle::newNull();
  if (filters.size() == 1) return QPDFObjectHandle::newName(filters[0].name);
  QPDFObjectHandle names = QPDFObjectHandle::newArray();
  for (const Filter& filter : filters) names.appendItem(QPDFObjectHandle::newName(filter.name));
  return names;
}

QPDFObjectHandle ParamsArray(const std::vector<Filter>& filters) {
  bool any = false;
  for (const Filter& filter : filters) any = any || !filter.decodeParams.isNull();
  if (!any) return QPDFObjectHandle::newNull();
  if (filters.size() == 1) return filters[0].decodeParams;
  QPDFObjectHandle params = QPDFObjectHandle::newArray();
  // Null parameters are added as well, because readers pair them with the filters by position.
  for (const Filter& filter : filters) params.appendItem(filter.decodeParams);
  return params;
}

QPDFObjectHandle Numbers(const std::vector<double>& values) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (double v : values) {
    // Whole values are written as integers, so 1.0 appears as 1 and not as a real. Others keep up
    // to 5 decimals.
    if (std::floor(v) == v && std::fabs(v) < 1e9) {
      array.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(v)));
    } else {
      array.appendItem(QPDFObjectHandle::newReal(v, 5));
    }
  }
  return array;
}

content::Matrix MatrixOf(const FixedMatrix* matrix) {
  if (matrix == nullptr) return {};
  return content::Matrix{{D(matrix->a), D(matrix->b), D(matrix->c), D(matrix->d), D(matrix->h), D(matrix->v)}};
}

// The new image XObject of doc with its element; inside cos::Run.
PDEElement Place(cos::CosDocument& doc, const Description& d, const std::string& encoded,
                 const std::vector<Filter>& filters, const content::Matrix& matrix) {
  QPDFObjectHandle stream = doc.Pdf().newStream();
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(d.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(d.height));
  if (d.mask) {
    dict.replaceKey("/ImageMask", QPDFObjectHandle::newBool(true));
  } else {
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(d.bits));
    dict.replaceKey("/ColorSpace", d.space);
  }
  if (!d.decode.empty()) dict.replaceKey("/Decode", Numbers(d.decode));
  if (!d.intent.empty()) dict.replaceKey("/Intent", QPDFObjectHandle::newName("/" + d.intent));
  stream.replaceStreamData(encoded, NameArray(filters), ParamsArray(filters));
  // Marked once the dictionary and data are in place, so that the document knows of the new
  // stream.
  doc.MarkChanged(stream.getObjGen());
  auto image = std::make_shared<XObjectElement>(kElementImage);
  image->xobject = std::make_shared<content::Resource>(content::Resource{"/XObject", "/Im", stream, doc.Id(), {}});
  image->cosId = doc.Id();
  image->ctm = matrix;
  image->handle = content::AddObject(image);  // the caller's reference
  return image->handle;
}

}  // namespace

PDEElement MakeImage(CosDoc docHandle, const Description& description, const std::string& samples,
                     const content::Matrix& matrix) {
  return cos::Run([&] {
    cos::CosDocument& doc = cos::GetCosDocument(docHandle);
    const std::vector<Filter> filters{{"/FlateDecode", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()}};
    // Encode runs while the arguments are evaluated, before Place reads filters by reference.
    // Place therefore sees the decode parameters as Encode left them.
    return Place(doc, description, Encode(samples, filters, description), filters, matrix);
  });
}

}  // namespace kestrel::engine::images

namespace kestrel::engine::slots::PDFEditWrite {

using namespace images;

// Creates an image from raw samples, which it encodes by the filter list, or from data the caller
// has already encoded. Arguments are checked first and reported with Raise; the work on the
// document follows inside cos::Run.
PDEElement ImageCreate(const ImageAttrs* attrs, ASInt32 attrsSize, const FixedMatrix* matrix, ASUns32 flags,
                       PDEColorSpace space, const void*, const ImageFilterList* filterList, const CosObj*,
                       const ASUns8* data, ASUns64 length, CosDoc docHandle) {
  // attrsSize must equal the engine's own struct size, so a caller built with another layout is
  // turned away before its fields are read.
  if (attrs == nullptr || attrsSize != static_cast<ASInt32>(sizeof(ImageAttrs)) || docHandle == nullptr ||
      (data == nullptr && length > 0) || (filterList != nullptr && (filterList->count < 0 ||
                                                                    filterList->count > kMaxImageFilters))) {
    Raise(kErrBadParameter);
  }
  Description d;
  d.mask = (attrs->flags & kImageIsMask) != 0;
  d.width = attrs->width;
  d.height = attrs->height;
  d.bits = d.mask ? 1 : attrs->bitsPerComponent;
  if (d.width <= 0 || d.height <= 0 || (d.bits != 1 && d.bits != 2 && d.bits != 4 && d.bits != 8 && d.bits != 16)) {
    Raise(kErrBadImage);
  }
  CosObj spaceObject{};
  if (!d.mask) {
    if (space == nullptr) Raise(kErrBadParameter);
    d.components = PDFEditRead::ColorSpaceGetNumComps(space);
    PDFEditRead::ColorSpaceGetCosObj(space, &spaceObject);
    // The space's object joins the image's document.
    if (Cos::ObjGetDoc(spaceObject) != docHandle) spaceObject = Cos::ObjCopy(spaceObject, docHandle, 0);
  }
  if (!limits::ImageWithinBudget(static_cast<std::uint64_t>(d.width), static_cast<std::uint64_t>(d.height),
                                 static_cast<std::uint64_t>(d.components), static_cast<std::uint64_t>(d.bits))) {
    Raise(kErrImageTooLarge);
  }
  const bool encoded = (flags & kImageCreateEncoded) != 0;
  // Raw data must cover every row, and what lies beyond Length() is ignored when the input is
  // copied below. Encoded data cannot be measured against the samples, so they are held to the
  // general limit.
  if (!encoded && length < d.Length()) Raise(kErrBadImage);
  if (encoded && length > limits::kMaxImageBytes) Raise(kErrImageTooLarge);
  bool anyDecode = false;
  // All zeros mean that no Decode array was given. A single value other than zero makes the whole
  // array count.
  for (ASFixed v : attrs->decode) anyDecode = anyDecode || v != 0;
  if (anyDecode) {
    // The attributes hold 8 values, a pair for each of up to four components. A gray image takes
    // the first 2 and an RGB image the first 6.
    const int values = std::min(8, 2 * d.components);
    for (int i = 0; i < values; ++i) d.decode.push_back(D(attrs->decode[i]));
  }
  if (attrs->intent != ASAtomNull) {
    const char* intent = Core::AtomGetString(attrs->intent);
    if (intent != nullptr && *intent != '\0') d.intent = intent;
  }
  const content::Matrix placed = MatrixOf(matrix);
  return cos::Run([&] {
    cos::CosDocument& doc = cos::GetCosDocument(docHandle);
    if (!d.mask) {
      cos::Resolved resolved = cos::ResolveIn(doc, spaceObject);
      if (resolved.IsNull()) Fail(kErrBadColorSpace);
      d.space = resolved.entry->object;
    }
    std::vector<Filter> filters;
    // A null filter list skips the loop, and the image is then stored without a filter.
    for (ASInt32 i = 0; filterList != nullptr && i < filterList->count; ++i) {
      const ImageFilterEntry& entry = filterList->entries[i];
      const char* name = entry.name == ASAtomNull ? nullptr : Core::AtomGetString(entry.name);
      if (name == nullptr || *name == '\0') Fail(kErrBadParameter);
      Filter filter{std::string("/") + name, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()};
      cos::Resolved decodeParams = cos::ResolveIn(doc, entry.decodeParams);
      if (!decodeParams.IsNull()) filter.decodeParams = decodeParams.entry->object;
      cos::Resolved encodeParams = cos::ResolveIn(doc, entry.encodeParams);
      if (!encodeParams.IsNull()) filter.encodeParams = encodeParams.entry->object;
      filters.push_back(std::move(filter));
    }
    const std::string input(reinterpret_cast<const char*>(data), encoded ? length : d.Length());
    // Encoded data go in as they came, and the filter list just describes them. Raw samples are
    // run through those same filters first.
    return Place(doc, d, encoded ? input : Encode(input, filters, d), filters, placed);
  });
}

void ImageSetSMask(PDEElement handle, PDEElement maskHandle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  std::shared_ptr<XObjectElement> mask = ImageOf(maskHandle);
  if (image->xobject == nullptr || mask->xobject == nullptr) Raise(kErrBadParameter);
  // The mask is registered in its own document in a separate step, because the copy that may
  // follow works on handles and is made between the two cos::Run calls.
  CosObj maskStream = cos::Run([&] { return HeldDocument(mask->xobject->cosId).Intern(mask->xobject->object); });
  // A document handle is the document's number cast to a pointer type, so it can be rebuilt from
  // the element's cosId and compared.
  const CosDoc target = reinterpret_cast<CosDoc>(static_cast<std::uintptr_t>(image->xobject->cosId));
  if (Cos::ObjGetDoc(maskStream) != target) maskStream = Cos::ObjCopy(maskStream, target, 1);
  cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(image->xobject->cosId);
    cos::Resolved resolved = cos::ResolveIn(doc, maskStream);
    // The object is looked up again in the image's document after the possible copy, and anything
    // but a stream is refused before the dictionary changes.
    if (resolved.IsNull() || !resolved.entry->object.isStream()) Fail(kErrBadParameter);
    image->xobject->object.getDict().replaceKey("/SMask", resolved.entry->object);
    doc.MarkChanged(image->xobject->object);
  });
}

void ImageRemoveSMask(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  if (image->xobject == nullptr) return;
  cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(image->xobject->cosId);
    QPDFObjectHandle dict = image->xobject->object.getDict();
    // A JPEG 2000 image's own opacity goes too.
    if (!dict.hasKey("/SMask") && !dict.hasKey("/SMaskInData")) return;
    dict.removeKey("/SMask");
    dict.removeKey("/SMaskInData");
    doc.MarkChanged(image->xobject->object);
  });
}

ASUns64 ImageGetDataLen(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  return cos::Run([&] {
    // An inline image may have no document, shown by a cosId of 0; there is then nothing to check.
    if (image->cosId != 0) HeldDocument(image->cosId);
    return Describe(*image).Length();
  });
}

}  // namespace kestrel::engine::slots::PDFEditWrite

namespace kestrel::engine::slots::PDFEditRead {

using namespace images;

void ImageGetAttrs(PDEElement handle, ImageAttrs* attrs, ASInt32 size) {
  if (attrs == nullptr || size != static_cast<ASInt32>(sizeof(ImageAttrs))) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  Description d = cos::Run([&] {
    if (image->cosId != 0) HeldDocument(image->cosId);
    return Describe(*image);
  });
  // The result is built in a local and copied out at the end, so a failure leaves the caller's
  // structure as it was.
  ImageAttrs out;
  out.flags = d.mask ? kImageIsMask : 0;
  out.width = static_cast<ASInt32>(d.width);
  out.height = static_cast<ASInt32>(d.height);
  out.bitsPerComponent = static_cast<ASInt32>(d.bits);
  // The structure has room for 8 Decode values; further ones, from images with more than four
  // components, are left out.
  for (std::size_t i = 0; i < d.decode.size() && i < 8; ++i) out.decode[i] = F(d.decode[i]);
  out.intent = d.intent.empty() ? ASAtomNull : Core::AtomFromString(d.intent.c_str());
  *attrs = out;
}

// Named spaces and arrays take different routes. A name is carried out of cos::Run in family and
// looked up there, while an array is interned so that the color space can be made from its object.
// An image mask reports DeviceGray.
PDEColorSpace ImageGetColorSpace(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  std::string family;
  const CosObj object = cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(image->cosId);
    Description d = Describe(*image);
    if (d.mask) {
      family = "DeviceGray";
      return CosObj{};
    }
    if (d.space.isName()) {
      family = d.space.getName().substr(1);
      return CosObj{};
    }
    return doc.Intern(d.space);
  });
  if (!family.empty()) return PDFEditWrite::ColorSpaceFromName(Core::AtomFromString(family.c_str()));
  return PDFEditWrite::ColorSpaceFromCosObj(&object);
}

ASBool ImageHasSMask(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  if (image->xobject == nullptr) return 0;
  return cos::Run([&] {
    HeldDocument(image->xobject->cosId);
    // An explicit mask settles the question from the dictionary alone. Describe, which may have to
    // read the codestream, is left for images that carry /SMaskInData.
    if (image->xobject->object.getDict().getKey("/SMask").isStream()) return ASBool{1};
    // A JPEG 2000 image's opacity (/SMaskInData) is its soft mask too.
    if (!image->xobject->object.getDict().hasKey("/SMaskInData")) return ASBool{0};
    const Description d = Describe(*image);
    // The key can be there with value 0, or the codestream can lack the extra channel. DescribeJpx
    // then leaves alphaChannel negative and the answer is no.
    return static_cast<ASBool>(d.jpx.alphaChannel >= 0 ? 1 : 0);
  });
}

// Answers a new image element for the soft mask, or null when there is none. Each call makes a new
// element and hands the caller a reference. For opacity held in JPEG 2000 data, the mask stream
// itself is made anew each time.
PDEElement ImageGetSMask(PDEElement handle) {
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  if (image->xobject == nullptr) return nullptr;
  std::shared_ptr<XObjectElement> mask = cos::Run([&]() -> std::shared_ptr<XObjectElement> {
    HeldDocument(image->xobject->cosId);
    QPDFObjectHandle smask = image->xobject->object.getDict().getKey("/SMask");
    if (!smask.isStream() && image->xobject->object.getDict().hasKey("/SMaskInData")) {
      smask = JpxSoftMask(*image, Describe(*image), false);
    }
    if (!smask.isStream()) return nullptr;
    auto made = std::make_shared<XObjectElement>(kElementImage);
    made->xobject =
        std::make_shared<content::Resource>(content::Resource{"/XObject", "/Im", smask, image->xobject->cosId, {}});
    made->cosId = image->xobject->cosId;
    // The mask covers the same area as its image, so it takes over the image's matrix.
    made->ctm = image->ctm;
    return made;
  });
  if (mask == nullptr) return nullptr;
  mask->handle = content::AddObject(mask);  // the caller's reference
  return mask->handle;
}

// The return value is the number of bytes written, not the number needed. A buffer that is too
// small gets the first part of the samples without an error.
ASUns64 ImageGetData(PDEElement handle, ASUns32 flags, ASUns8* buffer, ASUns64 size) {
  if (buffer == nullptr && size > 0) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  return cos::Run([&] {
    if (image->cosId != 0) HeldDocument(image->cosId);
    return ReadSamples(*image, Describe(*image), (flags & kImageDataBGR) != 0, buffer, size);
  });
}

ASBool ImageIsXObject(PDEElement handle) { return ImageOf(handle)->xobject != nullptr ? 1 : 0; }

void ImageGetCosObj(PDEElement handle, CosObj* stream) {
  if (stream == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  // An inline image has no object in the document, so the caller gets an empty CosObj and no
  // error.
  if (image->xobject == nullptr) {
    *stream = CosObj{};
    return;
  }
  *stream = cos::Run([&] { return HeldDocument(image->xobject->cosId).Intern(image->xobject->object); });
}

void ImageGetFilters(PDEElement handle, ImageFilterList* filters) {
  if (filters == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  ImageFilterList out;
  std::vector<std::string> names;
  cos::Run([&] {
    cos::CosDocument& doc = HeldDocument(image->cosId);
    Description d = Describe(*image);
    // Filters past kMaxImageFilters are left out of the answer, and count then holds just those
    // that were stored.
    for (std::size_t i = 0; i < d.filters.size() && i < static_cast<std::size_t>(kMaxImageFilters); ++i) {
      names.push_back(d.filters[i].first.substr(1));
      ImageFilterEntry& entry = out.entries[i];
      // One dictionary serves as both kinds of parameters, so a list handed on to ImageCreate
      // encodes with the settings the image was decoded by, such as /K.
      if (d.filters[i].second.isDictionary()) entry.decodeParams = entry.encodeParams = doc.Intern(d.filters[i].second);
      out.count = static_cast<ASInt32>(i + 1);
    }
  });
  // The names are kept as strings inside cos::Run and become atoms after it has ended.
  for (std::size_t i = 0; i < names.size(); ++i) out.entries[i].name = Core::AtomFromString(names[i].c_str());
  *filters = out;
}

// Writes at most count values but returns how many there are. An RGB image with 6 values asked
// with count 2 fills 2 and answers 6, so a first call with count 0 and a null pointer tells the
// size. No Decode array gives 0.
ASInt32 ImageGetDecode(PDEElement handle, ASFixed* values, ASInt32 count) {
  if (count < 0 || (values == nullptr && count > 0)) Raise(kErrBadParameter);
  std::shared_ptr<XObjectElement> image = ImageOf(handle);
  const std::vector<double> decode = cos::Run([&] {
    if (image->cosId != 0) HeldDocument(image->cosId);
    return Describe(*image).decode;
  });
  for (std::size_t i = 0; i < decode.size() && i < static_cast<std::size_t>(count); ++i) values[i] = F(decode[i]);
  return static_cast<ASInt32>(decode.size());
}

}  // namespace kestrel::engine::slots::PDFEditRead
