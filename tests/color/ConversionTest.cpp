// Color-value conversion between device profiles and profile files, the
// engine's conversion of content color spaces and inks, and the records of
// a page color conversion, mostly through the exports.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorConversion.h"
#include "model/color/ColorConversionExports.h"
#include "model/color/ColorExports.h"
#include "model/color/FunctionExports.h"
#include "model/color/SeparationExports.h"
#include "model/color/SeparationSpaces.h"
#include "model/documents/Document.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/Handover.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"

namespace {

using host::Kind;
using kestrel::CColorConvertActions;
using kestrel::CColorConvertParams;
using kestrel::CColorValueConverter;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;
namespace binding = kestrel::binding;

using Bytes = std::vector<unsigned char>;

// Widens char by char, one UTF-16 unit each, so it suits the ASCII paths and names used here and
// does no UTF-8 decoding.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Resolves a path against the directory of the test binary, so the tests do not depend on the
// working directory. If the link cannot be read, self becomes an empty string and the result is
// the relative path unchanged.
std::string BesideTests(const std::string& relative) {
  char self[4096];
  // readlink writes no terminator and returns -1 on failure. One byte of the buffer is therefore
  // held back, and the next line places the zero itself, at index 0 after a failure.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path() / relative).string();
}
// The oracle opens this same file for its CMYK profile, and that is what lets engine output be
// compared with it byte for byte.
const std::string kCMYKPath = BesideTests(std::string("Resources/Color/Profiles/") + kestrel::kCMYKProfileFile);
const std::string kSRGBFile = "/usr/share/color/icc/sRGB.icc";
const std::string kGrayFile = "/usr/share/color/icc/Gray.icc";

// Takes over the vector an export returned and frees it after copying. A null result becomes an
// empty vector, so a failed call shows up as a mismatch and not as a crash. Tests that expect an
// empty result must also check that no exception is pending.
Bytes Take(Bytes* values) {
  std::unique_ptr<Bytes> owned(values);
  return owned ? *owned : Bytes{};
}

// ---- the oracle: LittleCMS on its own, with the same profiles ----

struct OwnProfile {
  // Owns the handle from here on and closes it when the object goes out of scope. Keep it as a
  // local or behind a unique_ptr, because a copy would close the same handle a second time.
  explicit OwnProfile(cmsHPROFILE handle) : handle(handle) {}
  ~OwnProfile() { cmsCloseProfile(handle); }
  cmsHPROFILE handle;
};

// The curve can be freed as soon as the profile exists, since LittleCMS stores its own duplicate
// of it in the profile.
std::unique_ptr<OwnProfile> Gray22() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  auto profile = std::make_unique<OwnProfile>(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return profile;
}

// Maps the engine's profile numbers to profiles LittleCMS builds or opens by itself. Any number
// other than 1, 4 and 9 falls through to the CMYK file, so a new number in a test needs its own
// case here.
std::unique_ptr<OwnProfile> OracleProfile(int number) {
  switch (number) {
    case 1: return std::make_unique<OwnProfile>(cmsCreateLab4Profile(cmsD50_xyY()));
    case 4: return std::make_unique<OwnProfile>(cmsCreate_sRGBProfile());
    case 9: return Gray22();
    default: return std::make_unique<OwnProfile>(cmsOpenProfileFromFile(kCMYKPath.c_str(), "r"));
  }
}

// Picks the 8-bit packed layout that matches the bytes the exports take and return. In the Lab
// layout L runs from 0 to 255 for 0 to 100, and a and b are stored with 128 as their zero.
cmsUInt32Number FormatOf(cmsHPROFILE profile) {
  switch (cmsGetColorSpace(profile)) {
    case cmsSigRgbData: return TYPE_RGB_8;
    case cmsSigLabData: return TYPE_Lab_8;
    case cmsSigGrayData: return TYPE_GRAY_8;
    default: return TYPE_CMYK_8;
  }
}

int Components(cmsHPROFILE profile) { return static_cast<int>(cmsChannelsOf(cmsGetColorSpace(profile))); }

// Converts the input with LittleCMS alone and default flags. The count follows from the input
// length: 21 bytes of RGB are 7 colors and give 28 bytes of CMYK. Source and destination stay open
// and belong to the caller.
Bytes Oracle(cmsHPROFILE source, cmsHPROFILE destination, int intent, const Bytes& input) {
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, FormatOf(source), destination, FormatOf(destination), intent, 0);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns Bytes.
  EXPECT_NE(transform, nullptr);
  const std::size_t count = input.size() / static_cast<std::size_t>(Components(source));
  Bytes output(count * static_cast<std::size_t>(Components(destination)));
  cmsDoTransform(transform, input.data(), output.data(), static_cast<cmsUInt32Number>(count));
  cmsDeleteTransform(transform);
  return output;
}

// Primaries, white, black, greys and colors out of most gamuts, per kind.
Bytes Samples(int components, bool lab) {
  // Lab needs its own flag because it has three components just as RGB has. Here 255, 128, 128 is
  // white and 0, 128, 128 is black, with 128 standing for a zero a or b.
  if (lab) return {255, 128, 128, 0, 128, 128, 128, 128, 128, 136, 228, 200, 200, 20, 230, 60, 200, 10, 90, 255, 0};
  if (components == 1) return {0, 64, 128, 192, 255};
  if (components == 3) return {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 255, 255};
  return {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 60, 40, 40, 0};
}

