// Shadings (see catalogue/Shadings.h): each shading dictionary or stream is
// read and checked once into a content object that keeps what evaluation
// needs, so painting never goes back to the document for its numbers.
#include <qpdf/QPDF.hh>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/color/ContentObjects.h"
#include "engine/content/ContentTree.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// What a shading handle stands for. ShadingFromCosObj fills it before AddObject hands out the
// handle, and the slots here only read it afterwards. functions can be empty for mesh types alone,
// because ReadShading demands one for types 1 to 3.
class Shading final : public content::ContentObject {
 public:
  // Runs also for a shading dropped half built when ShadingFromCosObj raises. Whatever
  // ReleaseObject raises must stop here, since an exception leaving a destructor ends the program.
  ~Shading() override {
    try {
      slots::PDFEditRead::ReleaseObject(space);
    } catch (...) {
      // Gone already: nothing is left to give back.
    }
  }
  CosObj object{};
  ASInt32 type = 0;
  PDEColorSpace space = nullptr;  // one reference, held
  ASInt32 components = 0;
  std::vector<CosObj> functions;  // one of n outputs, or n of one output
  // x0 y0 x1 y1 for type 2, x0 y0 r0 x1 y1 r1 for type 3; empty for the others.
  std::vector<double> coords;     // types 2 and 3
  // The function parameters at s = 0 and s = 1.
  double t0 = 0, t1 = 1;
  bool extend0 = false, extend1 = false;
  // Vertices for types 4 and 5, patches for 6 and 7, and 0 for shadings without a mesh.
  ASInt32 meshSize = 0;
};

// What a shading names, gathered under its document's lock; the space and
// functions are checked afterwards through their own slots.
struct Read {
  ASInt32 type = 0;
  CosObj space{};
  bool indexed = false;
  std::vector<CosObj> functions;
  // Runs parallel to functions: the number of inputs of each, taken from the length of its Domain.
  std::vector<int> functionInputs;
  std::vector<double> coords, domain, background;
  bool extend0 = false, extend1 = false;
  // Mesh streams (4 to 7).
  std::string data;
  // Fields the type does not use stay 0: bitsPerFlag in type 5, verticesPerRow in all but type 5.
  int bitsPerCoordinate = 0, bitsPerComponent = 0, bitsPerFlag = 0, verticesPerRow = 0;
  // Pairs of minimum and maximum: x, y, then one pair for each color value or for the single
  // function parameter.
  std::vector<double> decode;
};

// Turns a failed condition into kErrBadShading with the shading's name, which is empty for a
// direct object. Its checks end in Fail and are made inside cos::Run here; code outside uses Raise
// instead.
class Checker {
 public:
  explicit Checker(std::string name) : name_(std::move(name)) {}
  [[noreturn]] void Bad() const { Fail(kErrBadShading, name_); }
  void Expect(bool condition) const {
    if (!condition) Bad();
  }

  // An array of count numbers (any count when count < 0).
  std::vector<double> Numbers(QPDFObjectHandle value, int count) const {
    Expect(value.isArray());
    const int n = value.getArrayNItems();
    Expect(count < 0 || n == count);
    std::vector<double> numbers;
    for (int i = 0; i < n; ++i) {
      QPDFObjectHandle item = value.getArrayItem(i);
      Expect(item.isNumber());
      const double number = item.getNumericValue();
      // The geometry and the domain arithmetic work on these numbers later, so an infinity or NaN
      // is refused at the door.
      Expect(std::isfinite(number));
      numbers.push_back(number);
    }
    return numbers;
  }

  // A numbers entry: its default when absent.
  std::vector<double> Optional(QPDFObjectHandle dict, const char* key, std::vector<double> fallback) const {
    // Only an absent entry takes the default. One that is present but malformed is an error, and
    // the size of fallback sets how many numbers it must have.
    QPDFObjectHandle value = dict.getKey(key);
    if (value.isNull()) return fallback;
    return Numbers(value, static_cast<int>(fallback.size()));
  }

