// Embedding the fonts of a document, through the exports: fonts without a
// program get their system fonts', subset, and independent readers agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "engine/include/KestrelErrors.h"
#include "tests/content/ContentSupport.h"
#include "model/documents/DocumentExports.h"
#include "model/fonts/DocumentFontsExports.h"
#include "model/fonts/FontExports.h"
#include "model/interop/CallbackClasses.h"
#include "model/interop/Handover.h"
#include "tests/fonts/FontSupport.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/LoadedLibrary.h"

namespace {

using kestrel::CDocument;
using kestrel::interop::FactoryClass;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

struct FreeType {
  FT_Library library = nullptr;
  FreeType() { FT_Init_FreeType(&library); }
  ~FreeType() { FT_Done_FreeType(library); }
};

// The advances of a program's glyphs for codes 32..126, at 1000 units per em.
std::vector<int> AsciiWidths(const std::string& file) {
  FreeType ft;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_New_Face(ft.library, file.c_str(), 0, &face), 0) << file;
  std::vector<int> widths;
  for (FT_ULong c = 32; c <= 126; ++c) {
    FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE);
    widths.push_back(static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM)));
  }
  FT_Done_Face(face);
  return widths;
}

std::string WidthArray(const std::vector<int>& widths) {
  std::string out = "[";
  for (int w : widths) out += " " + std::to_string(w);
  return out + " ]";
}

// A page showing a line in each font (F1 to F5): Helvetica without widths,
// Arial and DejaVuSans with their true widths, DejaVuSans-Bold with widths
// no program has, and a name no system font has.
std::string FontsFile() {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::string content =
      "BT /F1 14 Tf 72 720 Td (Helvetica line) Tj ET\n"
      "BT /F2 14 Tf 72 690 Td [(Arial) -250 (line)] TJ ET\n"
      "BT /F3 14 Tf 72 660 Td (DejaVu line) Tj ET\n"
      "BT /F4 14 Tf 72 630 Td (Bold line) Tj ET\n"
      "BT /F5 14 Tf 72 600 Td (Missing line) Tj ET\n";
  auto simple = [](const std::string& subtype, const std::string& base, const std::string& widths) {
    std::string dict = "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + base + " /Encoding /WinAnsiEncoding";
    if (!widths.empty()) dict += " /FirstChar 32 /LastChar 126 /Widths " + widths;
    return dict + " >>";
  };
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      simple("Type1", "Helvetica", ""),
      simple("TrueType", "Arial", WidthArray(AsciiWidths(liberation))),
      simple("TrueType", "DejaVuSans", WidthArray(AsciiWidths(dejavu))),
      simple("TrueType", "DejaVuSans-Bold", WidthArray(std::vector<int>(95, 100))),
      simple("Type1", "NoSuchFont", ""),
  });
}

struct Reported {
  int kind;
  std::string message;
  std::string font;
};

class Recorder : public kestrel::CReportProc {
 public:
  std::vector<Reported> reports;
  void Call(std::int32_t kind, const std::u16string& message, const std::u16string& text) override {
    reports.push_back({kind, Narrow(message), Narrow(text)});
  }
};

class Counter : public kestrel::CProgressMonitor {
 public:
  int duration = -1, last = -1;
  void SetDuration(std::int32_t value) override { duration = value; }
  void SetCurrentValue(std::int32_t value) override { last = value; }
};

class CancelAfter : public kestrel::CCancelProc {
 public:
  explicit CancelAfter(int calls) : left_(calls) {}
  bool Call() override { return left_-- <= 0; }

 private:
  int left_;
};

// Each font of a saved file: whether its program is there, its base name,
// and whether FreeType draws every code 32..126 it shows at its width.
struct Program {
  bool embedded = false;
  std::string baseFont;
  std::string problem;  // empty when FreeType agrees with the widths
};

