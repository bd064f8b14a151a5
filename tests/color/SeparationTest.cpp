// Separation and DeviceN color spaces, the separation spaces of a page's
// inks, and the ink, plate and separation-parameter records, through the
// exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorExports.h"
#include "model/color/FunctionExports.h"
#include "model/color/SeparationExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/interop/Handover.h"
#include "model/interop/StreamExports.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFStream.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/SquareColors.h"

namespace {

using host::Kind;
using kestrel::CColorSpace;
using kestrel::CDocument;
using kestrel::CFunction;
using kestrel::CInk;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;
namespace binding = kestrel::binding;

using Vec = std::vector<double>;

// Copies code unit by code unit, so it suits the ASCII names used here. A null string becomes the
// text "<null>", which makes a missing result show up as a plain mismatch in the failure message.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}
// Widens byte by byte with no decoding, so the input must be ASCII. Paths pass through it too,
// which means the temporary directory's name must be ASCII as well.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Text(CColorSpace* space) { return Narrow(host::TakeBstr(CSharp_ColorSpace_ToString(space))); }

// Takes over a heap vector that an export returned, copies it out and frees it. A null pointer
// reads as an empty vector, so a caller that cares about the difference has to check the size it
// expects.
template <class T>
std::vector<T> Take(std::vector<T>* values) {
  std::unique_ptr<std::vector<T>> owned(values);
  return owned ? *owned : std::vector<T>{};
}

class Separations : public kestrel::test::LibraryTest {
 protected:
  // The baseline is read after the base SetUp, so objects created there are part of it and do not
  // count as leaks.
  void SetUp() override {
    LibraryTest::SetUp();
    live = kestrel::test::LiveContentObjects();
  }
  // The order matters: tests do not delete what host::Expect gives them, so the count can match
  // the baseline only once LibraryTest::TearDown has run. Objects held by a unique_ptr in a test
  // body are already gone by then.
  void TearDown() override {
    LibraryTest::TearDown();
    for (const std::string& file : files) std::filesystem::remove(file);
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // The test name and process id keep tests running in parallel processes apart. Within one test
  // the same name gives the same path, so a second MakeDocument reuses "source" and lists it
  // twice; the second remove in TearDown finds no file, which std::filesystem::remove reports as
  // false and not as an error.
  std::string TempFile(const std::string& name) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name + "-" +
          std::to_string(getpid()) + ".pdf"))
            .string();
    files.push_back(path);
    return path;
  }

  // Does not set the document member. A test that reopens a file has to assign the result itself,
  // or PageDict and OfInk go on using the earlier document.
  CDocument* Open(const std::string& path) {
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(path)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }

  // A document of one page (under an intermediate Pages node holding
  // parentResources, when given) with pageResources of its own, or none,
  // and content filling a square in each of /CS0 .. with the given values.
  CDocument* MakeDocument(const std::string& pageResources, const std::string& parentResources = "",
                          const std::vector<std::string>& fills = {},
                          const std::function<void(QPDF&, QPDFObjectHandle)>& extra = {}) {
    QPDF pdf;
    pdf.emptyPDF();
    std::string content;
    for (std::size_t i = 0; i < fills.size(); ++i) {
      // Each square is 80 wide in a cell of 100, leaving a margin of 10 on every side. For i = 1
      // and the fill "0.5" the line is "/CS1 cs 0.5 sc 110 10 80 80 re f". A space with several
      // colorants takes several operands, such as "0 1".
      content += "/CS" + std::to_string(i) + " cs " + fills[i] + " sc " + std::to_string(10 + 100 * i) + " 10 80 80 re f\n";
    }
    // The page is 100 wide for each fill, and still 100 wide when there are none, so the MediaBox
    // is not empty.
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + std::to_string(100 * std::max<std::size_t>(fills.size(), 1)) +
        " 100] >>"));
    // An empty string leaves the key out, which lets the page inherit from its parent. Passing "<<
    // >>" is different: the page then has an empty dictionary of its own, and that hides the
    // parent's.
    if (!pageResources.empty()) page.replaceKey("/Resources", QPDFObjectHandle::parse(pageResources));
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    if (!parentResources.empty()) {
      pdf.getRoot().getKey("/Pages").replaceKey("/Resources", QPDFObjectHandle::parse(parentResources));
    }
    // Runs last before writing. QPDFWriter writes the objects it can reach from the trailer, so
    // whatever extra adds must hang on the catalog or the page to end up in the file.
    if (extra) extra(pdf, page);
    const std::string path = TempFile("source");
    QPDFWriter writer(pdf, path.c_str());
    writer.setCompressStreams(false);
    writer.write();
    document = Open(path);
    return document;
  }

  // Follows the catalog to Pages and takes the first entry of Kids, which is the page itself in
  // the flat tree that MakeDocument builds. It reads the document member at each call, so after a
  // reopen it returns the page of the new file.
  CosObj PageDict() {
    const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc()));
    return binding::Cos::ArrayGet(binding::Cos::DictGetByText(binding::Cos::DictGetByText(root, "Pages"), "Kids"), 0);
  }

  // Takes the factory export as a function pointer. The proxy is collected as its concrete class
  // and then passed through the upcast export to get the base pointer that the color space exports
  // expect.
  CColorSpace* Named(int (*make)()) {
    make();
    return CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  }
  // With an exponent of 1 each output runs in a straight line from its c0 to its c1: from 0 to
  // 0.5, an input of 0.5 gives 0.25. Callers keep n equal to the length of c0 and c1. The domain
  // holds a pair per input, so {0, 1, 0, 1} declares two inputs.
  CFunction* Exponential(int n, Vec c0, Vec c1, Vec domain = {0, 1}) {
    CSharp_new_ExponentialFunction(&domain, n, &c0, &c1, 1.0);
    return CSharp_ExponentialFunctionUpcast(
        host::Expect<kestrel::CExponentialFunction>(FactoryClass::ExponentialFunction));
  }
  // Domain and range hold a low and a high bound per value, so the number of inputs and of outputs
  // is half the length of each vector. The constructors under test compare these counts with the
  // colorants and the alternate space.
  CFunction* Calculator(Vec domain, Vec range, const std::string& code) {
    CSharp_new_PostScriptCalculatorFunction(&domain, &range, host::Bstr(Wide(code)));
    return CSharp_PostScriptCalculatorFunctionUpcast(
        host::Expect<kestrel::CPostScriptCalculatorFunction>(FactoryClass::PostScriptCalculatorFunction));
  }

  // The separation space of an ink of page 0, or null when refused (the
  // refusal left pending).
  kestrel::CSeparationColorSpace* OfInk(const CInk& ink) {
    kestrel::CPage page(*document, 0);
    // The export takes a non-const pointer while callers pass a const ink, often a temporary, so
    // it is given a local copy.
    CInk copy = ink;
    CSharp_new_SeparationColorSpace__SWIG_1(&page, &copy);
    // No proxy means the export refused. The pending exception is left in place for the caller,
    // normally ExpectRefused, to match against its message.
    if (host::Proxies().empty()) return nullptr;
    return host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  }

  long live = 0;
  // The document that MakeDocument built last, or that a test reopened and assigned. PageDict and
  // OfInk work on this one.
  CDocument* document = nullptr;
  std::vector<std::string> files;
};

