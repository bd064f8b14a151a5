// CalGray, CalRGB, Lab, ICC-based and indexed color spaces, through the
// exports: made from checked values, read from real files, saved with a page
// that draws in them and checked by independent readers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <lcms2.h>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/color/ColorExports.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Exceptions.h"
#include "model/interop/Handover.h"
#include "model/objects/PDFObject.h"
#include "model/objects/PDFStream.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/SquareColors.h"

namespace {

using host::Kind;
using kestrel::CColorSpace;
using kestrel::CDocument;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;
namespace binding = kestrel::binding;

// NaN makes every ordered comparison false, so a check phrased as "refuse when the value is below
// zero" would let it pass. The tables below feed it in to prove that the checks refuse it too.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// File names are appended directly, so the trailing slash must stay. The tests need these profiles
// installed: ReadFile gives an empty string for a missing file, which would otherwise show up as a
// puzzling profile error later on.
const std::string kProfiles = "/usr/share/color/icc/";

using Vec = std::vector<double>;

// Cuts each UTF-16 unit down to a char, which is exact for the ASCII texts compared here and lossy
// for anything beyond them. A null text becomes "<null>", so it cannot be mistaken for an empty
// one.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : std::string("<null>");
}
std::string Text(CColorSpace* space) { return Narrow(host::TakeBstr(CSharp_ColorSpace_ToString(space))); }

// A vector result of an export, taken over.
template <class T>
std::vector<T> Take(std::vector<T>* values) {
  // Ownership is taken before anything else happens, so the vector is freed on return, after its
  // contents have been copied out. A null result comes back as an empty vector, which makes a
  // comparison fail instead of crashing the test.
  std::unique_ptr<std::vector<T>> owned(values);
  return owned ? *owned : std::vector<T>{};
}

// What a direct call raised: its message, or "" when it raised nothing.
template <class Body>
std::string Raised(Body&& body) {
  // Catches what derives from std::exception; anything else leaves the helper and reaches the test
  // framework. An exception with an empty message would look the same as no exception at all.
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The doubles a float holds: what values read back as.
Vec Single(const Vec& values) {
  Vec out;
  // The cast rounds to float, and push_back widens the result to double again. 0.9505 comes back
  // slightly changed, while values such as 1.0 or 0.25, which a float holds exactly, come back the
  // same.
  for (double v : values) out.push_back(static_cast<float>(v));
  return out;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as stored, which matters for profiles that are compared byte for
  // byte. There is no error for a file that cannot be opened; the result is then empty.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Deflate(const std::string& data) {
  Pl_Buffer buffer("out");
  Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // The pipeline must be finished before the buffer is fetched: finishing flushes what the
  // compressor still holds and marks the buffer complete. Pl_Buffer refuses to hand out its data
  // before that.
  flate.finish();
  auto bytes = buffer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// The made CMYK output profile, beside the test program.
std::string CMYKProfilePath() {
  char self[4096];
  // readlink writes no terminating zero, so one byte of the array is held back for it. On failure
  // n is -1 and the next line ends the string at index 0, which leaves a path relative to the
  // working directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path() / "Resources/Color/Profiles" / kestrel::kCMYKProfileFile).string();
}

// Fixture that pairs each test with a leak check: the number of live content objects after
// tear-down must equal the number noted at set-up. Tests build a source PDF with qpdf through
// MakeDocument, reach its objects through Entry and wrap them with FromCos. Files named through
// TempFile are deleted at the end.
class ColorKinds : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    // The base goes first, so that any content objects its set-up makes are part of the noted
    // number and do not count as leaks of the test.
    LibraryTest::SetUp();
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    // The base tears down before the count is compared, so whatever it releases is already gone by
    // then. Moving the comparison ahead of this call could report objects that are merely waiting
    // for release.
    LibraryTest::TearDown();
    for (const std::string& file : files) std::filesystem::remove(file);
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  std::string TempFile(const std::string& name) {
    // The test's name and the process id keep tests running in parallel from sharing a file. The
    // path is registered for deletion here, before anything is written; asking twice for the same
    // name within one test gives the same path twice.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name + "-" +
          std::to_string(getpid()) + ".pdf"))
            .string();
    files.push_back(path);
    return path;
  }

  CDocument* Open(const std::string& path) {
    // The constructor export's result is not used: the new document arrives through the host's
    // factory callback, and host::Expect picks it up there. The path is widened byte by byte, so
    // it has to be ASCII.
    CSharp_new_Document__SWIG_1(host::Bstr(std::u16string(path.begin(), path.end())));
    return host::Expect<CDocument>(FactoryClass::Document);
  }

  // A document with a page whose content fills a square in each of the
  // spaces /CS0 to /CS<n-1> (its resources left empty for the test to
  // fill), and under the catalog's /Test the given entries.
  CDocument* MakeDocument(const std::vector<std::pair<std::string, std::function<QPDFObjectHandle(QPDF&)>>>& entries,
                          const std::vector<std::string>& fills = {}) {
    QPDF pdf;
    pdf.emptyPDF();
    std::string content;
    for (std::size_t i = 0; i < fills.size(); ++i) {
      // Each fill gets a cell 100 units wide with an 80 by 80 square inside it. The second one,
      // with values "1 0 0", becomes "/CS1 cs 1 0 0 sc 110 10 80 80 re f", which covers x from 110
      // to 190.
      content += "/CS" + std::to_string(i) + " cs " + fills[i] + " sc " + std::to_string(10 + 100 * i) + " 10 80 80 re f\n";
    }
    // The page is as wide as its row of cells, so six fills give 600 units. The minimum of one
    // cell keeps the page from having zero width when a test passes no fills.
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + std::to_string(100 * std::max<std::size_t>(fills.size(), 1)) +
        " 100] /Resources << /ColorSpace << >> >> >>"));
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFObjectHandle test = QPDFObjectHandle::newDictionary();
    // Each entry is built by a function that receives the QPDF, because streams and indirect
    // objects belong to the file they are created in and cannot be prepared before it exists.
    for (const auto& [key, make] : entries) test.replaceKey("/" + key, make(pdf));
    pdf.getRoot().replaceKey("/Test", test);
    const std::string path = TempFile("source");
    QPDFWriter writer(pdf, path.c_str());
    // With compression off and decoding set to none, streams are written as the entries made them.
    // Tests that tell a raw profile from a Flate one, or store a short Flate table, depend on
    // that.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    // Root and Entry read through this member, so they may be used only after it is set. A test
    // that opens another file has to assign it again to look inside that one.
    document = Open(path);
    return document;
  }

  CosObj Root() { return binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc())); }
  // Keys are given here without the slash, while MakeDocument adds one because qpdf wants it: the
  // entry "Gray" is stored as /Test /Gray and found again as Entry("Gray").
  CosObj Entry(const char* key) { return binding::Cos::DictGetByText(binding::Cos::DictGetByText(Root(), "Test"), key); }

  // A space made from a PDF object, handed to .NET as its class.
  CColorSpace* FromCos(CosObj object, FactoryClass expected) {
    // Stays null when the engine raises an error; the expectation records the failure and the
    // function returns null, so callers that use the result without asking would stop there.
    // Otherwise the space goes to the host as owned, and its class is checked when it is picked
    // up.
    CColorSpace* made = nullptr;
    EXPECT_EQ(kestrel::CatchEngineError([&] { made = CColorSpace::MakeFromCosObj(object); }), 0);
    if (made == nullptr) return nullptr;
    kestrel::interop::MakeManagedColorSpace(made, kestrel::interop::kOwned);
    return host::Expect<CColorSpace>(expected);
  }

  long live = 0;
  CDocument* document = nullptr;
  std::vector<std::string> files;
};

// ---- CIE-based constructors ----