std::map<std::string, Program> Programs(const std::string& file, const std::map<std::string, std::string>& shown) {
  std::map<std::string, Program> out;
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle fonts = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getAttribute("/Resources", false)
                               .getKey("/Font");
  FreeType ft;
  for (const std::string& key : fonts.getKeys()) {
    QPDFObjectHandle font = fonts.getKey(key);
    Program& program = out[key];
    program.baseFont = font.getKey("/BaseFont").getName().substr(1);
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    QPDFObjectHandle stream;
    for (const char* k : {"/FontFile", "/FontFile2", "/FontFile3"})
      if (descriptor.isDictionary() && descriptor.getKey(k).isStream()) stream = descriptor.getKey(k);
    if (!stream.isInitialized()) continue;
    program.embedded = true;
    auto data = stream.getStreamData(qpdf_dl_all);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(ft.library, data->getBuffer(), static_cast<FT_Long>(data->getSize()), 0, &face) != 0) {
      program.problem = "FreeType cannot load it";
      continue;
    }
    QPDFObjectHandle widths = font.getKey("/Widths");
    const long long first = font.getKey("/FirstChar").getIntValue();
    for (unsigned char c : shown.at(key)) {
      if (c == ' ') continue;
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
        program.problem += std::string("no glyph for ") + static_cast<char>(c) + "; ";
        continue;
      }
      const double advance = face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM;
      const double width = widths.getArrayItem(static_cast<int>(c - first)).getNumericValue();
      if (std::abs(advance - width) > 1.0) program.problem += std::string("width of ") + static_cast<char>(c) + "; ";
    }
    FT_Done_Face(face);
  }
  return out;
}

class EmbedFontsTest : public kestrel::test::LibraryTest {
 protected:
  CDocument* Open(const std::string& file) {
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(file)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  testpdf::TempDir dir;
};

// Before any test: HarfBuzz is loaded by the first subset and fontconfig by
// the first system font lookup, not with the library (this program links
// neither).
const bool g_harfBuzzAtStart = testsupport::Loaded("libharfbuzz-subset.so.0");
const bool g_fontconfigAtStart = testsupport::Loaded("libfontconfig.so.1");

TEST_F(EmbedFontsTest, FontsWithoutProgramsGetSubsetsOfTheirSystemFontsAndReadersAgree) {
  EXPECT_FALSE(g_harfBuzzAtStart);
  EXPECT_FALSE(g_fontconfigAtStart);
  const std::string original = dir.File("fonts.pdf");
  testpdf::Store(original, FontsFile());
  const std::string textBefore = Output("pdftotext '" + original + "' -");

  CDocument* doc = Open(original);
  Recorder report;
  Counter progress;
  CSharp_Document_EmbedFonts__SWIG_2(doc, 0, &progress, nullptr, &report);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(testsupport::Loaded("libharfbuzz-subset.so.0"));
  EXPECT_TRUE(testsupport::Loaded("libfontconfig.so.1"));
  // The two fonts left out are reported, by name, with the reason.
  ASSERT_EQ(report.reports.size(), 2u);
  EXPECT_EQ(report.reports[0].font, "DejaVuSans-Bold");
  EXPECT_EQ(report.reports[0].message,
            "The font's widths differ from those of the system font that would be embedded.");
  EXPECT_EQ(report.reports[1].font, "NoSuchFont");
  EXPECT_EQ(report.reports[1].message, "No system font matches the font.");
  EXPECT_EQ(progress.duration, 5);
  EXPECT_EQ(progress.last, 5);

  const std::string saved = dir.File("saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());

  // pdffonts: the three fonts embedded and subset, the two others not.
  std::istringstream table(Output("pdffonts '" + saved + "'"));
  std::map<std::string, std::string> embeddedSubset;  // base name without tag -> "emb sub"
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string name, type, rest;
    fields >> name;
    if (name.size() > 7 && name[6] == '+') name = name.substr(7);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.size() >= 5) embeddedSubset[name] = words[words.size() - 5] + " " + words[words.size() - 4];
  }
  EXPECT_EQ(embeddedSubset["Helvetica"], "yes yes");
  EXPECT_EQ(embeddedSubset["Arial"], "yes yes");
  EXPECT_EQ(embeddedSubset["DejaVuSans"], "yes yes");
  EXPECT_EQ(embeddedSubset["DejaVuSans-Bold"], "no no");

