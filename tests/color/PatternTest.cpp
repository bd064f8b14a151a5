// Patterns, shadings and axial shading patterns through the exports: read
// from files made with qpdf, made and edited, painted with as colors and
// checked by independent readers (qpdf, pdftoppm) against the engine's own
// evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/color/ColorExports.h"
#include "model/color/PatternExports.h"
#include "model/content/GraphicStateExports.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/framework/Exceptions.h"
#include "model/objects/NumberArrays.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFObjectExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CAxialShadingPattern;
using kestrel::CColor;
using kestrel::CColorSpace;
using kestrel::CFunction;
using kestrel::CGraphicState;
using kestrel::CosObj;
using kestrel::CPattern;
using kestrel::CPoint;
using kestrel::CShading;
using kestrel::CShadingPattern;
using kestrel::FunctionPtr;
using kestrel::FunctionPtrVector;
namespace binding = kestrel::binding;

// Each UTF-16 unit becomes one char, so the result is faithful for ASCII text, which is what the
// expected strings here are. A null string turns into "<null>", so a missing text fails a
// comparison and shows itself in the message instead of reading as an empty one.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}

// The stream of a PostScript calculator function.
QPDFObjectHandle Calculator(QPDF& pdf, const std::string& domain, const std::string& range, const std::string& code) {
  // The domain and range come as PDF array text and are parsed here. A type 4 function must have
  // both, and the count of pairs in the range is the count of outputs: "[0 1 0 1 0 1]" declares
  // three.
  QPDFObjectHandle stream = pdf.newStream(code);
  stream.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
  stream.getDict().replaceKey("/Domain", QPDFObjectHandle::parse(domain));
  stream.getDict().replaceKey("/Range", QPDFObjectHandle::parse(range));
  return stream;
}

const char kRedToBlue[] = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

// Big-endian packing of mesh data.
struct Packer {
  // The packed bytes so far. Each field put here is a whole number of bytes, so records need no
  // bit padding between vertices.
  std::string bytes;
  // Writes the low count bytes of the value, highest first: Put(0x1234, 2) appends 12 and then 34.
  // Bits above those bytes are dropped.
  void Put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
  // A coordinate in [0, 1000] at 16 bits, as Decode [0 1000 0 1000] reads it.
  void Point(double x, double y) {
    // Scales the range 0 to 1000 onto 0 to 65535. For x = 80 this is 5242.8, rounded to 5243
    // (bytes 14 7B), which decodes to about 80.003. Coordinates must stay within the range, since
    // a larger one would lose its high bits in Put.
    Put(static_cast<std::uint32_t>(std::lround(x / 1000 * 65535)), 2);
    Put(static_cast<std::uint32_t>(std::lround(y / 1000 * 65535)), 2);
  }
  // One byte per component, matching BitsPerComponent 8. The Decode pairs 0 1 turn 255 into 1.0.
  void Rgb(int r, int g, int b) {
    Put(static_cast<std::uint32_t>(r), 1);
    Put(static_cast<std::uint32_t>(g), 1);
    Put(static_cast<std::uint32_t>(b), 1);
  }
};

// Makes the stream and the entries a mesh reader needs before it can split the data into vertices.
// The keys must agree with what Packer writes: 16-bit coordinates, 8-bit components and, where
// there are flags, 8-bit flags.
QPDFObjectHandle MeshStream(QPDF& pdf, int type, const std::string& data) {
  QPDFObjectHandle stream = pdf.newStream(data);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/ShadingType", QPDFObjectHandle::newInteger(type));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  dict.replaceKey("/BitsPerCoordinate", QPDFObjectHandle::newInteger(16));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  // A type 5 lattice has no edge flags and takes its structure from the row length. Types 4, 6 and
  // 7 carry a flag and have no rows.
  if (type == 5) {
    dict.replaceKey("/VerticesPerRow", QPDFObjectHandle::newInteger(2));
  } else {
    dict.replaceKey("/BitsPerFlag", QPDFObjectHandle::newInteger(8));
  }
  // The pairs are x, y and then one for each of the three DeviceRGB components, ten numbers in
  // all. A space with another number of components would need another length.
  dict.replaceKey("/Decode", QPDFObjectHandle::parse("[0 1000 0 1000 0 1 0 1 0 1]"));
  return stream;
}

// The mesh data of each stream type, inside the square at (x, y) of side 80.
std::string MeshData(int type, double x, double y) {
  // The sizes follow from the fields. Type 4 has three vertices of 1 + 4 + 3 bytes, 24 in all;
  // type 5 has four of 4 + 3, so 28; a type 6 patch has 1 + 12 * 4 + 4 * 3 = 61, and a type 7
  // patch has 1 + 16 * 4 + 12 = 77. The malformed mesh cases cut the data at lengths chosen
  // against these sizes.
  Packer p;
  if (type == 4) {
    const double corners[3][2] = {{x, y}, {x + 80, y}, {x + 40, y + 80}};
    const int colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
      // Flag 0 starts a new triangle. The two vertices that complete it carry a flag byte as well,
      // so each record has the same layout.
      p.Put(0, 1);
      p.Point(corners[i][0], corners[i][1]);
      p.Rgb(colors[i][0], colors[i][1], colors[i][2]);
    }
  } else if (type == 5) {
    // Two rows of two vertices, the lower row first, in keeping with VerticesPerRow 2 in
    // MeshStream.
    const double corners[4][2] = {{x, y}, {x + 80, y}, {x, y + 80}, {x + 80, y + 80}};
    for (int i = 0; i < 4; ++i) {
      p.Point(corners[i][0], corners[i][1]);
      // The steps of 80 keep each component within a byte: the last vertex, i = 3, gets (240, 15,
      // 128).
      p.Rgb(i * 80, 255 - i * 80, 128);
    }
  } else {
    // One patch: its boundary points in order around the square, then
    // (type 7) the four inner points.
    p.Put(0, 1);
    // Control points at thirds of each side make the curves straight lines traced at an even pace,
    // so the patch is exactly the square.
    const double s = 80.0 / 3;
    const double boundary[12][2] = {{x, y},         {x, y + s},         {x, y + 2 * s}, {x, y + 80},
                                    {x + s, y + 80}, {x + 2 * s, y + 80}, {x + 80, y + 80}, {x + 80, y + 2 * s},
                                    {x + 80, y + s}, {x + 80, y},         {x + 2 * s, y}, {x + s, y}};
    for (const auto& point : boundary) p.Point(point[0], point[1]);
    if (type == 7) {
      const double inner[4][2] = {{x + s, y + s}, {x + s, y + 2 * s}, {x + 2 * s, y + 2 * s}, {x + 2 * s, y + s}};
      for (const auto& point : inner) p.Point(point[0], point[1]);
    }
    // The four corner colors come after all the points. They belong to boundary points 0, 3, 6 and
    // 9: red at the lower left, green at the upper left, blue at the upper right and yellow at the
    // lower right.
    p.Rgb(255, 0, 0);
    p.Rgb(0, 255, 0);
    p.Rgb(0, 0, 255);
    p.Rgb(255, 255, 0);
  }
  return p.bytes;
}

// The square of shading i (1 to 7) on the page of all seven.
std::pair<double, double> Square(int i) { return {10 + 100.0 * ((i - 1) % 4), 10 + 100.0 * ((i - 1) / 4)}; }

// Builds the resources for the page that AllSevenContent paints. Shading i is placed inside
// Square(i), so the geometry here and the clips there must change together.
QPDFObjectHandle AllSevenShadings(QPDF& pdf) {
  auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
  QPDFObjectHandle shadings = QPDFObjectHandle::newDictionary();
  // A type 1 shading has the unit square as its default domain. The matrix scales it by 80 and
  // moves it to (10, 10), which is the first square.
  QPDFObjectHandle one = parse("<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [80 0 0 80 10 10] >>");
  // The function is entered with x and y on the stack. pop drops y, dup doubles x and 0 is pushed,
  // so the color is (x, x, 0): the middle of the square, at x = 0.5, is a dark yellow of (0.5,
  // 0.5, 0).
  one.replaceKey("/Function", Calculator(pdf, "[0 1 0 1]", "[0 1 0 1 0 1]", "{ pop dup 0 }"));
  shadings.replaceKey("/Sh1", pdf.makeIndirectObject(one));
  // The axis runs from x = 110 to x = 190, the full width of the second square, so the square is
  // covered without an Extend entry.
  shadings.replaceKey("/Sh2", pdf.makeIndirectObject(parse(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB "
                                                                       "/Coords [110 0 190 0] /Function ") +
                                                           kRedToBlue + " >>")));
  // The circles are centered on the third square, which spans 210 to 290 by 10 to 90. The outer
  // radius of 40 just touches its sides, and extending the end fills the corners. The space is
  // DeviceGray, hence a function with one output.
  shadings.replaceKey("/Sh3", pdf.makeIndirectObject(parse(
                                  "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [250 50 0 250 50 40] "
                                  "/Extend [false true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] "
                                  "/N 1 >> >>")));
  for (int type = 4; type <= 7; ++type) {
    const auto [x, y] = Square(type);
    // A new qpdf stream is already an indirect object, so it goes into the dictionary directly,
    // where the dictionaries above are first made indirect.
    shadings.replaceKey("/Sh" + std::to_string(type), MeshStream(pdf, type, MeshData(type, x, y)));
  }
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Shading", shadings);
  return resources;
}