// A call that must be refused with message, creating nothing.
void ExpectRefused(const std::function<void()>& call, const std::string& message) {
  // The count is taken right before the call, so spaces made earlier in the test do not disturb
  // it. The host's list of handed-over objects must be empty as well, which means earlier results
  // have to be claimed through host::Expect first.
  const long before = kestrel::test::LiveContentObjects();
  call();
  host::ExpectPending(Kind::Application, message);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

TEST_F(ColorKinds, WhiteAndBlackPointChecksInTheirOrder) {
  const Vec d65{0.9505, 1.0, 1.089};
  struct Case {
    Vec white, black;
    const char* message;  // null: accepted
  };
  // Several rows are wrong in two places to fix the order: the first has a short white point and a
  // negative black X, and the white point is the one reported. Minus zero is refused as a white X,
  // which must be above zero, but accepted in a black point, which must merely not be below it.
  // White Y must be exactly 1, with no tolerance: 0.9999999 fails.
  const Case cases[] = {
      {{0.9505, 1.0}, {-1, 0, 0}, "whitePoint must have three elements"},
      {{0.9505, 1.0, 1.089, 1}, {0, 0, 0}, "whitePoint must have three elements"},
      {{0, 1, 1}, {0, 0, 0}, "whitePoint X must be positive"},
      {{-0.0, 1, 1}, {0, 0, 0}, "whitePoint X must be positive"},
      {{kNaN, 1, 1}, {0, 0, 0}, "whitePoint X must be positive"},
      {{kInf, 1, 1}, {0, 0, 0}, "whitePoint X must be positive"},
      {{0.9505, 0.9999999, 1.089}, {0, 0, 0}, "whitePoint Y must be equal to 1.0"},
      {{0.9505, 1.0000001, 1.089}, {0, 0, 0}, "whitePoint Y must be equal to 1.0"},
      {{0.9505, kNaN, 1.089}, {0, 0, 0}, "whitePoint Y must be equal to 1.0"},
      {{0.9505, 1, kNaN}, {0, 0, 0}, "whitePoint Z must be positive"},
      {{0.9505, 1, -kInf}, {0, 0, 0}, "whitePoint Z must be positive"},
      {d65, {0, 0}, "blackPoint must have three elements"},
      {d65, {-0.0001, 0, 0}, "blackPoint X must be non-negative"},
      {d65, {kNaN, 0, 0}, "blackPoint X must be non-negative"},
      {d65, {0, kInf, 0}, "blackPoint Y must be non-negative"},
      {d65, {0, 0, -0.0001}, "blackPoint Z must be non-negative"},
      {d65, {-0.0, -0.0, -0.0}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "accepted");
    // Copies are needed because the rows are const and the exports take pointers to plain vectors.
    // Gamma, matrix and range are valid for all rows, so a refusal can come from the two points
    // alone.
    Vec white = c.white, black = c.black, gamma{1, 1, 1}, matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, range{-100, 100, -100, 100};
    // The same checks, in the same order, for the three kinds.
    const std::function<void()> calls[] = {
        [&] { CSharp_new_CalGrayColorSpace__SWIG_0(&white, &black, 1.0); },
        [&] { CSharp_new_CalRGBColorSpace__SWIG_0(&white, &black, &gamma, &matrix); },
        [&] { CSharp_new_LabColorSpace__SWIG_0(&white, &black, &range); },
    };
    const FactoryClass classes[] = {FactoryClass::CalGrayColorSpace, FactoryClass::CalRGBColorSpace,
                                    FactoryClass::LabColorSpace};
    // calls and classes run in step: the constructor at index i must produce the class at index i.
    // A new kind has to be added to both arrays and to this bound.
    for (int i = 0; i < 3; ++i) {
      if (c.message != nullptr) {
        ExpectRefused(calls[i], c.message);
      } else {
        calls[i]();
        host::Expect<CColorSpace>(classes[i]);
      }
    }
  }
}

TEST_F(ColorKinds, KindChecksAfterThePoints) {
  Vec white{0.9505, 1.0, 1.089}, black{0, 0, 0}, badWhite{0.9505, 2, 1.089};
  struct Case {
    Vec white, gamma, matrix;
    const char* message;
  };
  const Vec id{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The first row has a wrong white Y and a two-element gamma, and the white point wins. The
  // second has a short gamma and an eight-element matrix, and gamma wins. Lengths one too small
  // and one too large are both tried, so a check for "at least" would not pass.
  const Case rgb[] = {
      {badWhite, {1, 1}, id, "whitePoint Y must be equal to 1.0"},
      {white, {1, 1}, {1, 0, 0, 0, 1, 0, 0, 0}, "gamma must have three elements"},
      {white, {1, 1, 1, 1}, id, "gamma must have three elements"},
      {white, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0}, "matrix must have nine elements"},
      {white, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, "matrix must have nine elements"},
  };
  for (const Case& c : rgb) {
    SCOPED_TRACE(c.message);
    Vec w = c.white, g = c.gamma, m = c.matrix;
    ExpectRefused([&] { CSharp_new_CalRGBColorSpace__SWIG_0(&w, &black, &g, &m); }, c.message);
  }
  struct RangeCase {
    Vec white, range;
    const char* message;  // null: accepted
  };
  // {10, -10, 5, -5} has both pairs reversed and must be reported for the first. Minus infinity is
  // refused although it is below 5, so the order of the bounds is not the whole check. {0, 0, 0,
  // 0} is accepted: equal bounds count as ascending here.
  const RangeCase lab[] = {
      {badWhite, {1, 0, 0}, "whitePoint Y must be equal to 1.0"},
      {white, {-100, 100, -100}, "range must have four elements"},
      {white, {-100, 100, -100, 100, 0}, "range must have four elements"},
      {white, {10, -10, -100, 100}, "first two range elements must be in ascending order"},
      {white, {10, -10, 5, -5}, "first two range elements must be in ascending order"},
      {white, {kNaN, 10, -100, 100}, "first two range elements must be in ascending order"},
      {white, {-100, 100, 5, -5}, "last two range elements must be in ascending order"},
      {white, {-100, 100, -kInf, 5}, "last two range elements must be in ascending order"},
      {white, {0, 0, 0, 0}, nullptr},
  };
  for (const RangeCase& c : lab) {
    SCOPED_TRACE(c.message ? c.message : "accepted");
    Vec w = c.white, r = c.range;
    if (c.message != nullptr) {
      ExpectRefused([&] { CSharp_new_LabColorSpace__SWIG_0(&w, &black, &r); }, c.message);
    } else {
      CSharp_new_LabColorSpace__SWIG_0(&w, &black, &r);
      auto* space = host::Expect<kestrel::CLabColorSpace>(FactoryClass::LabColorSpace);
      // The accepted range consists of zeros, which a float holds exactly, so it can be compared
      // without rounding through Single.
      EXPECT_EQ(Take(CSharp_LabColorSpace_Range_get(space)), r);
    }
  }
  // Gamma is the engine's to refuse: it cannot stand for a curve unless
  // positive and finite. Values the model lets pass.
  const long before = kestrel::test::LiveContentObjects();
  // These reach the engine, so the exception is of the Library kind and carries the engine's error
  // code, unlike the Application errors raised by the checks above. Both the message and the code
  // are compared.
  for (double gamma : {0.0, -1.0, kNaN}) {
    CSharp_new_CalGrayColorSpace__SWIG_0(&white, &black, gamma);
    EXPECT_EQ(host::ExpectPending(Kind::Library, "Kestrel Library Error: The color space is not valid. Error number: " +
                                                     std::to_string(kestrel::kErrBadColorSpace))
                  .code,
              kestrel::kErrBadColorSpace);
  }
  Vec zeroGamma{0, -1, 2}, zero(9, 0.0);
  // Element counts are right, so the lengths give no reason to refuse. The expectation is that
  // exactly one exception is pending; its kind and text are left open. The count after it shows
  // that none of the refused spaces left an engine object behind.
  CSharp_new_CalRGBColorSpace__SWIG_0(&white, &black, &zeroGamma, &zero);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
  CSharp_new_CalGrayColorSpace__SWIG_0(nullptr, &black, 1);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<double > const & type is null");
}

TEST_F(ColorKinds, ValuesReadBackAtSinglePrecisionWithTexts) {
  Vec white{0.9505, 1.0, 1.089}, black{0, 0, 0}, gamma3{1.8, 1.8, 1.8};
  // Quarters, halves and small whole numbers are exact in single precision, so the matrix and
  // range below are compared as they are. The white point and the gammas are not, and go through
  // Single or a cast.
  Vec matrix{0.5, 0.25, 0, 0.25, 0.5, 0.25, 0, 0.25, 0.5}, range{-128, 127, -128, 127};
  CSharp_new_CalGrayColorSpace__SWIG_0(&white, &black, 2.2);
  auto* gray = host::Expect<kestrel::CCalGrayColorSpace>(FactoryClass::CalGrayColorSpace);
  EXPECT_EQ(Take(CSharp_CalGrayColorSpace_WhitePoint_get(gray)), Single(white));
  // Shows that 0.9505 really changes when stored as a float. Without such a value the comparison
  // above could not tell single from double precision.
  EXPECT_NE(Take(CSharp_CalGrayColorSpace_WhitePoint_get(gray))[0], 0.9505);
  EXPECT_EQ(Take(CSharp_CalGrayColorSpace_BlackPoint_get(gray)), black);
  EXPECT_EQ(CSharp_CalGrayColorSpace_Gamma_get(gray), static_cast<float>(2.2));
  // The text shows 0.9505 and 2.2, not the longer decimals that the stored floats have when
  // widened to double.
  EXPECT_EQ(Text(gray), "[ CalGray, WhitePoint = [ 0.9505, 1, 1.089 ], BlackPoint = [ 0, 0, 0 ], Gamma = 2.2 ]");
  EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(gray), 1);
  CSharp_ColorSpace_PDFObject_get(gray);  // the engine's own array
  EXPECT_EQ(kestrel::test::ObjectText(host::Expect<kestrel::CPDFObject>(FactoryClass::PDFArray)->GetCosObj()),
            "[ /CalGray << /BlackPoint [ 0.0 0.0 0.0 ] /Gamma 2.2 /WhitePoint [ 0.9505 1.0 1.089 ] >> ]");

  CSharp_new_CalRGBColorSpace__SWIG_0(&white, &black, &gamma3, &matrix);
  auto* rgb = host::Expect<kestrel::CCalRGBColorSpace>(FactoryClass::CalRGBColorSpace);
  EXPECT_EQ(Take(CSharp_CalRGBColorSpace_Gamma_get(rgb)), Single(gamma3));
  EXPECT_EQ(Take(CSharp_CalRGBColorSpace_Matrix_get(rgb)), matrix);
  EXPECT_EQ(Text(rgb), "[ CalRGB, WhitePoint = [ 0.9505, 1, 1.089 ], BlackPoint = [ 0, 0, 0 ], Gamma = [ 1.8, 1.8, 1.8 ], "
                       "Matrix = [ 0.5, 0.25, 0, 0.25, 0.5, 0.25, 0, 0.25, 0.5 ] ]");

  CSharp_new_LabColorSpace__SWIG_0(&white, &black, &range);
  auto* lab = host::Expect<kestrel::CLabColorSpace>(FactoryClass::LabColorSpace);
  EXPECT_EQ(Take(CSharp_LabColorSpace_Range_get(lab)), range);
  // The overload with just a white point writes the defaults out: black point and range appear in
  // the text. Compare the Lab space read from a file below, whose dictionary lacks them and whose
  // text leaves them out.
  CSharp_new_LabColorSpace__SWIG_1(&white);
  auto* labDefault = host::Expect<kestrel::CLabColorSpace>(FactoryClass::LabColorSpace);
  EXPECT_EQ(Text(labDefault),
            "[ Lab, WhitePoint = [ 0.9505, 1, 1.089 ], BlackPoint = [ 0, 0, 0 ], Range = [ -100, 100, -100, 100 ] ]");
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_ColorSpace_Name_get(labDefault))), "Lab");
  // Calls the model directly instead of through an export, so the exception arrives as a C++ one
  // and is not left pending with the host.
  EXPECT_EQ(Raised([&] { labDefault->GetPDColorSpaceValue(); }), "No conversion for Lab color space");

  // Dictionaries with only a white point take the defaults.
  MakeDocument({{"Gray", [](QPDF&) { return QPDFObjectHandle::parse("[/CalGray << /WhitePoint [0.9505 1 1.089] >>]"); }},
                {"RGB", [](QPDF&) {
                   return QPDFObjectHandle::parse("[/CalRGB << /WhitePoint [0.9505 1 1.089] /Matrix [1 0 0 0 1 0 0 0 1] >>]");
                 }},
                {"Lab", [](QPDF&) { return QPDFObjectHandle::parse("[/Lab << /WhitePoint [0.9505 1 1.089] >>]"); }}});
  auto* fileGray = static_cast<kestrel::CCalGrayColorSpace*>(FromCos(Entry("Gray"), FactoryClass::CalGrayColorSpace));
  EXPECT_EQ(Take(CSharp_CalGrayColorSpace_BlackPoint_get(fileGray)), black);
  EXPECT_EQ(CSharp_CalGrayColorSpace_Gamma_get(fileGray), 1.0);
  // The getters fill in defaults, but the text lists what the dictionary contains. BlackPoint and
  // Gamma read back as zeros and 1 just above and are still absent here.
  EXPECT_EQ(Text(fileGray), "[ CalGray, WhitePoint = [ 0.9505, 1, 1.089 ] ]");
  auto* fileRGB = static_cast<kestrel::CCalRGBColorSpace*>(FromCos(Entry("RGB"), FactoryClass::CalRGBColorSpace));
  EXPECT_EQ(Take(CSharp_CalRGBColorSpace_Gamma_get(fileRGB)), (Vec{1, 1, 1}));
  EXPECT_EQ(Text(fileRGB), "[ CalRGB, WhitePoint = [ 0.9505, 1, 1.089 ], Matrix = [ 1, 0, 0, 0, 1, 0, 0, 0, 1 ] ]");
  auto* fileLab = static_cast<kestrel::CLabColorSpace*>(FromCos(Entry("Lab"), FactoryClass::LabColorSpace));
  EXPECT_EQ(Take(CSharp_LabColorSpace_Range_get(fileLab)), (Vec{-100, 100, -100, 100}));
  EXPECT_EQ(Text(fileLab), "[ Lab, WhitePoint = [ 0.9505, 1, 1.089 ] ]");

  // Equal contents are equal, in a document or not; a clone equals its space.
  CSharp_new_LabColorSpace__SWIG_0(&white, &black, &range);
  auto* labAgain = host::Expect<CColorSpace>(FactoryClass::LabColorSpace);
  std::unique_ptr<CColorSpace> clone(lab->QM_SWIG_Internal_Clone());
  struct Pair {
    CColorSpace *a, *b;
    bool equal;
  };
  // labDefault and fileLab have the same white point, range and defaults in effect, yet are not
  // equal, because one dictionary spells the defaults out and the other omits them. Equality
  // therefore goes by the stored contents, not by the color the space describes.
  for (const Pair& p : {Pair{lab, labAgain, true}, Pair{lab, clone.get(), true}, Pair{lab, labDefault, false},
                        Pair{labDefault, fileLab, false}, Pair{gray, fileGray, false}, Pair{gray, gray, true},
                        Pair{rgb, lab, false}}) {
    EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(p.a, p.b), p.equal ? 1u : 0u) << Text(p.a) << " / " << Text(p.b);
  }
  // Disposal of a clone gives the one reference back once.
  const kestrel::PDEColorSpaceRef held = lab->GetPDEColorSpace();
  // The two references are those of lab and of its clone, which share one engine object. The local
  // held adds none, or the count would be three.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(held.get()), 2);
  CSharp_ColorSpace_DisposeChildren(clone.get());
  EXPECT_EQ(kestrel::test::ContentObjectReferences(held.get()), 1);
  CSharp_LabColorSpace_WhitePoint_get(static_cast<kestrel::CLabColorSpace*>(lab));
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
}