  const auto programs = Programs(saved, {{"/F1", "Helvetica line"},
                                         {"/F2", "Arialline"},
                                         {"/F3", "DejaVu line"},
                                         {"/F4", "Bold line"},
                                         {"/F5", "Missing line"}});
  for (const char* key : {"/F1", "/F2", "/F3"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(programs.at(key).embedded);
    EXPECT_EQ(programs.at(key).problem, "");
    EXPECT_EQ(programs.at(key).baseFont[6], '+');
  }
  EXPECT_FALSE(programs.at("/F4").embedded);
  EXPECT_FALSE(programs.at("/F5").embedded);

  EXPECT_EQ(Output("qpdf --check '" + saved + "'").find("WARNING"), std::string::npos);
  EXPECT_EQ(Output("pdftotext '" + saved + "' -"), textBefore);
  CSharp_Document_Close(doc);

  // The same fonts embedded again give the same subset names.
  CDocument* again = Open(original);
  CSharp_Document_EmbedFonts__SWIG_0(again);
  const std::string second = dir.File("second.pdf");
  CSharp_Document_Save__SWIG_0(again, 1, host::Bstr(Wide(second)));
  ASSERT_TRUE(host::NoPending());
  const auto repeated = Programs(second, {{"/F1", "Helvetica line"}, {"/F2", "Arialline"}, {"/F3", "DejaVu line"},
                                          {"/F4", ""}, {"/F5", ""}});
  for (const char* key : {"/F1", "/F2", "/F3"}) EXPECT_EQ(repeated.at(key).baseFont, programs.at(key).baseFont);
  CSharp_Document_Close(again);
}

TEST_F(EmbedFontsTest, FontsReadBeforeEmbeddingReportWhatItWrote) {
  const std::string file = dir.File("refresh.pdf");
  testpdf::Store(file, FontsFile());
  CDocument* doc = Open(file);
  // Read before: the document's fonts (Embedded makes each one's content
  // font) and, as a text run holds one, a font over a content font.
  auto* before = CSharp_Document_GetFonts(doc, 0, 0);
  std::map<std::string, kestrel::CFont*> byName;
  for (kestrel::CFont& font : *before) {
    EXPECT_EQ(CSharp_Font_Embedded_get(&font), 0u);
    byName[Narrow(*host::TakeBstr(CSharp_Font_Name_get(&font)))] = &font;
  }
  ASSERT_EQ(byName.size(), 5u);
  const kestrel::PDEFont content = fonttest::ContentFont(doc, "F1");
  std::unique_ptr<kestrel::CFont> run(new kestrel::CFont(content));
  kestrel::binding::PDFEditRead::ReleaseObject(content);
  EXPECT_EQ(fonttest::Decode(run->GetPDEFont(), "H").at(0).glyph, 0u);  // no program to find it in

  CSharp_Document_EmbedFonts__SWIG_0(doc);
  ASSERT_TRUE(host::NoPending());

  // The fonts handed out before report the programs now there.
  for (const char* name : {"Helvetica", "Arial", "DejaVuSans"}) EXPECT_EQ(CSharp_Font_Embedded_get(byName[name]), 1u) << name;
  for (const char* name : {"DejaVuSans-Bold", "NoSuchFont"}) EXPECT_EQ(CSharp_Font_Embedded_get(byName[name]), 0u) << name;
  EXPECT_EQ(CSharp_Font_Embedded_get(run.get()), 1u);
  EXPECT_NE(fonttest::Decode(run->GetPDEFont(), "H").at(0).glyph, 0u);
  // Read again, the document's fonts have their subset names.
  auto* after = CSharp_Document_GetFonts(doc, 0, 0);
  ASSERT_EQ(after->size(), 5u);
  int subset = 0;
  for (kestrel::CFont& font : *after) {
    const std::string name = Narrow(*host::TakeBstr(CSharp_Font_Name_get(&font)));
    const bool tagged = name.size() > 7 && name[6] == '+';
    subset += tagged ? 1 : 0;
    EXPECT_EQ(CSharp_Font_Embedded_get(&font), tagged ? 1u : 0u) << name;
    std::unique_ptr<std::vector<std::u16string>> names(font.GetCharNames());
    EXPECT_EQ(names->at('H'), u"H") << name;
  }
  EXPECT_EQ(subset, 3);
  ASSERT_TRUE(host::NoPending());
  CSharp_delete_FontVector(after);
  CSharp_delete_FontVector(before);
  run.reset();
  CSharp_Document_Close(doc);
}

TEST_F(EmbedFontsTest, AnUpdateCarriesTheProgramsAndCancelStopsBetweenFonts) {
  const std::string file = dir.File("update.pdf");
  testpdf::Store(file, FontsFile());
  CDocument* doc = Open(file);
  CancelAfter cancel(1);  // the first font, then stop
  Counter progress;
  CSharp_Document_EmbedFonts__SWIG_2(doc, 0x10000, &progress, &cancel, nullptr);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(progress.last, 1);
  CSharp_Document_Save__SWIG_0(doc, 0, host::Bstr(Wide(file)));  // an update
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);