// The sh operator paints the whole current clip, so each shading is clipped to its own square
// first; otherwise the extended radial one would cover its neighbors. q and Q undo each clip,
// since clips intersect and two separate squares would leave nothing to paint.
std::string AllSevenContent() {
  std::string content;
  for (int i = 1; i <= 7; ++i) {
    const auto [x, y] = Square(i);
    content += "q " + std::to_string(x) + " " + std::to_string(y) + " 80 80 re W n /Sh" + std::to_string(i) + " sh Q\n";
  }
  return content;
}

// Pixels of a page drawn in RGB at 72 dpi.
struct Rgb {
  // The data holds three bytes per pixel, row by row from the top of the page down.
  int width = 0, height = 0;
  std::string data;
  // The pixel holding the page point (x, y).
  std::array<int, 3> At(double x, double y) const {
    // At 72 dpi one pixel is one point. PDF counts y from the bottom and the image counts rows
    // from the top, so on a page 400 high the point y = 200 is in row 199. The point must lie on
    // the page, as the index is not checked.
    const int column = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
    const auto* p = reinterpret_cast<const unsigned char*>(&data[(static_cast<std::size_t>(row) * width + column) * 3]);
    return {p[0], p[1], p[2]};
  }
};

// Draws the first page with pdftoppm and reads the binary PPM it leaves. With -singlefile the
// output is named stem.ppm with no page number added. A failed run, another format or a short file
// gives no value, which callers must test for.
std::optional<Rgb> DrawRgb(const std::string& pdf, const std::string& stem) {
  if (Run("pdftoppm -r 72 -singlefile '" + pdf + "' '" + stem + "'") != 0) return std::nullopt;
  const std::string data = Slurp(stem + ".ppm");
  std::istringstream header(data);
  std::string magic;
  int max = 0;
  Rgb rgb;
  header >> magic >> rgb.width >> rgb.height >> max;
  if (magic != "P6" || max != 255) return std::nullopt;
  // Exactly one whitespace byte separates the header from the pixels, so the offset moves on by
  // one. Skipping whitespace with the stream instead could swallow first pixels whose bytes happen
  // to look like spaces.
  rgb.data = data.substr(static_cast<std::size_t>(header.tellg()) + 1);
  // At relies on this size, since it indexes the data from the width and height alone.
  if (rgb.data.size() != static_cast<std::size_t>(rgb.width) * rgb.height * 3) return std::nullopt;
  return rgb;
}

// What an engine call raised: its code and message, 0 when none.
struct Raised {
  // Zero stands for a call that returned normally, so a test expecting an error also fails when
  // there was none.
  kestrel::ASErrorCode code = 0;
  std::string message;
};

// Runs the body under an exception frame and turns a library error into a value that can be
// compared. The frame has to be in place before the body calls the engine. Exceptions of other
// types pass through and fail the test.
template <class Body>
Raised EngineCall(Body&& body) {
  kestrel::EngineExceptionFrame frame;
  try {
    body();
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    return {e.errorCode, e.what()};
  }
  return {};
}

// A shading read by the engine, released at the end.
struct EngineShading {
  // The object owns this handle and releases it in its destructor, so it must not be copied: two
  // owners would release the same handle.
  kestrel::PDEShading handle = nullptr;
  explicit EngineShading(CosObj object) {
    // The constructor and the destructor each open their own frame, because this one ends with the
    // constructor. If the engine refuses the shading, the constructor throws and the destructor
    // does not run, so there is nothing to release.
    kestrel::EngineExceptionFrame frame;
    handle = binding::PDFEditWrite::ShadingFromCosObj(&object);
  }
  ~EngineShading() {
    kestrel::EngineExceptionFrame frame;
    binding::PDFEditRead::ReleaseObject(handle);
  }
  // The color the engine evaluates at a point, or none.
  std::vector<float> At(double x, double y) const {
    kestrel::EngineExceptionFrame frame;
    float out[8];
    // The result is the number of components written to out, which has room for eight. Zero means
    // that the shading paints nothing at this point, and it becomes an empty vector that tests
    // check as such.
    const kestrel::ASInt32 n = binding::PDFEditRead::ShadingEvaluate(handle, x, y, out, 8);
    return std::vector<float>(out, out + n);
  }
};

// The fixture for every test here. It writes small files with qpdf, reads their patterns through
// the exports, and counts the engine's content objects around each test, so a reference that is
// not given back fails the test that lost it.
class Patterns : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Taken after the base class has set the library up, so objects that setup makes are not
    // counted against the test.
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    // The base teardown must come before the count, so that what it gives back is gone when the
    // numbers are compared.
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // A page filling a square with the pattern /P0 its resources give.
  std::string PatternFile(const std::string& name, const std::string& pattern,
                          const std::function<void(QPDF&, QPDFObjectHandle&)>& extra = {}) {
    // The content selects the Pattern space and then names /P0 as the fill color. The pattern is
    // made indirect before extra sees it, so extra can add entries that parsed text cannot hold,
    // such as streams.
    const std::string file = dir.File(name);
    WritePdf(file, {MadePage{{"/Pattern cs /P0 scn 0 0 100 100 re f"}, [&](QPDF& pdf) {
                               QPDFObjectHandle p = pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, pattern));
                               if (extra) extra(pdf, p);
                               QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                               resources.replaceKey("/Pattern", QPDFObjectHandle::newDictionary({{"/P0", p}}));
                               return resources;
                             }}});
    return file;
  }

  // The pattern of the fill color of the file's first element, as .NET
  // receives it: its class and object.
  host::Proxy PatternOf(const std::string& file) {
    // The document goes into the fixture's list so that it stays open while the test uses the
    // returned pattern. The page, content and element are released on return. Tests also reach the
    // same document through documents.back().
    documents.push_back(Open(file));
    std::unique_ptr<CPage> page = Page(documents.back().get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
    CSharp_Path_GraphicState_get(static_cast<kestrel::CPath*>(path.get()));
    auto* state = host::Expect<CGraphicState>(FactoryClass::GraphicState);
    CSharp_GraphicState_FillColor_get(state);
    auto* color = host::Expect<CColor>(FactoryClass::Color);
    CSharp_Color_Pattern_get(color);
    EXPECT_EQ(host::Proxies().size(), 1u);
    if (host::Proxies().empty()) return {FactoryClass::Pattern, nullptr, 0};
    // The class is what several tests want to examine, so the proxy is read as it stands instead
    // of being demanded as one class. KeepNext then takes it off the list, leaving later checks
    // for stray proxies meaningful. When none arrived, the null object returned above lets the
    // caller's assertion fail cleanly.
    host::Proxy proxy = host::Proxies().front();
    host::KeepNext();
    return proxy;
  }

  // A new function of one input and three outputs, shared as a list holds it.
  FunctionPtr RedToBlue() {
    // The same function as kRedToBlue, made through the exports instead of read from a file. The
    // shared pointer is given a clone to own, and not the object the host received.
    std::vector<double> domain{0, 1}, c0{1, 0, 0}, c1{0, 0, 1};
    CSharp_new_ExponentialFunction(&domain, 3, &c0, &c1, 1);
    auto* made = host::Expect<CFunction>(FactoryClass::ExponentialFunction);
    return FunctionPtr(made->QM_SWIG_Internal_Clone());
  }

  CColorSpace* DeviceRGB() {
    CSharp_NamedColorSpace_MakeDeviceRGB();
    return host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  }

  // The space is DeviceRGB, so the functions passed should come from RedToBlue or give three
  // outputs in the same way. By default the axis is 100 units long and starts at the origin.
  CAxialShadingPattern* NewAxial(const FunctionPtrVector& functions, std::vector<CPoint> coords = {{0, 0}, {100, 0}}) {
    FunctionPtrVector list = functions;
    CSharp_new_AxialShadingPattern(DeviceRGB(), &coords, &list);
    return host::Expect<CAxialShadingPattern>(FactoryClass::AxialShadingPattern);
  }

  // Goes through the base class's export whatever the pattern's real kind, so it also shows that
  // the derived text is reached from there.
  static std::string Text(CPattern* pattern) { return Narrow(host::TakeBstr(CSharp_Pattern_ToString(pattern))); }
  static CosObj ShadingDict(CPattern* pattern) {
    kestrel::EngineExceptionFrame frame;
    return binding::Cos::DictGetByText(pattern->GetCosObj(), "Shading");
  }
  static std::string ObjectText(CosObj object) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::test::ObjectText(object);
  }
  // Gives the entry as the engine writes it, with reals keeping a decimal point, as in "[ 0.0 0.0
  // 100.0 0.0 ]". Comparing these texts checks the values and their stored form together.
  static std::string Entry(CosObj dict, const char* key) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::test::ObjectText(binding::Cos::DictGetByText(dict, key));
  }
  // The number the scratch document gives its next indirect object: it
  // moves by one for each object made.
  static kestrel::ASInt32 NextScratchNumber() {
    // Makes an indirect dictionary, notes its number and destroys it. The number is not handed out
    // again, so two calls with nothing between them differ by exactly one, and any larger step
    // counts objects made in between.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc doc = binding::PDModel::GetCosDoc(kestrel::CLibrary::GetScratchDocument());
    const CosObj probe = binding::Cos::NewDict(doc, 1, 0);
    const kestrel::ASInt32 number = binding::Cos::ObjGetNumber(probe);
    binding::Cos::ObjDestroy(probe);
    return number;
  }

  // Members are destroyed in reverse order, so the documents close before the directory holding
  // their files goes. Keep this order if members are added.
  testpdf::TempDir dir;
  std::vector<Document> documents;
  long live = 0;
};

