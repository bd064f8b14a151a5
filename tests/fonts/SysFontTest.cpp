// Fonts made from system fonts, through the exports: lookups by name, the
// list, the flags the content fonts are made with, representability,
// embedding now, the document's fonts and their completion on saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelSysFontTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/documents/DocumentExports.h"
#include "model/fonts/DocumentFontsExports.h"
#include "model/fonts/Font.h"
#include "model/fonts/SysFontExports.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Handover.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

// Copies of DejaVu Sans Mono, renamed, whose licence bits (the OS/2 fsType)
// limit embedding, in a folder of QMX_ADDITIONAL_FONTS: set before the
// engine first lists the system fonts. DejaVuSansLock is restricted,
// DejaVuSansBmap allows its bitmaps only, DejaVuSansFull forbids subsetting.
class RestrictedFont : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/kestrel-fonts-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string original = testpdf::Read("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    for (auto [suffix, fsType] : {std::pair<std::string, int>{"Lock", 0x0002}, {"Bmap", 0x0200}, {"Full", 0x0100}})
      testpdf::Store(dir + "/DejaVuSans" + suffix + ".ttf", Patched(original, suffix, fsType));
    setenv("QMX_ADDITIONAL_FONTS", dir.c_str(), 1);
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  // The font named DejaVuSans<suffix> (four letters, so no offset moves),
  // its fsType set.
  static std::string Patched(std::string font, const std::string& suffix, int fsType) {
    auto replaceAll = [&](const std::string& from, const std::string& to) {
      for (std::size_t at = font.find(from); at != std::string::npos; at = font.find(from, at + to.size()))
        font.replace(at, from.size(), to);
    };
    auto utf16 = [](const std::string& text) {
      std::string out;
      for (char c : text) out += std::string(1, '\0') + c;
      return out;
    };
    for (auto [from, to] : {std::pair<std::string, std::string>{"DejaVuSansMono", "DejaVuSans" + suffix},
                            {"DejaVu Sans Mono", "DejaVu Sans " + suffix}}) {
      replaceAll(from, to);
      replaceAll(utf16(from), utf16(to));
    }
    // The table directory: the OS/2 table's fsType is at its offset 8.
    const int tables = (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
    for (int i = 0; i < tables; ++i) {
      const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
      if (font.compare(entry, 4, "OS/2") != 0) continue;
      std::size_t offset = 0;
      for (int b = 0; b < 4; ++b) offset = (offset << 8) | static_cast<unsigned char>(font[entry + 8 + b]);
      font[offset + 8] = static_cast<char>(fsType >> 8);
      font[offset + 9] = static_cast<char>(fsType & 0xFF);
    }
    return font;
  }
  std::string dir_;
};

::testing::Environment* const kRestricted = ::testing::AddGlobalTestEnvironment(new RestrictedFont);

using kestrel::CDocument;
using kestrel::CFont;
using kestrel::interop::FactoryClass;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : "<null>";
}

class SysFontTest : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The engine makes its list of system fonts once, on first use: made
    // here, it is not counted among the objects a test leaves behind.
    CSharp_delete_FontVector(CSharp_Font_FontList_get());
  }
  CFont* Font(const std::string& name, int flags = 0, int writingMode = 0) {
    CSharp_new_Font__SWIG_2(host::Bstr(Wide(name)), flags, writingMode);
    return host::Expect<CFont>(FactoryClass::Font);
  }
  CDocument* Open(const std::string& file) {
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(file)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  std::string Name(CFont* font) { return Narrow(host::TakeBstr(CSharp_Font_Name_get(font))); }
  std::string Type(CFont* font) { return Narrow(host::TakeBstr(CSharp_Font_Type_get(font))); }
  std::string Encoding(CFont* font) { return Narrow(host::TakeBstr(CSharp_Font_Encoding_get(font))); }
  testpdf::TempDir dir;
};

TEST_F(SysFontTest, EmptyAndUnknownNamesFailAndLeaveNothingBehind) {
  const long before = kestrel::test::LiveContentObjects();
  struct Case {
    std::string name;
    const char* message;
  } cases[] = {{"", "A font name must be specified"}, {"NoSuchFont", "The specified font could not be found."}};
  for (const Case& c : cases) {
    CSharp_new_Font__SWIG_0(host::Bstr(Wide(c.name)));
    const auto pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u) << c.name;
    EXPECT_EQ(pending[0].message, c.message);
    EXPECT_TRUE(host::Proxies().empty());
  }
  CSharp_new_Font__SWIG_1(nullptr, 0);
  const auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "null string");
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