// Holds one converter made through the exports, thin wrappers over the four ConvertValues
// overloads, and the counts of live profiles, transforms and files that TearDown compares with.
class Conversion : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    CSharp_new_ColorValueConverter();
    converter = host::Expect<CColorValueConverter>(FactoryClass::ColorValueConverter);
    // The baselines are read after the converter has been created, so anything its creation leaves
    // open is not charged to the test.
    profiles = kestrel::test::LiveColorProfiles();
    transforms = kestrel::test::LiveColorTransforms();
    files = kestrel::test::LiveFiles();
  }
  void TearDown() override {
    // Everything a conversion opened is released, whichever way it ended.
    EXPECT_EQ(kestrel::test::LiveColorProfiles(), profiles);
    // A test or a derived fixture must have released the profiles it opened by hand before this
    // point, or these comparisons fail.
    EXPECT_EQ(kestrel::test::LiveColorTransforms(), transforms);
    EXPECT_EQ(kestrel::test::LiveFiles(), files);
    for (const std::string& path : made) std::filesystem::remove(path);
    LibraryTest::TearDown();
  }

  // Writes the bytes to a file that TearDown deletes. The process id in the name keeps parallel
  // runs of the tests apart, but two calls with the same name in one process share a path, and the
  // later one overwrites the earlier.
  std::string TempFile(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (name + "-" + std::to_string(getpid()) + ".icc"))
                                 .string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    made.push_back(path);
    return path;
  }

  // The values come in by value because the export wants the address of a vector, and this way
  // callers can pass literals or const samples. The three wrappers below differ only in which side
  // is given by number and which by path.
  Bytes Numbers(int source, int destination, int intent, int count, Bytes values) {
    return Take(CSharp_ColorValueConverter_ConvertValues__SWIG_0(converter, source, destination, intent, count, &values));
  }
  Bytes PathToNumber(const std::string& source, int destination, int intent, int count, Bytes values) {
    // The Bstr temporary lives until the end of the full expression, which covers the whole call.
    return Take(CSharp_ColorValueConverter_ConvertValues__SWIG_1(converter, host::Bstr(Wide(source)), destination, intent,
                                                                 count, &values));
  }
  Bytes NumberToPath(int source, const std::string& destination, int intent, int count, Bytes values) {
    return Take(CSharp_ColorValueConverter_ConvertValues__SWIG_2(converter, source, host::Bstr(Wide(destination)), intent,
                                                                 count, &values));
  }
  Bytes Paths(const std::string& source, const std::string& destination, int intent, int count, Bytes values) {
    return Take(CSharp_ColorValueConverter_ConvertValues__SWIG_3(converter, host::Bstr(Wide(source)),
                                                                 host::Bstr(Wide(destination)), intent, count, &values));
  }

  // Set anew in SetUp for each test, and null until then.
  CColorValueConverter* converter = nullptr;
  long profiles = 0, transforms = 0, files = 0;
  std::vector<std::string> made;
};

// ---- ConvertValues ----

TEST_F(Conversion, NumbersGiveLittleCMSBytesForEveryPairAndIntent) {
  const int numbers[] = {4, 1, 9, 17};  // 'rgb ', 'lab ', 'g8k0', 'cmyw'
  for (int source : numbers) {
    const auto from = OracleProfile(source);
    // Samples cannot tell Lab from RGB by the component count, so the source number decides.
    const Bytes input = Samples(Components(from->handle), source == 1);
    // Gives 7 colors for the three- and four-component samples (21 / 3 and 28 / 4) and 5 for gray.
    const int count = static_cast<int>(input.size()) / Components(from->handle);
    for (int destination : numbers) {
      const auto to = OracleProfile(destination);
      // These are the four ICC rendering intents: perceptual, relative colorimetric, saturation
      // and absolute colorimetric.
      for (int intent = 0; intent <= 3; ++intent) {
        // Compares exact bytes with no tolerance, so any difference in profile, pixel layout,
        // intent or transform flags between the engine and the oracle can fail here.
        EXPECT_EQ(Numbers(source, destination, intent, count, input), Oracle(from->handle, to->handle, intent, input))
            << source << " -> " << destination << ", intent " << intent;
        EXPECT_TRUE(host::NoPending());
      }
      // 4: the source profile's own intent.
      const int header = static_cast<int>(cmsGetHeaderRenderingIntent(from->handle));
      // The oracle is handed the intent read from the source header, so both sides should run the
      // same transform.
      EXPECT_EQ(Numbers(source, destination, 4, count, input), Oracle(from->handle, to->handle, header, input));
    }
  }
}