// ---- kinds and texts of patterns read from files ----

TEST_F(Patterns, APatternsKindFollowsItsTypes) {
  // The kind rests on two entries. PatternType 2 with ShadingType 2 gives the axial class and
  // PatternType 2 with ShadingType 3 the general shading class, while a missing type of either
  // sort leaves a plain Pattern, even when the shading is otherwise complete.
  const std::string axialShading = std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ") +
                                   kRedToBlue + " >>";
  struct Case {
    const char* name;
    std::string pattern;
    FactoryClass cls;
    const char* text;
  } cases[] = {
      {"tiling", "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>",
       FactoryClass::Pattern, "[ Pattern ]"},
      {"axial", "<< /PatternType 2 /Shading " + axialShading + " >>", FactoryClass::AxialShadingPattern, nullptr},
      {"radial",
       std::string("<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 50] "
                   "/Function ") +
           kRedToBlue + " >> >>",
       FactoryClass::ShadingPattern, "[ ShadingPattern ]"},
      {"no pattern type", "<< /Shading " + axialShading + " >>", FactoryClass::Pattern, "[ Pattern ]"},
      {"no shading type",
       std::string("<< /PatternType 2 /Shading << /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ") + kRedToBlue +
           " >> >>",
       FactoryClass::Pattern, "[ Pattern ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file takes the case's name, because the documents of earlier cases are still open in the
    // fixture and must not be overwritten.
    const host::Proxy proxy = PatternOf(PatternFile(std::string(c.name) + ".pdf", c.pattern));
    ASSERT_NE(proxy.object, nullptr);
    EXPECT_EQ(proxy.cls, c.cls);
    // Every kind answers through the base class's export with its own text.
    auto* pattern = static_cast<CPattern*>(proxy.object);
    // The axial case has no text here, as its long form is checked in full by a test of its own.
    if (c.text != nullptr) {
      EXPECT_EQ(Text(pattern), c.text);
    }
    EXPECT_TRUE(host::NoPending());
  }
}

TEST_F(Patterns, AStreamShadingPatternIsAShadingPattern) {
  // A type 4 shading is a stream; its pattern is a plain shading pattern
  // whose entries come from the stream's dictionary.
  const std::string file = PatternFile("mesh.pdf", "<< /PatternType 2 >>", [](QPDF& pdf, QPDFObjectHandle& pattern) {
    // A stream has to be an indirect object and cannot be written inside the parsed pattern text,
    // so it is added through the extra step.
    pattern.replaceKey("/Shading", MeshStream(pdf, 4, MeshData(4, 0, 0)));
  });
  const host::Proxy proxy = PatternOf(file);
  ASSERT_EQ(proxy.cls, FactoryClass::ShadingPattern);
  auto* pattern = static_cast<CShadingPattern*>(proxy.object);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ShadingPattern_ToString(pattern))), "[ ShadingPattern ]");
  CSharp_ShadingPattern_ColorSpace_get(pattern);
  auto* space = host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ColorSpace_Name_get(space))), "DeviceRGB");
}

TEST_F(Patterns, ATilingPatternCannotBecomeAColor) {
  // A tiling pattern as files hold it: a stream of its cell's content.
  const std::string file = dir.File("tiling.pdf");
  WritePdf(file, {MadePage{{"/Pattern cs /P0 scn 0 0 100 100 re f"}, [](QPDF& pdf) {
                             QPDFObjectHandle cell = pdf.newStream("0 0 5 5 re f");
                             cell.getDict().replaceKey(
                                 "/PatternType", QPDFObjectHandle::newInteger(1));
                             for (const char* entry : {"/PaintType 1", "/TilingType 1", "/XStep 10", "/YStep 10"}) {
                               const std::string text(entry);
                               // Splits an entry such as "/XStep 10" at its space into the key
                               // "/XStep" and the value text "10", which is then parsed as a PDF
                               // object.
                               const std::size_t space = text.find(' ');
                               cell.getDict().replaceKey(text.substr(0, space),
                                                         QPDFObjectHandle::parse(text.substr(space + 1)));
                             }
                             cell.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
                             QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                             resources.replaceKey("/Pattern", QPDFObjectHandle::newDictionary({{"/P0", cell}}));
                             return resources;
                           }}});
  const host::Proxy proxy = PatternOf(file);
  ASSERT_EQ(proxy.cls, FactoryClass::Pattern);
  EXPECT_EQ(Text(static_cast<CPattern*>(proxy.object)), "[ Pattern ]");
  CSharp_Pattern_PDFObject_get(static_cast<CPattern*>(proxy.object));
  EXPECT_NE(host::Expect<kestrel::CPDFObject>(FactoryClass::PDFStream), nullptr);
  // Reading a tiling pattern works, but making a color from it is refused with an application
  // error and no object is handed out. A null pattern, below, is refused as a null argument
  // instead, so the two failures stay distinct for .NET callers.
  CSharp_new_Color__SWIG_4(static_cast<CPattern*>(proxy.object));
  host::ExpectPending(Kind::Application, "Creating a color for this pattern type is not yet implemented.");
  EXPECT_TRUE(host::Proxies().empty());
  CSharp_new_Color__SWIG_4(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPattern const & type is null");
}

TEST_F(Patterns, TheAxialTextNamesEveryEntry) {
  const std::string file = PatternFile(
      "text.pdf", std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 "
                              "0] /Extend [true false] /AntiAlias false /Function ") +
                      kRedToBlue + " >> >>");
  const host::Proxy proxy = PatternOf(file);
  ASSERT_EQ(proxy.cls, FactoryClass::AxialShadingPattern);
  auto* axial = static_cast<CAxialShadingPattern*>(proxy.object);
  const std::string text = Narrow(host::TakeBstr(CSharp_AxialShadingPattern_ToString(axial)));
  // The file sets AntiAlias and Extend but not Domain, so the text has parts for the first two and
  // none for the third. The Domain inside the Function part belongs to the function, not to the
  // shading.
  EXPECT_EQ(text,
            "[ AxialShadingPattern, ColorSpace=DeviceRGB, AntiAlias=False, Coords=[ ( 0,0 ), ( 100,0 ) ], "
            "Function=[ [ ExponentialFunction, NInputs=1, NOutputs=3, Domain=[ 0, 1 ], N=1, C0=[ 1, 0, 0 ], "
            "C1=[ 0, 0, 1 ] ] ], Extend=[ True, False ] ]");
  // The base class's export gives the same text.
  EXPECT_EQ(Text(axial), text);
}