TEST_F(SysFontTest, LookupsFindTheirFacesWithFreeTypesMetrics) {
  struct Case {
    const char* asked;
    const char* name;
    const char* type;
    int flags;  // -1: not checked
    bool slanted;
  } cases[] = {
      {"DejaVuSans", "DejaVuSans", "TrueType", 32, false},
      {"DejaVuSans,BoldItalic", "DejaVuSans-BoldOblique", "TrueType", 96, true},
      {"Arial", "LiberationSans", "TrueType", 32, false},
      {"Helvetica", "Helvetica", "Type1", 32, false},
      {"Times-Italic", "Times-Italic", "Type1", 98, true},
      {"DroidSansFallback", "DroidSansFallback", "Type0", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    CFont* font = Font(c.asked);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Name(font), c.name);
    EXPECT_EQ(Type(font), c.type);
    if (c.flags >= 0) {
      EXPECT_EQ(CSharp_Font_Flags_get(font), c.flags);
    }
    EXPECT_EQ(CSharp_Font_ItalicAngle_get(font) < 0, c.slanted);
    EXPECT_GT(CSharp_Font_Ascent_get(font), 600);
    EXPECT_LT(CSharp_Font_Descent_get(font), 0);
    EXPECT_FALSE(CSharp_Font_IsFromDoc(font));
  }
  // DejaVu Sans at 2048 units per em: hhea ascender 1901 and descender -483.
  CFont* sans = Font("DejaVuSans");
  EXPECT_EQ(CSharp_Font_Ascent_get(sans), 928);
  EXPECT_EQ(CSharp_Font_Descent_get(sans), -236);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(SysFontTest, FontListKeepsTheEnginesOrder) {
  auto names = [&] {
    std::vector<std::string> out;
    auto* list = CSharp_Font_FontList_get();
    for (CFont& font : *list) out.push_back(kestrel::framework::ToNarrowString(font.GetName()));
    CSharp_delete_FontVector(list);
    return out;
  };
  const std::vector<std::string> first = names();
  ASSERT_GT(first.size(), 60u);
  EXPECT_EQ(first.front(), "Courier");
  EXPECT_EQ(first[4], "Helvetica");
  EXPECT_EQ(names(), first);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(SysFontTest, ContentFontsAreMadeWithTheAdjustedFlags) {
  using kestrel::test::MadeFontFlags;
  // TrueType with 0x4: from the system font 0x3 (0x4 cleared, 0x1 and 0x2
  // set); the plain content font keeps 0x4.
  CFont* trueType = Font("DejaVuSans", 0x4);
  EXPECT_EQ(MadeFontFlags(trueType->GetPDEFontFromSysFont()), 0x3);
  EXPECT_EQ(MadeFontFlags(trueType->GetPDEFont()), 0x4);
  EXPECT_TRUE(trueType->HasSysFontPDEFont());

  // Type0 with 0: 0xC0 from the system font; the plain content font is the
  // composite one, 0x48, Identity-H (Identity-V when asked vertically).
  for (int writingMode : {0, 1}) {
    SCOPED_TRACE(writingMode);
    CFont* cjk = Font("DroidSansFallback", 0, writingMode);
    EXPECT_EQ(CSharp_Font_WritingMode_get(cjk), writingMode);
    EXPECT_EQ(MadeFontFlags(cjk->GetPDEFontFromSysFont()), 0xC0);
    const kestrel::PDEFont plain = cjk->GetPDEFont();
    EXPECT_EQ(MadeFontFlags(plain), 0x48);
    kestrel::PDEFontAttrs attrs;
    kestrel::binding::PDFEditRead::FontGetAttrs(plain, &attrs, static_cast<kestrel::ASInt32>(sizeof attrs));
    EXPECT_STREQ(kestrel::binding::Core::AtomGetString(attrs.encoding), writingMode ? "Identity-V" : "Identity-H");
    // The Unicode content font of an Identity font is the font itself, with
    // a reference of its own.
    EXPECT_EQ(cjk->GetUnicodePDEFont(), plain);
    EXPECT_EQ(kestrel::test::ContentObjectReferences(plain), 2);
  }
  EXPECT_TRUE(host::NoPending());
}

TEST_F(SysFontTest, EveryReferenceGoesBackOnce) {
  const long before = kestrel::test::LiveContentObjects();
  CFont* font = Font("DroidSansFallback", 0x3);
  font->GetPDEFont();
  font->GetUnicodePDEFont();
  font->GetPDEFontFromSysFont();
  CSharp_Font_IsTextRepresentable(font, host::Bstr(u"\u65e5"));
  host::ReleaseProxies();
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

TEST_F(SysFontTest, RepresentabilityCountsUtf16Units) {
  CFont* helvetica = Font("Helvetica");
  EXPECT_TRUE(CSharp_Font_IsTextRepresentable(helvetica, host::Bstr(u"Hello \u20ac")));
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(helvetica, host::Bstr(u"Hello")), 5);
  EXPECT_EQ(kestrel::binding::PDFEditRead::FontIsComposite(helvetica->GetPDEFont()), 0);
  const long live = kestrel::test::LiveContentObjects();
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(helvetica, host::Bstr(u"Hello")), 5);
  EXPECT_EQ(kestrel::test::LiveContentObjects(), live);  // no Unicode font was needed
  // CJK in Helvetica: the index of the first CJK character.
  EXPECT_FALSE(CSharp_Font_IsTextRepresentable(helvetica, host::Bstr(u"AB\u65e5\u672c")));
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(helvetica, host::Bstr(u"AB\u65e5\u672c")), 2);

  // A surrogate pair counts two: U+1D538 is in DejaVu Sans Bold, but in no
  // simple encoding, so the Unicode font shows it.
  CFont* bold = Font("DejaVuSans-Bold");
  const std::u16string text = u"A\U0001D538b";
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(bold, host::Bstr(text)), 4);
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(bold, host::Bstr(u"A\U0001D538\u65e5")), 3);

  CFont* cjk = Font("DroidSansFallback");
  EXPECT_EQ(CSharp_Font_FindIndexOfFirstUnrepresentableChar(cjk, host::Bstr(u"\u65e5\u672c\u8a9e")), 3);
  CSharp_Font_IsTextRepresentable(nullptr, host::Bstr(u"x"));
  const auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "Attempt to dereference null CFont *");
}

