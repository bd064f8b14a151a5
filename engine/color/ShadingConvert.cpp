// Shadings converted for the conversions of content: the colors of a
// shading's functions sampled, converted and written as a sampled function
// of the target's space.
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <vector>

#include "engine/Limits.h"
#include "engine/color/ContentConvert.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/Deflate.h"

namespace kestrel::engine::color {
namespace {

using cos::Fail;

// Both ends of the domain are sampled, so sample i of a one-input table sits i / 255 of the way
// along it. A function of two inputs gets 32 * 32 = 1024 samples.
constexpr int kSamples1D = 256;  // samples of a function of one input
constexpr int kSamples2D = 32;   // each way, of a function of two

// All or nothing: a missing array, a wrong length or a single entry that is no number gives back
// the whole of otherwise. The result therefore has the size of otherwise in every case, which the
// indexing of domain[3] below relies on.
std::vector<double> NumbersOf(QPDFObjectHandle array, std::vector<double> otherwise) {
  if (!array.isArray() || static_cast<std::size_t>(array.getArrayNItems()) != otherwise.size()) return otherwise;
  std::vector<double> values;
  for (auto& item : array.aitems()) {
    if (!item.isInteger() && !item.isReal()) return otherwise;
    values.push_back(item.getNumericValue());
  }
  return values;
}

QPDFObjectHandle Reals(const std::vector<double>& values) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (double v : values) array.appendItem(QPDFObjectHandle::newReal(v, 6));
  return array;
}

std::string Deflated(const std::string& data) { return cos::Deflated(data); }

}  // namespace