TEST_F(Patterns, MalformedEntriesGiveTheirGettersMessages) {
  // Each array has the wrong length: Coords has three numbers, not four, Domain and Extend have
  // one each, not two, and BBox has three, not four. The pattern is still read as an axial one,
  // because the lengths are checked when a getter is called.
  const std::string file = PatternFile(
      "bad.pdf", std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100] "
                             "/Domain [0] /Extend [true] /BBox [0 0 10] /Function ") +
                     kRedToBlue + " >> >>");
  auto* axial = static_cast<CAxialShadingPattern*>(PatternOf(file).object);
  ASSERT_NE(axial, nullptr);
  // The vectors that getters return belong to the caller, hence the delete, which does nothing for
  // the null that a failed call gives. The text export reports the bounding box although Coords is
  // wrong too, so this table also fixes which error comes first.
  const std::pair<std::function<void()>, const char*> calls[] = {
      {[&] { delete CSharp_AxialShadingPattern_Coords_get(axial); }, "invalid coordinate size"},
      {[&] { delete CSharp_AxialShadingPattern_Domain_get(axial); }, "invalid domain size"},
      {[&] { delete CSharp_AxialShadingPattern_Extend_get(axial); }, "invalid extend size"},
      {[&] { CSharp_ShadingPattern_BoundingBox_get(axial); }, "invalid bounding box size"},
      {[&] { host::TakeBstr(CSharp_AxialShadingPattern_ToString(axial)); }, "invalid bounding box size"},
  };
  for (const auto& [call, message] : calls) {
    // Each call must leave exactly the expected exception pending, which is taken before the next
    // call so that errors do not run together.
    call();
    host::ExpectPending(Kind::Application, message);
  }
  // The other getters still answer.
  EXPECT_EQ(CSharp_ShadingPattern_AntiAlias_get(axial), 0u);
  delete CSharp_AxialShadingPattern_Function_get(axial);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Patterns, AnAxialPatternWithoutAFunctionHasNone) {
  const std::string file = PatternFile(
      "nofunction.pdf", "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >> >>");
  auto* axial = static_cast<CAxialShadingPattern*>(PatternOf(file).object);
  ASSERT_NE(axial, nullptr);
  // A missing Function comes back as an empty list and not as null, which differs from the
  // optional Domain and Extend. Callers can therefore walk the list without a null check.
  std::unique_ptr<FunctionPtrVector> functions(CSharp_AxialShadingPattern_Function_get(axial));
  ASSERT_NE(functions, nullptr);
  EXPECT_TRUE(functions->empty());
  EXPECT_TRUE(host::NoPending());
}

// ---- new axial patterns ----

TEST_F(Patterns, ANewAxialPatternsDictionaries) {
  const FunctionPtr f = RedToBlue();
  CAxialShadingPattern* one = NewAxial({f});
  // The upcast exports must return the address that C++ gives the base class, since .NET hands
  // that pointer to the base class's exports.
  EXPECT_EQ(CSharp_AxialShadingPatternUpcast(one), static_cast<CShadingPattern*>(one));
  EXPECT_EQ(CSharp_ShadingPatternUpcast(one), static_cast<CPattern*>(one));
  const CosObj shading = ShadingDict(one);
  EXPECT_EQ(Entry(one->GetCosObj(), "Type"), "/Pattern");
  EXPECT_EQ(Entry(one->GetCosObj(), "PatternType"), "2");
  EXPECT_EQ(Entry(shading, "ShadingType"), "2");
  EXPECT_EQ(Entry(shading, "ColorSpace"), "/DeviceRGB");
  EXPECT_EQ(Entry(shading, "Coords"), "[ 0.0 0.0 100.0 0.0 ]");
  {
    kestrel::EngineExceptionFrame frame;
    // The function's own object, not a copy; nothing else written.
    EXPECT_TRUE(binding::Cos::ObjEqual(binding::Cos::DictGetByText(shading, "Function"), f->GetCosObj()));
    EXPECT_FALSE(binding::Cos::ObjIsIndirect(binding::Cos::DictGetByText(shading, "ColorSpace")));
    for (const char* key : {"Domain", "Extend", "Background", "BBox", "AntiAlias"}) {
      EXPECT_FALSE(binding::Cos::DictHasKeyByText(shading, key)) << key;
    }
  }
  // An absent optional entry is no error. The getters for vectors return null, those for a box or
  // a color return 0 without handing out a proxy, and AntiAlias reads as 0.
  EXPECT_EQ(CSharp_AxialShadingPattern_Domain_get(one), nullptr);
  EXPECT_EQ(CSharp_AxialShadingPattern_Extend_get(one), nullptr);
  EXPECT_EQ(CSharp_ShadingPattern_BoundingBox_get(one), 0);
  EXPECT_EQ(CSharp_ShadingPattern_BackgroundColor_get(one), 0);
  EXPECT_EQ(CSharp_ShadingPattern_AntiAlias_get(one), 0u);
  EXPECT_TRUE(host::Proxies().empty());
  const std::string text = Narrow(host::TakeBstr(CSharp_AxialShadingPattern_ToString(one)));
  // The function's own text ends the list: no Domain or Extend follow.
  const std::string tail = "C1=[ 0, 0, 1 ] ] ] ]";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find(", Extend="), std::string::npos);

  const FunctionPtr g = RedToBlue();
  // One function is stored by itself, as checked above, while two are stored as an array in the
  // order given. The getter returns a list in both cases.
  CAxialShadingPattern* two = NewAxial({f, g});
  std::unique_ptr<FunctionPtrVector> functions(CSharp_AxialShadingPattern_Function_get(two));
  ASSERT_EQ(functions->size(), 2u);
  kestrel::EngineExceptionFrame frame;
  const CosObj array = binding::Cos::DictGetByText(ShadingDict(two), "Function");
  ASSERT_EQ(binding::Cos::ObjGetType(array), kestrel::kCosArray);
  EXPECT_TRUE(binding::Cos::ObjEqual((*functions)[0]->GetCosObj(), f->GetCosObj()));
  EXPECT_TRUE(binding::Cos::ObjEqual((*functions)[1]->GetCosObj(), g->GetCosObj()));
}