TEST_F(Conversion, PathsAgreeWithNumbersAndFiles) {
  const Bytes rgb = Samples(3, false);
  const Bytes cmyk = Samples(4, false);
  const Bytes gray = Samples(1, false);
  // The CMYK profile by path is profile 17.
  EXPECT_EQ(PathToNumber(kCMYKPath, 4, 1, 7, cmyk), Numbers(17, 4, 1, 7, cmyk));
  // The intent differs from the check above, so the agreement between path and number is tried in
  // both directions and under two intents.
  EXPECT_EQ(NumberToPath(4, kCMYKPath, 0, 7, rgb), Numbers(4, 17, 0, 7, rgb));
  // Files of icc-profiles-free give what LittleCMS gives for them.
  OwnProfile srgbFile(cmsOpenProfileFromFile(kSRGBFile.c_str(), "r"));
  // Local OwnProfile objects close these handles at the end of the test.
  OwnProfile grayFile(cmsOpenProfileFromFile(kGrayFile.c_str(), "r"));
  const auto cmykOwn = OracleProfile(17);
  // Opens both sides by path, once from RGB to CMYK and once from one component to three, so input
  // and output lengths differ in both calls.
  EXPECT_EQ(Paths(kSRGBFile, kCMYKPath, 1, 7, rgb), Oracle(srgbFile.handle, cmykOwn->handle, 1, rgb));
  EXPECT_EQ(Paths(kGrayFile, kSRGBFile, 0, 5, gray), Oracle(grayFile.handle, srgbFile.handle, 0, gray));
  // A published sRGB file and the built-in one differ at most in rounding.
  const Bytes fromFile = PathToNumber(kSRGBFile, 17, 1, 7, rgb);
  const Bytes builtIn = Numbers(4, 17, 1, 7, rgb);
  // Must stop the test on a mismatch, since the loop below indexes both vectors with the length of
  // one. A failed conversion would leave an empty vector here.
  ASSERT_EQ(fromFile.size(), builtIn.size());
  for (std::size_t i = 0; i < builtIn.size(); ++i) EXPECT_NEAR(fromFile[i], builtIn[i], 2) << i;
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Conversion, CountsAndLengths) {
  // Three bytes a color in, four out; bytes beyond the count are ignored.
  EXPECT_EQ(Numbers(4, 17, 1, 2, {255, 255, 255, 0, 0, 0}).size(), 8u);
  // White is the first color and puts no ink down, hence four zeros. The black that follows lies
  // beyond the count of 1 and must not appear in the output.
  EXPECT_EQ(Numbers(4, 17, 1, 1, {255, 255, 255, 0, 0, 0}), Bytes({0, 0, 0, 0}));
  // A count of zero with no values is a valid request. Take also turns a null result into an empty
  // vector, so the check for a pending exception is what tells success from failure here.
  EXPECT_TRUE(Numbers(4, 17, 1, 0, {}).empty());
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Conversion, ErrorsNameTheirCause) {
  // With 300 bytes the file is longer than the 128-byte ICC header, so it is rejected for its
  // content and not just for being too short.
  const std::string junk = TempFile("junk", std::string(300, 'x'));
  const std::string missing = "/nonexistent/kestrel-missing.icc";
  struct Case {
    // The calls are stored and run one at a time in the loop below, so each pending exception is
    // collected before the next call is made.
    std::function<Bytes*()> call;
    Kind kind;
    std::string message;  // a prefix for the messages that name a path
    bool prefix = false;
  };
  // Six bytes are two RGB colors. A count of 3 needs nine and is therefore out of range, while a
  // count of 1 leaves the length beyond reproach in the other cases.
  Bytes rgb = {1, 2, 3, 4, 5, 6};
  auto numbers = [&](int s, int d, int count, Bytes* values) {
    CColorValueConverter* self = converter;
    // Captures by value because s, d, count and values are parameters of the outer lambda and are
    // gone by the time the stored call runs.
    return [self, s, d, count, values] {
      return CSharp_ColorValueConverter_ConvertValues__SWIG_0(self, s, d, 1, count, values);
    };
  };
  // These strings are captured by reference and read later, in the loop, so they have to be named
  // locals that outlive the table.
  host::Bstr empty(u"");
  host::Bstr missingPath(Wide(missing));
  host::Bstr junkPath(Wide(junk));
  // The order of the engine's checks shows in some rows. A count of 0x7fffffff reports overflow
  // although six bytes are also too few, and an empty source with a null destination reports the
  // null string and not the empty name. Profile 2 can be opened as a device profile, yet
  // ConvertValues refuses it as it refuses 19 and 27.
  const Case cases[] = {
      {numbers(2, 4, 1, &rgb), Kind::Application, "Unsupported ColorProfile."},
      {numbers(4, 27, 1, &rgb), Kind::Application, "Unsupported ColorProfile."},
      {numbers(4, 19, 1, &rgb), Kind::Application, "Unsupported ColorProfile."},
      {numbers(4, 17, 3, &rgb), Kind::ArgumentOutOfRange,
       "The color values hold fewer bytes than the count of colors needs."},
      {numbers(4, 17, -1, &rgb), Kind::ArgumentOutOfRange, "The count of colors must not be negative."},
      {numbers(4, 17, 0x7fffffff, &rgb), Kind::Overflow, "The count of colors is too large."},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_1(converter, empty, 4, 1, 1, &rgb); },
       Kind::Application, "empty file name"},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_1(converter, missingPath, 4, 1, 1, &rgb); },
       Kind::Application, "The profile could not be loaded from the specified path. " + missing + ": ", true},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_2(converter, 4, junkPath, 1, 1, &rgb); },
       Kind::Application, "There was an error loading the specified profile. " + junk + ": ", true},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_0(nullptr, 4, 17, 1, 1, &rgb); }, Kind::ArgumentNull,
       "Attempt to dereference null CColorValueConverter *"},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_0(converter, 4, 17, 1, 1, nullptr); },
       Kind::ArgumentNull, "std::vector<ASUns8 > const & type is null"},
      {[&] { return CSharp_ColorValueConverter_ConvertValues__SWIG_3(converter, empty, nullptr, 1, 1, &rgb); },
       Kind::ArgumentNull, "null string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), nullptr) << c.message;
    // Takes the pending exceptions away as it reads them, so that the next case starts with none.
    const std::vector<host::Pending> pending = host::TakePending();
    // Exactly one exception per failed call. The test has to stop here otherwise, because the
    // lines below read pending[0].
    ASSERT_EQ(pending.size(), 1u) << c.message;
    EXPECT_EQ(pending[0].kind, c.kind) << c.message;
    if (c.prefix) {
      // rfind with position 0 can match only at the start, so this is a starts-with test.
      EXPECT_EQ(pending[0].message.rfind(c.message, 0), 0u) << pending[0].message;
      EXPECT_EQ(pending[0].message.back(), '\n');
      // The prefix and the closing newline alone would make size() + 1, so a greater length proves
      // that some reason text stands between them.
      EXPECT_GT(pending[0].message.size(), c.message.size() + 1) << "a reason follows";
    } else {
      EXPECT_EQ(pending[0].message, c.message);
    }
  }
  // An intent the engine does not know.
  EXPECT_EQ(CSharp_ColorValueConverter_ConvertValues__SWIG_0(converter, 4, 17, 9, 1, &rgb), nullptr);
  // The profiles and values are good in this call, so the failure can only come from the intent,
  // and it surfaces as a general conversion error.
  host::ExpectPending(Kind::Application, "An error occurred during color conversion.");
}