// A call that must be refused with message, creating nothing.
void ExpectRefused(const std::function<void()>& call, const std::string& message,
                   Kind kind = Kind::Application) {
  // Counting before and after catches a constructor that throws but leaves a partly built object
  // behind. Helper objects made inside the call, such as the CPage in OfInk, must be gone when it
  // returns. Earlier proxies must already have been collected, because the list is expected to be
  // empty afterwards.
  const long before = kestrel::test::LiveContentObjects();
  call();
  host::ExpectPending(kind, message);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

Vec Apply(CFunction* function, Vec inputs) { return Take(CSharp_Function_Apply(function, &inputs)); }

// The size is asserted first so that the loop cannot index past the end of expected. ASSERT_EQ
// returns from this helper and not from the test, which carries on after the failure.
void ExpectNear(const Vec& got, const Vec& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "at " << i;
}

const std::string kOutputs =
    "number of outputs from tint transform must be equal to number of components in alternate color space";
const std::string kAlternate = "Alternate color space may not be a pattern, indexed, separation, or deviceN space";
const std::string kColorants = "tint transform must be a function taking as many inputs as there are colorants";

// Several cases break more than one rule at once, so the message that comes back shows which check
// runs first. Changing the order of the checks in the constructors fails this test even if every
// bad input is still refused.
TEST_F(Separations, ConstructorsCheckInTheirOrder) {
  MakeDocument("<< >>", "", {}, [](QPDF& pdf, QPDFObjectHandle) {
    pdf.getRoot().replaceKey("/Indexed", QPDFObjectHandle::parse("[/Indexed /DeviceGray 0 <00>]"));
  });
  CColorSpace* cmyk = Named(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  CColorSpace* gray = Named(&CSharp_NamedColorSpace_MakeDeviceGray);
  CColorSpace* indexed = CColorSpace::MakeFromCosObj(
      binding::Cos::DictGetByText(binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc())), "Indexed"));
  // MakeFromCosObj returns an object with no proxy behind it, so the test owns it and has to free
  // it before the live count is compared.
  std::unique_ptr<CColorSpace> ownedIndexed(indexed);
  CSharp_NamedFunction_MakeIdentity();
  CFunction* identity = host::Expect<CFunction>(FactoryClass::NamedFunction);
  CFunction* two = Exponential(4, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1});  // two inputs
  CFunction* three = Exponential(3, {0, 0, 0}, {1, 1, 1});
  CFunction* one = Exponential(1, {0}, {1});
  CFunction* four = Exponential(4, {0, 0, 0, 0}, {1, 0.5, 0, 0.1});
  // The tint function has four outputs and gray has one component, so this fails on the outputs
  // although the alternate is allowed. The next call uses one output and succeeds; its result,
  // gold, then serves as a forbidden alternate.
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Gold"), gray, four);
  host::ExpectPending(Kind::Application, kOutputs);  // gray has one component: outputs first
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Gold"), gray, one);
  auto* gold = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  struct Case {
    CColorSpace* alternate;
    CFunction* tint;
    std::string message;
  };
  // A function is built to fail at a chosen check. The one called two has four outputs, which fit
  // CMYK, so with cmyk only its two inputs are wrong. With indexed the alternate is forbidden as
  // well, yet the input message is expected. The one called one matches the single component of
  // indexed and gold, so those cases get as far as the alternate check.
  const Case separation[] = {
      {cmyk, identity, "Named function Identity not permitted in this context"},
      {cmyk, two, "tint transform must be a function taking one input"},
      {indexed, two, "tint transform must be a function taking one input"},
      {cmyk, three, kOutputs},
      {indexed, one, kAlternate},
      {gold, one, kAlternate},
  };
  for (const Case& c : separation) {
    SCOPED_TRACE(c.message);
    ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Spot"), c.alternate, c.tint); },
                  c.message);
  }
  // The number of names must equal the number of inputs: pair has two names against the single
  // input of four, and none has zero. The calculator below takes two inputs, so it passes that
  // check with pair and fails on its three outputs against the four components of CMYK.
  std::vector<std::u16string> pair{u"Cyan", u"Spot1"}, single{u"Spot1"}, none;
  CFunction* twoByThree = Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{ 0 }");
  const struct {
    std::vector<std::u16string>* names;
    CColorSpace* alternate;
    CFunction* tint;
    std::string message;
  } deviceN[] = {
      {&single, cmyk, identity, "Named function Identity not permitted in this context"},
      {&pair, indexed, four, kColorants},  // names before outputs and alternate
      {&none, cmyk, four, kColorants},
      {&pair, cmyk, twoByThree, kOutputs},
      {&single, gold, one, kAlternate},
      {&single, indexed, one, kAlternate},
  };
  for (const auto& c : deviceN) {
    SCOPED_TRACE(c.message);
    ExpectRefused([&] { CSharp_new_DeviceNColorSpace(c.names, c.alternate, c.tint); }, c.message);
  }
  ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_0(nullptr, cmyk, four); }, "null string", Kind::ArgumentNull);
  ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"S"), nullptr, four); },
                "CColorSpace const & type is null", Kind::ArgumentNull);
  ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"S"), cmyk, nullptr); },
                "CFunction const & type is null", Kind::ArgumentNull);
  ExpectRefused([&] { CSharp_new_DeviceNColorSpace(nullptr, cmyk, four); },
                "std::vector<std::wstring > const & type is null", Kind::ArgumentNull);
  kestrel::CPage page(*document, 0);
  // Both arguments are null here and the page is the one reported, so it is checked before the
  // ink. The next call passes a real page to reach the ink check.
  ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_1(nullptr, nullptr); }, "CPage & type is null",
                Kind::ArgumentNull);
  ExpectRefused([&] { CSharp_new_SeparationColorSpace__SWIG_1(&page, nullptr); }, "CInk const & type is null",
                Kind::ArgumentNull);
  CSharp_SeparationColorSpace_SeparationName_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CSeparationColorSpace *");
  CSharp_DeviceNColorSpace_Names_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDeviceNColorSpace *");
}