TEST_F(Patterns, ARefusedConstructorMakesNothing) {
  const FunctionPtr f = RedToBlue();
  // Identity is a named function, which a shading does not accept. It goes into a list here to
  // show that each function is checked, not just the first.
  CSharp_NamedFunction_MakeIdentity();
  auto* identity = host::Expect<CFunction>(FactoryClass::NamedFunction);
  const FunctionPtr named(identity->QM_SWIG_Internal_Clone());
  // A Pattern space, read from a page that paints with one.
  const host::Proxy pattern = PatternOf(PatternFile("p.pdf", "<< /PatternType 1 /PaintType 1 /TilingType 1 "
                                                             "/BBox [0 0 10 10] /XStep 10 /YStep 10 >>"));
  ASSERT_NE(pattern.object, nullptr);
  CColorSpace* patternSpace = nullptr;
  {
    // Walks from the page to the path's fill color in the document that PatternOf has just opened,
    // and takes the color's space. The space itself is used below as an argument the constructor
    // must refuse.
    std::unique_ptr<CPage> page = Page(documents.back().get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
    CSharp_Path_GraphicState_get(static_cast<kestrel::CPath*>(path.get()));
    CSharp_GraphicState_FillColor_get(host::Expect<CGraphicState>(FactoryClass::GraphicState));
    CSharp_Color_Space_get(host::Expect<CColor>(FactoryClass::Color));
    patternSpace = host::Expect<CColorSpace>(FactoryClass::ColorSpace);
  }
  CColorSpace* rgb = DeviceRGB();
  using Points = std::vector<CPoint>;
  // Each case has one thing wrong and is valid otherwise, so its message can come from one check
  // alone. The list {f, named} puts the refused function after a good one, so a constructor that
  // stored functions as it checked them would be caught by the count below.
  struct Case {
    CColorSpace* space;
    Points coords;
    FunctionPtrVector functions;
    Kind kind;
    const char* message;
  } cases[] = {
      {rgb, Points{{0, 0}}, {f}, Kind::Application, "Axial shading patterns require two coordinates"},
      {rgb, Points{{0, 0}, {1, 0}, {2, 0}}, {f}, Kind::Application, "Axial shading patterns require two coordinates"},
      {rgb, Points{{0, 0}, {1, 0}}, {}, Kind::Application, "There must be at least one function"},
      {rgb, Points{{0, 0}, {1, 0}}, {f, named}, Kind::Application,
       "Named function Identity not permitted in this context"},
      {patternSpace, Points{{0, 0}, {1, 0}}, {f}, Kind::Application,
       "Can't set a pattern's color space to a Pattern color space type"},
      {nullptr, Points{{0, 0}, {1, 0}}, {f}, Kind::ArgumentNull, "Attempt to dereference null CColorSpace *"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.message);
    // If the probe gets number n here and the refused constructor made nothing, the next probe
    // gets n + 1. A dictionary made before the arguments were checked would push it to n + 2 or
    // more.
    const kestrel::ASInt32 before = NextScratchNumber();
    CSharp_new_AxialShadingPattern(c.space, &c.coords, &c.functions);
    host::ExpectPending(c.kind, c.message);
    EXPECT_TRUE(host::Proxies().empty());
    EXPECT_EQ(NextScratchNumber(), before + 1);  // the probe's own object only
  }
  Points coords{{0, 0}, {1, 0}};
  FunctionPtrVector functions{f};
  // A null vector is caught at the export, before any of its contents are looked at, and the
  // message names the C++ parameter type.
  CSharp_new_AxialShadingPattern(rgb, nullptr, &functions);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint > const & type is null");
  CSharp_new_AxialShadingPattern(rgb, &coords, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<boost::shared_ptr<CFunction > > const & type is null");
}

TEST_F(Patterns, ARefusedSetterLeavesTheDictionaries) {
  const FunctionPtr f = RedToBlue(), g = RedToBlue();
  CSharp_NamedFunction_MakeIdentity();
  const FunctionPtr named(host::Expect<CFunction>(FactoryClass::NamedFunction)->QM_SWIG_Internal_Clone());
  CAxialShadingPattern* axial = NewAxial({f, g});
  std::vector<double> domain{0, 1};
  // Domain and Extend are filled in first, so that the dictionary compared below has every entry a
  // refused setter might disturb.
  CSharp_AxialShadingPattern_Domain_set(axial, &domain);
  kestrel::interop::BoolVector extend;
  const bool flags[] = {true, false};
  extend.insert(0, flags, 2);
  CSharp_AxialShadingPattern_Extend_set(axial, &extend);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Entry(ShadingDict(axial), "Extend"), "[ true false ]");
  const std::string text = Narrow(host::TakeBstr(CSharp_AxialShadingPattern_ToString(axial)));
  // The optional parts follow the functions, Domain before Extend, and numbers print without a
  // decimal part.
  const std::string tail = ", Domain=[ 0, 1 ], Extend=[ True, False ] ]";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  const std::string before = ObjectText(ShadingDict(axial));

  // The two good functions come before the refused one and in the opposite order to those stored.
  // A setter that wrote while it checked would leave a changed array, and the comparison of texts
  // would show it.
  FunctionPtrVector mixed{g, f, named}, none;
  std::vector<double> three{0, 1, 2};
  std::vector<CPoint> onePoint{{5, 5}};
  kestrel::interop::BoolVector oneFlag;
  oneFlag.insert(0, flags, 1);
  const std::pair<std::function<void()>, const char*> calls[] = {
      {[&] { CSharp_AxialShadingPattern_Function_set(axial, &mixed); },
       "Named function Identity not permitted in this context"},
      {[&] { CSharp_AxialShadingPattern_Function_set(axial, &none); }, "There must be at least one function"},
      {[&] { CSharp_AxialShadingPattern_Domain_set(axial, &three); },
       "Axial shading pattern requires two elements in the domain"},
      {[&] { CSharp_AxialShadingPattern_Extend_set(axial, &oneFlag); },
       "Axial shading pattern requires two elements in the extend"},
      {[&] { CSharp_AxialShadingPattern_Coords_set(axial, &onePoint); }, "Axial shading patterns require two coordinates"},
      {[&] { CSharp_ShadingPattern_ColorSpace_set(axial, nullptr); }, nullptr},
  };
  // A null message marks the call with a null color space, which raises a null argument error
  // where the others raise application errors. After each call the whole shading must read exactly
  // as before.
  for (const auto& [call, message] : calls) {
    call();
    if (message != nullptr) {
      host::ExpectPending(Kind::Application, message);
    } else {
      host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColorSpace *");
    }
    EXPECT_EQ(ObjectText(ShadingDict(axial)), before) << (message ? message : "null space");
  }
  // Null means different things to different setters. Coords and Function are required entries, so
  // null is an error for them, while for Domain and Extend below it removes the entry.
  CSharp_AxialShadingPattern_Coords_set(axial, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CPoint >");
  CSharp_AxialShadingPattern_Function_set(axial, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<boost::shared_ptr<CFunction > >");

  // One function replaces the array whole, and null removes the optional keys.
  FunctionPtrVector single{g};
  CSharp_AxialShadingPattern_Function_set(axial, &single);
  CSharp_AxialShadingPattern_Domain_set(axial, nullptr);
  CSharp_AxialShadingPattern_Extend_set(axial, nullptr);
  ASSERT_TRUE(host::NoPending());
  kestrel::EngineExceptionFrame frame;
  // With one function the entry is the function itself again, not an array of one.
  EXPECT_TRUE(binding::Cos::ObjEqual(binding::Cos::DictGetByText(ShadingDict(axial), "Function"), g->GetCosObj()));
  EXPECT_FALSE(binding::Cos::DictHasKeyByText(ShadingDict(axial), "Domain"));
  EXPECT_FALSE(binding::Cos::DictHasKeyByText(ShadingDict(axial), "Extend"));
}

TEST_F(Patterns, BoundingBoxesAndBackgrounds) {
  CAxialShadingPattern* axial = NewAxial({RedToBlue()});
  // The larger corner is passed first, yet the entry holds the lower left corner and then the
  // upper right one, as a PDF rectangle normally does.
  kestrel::CRect box(110, 220, 10, 20);
  CSharp_ShadingPattern_BoundingBox_set(axial, &box);
  EXPECT_EQ(Entry(ShadingDict(axial), "BBox"), "[ 10.0 20.0 110.0 220.0 ]");
  CSharp_ShadingPattern_BoundingBox_get(axial);
  auto* read = host::Expect<kestrel::CRect>(FactoryClass::Rect);
  EXPECT_EQ(read->LLx, 10);
  EXPECT_EQ(read->URy, 220);
  {
    // Stored inverted, it reads back normalised.
    kestrel::EngineExceptionFrame frame;
    std::vector<double> inverted{110, 220, 10, 20};
    // Writes the entry directly, past the setter, to get the inverted order that a file might
    // hold.
    kestrel::PutDoubleVectorInCosDict(ShadingDict(axial), "BBox", inverted);
  }
  CSharp_ShadingPattern_BoundingBox_get(axial);
  read = host::Expect<kestrel::CRect>(FactoryClass::Rect);
  EXPECT_EQ(read->LLx, 10);
  EXPECT_EQ(read->LLy, 20);
  EXPECT_EQ(read->URx, 110);
  // The length must be exactly four. Three numbers show that a short array is refused, and five
  // that a long one is not quietly cut.
  for (const std::vector<double>& wrong : {std::vector<double>{1, 2, 3}, std::vector<double>{1, 2, 3, 4, 5}}) {
    {
      kestrel::EngineExceptionFrame frame;
      kestrel::PutDoubleVectorInCosDict(ShadingDict(axial), "BBox", wrong);
    }
    CSharp_ShadingPattern_BoundingBox_get(axial);
    host::ExpectPending(Kind::Application, "invalid bounding box size");
  }
  // Null removes the entry even though it holds five numbers at this point, and the getter then
  // reports no box instead of an error.
  CSharp_ShadingPattern_BoundingBox_set(axial, nullptr);
  EXPECT_EQ(CSharp_ShadingPattern_BoundingBox_get(axial), 0);

  CSharp_new_Color__SWIG_1(0.1, 0.5, 1);
  CSharp_ShadingPattern_BackgroundColor_set(axial, host::Expect<CColor>(FactoryClass::Color));
  CSharp_ShadingPattern_BackgroundColor_get(axial);
  auto* background = host::Expect<CColor>(FactoryClass::Color);
  std::unique_ptr<std::vector<double>> values(CSharp_Color_Value_get(background));
  // As the color holds them: at fixed-point precision.
  ASSERT_EQ(values->size(), 3u);
  // 0.1 has no exact binary form and is compared with a tolerance, while 1 is exact and is
  // compared as such.
  EXPECT_NEAR((*values)[0], 0.1, 1e-4);
  EXPECT_EQ((*values)[2], 1);
  const std::string before = Entry(ShadingDict(axial), "Background");
  // A gray color does not fit a DeviceRGB shading. The refusal must leave the background that was
  // set before in place.
  CSharp_new_Color__SWIG_0(0.5);
  CSharp_ShadingPattern_BackgroundColor_set(axial, host::Expect<CColor>(FactoryClass::Color));
  host::ExpectPending(Kind::Application, "Color space of the color does not match that of the shading");
  EXPECT_EQ(Entry(ShadingDict(axial), "Background"), before);
  // The flag is stored as a boolean, so any nonzero number given here, such as 7, reads back as 1.
  CSharp_ShadingPattern_AntiAlias_set(axial, 7);
  EXPECT_EQ(CSharp_ShadingPattern_AntiAlias_get(axial), 1u);
  CSharp_ShadingPattern_BackgroundColor_set(axial, nullptr);
  EXPECT_EQ(CSharp_ShadingPattern_BackgroundColor_get(axial), 0);
}

TEST_F(Patterns, AnICCBasedShadingTakesABackgroundInItsOwnSpace) {
  // The test needs an sRGB profile at this path on the machine. The assertion stops it at once
  // when the file is missing, before an empty profile could cause a puzzling failure later.
  const std::string profile = Slurp("/usr/share/color/icc/sRGB.icc");
  ASSERT_FALSE(profile.empty());
  const std::string file = PatternFile(
      "icc.pdf", std::string("<< /PatternType 2 /Shading << /ShadingType 2 /Coords [0 0 100 0] /Function ") +
                     kRedToBlue + " >> >>",
      [&](QPDF& pdf, QPDFObjectHandle& pattern) {
        QPDFObjectHandle stream = pdf.newStream(profile);
        stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        // The handles share the underlying object, so replacing the key in the nested shading
        // changes the pattern that will be written.
        pattern.getKey("/Shading").replaceKey(
            "/ColorSpace", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream}));
      });
  auto* axial = static_cast<CAxialShadingPattern*>(PatternOf(file).object);
  ASSERT_NE(axial, nullptr);
  CSharp_ShadingPattern_ColorSpace_get(axial);
  auto* space = host::Expect<CColorSpace>(FactoryClass::ICCBasedColorSpace);
  // These three values are exact in binary, so the stored array can be compared as text.
  std::vector<double> values{0.25, 0.5, 0.75};
  CSharp_new_Color__SWIG_3(space, &values);
  CSharp_ShadingPattern_BackgroundColor_set(axial, host::Expect<CColor>(FactoryClass::Color));
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(Entry(ShadingDict(axial), "Background"), "[ 0.25 0.5 0.75 ]");
  // A device color is still refused there.
  CSharp_new_Color__SWIG_1(0.25, 0.5, 0.75);
  // This color has the same three numbers as the one accepted above, so the refusal shows that the
  // spaces themselves are compared and not just their component counts.
  CSharp_ShadingPattern_BackgroundColor_set(axial, host::Expect<CColor>(FactoryClass::Color));
  host::ExpectPending(Kind::Application, "Color space of the color does not match that of the shading");
}

TEST_F(Patterns, AColorHoldsTheOnlyReferencesOfItsSpaceAndPattern) {
  CAxialShadingPattern* axial = NewAxial({RedToBlue()});
  CSharp_new_Color__SWIG_4(axial);
  auto* color = host::Expect<CColor>(FactoryClass::Color);
  ASSERT_TRUE(host::NoPending());
  kestrel::PDEColorSpec colorSpec;
  {
    kestrel::EngineExceptionFrame frame;
    colorSpec = color->GetPDEColorSpec();
    // One reference each means that the color alone keeps the space and the pattern alive. A count
    // of two would be a reference someone took and still holds, which the fixture would then find
    // as a live object unless it was given back.
    EXPECT_EQ(kestrel::test::ContentObjectReferences(colorSpec.space), 1);
    EXPECT_EQ(kestrel::test::ContentObjectReferences(colorSpec.pattern), 1);
    EXPECT_EQ(binding::Core::AtomGetString(binding::PDFEditRead::ColorSpaceGetName(colorSpec.space)), std::string("Pattern"));
  }
  // The color's text nests the full text of the pattern it was made from, so the color has kept
  // the whole shading and not merely its kind.
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Color_ToString(color))),
            "[ space = Pattern, Pattern=" + Narrow(host::TakeBstr(CSharp_AxialShadingPattern_ToString(axial))) + " ]");
  CSharp_Color_Pattern_get(color);
  EXPECT_NE(host::Expect<CAxialShadingPattern>(FactoryClass::AxialShadingPattern), nullptr);
  // Disposal gives both back: the fixture checks no content object is left.
}

