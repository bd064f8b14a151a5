// The engine's system fonts, through its tables: the list over the tests'
// own fontconfig file, lookups by name, and the attributes FreeType gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/include/KestrelCatalogue.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "tests/support/LoweredBudget.h"
#include "tests/support/LibraryTest.h"

namespace {

namespace binding = kestrel::binding;
using kestrel::PDSysFont;

// The attribute record's fields the tests read.
struct Attributes {
  kestrel::ASAtom name, type, charSet, encoding;
  kestrel::ASInt32 flags;
  // The tests don't read these bytes, nor reserved and tail; they hold the later fields at their
  // offsets and bring the record to its full size.
  unsigned char engineData[16];
  kestrel::ASInt16 missingWidth, stemV, stemH, capHeight, xHeight, ascent, descent, leading, maxWidth, avgWidth,
      italicAngle, reserved;
  kestrel::ASAtom cidFontType;
  kestrel::ASInt16 writingMode;
  unsigned char tail[42];
};
// The engine fills and reads this record by raw pointer and size, so a changed field would shift
// what the tests read. Five atoms of 4 bytes, 4 for flags, 16 of engine data, 24 for the twelve
// shorts, 2 for the writing mode and 42 of tail make 108.
static_assert(sizeof(Attributes) == 108);

std::string AtomText(kestrel::ASAtom atom) { return binding::Core::AtomGetString(atom); }

// Looks a font up with a record that is zero except for name and writing mode. The result is null
// when nothing matches, so callers that may miss have to check it.
PDSysFont Find(const std::string& name, int writingMode = 0) {
  Attributes wanted{};
  wanted.name = binding::Core::AtomFromString(name.c_str());
  wanted.writingMode = static_cast<kestrel::ASInt16>(writingMode);
  return binding::PDSysFont::SysFontFind(&wanted, sizeof wanted, 4);
}

// The record starts zeroed, so a field the engine leaves alone reads as 0 and not as stack
// contents.
Attributes Of(PDSysFont font) {
  Attributes out{};
  binding::PDSysFont::SysFontGetAttributes(font, &out, sizeof out);
  return out;
}

std::string FileOf(PDSysFont font) {
  kestrel::ASInt32 index = 0;
  std::string file = binding::PDSysFont::SysFontGetFile(font, &index);
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
  return file.substr(file.rfind('/') + 1);
}

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  // A lambda without captures converts to the plain function pointer a C-style callback takes, so
  // the vector travels through the data pointer.
  binding::PDSysFont::SysFontEnum(
      [](PDSysFont font, void* data) -> kestrel::ASBool {
        static_cast<std::vector<std::string>*>(data)->push_back(AtomText(Of(font).name));
        // Nonzero asks for the next font; a zero here would cut the list short.
        return 1;
      },
      &names);
  return names;
}

class SysFontEngineTest : public kestrel::test::LibraryTest {};