// Each part is read back through a getter that hands over a fresh proxy, and host::Expect checks
// the class of that proxy. An alternate or function returned as its base class would therefore
// fail here.
TEST_F(Separations, SpacesReadBackTheirParts) {
  MakeDocument("<< >>");
  CColorSpace* cmyk = Named(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  CFunction* four = Exponential(4, {0, 0, 0, 0}, {1, 0.5, 0, 0.1});
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Spot1"), cmyk, four);
  auto* spot = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_SeparationColorSpace_SeparationName_get(spot))), "Spot1");
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ColorSpace_Name_get(spot))), "Separation");
  EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(spot), 1);
  // rfind with position 0 can match at the start only, so this tests a prefix. The text of the
  // function that follows is left unchecked, and the whole string is printed on failure.
  EXPECT_EQ(Text(spot).rfind("[ Separation, Name=Spot1, Alternate=" + Text(cmyk) + ", Function=", 0), 0u) << Text(spot);
  CSharp_SeparationColorSpace_Alternate_get(spot);
  host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
  CSharp_SeparationColorSpace_Function_get(spot);
  auto* tint = CSharp_ExponentialFunctionUpcast(
      host::Expect<kestrel::CExponentialFunction>(FactoryClass::ExponentialFunction));
  // At half tint the outputs are half of c1: 1, 0.5, 0 and 0.1 become 0.5, 0.25, 0 and 0.05.
  ExpectNear(Apply(tint, {0.5}), {0.5, 0.25, 0, 0.05});
  // A clone shares the space; another space of the same contents is equal too.
  std::unique_ptr<CColorSpace> clone(spot->QM_SWIG_Internal_Clone());
  EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(spot, clone.get()), 1u);
  // These two spaces use the same alternate and function as spot, and differ from each other in
  // the name alone, so the unequal result further down must come from the colorant name.
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Spot1"), cmyk, four);
  auto* same = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Spot2"), cmyk, four);
  auto* other = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(spot, same), 1u);
  EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(spot, other), 0u);
  // The engine space of a made space comes back as its kind.
  std::unique_ptr<CColorSpace> wrapped(CColorSpace::MakeFromPDEColorSpace(spot->GetPDEColorSpace().get()));
  EXPECT_NE(dynamic_cast<kestrel::CSeparationColorSpace*>(wrapped.get()), nullptr);
  {
    // The message starts out empty, so if nothing is thrown the comparison below fails too and no
    // separate check is needed.
    std::string message;
    try {
      spot->GetPDColorSpaceValue();
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "No conversion for Separation color space");
  }

  std::vector<std::u16string> names{u"Cyan", u"Spot1"};
  CFunction* calc = Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, "{ 0 exch 0 0 }");
  CSharp_new_DeviceNColorSpace(&names, cmyk, calc);
  auto* deviceN = host::Expect<kestrel::CDeviceNColorSpace>(FactoryClass::DeviceNColorSpace);
  EXPECT_EQ(Take(CSharp_DeviceNColorSpace_Names_get(deviceN)), names);
  EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(deviceN), 2);
  EXPECT_EQ(Text(deviceN).rfind("[ DeviceN, Names=[ Cyan, Spot1 ], Alternate=", 0), 0u) << Text(deviceN);
  const CosObj array = deviceN->GetCosObj();
  // The array starts with four entries: family, names, alternate and tint transform. Asking for
  // the attributes of a space that has none adds an empty dictionary as the fifth, so this getter
  // changes the space. The second call must find that same dictionary and leave the length at 5.
  EXPECT_EQ(binding::Cos::ArrayLength(array), 4);
  CSharp_DeviceNColorSpace_Attributes_get(deviceN);
  auto* attributes = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  EXPECT_EQ(binding::Cos::ArrayLength(array), 5);
  EXPECT_EQ(binding::Cos::DictLength(attributes->GetCosObj()), 0);
  CSharp_DeviceNColorSpace_Attributes_get(deviceN);
  auto* again = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  EXPECT_TRUE(binding::Cos::ObjEqual(again->GetCosObj(), attributes->GetCosObj()));
  EXPECT_EQ(binding::Cos::ArrayLength(array), 5);
  std::unique_ptr<CColorSpace> wrappedN(CColorSpace::MakeFromPDEColorSpace(deviceN->GetPDEColorSpace().get()));
  EXPECT_NE(dynamic_cast<kestrel::CDeviceNColorSpace*>(wrappedN.get()), nullptr);
}