TEST_F(Patterns, DisposingAPatternDisposesWhatItHandedOut) {
  CAxialShadingPattern* axial = NewAxial({RedToBlue()});
  CSharp_Pattern_PDFObject_get(axial);
  auto* dict = host::Expect<kestrel::CPDFObject>(FactoryClass::PDFDict);
  // The vector belongs to this test and is freed by its pointer. The functions in it are tied to
  // the pattern, and that tie is what the rest of the test checks.
  std::unique_ptr<FunctionPtrVector> functions(CSharp_AxialShadingPattern_Function_get(axial));
  // After this call the pattern, the dictionary and the functions are all unusable, but using them
  // must raise an error and not crash. Each pending exception is taken before the next call, so
  // every count of one belongs to a single call.
  CSharp_AxialShadingPattern_DisposeChildren(axial);
  host::TakeBstr(CSharp_AxialShadingPattern_ToString(axial));
  EXPECT_EQ(host::TakePending().size(), 1u);
  CSharp_PDFObject_Indirect_get(dict);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_ANY_THROW((*functions)[0]->GetNInputs());  // the functions went with the pattern
}

// ---- painting with patterns and shadings ----

// pdftoppm's color along an axis against the engine's evaluation there.
void ExpectDrawnAsEvaluated(const Rgb& drawn, const EngineShading& shading, const std::vector<std::pair<double, double>>& points) {
  // Measured in steps of 255, so about three percent of the full range.
  constexpr int kTolerance = 8;  // pdftoppm's steps, dithering and rounding
  for (const auto& [x, y] : points) {
    const std::vector<float> color = shading.At(x, y);
    // An unpainted point has no components, and indexing into it below would read past the end.
    // The points passed in must therefore lie where the shading paints.
    ASSERT_FALSE(color.empty()) << x << "," << y;
    const std::array<int, 3> pixel = drawn.At(x, y);
    for (int i = 0; i < 3; ++i) {
      // A single component is gray and is expected in all three channels; otherwise component i
      // goes with channel i. An evaluated 0.25 becomes 63.75 and is rounded to 64.
      const int expected = static_cast<int>(std::lround(color[color.size() == 1 ? 0 : i] * 255));
      EXPECT_NEAR(pixel[i], expected, kTolerance) << "at " << x << "," << y << " component " << i;
    }
  }
}

TEST_F(Patterns, APageFilledWithANewAxialPatternDrawsAsTheEngineEvaluates) {
  const std::string in = dir.File("empty.pdf"), out = dir.File("axial.pdf");
  WritePdf(in, {MadePage{{""}, nullptr}});
  {
    Document doc = Open(in);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // The axis covers x from 100 to 400, while the rectangle below runs from 50 to 450. The strips
    // on both sides of the axis are thus filled with a pattern that does not reach them, which
    // lets the test look at an unextended shading.
    CAxialShadingPattern* axial = NewAxial({RedToBlue()}, {{100, 0}, {400, 0}});
    CSharp_new_Color__SWIG_4(axial);
    auto* color = host::Expect<CColor>(FactoryClass::Color);
    CSharp_new_Path__SWIG_0();
    auto* path = host::Expect<kestrel::CPath>(FactoryClass::Path);
    kestrel::CPoint corner(50, 100);
    CSharp_Path_AddRect(path, &corner, 400, 200);
    CSharp_Path_PaintOp_set(path, 2);
    CSharp_Path_GraphicState_get(path);
    auto* state = host::Expect<CGraphicState>(FactoryClass::GraphicState);
    // The color goes into the state and the state then goes back onto the path. Both steps come
    // before the path is added and cloned, so the two elements carry the same color.
    CSharp_GraphicState_FillColor_set(state, color);
    CSharp_Path_GraphicState_set(path, state);
    CSharp_Content_AddElement__SWIG_0(content.get(), path);
    // A second path in the same color shares the one pattern.
    CSharp_Path_Clone__SWIG_0(path);
    CSharp_Content_AddElement__SWIG_0(content.get(), host::Expect<kestrel::CPath>(FactoryClass::Path));
    // Writes the edited elements back into the page. It has to come before Save for the new paths
    // to be in the file.
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(out));
  {
    QPDF saved;
    saved.processFile(out.c_str());
    QPDFObjectHandle patterns =
        QPDFPageDocumentHelper(saved).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Pattern");
    ASSERT_TRUE(patterns.isDictionary());
    // Two paths use the color, but the page must list one pattern, so the writer recognizes the
    // second use as the same object.
    EXPECT_EQ(patterns.getKeys().size(), 1u);
  }
  // The saved page carries the pattern, its shading and function along.
  Document reopened = Open(out);
  const host::Proxy proxy = PatternOf(out);
  ASSERT_EQ(proxy.cls, FactoryClass::AxialShadingPattern);
  std::optional<Rgb> drawn = DrawRgb(out, dir.File("axial"));
  ASSERT_TRUE(drawn);
  kestrel::EngineExceptionFrame frame;
  EngineShading shading(ShadingDict(static_cast<CPattern*>(proxy.object)));
  // Before the axis, the shading is not extended: nothing there in the
  // engine's view, and pdftoppm leaves the page white.
  EXPECT_TRUE(shading.At(60, 200).empty());
  EXPECT_EQ(drawn->At(60, 200), (std::array<int, 3>{255, 255, 255}));
  // All the points lie between the ends of the axis and inside the rectangle. At x = 175, t is
  // (175 - 100) / 300 = 0.25, so the expected color is (0.75, 0, 0.25), or about (191, 0, 64) in
  // the image.
  ExpectDrawnAsEvaluated(*drawn, shading, {{110, 200}, {175, 150}, {250, 250}, {325, 120}, {390, 200}});
}