  const auto programs = Programs(file, {{"/F1", "Helvetica line"}, {"/F2", ""}, {"/F3", ""}, {"/F4", ""}, {"/F5", ""}});
  EXPECT_TRUE(programs.at("/F1").embedded);
  EXPECT_EQ(programs.at("/F1").problem, "");
  EXPECT_FALSE(programs.at("/F2").embedded);
  EXPECT_EQ(Output("qpdf --check '" + file + "'").find("WARNING"), std::string::npos);
}

// A page that sets its font and draws a form showing text in it, the form
// drawing two forms that each draw the same two at the next level, and so on.
std::string FormsFile(int levels) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /P 6 0 R >> >> >>",
      "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  const std::string page = "BT /F1 12 Tf 72 700 Td (ab) Tj ET /P Do";
  objects[3] = "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream";
  for (int level = 0; level < levels; ++level) {
    const bool last = level + 1 == levels;
    const int next = 6 + 2 * (level + 1);
    const std::string content = std::string(level == 0 ? "BT (XYZ) Tj ET " : "") + (last ? "" : "/A Do /B Do");
    const std::string resources =
        last ? "" : " /Resources << /XObject << /A " + std::to_string(next) + " 0 R /B " + std::to_string(next + 1) +
                        " 0 R >> >>";
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10]" + resources + " /Length " +
                             std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objects.push_back(form);
    objects.push_back(form);
  }
  return testpdf::Assemble(objects);
}