TEST_F(Conversion, ConverterExportsHoldNothing) {
  // Succeeds without raising anything on a live converter, whereas a null one is reported as a
  // null argument.
  CSharp_ColorValueConverter_DisposeChildren(converter);
  EXPECT_TRUE(host::NoPending());
  CSharp_ColorValueConverter_DisposeChildren(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColorValueConverter *");
  // Unlike a C++ delete, the export treats a null pointer as an error and raises for it.
  CSharp_delete_ColorValueConverter(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColorValueConverter *");
}

// ---- device profiles ----

TEST_F(Conversion, DeviceProfileCodesOpenProfilesOfTheirKind) {
  EXPECT_EQ(kestrel::GetDeviceProfileCode(4), 0x73524742u);
  // A code is four ASCII characters packed with the first in the highest byte: 'o' 6F, 'r' 72, 'b'
  // 62, '9' 39.
  EXPECT_EQ(kestrel::GetDeviceProfileCode(26), 0x6F726239u);  // 'orb9'
  // Valid numbers run from 1 to 26. The neighbors on both sides give 0, which means no profile.
  EXPECT_EQ(kestrel::GetDeviceProfileCode(0), 0u);
  EXPECT_EQ(kestrel::GetDeviceProfileCode(27), 0u);
  const std::uint32_t lab = 0x4C616220, xyz = 0x58595A20, rgb = 0x52474220, gray = 0x47524159, cmyk = 0x434D594B;
  // Indexed by profile number, so entry 0 is only a filler. Entries 19 to 21 are 0 because those
  // profiles do not open and their color space is not read.
  const std::uint32_t kinds[27] = {0,    lab,  xyz,  xyz, rgb, rgb, rgb,  rgb,  gray, gray, gray, gray, gray, gray,
                                   gray, rgb,  rgb,  cmyk, gray, 0,  0,   0,    rgb,  cmyk, gray, cmyk, cmyk};
  for (std::uint32_t number = 1; number <= 26; ++number) {
    kestrel::ICCProfile profile = nullptr;
    const kestrel::ASInt32 status =
        binding::OrbiColorHFT::ProfileOpenDevice(&profile, kestrel::GetDeviceProfileCode(number));
    // These numbers fail with a status, a null profile and a reason text. Nothing was opened, so
    // there is nothing to release before moving on.
    if (number >= 19 && number <= 21) {
      EXPECT_NE(status, 0) << number;
      EXPECT_EQ(profile, nullptr);
      EXPECT_STRNE(binding::OrbiColorHFT::GetStatusReason(), "");
      continue;
    }
    ASSERT_EQ(status, 0) << number;
    kestrel::ASUns32 space = 0;
    EXPECT_EQ(binding::OrbiColorHFT::ProfileGetColorSpace(profile, &space), 0);
    EXPECT_EQ(space, kinds[number]) << number;
    // Released within the loop, since TearDown compares the number of live profiles with the
    // baseline.
    binding::OrbiColorHFT::ProfileRelease(profile);
  }
  // Dot gain darkens the middle tones step by step.
  int last = 256;
  // Sends the same middle gray through each profile to sRGB and requires a strictly smaller red
  // value every time. Starting last at 256, above any byte, lets the first profile pass.
  for (int number = 10; number <= 14; ++number) {
    const Bytes grey = Numbers(number, 4, 1, 1, {128});
    // Guards grey[0], because a failed conversion would give an empty vector.
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_LT(grey[0], last) << number;
    last = grey[0];
  }
}

TEST_F(Conversion, LoadProfileFromPath) {
  kestrel::ICCProfile profile = kestrel::LoadProfileFromPath(kCMYKPath);
  ASSERT_NE(profile, nullptr);
  kestrel::ASUns32 space = 0;
  EXPECT_EQ(binding::OrbiColorHFT::ProfileGetColorSpace(profile, &space), 0);
  EXPECT_EQ(space, 0x434D594Bu);
  // The caller owns the profile LoadProfileFromPath returns and has to release it.
  binding::OrbiColorHFT::ProfileRelease(profile);
  // This text is shorter than an ICC header, so it covers a truncated file where the other test
  // used a longer one.
  const std::string junk = TempFile("load-junk", "not a profile at all, not even close to 128 bytes");
  struct Case {
    std::string path, message;
  };
  // The message tells a file that cannot be opened from one that opens but holds no readable
  // profile.
  for (const Case& c : {Case{"/nonexistent/missing.icc", "The profile could not be loaded from the specified path. "},
                        Case{junk, "There was an error loading the specified profile. "}}) {
    try {
      kestrel::LoadProfileFromPath(c.path);
      // Reached only when the call returns without throwing. An exception of another type passes
      // the handler below and fails the test as well.
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(c.message + c.path + ": ", 0), 0u) << text;
      EXPECT_EQ(text.back(), '\n');
    }
  }
  // The files were closed (TearDown counts them).
}

// ---- the conversion of content color spaces ----

class ContentSpaces : public Conversion {
 protected:
  // A document whose catalog holds each space under its key.
  void MakeDocument(const std::function<void(QPDF&)>& fill) {
    // The caller fills the catalog of an empty PDF, which is then written out and opened through
    // the export. The engine thus reads the spaces from a real file and not from qpdf's objects.
    QPDF pdf;
    pdf.emptyPDF();
    fill(pdf);
    // Creates an empty file only to obtain a unique path that TearDown will remove. The writer
    // then overwrites it.
    const std::string path = TempFile("spaces", "");
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(path)));
    document = host::Expect<kestrel::CDocument>(FactoryClass::Document);
  }
  // Accepts the key with or without its slash: qpdf's keys carry it, while the engine's dictionary
  // lookup here is given the bare name. The space returned belongs to the fixture, so tests must
  // not release it.
  kestrel::PDEColorSpace Space(const char* key) {
    const CosObj root = binding::Cos::DocGetRoot(binding::PDModel::GetCosDoc(document->GetPDDoc()));
    const CosObj object = binding::Cos::DictGetByText(root, key[0] == '/' ? key + 1 : key);
    kestrel::PDEColorSpace space = binding::PDFEditWrite::ColorSpaceFromCosObj(&object);
    held.push_back(space);
    return space;
  }
  // The spaces and the sRGB profile are released before the base TearDown runs, because that is
  // where live profiles and transforms are counted.
  void TearDown() override {
    for (kestrel::PDEColorSpace space : held) binding::PDFEditRead::ReleaseObject(space);
    if (srgb != nullptr) binding::OrbiColorHFT::ProfileRelease(srgb);
    Conversion::TearDown();
  }
  // Opened on first use and shared by the later conversions of the test. It counts as a live
  // profile until TearDown releases it.
  kestrel::ICCProfile SRGB() {
    if (srgb == nullptr) {
      EXPECT_EQ(binding::OrbiColorHFT::ProfileOpenDevice(&srgb, 0x73524742), 0);
    }
    return srgb;
  }
  // Derives the number of colors from the space's component count: six floats in a Lab space are
  // two colors and give six bytes. The values should be a whole multiple of that count, as a
  // remainder is dropped.
  Bytes ToSRGB(kestrel::PDEColorSpace space, std::vector<float> values, Bytes* marks = nullptr) {
    const int n = binding::PDFEditRead::ColorSpaceGetNumComps(space);
    const int count = static_cast<int>(values.size()) / n;
    Bytes out(static_cast<std::size_t>(count) * 3);
    // Starts at 9, a value the tests never expect, so a mark the engine failed to write cannot
    // pass for a 0 or a 1.
    if (marks != nullptr) marks->assign(static_cast<std::size_t>(count), 9);
    binding::PDFEditRead::ColorSpaceConvert(space, values.data(), count, SRGB(), 1, out.data(),
                                           marks != nullptr ? marks->data() : nullptr);
    return out;
  }

  kestrel::CDocument* document = nullptr;
  std::vector<kestrel::PDEColorSpace> held;
  kestrel::ICCProfile srgb = nullptr;
};