// Every font program in a file, by base font name, loaded by FreeType.
std::map<std::string, long> ProgramsIn(const std::string& file) {
  std::map<std::string, long> glyphs;
  QPDF pdf;
  pdf.processFile(file.c_str());
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/FontDescriptor")) continue;
    for (const char* key : {"/FontFile2", "/FontFile3"}) {
      QPDFObjectHandle stream = object.getKey(key);
      if (!stream.isStream()) continue;
      auto data = stream.getStreamData(qpdf_dl_all);
      FT_Face face = nullptr;
      long count = -1;
      if (FT_New_Memory_Face(library, data->getBuffer(), static_cast<FT_Long>(data->getSize()), 0, &face) == 0) {
        count = face->num_glyphs;
        FT_Done_Face(face);
      }
      glyphs[object.getKey("/FontName").getName().substr(1)] = count;
    }
  }
  FT_Done_FreeType(library);
  return glyphs;
}

TEST_F(SysFontTest, FontsMadeByNameEmbedNowWithProgramsFreeTypeLoads) {
  const std::string file = dir.File("embed.pdf");
  testpdf::Store(file, testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  CDocument* doc = Open(file);
  struct Case {
    const char* name;
    int flags;  // 0x3: embed a subset; 0x43 composite too
  } cases[] = {{"DejaVuSans", 0x3}, {"DejaVuSerif", 0x43}, {"NimbusSans-Regular", 0x3}, {"NimbusRoman-Bold", 0x43}};
  for (const Case& c : cases) {
    CFont* font = Font(c.name, c.flags);
    // Glyphs used, as a text run records them.
    kestrel::EngineText text(std::u16string(u"Embed me"));
    char codes[64];
    kestrel::binding::PDFEditWrite::FontEncodeText(font->GetPDEFont(), text.Get(), codes, 64);
    CSharp_Font_EmbedNow(font, doc);
    ASSERT_TRUE(host::NoPending()) << c.name;
  }
  CSharp_Document_Save__SWIG_0(doc, 0, host::Bstr(Wide(file)));  // an update writes what was made
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const auto programs = ProgramsIn(file);
  ASSERT_EQ(programs.size(), 4u);
  for (const auto& [name, glyphs] : programs) {
    EXPECT_EQ(name[6], '+') << name;  // subset, tagged
    EXPECT_GT(glyphs, 0) << name;     // FreeType loads it
  }
  EXPECT_EQ(system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
}

// One font made for each document of a long run: the engine keeps what the
// live fonts and the open documents need, not a record of every font made.
TEST_F(SysFontTest, RecordsOfMadeFontsGoWithTheirFontsAndDocuments) {
  const std::string file = dir.File("run.pdf");
  const std::string empty = testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
  constexpr int kRuns = 150;
  for (int run = 0; run < kRuns; ++run) {
    testpdf::Store(file, empty);
    CDocument* doc = Open(file);
    CSharp_new_Font__SWIG_2(host::Bstr(u"DejaVuSans"), 0x3, 0);
    auto* font = static_cast<CFont*>(host::TakeProxy().object);
    kestrel::EngineText text(std::u16string(u"Embed me"));
    char codes[64];
    kestrel::binding::PDFEditWrite::FontEncodeText(font->GetPDEFont(), text.Get(), codes, 64);
    CSharp_Font_EmbedNow(font, doc);
    CSharp_delete_Font(font);  // the font goes before the save: the document still completes it
    CSharp_Document_Save__SWIG_0(doc, 0, host::Bstr(Wide(file)));
    ASSERT_TRUE(host::NoPending());
    CSharp_Document_Close(doc);
  }
  EXPECT_LT(kestrel::test::MadeFontRecords(), kRuns);
  EXPECT_LT(kestrel::test::ScratchFontReadings(), 10);
  const auto programs = ProgramsIn(file);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_GT(programs.begin()->second, 0);
}

TEST_F(SysFontTest, DocumentFontsOfPagesAndTheirCompletionOnSave) {
  const std::string file = dir.File("fonts.pdf");
  // Two pages: the first's fonts inherited from the tree, the second's in a
  // form it draws (and F1 again).
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> "
                           "/XObject << /X 7 0 R >> >> >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                           "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F2 6 0 R >> >> "
                           "/Length 0 >>\nstream\n\nendstream",
                       }));
  CDocument* doc = Open(file);
  auto names = [&](auto* list) {
    std::vector<std::string> out;
    for (CFont& font : *list) out.push_back(kestrel::framework::ToNarrowString(font.GetName()));
    CSharp_delete_FontVector(list);
    return out;
  };
  EXPECT_EQ(names(CSharp_Document_GetFonts(doc, 0, 0)), std::vector<std::string>{"Helvetica"});
  EXPECT_EQ(names(CSharp_Document_GetFonts(doc, 1, 1)), (std::vector<std::string>{"Helvetica", "Courier"}));
  EXPECT_EQ(names(CSharp_Document_GetFonts(doc, 0, 1)), (std::vector<std::string>{"Helvetica", "Courier"}));
  EXPECT_EQ(names(CSharp_Document_LoadedFonts_get(doc)), (std::vector<std::string>{"Helvetica", "Courier"}));
  ASSERT_TRUE(host::NoPending());

  // The file's own fonts have nothing a save completes: the save neither
  // completes nor reads them. A font made from a system font and written
  // into the document is completed, twice (metrics, program), by each save; bit 30
  // skips that.
  const long before = kestrel::test::FontCompletionCalls();
  const long reads = kestrel::test::FontDictionaryReads();
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(dir.File("a.pdf"))));
  EXPECT_EQ(kestrel::test::FontCompletionCalls(), before);
  EXPECT_EQ(kestrel::test::FontDictionaryReads(), reads);
  CSharp_new_Font__SWIG_2(host::Bstr(u"DejaVuSans"), 0x3, 0);
  auto* made = static_cast<CFont*>(host::TakeProxy().object);
  CSharp_Font_EmbedNow(made, doc);
  CSharp_delete_Font(made);
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(dir.File("b.pdf"))));
  EXPECT_EQ(kestrel::test::FontCompletionCalls(), before + 2);
  CSharp_Document_Save__SWIG_0(doc, 1 | 0x40000000, host::Bstr(Wide(dir.File("c.pdf"))));
  EXPECT_EQ(kestrel::test::FontCompletionCalls(), before + 2);
  ASSERT_TRUE(host::NoPending());

  // A font of another document in a list: refused by position, nothing embedded.
  CDocument* other = Open(file);
  auto* list = CSharp_Document_GetFonts(doc, 0, 1);
  auto* foreign = CSharp_Document_GetFonts(other, 0, 0);
  list->push_back(foreign->at(0));
  CSharp_Document_EmbedFonts__SWIG_3(doc, list);
  auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "Font Helvetica at position 2 was not obtained from this Document.");
  // With the immediate bit too, once the foreign font holds a content font;
  // a font made by name belongs to no document and is welcome.
  list->at(2).GetPDEFont();
  CSharp_Document_EmbedFonts__SWIG_4(doc, list, 0x10000);
  pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "Font Helvetica at position 2 was not obtained from this Document.");
  list->pop_back();
  CSharp_new_Font__SWIG_1(host::Bstr(u"DejaVuSans"), 0x3);
  list->push_back(*host::Expect<CFont>(FactoryClass::Font));
  list->back().GetPDEFont();
  CSharp_Document_EmbedFonts__SWIG_4(doc, list, 0x10000);
  EXPECT_TRUE(host::NoPending());
  CSharp_Document_EmbedFonts__SWIG_3(doc, nullptr);
  pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "std::vector<CFont > & type is null");
  CSharp_delete_FontVector(list);
  CSharp_delete_FontVector(foreign);

  // The listed fonts embed: Helvetica and Courier get their URW programs.
  auto* own = CSharp_Document_GetFonts(doc, 0, 1);
  CSharp_Document_EmbedFonts__SWIG_5(doc, own, 0, nullptr, nullptr, nullptr);
  CSharp_delete_FontVector(own);
  ASSERT_TRUE(host::NoPending());
  const std::string saved = dir.File("embedded.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(ProgramsIn(saved).size(), 2u);
}