  // The entry is required, as an absent one is null and fails the integer test. The value is
  // compared at full width before it is narrowed, so a huge number cannot wrap round to an allowed
  // one.
  int Integer(QPDFObjectHandle dict, const char* key, std::initializer_list<int> allowed) const {
    QPDFObjectHandle value = dict.getKey(key);
    Expect(value.isInteger());
    const long long n = value.getIntValue();
    Expect(std::find(allowed.begin(), allowed.end(), n) != allowed.end());
    return static_cast<int>(n);
  }

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// Reads bits from the most significant down, as mesh data is packed.
class BitReader {
 public:
  // Keeps a reference, so data must outlive the reader.
  explicit BitReader(const std::string& data) : data_(data) {}
  std::size_t Left() const { return data_.size() * 8 - position_; }
  // Makes no bounds check: callers compare Left() with what they are about to take. From the byte
  // 0xB4 (10110100), Take(3) gives 5 and the next Take(2) gives 2.
  std::uint64_t Take(int bits) {
    std::uint64_t value = 0;
    for (int i = 0; i < bits; ++i, ++position_) {
      const auto byte = static_cast<unsigned char>(data_[position_ / 8]);
      value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
    }
    return value;
  }
  // Moves up to the next byte boundary, or stays when on one: 13 becomes 16, 16 stays 16. The data
  // ends on such a boundary, so this cannot pass the end or make Left() wrap.
  void Align() { position_ = (position_ + 7) / 8 * 8; }