void ExpectNearBytes(const Bytes& got, const Bytes& expected, int tolerance) {
  // Stops before the loop when the lengths differ. ASSERT leaves only this helper, so the calling
  // test goes on.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "at " << i;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ContentSpaces, CIESpacesThroughTheirDictionaries) {
  MakeDocument([](QPDF& pdf) {
    QPDFObjectHandle root = pdf.getRoot();
    // With L 50 the luminance is ((50 + 16) / 116)^3, about 0.184, which the sRGB curve encodes as
    // 119. That is the gray expected below.
    root.replaceKey("/Lab", QPDFObjectHandle::parse("[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]"));
    root.replaceKey("/CalRGB", QPDFObjectHandle::parse(
                                   "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1 1 1] /Matrix [0.4124 0.2126 "
                                   "0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>]"));
    root.replaceKey("/CalGray", QPDFObjectHandle::parse("[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]"));
  });
  ExpectNearBytes(ToSRGB(Space("/Lab"), {100, 0, 0, 50, 0, 0}), {255, 255, 255, 119, 119, 119}, 1);
  // Gamma 1 makes the components linear, so 0.5 becomes 188 once sRGB encodes it. The matrix holds
  // the sRGB primaries, which is why pure red stays 255, 0, 0.
  ExpectNearBytes(ToSRGB(Space("/CalRGB"), {0.5f, 0.5f, 0.5f, 1, 0, 0}), {188, 188, 188, 255, 0, 0}, 1);
  // Checks only the ends of the range, where a gamma has no effect.
  const Bytes gray = ToSRGB(Space("/CalGray"), {0, 1});
  ExpectNearBytes(gray, {0, 0, 0, 255, 255, 255}, 1);
}