// ---- Indexed spaces ----

TEST_F(ColorKinds, IndexedConstructorChecksInTheirOrder) {
  // The Make exports also deliver their result through the host. The upcast export then turns the
  // derived pointer into the CColorSpace pointer that the indexed constructor takes.
  CSharp_NamedColorSpace_MakeDeviceRGB();
  auto* rgb = CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  CSharp_NamedColorSpace_MakeDeviceGray();
  auto* gray = CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  MakeDocument({{"Pattern", [](QPDF&) { return QPDFObjectHandle::parse("/Pattern"); }},
                {"Indexed", [](QPDF&) { return QPDFObjectHandle::parse("[/Indexed /DeviceGray 0 <00>]"); }}});
  CColorSpace* pattern = FromCos(Entry("Pattern"), FactoryClass::ColorSpace);
  CColorSpace* indexed = FromCos(Entry("Indexed"), FactoryClass::IndexedColorSpace);
  const std::string size = "Lookup table must contain m * (hival + 1) entries, where m is the number of components in base";
  const std::string hival = "Hival must be between 0 and 255, inclusive";
  const std::string sample = "Each sample in lookup must be between 0 and 255, inclusive";
  const std::string base = "Base color space may not be a pattern, or indexed space";
  auto table = [](std::size_t n, long value = 7) { return std::vector<long>(n, value); };
  struct Case {
    CColorSpace* base;
    int hival;
    std::vector<long> lookup;
    std::string message;  // empty: accepted
  };
  // The bad sample sits at a different index in each of the three tables, so a check that looked
  // at one position alone would be noticed. The other samples are 7, which is in range.
  std::vector<long> bad256 = table(3), badNegative = table(3), bigSample = table(3);
  bad256[1] = 256;
  badNegative[2] = -1;
  bigSample[0] = 256 + (1L << 32);  // the same as 256 in 32 bits
  // The rows fix the order base, size, hival, samples. A pattern base with hival 300 is reported
  // for the base. Over RGB, hival 255 needs 3 * 256 = 768 entries, so 767 and 769 fail. With hival
  // 256 the 771 entries match 3 * 257, and so hival itself is reported; with hival -1 over gray
  // the empty table matches 1 * 0 in the same way.
  const Case cases[] = {
      {pattern, 300, {}, base},
      {indexed, 0, table(1), base},
      {rgb, 255, table(767), size},
      {rgb, 255, table(769), size},
      {rgb, 255, table(768), ""},
      {rgb, 256, table(771), hival},
      {gray, -1, {}, hival},
      {rgb, 0x40000000, table(0), size},  // m * (hival + 1) wraps round to 0 in 32 bits
      {rgb, 0, bad256, sample},
      {rgb, 0, badNegative, sample},
      {rgb, 0, bigSample, sample},
      {rgb, 0, {0, 255, 200}, ""},
      {gray, 0, {9}, ""},
  };
  for (const Case& c : cases) {
    // Several rows share a message, so hival and the table length are added to tell which one
    // failed.
    SCOPED_TRACE(c.message + " hival " + std::to_string(c.hival) + " entries " + std::to_string(c.lookup.size()));
    // The lookup crosses as 32-bit samples, as .NET's Int32Vector holds them.
    std::vector<std::int32_t> lookup(c.lookup.begin(), c.lookup.end());
    if (!c.message.empty()) {
      ExpectRefused([&] { CSharp_new_IndexedColorSpace(c.base, c.hival, &lookup); }, c.message);
      continue;
    }
    CSharp_new_IndexedColorSpace(c.base, c.hival, &lookup);
    auto* made = host::Expect<kestrel::CIndexedColorSpace>(FactoryClass::IndexedColorSpace);
    EXPECT_EQ(CSharp_IndexedColorSpace_HiVal_get(made), c.hival);
    const std::vector<std::int32_t> got = Take(CSharp_IndexedColorSpace_Lookup_get(made));
    // The samples are widened back to long for the comparison, as the rows hold long values. An
    // accepted table must come back complete and in order.
    EXPECT_EQ(std::vector<long>(got.begin(), got.end()), c.lookup);
    EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(made), 1);
    CSharp_IndexedColorSpace_Base_get(made);
    auto* madeBase = host::Expect<CColorSpace>(FactoryClass::NamedColorSpace);
    // The expected text is put together from the text of the base that was read back, so the same
    // line serves the RGB and the gray rows.
    EXPECT_EQ(Text(made), "[ Indexed, Base=" + Text(madeBase) + ", HiVal=" + std::to_string(c.hival) + " ]");
  }
  std::vector<std::int32_t> one{0};
  // One argument at a time is null here, so nothing is said about which is looked at first. The
  // second message names std::vector<long >, although the samples cross as 32-bit integers; it is
  // matched as exact text all the same.
  CSharp_new_IndexedColorSpace(nullptr, 0, &one);
  host::ExpectPending(Kind::ArgumentNull, "CColorSpace const & type is null");
  CSharp_new_IndexedColorSpace(gray, 0, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<long > const");
}