 private:
  const std::string& data_;
  std::size_t position_ = 0;
};

// Counts the whole triangles, rows or patches of mesh data; bad flags and
// data holding no whole one are errors. Values need no range check: every
// packed value decodes to a number within its Decode pair.
ASInt32 CheckMesh(const Read& read, const Checker& check) {
  // With a function each vertex carries one parameter. Without one, the Decode pairs beyond x and
  // y tell how many values there are: 10 numbers give 10 / 2 - 2 = 3. The caller has matched that
  // length to the color space first.
  const int values = read.functions.empty() ? static_cast<int>(read.decode.size() / 2) - 2 : 1;
  const std::size_t point = 2 * static_cast<std::size_t>(read.bitsPerCoordinate);
  const std::size_t color = static_cast<std::size_t>(values) * static_cast<std::size_t>(read.bitsPerComponent);
  BitReader bits(read.data);
  std::size_t items = 0;
  // Checked at every item, so an oversized mesh stops at the limit instead of being walked to its
  // end.
  auto count = [&] {
    if (++items > limits::kMaxShadingMeshItems) Fail(kErrShadingTooLarge, check.Name());
  };
  if (read.type == 4) {
    // With 8-bit flags, 16-bit coordinates and three 8-bit components a vertex takes 8 + 32 + 24 =
    // 64 bits.
    const std::size_t vertex = static_cast<std::size_t>(read.bitsPerFlag) + point + color;
    int pending = 0;  // vertices still to come of the triangle begun
    bool any = false;
    while (bits.Left() >= vertex) {
      const auto flag = bits.Take(read.bitsPerFlag);
      bits.Take(static_cast<int>(point));
      for (int i = 0; i < values; ++i) bits.Take(read.bitsPerComponent);
      bits.Align();
      count();
      // The flag matters only at the start of a triangle; those of the second and third vertices
      // are read and ignored. Flag 0 asks for three new vertices, while 1 or 2 reuses an edge of
      // the triangle before and needs one. Four vertices whose first flag is 0 and fourth is 1
      // thus make two triangles.
      if (pending == 0) {
        check.Expect(flag <= 2);
        if (flag != 0) check.Expect(any);  // continues a triangle before it
        pending = flag == 0 ? 3 : 1;
      }
      if (--pending == 0) any = true;
    }
    check.Expect(any);
    return static_cast<ASInt32>(items);
  }
  if (read.type == 5) {
    const std::size_t vertex = point + color;
    const std::size_t whole = bits.Left() / vertex;
    // Vertices that do not fill a row are left out: 7 vertices at 3 a row make 2 rows, and the
    // result is 6. The divisor is at least 2, as ReadShading has checked.
    const std::size_t rows = whole / static_cast<std::size_t>(read.verticesPerRow);
    // The surface is spanned between neighboring rows, so a single row encloses nothing.
    check.Expect(rows >= 2);
    if (rows * static_cast<std::size_t>(read.verticesPerRow) > limits::kMaxShadingMeshItems) {
      Fail(kErrShadingTooLarge, check.Name());
    }
    return static_cast<ASInt32>(rows * static_cast<std::size_t>(read.verticesPerRow));
  }
  // Patches: 12 points and 4 colors (16 points in type 7) for a new one,
  // 8 and 2 (12) for one that continues the patch before it.
  const std::size_t fresh = read.type == 6 ? 12 : 16;
  while (true) {
    if (bits.Left() < static_cast<std::size_t>(read.bitsPerFlag)) break;
    const auto flag = bits.Take(read.bitsPerFlag);
    check.Expect(flag <= 3);
    // The first patch has no neighbor to share an edge with, so it must carry flag 0.
    if (flag != 0) check.Expect(items > 0);
    const std::size_t points = flag == 0 ? fresh : fresh - 4;
    const std::size_t colors = flag == 0 ? 4 : 2;
    // In type 6 with 16-bit coordinates and three 8-bit components, a new patch needs 12 * 32 + 4
    // * 24 = 480 bits after its flag, a continuing one 8 * 32 + 2 * 24 = 304.
    const std::size_t need = points * point + colors * color;
    if (bits.Left() < need) break;  // a trailing partial patch, ignored
    for (std::size_t i = 0; i < points * 2; ++i) bits.Take(read.bitsPerCoordinate);
    for (std::size_t i = 0; i < colors * static_cast<std::size_t>(values); ++i) bits.Take(read.bitsPerComponent);
    // Padding comes once at the end of a patch, not after each of its points.
    bits.Align();
    count();
  }
  check.Expect(items > 0);
  return static_cast<ASInt32>(items);
}

// Checks everything that can be told from the shading's own entries and copies out what later
// steps need, so the result holds no qpdf handles. Checks that need the number of color components
// wait for ShadingFromCosObj.
Read ReadShading(CosObj obj) {
  return cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(obj);
    if (resolved.IsNull()) Fail(kErrBadParameter);
    QPDFObjectHandle shading = resolved.entry->object;
    const Checker check(shading.isIndirect() ? cos::NameOf(shading.getObjGen()) : std::string());
    const bool stream = shading.isStream();
    check.Expect(stream || shading.isDictionary());
    QPDFObjectHandle dict = stream ? shading.getDict() : shading;
    Read read;
    read.type = check.Integer(dict, "/ShadingType", {1, 2, 3, 4, 5, 6, 7});
    // Types 1 to 3 are dictionaries, 4 to 7 streams.
    check.Expect(stream == (read.type >= 4));
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    check.Expect(!space.isNull());
    // The shading's entry goes along as the holder, for a space written directly inside it; the
    // functions below are interned the same way.
    read.space = resolved.doc->Intern(space, resolved.entry);
    {
      // A space is either a bare name or an array that starts with its family name.
      QPDFObjectHandle family = space.isArray() && space.getArrayNItems() > 0 ? space.getArrayItem(0) : space;
      read.indexed = family.isName() && family.getName() == "/Indexed";
    }
    QPDFObjectHandle background = dict.getKey("/Background");
    // Any length passes here; it is compared with the components once the space is known.
    if (!background.isNull()) read.background = check.Numbers(background, -1);
    QPDFObjectHandle bbox = dict.getKey("/BBox");
    // Checked for form and not kept, like AntiAlias and the type 1 Domain and Matrix: evaluation
    // here does not use them.
    if (!bbox.isNull()) check.Numbers(bbox, 4);
    QPDFObjectHandle antiAlias = dict.getKey("/AntiAlias");
    check.Expect(antiAlias.isNull() || antiAlias.isBool());
    QPDFObjectHandle function = dict.getKey("/Function");
    auto addFunction = [&](QPDFObjectHandle f) {
      check.Expect(f.isDictionary() || f.isStream());
      QPDFObjectHandle fd = f.isStream() ? f.getDict() : f;
      QPDFObjectHandle domain = fd.getKey("/Domain");
      // Two bounds for each input, so a Domain of four numbers means a function of two inputs.
      check.Expect(domain.isArray() && domain.getArrayNItems() % 2 == 0 && domain.getArrayNItems() > 0);
      read.functionInputs.push_back(domain.getArrayNItems() / 2);
      read.functions.push_back(resolved.doc->Intern(f, resolved.entry));
    };
    if (function.isArray()) {
      check.Expect(function.getArrayNItems() > 0 && function.getArrayNItems() <= 32);
      for (int i = 0; i < function.getArrayNItems(); ++i) addFunction(function.getArrayItem(i));
    } else if (!function.isNull()) {
      addFunction(function);
    }
    const int inputs = read.type == 1 ? 2 : 1;
    // Types 1 to 3 get their colors from a function alone; a mesh can carry them in its data.
    check.Expect(read.type >= 4 || !read.functions.empty());
    for (int n : read.functionInputs) check.Expect(n == inputs);
    if (read.type == 1) {
      check.Optional(dict, "/Domain", {0, 1, 0, 1});
      check.Optional(dict, "/Matrix", {1, 0, 0, 1, 0, 0});
    } else if (read.type <= 3) {
      read.coords = check.Numbers(dict.getKey("/Coords"), read.type == 2 ? 4 : 6);
      if (read.type == 3) {
        // Neither circle may have a negative radius, and at least one must be larger than a point.
        check.Expect(read.coords[2] >= 0 && read.coords[5] >= 0 && (read.coords[2] > 0 || read.coords[5] > 0));
      }
      read.domain = check.Optional(dict, "/Domain", {0, 1});
      QPDFObjectHandle extend = dict.getKey("/Extend");
      if (!extend.isNull()) {
        check.Expect(extend.isArray() && extend.getArrayNItems() == 2);
        check.Expect(extend.getArrayItem(0).isBool() && extend.getArrayItem(1).isBool());
        // Without an Extend entry both ends stay closed.
        read.extend0 = extend.getArrayItem(0).getBoolValue();
        read.extend1 = extend.getArrayItem(1).getBoolValue();
      }
    } else {
      read.bitsPerCoordinate = check.Integer(dict, "/BitsPerCoordinate", {1, 2, 4, 8, 12, 16, 24, 32});
      read.bitsPerComponent = check.Integer(dict, "/BitsPerComponent", {1, 2, 4, 8, 12, 16});
      if (read.type == 5) {
        QPDFObjectHandle perRow = dict.getKey("/VerticesPerRow");
        // A row needs two vertices to have an edge. The upper bound of 1048576 also keeps the
        // narrowing to int exact.
        check.Expect(perRow.isInteger() && perRow.getIntValue() >= 2 && perRow.getIntValue() <= 1 << 20);
        read.verticesPerRow = static_cast<int>(perRow.getIntValue());
      } else {
        read.bitsPerFlag = check.Integer(dict, "/BitsPerFlag", {2, 4, 8});
      }
      // An Indexed space takes its index through a function, never.
      check.Expect(read.functions.empty() || !read.indexed);
      read.decode = check.Numbers(dict.getKey("/Decode"), -1);
      // The least is x, y and one value, 6 numbers; the most is x, y and 32 values, 68 numbers.
      check.Expect(read.decode.size() >= 6 && read.decode.size() % 2 == 0 && read.decode.size() <= 2 * (2 + 32));
      if (!cos::ReadDecoded(shading, read.data, limits::kMaxShadingMeshBytes, kErrShadingTooLarge)) check.Bad();
    }
    return read;
  });
}