TEST_F(ContentSpaces, IndexedTintedAndICCSpacesGoThroughTheirBases) {
  const std::string profile = ReadFile(kSRGBFile);
  MakeDocument([&](QPDF& pdf) {
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle icc = pdf.newStream(profile);
    // /N states how many components the profile takes, and a color is read with that many values.
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    root.replaceKey("/ICC", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc}));
    // 200 repeated bytes are not a profile, so the conversion has to use the Alternate. Lab also
    // has three components, which keeps /N true, and L 50 must again give 119.
    QPDFObjectHandle broken = pdf.newStream(std::string(200, 'z'));
    broken.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    broken.getDict().replaceKey("/Alternate", QPDFObjectHandle::parse("[/Lab << /WhitePoint [0.9642 1 0.8249] >>]"));
    root.replaceKey("/Broken", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), broken}));
    // Has neither a readable profile nor an Alternate, so only /N is left to choose the space: 4
    // components mean DeviceCMYK.
    QPDFObjectHandle bare = pdf.newStream(std::string(200, 'z'));
    bare.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(4));
    root.replaceKey("/Bare", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), bare}));
    // The table holds red, green and blue at indexes 0 to 2. The test also asks for index 7, which
    // is held to the highest entry and gives blue.
    root.replaceKey("/Indexed", QPDFObjectHandle::parse("[/Indexed /DeviceRGB 2 <ff000000ff000000ff>]"));
    // At tint t the function gives 1, 1 - 0.2t, 1 - t. Tint 1 is 255, 204, 0 and tint 0.5 is 1,
    // 0.9, 0.5, or 255, 230, 128.
    root.replaceKey("/Gold", QPDFObjectHandle::parse(
                                 "[/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
                                 "/C1 [1 0.8 0] /N 1 >>]"));
    root.replaceKey("/None", QPDFObjectHandle::parse(
                                 "[/Separation /None /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"));
    // (c, g) -> (c 0 g 0)
    QPDFObjectHandle tint = pdf.newStream("{ 0 exch 0 }");
    // The program starts with c g on the stack. Pushing 0 gives c g 0, exch gives c 0 g, and the
    // last 0 gives c 0 g 0. The Range needs four pairs to match the four CMYK values left there.
    tint.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
    tint.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1 0 1]"));
    tint.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
    root.replaceKey("/Duo", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/DeviceN"),
                                                        QPDFObjectHandle::parse("[/Cyan /Gold]"),
                                                        QPDFObjectHandle::newName("/DeviceCMYK"), tint}));
  });
  // ICCBased: its profile (a published sRGB one here).
  ExpectNearBytes(ToSRGB(Space("/ICC"), {1, 0, 0, 0.5f, 0.5f, 0.5f}), {255, 0, 0, 128, 128, 128}, 2);
  // Indexed: its entries, as DeviceRGB gives them.
  EXPECT_EQ(ToSRGB(Space("/Indexed"), {0, 1, 2, 7}), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255}));
  // Separation: the alternate's color at each tint.
  ExpectNearBytes(ToSRGB(Space("/Gold"), {0, 1, 0.5f}), {255, 255, 255, 255, 204, 0, 255, 230, 128}, 1);
  // A profile LittleCMS cannot read converts as its Alternate, else as /N's device space.
  ExpectNearBytes(ToSRGB(Space("/Broken"), {50, 0, 0}), {119, 119, 119}, 1);
  kestrel::PDEColorSpace cmyk = binding::PDFEditWrite::ColorSpaceFromName(binding::Core::AtomFromString("DeviceCMYK"));
  // Made by name and not through Space, so it has to be added to held by hand for TearDown to
  // release it.
  held.push_back(cmyk);
  EXPECT_EQ(ToSRGB(Space("/Bare"), {0, 0, 1, 0}), ToSRGB(cmyk, {0, 0, 1, 0}));
  // DeviceN: the alternate's conversion of what the tint transform gives.
  EXPECT_EQ(ToSRGB(Space("/Duo"), {0.3f, 0.7f, 1, 0}), ToSRGB(cmyk, {0.3f, 0, 0.7f, 0, 1, 0, 0, 0}));
  // None makes no mark; other colorants do.
  Bytes marks;
  // Only the marks matter here, so the converted colors are dropped. Even a full tint of None must
  // write 0.
  ToSRGB(Space("/None"), {1, 0.5f}, &marks);
  EXPECT_EQ(marks, (Bytes{0, 0}));
  ToSRGB(Space("/Gold"), {1}, &marks);
  EXPECT_EQ(marks, (Bytes{1}));
}

