/*
 * Tests for color spaces and colors, run partly through the exported CSharp_ functions and partly
 * by direct C++ calls. An exported call does not throw to the test: it leaves either a proxy for a
 * new object or a pending error with the host helpers, and the test picks that up next, so each
 * call has to be followed by its matching check before another one is made. Direct calls are
 * wrapped in Raised for exceptions with a message or in CatchEngineError for numeric engine
 * errors. The fixture shares a live-object count between setup and teardown to catch leaks, and
 * can build a PDF with qpdf whose color-space objects, good and malformed, the tests then read
 * back through the library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorExports.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/Handover.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFObject.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"

namespace {

using host::Kind;
using kestrel::CColor;
using kestrel::CColorSpace;
using kestrel::CDocument;
using kestrel::CNamedColorSpace;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;

// Copies each UTF-16 unit into one char, which is right for ASCII text only; the texts compared
// here are ASCII. A missing string becomes "<null>", so a failed comparison tells it apart from an
// empty one.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}

std::string Name(CColorSpace* space) { return Narrow(host::TakeBstr(CSharp_ColorSpace_Name_get(space))); }
std::string Text(CColorSpace* space) { return Narrow(host::TakeBstr(CSharp_ColorSpace_ToString(space))); }
std::string Text(CColor* color) { return Narrow(host::TakeBstr(CSharp_Color_ToString(color))); }

// What a direct call raised: its message, or "" when it raised nothing.
template <class Body>
std::string Raised(Body&& body) {
  // Only exceptions derived from std::exception are turned into text. Calls expected to fail with
  // an engine error code go through CatchEngineError instead.
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Every test runs inside a leak check: the count of live content objects must be the same after
// the base class has torn down as it was after the base class had set up. Objects a test obtains
// directly from the engine must therefore be released by that test.
class Color : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Read after the base setup, so that content objects created there would belong to the
    // baseline and not show up as a leak.
    liveObjects = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    // The base class tears down first because the count compared below must be taken after it has
    // let go of what the test left behind. Only tests that called SpacesDocument have a file to
    // remove.
    LibraryTest::TearDown();
    if (!spacesFile.empty()) std::filesystem::remove(spacesFile);
    EXPECT_EQ(kestrel::test::LiveContentObjects(), liveObjects);
  }

  // A space handed to .NET as the class of its exact type.
  CColorSpace* Hand(CColorSpace* space) {
    // Ownership passes with kOwned, so the caller must not delete the space afterwards. No older
    // proxy may be waiting, because the front one is taken to be the one just made.
    kestrel::interop::MakeManagedColorSpace(space, kestrel::interop::kOwned);
    // Copied and read before KeepNext takes the object over. lastClass then lets a test check
    // which class was chosen for the exact type of the space.
    const host::Proxy proxy = host::Proxies().front();
    lastClass = proxy.cls;
    return static_cast<CColorSpace*>(host::KeepNext());
  }

  // The int returned by the factory is ignored; the new object is fetched from the proxy that the
  // call left with the host.
  CNamedColorSpace* Named(int (*make)()) {
    make();
    return host::Expect<CNamedColorSpace>(FactoryClass::NamedColorSpace);
  }

  // The parameter exists so that an exported constructor can be written inside the call: arguments
  // are evaluated before the body, so the proxy is already waiting when Expect looks for it. In a
  // braced list the elements are evaluated from left to right, so every color is paired with its
  // own constructor.
  CColor* NewColor(int made) {
    (void)made;
    return host::Expect<CColor>(FactoryClass::Color);
  }

  // A document whose catalog holds /Spaces, a dictionary of color-space
  // objects made with qpdf.
  CDocument* SpacesDocument() {
    // Works in three steps: build the objects in memory with qpdf, write them to a file, and open
    // that file through the exported Document constructor. It also fills document and spacesDict,
    // which Space() depends on.
    QPDF pdf;
    pdf.emptyPDF();
    auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
    QPDFObjectHandle spaces = QPDFObjectHandle::newDictionary();
    const std::string white = "<< /WhitePoint [0.9505 1 1.089] >>";
    // The stream holds 16 zero bytes and no real profile. The tests still expect it to read as an
    // ICCBased space with three components, which agrees with the /N set below.
    QPDFObjectHandle icc = pdf.newStream(std::string(16, '\0'));
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    // An exponential function with one input and four outputs, matching the four components of the
    // DeviceCMYK alternate. With N 1 it is linear: tint 0 gives 0 0 0 0, tint 1 gives 1 0 0 0, and
    // tint 0.5 gives 0.5 0 0 0.
    QPDFObjectHandle function = parse("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
    // Six bytes are exactly what the IndexedStream entry needs: a highest index of 1 means two
    // entries, and each takes three bytes in DeviceRGB.
    QPDFObjectHandle lookupStream = pdf.newStream(std::string(6, '\x7f'));
    // The array has to be an indirect object to contain itself, since it is then written as a
    // reference. Its base space, the second element, is the array again, so a reader that followed
    // it without a depth limit would not end.
    QPDFObjectHandle self = pdf.makeIndirectObject(QPDFObjectHandle::newArray());
    self.appendItem(QPDFObjectHandle::newName("/Indexed"));
    self.appendItem(self);
    self.appendItem(QPDFObjectHandle::newInteger(0));
    self.appendItem(QPDFObjectHandle::newString(std::string(3, '\0')));
    // The key of each entry is what the tests later pass to Space(). Objects that contain a stream
    // or the shared function are put together from handles, while the rest can be parsed from
    // plain text.
    const std::pair<const char*, QPDFObjectHandle> entries[] = {
        {"Gray", parse("/DeviceGray")},
        {"RGB", parse("/DeviceRGB")},
        {"CMYK", parse("/DeviceCMYK")},
        {"CalCMYKName", parse("/CalCMYK")},
        {"RGBA", parse("/DeviceRGBA")},
        {"Pattern", parse("/Pattern")},
        {"GrayArray", parse("[/DeviceGray]")},
        {"CalCMYK", parse("[/CalCMYK << >>]")},
        {"UncoloredPattern", parse("[/Pattern /DeviceRGB]")},
        {"CalGray", parse("[/CalGray " + white + "]")},
        {"CalRGB", parse("[/CalRGB " + white + "]")},
        {"Lab", parse("[/Lab " + white + "]")},
        {"ICC", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc})},
        {"Indexed", parse("[/Indexed /DeviceRGB 1 <000000FFFFFF>]")},
        {"IndexedStream", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), parse("/DeviceRGB"),
                                                      QPDFObjectHandle::newInteger(1), lookupStream})},
        {"Separation", QPDFObjectHandle::newArray({parse("/Separation"), parse("/Spot"), parse("/DeviceCMYK"), function})},
        {"DeviceN", QPDFObjectHandle::newArray({parse("/DeviceN"), parse("[/A /B /C]"), parse("/DeviceCMYK"), function})},
        // Malformed ones.
        {"Foo", parse("/Foo")},
        {"ShortLookup", parse("[/Indexed /DeviceRGB 1 <000000>]")},
        {"HighHival", parse("[/Indexed /DeviceGray 300 <00>]")},
        {"IndexedOfPattern", parse("[/Indexed /Pattern 0 <00>]")},
        {"SelfReference", self},
        {"NoNames", QPDFObjectHandle::newArray({parse("/DeviceN"), parse("[]"), parse("/DeviceCMYK"), function})},
        {"NamesNotNames", QPDFObjectHandle::newArray({parse("/DeviceN"), parse("[1 2]"), parse("/DeviceCMYK"), function})},
        {"SeparationColorant", QPDFObjectHandle::newArray({parse("/Separation"), parse("(Spot)"), parse("/DeviceCMYK"), function})},
        {"SeparationOfIndexed", QPDFObjectHandle::newArray({parse("/Separation"), parse("/Spot"),
                                                            parse("[/Indexed /DeviceGray 0 <00>]"), function})},
        {"ICCBadN", parse("[/ICCBased << /N 2 >>]")},
        {"Empty", parse("[]")},
    };
    // Dictionary keys in qpdf include the leading slash, while Space() looks the same entry up
    // without it.
    for (const auto& [key, value] : entries) spaces.replaceKey(std::string("/") + key, value);
    // Hanging the dictionary on the catalog makes it reachable from the document root and keeps it
    // in the output, because the writer leaves out objects that nothing refers to.
    pdf.getRoot().replaceKey("/Spaces", spaces);
    // One file per test and process: ctest runs the tests in parallel.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("color-spaces-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                               "-" + std::to_string(getpid()) + ".pdf"))
                                 .string();
    // Set before anything is written, so that TearDown removes the file even if writing it throws
    // halfway.
    spacesFile = path;
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    // Each char is widened on its own, which gives the right path as long as the temporary
    // directory has an ASCII name.
    const host::Bstr bstr(std::u16string(path.begin(), path.end()));
    CSharp_new_Document__SWIG_1(bstr);
    document = host::Expect<CDocument>(FactoryClass::Document);
    const CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc()));
    // The lookup goes through the engine's own view of the opened file, not through the qpdf
    // objects, which are gone once this method returns.
    spacesDict = kestrel::binding::Cos::DictGetByText(root, "Spaces");
    return document;
  }

  // SpacesDocument must have run first; until then spacesDict refers to no dictionary.
  CosObj Space(const char* key) { return kestrel::binding::Cos::DictGetByText(spacesDict, key); }

  long liveObjects = 0;
  FactoryClass lastClass = FactoryClass::ColorSpace;
  CDocument* document = nullptr;
  CosObj spacesDict;
  std::string spacesFile;
};

// Walks through the four factories and checks that name, text, component count, PDF object and
// selector agree. DeviceRGBA has a name and a count but is expected to be refused both as a PDF
// object and as a selector.
TEST_F(Color, DeviceSpaces) {
  struct Case {
    int (*make)();
    const char* name;
    int components;
    int selector;  // -1: none
  };
  const Case cases[] = {
      {CSharp_NamedColorSpace_MakeDeviceGray, "DeviceGray", 1, 0},
      {CSharp_NamedColorSpace_MakeDeviceRGB, "DeviceRGB", 3, 1},
      {CSharp_NamedColorSpace_MakeDeviceCMYK, "DeviceCMYK", 4, 2},
      {CSharp_NamedColorSpace_MakeDeviceRGBA, "DeviceRGBA", 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNamedColorSpace* named = Named(c.make);
    CColorSpace* space = CSharp_NamedColorSpaceUpcast(named);
    // Other tests fetch a NamedColorSpace proxy directly as a CColorSpace. That works only while
    // the base part sits at the same address as the whole object, which this line pins down.
    EXPECT_EQ(static_cast<void*>(space), static_cast<void*>(named));
    EXPECT_EQ(Name(space), c.name);
    EXPECT_EQ(Text(space), c.name);
    EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(space), c.components);
    const std::string unsupported = std::string("No support for color space: ") + c.name;
    // Called once before the branch, because both outcomes arrive through the host: a PDFName
    // proxy for the three spaces with a selector, a pending error for DeviceRGBA.
    CSharp_ColorSpace_PDFObject_get(space);
    if (c.selector >= 0) {
      EXPECT_EQ(space->GetPDColorSpaceValue(), c.selector);
      auto* name = host::Expect<kestrel::CPDFObject>(FactoryClass::PDFName);
      EXPECT_EQ(kestrel::binding::Cos::ObjGetType(name->GetCosObj()), kestrel::kCosName);
    } else {
      host::ExpectPending(Kind::Application, unsupported);
      // The direct call has to raise the same message as the exported one, so the wording does not
      // depend on the route.
      EXPECT_EQ(Raised([&] { space->GetPDColorSpaceValue(); }), unsupported);
    }
  }
}

// The constructor takes a name without checking whether it is a known color space. "Spot" can be
// created, named and printed, and the refusal comes when its component count is asked for.
TEST_F(Color, NamedSpacesByName) {
  struct Case {
    const char16_t* name;
    int components;  // 0: refused
  };
  for (const Case& c : {Case{u"Lab", 3}, Case{u"LabA", 4}, Case{u"Spot", 0}}) {
    CSharp_new_NamedColorSpace__SWIG_1(host::Bstr(c.name), 1);
    auto* space = host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
    const std::string name(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(Name(space), name);
    EXPECT_EQ(Text(space), name);
    // Read before the branch because for a refused name the call leaves a pending error, and its
    // return value then means nothing.
    const int count = CSharp_ColorSpace_NumComponents_get(space);
    if (c.components != 0) {
      EXPECT_EQ(count, c.components);
    } else {
      host::ExpectPending(Kind::Application, "No support for color space: " + name);
    }
  }
  // An empty name fails the validity check on its first use.
  CSharp_new_NamedColorSpace__SWIG_0(host::Bstr(u""));
  // The proxy is still expected here: an empty name does not stop construction. A null name,
  // tested below, is refused at once and leaves no proxy.
  auto* empty = host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
  CSharp_ColorSpace_NumComponents_get(empty);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
  CSharp_new_NamedColorSpace__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  EXPECT_TRUE(host::Proxies().empty());
  // The valid selectors run from 0 to 2, so these are the nearest values on either side of the
  // range.
  for (kestrel::PDColorSpace selector : {3, -1}) {
    EXPECT_EQ(Raised([&] { CNamedColorSpace bad(selector); }), "invalid PDColorSpace value");
  }
}

// Reads each well-formed entry of the document and checks which class it becomes. Both spellings
// of CalCMYK are expected to turn into DeviceCMYK, and a one-element array such as [/DeviceGray]
// is expected to behave like the bare name.
TEST_F(Color, SpacesReadFromDocumentObjects) {
  SpacesDocument();
  struct Case {
    const char* key;
    FactoryClass cls;
    const char* name;
    int components;
    const char* text;
    FactoryClass object;
    // Values from 0 to 2 are what GetPDColorSpaceValue must return, and -1 means that it raises.
    // The further value -2 marks a space whose PDF object is refused as well, as for DeviceRGBA.
    int selector;  // -1: the raw message
  };
  // The component counts follow from the kind of space. Indexed takes one value, the index,
  // whatever its base; DeviceN takes one per name, so /A /B /C gives 3; a Pattern over DeviceRGB
  // reports the 3 of its underlying space, while a plain Pattern reports 1.
  const Case cases[] = {
      {"Gray", FactoryClass::NamedColorSpace, "DeviceGray", 1, "DeviceGray", FactoryClass::PDFName, 0},
      {"RGB", FactoryClass::NamedColorSpace, "DeviceRGB", 3, "DeviceRGB", FactoryClass::PDFName, 1},
      {"CMYK", FactoryClass::NamedColorSpace, "DeviceCMYK", 4, "DeviceCMYK", FactoryClass::PDFName, 2},
      {"CalCMYKName", FactoryClass::NamedColorSpace, "DeviceCMYK", 4, "DeviceCMYK", FactoryClass::PDFName, 2},
      {"CalCMYK", FactoryClass::NamedColorSpace, "DeviceCMYK", 4, "DeviceCMYK", FactoryClass::PDFName, 2},
      {"GrayArray", FactoryClass::NamedColorSpace, "DeviceGray", 1, "DeviceGray", FactoryClass::PDFName, 0},
      {"RGBA", FactoryClass::NamedColorSpace, "DeviceRGBA", 4, "DeviceRGBA", FactoryClass::PDFObject, -2},
      {"Pattern", FactoryClass::ColorSpace, "Pattern", 1, "[ space = Pattern ]", FactoryClass::PDFName, -1},
      {"UncoloredPattern", FactoryClass::ColorSpace, "Pattern", 3, "[ space = Pattern ]", FactoryClass::PDFArray, -1},
      {"CalGray", FactoryClass::CalGrayColorSpace, "CalGray", 1, "[ CalGray, WhitePoint = [ 0.9505, 1, 1.089 ] ]",
       FactoryClass::PDFArray, -1},
      {"CalRGB", FactoryClass::CalRGBColorSpace, "CalRGB", 3, "[ CalRGB, WhitePoint = [ 0.9505, 1, 1.089 ] ]",
       FactoryClass::PDFArray, -1},
      {"Lab", FactoryClass::LabColorSpace, "Lab", 3, "[ Lab, WhitePoint = [ 0.9505, 1, 1.089 ] ]", FactoryClass::PDFArray,
       -1},
      {"ICC", FactoryClass::ICCBasedColorSpace, "ICCBased", 3, "[ ICCBased, Components=3 ]", FactoryClass::PDFArray, -1},
      {"Indexed", FactoryClass::IndexedColorSpace, "Indexed", 1, "[ Indexed, Base=DeviceRGB, HiVal=1 ]",
       FactoryClass::PDFArray, -1},
      {"IndexedStream", FactoryClass::IndexedColorSpace, "Indexed", 1, "[ Indexed, Base=DeviceRGB, HiVal=1 ]",
       FactoryClass::PDFArray, -1},
      {"Separation", FactoryClass::SeparationColorSpace, "Separation", 1,
       "[ Separation, Name=Spot, Alternate=DeviceCMYK, Function=[ ExponentialFunction, NInputs=1, NOutputs=4, "
       "Domain=[ 0, 1 ], N=1, C0=[ 0, 0, 0, 0 ], C1=[ 1, 0, 0, 0 ] ] ]",
       FactoryClass::PDFArray, -1},
      {"DeviceN", FactoryClass::DeviceNColorSpace, "DeviceN", 3, "[ DeviceN, Names=[ A, B, C ], Alternate=DeviceCMYK, Function=[ ExponentialFunction, "
       "NInputs=1, NOutputs=4, Domain=[ 0, 1 ], N=1, C0=[ 0, 0, 0, 0 ], C1=[ 1, 0, 0, 0 ] ] ]", FactoryClass::PDFArray, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CColorSpace* made = nullptr;
    // Has to be an ASSERT: after a failed read made is still null, and Hand would pass that null
    // on.
    ASSERT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(Space(c.key)); }), 0);
    CColorSpace* space = Hand(made);
    EXPECT_EQ(lastClass, c.cls);
    EXPECT_EQ(Name(space), c.name);
    EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(space), c.components);
    EXPECT_EQ(Text(space), c.text);
    CSharp_ColorSpace_PDFObject_get(space);
    if (c.selector == -2) {
      host::ExpectPending(Kind::Application, std::string("No support for color space: ") + c.name);
      // Nothing is left to check for this row, and no PDF object proxy is waiting for the Expect
      // below.
      continue;
    }
    host::Expect<kestrel::CPDFObject>(c.object);
    if (c.selector >= 0) {
      EXPECT_EQ(space->GetPDColorSpaceValue(), c.selector);
    } else if (c.cls == FactoryClass::ColorSpace) {
      EXPECT_EQ(Raised([&] { space->GetPDColorSpaceValue(); }), std::string("No support for color space: ") + c.name);
      // The plain base class has no clone of its own, so the call must raise. The delete matters
      // only if it wrongly returned an object, which would otherwise leak and blur the result.
      EXPECT_EQ(Raised([&] { delete space->QM_SWIG_Internal_Clone(); }), "QM_SWIG_Internal_Clone must be overridden.");
    } else {
      EXPECT_EQ(Raised([&] { space->GetPDColorSpaceValue(); }),
                std::string("No conversion for ") + c.name + " color space");
      // The clone is not handed to the host, so the test owns it and frees it at the end of the
      // row. It must keep the dynamic type; a copy cut down to the base class would fail the
      // typeid check.
      std::unique_ptr<CColorSpace> clone(space->QM_SWIG_Internal_Clone());
      EXPECT_EQ(typeid(*clone), typeid(*space));
      EXPECT_TRUE(clone->SameTypeEquals(*space));
    }
  }
}

TEST_F(Color, MalformedSpacesAreEngineErrors) {
  SpacesDocument();
  struct Case {
    const char* key;
    kestrel::ASErrorCode code;
  };
  // ShortLookup has 3 bytes where a highest index of 1 over DeviceRGB needs 2 * 3 = 6. HighHival
  // exceeds the PDF limit of 255. A Pattern cannot be the base of an Indexed space, nor an Indexed
  // space the alternate of a Separation. DeviceN needs at least one colorant, and colorants must
  // be names, which rules out numbers and the string (Spot). SelfReference alone has its own code,
  // for nesting that goes too deep.
  const Case cases[] = {
      {"Foo", kestrel::kErrBadColorSpace},
      {"ShortLookup", kestrel::kErrBadColorSpace},
      {"HighHival", kestrel::kErrBadColorSpace},
      {"IndexedOfPattern", kestrel::kErrBadColorSpace},
      {"SelfReference", kestrel::kErrColorSpaceTooDeep},
      {"NoNames", kestrel::kErrBadColorSpace},
      {"NamesNotNames", kestrel::kErrBadColorSpace},
      {"SeparationColorant", kestrel::kErrBadColorSpace},
      {"SeparationOfIndexed", kestrel::kErrBadColorSpace},
      {"ICCBadN", kestrel::kErrBadColorSpace},
      {"Empty", kestrel::kErrBadColorSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CColorSpace* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(Space(c.key)); }), c.code);
    // The pointer is still null only if the call left by raising the error. This rules out a
    // half-built space being returned along with it.
    EXPECT_EQ(made, nullptr);
  }
}

// Follows one engine space through its reference count: 1 when created, 2 with a wrapper, 3 while
// a held reference exists, back to 2 at the end of that scope, 1 after disposal, and 0 once the
// test gives up its own reference.
TEST_F(Color, EngineSpacesAreCounted) {
  kestrel::PDEColorSpace space = nullptr;
  ASSERT_EQ(kestrel::CatchEngineError([&] {
              space = kestrel::binding::PDFEditWrite::ColorSpaceFromName(kestrel::binding::Core::AtomFromString("Pattern"));
            }),
            0);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 1);
  CColorSpace* raw = CColorSpace::MakeFromPDEColorSpace(space);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 2);
  {
    // The inner scope ends the life of this reference, so the disposal below starts again from a
    // count of 2.
    kestrel::PDEColorSpaceRef held = raw->GetPDEColorSpace();
    EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 3);
  }
  // Disposal gives back the wrapper's reference and no more; the reference that the test got at
  // creation must survive it.
  raw->GetDisposable().Get()->DisposeChildren();
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 1);
  delete raw;  // disposed already: releases nothing more
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 1);
  kestrel::binding::PDFEditRead::ReleaseObject(space);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 0);
  kestrel::binding::PDFEditRead::ReleaseObject(nullptr);  // nothing
  // With the count already at 0, a further release must be reported as an engine error. A null
  // argument, by contrast, is accepted and does nothing.
  EXPECT_NE(kestrel::CatchEngineError([&] { kestrel::binding::PDFEditRead::ReleaseObject(space); }), 0);
  // A CalRGB space needs parameters such as its white point, so the name alone cannot describe
  // one. Pattern, used above, needs none.
  EXPECT_EQ(kestrel::CatchEngineError([&] {
              kestrel::binding::PDFEditWrite::ColorSpaceFromName(kestrel::binding::Core::AtomFromString("CalRGB"));
            }),
            kestrel::kErrBadColorSpace);
}

// Compares spaces of the same kind, of different kinds and of different classes, in both argument
// orders where the classes differ, so that neither side decides the result alone.
TEST_F(Color, SameTypeEquals) {
  SpacesDocument();
  auto fromCos = [&](const char* key) {
    CColorSpace* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(Space(key)); }), 0);
    return Hand(made);
  };
  CColorSpace* rgb = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceRGB));
  CColorSpace* rgb2 = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceRGB));
  CColorSpace* cmyk = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceCMYK));
  // The host takes ownership of the clone, so unlike the clones held in a unique_ptr elsewhere it
  // is not deleted here.
  CColorSpace* clone = Hand(rgb->QM_SWIG_Internal_Clone());
  CColorSpace* pattern = fromCos("Pattern");
  CColorSpace* patternAgain = fromCos("Pattern");
  CColorSpace* lab = fromCos("Lab");
  struct Case {
    CColorSpace* a;
    CColorSpace* b;
    bool equal;
  };
  // The pair of pattern and patternAgain shows that two wrappers read separately from one document
  // object count as equal, so the comparison cannot rest on the address of the wrapper.
  const Case cases[] = {
      {rgb, rgb2, true},      {rgb, cmyk, false},       {rgb, pattern, false},    {pattern, rgb, false},
      {rgb, clone, true},     {clone, rgb, true},       {pattern, pattern, true}, {pattern, patternAgain, true},
      {pattern, lab, false},  {lab, lab, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.a) + " / " + Text(c.b));
    EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(c.a, c.b), c.equal ? 1u : 0u);
  }
  auto* rgbNamed = static_cast<CNamedColorSpace*>(rgb);
  // The export for the derived class has to give the same answers as the one for the base class on
  // the same objects.
  EXPECT_EQ(CSharp_NamedColorSpace_SameTypeEquals(rgbNamed, static_cast<CNamedColorSpace*>(rgb2)), 1u);
  EXPECT_EQ(CSharp_NamedColorSpace_SameTypeEquals(rgbNamed, static_cast<CNamedColorSpace*>(cmyk)), 0u);
  // A clone shares the implementation, and so its disposal.
  CSharp_ColorSpace_DisposeChildren(clone);
  // Only the clone was disposed, yet the original must now refuse to work. Code that disposes of a
  // clone therefore also ends the use of the space it came from.
  CSharp_ColorSpace_NumComponents_get(rgb);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
}

// Passes null to each export in turn and expects an ArgumentNull error with an exact text. The
// message differs for a null object ("Attempt to dereference null") and a null reference argument
// ("type is null"), and it names the C++ type, const included.
TEST_F(Color, NullArguments) {
  CColorSpace* gray = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceGray));
  const std::string space = "Attempt to dereference null CColorSpace *";
  const std::string constSpace = "Attempt to dereference null CColorSpace const *";
  const std::string named = "Attempt to dereference null CNamedColorSpace *";
  const std::string color = "Attempt to dereference null CColor *";
  // Serves as the valid argument in the two-argument comparisons, so that exactly one side is null
  // and the message shows which one was checked.
  CColor* red = NewColor(CSharp_new_Color__SWIG_1(1, 0, 0));
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // The expectations inside the calls cover what an export returns next to the error: a null
  // pointer or 0, so the caller gets no leftover value.
  const Case cases[] = {
      {[] { CSharp_ColorSpace_DisposeChildren(nullptr); }, space},
      {[] { EXPECT_EQ(CSharp_ColorSpace_Name_get(nullptr), nullptr); }, space},
      {[] { EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(nullptr), 0); }, space},
      {[] { CSharp_ColorSpace_PDFObject_get(nullptr); }, space},
      {[&] { EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(nullptr, gray), 0u); }, constSpace},
      {[&] { EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(gray, nullptr), 0u); }, "CColorSpace const & type is null"},
      {[] { EXPECT_EQ(CSharp_ColorSpace_ToString(nullptr), nullptr); }, constSpace},
      {[] { CSharp_delete_ColorSpace(nullptr); }, space},
      {[] { CSharp_NamedColorSpace_DisposeChildren(nullptr); }, named},
      {[] { CSharp_delete_NamedColorSpace(nullptr); }, named},
      {[&] { CSharp_NamedColorSpace_SameTypeEquals(nullptr, static_cast<CNamedColorSpace*>(gray)); },
       "Attempt to dereference null CNamedColorSpace const *"},
      {[&] { CSharp_NamedColorSpace_SameTypeEquals(static_cast<CNamedColorSpace*>(gray), nullptr); },
       "CNamedColorSpace const & type is null"},
      {[&] { CSharp_new_Color__SWIG_3(gray, nullptr); }, "std::vector<double > const & type is null"},
      {[] { CSharp_Color_DisposeChildren(nullptr); }, color},
      {[] { CSharp_Color_Pattern_get(nullptr); }, color},
      {[&] { EXPECT_EQ(CSharp_Color_SameTypeEquals(nullptr, red), 0u); }, color},
      {[&] { EXPECT_EQ(CSharp_Color_SameTypeEquals(red, nullptr), 0u); }, "CColor const & type is null"},
      {[] { CSharp_Color_Space_get(nullptr); }, color},
      {[] { EXPECT_EQ(CSharp_Color_ToString(nullptr), nullptr); }, color},
      {[] { EXPECT_EQ(CSharp_Color_Value_get(nullptr), nullptr); }, color},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each row must leave exactly the state the next one starts from: its error is checked right
    // after the call, and no proxy may have been created.
    c.call();
    host::ExpectPending(Kind::ArgumentNull, c.message);
    EXPECT_TRUE(host::Proxies().empty());
  }
  // Unlike the delete exports for the two space classes, which report a null argument, this one
  // accepts null silently.
  CSharp_delete_Color(nullptr);  // nothing
  EXPECT_TRUE(host::NoPending());
}

// Checks the limits of the three device constructors. Both ends belong to the range, and the check
// must see the double as given: 1.0000001 would become exactly 1 when rounded to fixed point, and
// so slip through if it were tested afterwards.
TEST_F(Color, DeviceColorRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    bool accepted;
  };
  // Negative zero compares equal to zero and is accepted. NaN makes every ordered comparison
  // false, so a test written as "below 0 or above 1" would let it pass; the range check has to ask
  // whether the value lies inside.
  const Case values[] = {{0.0, true}, {1.0, true}, {-0.0, true}, {1.0000001, false}, {-0.0000001, false}, {nan, false}};
  for (const Case& c : values) {
    SCOPED_TRACE(c.value);
    struct Constructor {
      std::function<void(double)> make;
      const char* message;
    };
    // The tested value goes into a different position each time, the only one for gray, green for
    // RGB and black for CMYK, while the other components stay at a valid 0.5. A refusal can
    // therefore come only from that value.
    const Constructor constructors[] = {
        {[](double v) { CSharp_new_Color__SWIG_0(v); }, "Grayscale value out of range (0.0 - 1.0)"},
        {[](double v) { CSharp_new_Color__SWIG_1(0.5, v, 0.5); }, "RGB color values out of range (0.0 - 1.0)"},
        {[](double v) { CSharp_new_Color__SWIG_2(0.5, 0.5, 0.5, v); }, "CMYK color values out of range (0.0 - 1.0)"},
    };
    for (const Constructor& make : constructors) {
      make.make(c.value);
      if (c.accepted) {
        host::Expect<CColor>(FactoryClass::Color);
      } else {
        host::ExpectPending(Kind::Application, make.message);
        EXPECT_TRUE(host::Proxies().empty());
      }
    }
  }
}

// Colors store their components in fixed point, so text and values show the rounded number and not
// the one passed in. The halves and quarters are exact; 0.3 is the case that shows the rounding.
TEST_F(Color, DeviceColorTextsAndValues) {
  struct Case {
    CColor* color;
    const char* text;
    std::vector<double> given;
  };
  // The text for 0.3 fits 16 fraction bits: 0.3 * 65536 = 19660.8 rounds to 19661, and 19661 /
  // 65536 prints as 0.300003.
  const Case cases[] = {
      {NewColor(CSharp_new_Color__SWIG_1(1, 0, 0)), "[ space = DeviceRGB, Red=1, Green=0, Blue=0 ]", {1, 0, 0}},
      {NewColor(CSharp_new_Color__SWIG_0(0.5)), "[ space = DeviceGray, Gray=0.5 ]", {0.5}},
      {NewColor(CSharp_new_Color__SWIG_2(0, 0.25, 0.75, 1)),
       "[ space = DeviceCMYK, Cyan=0, Magenta=0.25, Yellow=0.75, Black=1 ]", {0, 0.25, 0.75, 1}},
      {NewColor(CSharp_new_Color__SWIG_0(0.3)), "[ space = DeviceGray, Gray=0.300003 ]", {0.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.color), c.text);
    // The export returns a vector that the caller has to free, hence the unique_ptr.
    std::unique_ptr<std::vector<double>> values(CSharp_Color_Value_get(c.color));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->size(), c.given.size());
    for (std::size_t i = 0; i < values->size(); ++i) {
      // The fixed-point rounding of the value given.
      const double rounded =
          kestrel::binding::OrbiSupport::FixedToDouble(kestrel::binding::OrbiSupport::DoubleToFixed(c.given[i]));
      // Compared exactly and without a tolerance, because the expected number is computed by the
      // same two conversions.
      EXPECT_EQ((*values)[i], rounded);
    }
  }
  // Guards the loop above: if 0.3 came through the conversion unchanged, the comparison could not
  // tell rounded values from unrounded ones.
  EXPECT_NE(kestrel::binding::OrbiSupport::FixedToDouble(kestrel::binding::OrbiSupport::DoubleToFixed(0.3)), 0.3);
}

// Builds colors from a space and a list of values. The count is expected to be checked against the
// space, and for device spaces the ranges and messages are those of the direct constructors.
TEST_F(Color, ColorsFromSpaceAndValues) {
  CColorSpace* gray = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceGray));
  CColorSpace* rgb = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceRGB));
  std::vector<double> half{0.5};
  CColor* color = NewColor(CSharp_new_Color__SWIG_3(gray, &half));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // value itself is left out of it.
  EXPECT_EQ(Text(color).rfind("[ space = DeviceGray, Gray=", 0), 0u);
  EXPECT_EQ(color->GetPDColorValueRec().space, kestrel::kPDDeviceGray);
  CSharp_Color_Space_get(color);
  auto* space = host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
  EXPECT_EQ(Name(space), "DeviceGray");
  // A color without a pattern gives 0, and the next line makes sure that no proxy was created for
  // it either.
  EXPECT_EQ(CSharp_Color_Pattern_get(color), 0);
  EXPECT_TRUE(host::Proxies().empty());

  struct Refused {
    CColorSpace* space;
    std::vector<double> values;
    std::string message;
  };
  // A null space is reported as an Application error with its own text, whereas a null value list
  // counts as an ArgumentNull error, as NullArguments shows.
  const Refused refused[] = {
      {gray, {}, "incorrect number of color values for given color space"},
      {gray, {0.1, 0.2}, "incorrect number of color values for given color space"},
      {rgb, {0, 0, 0, 0}, "incorrect number of color values for given color space"},
      {rgb, {0.2, 1.5, 0.3}, "RGB color values out of range (0.0 - 1.0)"},
      {nullptr, {0.5}, "Color space must not be null"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.message);
    // The export takes a pointer to a non-const vector, and the row is const, so it gets a copy.
    std::vector<double> values = r.values;
    CSharp_new_Color__SWIG_3(r.space, &values);
    host::ExpectPending(Kind::Application, r.message);
    EXPECT_TRUE(host::Proxies().empty());
  }
  // The Lab family by name alone is no content color space.
  CSharp_new_NamedColorSpace__SWIG_0(host::Bstr(u"Lab"));
  auto* lab = host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
  std::vector<double> three{50, 0, 0};
  CSharp_new_Color__SWIG_3(lab, &three);
  // Three values match the three components that a space named Lab reports, so the count check
  // passes. The refusal comes from the engine, which is why the kind is Library here and not
  // Application.
  host::ExpectPending(Kind::Library, "Kestrel Library Error: The color space is not valid. Error number: 1074855937");
}

// Equality needs the same space as well as the same values: gray 0 and RGB 0 0 0 are both black
// but must compare unequal.
TEST_F(Color, ColorEquality) {
  CColor* gray = NewColor(CSharp_new_Color__SWIG_0(0));
  CColor* grayAgain = NewColor(CSharp_new_Color__SWIG_0(0));
  CColor* black = NewColor(CSharp_new_Color__SWIG_1(0, 0, 0));
  CColor* lighter = NewColor(CSharp_new_Color__SWIG_0(0.5));
  EXPECT_EQ(CSharp_Color_SameTypeEquals(gray, grayAgain), 1u);
  EXPECT_EQ(CSharp_Color_SameTypeEquals(gray, black), 0u);
  EXPECT_EQ(CSharp_Color_SameTypeEquals(gray, lighter), 0u);
  // A record of no device space: no text, no values, unequal to itself.
  kestrel::PDColorValueRec record;
  // The device selectors end at 2, so this value makes a record that belongs to none of them, and
  // each method shows how it copes with that.
  record.space = 5;
  CColor odd(record);
  EXPECT_EQ(odd.ToString(), u"Invalid Color Object!");
  EXPECT_TRUE(odd.GetValue().empty());
  EXPECT_FALSE(odd.SameTypeEquals(odd));
  EXPECT_EQ(Raised([&] { odd.GetPDEColorSpec(); }), "Incompatible color space");
  // GetSpace hands over a new object on success, so the delete keeps an unexpected result from
  // leaking.
  EXPECT_EQ(Raised([&] { delete odd.GetSpace(); }), "invalid PDColorSpace value");
  // A copy shares the implementation.
  CColor copy(*gray);
  CSharp_Color_DisposeChildren(gray);
  // Only the original was disposed. The copy must then raise some error; the wording is left open.
  EXPECT_NE(Raised([&] { copy.ToString(); }), "");
}

// A color must create its engine space once and reuse it. If each spec brought a space of its own,
// repeated calls would pile up live objects.
TEST_F(Color, DeviceColorKeepsOneSpaceForItsSpecs) {
  const long before = kestrel::test::LiveContentObjects();
  {
    CColor red(1, 0, 0);
    const kestrel::PDEColorSpec first = red.GetPDEColorSpec();
    const kestrel::PDEColorSpec second = red.GetPDEColorSpec();
    // The same space must come back both times. Its count stays at 1 although two specs point to
    // it, so a spec holds no reference and may be used only while the color that made it is alive.
    EXPECT_EQ(first.space, second.space);
    EXPECT_EQ(kestrel::test::ContentObjectReferences(first.space), 1);
    EXPECT_EQ(kestrel::binding::PDFEditRead::ColorSpaceGetName(first.space),
              kestrel::binding::Core::AtomFromString("DeviceRGB"));
    EXPECT_EQ(first.value[0], kestrel::binding::OrbiSupport::DoubleToFixed(1.0));
    EXPECT_EQ(first.value[1], 0);
    EXPECT_EQ(first.deviceNColors, nullptr);
    EXPECT_EQ(first.pattern, nullptr);
    // One object more than before for two specs. The check after the block then shows that
    // destroying the color releases it.
    EXPECT_EQ(kestrel::test::LiveContentObjects(), before + 1);
  }
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

// A space known by name may be used from any thread, while one that wraps an engine object is tied
// to the thread that created it. The second thread tries one of each.
TEST_F(Color, NamedSpacesServeAnyThreadRawOnesTheirOwn) {
  CColorSpace* gray = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceGray));
  kestrel::PDEColorSpace engineSpace = nullptr;
  ASSERT_EQ(kestrel::CatchEngineError([&] {
              engineSpace =
                  kestrel::binding::PDFEditWrite::ColorSpaceFromName(kestrel::binding::Core::AtomFromString("Pattern"));
            }),
            0);
  CColorSpace* raw = Hand(CColorSpace::MakeFromPDEColorSpace(engineSpace));
  // Gives up the reference that came from creating the space. The wrapper took its own, so raw
  // stays usable.
  kestrel::binding::PDFEditRead::ReleaseObject(engineSpace);
  std::string grayName, rawError;
  // The new thread installs the host and creates its own Library before it touches the spaces, so
  // the one error left over is about the thread and not about missing setup.
  std::thread other([&] {
    host::Install();
    CSharp_new_Library__SWIG_0();
    auto* library = host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    grayName = Name(gray);
    CSharp_ColorSpace_NumComponents_get(raw);
    // Taken out here and only copied into a string, so that the checks can run on the main thread.
    // Reading the two strings there is free of races because join comes first.
    const auto pending = host::TakePending();
    rawError = pending.empty() ? "" : pending.front().message;
    host::Proxies().clear();
    CSharp_delete_Library(library);
  });
  other.join();
  EXPECT_EQ(grayName, "DeviceGray");
  EXPECT_EQ(rawError, "Attempt to operate on an object in a thread other than where it was created");
}

}  // namespace

namespace {

// Each space sets its own limits, and a refused value is named by its position, counted from 0,
// together with the range it missed.
TEST_F(Color, ContentColorsCheckTheirValuesAgainstTheirSpace) {
  SpacesDocument();
  auto read = [&](const char* key) {
    CColorSpace* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(Space(key)); }), 0);
    return Hand(made);
  };
  CColorSpace* lab = read("Lab");  // a and b from -100 to 100
  CColorSpace* separation = read("Separation");
  CColorSpace* deviceN = read("DeviceN");  // three colorants
  CColorSpace* icc = read("ICC");
  // The range list holds the lowest and highest a, then the lowest and highest b. It differs from
  // the limits of the space read from the document, which proves that the check uses the limits of
  // the particular space.
  std::vector<double> white{0.9505, 1, 1.089}, black{0, 0, 0}, range{-128, 127, -128, 127};
  CSharp_new_LabColorSpace__SWIG_0(&white, &black, &range);
  CColorSpace* wideLab = host::Expect<CColorSpace>(FactoryClass::LabColorSpace);
  CColorSpace* rgb = CSharp_NamedColorSpaceUpcast(Named(CSharp_NamedColorSpace_MakeDeviceRGB));
  // A highest index of 255 means 256 entries of three DeviceRGB components each, 768 numbers in
  // all.
  std::vector<std::int32_t> table(256 * 3, 7);
  CSharp_new_IndexedColorSpace(rgb, 255, &table);
  CColorSpace* indexed = host::Expect<CColorSpace>(FactoryClass::IndexedColorSpace);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    CColorSpace* space;
    std::vector<double> values;
    const char* refused;  // null: accepted
  };
  // An index need not be a whole number: 17.5 is accepted, and only the limits 0 and 255 count.
  // The count is checked for spaces with one component as well as for DeviceN, where an empty list
  // is refused too.
  const Case cases[] = {
      {lab, {50, 0, 0}, nullptr},
      {lab, {100.5, 0, 0}, "color value 0 out of range (0.0 - 100.0)"},
      {lab, {50, 0, nan}, "color value 2 out of range (-100.0 - 100.0)"},
      {wideLab, {50, 200, 0}, "color value 1 out of range (-128.0 - 127.0)"},
      {indexed, {0}, nullptr},
      {indexed, {255}, nullptr},
      {indexed, {17.5}, nullptr},
      {indexed, {256}, "color value 0 out of range (0.0 - 255.0)"},
      {separation, {0}, nullptr},
      {separation, {1}, nullptr},
      {separation, {1.01}, "color value 0 out of range (0.0 - 1.0)"},
      {separation, {nan}, "color value 0 out of range (0.0 - 1.0)"},
      {separation, {0.5, 0.5}, "incorrect number of color values for given color space"},
      {icc, {0.5, 0.5, 1}, nullptr},
      {icc, {0.5, -0.5, 1}, "color value 1 out of range (0.0 - 1.0)"},
      // One value per colorant, each a tint from 0 to 1.
      {deviceN, {0.1, 0.2, 0.3}, nullptr},
      {deviceN, {}, "incorrect number of color values for given color space"},
      {deviceN, {0.1, 0.2}, "incorrect number of color values for given color space"},
      {deviceN, {0.1, 1.5, 0}, "color value 1 out of range (0.0 - 1.0)"},
  };
  for (const Case& c : cases) {
    std::vector<double> values = c.values;
    SCOPED_TRACE(Name(c.space) + " " + ::testing::PrintToString(values));
    CSharp_new_Color__SWIG_3(c.space, &values);
    if (c.refused != nullptr) {
      host::ExpectPending(Kind::Application, c.refused);
      EXPECT_TRUE(host::Proxies().empty());
      // A refused color leaves nothing to read back.
      continue;
    }
    CColor* color = host::Expect<CColor>(FactoryClass::Color);
    std::unique_ptr<std::vector<double>> back(CSharp_Color_Value_get(color));
    ASSERT_EQ(back->size(), values.size());
    // Reading back is not exact because of the rounding to fixed point, for which the tolerance
    // leaves ample room. The size is asserted first so that the indexing stays in bounds.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR((*back)[i], values[i], 1e-4);
    CSharp_Color_Space_get(color);
    // The class of the returned space changes from row to row, so the proxy is taken without
    // naming a class and compared by name only.
    EXPECT_EQ(Name(static_cast<CColorSpace*>(host::KeepNext())), Name(c.space));
  }
}

TEST_F(Color, ContentColorsConvertPrintAndCompare) {
  SpacesDocument();
  auto read = [&](const char* key) {
    CColorSpace* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(Space(key)); }), 0);
    return Hand(made);
  };
  CColorSpace* calRGB = read("CalRGB");
  CColorSpace* deviceN = read("DeviceN");
  // The values are taken by copy, so the pointer given to the export refers to a list that lives
  // until the call returns. Each call yields a separate color, as the equality checks need.
  auto make = [&](CColorSpace* space, std::vector<double> values) {
    CSharp_new_Color__SWIG_3(space, &values);
    return host::Expect<CColor>(FactoryClass::Color);
  };
  CColor* cal = make(calRGB, {0.5, 0.25, 1});
  // The record has room only for device spaces, so a CalRGB color cannot be expressed in it and
  // the conversion must raise.
  EXPECT_EQ(Raised([&] { cal->GetPDColorValueRec(); }), "CalRGB color space can't be used here");
  EXPECT_EQ(Text(cal), "[ space = [ CalRGB, WhitePoint = [ 0.9505, 1, 1.089 ] ], values = [ 0.5, 0.25, 1] ]");
  EXPECT_EQ(CSharp_Color_SameTypeEquals(cal, make(calRGB, {0.5, 0.25, 1})), 1u);
  EXPECT_EQ(CSharp_Color_SameTypeEquals(cal, make(calRGB, {0.5, 0.25, 0.9})), 0u);

  CColor* tints = make(deviceN, {0.1, 0.2, 0.3});
  CColor* others = make(deviceN, {0.1, 0.2, 0.4});
  EXPECT_EQ(CSharp_Color_SameTypeEquals(tints, others), 0u);
  EXPECT_EQ(CSharp_Color_SameTypeEquals(tints, make(deviceN, {0.1, 0.2, 0.3})), 1u);
  // DeviceN values live in their own object and read back at single precision.
  const kestrel::PDEColorSpec colorSpec = tints->GetPDEColorSpec();
  EXPECT_NE(colorSpec.deviceNColors, nullptr);
  // The fixed array stays 0 for DeviceN. Code that reads value without looking at deviceNColors
  // first would see zeros and not the tints.
  EXPECT_EQ(colorSpec.value[0], 0);
  // The expected number takes the same path as the value: 0.1 is rounded to fixed point, then
  // narrowed to float, then widened to double. Comparing with 0.1 itself would fail.
  EXPECT_EQ(tints->GetValue().at(0), static_cast<double>(static_cast<float>(
                                         kestrel::binding::OrbiSupport::FixedToDouble(kestrel::binding::OrbiSupport::DoubleToFixed(0.1)))));
  // A PDEColorSpec whose DeviceN object holds fewer values than colorants is an engine error, not a short list.
  kestrel::PDEColorSpec shortSpec = colorSpec;
  const kestrel::ASFixed one = kestrel::binding::OrbiSupport::DoubleToFixed(1);
  // One value for a space with three colorants. The test owns the object created here and has to
  // release it, or the leak check at teardown fails.
  shortSpec.deviceNColors = kestrel::binding::PDFEditWrite::DeviceNColorsCreate(&one, 1);
  {
    // The block destroys this color before the test gives up its own reference to the value object
    // below.
    CColor shortColor(shortSpec);
    EXPECT_NE(kestrel::CatchEngineError([&] { shortColor.GetValue(); }), 0);
  }
  kestrel::binding::PDFEditRead::ReleaseObject(shortSpec.deviceNColors);

  // A device color from content converts back to its record.
  CColor fromContent(CColor(0.5, 0.25, 1.0).GetPDEColorSpec());
  EXPECT_EQ(fromContent.GetPDColorValueRec().space, kestrel::kPDDeviceRGB);
  EXPECT_EQ(fromContent.ToString(), u"[ space = DeviceRGB, Red=0.5, Green=0.25, Blue=1 ]");
}

}  // namespace