// Covers the ways an ink is turned into a space: a process ink by its name, a spot ink found among
// the page's color spaces, and a spot ink built from its own CMYK values when the page has no
// match.
TEST_F(Separations, InksOfAPage) {
  // Key order: /A is not a Separation, /B of another colorant, /C the
  // first Gold, /D a second Gold, /E a name.
  MakeDocument("<< /ColorSpace << /A [/CalGray << /WhitePoint [1 1 1] >>] /B [/Separation /Silver /DeviceGray << /FunctionType 2 "
               "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] /C [/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain "
               "[0 1] /C0 [0 0 0] /C1 [1 0.8 0] /N 1 >>] /D [/Separation /Gold /DeviceGray << /FunctionType 2 "
               "/Domain [0 1] /C0 [0] /C1 [0.5] /N 1 >>] /E /DeviceRGB >> >>");
  const char* process[] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(process[i]);
    CInk ink;
    ink.SetColorantName(Wide(process[i]));
    ink.SetIsProcessColor(true);
    auto* space = OfInk(ink);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(Narrow(host::TakeBstr(CSharp_SeparationColorSpace_SeparationName_get(space))), process[i]);
    EXPECT_EQ(space->GetInk().GetColorantName(), Wide(process[i]));
    std::unique_ptr<CFunction> tint(space->GetFunction());
    // A process ink's tint goes to its own channel and leaves the others at zero. For Magenta, i
    // is 1 and a tint of 0.4 gives 0, 0.4, 0, 0.
    Vec expected(4, 0.0);
    expected[static_cast<std::size_t>(i)] = 0.4;
    ExpectNear(tint->Apply({0.4}), expected);
  }
  // Process names are matched with their case: "cyan" is refused even though the ink is flagged as
  // a process color.
  CInk lower;
  lower.SetColorantName(u"cyan");
  lower.SetIsProcessColor(true);
  ExpectRefused([&] { EXPECT_EQ(OfInk(lower), nullptr); }, "A process ink must be named Cyan, Magenta, Yellow or Black");

  // The first Gold in key order wins.
  CInk gold;
  gold.SetColorantName(u"Gold");
  auto* found = OfInk(gold);
  ASSERT_NE(found, nullptr);
  // /C lies over DeviceRGB and /D over DeviceGray, so the alternate tells which of the two Gold
  // entries was picked.
  std::unique_ptr<CColorSpace> alternate(found->GetAlternate());
  EXPECT_EQ(alternate->GetName(), u"DeviceRGB");

  // A spot ink nowhere in the resources: over DeviceCMYK from its values.
  kestrel::InkRec record;
  record.name = binding::Core::AtomFromString("Copper");
  record.cyan = 1;
  record.magenta = 0.5f;
  record.yellow = 0;
  record.black = 0.1f;
  const CInk copper(record);
  auto* spot = OfInk(copper);
  ASSERT_NE(spot, nullptr);
  std::unique_ptr<CFunction> tint(spot->GetFunction());
  auto* code = dynamic_cast<kestrel::CPostScriptCalculatorFunction*>(tint.get());
  ASSERT_NE(code, nullptr);
  // Each "dup c mul exch" leaves c times the tint below the tint itself, and the final pop drops
  // the tint. Starting from 0.5, the stack grows through 0.5, 0.25, 0 and 0.05. The ink's values
  // are written with five decimals.
  EXPECT_EQ(Narrow(code->GetCode()),
            "{dup 1.00000 mul exch dup 0.50000 mul exch dup 0.00000 mul exch dup 0.10000 mul exch pop}");
  ExpectNear(tint->Apply({0.5}), {0.5, 0.25, 0, static_cast<float>(0.1) * 0.5});
  // NaN is in the list because it is neither below 0 nor above 1: a check written as two such
  // comparisons would let it through into the generated code.
  for (double bad : {-0.1, 1.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    kestrel::InkRec wrong = record;
    wrong.black = static_cast<float>(bad);
    ExpectRefused([&] { OfInk(CInk(wrong)); }, "Ink CMYK values must be between 0 and 1");
  }
}

// Gold on the parent node has DeviceGray as its alternate, while the fallback built from the ink's
// values has DeviceCMYK. The alternate therefore shows whether the inherited resources were
// searched.
TEST_F(Separations, InheritedOrMissingResources) {
  const std::string gold =
      "<< /ColorSpace << /G [/Separation /Gold /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.5] /N 1 "
      ">>] >> >>";
  CInk ink;
  ink.SetColorantName(u"Gold");
  MakeDocument("", gold);
  auto* inherited = OfInk(ink);
  ASSERT_NE(inherited, nullptr);
  std::unique_ptr<CColorSpace> alternate(inherited->GetAlternate());
  EXPECT_EQ(alternate->GetName(), u"DeviceGray");
  // Neither the page nor its parent has resources now. That must lead to the fallback and not to
  // an error.
  MakeDocument("");
  auto* fallback = OfInk(ink);
  ASSERT_NE(fallback, nullptr);
  std::unique_ptr<CColorSpace> cmyk(fallback->GetAlternate());
  EXPECT_EQ(cmyk->GetName(), u"DeviceCMYK");
}