TEST_F(EmbedFontsTest, TextOfFormsInTheFontTheyInheritIsInTheSubsetAndSharedFormsAreReadOnce) {
  const std::string file = dir.File("forms.pdf");
  testpdf::Store(file, FormsFile(40));  // read once a drawing, 2^40 forms: no end
  CDocument* doc = Open(file);
  CSharp_Document_EmbedFonts__SWIG_0(doc);
  ASSERT_TRUE(host::NoPending());
  const std::string saved = dir.File("forms-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const auto programs = Programs(saved, {{"/F1", "abXYZ"}});
  EXPECT_TRUE(programs.at("/F1").embedded);
  EXPECT_EQ(programs.at("/F1").problem, "");
}

// Codes whose glyphs differ between StandardEncoding and WinAnsiEncoding,
// with their Unicode in StandardEncoding.
const std::map<unsigned char, FT_ULong> kStandardCodes = {
    {'A', 'A'}, {0x27, 0x2019}, {0x60, 0x2018}, {0xAA, 0x201C}, {0xE1, 0x00C6}, {0xF1, 0x00E6}};

TEST_F(EmbedFontsTest, StandardEncodingFontsGetTheGlyphsOfTheirOwnCodes) {
  // Helvetica in StandardEncoding twice: with the widths of the program's
  // glyphs for these codes, and without widths; and with those widths and
  // no encoding, its codes then those of the program's built-in encoding
  // (the standard one).
  FreeType ft;
  FT_Face nimbus = nullptr;
  ASSERT_EQ(FT_New_Face(ft.library, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, &nimbus), 0);
  std::vector<int> widths(256 - 32, 0);
  std::string shown;
  for (const auto& [code, unicode] : kStandardCodes) {
    ASSERT_EQ(FT_Load_Glyph(nimbus, FT_Get_Char_Index(nimbus, unicode), FT_LOAD_NO_SCALE), 0);
    widths[code - 32] = static_cast<int>(std::lround(nimbus->glyph->metrics.horiAdvance * 1000.0 / nimbus->units_per_EM));
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", code);
    shown += octal;
  }
  FT_Done_Face(nimbus);
  const std::string content = "BT /F1 14 Tf 72 720 Td (" + shown + ") Tj /F2 14 Tf 0 -20 Td (" + shown +
                              ") Tj /F3 14 Tf 0 -20 Td (" + shown + ") Tj ET";
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica";
  const std::string font = helvetica + " /Encoding /StandardEncoding";
  const std::string file = dir.File("standard.pdf");
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
                           "<< /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           font + " /FirstChar 32 /LastChar 255 /Widths " + WidthArray(widths) + " >>",
                           font + " >>",
                           helvetica + " /FirstChar 32 /LastChar 255 /Widths " + WidthArray(widths) + " >>",
                       }));
  const std::string textBefore = Output("pdftotext '" + file + "' -");
  CDocument* doc = Open(file);
  Recorder report;
  CSharp_Document_EmbedFonts__SWIG_2(doc, 0, nullptr, nullptr, &report);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(report.reports.empty()) << report.reports.at(0).message;
  const std::string saved = dir.File("standard-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);

  // Each code's glyph in the subset, found as readers find it (the code's
  // name in the font's encoding, then the program's Unicode cmap), at the
  // code's width.
  QPDF pdf;
  pdf.processFile(saved.c_str());
  QPDFObjectHandle fonts = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getAttribute("/Resources", false)
                               .getKey("/Font");
  for (const char* key : {"/F1", "/F2", "/F3"}) {
    SCOPED_TRACE(key);
    QPDFObjectHandle dict = fonts.getKey(key);
    const bool own = std::string(key) == "/F3";
    EXPECT_TRUE(own ? dict.getKey("/Encoding").isNull() : dict.getKey("/Encoding").isNameAndEquals("/StandardEncoding"));
    QPDFObjectHandle stream = dict.getKey("/FontDescriptor").getKey("/FontFile3");
    ASSERT_TRUE(stream.isStream());
    auto data = stream.getStreamData(qpdf_dl_all);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.library, data->getBuffer(), static_cast<FT_Long>(data->getSize()), 0, &face), 0);
    const long long first = dict.getKey("/FirstChar").getIntValue();
    for (const auto& [code, unicode] : kStandardCodes) {
      const FT_UInt glyph = FT_Get_Char_Index(face, unicode);
      ASSERT_NE(glyph, 0u) << "code " << int{code};
      ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
      const double advance = face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM;
      EXPECT_NEAR(dict.getKey("/Widths").getArrayItem(static_cast<int>(code - first)).getNumericValue(), advance, 1.0)
          << "code " << int{code};
    }
    if (own) {
      // Readers find a code of a font without an encoding through the
      // program's built-in one: it must name the same glyphs.
      ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_ADOBE_STANDARD), 0);
      for (const auto& [code, unicode] : kStandardCodes) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        EXPECT_EQ(glyph, FT_Get_Char_Index(face, unicode)) << "code " << int{code};
        FT_Select_Charmap(face, FT_ENCODING_ADOBE_STANDARD);
      }
    }
    FT_Done_Face(face);
  }
  EXPECT_EQ(Output("qpdf --check '" + saved + "'").find("WARNING"), std::string::npos);
  EXPECT_EQ(Output("pdftotext '" + saved + "' -"), textBefore);
}