TEST_F(ColorKinds, IndexedSpaceHoldsItsBase) {
  Vec white{0.9505, 1.0, 1.089};
  CSharp_new_CalRGBColorSpace__SWIG_1(&white);
  auto* cal = host::Expect<CColorSpace>(FactoryClass::CalRGBColorSpace);
  // Kept as a bare pointer so that the test itself holds no reference and the counts stay those of
  // the spaces. After the release further down it may go to the counting hook but must not be used
  // to read anything.
  const kestrel::PDEColorSpace base = cal->GetPDEColorSpace().get();
  EXPECT_EQ(kestrel::test::ContentObjectReferences(base), 1);
  std::vector<std::int32_t> lookup{1, 2, 3, 4, 5, 6};
  CSharp_new_IndexedColorSpace(cal, 1, &lookup);
  auto* indexed = host::Expect<kestrel::CIndexedColorSpace>(FactoryClass::IndexedColorSpace);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(base), 2);  // the indexed space's own
  CSharp_IndexedColorSpace_Base_get(indexed);
  auto* readBase = host::Expect<kestrel::CCalRGBColorSpace>(FactoryClass::CalRGBColorSpace);
  EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(cal, readBase), 1u);
  CSharp_ColorSpace_DisposeChildren(cal);
  // Of the two references, cal's is gone and the indexed space's is left. As the count is one,
  // readBase holds none on this object, although it compares equal to cal.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(base), 1);
  EXPECT_EQ(Take(CSharp_IndexedColorSpace_Lookup_get(indexed)), lookup);
  const kestrel::PDEColorSpace space = indexed->GetPDEColorSpace().get();
  // Gives up the last reference to the indexed space, which in turn lets go of its base. Both
  // counts must reach zero here; a base still at one would mean that the indexed space had kept
  // its reference.
  CSharp_IndexedColorSpace_DisposeChildren(indexed);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(space), 0);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(base), 0);  // released with the indexed space
  // A base outlives an indexed space over it whole.
  CSharp_new_CalRGBColorSpace__SWIG_1(&white);
  auto* second = host::Expect<CColorSpace>(FactoryClass::CalRGBColorSpace);
  // The text is taken while nothing else uses the space, and is compared once an indexed space
  // over it has come and gone. Had that disposal released one reference too many, the second
  // reading would fail.
  const std::string text = Text(second);
  CSharp_new_IndexedColorSpace(second, 1, &lookup);
  CSharp_IndexedColorSpace_DisposeChildren(host::Expect<kestrel::CIndexedColorSpace>(FactoryClass::IndexedColorSpace));
  EXPECT_EQ(Text(second), text);
}