std::shared_ptr<Shading> ShadingOf(PDEShading handle) { return content::FindAs<Shading>(handle); }

// The color at parameter t (clipped to the Domain by the caller's s).
ASInt32 ColorAt(const Shading& shading, double t, float* components, ASInt32 capacity) {
  // Tested before any function runs, because the loop below writes one float for each function
  // straight into the caller's buffer.
  if (capacity < shading.components) Raise(kErrFunctionOutputs);
  const float input = static_cast<float>(t);
  if (shading.functions.size() == 1) {
    return slots::PDModel::FunctionEvaluate(shading.functions[0], &input, 1, components, capacity);
  }
  // Each function has a single output, so function i fills component i and gets room for just that
  // one.
  for (std::size_t i = 0; i < shading.functions.size(); ++i) {
    slots::PDModel::FunctionEvaluate(shading.functions[i], &input, 1, components + i, 1);
  }
  return static_cast<ASInt32>(shading.functions.size());
}

// The parameter s of a point, or false where the shading paints nothing.
bool AxialParameter(const Shading& shading, double x, double y, double& s) {
  const std::vector<double>& c = shading.coords;
  const double dx = c[2] - c[0];
  const double dy = c[3] - c[1];
  const double length = dx * dx + dy * dy;
  // Written as a negation so that a NaN length is refused along with coinciding end points, which
  // give no direction to measure along.
  if (!(length > 0)) return false;
  // Projects the point onto the axis. With the axis from (0, 0) to (10, 0), the point (5, 3) gives
  // 50 / 100 = 0.5; its distance from the axis plays no part. Results outside 0 to 1 are returned
  // as they are, for ShadingEvaluate to clip or reject.
  s = ((x - c[0]) * dx + (y - c[1]) * dy) / length;
  return std::isfinite(s);
}