// Three colorants give two inks, because None marks nothing and is left out. Cyan counts as a
// process ink by its name, while Gold is a spot ink whose CMYK values come from the tint
// transform.
TEST_F(Separations, InksOfASpace) {
  MakeDocument("<< >>");
  CColorSpace* cmyk = Named(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  std::vector<std::u16string> names{u"Cyan", u"Gold", u"None"};
  // Gold at full tint is (0 0.2 0.9 0.1).
  CFunction* calc = Calculator({0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1},
                               "{ pop dup 0.2 mul exch dup 0.9 mul exch 0.1 mul }");
  CSharp_new_DeviceNColorSpace(&names, cmyk, calc);
  auto* deviceN = host::Expect<kestrel::CDeviceNColorSpace>(FactoryClass::DeviceNColorSpace);
  ExpectNear(Apply(calc, {0, 1, 0}), {0, 0.2, 0.9, 0.1});
  const std::vector<CInk> inks = kestrel::InksOfColorSpace(*deviceN);
  ASSERT_EQ(inks.size(), 2u);
  EXPECT_EQ(inks[0].GetColorantName(), u"Cyan");
  EXPECT_TRUE(inks[0].GetIsProcessColor());
  EXPECT_EQ(inks[1].GetColorantName(), u"Gold");
  EXPECT_FALSE(inks[1].GetIsProcessColor());
  ExpectNear({inks[1].GetCyan(), inks[1].GetMagenta(), inks[1].GetYellow(), inks[1].GetBlack()}, {0, 0.2, 0.9, 0.1});
  // A Process dictionary makes its colorants process inks.
  CSharp_DeviceNColorSpace_Attributes_get(deviceN);
  auto* attributes = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  // The dictionary is edited in place with Cos calls, behind the back of the wrapper. The second
  // InksOfColorSpace call must see the new entry, so it cannot rely on an ink list worked out
  // earlier.
  const CosObj dict = attributes->GetCosObj();
  const kestrel::CosDoc doc = binding::Cos::ObjGetDoc(dict);
  const CosObj processDict = binding::Cos::NewDict(doc, 0, 2);
  const CosObj components = binding::Cos::NewArray(doc, 0, 1);
  binding::Cos::ArrayPut(components, 0, binding::Cos::NewName(doc, 0, "Gold"));
  binding::Cos::DictPutByText(processDict, "Components", components);
  binding::Cos::DictPutByText(dict, "Process", processDict);
  const std::vector<CInk> after = kestrel::InksOfColorSpace(*deviceN);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[1].GetIsProcessColor());
}

// ---- records ----

TEST_F(Separations, InkRecordsBothWays) {
  kestrel::InkRec record;
  record.name = binding::Core::AtomFromString("Gold");
  // Ink type 7 and preview 5 are outside the accepted values and must read back as 0, while the
  // other fields are taken as given. Further down, type 3 and preview 2 survive the trip.
  record.inkType = 7;
  record.preview = 5;
  record.red = 44;
  record.frequency = 133;
  const CInk ink(record);
  EXPECT_EQ(ink.GetInkType(), 0);
  EXPECT_EQ(ink.GetPreviewOption(), 0);
  EXPECT_EQ(ink.GetAlias(), u"");  // alias -1
  EXPECT_EQ(ink.GetRed(), 44);
  CInk typed = ink;
  typed.SetInkType(3);
  typed.SetPreviewOption(2);
  // This record is filled twice, so the later checks also show that ToInkRec overwrites old
  // contents: the alias goes from null to "Au" and the type from 3 back to 0.
  kestrel::InkRec back;
  typed.ToInkRec(back);
  EXPECT_EQ(back.size, 56);
  EXPECT_EQ(back.inkType, 3);
  EXPECT_EQ(back.preview, 2);
  // An ink without an alias is written as the null atom, the counterpart of the -1 that was read
  // as an empty alias above.
  EXPECT_EQ(back.alias, kestrel::ASAtomNull);  // empty alias
  EXPECT_EQ(back.frequency, 133.0f);
  EXPECT_STREQ(binding::Core::AtomGetString(back.name), "Gold");
  typed.SetAlias(u"Au");
  typed.SetInkType(9);
  typed.ToInkRec(back);
  EXPECT_STREQ(binding::Core::AtomGetString(back.alias), "Au");
  EXPECT_EQ(back.inkType, 0);
  EXPECT_EQ(CInk(back).GetAlias(), u"Au");
}