TEST_F(ColorKinds, IndexedSpacesFromFilesAreCheckedWithoutOverReading) {
  // Lookups one byte short, as a string and as Flate streams; a stream is
  // read only as far as the table needs.
  MakeDocument({
      {"Exact", [](QPDF&) { return QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1 <000000FFFFFF>]"); }},
      {"Short", [](QPDF& pdf) {
         // Made an indirect object so that the array has an object number of its own, which the
         // error text is compared with further down. The string holds five bytes where two RGB
         // entries need six.
         return pdf.makeIndirectObject(QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1 <000000FFFF>]"));
       }},
      {"ShortStream", [](QPDF& pdf) {
         QPDFObjectHandle lookup = pdf.newStream();
         // 767 bytes is one less than the 3 * 256 = 768 needed for hival 255 over DeviceRGB. The
         // shortfall shows up only after decompression, since the stored stream is far shorter
         // anyway.
         lookup.replaceStreamData(Deflate(std::string(767, '\x01')), QPDFObjectHandle::newName("/FlateDecode"),
                                  QPDFObjectHandle::newNull());
         return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), QPDFObjectHandle::newName("/DeviceRGB"),
                                            QPDFObjectHandle::newInteger(255), lookup});
       }},
      {"LongStream", [](QPDF& pdf) {
         QPDFObjectHandle lookup = pdf.newStream();
         // Hival 3 over gray needs four bytes, and the stream starts with exactly four fives. The
         // nines after them, a mebibyte of them, must not appear in the lookup read below.
         lookup.replaceStreamData(Deflate(std::string(4, '\x05') + std::string(1 << 20, '\x09')),
                                  QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
         return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), QPDFObjectHandle::newName("/DeviceGray"),
                                            QPDFObjectHandle::newInteger(3), lookup});
       }},
      {"Negative", [](QPDF&) { return QPDFObjectHandle::parse("[/Indexed /DeviceRGB -1 <>]"); }},
  });
  auto* exact = static_cast<kestrel::CIndexedColorSpace*>(FromCos(Entry("Exact"), FactoryClass::IndexedColorSpace));
  EXPECT_EQ(Take(CSharp_IndexedColorSpace_Lookup_get(exact)), (std::vector<std::int32_t>{0, 0, 0, 255, 255, 255}));
  auto* longer = static_cast<kestrel::CIndexedColorSpace*>(FromCos(Entry("LongStream"), FactoryClass::IndexedColorSpace));
  EXPECT_EQ(Take(CSharp_IndexedColorSpace_Lookup_get(longer)), (std::vector<std::int32_t>{5, 5, 5, 5}));
  for (const char* key : {"Short", "ShortStream", "Negative"}) {
    SCOPED_TRACE(key);
    const CosObj space = Entry(key);
    // Starts as null and must still be null after the error, so no half-made space is returned.
    // The engine is called directly here, without the model's wrapper around it.
    kestrel::PDEColorSpace made = nullptr;
    const kestrel::ASErrorCode code =
        kestrel::CatchEngineError([&] { made = binding::PDFEditWrite::ColorSpaceFromCosObj(&space); });
    EXPECT_EQ(code, kestrel::kErrBadColorSpace);
    EXPECT_EQ(made, nullptr);
  }
  // The error names the object the bad table is in.
  const CosObj shortStream = binding::Cos::ArrayGet(Entry("ShortStream"), 3);
  const CosObj shortArray = Entry("Short");
  for (const CosObj& named : {shortStream, shortArray}) {
    const CosObj space = binding::Cos::ObjEqual(named, shortStream) ? Entry("ShortStream") : shortArray;
    try {
      // While this frame is in scope, the engine's error arrives as a KestrelLibraryError, which
      // the handler below catches. Reaching the line after the call means that no error was
      // raised, so that line reports a failure.
      kestrel::EngineExceptionFrame frame;
      binding::PDFEditWrite::ColorSpaceFromCosObj(&space);
      ADD_FAILURE() << "no error";
    } catch (const kestrel::framework::KestrelLibraryError& e) {
      EXPECT_EQ(e.errorCode, kestrel::kErrBadColorSpace);
      EXPECT_EQ(Narrow(e.GetAdditionalInformation()),
                "object " + std::to_string(binding::Cos::ObjGetNumber(named)) + " 0");
    }
  }
}

// ---- ICC-based spaces ----

struct Profile {
  const char* key;
  std::string path;
  int components;
};

// The keys double as entry names in the test document, and the counts are what the engine has to
// find by itself. sRGB and Lab both have three components, so two different data spaces share a
// count. A function rather than a table, since the CMYK path is worked out at run time.
std::vector<Profile> RealProfiles() {
  return {{"Gray", kProfiles + "Gray.icc", 1},
          {"sRGB", kProfiles + "sRGB.icc", 3},
          {"Lab", kProfiles + "LCMSLABI.ICM", 3},
          {"CMYK", CMYKProfilePath(), 4}};
}