TEST_F(EmbedFontsTest, AFontWithoutAnEncodingShowsTheGlyphsItsProgramGivesItsCodes) {
  // ZapfDingbats names no encoding: its codes are its own encoding's,
  // before the program is there and after.
  const std::string content = "BT /F1 14 Tf 72 720 Td (3an) Tj ET";
  const std::string file = dir.File("dingbats.pdf");
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
                           "<< /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                       }));
  const auto shown = [](CDocument* doc) {
    const kestrel::PDEFont font = fonttest::ContentFont(doc, "F1");
    const auto glyphs = fonttest::Decode(font, "3an");
    kestrel::binding::PDFEditRead::ReleaseObject(font);
    return glyphs;
  };
  const std::string textBefore = Output("pdftotext '" + file + "' -");
  CDocument* doc = Open(file);
  const std::u16string before = fonttest::UnicodeOf(shown(doc));
  EXPECT_EQ(before, u"\u2713\u2741\u25A0");  // a19, a60, a73
  Recorder report;
  CSharp_Document_EmbedFonts__SWIG_2(doc, 0, nullptr, nullptr, &report);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(report.reports.empty()) << report.reports.at(0).message;
  const std::string saved = dir.File("dingbats-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);

  CDocument* again = Open(saved);
  const auto after = shown(again);
  EXPECT_EQ(fonttest::UnicodeOf(after), before);
  for (const auto& glyph : after) EXPECT_NE(glyph.glyph, 0u) << glyph.code;
  CSharp_Document_Close(again);
  EXPECT_EQ(Programs(saved, {{"/F1", ""}}).at("/F1").embedded, true);
  EXPECT_EQ(Output("pdftotext '" + saved + "' -"), textBefore);
}

// The rows of `pdffonts` output whose font is not embedded, and how many
// fonts it lists.
std::vector<std::string> NotEmbedded(const std::string& listing, int* listed) {
  std::istringstream rows(listing);
  std::string header, rule;
  std::getline(rows, header);
  std::getline(rows, rule);
  const std::size_t emb = header.find(" emb ") + 1;
  std::vector<std::string> out;
  *listed = 0;
  for (std::string row; std::getline(rows, row); ++*listed) {
    if (row.substr(emb, 3) != "yes") out.push_back(row);
  }
  return out;
}

// The original drawn by poppler with the fonts it finds through the
// machine's own font setup (the tests' one lacks poppler's stand-ins for
// the symbol fonts), against the copy with its programs: they must agree.
void ExpectDrawnAlike(const std::string& original, const std::string& copy, const testpdf::TempDir& dir) {
  const char* fontSetup = std::getenv("FONTCONFIG_FILE");
  const std::string ownSetup = fontSetup != nullptr ? fontSetup : "";
  unsetenv("FONTCONFIG_FILE");
  const auto before = contenttest::Draw(original, 0, dir.File("before"));
  if (!ownSetup.empty()) setenv("FONTCONFIG_FILE", ownSetup.c_str(), 1);
  const auto after = contenttest::Draw(copy, 0, dir.File("after"));
  ASSERT_TRUE(before && after);
  EXPECT_LE(contenttest::DifferingPixels(*before, *after), contenttest::kMaxDifferingPixels);
}

TEST_F(EmbedFontsTest, FontsOfEveryEncodingAreEmbeddedAndReadAndDrawAsBefore) {
  // As plotting programs write them: /Differences over WinAnsiEncoding in a
  // Type 1 and a TrueType font, MacRomanEncoding, and Symbol and
  // ZapfDingbats with their built-in encodings, bare and with /Differences
  // over them.
  const std::string content =
      "BT /F1 20 Tf 72 720 Td (a-b`c'd) Tj ET\n"
      "BT /F2 20 Tf 72 690 Td (x\\212y\\320z\\245) Tj ET\n"
      "BT /F3 20 Tf 72 660 Td (abgDW) Tj ET\n"
      "BT /F4 20 Tf 72 630 Td (abgDW) Tj ET\n"
      "BT /F5 20 Tf 72 600 Td (m-n) Tj ET\n"
      "BT /F6 20 Tf 72 570 Td (3an) Tj ET\n";
  const std::string differences =
      " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 45 /minus 96 /quoteleft "
      "39 /quoteright ] >>";
  // The TrueType font's widths as its program gives its codes' glyphs.
  std::vector<int> liberation = AsciiWidths("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  {
    FreeType ft;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft.library, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
    for (const auto& [code, unicode] : {std::pair{45, 0x2212}, {96, 0x2018}, {39, 0x2019}}) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, unicode), FT_LOAD_NO_SCALE);
      liberation[code - 32] = static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM));
    }
    FT_Done_Face(face);
  }
  const std::string file = dir.File("encodings.pdf");
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font "
                           "<< /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R /F6 10 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + differences + " >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Type /Encoding "
                           "/Differences [ 97 /beta /alpha ] >> >>",
                           "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans" + differences +
                               " /FirstChar 32 /LastChar 126 /Widths " + WidthArray(liberation) + " >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Type /Encoding "
                           "/Differences [ 51 /a20 ] >> >>",
                       }));
    CDocument* doc = Open(file);
  Recorder report;
  CSharp_Document_EmbedFonts__SWIG_2(doc, 0, nullptr, nullptr, &report);
  ASSERT_TRUE(host::NoPending());
  for (const Reported& r : report.reports) ADD_FAILURE() << r.font << ": " << r.message;
  const std::string saved = dir.File("encodings-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);

  const std::string fonts = Output("pdffonts '" + saved + "'");
  int listed = 0;
  EXPECT_EQ(NotEmbedded(fonts, &listed), std::vector<std::string>{});
  EXPECT_EQ(listed, 6) << fonts;
  EXPECT_EQ(Output("qpdf --check '" + saved + "'").find("WARNING"), std::string::npos);
  // Each code reads as its encoding names it, where poppler reads the
  // symbol fonts' codes of the original as letters.
  EXPECT_EQ(Output("pdftotext '" + saved + "' -"),
            "a\u2212b\u2018c\u2019d\nx\u00E4y\u2013z\u2022\n\u03B1\u03B2\u03B3\u2206\u2126\n"
            "\u03B2\u03B1\u03B3\u2206\u2126\nm\u2212n\n\u2714\u2741\u25A0\n\n\f");
  // Drawn by the programs' glyphs as poppler draws the same system fonts
  // for the original.
  ExpectDrawnAlike(file, saved, dir);
}