TEST_F(Separations, RecordAccessorsWithTheirNetTypes) {
  // Created directly, with no proxy, so the test owns it until the CSharp_delete_Ink call below.
  auto* ink = new CInk();
  ASSERT_NE(ink, nullptr);
  CSharp_Ink_ColorantName_set(ink, host::Bstr(u"Gold"));
  CSharp_Ink_Alias_set(ink, host::Bstr(u"Au"));
  CSharp_Ink_IsProcessColor_set(ink, 1);
  // The ink itself accepts zero frequency, zero density and a negative angle, and the angle reads
  // back as -10. Replacing such values is left to the plate constructor, as the checks on the
  // first plate show.
  CSharp_Ink_Frequency_set(ink, 0);
  CSharp_Ink_Angle_set(ink, -10);
  CSharp_Ink_Density_set(ink, 0);
  CSharp_Ink_InkType_set(ink, 2);
  CSharp_Ink_PreviewOption_set(ink, 1);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Ink_ColorantName_get(ink))), "Gold");
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Ink_Alias_get(ink))), "Au");
  EXPECT_EQ(CSharp_Ink_IsProcessColor_get(ink), 1u);
  EXPECT_EQ(CSharp_Ink_Angle_get(ink), -10);
  EXPECT_EQ(CSharp_Ink_InkType_get(ink), 2);
  EXPECT_EQ(CSharp_Ink_PreviewOption_get(ink), 1);
  EXPECT_EQ(CSharp_Ink_Red_get(ink) + CSharp_Ink_Green_get(ink) + CSharp_Ink_Blue_get(ink), 0);
  EXPECT_EQ(CSharp_Ink_Cyan_get(ink) + CSharp_Ink_Magenta_get(ink) + CSharp_Ink_Yellow_get(ink) +
                CSharp_Ink_Black_get(ink),
            0);
  CSharp_Ink_Alias_set(ink, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_Ink_Density_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CInk *");

  // Plates take the ink's values, or defaults for unusable ones.
  CSharp_new_SeparationPlate(ink);
  auto* plate = host::Expect<kestrel::CSeparationPlate>(FactoryClass::SeparationPlate);
  // Frequency 0 becomes 60, angle -10 becomes 45 and density 0 becomes 1, while the usable alias
  // and ink type are carried over.
  EXPECT_EQ(CSharp_SeparationPlate_Frequency_get(plate), 60);
  EXPECT_EQ(CSharp_SeparationPlate_Angle_get(plate), 45);
  EXPECT_EQ(CSharp_SeparationPlate_Density_get(plate), 1);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_SeparationPlate_Alias_get(plate))), "Au");
  EXPECT_EQ(CSharp_SeparationPlate_InkType_get(plate), 2);
  CSharp_Ink_Frequency_set(ink, 133);
  // Zero is a valid angle although it is not a valid frequency, so the second plate keeps it and
  // does not fall back to 45. The NaN density does fall back to 1.
  CSharp_Ink_Angle_set(ink, 0);
  CSharp_Ink_Density_set(ink, std::numeric_limits<double>::quiet_NaN());
  CSharp_new_SeparationPlate(ink);
  auto* second = host::Expect<kestrel::CSeparationPlate>(FactoryClass::SeparationPlate);
  EXPECT_EQ(CSharp_SeparationPlate_Frequency_get(second), 133);
  EXPECT_EQ(CSharp_SeparationPlate_Angle_get(second), 0);
  EXPECT_EQ(CSharp_SeparationPlate_Density_get(second), 1);
  // A plate's own setter keeps the value as given, unlike the record constructor of CInk, which
  // turns an unknown preview option into 0.
  CSharp_SeparationPlate_PreviewOption_set(second, 7);
  EXPECT_EQ(CSharp_SeparationPlate_PreviewOption_get(second), 7);
  CSharp_SeparationPlate_ColorantName_set(second, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_SeparationPlate(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CInk");
  CSharp_delete_Ink(ink);

  // A plate's nozzle deleted by .NET is seen gone, not dangling.
  CSharp_new_BaseOutputNozzle();
  // Taken, not kept: the test deletes it as .NET would.
  auto* nozzle = static_cast<kestrel::BaseOutputNozzle*>(host::TakeProxy().object);
  CSharp_SeparationPlate_AssignNozzleInternal(plate, nozzle);
  EXPECT_EQ(plate->GetNozzle(), nozzle);
  // The copy is made while the nozzle is still alive. Both plates must see it gone afterwards, so
  // copying a plate has to copy the tracking of the nozzle and not just its address.
  const kestrel::CSeparationPlate copy = *plate;
  CSharp_delete_BaseOutputNozzle(nozzle);
  EXPECT_EQ(plate->GetNozzle(), nullptr);
  EXPECT_EQ(copy.GetNozzle(), nullptr);
  CSharp_SeparationPlate_AssignNozzleInternal(plate, nullptr);
  EXPECT_EQ(plate->GetNozzle(), nullptr);
}

}  // namespace

namespace {

// The defaults are compared one by one because a caller that sets nothing gets exactly these. The
// rest covers null arguments, the plate list and how long the optional content context lives.
TEST_F(Separations, ParametersDefaultsPlatesAndContext) {
  MakeDocument("<< >>");
  std::vector<kestrel::CSeparationPlate> none;
  CSharp_new_SeparationParams(&none);
  auto* params = host::Expect<kestrel::CSeparationParams>(FactoryClass::SeparationParams);
  EXPECT_EQ(CSharp_SeparationParams_PostScriptLevel_get(params), 2);
  EXPECT_EQ(CSharp_SeparationParams_EmitHalftones_get(params), 1u);
  EXPECT_EQ(CSharp_SeparationParams_EmitTransferFunctions_get(params), 1u);
  EXPECT_EQ(CSharp_SeparationParams_EmitAnnotations_get(params), 0u);
  EXPECT_EQ(CSharp_SeparationParams_EmitFontOption_get(params), 2);
  EXPECT_EQ(CSharp_SeparationParams_TransparencyLevel_get(params), 75);
  EXPECT_EQ(CSharp_SeparationParams_MirrorPrint_get(params), 1);
  EXPECT_EQ(CSharp_SeparationParams_PageMarksToEmit_get(params), 0);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_SeparationParams_DestinationProfileString_get(params))),
            "US Web Coated (SWOP) v2");
  EXPECT_TRUE(Take(CSharp_SeparationParams_Plates_get(params)).empty());
  // With no context set the getter makes no proxy at all, so the check looks for an empty list and
  // not for a null object.
  CSharp_SeparationParams_OCContext_get(params);
  EXPECT_TRUE(host::Proxies().empty());  // no context
  CSharp_SeparationParams_InvertPlates_set(params, 1);
  EXPECT_EQ(CSharp_SeparationParams_InvertPlates_get(params), 1u);
  CSharp_SeparationParams_DestinationProfileString_set(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_SeparationParams(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CSeparationPlate >");
  CSharp_SeparationParams_Plates_set(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CSeparationPlate >");

  std::vector<kestrel::CSeparationPlate> plates(2);
  // Just the second plate gets a name, so reading it back at index 1 shows that the order is kept.
  // The getter's vector is freed by Take, so it must be separate from the one passed in.
  plates[1].SetColorantName(u"Gold");
  CSharp_SeparationParams_Plates_set(params, &plates);
  const auto read = Take(CSharp_SeparationParams_Plates_get(params));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].GetColorantName(), u"Gold");

  // The record keeps the context after .NET deletes its own proxy.
  CSharp_new_OptionalContentContext(document);
  auto* context = static_cast<kestrel::COptionalContentContext*>(host::TakeProxy().object);
  // The engine context is noted before the proxy is deleted, because context must not be used
  // after that. The object read back is compared through this handle.
  const kestrel::PDOCContext engineContext = context->GetEngineContext();
  CSharp_SeparationParams_OCContext_set(params, context);
  CSharp_delete_OptionalContentContext(context);
  CSharp_SeparationParams_OCContext_get(params);
  auto* held = host::Expect<kestrel::COptionalContentContext>(FactoryClass::OptionalContentContext, 0);
  EXPECT_EQ(held->GetEngineContext(), engineContext);
  CSharp_SeparationParams_OCContext_set(params, nullptr);
  CSharp_SeparationParams_OCContext_get(params);
  EXPECT_TRUE(host::Proxies().empty());
}