TEST_F(SysFontEngineTest, ListsEachFaceOnceStandardFontsFirstInAStableOrder) {
  const std::vector<std::string> names = ListedNames();
  // A fatal check, because the fixed indexes and the begin() + 14 below need a list at least that
  // long.
  ASSERT_GT(names.size(), 60u);
  EXPECT_EQ(names.front(), "Courier");
  // The standard fonts fill positions 0 to 13, so the sorted remainder starts at 14.
  EXPECT_EQ(names[13], "ZapfDingbats");
  EXPECT_TRUE(std::is_sorted(names.begin() + 14, names.end()));
  // In a sorted range equal names are neighbours, so finding no adjacent pair means the remainder
  // holds no duplicate.
  EXPECT_EQ(std::adjacent_find(names.begin() + 14, names.end()), names.end() - 0);
  for (const char* expected : {"DejaVuSans", "LiberationSans", "NimbusSans-Regular", "DroidSansFallback"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  EXPECT_EQ(ListedNames(), names);

  // Stopping early: the callback's zero ends the enumeration.
  int calls = 0;
  binding::PDSysFont::SysFontEnum([](PDSysFont, void* data) -> kestrel::ASBool { return ++*static_cast<int*>(data) < 3; },
                                 &calls);
  // The callback returns 1, 1, then 0 as the count reaches 3; a further call would have made it 4.
  EXPECT_EQ(calls, 3);
}

TEST_F(SysFontEngineTest, MatchesByPostScriptNameFamilyAndStyleAliasAndStandardName) {
  struct Case {
    const char* asked;
    const char* name;  // the record's name
    const char* file;
  } cases[] = {
      {"DejaVuSans", "DejaVuSans", "DejaVuSans.ttf"},
      {"DejaVuSans-Bold", "DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
      {"DejaVu Sans,Bold", "DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
      {"DejaVuSans,BoldItalic", "DejaVuSans-BoldOblique", "DejaVuSans-BoldOblique.ttf"},
      {"Liberation Serif,Italic", "LiberationSerif-Italic", "LiberationSerif-Italic.ttf"},
      {"Arial", "LiberationSans", "LiberationSans-Regular.ttf"},
      {"Arial,Bold", "LiberationSans-Bold", "LiberationSans-Bold.ttf"},
      {"Times New Roman", "LiberationSerif", "LiberationSerif-Regular.ttf"},
      {"Courier New,Italic", "LiberationMono-Italic", "LiberationMono-Italic.ttf"},
      {"Helvetica", "Helvetica", "NimbusSans-Regular.otf"},
      {"Times-BoldItalic", "Times-BoldItalic", "NimbusRoman-BoldItalic.otf"},
      {"ZapfDingbats", "ZapfDingbats", "D050000L.otf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    PDSysFont font = Find(c.asked);
    // A miss ends the test here, before the null font reaches Of and FileOf.
    ASSERT_NE(font, nullptr);
    // An alias reports the face it resolves to (Arial gives LiberationSans), while a standard name
    // is kept although another font's file stands behind it (Helvetica, from
    // NimbusSans-Regular.otf).
    EXPECT_EQ(AtomText(Of(font).name), c.name);
    EXPECT_EQ(FileOf(font), c.file);
  }
  // Never fontconfig's generic fallback.
  for (const char* missing : {"NoSuchFont", "NoSuchFont,Bold", "sans-serif"})
    EXPECT_EQ(Find(missing), nullptr) << missing;
}

TEST_F(SysFontEngineTest, AttributesAreFreeTypesAtAThousandUnitsPerEm) {
  const Attributes sans = Of(Find("DejaVuSans"));
  EXPECT_EQ(AtomText(sans.type), "TrueType");
  EXPECT_EQ(AtomText(sans.encoding), "WinAnsiEncoding");
  EXPECT_EQ(AtomText(sans.charSet), "Roman");
  // Compared whole, so an extra bit such as 64 for italic fails too; the later checks mask out a
  // single bit.
  EXPECT_EQ(sans.flags, 32);  // non-symbolic, upright, sans serif
  // DejaVu Sans: 2048 units per em, hhea ascender 1901, descender -483.
  EXPECT_EQ(sans.ascent, 928);
  // -483 * 1000 / 2048 is -235.8, so this value tells rounding to nearest from truncation, which
  // would give -235. The ascender's 928.2 gives 928 either way.
  EXPECT_EQ(sans.descent, -236);
  EXPECT_EQ(sans.italicAngle, 0);
  EXPECT_EQ(sans.writingMode, 0);

  const Attributes oblique = Of(Find("DejaVuSans-Oblique"));
  EXPECT_EQ(oblique.flags & 64, 64);
  // Degrees from the vertical, negative for a face that leans to the right.
  EXPECT_EQ(oblique.italicAngle, -11);

  const Attributes times = Of(Find("Times-Roman"));
  EXPECT_EQ(AtomText(times.type), "Type1");  // CFF outlines
  EXPECT_EQ(times.flags & 2, 2);            // serif
  const Attributes mono = Of(Find("Courier"));
  EXPECT_EQ(mono.flags & 1, 1);  // fixed pitch
  const Attributes dingbats = Of(Find("ZapfDingbats"));
  EXPECT_EQ(dingbats.flags & 4, 4);  // symbolic, with its own encoding
  EXPECT_EQ(dingbats.encoding, kestrel::ASAtomNull);
}

TEST_F(SysFontEngineTest, CjkFacesAreType0AndVerticalOnRequest) {
  PDSysFont horizontal = Find("DroidSansFallback");
  ASSERT_NE(horizontal, nullptr);
  const Attributes h = Of(horizontal);
  EXPECT_EQ(AtomText(h.type), "Type0");
  EXPECT_EQ(AtomText(h.encoding), "Identity-H");
  EXPECT_EQ(AtomText(h.cidFontType), "CIDFontType2");
  EXPECT_EQ(h.writingMode, 0);

  PDSysFont vertical = Find("DroidSansFallback", 1);
  ASSERT_NE(vertical, nullptr);
  // The vertical variant is a font of its own, so the horizontal one keeps its Identity-H record.
  EXPECT_NE(vertical, horizontal);
  // Asking again returns the same font, so handles can be compared and repeated lookups don't add
  // variants.
  EXPECT_EQ(Find("DroidSansFallback", 1), vertical);
  const Attributes v = Of(vertical);
  EXPECT_EQ(AtomText(v.encoding), "Identity-V");
  EXPECT_EQ(v.writingMode, 1);
  // A Latin face asked for vertically stays horizontal.
  EXPECT_EQ(Find("DejaVuSans", 1), Find("DejaVuSans"));
}

// The engine's record of the fonts it made keeps the dictionaries they
// wrote into documents and reads them on any thread, so a document a made
// font was written into is freed by its closer, not on the reaper's thread,
// even with every content object released; one without is freed later.
TEST_F(SysFontEngineTest, ADocumentAMadeFontWasWrittenIntoIsFreedByItsCloser) {
  namespace PDModel = binding::PDModel;
  const kestrel::test::LoweredBudget everyDocument("ReaperObjects", 0);  // small documents go too
  const PDSysFont face = Find("Helvetica");
  ASSERT_NE(face, nullptr);
  const kestrel::PDDoc written = PDModel::CreateDocument();
  const kestrel::PDEFont font = binding::PDFEditWrite::FontCreateFromSysFont(face, 0);
  // This step writes the font into the document, which sets this document apart from the empty one
  // closed at the end.
  binding::PDFEditWrite::FontCompleteMetrics(font, PDModel::GetCosDoc(written));
  binding::PDFEditRead::ReleaseObject(font);
  // Checked before the close: with no content object holding the document, what happens next is
  // down to the engine's record of the made font.
  EXPECT_EQ(kestrel::test::LiveQpdfHolders(), 0);
  const long before = kestrel::test::DocumentsFreedLater();
  PDModel::CloseDocument(written);
  // The wait comes before the counter is read, since a document freed on the other thread might
  // otherwise be counted too late to be noticed.
  kestrel::test::WaitForFreedDocuments();
  EXPECT_EQ(kestrel::test::DocumentsFreedLater(), before);

  // The counterpart: an empty document closed under the same budget must raise the counter by one,
  // which shows that the unchanged count above was not just a reaper standing idle.
  PDModel::CloseDocument(PDModel::CreateDocument());
  kestrel::test::WaitForFreedDocuments();
  EXPECT_EQ(kestrel::test::DocumentsFreedLater(), before + 1);
}

}  // namespace