TEST_F(EmbedFontsTest, RealFilesOfEveryEncodingComeOutEmbeddedAndDrawAlike) {
  // Standard fonts left out by the writers of these files, with
  // /Differences, StandardEncoding, Symbol and ZapfDingbats.
  const std::string root = "/usr/share/doc/texlive-doc/";
  for (const std::string file : {"latex/hyperref/paper.pdf", "latex/clrscode/clrscode.pdf", "latex/cryst/cryst1.pdf",
                                 "metapost/base/grdemo.pdf"}) {
    SCOPED_TRACE(file);
    if (!std::ifstream(root + file)) GTEST_SKIP() << file << " is not installed";
    CDocument* doc = Open(root + file);
    Recorder report;
    CSharp_Document_EmbedFonts__SWIG_2(doc, 0, nullptr, nullptr, &report);
    ASSERT_TRUE(host::NoPending());
    for (const Reported& r : report.reports) ADD_FAILURE() << r.font << ": " << r.message;
    const std::string saved = dir.File("real-saved.pdf");
    CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
    ASSERT_TRUE(host::NoPending());
    CSharp_Document_Close(doc);
    int listed = 0;
    EXPECT_EQ(NotEmbedded(Output("pdffonts -l 3 '" + saved + "'"), &listed), std::vector<std::string>{});
    ExpectDrawnAlike(root + file, saved, dir);
  }
}