// The two vectors hand out their items differently. The ink vector returns a heap object that the
// caller must delete, hence the unique_ptr, while the vector of space pointers creates a proxy
// that host::Expect collects.
TEST_F(Separations, VectorsOfInksPlatesAndSpaces) {
  MakeDocument("<< >>");
  auto* inks = CSharp_new_InkVector__SWIG_0();
  CInk gold;
  gold.SetColorantName(u"Gold");
  CSharp_InkVector_Add(inks, &gold);
  ASSERT_EQ(CSharp_InkVector_size(inks), 1u);
  std::unique_ptr<CInk> first(CSharp_InkVector_getitem(inks, 0));
  EXPECT_EQ(first->GetColorantName(), u"Gold");
  CSharp_delete_InkVector(inks);

  CColorSpace* cmyk = Named(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(u"Gold"), cmyk, Exponential(4, {0, 0, 0, 0}, {0, 0.2, 0.9, 0.1}));
  auto* space = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  auto* spaces = CSharp_new_SeparationColorSpacePtrVector__SWIG_0();
  CSharp_SeparationColorSpacePtrVector_Add(spaces, space);
  CSharp_SeparationColorSpacePtrVector_getitem(spaces, 0);
  auto* item = host::Expect<kestrel::CSeparationColorSpace>(FactoryClass::SeparationColorSpace);
  // Equality is tested by contents and not by address, since the proxy from the vector need not
  // refer to the same object as space.
  EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(item, space), 1u);
  CSharp_delete_SeparationColorSpacePtrVector(spaces);
}

}  // namespace

