/*
 * Calls the exported functions behind four conversion parameter records and checks defaults,
 * limits, refusals and null handling. A constructor's result is not read from the call: the new
 * record is taken from the host by host::Expect with its factory class. A refused call raises
 * nothing in C++; it leaves a pending exception that host::ExpectPending matches by kind and text.
 * So a test pairs a call with the matching Expect or ExpectPending before it goes on to the next
 * one.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/output/ConvertParamsExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"

namespace {

using host::Kind;
using kestrel::CFlattenTransparencyParams;
using kestrel::CPDFAConvertParams;
using kestrel::CPDFXConvertParams;
using kestrel::CXPSConvertParams;
using kestrel::interop::FactoryClass;

class ConvertParams : public kestrel::test::LibraryTest {
 protected:
  // Ignores any return value of the constructor and fetches the record through the host, so the
  // Expect has to follow the constructor and name the same factory class.
  static CFlattenTransparencyParams* NewFlatten() {
    CSharp_new_FlattenTransparencyParams__SWIG_0();
    return host::Expect<CFlattenTransparencyParams>(FactoryClass::FlattenTransparencyParams);
  }
};

// These texts are matched as a whole. The three range messages end with a full stop, while the
// five enumeration messages below end with a line break that is part of the expected text.
const char kInternal[] = "InternalDPI must be in the range 1 to 9600, inclusive.";
const char kExternal[] = "ExternalDPI must be in the range 1 to 1200, inclusive.";
const char kQuality[] = "Quality must be in the range 0 to 100, inclusive.";
const char kColor[] = "Color Compression Scheme must be JPEGCompression, ZIPCompression or JPEG2000Compression\n";
const char kGray[] =
    "Gray Compression Scheme must be GrayJPEGCompression, GrayZIPCompression or GrayJPEG2000Compression\n";
// The two literals join into one message; the space that ends the first piece separates the last
// two scheme names.
const char kMono[] =
    "Mono Compression Scheme must be MonoCCITTGroup3Compression, MonoCCITTGroup4Compression, "
    "MonoRunLengthCompression or MonoZIPCompression\n";
const char kColorQuality[] = "ColorImageQuality must be Minimum, Low, Medium, High, Maximum or JPEG2000Lossless\n";
const char kGrayQuality[] = "GrayImageQuality must be Minimum, Low, Medium, High, Maximum or JPEG2000Lossless\n";

TEST_F(ConvertParams, FlattenDefaultsAndRanges) {
  CFlattenTransparencyParams* p = NewFlatten();
  EXPECT_EQ(CSharp_FlattenTransparencyParams_UseTextOutlines_get(p), 1u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_ConvertStrokesToOutlines_get(p), 1u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_ClipComplexRegions_get(p), 1u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_PreserveOverprint_get(p), 1u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_MonoCompressionScheme_get(p), 1);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_ColorImageQuality_get(p), 3);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_MaxPageFlatteningTime_get(p), 0);
  EXPECT_EQ(host::TakeBstr(CSharp_FlattenTransparencyParams_ProfileDescription_get(p)), u"");

  using Get = int (*)(CFlattenTransparencyParams*);
  using Set = void (*)(CFlattenTransparencyParams*, int);
  // One property with its limits. The values in accepted are stored in order, and the last of them
  // is what the property must still hold after the refused ones. The message serves both as the
  // expected error and as the trace label.
  struct Case {
    Get get;
    Set set;
    int initial;
    std::vector<int> accepted, refused;
    const char* message;
  };
  // The rows probe both edges of a range: InternalDPI takes 1 and 9600 and refuses 0, 9601 and -1.
  // In the scheme rows the first accepted value differs from the initial one, so a setter that
  // stored nothing would show: ColorCompressionScheme starts at 0, then must read 2, then 0 again.
  const Case cases[] = {
      {CSharp_FlattenTransparencyParams_InternalDPI_get, CSharp_FlattenTransparencyParams_InternalDPI_set, 150,
       {1, 9600}, {0, 9601, -1}, kInternal},
      {CSharp_FlattenTransparencyParams_ExternalDPI_get, CSharp_FlattenTransparencyParams_ExternalDPI_set, 300,
       {1, 1200}, {0, 1201, -1}, kExternal},
      {CSharp_FlattenTransparencyParams_Quality_get, CSharp_FlattenTransparencyParams_Quality_set, 100, {0, 100},
       {101, -1}, kQuality},
      {CSharp_FlattenTransparencyParams_ColorCompressionScheme_get,
       CSharp_FlattenTransparencyParams_ColorCompressionScheme_set, 0, {2, 0}, {3, -1}, kColor},
      {CSharp_FlattenTransparencyParams_GrayCompressionScheme_get,
       CSharp_FlattenTransparencyParams_GrayCompressionScheme_set, 0, {2, 0}, {3, -1}, kGray},
      {CSharp_FlattenTransparencyParams_MonoCompressionScheme_get,
       CSharp_FlattenTransparencyParams_MonoCompressionScheme_set, 1, {3, 0}, {4, -1}, kMono},
      {CSharp_FlattenTransparencyParams_ColorImageQuality_get,
       CSharp_FlattenTransparencyParams_ColorImageQuality_set, 3, {5, 0}, {6, -1}, kColorQuality},
      {CSharp_FlattenTransparencyParams_GrayImageQuality_get, CSharp_FlattenTransparencyParams_GrayImageQuality_set,
       3, {5, 0}, {6, -1}, kGrayQuality},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The record p is shared by the rows, so the initial value has to be read before this row's
    // setter runs.
    EXPECT_EQ(c.get(p), c.initial);
    for (int value : c.accepted) {
      c.set(p, value);
      EXPECT_TRUE(host::NoPending());
      EXPECT_EQ(c.get(p), value);
    }
    // Taken after the accepted loop. For InternalDPI it is 9600, and the getter must still give
    // 9600 after 0, 9601 and -1 were refused.
    const int kept = c.get(p);
    for (int value : c.refused) {
      c.set(p, value);
      host::ExpectPending(Kind::Application, c.message);
      EXPECT_EQ(c.get(p), kept);
    }
  }
  // This property has no lower limit: -5 is stored and read back, unlike the ranged ones above.
  CSharp_FlattenTransparencyParams_MaxPageFlatteningTime_set(p, -5);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_MaxPageFlatteningTime_get(p), -5);
  CSharp_FlattenTransparencyParams_ProfileDescription_set(p, host::Bstr(u"Press profile"));
  EXPECT_EQ(host::TakeBstr(CSharp_FlattenTransparencyParams_ProfileDescription_get(p)), u"Press profile");
  // Null is an error here, although an empty description is valid and is the default.
  CSharp_FlattenTransparencyParams_ProfileDescription_set(p, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

// A refused constructor call carries two values out of range, and the message shows which one is
// tested first: a DPI of 0 is reported before the 101 in the last place.
TEST_F(ConvertParams, SevenValueConstructorTestsInternalDPIFirst) {
  CSharp_new_FlattenTransparencyParams__SWIG_1(0, 1, 0, 0, 300, 0, 101);
  host::ExpectPending(Kind::Application, kInternal);
  CSharp_new_FlattenTransparencyParams__SWIG_1(0, 1, 0, 150, 0, 0, 101);
  host::ExpectPending(Kind::Application, kExternal);
  // Neither refused call may leave a record with the host, or the Expect below could take the
  // wrong one.
  EXPECT_TRUE(host::Proxies().empty());

  CSharp_new_FlattenTransparencyParams__SWIG_1(0, 1, 0, 72, 600, 0, 0);
  auto* p = host::Expect<CFlattenTransparencyParams>(FactoryClass::FlattenTransparencyParams);
  // The arguments differ from the defaults, so these checks prove they were stored: 0 against 1
  // for the text outlines, 72 against 150, 600 against 300, and quality 0 against 100.
  EXPECT_EQ(CSharp_FlattenTransparencyParams_UseTextOutlines_get(p), 0u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_ConvertStrokesToOutlines_get(p), 1u);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_InternalDPI_get(p), 72);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_ExternalDPI_get(p), 600);
  EXPECT_EQ(CSharp_FlattenTransparencyParams_Quality_get(p), 0);
  // The mono scheme is not among the seven arguments and keeps its default of 1.
  EXPECT_EQ(CSharp_FlattenTransparencyParams_MonoCompressionScheme_get(p), 1);
}

TEST_F(ConvertParams, XPSSettingsPath) {
  CSharp_new_XPSConvertParams__SWIG_0();
  auto* p = host::Expect<CXPSConvertParams>(FactoryClass::XPSConvertParams);
  // A null string becomes an empty one, which then fails the size check below.
  const std::u16string path = host::TakeBstr(CSharp_XPSConvertParams_PathToSettingsFile_get(p)).value_or(u"");
  // The resource directory ends with its separator ('/' on this system).
  const std::u16string tail = u"Resources/joboptions/Standard.joboptions";
  // Must stop the test on failure: with a shorter path the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GT(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);

  // The path is stored as given. The test creates no such file, so the record can be built before
  // its settings file exists.
  CSharp_new_XPSConvertParams__SWIG_1(host::Bstr(u"/tmp/x.joboptions"));
  auto* q = host::Expect<CXPSConvertParams>(FactoryClass::XPSConvertParams);
  EXPECT_EQ(host::TakeBstr(CSharp_XPSConvertParams_PathToSettingsFile_get(q)), u"/tmp/x.joboptions");
  CSharp_XPSConvertParams_PathToSettingsFile_set(q, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_XPSConvertParams__SWIG_1(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

TEST_F(ConvertParams, PDFAAndPDFXRecords) {
  CSharp_new_PDFAConvertParams__SWIG_0();
  auto* a = host::Expect<CPDFAConvertParams>(FactoryClass::PDFAConvertParams);
  EXPECT_EQ(CSharp_PDFAConvertParams_IgnoreFontErrors_get(a), 1u);
  EXPECT_EQ(CSharp_PDFAConvertParams_RemoveAllAnnotations_get(a), 0u);
  EXPECT_EQ(CSharp_PDFAConvertParams_AbortIfXFAIsPresent_get(a), 0u);
  EXPECT_EQ(CSharp_PDFAConvertParams_NoValidationErrors_get(a), 0u);
  EXPECT_EQ(CSharp_PDFAConvertParams_RasterizationResolution_get(a), 72);

  // A resolution cut to its low 16 bits would be another one (65608 is 72).
  const char kResolution[] = "RasterizationResolution must be in the range 1 to 65535, inclusive.";
  // 300 is neither the default nor the value that 65608 would be cut to, so a wrongly stored
  // refusal cannot hide behind an equal number.
  CSharp_PDFAConvertParams_RasterizationResolution_set(a, 300);
  for (int refused : {65608, 0, -1}) {
    CSharp_PDFAConvertParams_RasterizationResolution_set(a, refused);
    host::ExpectPending(Kind::Application, kResolution);
  }
  EXPECT_EQ(CSharp_PDFAConvertParams_RasterizationResolution_get(a), 300);
  CSharp_PDFAConvertParams_RasterizationResolution_set(a, 65535);
  EXPECT_EQ(CSharp_PDFAConvertParams_RasterizationResolution_get(a), 65535);

  CSharp_new_PDFAConvertParams__SWIG_2(1, 0, 1, 1, 65608);
  host::ExpectPending(Kind::Application, kResolution);
  // The second argument is the one 0 in this call, and it reads back as IgnoreFontErrors, whose
  // default is 1. That ties the argument order to the properties.
  CSharp_new_PDFAConvertParams__SWIG_2(1, 0, 1, 1, 150);
  auto* b = host::Expect<CPDFAConvertParams>(FactoryClass::PDFAConvertParams);
  EXPECT_EQ(CSharp_PDFAConvertParams_IgnoreFontErrors_get(b), 0u);
  EXPECT_EQ(CSharp_PDFAConvertParams_NoValidationErrors_get(b), 1u);
  EXPECT_EQ(CSharp_PDFAConvertParams_RasterizationResolution_get(b), 150);
  // The overload with three flags leaves the resolution at its default of 72.
  CSharp_new_PDFAConvertParams__SWIG_1(1, 0, 1);
  auto* c = host::Expect<CPDFAConvertParams>(FactoryClass::PDFAConvertParams);
  EXPECT_EQ(CSharp_PDFAConvertParams_RemoveAllAnnotations_get(c), 1u);
  EXPECT_EQ(CSharp_PDFAConvertParams_RasterizationResolution_get(c), 72);

  CSharp_new_PDFXConvertParams__SWIG_1(0, 1);
  auto* x = host::Expect<CPDFXConvertParams>(FactoryClass::PDFXConvertParams);
  EXPECT_EQ(CSharp_PDFXConvertParams_RemoveAllAnnotations_get(x), 0u);
  EXPECT_EQ(CSharp_PDFXConvertParams_AbortIfXFAIsPresent_get(x), 1u);
  // Flags are normalised: 7 goes in and 1 comes back.
  CSharp_PDFXConvertParams_RemoveAllAnnotations_set(x, 7);
  EXPECT_EQ(CSharp_PDFXConvertParams_RemoveAllAnnotations_get(x), 1u);
}

// A null record is refused by getters, a setter and DisposeChildren alike, with a message that
// names the record's own type. The values the getters return are ignored because the pending
// exception is the result.
TEST_F(ConvertParams, NullRecords) {
  CSharp_FlattenTransparencyParams_Quality_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFlattenTransparencyParams *");
  CSharp_XPSConvertParams_PathToSettingsFile_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CXPSConvertParams *");
  CSharp_PDFAConvertParams_RasterizationResolution_set(nullptr, 5);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFAConvertParams *");
  CSharp_PDFXConvertParams_DisposeChildren(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFXConvertParams *");
}

}  // namespace