// Returns false, with the element untouched, when there is nothing here to convert. On true the
// element points at a new shading. The old dictionary or stream is copied rather than edited, so
// other users of it keep their colors.
bool ConvertShading(content::ShadingElement& element, const Target& target, const DeviceDefaults& defaults) {
  if (element.shading == nullptr || !content::Has(element.shading->object)) return false;
  cos::CosDocument* doc = cos::FindCosDocument(element.shading->cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  QPDFObjectHandle shading = element.shading->object;
  QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
  if (!dict.isDictionary()) return false;
  QPDFObjectHandle spaceObject = dict.getKey("/ColorSpace");
  QPDFObjectHandle function = dict.getKey("/Function");
  const std::string family = FamilyOf(spaceObject);
  // A shading already in the target's family is converted only when the target embeds its profile.
  // A Pattern or unrecognized space has no color components to sample.
  if ((family == target.family && !target.embed) || family == "Pattern" || family.empty()) return false;
  // Mesh shadings without a function carry their colors in their data.
  if (!function.isDictionary() && !function.isStream() && !function.isArray()) return false;
  QPDFObjectHandle typeObject = dict.getKey("/ShadingType");
  // Anything but an integer becomes type 0, which the range check below turns away.
  const long long type = typeObject.isInteger() ? typeObject.getIntValue() : 0;
  if (type < 1 || type > 7) return false;
  std::vector<QPDFObjectHandle> functions;
  if (function.isArray()) {
    for (auto& item : function.aitems()) functions.push_back(item);
  } else {
    functions.push_back(function);
  }
  if (functions.empty() || functions.size() > static_cast<std::size_t>(limits::kMaxFunctionValues)) return false;
  // A type 1 shading is a function of x and y; the other types feed their functions a single
  // parameter.
  const int inputs = type == 1 ? 2 : 1;
  // Types 1 to 3 keep the Domain in the shading itself. A mesh has none there, so the range of its
  // parameter comes from the first function, whose dictionary may belong to a stream.
  std::vector<double> domain;
  if (type == 1) domain = NumbersOf(dict.getKey("/Domain"), {0, 1, 0, 1});
  else if (type <= 3) domain = NumbersOf(dict.getKey("/Domain"), {0, 1});
  else domain = NumbersOf(functions[0].isDictionary() ? functions[0].getKey("/Domain") : functions[0].getDict().getKey("/Domain"), {0, 1});
  const int size = inputs == 1 ? kSamples1D : kSamples2D;
  const std::size_t count = inputs == 1 ? static_cast<std::size_t>(size) : static_cast<std::size_t>(size) * size;
  const CosObj cosSpace = doc->Intern(spaceObject);
  PDEColorSpace space = slots::PDFEditWrite::ColorSpaceFromCosObj(&cosSpace);
  // Gives the space back on every way out, a failure during sampling included.
  struct Release {
    PDEColorSpace space;
    ~Release() { slots::PDFEditRead::ReleaseObject(space); }
  } release{space};
  const std::size_t n = static_cast<std::size_t>(slots::PDFEditRead::ColorSpaceGetNumComps(space));
  std::vector<CosObj> cosFunctions;
  for (QPDFObjectHandle& f : functions) cosFunctions.push_back(doc->Intern(f));
  // All samples in the old space, n floats each: 256 samples of three components take 768.
  std::vector<float> values(count * n);
  std::vector<float> outputs(static_cast<std::size_t>(limits::kMaxFunctionValues));
  for (std::size_t s = 0; s < count; ++s) {
    float in[2];
    // The first input varies fastest, the order in which a sampled function stores its table. With
    // size 32, s = 33 gives i = 1, j = 1. With one input j stays 0.
    const std::size_t i = s % static_cast<std::size_t>(size), j = s / static_cast<std::size_t>(size);
    in[0] = static_cast<float>(domain[0] + (domain[1] - domain[0]) * static_cast<double>(i) / (size - 1));
    if (inputs == 2) in[1] = static_cast<float>(domain[2] + (domain[3] - domain[2]) * static_cast<double>(j) / (size - 1));
    std::size_t written = 0;
    // One function of n outputs and n functions of one output both end up as n values in a row.
    // Outputs past n are dropped, and fewer than n is an error, since the sample would be
    // incomplete.
    for (const CosObj& f : cosFunctions) {
      const ASInt32 got = slots::PDModel::FunctionEvaluate(f, in, inputs, outputs.data(),
                                                           static_cast<ASInt32>(outputs.size()));
      for (ASInt32 c = 0; c < got && written < n; ++c) values[s * n + written++] = outputs[static_cast<std::size_t>(c)];
    }
    if (written != n) Fail(kErrBadColorSpace);
  }
  const std::size_t k = static_cast<std::size_t>(target.components);
  std::string samples(count * k, '\0');
  ConvertToBytes(space, values.data(), count, target.profile, target.intent, defaults, target.flags,
                 reinterpret_cast<ASUns8*>(samples.data()), nullptr);
  QPDFObjectHandle sampled = doc->Pdf().newStream();
  // The bytes are compressed already, so the filter is named here and no decode parameters go with
  // it.
  sampled.replaceStreamData(Deflated(samples), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  QPDFObjectHandle fdict = sampled.getDict();
  fdict.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(0));
  fdict.replaceKey("/Domain", Reals(domain));
  // Starts as 2k zeros, then each upper bound is set to 1: for k = 3 the Range reads 0 1 0 1 0 1.
  // With no Decode entry the samples map onto the Range, so byte 255 means 1.
  fdict.replaceKey("/Range", Reals(std::vector<double>(2 * k, 0.0)));
  QPDFObjectHandle range = fdict.getKey("/Range");
  for (std::size_t c = 0; c < k; ++c) range.setArrayItem(static_cast<int>(2 * c + 1), QPDFObjectHandle::newInteger(1));
  fdict.replaceKey("/Size", inputs == 1 ? QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(size)})
                                        : QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(size),
                                                                      QPDFObjectHandle::newInteger(size)}));
  fdict.replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(8));
  doc->MarkChanged(sampled.getObjGen());
  // A mesh keeps its data as it is: with a function present the data holds parameters rather than
  // colors, so only the space and the function need replacing. The dictionary copy is made
  // indirect to have an object number of its own for MarkChanged.
  QPDFObjectHandle converted = shading.isStream() ? shading.copyStream() : doc->Pdf().makeIndirectObject(dict.shallowCopy());
  QPDFObjectHandle convertedDict = converted.isStream() ? converted.getDict() : converted;
  convertedDict.replaceKey("/ColorSpace", TargetSpace(target, element.shading->cosId));
  convertedDict.replaceKey("/Function", sampled);
  // The background is a color of the old space: converted with the rest.
  QPDFObjectHandle background = dict.getKey("/Background");
  if (background.isArray() && static_cast<std::size_t>(background.getArrayNItems()) == n) {
    std::vector<float> color;
    // An entry that is no number counts as 0.
    for (auto& v : background.aitems()) color.push_back(v.isInteger() || v.isReal() ? static_cast<float>(v.getNumericValue()) : 0.0f);
    ASUns8 out[4] = {};
    ConvertToBytes(space, color.data(), 1, target.profile, target.intent, defaults, target.flags, out, nullptr);
    std::vector<double> units;
    // Bytes return to the unit range of the new space: 128 becomes 0.501961 with the six decimals
    // Reals writes.
    for (std::size_t c = 0; c < k; ++c) units.push_back(out[c] / 255.0);
    convertedDict.replaceKey("/Background", Reals(units));
  } else {
    // A Background of the wrong length cannot be converted, and left in place it would be read as
    // a color of the new space.
    convertedDict.removeKey("/Background");
  }
  doc->MarkChanged(converted.getObjGen());
  // The element gets a fresh resource under the same category and name; whoever shares the old
  // resource still sees the old shading.
  element.shading = std::make_shared<content::Resource>(
      content::Resource{element.shading->category, element.shading->name, converted, element.shading->cosId, {}});
  return true;
}

}  // namespace kestrel::engine::color