// A profile stream, stored as it is or Flate-compressed.
QPDFObjectHandle ProfileStream(QPDF& pdf, const std::string& data, bool flate) {
  // The dictionary gets no /N, which lets a test prove that the component count comes from the
  // profile. Tests that build a complete ICCBased array add /N themselves.
  QPDFObjectHandle stream = pdf.newStream();
  if (flate) {
    stream.replaceStreamData(Deflate(data), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  } else {
    stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
  return stream;
}

std::string DecodedData(CosObj stream) {
  const kestrel::ASStm opened = binding::Cos::StreamOpen(stream, kestrel::kStreamDecoded);
  std::string data;
  char buffer[4096];
  // Reads in chunks until nothing more comes; zero and negative results both end the loop. With an
  // element size of 1 the returned count is a number of bytes, so a short last chunk is appended
  // at its true length.
  for (kestrel::ASInt32 got; (got = binding::OrbiSupport::ReadStreamRead(buffer, 1, sizeof buffer, opened)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(got));
  }
  binding::OrbiSupport::ReadStreamClose(opened);
  return data;
}

std::string Patched(std::string profile, const char* dataSpace) {
  // Bytes 16 to 19 of an ICC header name the profile's data color space. The signature has to be
  // four characters, hence the padded "Yxy "; a shorter one would shift the rest of the profile.
  // The parameter is a copy, so the caller's profile is left as it was.
  profile.replace(16, 4, dataSpace);
  return profile;
}

TEST_F(ColorKinds, ICCProfilesGiveTheirComponents) {
  std::vector<std::pair<std::string, std::function<QPDFObjectHandle(QPDF&)>>> entries;
  for (const Profile& p : RealProfiles()) {
    const std::string data = ReadFile(p.path);
    // An ICC header alone takes 128 bytes, so a smaller file cannot be a profile. Stopping here
    // names the missing path before the engine is involved.
    ASSERT_GT(data.size(), 128u) << p.path;
    // The data is captured by value because the functions run later, inside MakeDocument, when
    // this loop's string no longer exists.
    entries.push_back({std::string(p.key), [data](QPDF& pdf) { return ProfileStream(pdf, data, false); }});
    entries.push_back({std::string(p.key) + "Flate", [data](QPDF& pdf) { return ProfileStream(pdf, data, true); }});
  }
  const std::string srgb = ReadFile(kProfiles + "sRGB.icc");
  // Just the signature differs from the working sRGB profile. Yxy has three components like RGB
  // and is still expected to be refused, so acceptance goes by the data space the header names,
  // not by the number alone.
  entries.push_back({"Yxy", [srgb](QPDF& pdf) { return ProfileStream(pdf, Patched(srgb, "Yxy "), true); }});
  entries.push_back({"2CLR", [srgb](QPDF& pdf) { return ProfileStream(pdf, Patched(srgb, "2CLR"), false); }});
  // Half of the profile keeps the header intact but loses data that its tags refer to. The junk
  // entry of 64 bytes is shorter than a header. Both must fail as unreadable, which is a different
  // error from an unsupported space.
  entries.push_back({"Truncated", [srgb](QPDF& pdf) { return ProfileStream(pdf, srgb.substr(0, srgb.size() / 2), true); }});
  entries.push_back({"Junk", [](QPDF& pdf) { return ProfileStream(pdf, std::string(64, 'x'), false); }});
  MakeDocument(entries);

  auto streamOf = [&](const std::string& key) { return std::make_unique<kestrel::CPDFStream>(*document, Entry(key.c_str())); };
  for (const Profile& p : RealProfiles()) {
    for (const std::string& key : {std::string(p.key), std::string(p.key) + "Flate"}) {
      SCOPED_TRACE(key);
      const auto stream = streamOf(key);
      // The overload without a count has to take it from the profile, as the stream carries no /N.
      // The raw and the Flate form of a profile must give the same result.
      CSharp_new_ICCBasedColorSpace__SWIG_1(stream.get());
      auto* space = host::Expect<kestrel::CICCBasedColorSpace>(FactoryClass::ICCBasedColorSpace);
      EXPECT_EQ(CSharp_ColorSpace_NumComponents_get(space), p.components);
      EXPECT_EQ(Text(space), "[ ICCBased, Components=" + std::to_string(p.components) + " ]");
      // The engine's copy of the profile: a Flate stream with /N.
      CSharp_ICCBasedColorSpace_Stream_get(space);
      auto* copy = host::Expect<kestrel::CPDFStream>(FactoryClass::PDFStream);
      // The copy has /N and a Flate filter even when the source stream had neither, so these come
      // from the engine and not from the source dictionary.
      const CosObj dict = binding::Cos::StreamDict(copy->GetCosObj());
      EXPECT_EQ(binding::Cos::IntegerValue(binding::Cos::DictGetByText(dict, "N")), p.components);
      EXPECT_EQ(binding::Cos::NameAtom(binding::Cos::DictGetByText(dict, "Filter")),
                binding::Core::AtomFromString("FlateDecode"));
      // Its stored bytes are the profile's Flate data, made when first read.
      EXPECT_EQ(DecodedData(copy->GetCosObj()), ReadFile(p.path));
      // Asked after the data has been read, because the stored bytes come into being with that
      // first read. Moving this line up would ask for a length that has not been worked out.
      EXPECT_GT(binding::Cos::StreamLength(copy->GetCosObj()), 0);
      // A count given must be one the profile agrees with.
      CSharp_new_ICCBasedColorSpace__SWIG_0(stream.get(), p.components);
      host::Expect<kestrel::CICCBasedColorSpace>(FactoryClass::ICCBasedColorSpace);
      // The first count is allowed in itself but wrong for the profile: 4 for a three-component
      // one, 3 for the others. 2 and 0 are refused for any profile, with the message about 1, 3 or
      // 4 components.
      for (int count : {p.components == 3 ? 4 : 3, 2, 0}) {
        ExpectRefused([&] { CSharp_new_ICCBasedColorSpace__SWIG_0(stream.get(), count); },
                      count == 2 || count == 0 ? "ICC-based color space must have 1, 3 or 4 components"
                                               : "Number of components does not match the ICC profile");
      }
    }
  }
  for (const char* key : {"Yxy", "2CLR"}) {
    SCOPED_TRACE(key);
    const auto stream = streamOf(key);
    ExpectRefused([&] { CSharp_new_ICCBasedColorSpace__SWIG_1(stream.get()); },
                  "ICC profile has color space with unsupported components amount");
  }
  for (const char* key : {"Truncated", "Junk"}) {
    SCOPED_TRACE(key);
    const auto stream = streamOf(key);
    const long before = kestrel::test::LiveContentObjects();
    CSharp_new_ICCBasedColorSpace__SWIG_1(stream.get());
    // The message includes the object number of the stream handed in, so someone with a damaged
    // file can find the profile. The generation is 0, as in the files written here.
    const host::Pending pending = host::ExpectPending(
        Kind::Library, "Kestrel Library Error: The ICC profile could not be read. Error number: " +
                           std::to_string(kestrel::kErrBadProfile) + ", Additional information: object " +
                           std::to_string(binding::Cos::ObjGetNumber(stream->GetCosObj())) + " 0");
    EXPECT_EQ(pending.code, kestrel::kErrBadProfile);
    EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
  }
  CSharp_new_ICCBasedColorSpace__SWIG_1(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPDFStream const & type is null");
}

TEST_F(ColorKinds, ICCRangeAndAlternate) {
  const std::string gray = ReadFile(kProfiles + "Gray.icc");
  const std::string srgb = ReadFile(kProfiles + "sRGB.icc");
  MakeDocument({{"Gray", [gray](QPDF& pdf) {
                   QPDFObjectHandle stream = ProfileStream(pdf, gray, false);
                   stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(1));
                   return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream});
                 }},
                {"RGB", [srgb](QPDF& pdf) {
                   QPDFObjectHandle stream = ProfileStream(pdf, srgb, true);
                   stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
                   return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream});
                 }}});
  auto* grayICC = static_cast<kestrel::CICCBasedColorSpace*>(FromCos(Entry("Gray"), FactoryClass::ICCBasedColorSpace));
  auto* rgbICC = static_cast<kestrel::CICCBasedColorSpace*>(FromCos(Entry("RGB"), FactoryClass::ICCBasedColorSpace));
  // The file gives no /Range, so the getter supplies 0 to 1 for each of the three components.
  EXPECT_EQ(Take(CSharp_ICCBasedColorSpace_Range_get(rgbICC)), (Vec{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(CSharp_ICCBasedColorSpace_Alternate_get(rgbICC), 0);  // none: nothing handed over
  EXPECT_TRUE(host::Proxies().empty());
  const CosObj grayDict = binding::Cos::StreamDict(binding::Cos::ArrayGet(Entry("Gray"), 1));
  auto dictText = [&] { return kestrel::test::ObjectText(grayDict); };
  // The dictionary as text before any setter runs. It is compared after each refused call, which
  // shows that the checks come before the first change and leave nothing half written.
  const std::string untouched = dictText();
  CSharp_NamedColorSpace_MakeDeviceRGB();
  auto* rgb = CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  CColorSpace* pattern = nullptr;
  {
    const kestrel::PDEColorSpace made =
        binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString("Pattern"));
    // The wrapper must hold a reference of its own, because the one from ColorSpaceFromName is
    // released on the next line while the pattern space is still used further down. Without that
    // release the fixture's count would be off at tear-down.
    pattern = CColorSpace::MakeFromPDEColorSpace(made);
    binding::PDFEditRead::ReleaseObject(made);
    kestrel::interop::MakeManagedColorSpace(pattern, kestrel::interop::kOwned);
    host::Expect<CColorSpace>(FactoryClass::ColorSpace);
  }
  struct Refused {
    std::function<void()> call;
    const char* message;
  };
  // A gray space needs 2 * 1 = 2 range values. {0, 1, 1, 1} has the wrong length and an empty
  // pair, and the length is reported. {1, 1} has the right length and fails as low must be
  // strictly below high, unlike a Lab range, where equal bounds pass.
  Vec pairsBad{0, 1, 1, 1}, five{0, 1, 0, 1, 0}, twoBad{1, 1};
  const Refused refused[] = {
      {[&] { CSharp_ICCBasedColorSpace_Range_set(grayICC, &twoBad); }, "Range must be pairs of low, hi values, with low < hi"},
      {[&] { CSharp_ICCBasedColorSpace_Range_set(grayICC, &pairsBad); },
       "Range must have twice as many elements as the space has components"},
      {[&] { CSharp_ICCBasedColorSpace_Range_set(grayICC, &five); },
       "Range must have twice as many elements as the space has components"},
      {[&] { CSharp_ICCBasedColorSpace_Alternate_set(grayICC, rgb); },
       "Alternate color space number of components must match this color space's number of components"},
      {[&] { CSharp_ICCBasedColorSpace_Alternate_set(grayICC, pattern); }, "Alternate color space may not be a pattern space"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.message);
    r.call();
    host::ExpectPending(Kind::Application, r.message);
    EXPECT_EQ(dictText(), untouched);
  }
  CSharp_ICCBasedColorSpace_Alternate_set(grayICC, nullptr);  // nothing to remove
  EXPECT_EQ(dictText(), untouched);
  // A null range is an error, whereas the null alternate above means "none" and is accepted.
  CSharp_ICCBasedColorSpace_Range_set(grayICC, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<double >");

  // Set on a file's space, then an update: the edit is in the reopened file.
  Vec range{0.25, 0.75};
  CSharp_ICCBasedColorSpace_Range_set(grayICC, &range);
  CSharp_NamedColorSpace_MakeDeviceGray();
  auto* deviceGray = CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  CSharp_ICCBasedColorSpace_Alternate_set(grayICC, deviceGray);
  // The alternate shows up in the text, but the range just set does not. That is why the range is
  // checked in the saved file below.
  EXPECT_EQ(Text(grayICC), "[ ICCBased, Components=1, Alternate=DeviceGray ]");
  CSharp_ICCBasedColorSpace_Alternate_get(grayICC);
  EXPECT_EQ(Text(host::Expect<CColorSpace>(FactoryClass::NamedColorSpace)), "DeviceGray");
  CSharp_Document_Save__SWIG_2(document, 0);
  ASSERT_TRUE(host::NoPending());
  // The first registered file is the source that MakeDocument wrote. The save above was given no
  // path, and its result is looked for in that same file.
  const std::string path = files.front();
  host::ReleaseProxies();
  QPDF reread;
  reread.processFile(path.c_str());
  // Item 0 of the array is the name /ICCBased and item 1 the profile stream; the edits belong in
  // that stream's dictionary, next to /N.
  QPDFObjectHandle dict = reread.getRoot().getKey("/Test").getKey("/Gray").getArrayItem(1).getDict();
  EXPECT_EQ(dict.getKey("/Range").unparse(), "[ 0.25 0.75 ]");
  EXPECT_EQ(dict.getKey("/Alternate").unparse(), "/DeviceGray");
  EXPECT_FALSE(reread.anyWarnings());
}

TEST_F(ColorKinds, MadeSpacesLeaveNothingBehind) {
  const std::string srgb = ReadFile(kProfiles + "sRGB.icc");
  MakeDocument({{"sRGB", [srgb](QPDF& pdf) { return ProfileStream(pdf, srgb, true); }},
                {"Space", [srgb](QPDF& pdf) {
                   QPDFObjectHandle stream = ProfileStream(pdf, srgb, false);
                   stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
                   return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), stream});
                 }}});
  const auto stream = std::make_unique<kestrel::CPDFStream>(*document, Entry("sRGB"));
  Vec white{0.9505, 1.0, 1.089};
  // An indexed space over a space of the file is made in the file, with
  // nothing of its base copied.
  const kestrel::CosDoc file = binding::PDModel::GetCosDoc(document->GetPDDoc());
  CColorSpace* fileSpace = FromCos(Entry("Space"), FactoryClass::ICCBasedColorSpace);
  // Handles of what the first round reads stay, as every object asked about
  // does; later rounds add none.
  long fileHandles = 0;
  for (int i = 0; i < 4; ++i) {
    // The baseline is taken once round 0 is over, so three more rounds must leave the number
    // unchanged. Taking it before the loop would count the handles of the first reading as a leak.
    if (i == 1) fileHandles = kestrel::test::LiveCosHandles(file);
    std::vector<std::int32_t> table(3, 200);
    CSharp_new_IndexedColorSpace(fileSpace, 0, &table);
    auto* overFile = host::Expect<CColorSpace>(FactoryClass::IndexedColorSpace);
    // Ties the indexed space to its base's document. If it were made elsewhere, the profile stream
    // would have to be copied there for the base to be usable.
    EXPECT_EQ(binding::Cos::ObjGetDoc(overFile->GetCosObj()), file);
    EXPECT_EQ(Text(overFile), "[ Indexed, Base=[ ICCBased, Components=3 ], HiVal=0 ]");
    CSharp_ColorSpace_DisposeChildren(overFile);
  }
  EXPECT_EQ(kestrel::test::LiveCosHandles(file), fileHandles);
  EXPECT_EQ(Text(fileSpace), "[ ICCBased, Components=3 ]");  // its base lives on
  auto makeAll = [&] {
    CSharp_new_LabColorSpace__SWIG_1(&white);
    auto* lab = host::Expect<CColorSpace>(FactoryClass::LabColorSpace);
    CSharp_new_ICCBasedColorSpace__SWIG_1(stream.get());
    auto* icc = host::Expect<CColorSpace>(FactoryClass::ICCBasedColorSpace);
    std::vector<std::int32_t> table(6, 1);
    CSharp_new_IndexedColorSpace(icc, 1, &table);
    auto* indexed = host::Expect<CColorSpace>(FactoryClass::IndexedColorSpace);
    // The document has to be asked for while lab is still alive, since its object is the way to
    // it. The spaces are then disposed of with the indexed one before the ICC space it is built
    // on.
    const kestrel::CosDoc scratch = binding::Cos::ObjGetDoc(lab->GetCosObj());
    for (CColorSpace* space : {indexed, icc, lab}) CSharp_ColorSpace_DisposeChildren(space);
    return scratch;
  };
  // The first call may leave handles that stay for good, so the number is taken after it. Five
  // more rounds must add nothing; a single handle kept per round would show up as a difference of
  // five.
  const kestrel::CosDoc scratch = makeAll();
  const long handles = kestrel::test::LiveCosHandles(scratch);
  for (int i = 0; i < 5; ++i) makeAll();
  EXPECT_EQ(kestrel::test::LiveCosHandles(scratch), handles);
}