TEST_F(Patterns, ARadialShadingReadAndWrittenBackDrawsAsTheEngineEvaluates) {
  const std::string in = dir.File("radial-in.pdf"), out = dir.File("radial.pdf");
  // The clip of 400 by 400 bounds the shading, which would otherwise spread over the whole page
  // because its end is extended.
  WritePdf(in, {MadePage{{"q 0 0 400 400 re W n /Sh0 sh Q"}, [](QPDF& pdf) {
                           return QPDFObjectHandle::parse(
                               &pdf, std::string("<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace /DeviceRGB "
                                                 "/Coords [150 200 10 250 200 150] /Extend [false true] /Function ") +
                                         kRedToBlue + " >> >> >>");
                         }}});
  ASSERT_TRUE(RoundTrip(in, out));
  EXPECT_TRUE(QpdfCheck(out));
  Document doc = Open(out);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
  auto* sh = dynamic_cast<CShading*>(element.get());
  ASSERT_NE(sh, nullptr);
  CosObj object;
  {
    kestrel::EngineExceptionFrame frame;
    // The shading is fetched from the element of the written file, so the engine evaluates what
    // was saved and not what went in.
    binding::PDFEditRead::ShadingElementGetCosObj(sh->GetPDEElement(), &object);
  }
  EngineShading shading(object);
  std::optional<Rgb> drawn = DrawRgb(out, dir.File("radial"));
  ASSERT_TRUE(drawn);
  // Inside the small circle nothing is painted (no r(s) >= 0 reaches it with
  // s >= 0, and the start is not extended); beyond the large one the end is.
  EXPECT_TRUE(shading.At(150, 200).empty());
  EXPECT_EQ(drawn->At(150, 200), (std::array<int, 3>{255, 255, 255}));
  // The circle at s has its center at x = 150 + 100s and the radius 10 + 140s. The point (180,
  // 200) is on its right edge when 160 + 240s = 180, so s is about 0.083 and the color is nearly
  // red, about (234, 0, 21). The point (390, 390) lies outside the large circle and takes the end
  // color, blue.
  ExpectDrawnAsEvaluated(*drawn, shading, {{180, 200}, {250, 300}, {330, 200}, {390, 390}, {250, 60}});
}

TEST_F(Patterns, AllSevenShadingTypesReadAndWriteBackUnchanged) {
  const std::string in = dir.File("seven.pdf"), out = dir.File("seven-out.pdf");
  WritePdf(in, {MadePage{{AllSevenContent()}, AllSevenShadings}});
  {
    Document doc = Open(in);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    int shadings = 0;
    // The shadings arrive in the order of the content, so the running count is also the expected
    // ShadingType and the index into the mesh table. Elements of other kinds are passed over and
    // not counted.
    for (int i = 0; i < CSharp_Content_NumElements_get(content.get()); ++i) {
      std::unique_ptr<CElement> element = ElementAt(content.get(), i);
      auto* sh = dynamic_cast<CShading*>(element.get());
      if (sh == nullptr) continue;
      ++shadings;
      CSharp_Shading_ColorSpace_get(sh);
      auto* space = host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
      // The third shading is the gray radial one; the other six are in DeviceRGB.
      EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ColorSpace_Name_get(space))), shadings == 3 ? "DeviceGray" : "DeviceRGB");
      CSharp_Shading_GraphicState_get(sh);
      EXPECT_NE(host::Expect<CGraphicState>(FactoryClass::GraphicState), nullptr);
      EXPECT_EQ(CSharp_ShadingUpcast(sh), static_cast<CElement*>(sh));
      // The engine reads and checks each, meshes included.
      CosObj object;
      {
        kestrel::EngineExceptionFrame frame;
        binding::PDFEditRead::ShadingElementGetCosObj(sh->GetPDEElement(), &object);
      }
      EngineShading read(object);
      kestrel::EngineExceptionFrame frame;
      EXPECT_EQ(binding::PDFEditRead::ShadingGetType(read.handle), shadings);
      // The sizes match what MeshData packs: three vertices for type 4, four for type 5 and one
      // patch for each of types 6 and 7. Types 1 to 3 are not meshes and give 0.
      const int mesh[] = {0, 0, 0, 3, 4, 1, 1};
      EXPECT_EQ(binding::PDFEditRead::ShadingGetMeshSize(read.handle), mesh[shadings - 1]);
    }
    EXPECT_EQ(shadings, 7);
    EXPECT_TRUE(host::NoPending());
  }
  ASSERT_TRUE(RoundTrip(in, out));
  EXPECT_TRUE(QpdfCheck(out));
  QPDF before, after;
  before.processFile(in.c_str());
  after.processFile(out.c_str());
  auto shadingsOf = [](QPDF& pdf) {
    return QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Shading");
  };
  QPDFObjectHandle x = shadingsOf(before), y = shadingsOf(after);
  for (int i = 1; i <= 7; ++i) {
    const std::string key = "/Sh" + std::to_string(i);
    QPDFObjectHandle a = x.getKey(key), b = y.getKey(key);
    // A key lost on the way gives a null object, which is neither a dictionary nor a stream, so it
    // is caught here before the comparisons use it.
    ASSERT_TRUE(b.isDictionary() || b.isStream()) << key;
    if (a.isStream()) {
      EXPECT_EQ(a.getDict().unparseResolved(), b.getDict().unparseResolved()) << key;
      EXPECT_EQ(a.getStreamData(qpdf_dl_all)->getSize(), b.getStreamData(qpdf_dl_all)->getSize()) << key;
      // The decoded bytes are compared with their length given explicitly, because mesh data
      // contains zero bytes and would be cut short if read as a C string.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.getStreamData(qpdf_dl_all)->getBuffer()),
                            a.getStreamData(qpdf_dl_all)->getSize()),
                std::string(reinterpret_cast<const char*>(b.getStreamData(qpdf_dl_all)->getBuffer()),
                            b.getStreamData(qpdf_dl_all)->getSize()))
          << key;
    } else {
      EXPECT_EQ(a.unparseResolved(), b.unparseResolved()) << key;
    }
  }
  // The objects were compared above; drawing both files also shows that the content still clips
  // and paints them in the same way.
  std::optional<Gray> drawnIn = Draw(in, 0, dir.File("in")), drawnOut = Draw(out, 0, dir.File("out"));
  ASSERT_TRUE(drawnIn && drawnOut);
  EXPECT_LE(DifferingPixels(*drawnIn, *drawnOut), kMaxDifferingPixels);
}