TEST_F(ContentSpaces, SpotInksOverOtherAlternatesGetConvertedColors) {
  MakeDocument([](QPDF& pdf) {
    pdf.getRoot().replaceKey("/Gold", QPDFObjectHandle::parse(
                                          "[/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
                                          "/C1 [1 0.8 0] /N 1 >>]"));
    pdf.getRoot().replaceKey("/Copper", QPDFObjectHandle::parse(
                                            "[/Separation /Copper /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                                            "/C1 [0 0.5 0.8 0.2] /N 1 >>]"));
  });
  // MakeFromPDEColorSpace returns an object the caller owns, while the PDE space beneath it is
  // still released by the fixture.
  std::unique_ptr<kestrel::CColorSpace> gold(kestrel::CColorSpace::MakeFromPDEColorSpace(Space("/Gold")));
  const std::vector<kestrel::CInk> inks = kestrel::InksOfColorSpace(*gold);
  ASSERT_EQ(inks.size(), 1u);
  EXPECT_FALSE(inks[0].GetIsProcessColor());
  // The ink's color is the alternate's at full tint, so green is 0.8 * 255 = 204.
  EXPECT_EQ(inks[0].GetRed(), 255);
  EXPECT_EQ(inks[0].GetGreen(), 204);
  EXPECT_EQ(inks[0].GetBlue(), 0);
  // Yellow with some magenta, as the CMYK profile separates that orange.
  EXPECT_LT(inks[0].GetCyan(), 0.1);
  // The bounds are loose on purpose: the CMYK values come out of a profile's separation, and only
  // the character of the color is being checked.
  EXPECT_GT(inks[0].GetYellow(), 0.8);
  EXPECT_GT(inks[0].GetMagenta(), 0.1);
  EXPECT_LT(inks[0].GetMagenta(), 0.5);
  // Over DeviceCMYK the values are the tint transform's own, and its RGB shown.
  std::unique_ptr<kestrel::CColorSpace> copper(kestrel::CColorSpace::MakeFromPDEColorSpace(Space("/Copper")));
  const std::vector<kestrel::CInk> copperInks = kestrel::InksOfColorSpace(*copper);
  ASSERT_EQ(copperInks.size(), 1u);
  // Nothing is converted for a DeviceCMYK alternate, so C1 comes back unchanged and the tolerance
  // covers only float rounding.
  EXPECT_NEAR(copperInks[0].GetMagenta(), 0.5, 1e-6);
  EXPECT_NEAR(copperInks[0].GetYellow(), 0.8, 1e-6);
  EXPECT_NEAR(copperInks[0].GetBlack(), 0.2, 1e-6);
  // Yellow at 0.8 takes away most of the blue while no cyan takes away red, so the order of the
  // two holds without fixing exact values.
  EXPECT_GT(copperInks[0].GetRed(), copperInks[0].GetBlue());
}

// ---- the records of a page color conversion ----

class ConvertRecords : public kestrel::test::LibraryTest {};

TEST_F(ConvertRecords, ActionsFieldsThroughTheirExports) {
  CSharp_new_ColorConvertActions();
  auto* actions = host::Expect<CColorConvertActions>(FactoryClass::ColorConvertActions);
  // Defaults, then every field set and read back.
#define KESTREL_CHECK_INT(name)                                          \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 0) << #name; \
  CSharp_ColorConvertActions_##name##_set(actions, 7);                     \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 7) << #name;
// Checks that the flag is 0 by default and reads back as 1 after being set.
#define KESTREL_CHECK_BOOL(name)                                          \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 0u) << #name; \
  CSharp_ColorConvertActions_##name##_set(actions, 1);                      \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 1u) << #name;
// 9.5 has an exact binary form, so comparing doubles with EXPECT_EQ is sound here.
#define KESTREL_CHECK_DOUBLE(name)                                          \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 0.0) << #name; \
  CSharp_ColorConvertActions_##name##_set(actions, 9.5);                     \
  EXPECT_EQ(CSharp_ColorConvertActions_##name##_get(actions), 9.5) << #name;
// The byte e9 lies outside ASCII and must come back unchanged. The space after it ends the hex
// escape, and the field name in the text makes a setter that writes to the wrong field show up. A
// null string is refused with a pending exception.
#define KESTREL_CHECK_STRING(name)                                                                   \
  EXPECT_EQ(host::StringResult(CSharp_ColorConvertActions_##name##_get(actions)), "") << #name;       \
  CSharp_ColorConvertActions_##name##_set(actions, "caf\xe9 " #name);                                 \
  EXPECT_EQ(host::StringResult(CSharp_ColorConvertActions_##name##_get(actions)), "caf\xe9 " #name);   \
  CSharp_ColorConvertActions_##name##_set(actions, nullptr);                                         \
  host::ExpectPending(Kind::ArgumentNull, "null string");
#define KESTREL_CHECK_FIELD(name, type) KESTREL_CHECK_##type(name)
#define KESTREL_CHECK_I(name) KESTREL_CHECK_INT(name)
#define KESTREL_CHECK_B(name) KESTREL_CHECK_BOOL(name)
#define KESTREL_CHECK_D(name) KESTREL_CHECK_DOUBLE(name)
#define KESTREL_CHECK_N(name) KESTREL_CHECK_STRING(name)
  // Expands to one block of checks per listed field, so a field added to the list is tested
  // without a change here.
  KESTREL_CONVERT_ACTIONS_FIELDS(KESTREL_CHECK_FIELD)
  EXPECT_TRUE(host::NoPending());
  // Attribute masks are set, so they can be cleared.
  CSharp_ColorConvertActions_MustMatchAnyAttrs_set(actions, 1);
  // Setting 4 after 1 must read back as 4 and not 5, which shows that the setter replaces the mask
  // and does not combine the bits.
  CSharp_ColorConvertActions_MustMatchAnyAttrs_set(actions, 4);
  EXPECT_EQ(CSharp_ColorConvertActions_MustMatchAnyAttrs_get(actions), 4);
  CSharp_ColorConvertActions_MustMatchAnyAttrs_set(actions, 0);
  EXPECT_EQ(CSharp_ColorConvertActions_MustMatchAnyAttrs_get(actions), 0);
  // A getter on a null record still returns a value, 0, and reports the error through the pending
  // exception.
  EXPECT_EQ(CSharp_ColorConvertActions_Action_get(nullptr), 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColorConvertActions *");
  CSharp_ColorConvertActions_DisposeChildren(actions);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(ConvertRecords, ParamsCopyTheirActions) {
  CSharp_new_ColorConvertParams(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CColorConvertActions >");
  // The second element gets distinct values so that the copy can be recognized by content and not
  // only by its size.
  std::vector<CColorConvertActions> list(2);
  list[1].SetColorantName("Gold");
  list[1].SetIsInkAction(true);
  CSharp_new_ColorConvertParams(&list);
  auto* params = host::Expect<CColorConvertParams>(FactoryClass::ColorConvertParams);
  list[1].SetColorantName("changed");  // the record holds its own copy
// One check serves all listed fields: each starts at 0 and takes a 1, so the type argument is
// accepted but not used.
#define KESTREL_CHECK_PARAM(name, type)                                                 \
  EXPECT_EQ(CSharp_ColorConvertParams_##name##_get(params), 0u) << #name;               \
  CSharp_ColorConvertParams_##name##_set(params, 1);                                    \
  EXPECT_EQ(CSharp_ColorConvertParams_##name##_get(params), 1u) << #name;
  KESTREL_CONVERT_PARAMS_FIELDS(KESTREL_CHECK_PARAM)
  std::unique_ptr<std::vector<CColorConvertActions>> got(CSharp_ColorConvertParams_ColorConvActions_get(params));
  // The getter hands out a vector the caller owns, which is why it sits in a unique_ptr. The size
  // must be right before element 1 is read.
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[1].GetColorantName(), "Gold");
  EXPECT_TRUE((*got)[1].GetIsInkAction());
  // Setting a list of one over a list of two must leave one, so the setter replaces the list and
  // does not append to it.
  std::vector<CColorConvertActions> one(1);
  CSharp_ColorConvertParams_ColorConvActions_set(params, &one);
  // reset frees the earlier copy and takes over the new one.
  got.reset(CSharp_ColorConvertParams_ColorConvActions_get(params));
  EXPECT_EQ(got->size(), 1u);
  CSharp_ColorConvertParams_ColorConvActions_set(params, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CColorConvertActions >");
  // The returned value is ignored, as only the pending exception for the null record is of
  // interest.
  CSharp_ColorConvertParams_IntentRGB_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColorConvertParams *");
  // The vector class of actions crosses as the others do.
  auto* vector = CSharp_new_ColorConvertActionsVector__SWIG_0();
  ASSERT_NE(vector, nullptr);
  // Passes the address of an element in the local list, which stays in scope until after the
  // vector is deleted.
  CSharp_ColorConvertActionsVector_Add(vector, &list[1]);
  EXPECT_EQ(CSharp_ColorConvertActionsVector_size(vector), 1u);
  CSharp_delete_ColorConvertActionsVector(vector);
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