// ---- The made CMYK profile ----

TEST_F(ColorKinds, CMYKOutputProfile) {
  const std::string path = CMYKProfilePath();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_NE(cmyk, nullptr) << path;
  EXPECT_EQ(cmsGetColorSpace(cmyk), cmsSigCmykData);
  EXPECT_EQ(cmsGetPCS(cmyk), cmsSigLabData);
  EXPECT_EQ(cmsGetDeviceClass(cmyk), cmsSigOutputClass);
  EXPECT_TRUE(cmsIsIntentSupported(cmyk, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // As doubles, lcms gives CMYK amounts in percent, from 0 to 100 per ink, which is the scale of
  // the limits below. The relative colorimetric intent maps the source white to the paper, so
  // white should need practically no ink.
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(transform, nullptr);
  const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  double ink[4];
  cmsDoTransform(transform, white, ink, 1);
  for (double part : ink) EXPECT_NEAR(part, 0.0, 0.5);  // percent
  cmsDoTransform(transform, black, ink, 1);
  // Black may use several inks, but their sum has to stay within 330 percent, with half a percent
  // left for rounding. The next check wants more than half coverage from the black ink itself,
  // which is the fourth value.
  EXPECT_LE(ink[0] + ink[1] + ink[2] + ink[3], 330.5);
  EXPECT_GT(ink[3], 50.0);
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);

  // The engine's defaults: their headers, and the made profile's description.
  struct Default {
    kestrel::ASUns32 code;
    kestrel::ASUns32 dataSpace, profileClass;
  };
  for (const Default& d : {Default{kestrel::kProfileSRGB, cmsSigRgbData, cmsSigDisplayClass},
                           Default{kestrel::kProfileGray22, cmsSigGrayData, cmsSigDisplayClass},
                           Default{kestrel::kProfileLabD50, cmsSigLabData, cmsSigAbstractClass},
                           Default{kestrel::kProfileCMYK, cmsSigCmykData, cmsSigOutputClass}}) {
    kestrel::ICCProfile profile = nullptr;
    // Each default profile obtained here is released at the end of the round. The assertion stops
    // the test before a null profile could be asked for its header.
    ASSERT_EQ(kestrel::CatchEngineError([&] { profile = binding::OrbiColorHFT::ProfileDefault(d.code); }), 0);
    kestrel::ICCProfileHeader header;
    binding::OrbiColorHFT::ProfileGetHeader(profile, &header);
    EXPECT_EQ(header.dataSpace, d.dataSpace);
    EXPECT_EQ(header.profileClass, d.profileClass);
    if (d.code == kestrel::kProfileCMYK) {
      char text[64];
      // The returned length does not include the terminating zero, which is why it is compared
      // with strlen.
      const kestrel::ASInt32 length = binding::OrbiColorHFT::ProfileGetDescription(profile, text, sizeof text);
      EXPECT_STREQ(text, "Kestrel coated CMYK (FOGRA39)");
      EXPECT_EQ(length, static_cast<kestrel::ASInt32>(std::strlen(text)));
    }
    binding::OrbiColorHFT::ProfileRelease(profile);
  }
}

// ---- Saved and drawn ----

using testrender::Pixel;
using testrender::Render;

TEST_F(ColorKinds, EachKindIsSavedReopenedAndDrawn) {
  const std::string srgb = ReadFile(kProfiles + "sRGB.icc");
  const std::string cmyk = ReadFile(CMYKProfilePath());
  struct Fill {
    const char* values;
    Pixel expected;
  };
  // The index ties everything together: fill i is drawn in /CSi, made from spaces[i], read back as
  // classes[i] and seen as pixels[i]. A linear 0.5 shows as 255 * 0.5^(1/2.2), about 186. L* 50 is
  // a luminance of ((50 + 16) / 116)^3, about 0.184, which sRGB encodes as 119.
  const Fill fills[] = {
      {"0.5", {186, 186, 186}},        // CalGray: gamma 1 (linear), mid grey
      {"1 0 0", {255, 0, 0}},          // CalRGB: the sRGB primaries, red
      {"50 0 0", {119, 119, 119}},     // Lab: L* 50, neutral
      {"0 0 1", {0, 0, 255}},          // ICC sRGB: blue
      {"1", {0, 255, 0}},              // Indexed over DeviceRGB: entry 1, green
      {"0 0 0 0", {255, 255, 255}},    // ICC CMYK: no ink, paper white
  };
  std::vector<std::string> values;
  for (const Fill& f : fills) values.push_back(f.values);
  MakeDocument({{"sRGB", [srgb](QPDF& pdf) { return ProfileStream(pdf, srgb, true); }},
                {"CMYK", [cmyk](QPDF& pdf) { return ProfileStream(pdf, cmyk, false); }}},
               values);

  Vec d65{0.9505, 1.0, 1.089}, d50{0.9642, 1.0, 0.8249}, black{0, 0, 0};
  // The matrix lists X, Y and Z of red, then of green, then of blue. The parts add up to the white
  // point, for X 0.4124 + 0.3576 + 0.1805 = 0.9505, so full values in all three components give
  // exactly white.
  Vec gamma{2.2, 2.2, 2.2}, matrix{0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
  CSharp_new_CalGrayColorSpace__SWIG_0(&d65, &black, 1.0);
  auto* calGray = host::Expect<CColorSpace>(FactoryClass::CalGrayColorSpace);
  CSharp_new_CalRGBColorSpace__SWIG_0(&d65, &black, &gamma, &matrix);
  auto* calRGB = host::Expect<CColorSpace>(FactoryClass::CalRGBColorSpace);
  CSharp_new_LabColorSpace__SWIG_1(&d50);
  auto* lab = host::Expect<CColorSpace>(FactoryClass::LabColorSpace);
  const auto srgbStream = std::make_unique<kestrel::CPDFStream>(*document, Entry("sRGB"));
  CSharp_new_ICCBasedColorSpace__SWIG_1(srgbStream.get());
  auto* iccRGB = host::Expect<CColorSpace>(FactoryClass::ICCBasedColorSpace);
  CSharp_NamedColorSpace_MakeDeviceRGB();
  auto* rgb = CSharp_NamedColorSpaceUpcast(host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace));
  // Two entries of three bytes each: entry 0 is red and entry 1 green. The fill uses 1, so an
  // index off by one would draw red.
  std::vector<std::int32_t> table{255, 0, 0, 0, 255, 0};
  CSharp_new_IndexedColorSpace(rgb, 1, &table);
  auto* indexed = host::Expect<CColorSpace>(FactoryClass::IndexedColorSpace);
  const auto cmykStream = std::make_unique<kestrel::CPDFStream>(*document, Entry("CMYK"));
  CSharp_new_ICCBasedColorSpace__SWIG_0(cmykStream.get(), 4);
  auto* iccCMYK = host::Expect<CColorSpace>(FactoryClass::ICCBasedColorSpace);
  ASSERT_TRUE(host::NoPending());
  CColorSpace* spaces[] = {calGray, calRGB, lab, iccRGB, indexed, iccCMYK};
  const FactoryClass classes[] = {FactoryClass::CalGrayColorSpace, FactoryClass::CalRGBColorSpace,
                                  FactoryClass::LabColorSpace,     FactoryClass::ICCBasedColorSpace,
                                  FactoryClass::IndexedColorSpace, FactoryClass::ICCBasedColorSpace};

  // Into the page's resources: each space's object copied into the document.
  const kestrel::CosDoc doc = binding::PDModel::GetCosDoc(document->GetPDDoc());
  // Walks from the catalog to the first page and on to the /ColorSpace dictionary that
  // MakeDocument left empty. The content already refers to /CS0 to /CS5, so the page cannot be
  // drawn properly until the loop below has filled it.
  const CosObj resources = binding::Cos::DictGetByText(
      binding::Cos::DictGetByText(binding::Cos::ArrayGet(binding::Cos::DictGetByText(
                                                           binding::Cos::DictGetByText(Root(), "Pages"), "Kids"),
                                                       0),
                                 "Resources"),
      "ColorSpace");
  for (int i = 0; i < 6; ++i) {
    // An object can be referred to only from within its own document, and spaces made without one
    // live in the engine's. The copy is therefore made into this document first, and the copy is
    // what goes into the dictionary.
    const CosObj copy = binding::Cos::ObjCopy(spaces[i]->GetCosObj(), doc, 0);
    binding::Cos::DictPutByText(resources, ("CS" + std::to_string(i)).c_str(), copy);
  }
  const std::string saved = TempFile("saved");
  CSharp_Document_Save__SWIG_0(document, 1, host::Bstr(std::u16string(saved.begin(), saved.end())));
  ASSERT_TRUE(host::NoPending());

  // qpdf's library reads every object and the page's content cleanly.
  {
    QPDF check;
    check.processFile(saved.c_str());
    for (QPDFObjectHandle object : check.getAllObjects()) {
      // Asking for the data forces qpdf to undo the filters, so a damaged Flate stream is noticed
      // here and not just by a viewer. The warnings such a stream causes are what the last check
      // of this block looks for.
      if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
    }
    struct Tokens : QPDFObjectHandle::ParserCallbacks {
      void handleObject(QPDFObjectHandle) override { ++count; }
      void handleEOF() override {}
      int count = 0;
    } tokens;
    QPDFPageDocumentHelper(check).getAllPages().at(0).parseContents(&tokens);
    // A fill has nine tokens besides its values: the space name, cs, sc, four rectangle numbers,
    // re and f. The values number 1 + 3 + 3 + 3 + 1 + 4 = 15, which makes 69 tokens in all.
    EXPECT_EQ(tokens.count, 6 * 9 + 15);  // six fills and their 15 values
    EXPECT_FALSE(check.anyWarnings());
  }
  // Reopened, each space reads back as its kind with its values.
  CDocument* reopened = Open(saved);
  // Root reads through this member, so from here on it leads into the saved file. The original
  // spaces stay in use for comparison.
  document = reopened;
  const CosObj again = binding::Cos::DictGetByText(
      binding::Cos::DictGetByText(
          binding::Cos::ArrayGet(binding::Cos::DictGetByText(binding::Cos::DictGetByText(Root(), "Pages"), "Kids"), 0),
          "Resources"),
      "ColorSpace");
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(Text(spaces[i]));
    CColorSpace* read = FromCos(binding::Cos::DictGetByText(again, ("CS" + std::to_string(i)).c_str()), classes[i]);
    ASSERT_NE(read, nullptr);
    // The text of an ICC space gives little more than its component count, so two different
    // profiles could share it. Equality is asked for as well.
    EXPECT_EQ(Text(read), Text(spaces[i]));
    EXPECT_EQ(CSharp_ColorSpace_SameTypeEquals(read, spaces[i]), 1u);
  }
  // pdftoppm draws each fill near its color.
  const std::vector<Pixel> pixels = Render(saved, 6);
  // Must stop the test on a mismatch, as the loop below indexes six pixels.
  ASSERT_EQ(pixels.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(std::string(fills[i].values) + " drawn as " + std::to_string(pixels[i].r) + " " + std::to_string(pixels[i].g) + " " + std::to_string(pixels[i].b));
    // The margin leaves room for renderers that treat color differently. With the exact sRGB
    // curve, for example, the first fill comes out near 188 instead of 186. It is still far too
    // small to confuse red, green, blue, grey and white.
    EXPECT_NEAR(pixels[i].r, fills[i].expected.r, 24);
    EXPECT_NEAR(pixels[i].g, fills[i].expected.g, 24);
    EXPECT_NEAR(pixels[i].b, fills[i].expected.b, 24);
  }
}

}  // namespace