TEST_F(EmbedFontsTest, EveryTextOperatorsStringsAreInTheSubset) {
  // Each way content shows text, among an inline image (its data not read
  // as operators) and a marked-content dictionary; a part of the content
  // in a second stream.
  const std::string first =
      "BT /F1 12 Tf 72 700 Td (a) Tj [(b) -5 (c)] TJ (d) ' 1 2 (e) \" <66> Tj ET\n"
      "BI /W 1 /H 1 /CS /G /BPC 8 ID \xff EI\n/Span << /MCID 0 /Alt (zz) >> BDC BT";
  const std::string second = "/F1 12 Tf 72 600 Td (g) Tj ET EMC";
  const std::string file = dir.File("operators.pdf");
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R] "
                           "/Resources << /Font << /F1 6 0 R >> >> >>",
                           "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream",
                           "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                       }));
  CDocument* doc = Open(file);
  CSharp_Document_EmbedFonts__SWIG_0(doc);
  ASSERT_TRUE(host::NoPending());
  const std::string saved = dir.File("operators-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const auto programs = Programs(saved, {{"/F1", "abcdefg"}});
  EXPECT_TRUE(programs.at("/F1").embedded);
  EXPECT_EQ(programs.at("/F1").problem, "");
  // Nothing more than what is shown: the strings of the image and the dictionary are not text.
  EXPECT_EQ(Programs(saved, {{"/F1", "z"}}).at("/F1").problem, "no glyph for z; ");
}

// The codes of damaged content are those the content tree shows (and the
// renderer draws, and the word finder reads): a show outside a text object,
// a show with bad operands and an array with an operator inside show none.
TEST_F(EmbedFontsTest, DamagedContentShowsTheCodesTheContentTreeShows) {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (a) Tj ET (z) Tj BT /F1 12 Tf 72 680 Td (b) (y) Tj [(x) foo (w)] TJ (c) Tj ET ET Q";
  const std::string file = dir.File("damaged.pdf");
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                       }));
  CDocument* doc = Open(file);
  CSharp_Document_EmbedFonts__SWIG_0(doc);
  ASSERT_TRUE(host::NoPending());
  const std::string saved = dir.File("damaged-saved.pdf");
  CSharp_Document_Save__SWIG_0(doc, 1, host::Bstr(Wide(saved)));
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(doc);
  const auto programs = Programs(saved, {{"/F1", "ac"}});
  EXPECT_TRUE(programs.at("/F1").embedded);
  EXPECT_EQ(programs.at("/F1").problem, "");
  for (const char* dropped : {"z", "y", "x", "w"}) {
    EXPECT_EQ(Programs(saved, {{"/F1", dropped}}).at("/F1").problem, std::string("no glyph for ") + dropped + "; ");
  }
}

TEST_F(EmbedFontsTest, NullDocumentIsRefused) {
  CSharp_Document_EmbedFonts__SWIG_1(nullptr, 0);
  const auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].message, "Attempt to dereference null CDocument *");
}

}  // namespace