// Finds the circle through the point among those whose center and radius move linearly from the
// first circle to the second. That condition is the quadratic a*s*s - 2*b*s + k = 0. The larger
// valid s wins, since later circles paint over earlier ones. Concentric circles of radius 0 and 10
// with the point 5 from the center give a = -100, b = 0, k = 25, roots 0.5 and -0.5, and so s =
// 0.5.
bool RadialParameter(const Shading& shading, double x, double y, double& s) {
  const std::vector<double>& c = shading.coords;
  const double cdx = c[3] - c[0], cdy = c[4] - c[1], dr = c[5] - c[2];
  const double pdx = x - c[0], pdy = y - c[1];
  const double a = cdx * cdx + cdy * cdy - dr * dr;
  const double b = pdx * cdx + pdy * cdy + c[2] * dr;
  const double k = pdx * pdx + pdy * pdy - c[2] * c[2];
  // Candidates, largest first; each must have r(s) >= 0 and lie within
  // [0, 1] or beyond an extended end.
  double roots[2];
  int count = 0;
  // When the centers are as far apart as the radii differ, the square term vanishes and -2*b*s + k
  // = 0 leaves one root. Dividing by a would blow up here.
  if (std::fabs(a) < 1e-12) {
    if (b == 0) return false;
    roots[count++] = k / (2 * b);
  } else {
    const double discriminant = b * b - a * k;
    // No circle of the family passes through the point, so nothing is painted there.
    if (discriminant < 0) return false;
    const double root = std::sqrt(discriminant);
    const double s1 = (b + root) / a, s2 = (b - root) / a;
    // A negative a swaps the two roots, so the order is settled by value and not by the sign
    // before root.
    roots[count++] = std::max(s1, s2);
    roots[count++] = std::min(s1, s2);
  }
  for (int i = 0; i < count; ++i) {
    const double candidate = roots[i];
    if (!std::isfinite(candidate) || c[2] + candidate * dr < 0) continue;
    // A larger root beyond a closed end is skipped, not final: the smaller one may still lie on
    // the painted part.
    if ((candidate < 0 && !shading.extend0) || (candidate > 1 && !shading.extend1)) continue;
    s = candidate;
    return true;
  }
  return false;
}

}  // namespace
}  // namespace kestrel::engine