// A page showing a line in a TrueType font of the given name, without a program.
std::string OneFontFile(const std::string& base) {
  const std::string content = "BT /F1 12 Tf 10 10 Td (Locked) Tj ET";
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /TrueType /BaseFont /" + base + " /Encoding /WinAnsiEncoding >>",
  });
}

TEST_F(SysFontTest, AFontWhoseLicenceForbidsEmbeddingIsReportedAndEmbedNowRaises) {
  // Restricted, and bitmaps only: neither may embed its outlines.
  for (const char* name : {"DejaVuSansLock", "DejaVuSansBmap"}) {
    SCOPED_TRACE(name);
    const std::string file = dir.File(std::string(name) + ".pdf");
    testpdf::Store(file, OneFontFile(name));
    CDocument* doc = Open(file);
    struct Recorder : kestrel::CReportProc {
      std::vector<std::string> messages;
      void Call(std::int32_t, const std::u16string& message, const std::u16string& text) override {
        messages.push_back(Narrow(text) + ": " + Narrow(message));
      }
    } report;
    CSharp_Document_EmbedFonts__SWIG_2(doc, 0, nullptr, nullptr, &report);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(report.messages,
              std::vector<std::string>{std::string(name) + ": The font's licence does not allow embedding."});

    CFont* font = Font(name, 0x1);
    EXPECT_EQ(Name(font), name);
    CSharp_Font_EmbedNow(font, doc);
    const auto pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, host::Kind::Library);
    EXPECT_EQ(pending[0].code, kestrel::kErrFontNotEmbeddable);
    CSharp_Font_EmbedNow(nullptr, doc);
    EXPECT_EQ(host::TakePending().at(0).message, "Attempt to dereference null CFont const *");
    CSharp_Font_EmbedNow(font, nullptr);
    EXPECT_EQ(host::TakePending().at(0).message, "CDocument const & type is null");
  }
}