namespace {

using testrender::Pixel;
using testrender::Render;

// Takes five spaces, with CMYK, RGB and ICC alternates and all three kinds of tint function,
// through writing, reading and drawing. The texts and objects from before the save are kept to
// compare with what the reopened file gives.
TEST_F(Separations, SpacesAreSavedReopenedAndDrawn) {
  std::ifstream profileFile("/usr/share/color/icc/sRGB.icc", std::ios::binary);
  // A missing file leaves the stream in a failed state and this string empty, so the assertion
  // below stops the test on a machine without the profile.
  const std::string profile((std::istreambuf_iterator<char>(profileFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(profile.empty());
  const std::vector<std::string> fills = {"1", "1", "1", "1", "0 1"};
  // The content already names /CS0 to /CS4 although the color space dictionary is still empty. The
  // entries are added through the engine further down, before saving.
  MakeDocument("<< /ColorSpace << >> >>", "", fills, [&](QPDF& pdf, QPDFObjectHandle) {
    QPDFObjectHandle icc = pdf.newStream(profile);
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    pdf.getRoot().replaceKey("/Profile", icc);
    // A sampled tint transform: white at 0, red at 1.
    QPDFObjectHandle sampled = pdf.newStream(std::string("\xff\xff\xff\xff\x00\x00", 6));
    sampled.getDict().replaceKey(
        "/FunctionType", QPDFObjectHandle::newInteger(0));
    for (const char* entry : {"/Domain [0 1]", "/Range [0 1 0 1 0 1]", "/Size [2]", "/BitsPerSample 8"}) {
      const std::string text(entry);
      // Splits at the first space, which separates key from value: "/Range [0 1 0 1 0 1]" gives
      // the key "/Range" and an array that keeps its own spaces.
      const std::size_t space = text.find(' ');
      sampled.getDict().replaceKey(text.substr(0, space), QPDFObjectHandle::parse(text.substr(space + 1)));
    }
    pdf.getRoot().replaceKey("/Sampled", sampled);
  });
  const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc()));
  CColorSpace* cmyk = Named(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  CColorSpace* rgb = Named(&CSharp_NamedColorSpace_MakeDeviceRGB);
  const auto profileStream = std::make_unique<kestrel::CPDFStream>(*document, binding::Cos::DictGetByText(root, "Profile"));
  CSharp_new_ICCBasedColorSpace__SWIG_0(profileStream.get(), 3);
  auto* icc = host::Expect<CColorSpace>(FactoryClass::ICCBasedColorSpace);
  std::unique_ptr<CFunction> sampled(CFunction::MakeFromCosObj(*document, binding::Cos::DictGetByText(root, "Sampled")));
  auto separation = [&](const char16_t* name, CColorSpace* alternate, CFunction* tint) {
    CSharp_new_SeparationColorSpace__SWIG_0(host::Bstr(name), alternate, tint);
    return host::Expect<CColorSpace>(FactoryClass::SeparationColorSpace);
  };
  std::vector<std::u16string> names{u"Cyan", u"Gold"};
  // Drawn with 0 1, the code swaps the inputs and pops Cyan, leaving 1. It then puts a 0 below it,
  // duplicates the 1 and adds a 0, giving 0 1 1 0. That is the same full magenta and yellow as the
  // Red space, so both squares expect the same pixel.
  CSharp_new_DeviceNColorSpace(&names, cmyk,
                               Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, "{ exch pop 0 exch dup 0 }"));
  CColorSpace* deviceN = host::Expect<CColorSpace>(FactoryClass::DeviceNColorSpace);
  CColorSpace* spaces[] = {
      separation(u"Red", cmyk, Exponential(4, {0, 0, 0, 0}, {0, 1, 1, 0})),
      separation(u"Green", rgb, Calculator({0, 1}, {0, 1, 0, 1, 0, 1}, "{ 0 exch 0 }")),
      separation(u"Blue", icc, Exponential(3, {1, 1, 1}, {0, 0, 1})),
      separation(u"Sampled", rgb, sampled.get()),
      deviceN,
  };
  // Full magenta and yellow converted from CMYK is not pure red. The tolerance of 40 used below
  // leaves room for different converters: even 255, 0, 0 is off by 18, 28 and 36 and would still
  // pass.
  const Pixel expected[] = {{237, 28, 36}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {237, 28, 36}};
  const FactoryClass classes[] = {FactoryClass::SeparationColorSpace, FactoryClass::SeparationColorSpace,
                                  FactoryClass::SeparationColorSpace, FactoryClass::SeparationColorSpace,
                                  FactoryClass::DeviceNColorSpace};
  ASSERT_TRUE(host::NoPending());
  const kestrel::CosDoc doc = binding::PDModel::GetCosDoc(document->GetPDDoc());
  const CosObj resources = binding::Cos::DictGetByText(binding::Cos::DictGetByText(PageDict(), "Resources"), "ColorSpace");
  std::vector<std::string> texts;
  for (int i = 0; i < 5; ++i) {
    // The entry is an ObjCopy made for this document, so the page's dictionary does not hold the
    // space's own object, and spaces[i] stays usable for the comparison after the reopen.
    binding::Cos::DictPutByText(resources, ("CS" + std::to_string(i)).c_str(),
                               binding::Cos::ObjCopy(spaces[i]->GetCosObj(), doc, 0));
    texts.push_back(Text(spaces[i]));
  }
  const std::string saved = TempFile("saved");
  CSharp_Document_Save__SWIG_0(document, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  {
    QPDF check;
    check.processFile(saved.c_str());
    // Decoding each stream makes qpdf look at the data as well as the structure, so damage in the
    // profile or the function samples also shows up as an exception or a warning.
    for (QPDFObjectHandle object : check.getAllObjects()) {
      if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
    }
    EXPECT_FALSE(check.anyWarnings());
  }
  // From here on PageDict reads the saved file, so the spaces below come from disk and not from
  // the objects built above.
  document = Open(saved);
  const CosObj again = binding::Cos::DictGetByText(binding::Cos::DictGetByText(PageDict(), "Resources"), "ColorSpace");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(texts[static_cast<std::size_t>(i)]);
    CColorSpace* read = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] {
                read = CColorSpace::MakeFromCosObj(binding::Cos::DictGetByText(again, ("CS" + std::to_string(i)).c_str()));
              }),
              0);
    ASSERT_NE(read, nullptr);
    // Hands the object to a managed proxy that owns it, and host::Expect then collects that proxy.
    // This checks that the space gets the proxy class of its kind and relieves the test of freeing
    // it.
    kestrel::interop::MakeManagedColorSpace(read, kestrel::interop::kOwned);
    read = host::Expect<CColorSpace>(classes[i]);
    EXPECT_EQ(Text(read), texts[static_cast<std::size_t>(i)]);
    EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(read, spaces[i]), 1u);
  }
  const std::vector<Pixel> pixels = Render(saved, 5);
  ASSERT_EQ(pixels.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(std::to_string(i) + " drawn as " + std::to_string(pixels[i].r) + " " + std::to_string(pixels[i].g) +
                 " " + std::to_string(pixels[i].b));
    EXPECT_NEAR(pixels[i].r, expected[i].r, 40);
    EXPECT_NEAR(pixels[i].g, expected[i].g, 40);
    EXPECT_NEAR(pixels[i].b, expected[i].b, 40);
  }
}

}  // namespace

namespace {

TEST_F(Separations, AttributesAddedToAFileSpaceSurviveAnUpdate) {
  MakeDocument("<< /ColorSpace << /N [/DeviceN [/Cyan /Gold] /DeviceCMYK << /FunctionType 2 /Domain [0 1 0 1] "
               "/C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] >> >>");
  // MakeDocument has just added its path, so the last entry is the source file. It is kept because
  // the update must be written back to this same path.
  const std::string file = files.back();
  // A lambda and not a stored object, because it looks the array up again through the document
  // member at each call and so works before and after the reopen.
  auto spaceOf = [&] {
    return binding::Cos::DictGetByText(
        binding::Cos::DictGetByText(binding::Cos::DictGetByText(PageDict(), "Resources"), "ColorSpace"), "N");
  };
  std::unique_ptr<CColorSpace> read(CColorSpace::MakeFromCosObj(spaceOf()));
  auto* deviceN = dynamic_cast<kestrel::CDeviceNColorSpace*>(read.get());
  ASSERT_NE(deviceN, nullptr);
  // Asking for the attributes adds the dictionary to the array in the document itself, not to a
  // private copy: the array looked up again from the page now has five entries instead of four.
  std::unique_ptr<kestrel::CPDFDict> attributes(deviceN->GetAttributes());
  EXPECT_EQ(binding::Cos::ArrayLength(spaceOf()), 5);
  attributes.reset();
  // Frees the space before the save. deviceN points into it and must not be used after this.
  read.reset();
  CSharp_Document_Save__SWIG_0(document, 0, host::Bstr(Wide(file)));  // an update of the file
  ASSERT_TRUE(host::NoPending());
  document = Open(file);
  // The length is read from the reopened file, so it is 5 only if the update noticed that the
  // array had changed and wrote it out.
  EXPECT_EQ(binding::Cos::ArrayLength(spaceOf()), 5);
  EXPECT_EQ(binding::Cos::ObjGetType(binding::Cos::ArrayGet(spaceOf(), 4)), kestrel::kCosDict);
}

}  // namespace