TEST_F(Patterns, MalformedShadingsAreErrorsNamingTheirObject) {
  struct Case {
    const char* name;
    std::function<QPDFObjectHandle(QPDF&)> make;
    kestrel::ASErrorCode code;
  };
  auto dict = [](const std::string& text) {
    // The text is captured by value, because the returned maker runs later, when the file is
    // written and the argument is gone.
    return [text](QPDF& pdf) { return pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, text)); };
  };
  auto mesh = [](int type, std::string data, const std::function<void(QPDFObjectHandle)>& edit = {}) {
    // The copies matter here for the same reason, as the maker outlives the arguments. The edit,
    // when there is one, changes a well-formed stream dictionary just before the stream is used.
    return [=](QPDF& pdf) {
      QPDFObjectHandle stream = MeshStream(pdf, type, data);
      if (edit) edit(stream.getDict());
      return stream;
    };
  };
  const std::string f = kRedToBlue;
  const std::string triangle = MeshData(4, 0, 0);
  std::string badFlag = triangle;
  // Byte 0 is the flag of the first vertex. For a type 4 mesh the flags are 0, 1 and 2, so 3 has
  // no meaning.
  badFlag[0] = 3;
  std::string continuesNothing = triangle;
  // Flag 1 asks to share an edge of the previous triangle, and the first vertex has no previous
  // triangle to share with.
  continuesNothing[0] = 1;
  const std::string patch = MeshData(6, 0, 0);
  // Each case breaks one rule. "outputs" pairs a function of three outputs with a space of one
  // component. The cuts fall just where a record is incomplete: 20 of a triangle's 24 bytes, 60 of
  // a patch's 61, and 14 of a lattice's 28, which is a single row where two are needed. A space
  // that cannot be read at all has its own error code.
  const Case cases[] = {
      {"no type", dict("<< /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + f + " >>"), kestrel::kErrBadShading},
      {"type 8", dict("<< /ShadingType 8 /ColorSpace /DeviceRGB /Function " + f + " >>"), kestrel::kErrBadShading},
      {"no space", dict("<< /ShadingType 2 /Coords [0 0 1 0] /Function " + f + " >>"), kestrel::kErrBadShading},
      {"pattern space", dict("<< /ShadingType 2 /ColorSpace /Pattern /Coords [0 0 1 0] /Function " + f + " >>"),
       kestrel::kErrBadShading},
      {"bad space", dict("<< /ShadingType 2 /ColorSpace /Nonsense /Coords [0 0 1 0] /Function " + f + " >>"),
       kestrel::kErrBadColorSpace},
      {"three coords", dict("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1] /Function " + f + " >>"),
       kestrel::kErrBadShading},
      {"no function", dict("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>"), kestrel::kErrBadShading},
      {"outputs", dict("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + f + " >>"),
       kestrel::kErrBadShading},
      {"negative radius",
       dict("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 -1 0 0 5] /Function " + f + " >>"),
       kestrel::kErrBadShading},
      {"short background",
       dict("<< /ShadingType 2 /ColorSpace /DeviceRGB /Background [1] /Coords [0 0 1 0] /Function " + f + " >>"),
       kestrel::kErrBadShading},
      {"mesh as dictionary", dict("<< /ShadingType 4 /ColorSpace /DeviceRGB >>"), kestrel::kErrBadShading},
      {"empty mesh", mesh(4, ""), kestrel::kErrBadShading},
      {"short mesh", mesh(4, triangle.substr(0, 20)), kestrel::kErrBadShading},
      {"bad flag", mesh(4, badFlag), kestrel::kErrBadShading},
      {"flag continuing nothing", mesh(4, continuesNothing), kestrel::kErrBadShading},
      {"one row", mesh(5, MeshData(5, 0, 0).substr(0, 14)), kestrel::kErrBadShading},
      {"short patch", mesh(6, patch.substr(0, 60)), kestrel::kErrBadShading},
      {"bits per coordinate", mesh(4, triangle, [](QPDFObjectHandle d) {
         // The coordinate sizes PDF allows are 1, 2, 4, 8, 12, 16, 24 and 32 bits, and 7 is not
         // among them.
         d.replaceKey("/BitsPerCoordinate", QPDFObjectHandle::newInteger(7));
       }),
       kestrel::kErrBadShading},
      {"short decode", mesh(4, triangle, [](QPDFObjectHandle d) {
         // Six numbers cover x, y and one component, while DeviceRGB needs pairs for three.
         d.replaceKey("/Decode", QPDFObjectHandle::parse("[0 1000 0 1000 0 1]"));
       }),
       kestrel::kErrBadShading},
      {"one row per row", mesh(5, MeshData(5, 0, 0), [](QPDFObjectHandle d) {
         // A lattice needs at least two vertices in each row to form any cell.
         d.replaceKey("/VerticesPerRow", QPDFObjectHandle::newInteger(1));
       }),
       kestrel::kErrBadShading},
  };
  const std::string file = dir.File("malformed.pdf");
  std::vector<int> numbers;
  WritePdf(file, {MadePage{{""}, nullptr}}, false, [&](QPDF& pdf) {
    QPDFObjectHandle all = QPDFObjectHandle::newArray();
    for (const Case& c : cases) {
      QPDFObjectHandle object = c.make(pdf);
      all.appendItem(object);
    }
    // Hanging the array on the trailer keeps the objects reachable. qpdf writes the objects it can
    // reach from there, and nothing on the page refers to these shadings.
    pdf.getTrailer().replaceKey("/Shadings", all);
  });
  QPDF written;
  written.processFile(file.c_str());
  QPDFObjectHandle all = written.getTrailer().getKey("/Shadings");
  Document doc = Open(file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The numbers are read from the written file, since qpdf numbers objects anew when it writes.
    // The order of the array ties each one back to its case.
    const int number = all.getArrayItem(static_cast<int>(i)).getObjectID();
    CSharp_Document_FindPDFObjectByID(doc.get(), number);
    ASSERT_FALSE(host::Proxies().empty());
    auto* object = static_cast<kestrel::CPDFObject*>(host::KeepNext());
    const CosObj handle = object->GetCosObj();
    const Raised raised = EngineCall([&] {
      const kestrel::PDEShading shading = binding::PDFEditWrite::ShadingFromCosObj(&handle);
      // Reached if the engine accepts the shading after all. Releasing it keeps the fixture's
      // object count right, and the code of 0 then fails the comparison below on its own.
      binding::PDFEditRead::ReleaseObject(shading);
    });
    EXPECT_EQ(raised.code, cases[i].code);
    if (cases[i].code == kestrel::kErrBadShading) {
      // The message must give the object's number and its generation, 0, as in "object 12 0", so
      // that a user can find the bad shading in the file.
      EXPECT_NE(raised.message.find("object " + std::to_string(number) + " 0"), std::string::npos) << raised.message;
    }
  }
}

// ---- documents' locks ----

TEST_F(Patterns, AStateOfAnotherDocumentIsReadInLockOrder) {
  // The earlier document's color space, set on an element of a later one:
  // reading the element's state takes both locks in order, so it waits
  // for the earlier document rather than only trying it.
  const std::string first = dir.File("first.pdf"), second = dir.File("second.pdf");
  WritePdf(first, {MadePage{{"/CS0 cs 0.2 0.4 0.6 sc 0 0 10 10 re f"}, CommonResources}});
  WritePdf(second, {MadePage{{"0 0 10 10 re f"}, nullptr}});
  // The order of opening matters, as the first document is the earlier one in the lock order that
  // this test is about.
  Document a = Open(first), b = Open(second);
  std::unique_ptr<CPage> pageA = Page(a.get(), 0), pageB = Page(b.get(), 0);
  std::unique_ptr<CContent> contentA = ContentOf(pageA.get()), contentB = ContentOf(pageB.get());
  std::unique_ptr<CElement> pathA = ElementAt(contentA.get(), 0), pathB = ElementAt(contentB.get(), 0);
  CSharp_Path_GraphicState_get(static_cast<kestrel::CPath*>(pathA.get()));
  auto* state = host::Expect<CGraphicState>(FactoryClass::GraphicState);
  // Noted before the state crosses over, so that both setting it on the second document's path and
  // reading it back are covered by the comparison below.
  const long before = kestrel::test::OutOfOrderLocks();
  CSharp_Path_GraphicState_set(static_cast<kestrel::CPath*>(pathB.get()), state);
  CSharp_Path_GraphicState_get(static_cast<kestrel::CPath*>(pathB.get()));
  auto* read = host::Expect<CGraphicState>(FactoryClass::GraphicState);
  CSharp_GraphicState_FillColor_get(read);
  auto* color = host::Expect<CColor>(FactoryClass::Color);
  EXPECT_EQ(kestrel::test::OutOfOrderLocks(), before);
  std::unique_ptr<std::vector<double>> values(CSharp_Color_Value_get(color));
  ASSERT_EQ(values->size(), 3u);
  // The file sets 0.2, 0.4 and 0.6, which is 0.2 * (i + 1), and the tolerance allows for the
  // precision at which colors are held.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((*values)[i], 0.2 * (i + 1), 1e-4);
  // The later document writes the space in as its own.
  CSharp_Page_UpdateContent(pageB.get());
  const std::string out = dir.File("second-out.pdf");
  // Saved and then checked by qpdf, so that the copied color space is proved to leave a
  // well-formed file.
  Save(b.get(), 1, out);
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(Patterns, AnEditOfAFilesPatternIsKeptByAnUpdate) {
  const std::string file = PatternFile(
      "update.pdf", std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 "
                                "0] /Function ") +
                        kRedToBlue + " >> >>");
  {
    auto* axial = static_cast<CAxialShadingPattern*>(PatternOf(file).object);
    ASSERT_NE(axial, nullptr);
    // Both numbers are exact in binary, so they can be compared for equality after passing through
    // the file as decimal text.
    std::vector<double> domain{0.25, 0.75};
    CSharp_AxialShadingPattern_Domain_set(axial, &domain);
    CSharp_ShadingPattern_AntiAlias_set(axial, 1);
    // Saves to the path the document was read from, which is the case this test is about.
    Save(documents.back().get(), 0, file);
    ASSERT_TRUE(host::NoPending());
    // Closes the document before its file is opened again, so what is read below comes from the
    // disk. The axial pointer must not be used after this.
    documents.clear();
  }
  auto* reread = static_cast<CAxialShadingPattern*>(PatternOf(file).object);
  ASSERT_NE(reread, nullptr);
  std::unique_ptr<std::vector<double>> domain(CSharp_AxialShadingPattern_Domain_get(reread));
  ASSERT_NE(domain, nullptr);
  // Reading both edited entries back through the getters shows that a change made to the pattern
  // reached the file, although the page's own content was left alone.
  EXPECT_EQ(*domain, (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(CSharp_ShadingPattern_AntiAlias_get(reread), 1u);
}

}  // namespace