TEST_F(SysFontTest, AFontWhoseLicenceForbidsSubsettingEmbedsItsWholeProgram) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, &face), 0);
  const long all = face->num_glyphs;
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The document's font, and a font made by name asking for a subset.
  const std::string file = dir.File("full.pdf");
  testpdf::Store(file, OneFontFile("DejaVuSansFull"));
  CDocument* doc = Open(file);
  CSharp_Document_EmbedFonts__SWIG_0(doc);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(file)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  EXPECT_EQ(ProgramsIn(file), (std::map<std::string, long>{{"DejaVuSansFull", all}}));

  const std::string made = dir.File("made.pdf");
  testpdf::Store(made, OneFontFile("DejaVuSans"));
  doc = Open(made);
  CFont* font = Font("DejaVuSansFull", 0x3);
  kestrel::EngineText text(std::u16string(u"Embed me"));
  char codes[64];
  kestrel::binding::PDFEditWrite::FontEncodeText(font->GetPDEFont(), text.Get(), codes, 64);
  CSharp_Font_EmbedNow(font, doc);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Save__SWIG_0(doc, 0, host::Bstr(Wide(made)));  // an update writes what was made
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  EXPECT_EQ(ProgramsIn(made), (std::map<std::string, long>{{"DejaVuSansFull", all}}));
}

}  // namespace