namespace kestrel::engine::slots::PDFEditRead {

// Gives a null object, not an error, when the element has no shading, when the shading belongs to
// no document, or when its document is gone. A handle of another kind of element raises.
void ShadingElementGetCosObj(PDEElement handle, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<content::Element> element = content::FindAs<content::Element>(handle);
  if (element->kind != kElementShading) Raise(kErrNotContent);
  *result = cos::Run([&] {
    const content::ResourcePtr& shading = static_cast<const content::ShadingElement&>(*element).shading;
    if (shading == nullptr || shading->cosId == 0) return CosObj{};
    cos::CosDocument* doc = cos::FindCosDocument(shading->cosId);
    if (doc == nullptr || !content::Has(shading->object)) return CosObj{};
    // A shading sitting directly in its resources sits in their holder.
    cos::Entry holder;
    holder.indirect = true;
    holder.objGen = shading->holder;
    // An indirect shading is found by its own number and needs no holder. The holder is passed
    // only for a direct one, and only when it is itself an indirect object.
    const bool held = !shading->object.isIndirect() && shading->holder.isIndirect();
    return doc->Intern(shading->object, held ? &holder : nullptr);
  });
}

ASInt32 ShadingGetType(PDEShading shading) { return ShadingOf(shading)->type; }

ASInt32 ShadingGetNumComps(PDEShading shading) { return ShadingOf(shading)->components; }

ASInt32 ShadingGetMeshSize(PDEShading shading) { return ShadingOf(shading)->meshSize; }

void ShadingGetCosObj(PDEShading shading, CosObj* result) {
  if (result == nullptr) Raise(kErrBadParameter);
  *result = ShadingOf(shading)->object;
}

// Returns the number of components written, or 0 where the shading paints nothing at the point.
// Only axial and radial shadings can be evaluated. The buffer's size is tested in ColorAt, so a
// small one raises only for a point that is painted.
ASInt32 ShadingEvaluate(PDEShading handle, double x, double y, float* components, ASInt32 capacity) {
  std::shared_ptr<Shading> shading = ShadingOf(handle);
  if (shading->type != 2 && shading->type != 3) Raise(kErrBadParameter);
  if (components == nullptr || capacity < 0 || !std::isfinite(x) || !std::isfinite(y)) Raise(kErrBadParameter);
  double s = 0;
  const bool found = shading->type == 2 ? AxialParameter(*shading, x, y, s) : RadialParameter(*shading, x, y, s);
  if (!found) return 0;
  // An extended end repeats its end color: s = -0.3 with extend0 set gives the color at t0.
  // RadialParameter has applied the extend rules already, so for it this only clips.
  if (s < 0) {
    if (!shading->extend0) return 0;
    s = 0;
  } else if (s > 1) {
    if (!shading->extend1) return 0;
    s = 1;
  }
  // A Domain of 2 to 4 with s = 0.25 gives t = 2.5.
  return ColorAt(*shading, shading->t0 + s * (shading->t1 - shading->t0), components, capacity);
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

// Works in an order the checks depend on: the entries are read first, then the space gives the
// component count, then functions, Background and Decode are held against that count, and only
// then is the mesh data walked. The handle is made last, so a failure on the way leaves no object
// registered and the destructor gives the space back.
PDEShading ShadingFromCosObj(const CosObj* object) {
  if (object == nullptr) Raise(kErrBadParameter);
  const CosObj obj = *object;
  Read read = ReadShading(obj);
  const std::string name = cos::Run([&] {
    cos::Resolved resolved = cos::Resolve(obj);
    if (resolved.IsNull() || !resolved.entry->object.isIndirect()) return std::string();
    return cos::NameOf(resolved.entry->object.getObjGen());
  });
  auto bad = [&] { Raise(kErrBadShading, name.c_str()); };
  auto shading = std::make_shared<Shading>();
  shading->object = obj;
  shading->type = read.type;
  // The space and functions raise their own errors, naming their objects.
  shading->space = ColorSpaceFromCosObj(&read.space);
  const std::string family = Core::AtomGetString(PDFEditRead::ColorSpaceGetName(shading->space));
  shading->components = PDFEditRead::ColorSpaceGetNumComps(shading->space);
  if (family == "Pattern") bad();
  // An empty background stands for an absent one and is let through.
  if (!read.background.empty() && read.background.size() != static_cast<std::size_t>(shading->components)) bad();
  shading->functions = read.functions;
  if (read.functions.size() == 1) {
    // A space of three components takes either one function of three outputs or three functions of
    // one output each.
    if (PDModel::FunctionGetNumOutputs(read.functions[0]) != shading->components) bad();
  } else if (!read.functions.empty()) {
    if (read.functions.size() != static_cast<std::size_t>(shading->components)) bad();
    for (const CosObj& function : read.functions) {
      if (PDModel::FunctionGetNumOutputs(function) != 1) bad();
    }
  }
  if (read.type >= 4) {
    const std::size_t values = read.functions.empty() ? static_cast<std::size_t>(shading->components) : 1;
    // Three components without a function need 10 numbers, and any mesh with a function needs 6.
    // CheckMesh derives its vertex size from this length, so it must hold before the call.
    if (read.decode.size() != 2 * (2 + values)) bad();
    shading->meshSize = cos::Run([&] { return CheckMesh(read, Checker(name)); });
  }
  shading->coords = read.coords;
  // Only types 2 and 3 fill the domain; the rest keep 0 to 1.
  if (read.domain.size() == 2) {
    shading->t0 = read.domain[0];
    shading->t1 = read.domain[1];
  }
  shading->extend0 = read.extend0;
  shading->extend1 = read.extend1;
  return static_cast<PDEShading>(content::AddObject(std::move(shading)));
}

}  // namespace kestrel::engine::slots::PDFEditWrite
